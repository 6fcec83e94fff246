// Polygon coverage from the command line: the element names saved with the network (or given), the
// element kind, radius and intersection, and per zone type its input and output.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "files/NetworkCommands.h"

namespace zan {

struct TCoverageOptions {
    std::vector<std::string> elements;  // element names; empty: the names saved with the network
    std::optional<std::int32_t> kind;   // 0..4; by default polygons
    std::optional<std::int32_t> radius; // plane units
    bool intersect = false;
    // "TYPE:INPUT[:OUTPUT]": TYPE a node type's number or name, INPUT an Integer or Real attribute's
    // name or one of size1, size2, area, touched, majority, whole, OUTPUT an Integer or Real attribute.
    std::vector<std::string> zones;
};

// The element kind named by "polygon", "circle", "pearls", "sausage" or "blunt"; nothing otherwise.
std::optional<std::int32_t> BufferKindNamed(const std::string& word);

// Sets the coverage lists of `settings` from "TYPE:INPUT[:OUTPUT]" for the node schema of `net`;
// false with the reason in `why` when a part names nothing usable.
bool ApplyZoneChoice(const TNetwork& net, const std::string& choiceText, TCoverageSettings& settings,
                     std::string& why);

// Reads `in`, runs the coverage and writes the network (with the outputs written) to `out`. Prints
// the total, the zones counted and the values written; no element found is an error.
int CoverageCommand(const std::string& in, const std::string& out, int version,
                    const TCoverageOptions& options, std::ostream& report, std::ostream& err,
                    TWhenDone whenDone = TWhenDone::Release);

} // namespace zan
