// The command line's search: the names of what a network file's saved search shows.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "files/NetworkCommands.h"

namespace zan {

// The kind a command-line word names: "nodes" (true) or "links" (false); nothing for another word.
std::optional<bool> SearchKindNamed(const std::string& word);

// Reads `in` and prints, one per line on `out`, the names of its drawn nodes or links (`kind`
// "nodes" or "links") that pass the search saved in the file (ranges and polygon search), in the
// order of their serial numbers; elements without a name are left out. Returns 0, or 1 when the
// kind is neither word or the file cannot be read (the reason on `err`).
int SearchCommand(const std::string& in, const std::string& kind, std::ostream& out, std::ostream& err,
                  TWhenDone whenDone = TWhenDone::Release);

} // namespace zan
