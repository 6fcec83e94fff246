// The command line's imports: an update from a table, a shapefile, a census line file set and a
// multiple-import script, each run without a window on a network read from a file (or a new one)
// and written to another file. Each prints what it did on `report` and the program's message on
// `err` when it fails; the result is the exit status (0, or 1 on failure, in which case nothing is
// written).
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "files/NetworkCommands.h"

namespace zan {

// Import settings given on the command line in place of the network's saved ones.
struct TImportOptions {
    std::optional<std::int32_t> ProjectionMethod; // 0..3
    std::optional<double> PixelsPerDegree;        // the Y scale
    bool Suggest = false;                         // the shapefile's box proposes scales and translations
};

// Reads `in`, updates it from `table` with its saved formats and update options (only the node or
// link formats with `kind` "nodes" or "links"; empty: both; the table in the `form` named, empty:
// the saved one) and writes it to `out` in `version`.
int UpdateCommand(const std::string& in, const std::string& table, const std::string& kind,
                  const std::string& form, const std::string& out, int version, std::ostream& report,
                  std::ostream& err, TWhenDone whenDone = TWhenDone::Release);

// Imports the shapefile `shp` into the network of `in` (a new network when `in` is empty) and
// writes it to `out`.
int ImportShapefileCommand(const std::string& shp, const std::string& in, const std::string& out, int version,
                           const TImportOptions& options, std::ostream& report, std::ostream& err,
                           TWhenDone whenDone = TWhenDone::Release);

// Imports the census line file set of `anyFile` into the network of `in` (a new network when empty)
// and writes it to `out`.
int ImportCensusCommand(const std::string& anyFile, const std::string& in, const std::string& out,
                        int version, const TImportOptions& options, std::ostream& report, std::ostream& err,
                        TWhenDone whenDone = TWhenDone::Release);

// Runs the multiple-import script `script` with networks in memory.
int ImportScriptCommand(const std::string& script, std::ostream& report, std::ostream& err);

} // namespace zan
