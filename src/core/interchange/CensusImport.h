// Census line import: one county's set of TIGER/Line 2000 files (record types 1, 2, P and I, fixed
// columns) into a network. Complete chains become links between end nodes on layers by their
// feature class, shape records become shape points, polygon internal points become polygon owners
// and the chain-polygon records assemble each owner's rings from the chains around it. Every point
// keeps its longitude and latitude and is placed on the plane by Equidistant, Transverse Mercator
// or Lambert Conformal with the window's settings.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace zan {

class TNetwork;
struct TWindowSettings;

// The four files of the set of any one of them: the character after the last ".RT" (".rt") of the
// file name (not of its folders) replaced by "1", "2", "P" and "I" ("p" and "i" after ".rt"). Empty
// strings when the file name holds no ".RT".
std::array<std::string, 4> CensusFileSet(const std::string& anyFile);

struct TCensusImportResult {
    bool ok = false;               // false: kCensusFailure (a file missing or a line that cannot be read)
    bool changed = false;          // something was imported: re-bucketed and marked modified
    std::int64_t chains = 0;       // type 1 records read in the second pass
    std::int64_t chainsHidden = 0; // type 1 records on a layer the window does not show
    std::int64_t nodesMade = 0;    // nodes inserted (owners included)
    std::int64_t linksMade = 0;    // links inserted
    std::int64_t shapePoints = 0;  // shape points inserted
    std::int64_t owners = 0;       // polygon owners made
    std::int64_t polygons = 0;     // owners whose rings were assembled
    std::int64_t linesSkipped = 0; // lines that could not be read and were skipped
};

// Called now and then with the lines read so far; returning false stops the import as a failure
// (what was read stays, consistent).
using TCensusProgress = std::function<bool(std::int64_t lines)>;

// Imports the set of `anyFile` with w.Geo.ShapeYScale (plane units per degree of latitude),
// ShapeXTranslate, ShapeYTranslate and ProjectionMethod (0 or 1 Equidistant, 2, 3); names the ten
// layers. A translation of 0 becomes the negative of the chains' middle in whole degrees and is
// stored back in w.Geo. Records: a chain or shape record that cannot be read (a field beyond the
// line's end, a number that does not parse, a coordinate beyond +-180 / +-90 degrees) is a failure
// (while finding the chains' extent it is skipped); such a polygon internal point record and a
// chain-polygon record shorter than its fields are skipped and counted; empty lines are ignored.
// On every exit after anything was imported the network is re-bucketed and marked modified.
TCensusImportResult ImportCensusLines(TNetwork& net, TWindowSettings& window, const std::string& anyFile,
                                      const TCensusProgress& progress = {});

// The summary printed by the command line.
std::string CensusImportSummary(const TCensusImportResult& result);

inline constexpr const char* kCensusFailure = "Valid update file not found.";
inline constexpr const char* kCensusCaption = "Tiger 2000";

} // namespace zan
