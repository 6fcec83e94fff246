// What the program does from the command line without a window: summarise a network file, or
// convert it to another version.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "model/WindowSettings.h"

namespace zan {

class TNetwork;
struct TWindowSettings;

// What a command does with the network it read once it is done. A process about to exit may leave
// the network to the operating system, which takes the whole address space back at once, instead of
// freeing millions of elements one by one (a second or more on a statewide network). Builds under
// the sanitizers release it, so that the tests keep proving the release correct.
enum class TWhenDone { Release, LeaveToExit };

// Reads a network file for a command: reports dropped links and, when the file cannot be read, the
// program's message on `err`. Returns whether the network was read.
bool OpenForCommand(const std::string& path, TNetwork& net, TWindowSettings& window, std::ostream& err);

// The network of a command, released or left to the exit when the command returns.
class TCommandNetwork {
public:
    explicit TCommandNetwork(TWhenDone whenDone);
    ~TCommandNetwork();
    TCommandNetwork(const TCommandNetwork&) = delete;
    TCommandNetwork& operator=(const TCommandNetwork&) = delete;
    TNetwork& operator*() const { return *net_; }
    TNetwork* operator->() const { return net_.get(); }

private:
    std::unique_ptr<TNetwork> net_;
    TWhenDone whenDone_;
};

// Reads `in` (nothing: a new network with the new-network defaults), lets `change` work on the
// network (false: stop with exit status 1, having said why on `err`) and writes the network to `out`
// in `version`. Returns the exit status.
int ReadChangeWrite(const std::string& in, const std::string& out, int version, std::ostream& err,
                    TWhenDone whenDone, const std::function<bool(TNetwork&, TWindowSettings&)>& change);

// "name: value" lines: version, nodes, links, shape points, polygons (drawn elements), the named
// node and link types with their attribute counts, and the extents.
std::string NetworkSummary(const TNetwork& net, const TWindowSettings& window, int version);

// Prints the summary of a network file; on a read error prints the program's message to `err`.
// Returns the exit status: 0, or 1 when the file cannot be read.
int InfoCommand(const std::string& path, std::ostream& out, std::ostream& err,
                TWhenDone whenDone = TWhenDone::Release);

// Changes of the display settings a command applies to the network it read before writing or
// plotting it, in this order: Clear Widths, Get Widths from `WidthFile`, the link and node width
// statuses, Clear Labels, Reset All Entity Labels.
// One change of geometry the command line makes, in the order given: a transform of the whole
// network (values brought into range as the dialogs do), longitude and latitude from positions or
// positions from longitude and latitude by the projection settings, or elevations filled in.
struct TGeometryStep {
    enum class TKind { scale, translate, rotate, longlat, xy, elevations };
    TKind Kind = TKind::scale;
    double X = 0; // factor, offset or angle; the elevation constant
    double Y = 0;
    std::int32_t Method = 0; // elevations: 0 none, 1 constant, 2 shape point linear, 3 triangulation
};

struct TDisplayEdits {
    bool ClearWidths = false;
    std::string WidthFile; // none when empty
    std::optional<TWidthStatus> LinkWidthStatus, NodeWidthStatus;
    bool ClearLabels = false;
    bool ResetEntityLabels = false;
    // Projection settings that replace the saved ones, and the geometry steps after them.
    std::optional<std::int32_t> ProjectionMethod;
    std::optional<std::string> PivotNodeName;
    std::optional<double> PixelsPerDegree;
    std::vector<TGeometryStep> Geometry;
    // Where the geometry steps say what they did (standard output on the command line); nowhere
    // when null.
    std::ostream* Report = nullptr;
    bool Any() const {
        return ClearWidths || !WidthFile.empty() || LinkWidthStatus || NodeWidthStatus || ClearLabels ||
               ResetEntityLabels || ProjectionMethod || PivotNodeName || PixelsPerDegree || !Geometry.empty();
    }
};
// The width status a command-line word names: links "none", "width", "color", "arrow"; nodes
// "none", "size", "color", "polygon". Nothing for another word.
std::optional<TWidthStatus> WidthStatusNamed(const std::string& word, bool nodes);
// Applies the edits; false, with the message on `err`, when the width file cannot be read or a
// geometry step fails (its status line: "Pivot node issues", "Error in Constant", ...).
bool ApplyDisplayEdits(TNetwork& net, TWindowSettings& window, const TDisplayEdits& edits, std::ostream& err);

// Reads `in`, applies the display edits and writes it to `out` in `version`. Dropped links and
// values that could not be formatted are reported on `err`. Returns 0, or 1 when reading or
// writing failed.
int SaveAsCommand(const std::string& in, const std::string& out, int version, std::ostream& err,
                  TWhenDone whenDone = TWhenDone::Release, const TDisplayEdits& edits = {});

// Reads `in` and writes its width settings to the width file `out` (Put Widths). Returns 0, or 1
// when reading or writing failed ("Cannot create widths file.").
int PutWidthsCommand(const std::string& in, const std::string& out, std::ostream& err,
                     TWhenDone whenDone = TWhenDone::Release);

// Reads `in`, marks shortest paths with the shortest-path settings saved in it and writes the
// result to `out` in `version`. A `from` name replaces the saved starting nodes (it starts group 1,
// with group 1's mark value); a `to` name replaces the saved ending node. Prints how many nodes were
// reached on `report`. Returns 0, or 1 when reading or writing failed or no starting node was found
// ("Starting node not found.").
int ShortestPathCommand(const std::string& in, const std::string& out, int version, const std::string& from,
                        const std::optional<std::string>& to, std::ostream& report, std::ostream& err,
                        TWhenDone whenDone = TWhenDone::Release);

// Reads the calculate program `programPath`, runs it over the network `in` as the Calculate dialog's
// Start does (with the search saved in the file) and writes the result to `out` in `version`. Prints
// the run's "Processed: ..." line on `report`. Statement errors are printed on `err` with their line
// and nothing is written. Returns 0, or 1 when a file cannot be read or written ("Valid program file
// not found.") or a statement failed.
int CalculateCommand(const std::string& in, const std::string& programPath, const std::string& out,
                     int version, std::ostream& report, std::ostream& err,
                     TWhenDone whenDone = TWhenDone::Release);

// Reads `in` and writes its nodes, links or zone polygons ("nodes", "links", "polygons") as the
// shapefile `out` (".shp" is added when the name lacks it) with its ".shx" and ".prj", as the saved
// window shows them. Every point written must have a longitude and latitude ("Illegal long/lat
// values" otherwise). Reports "N nodes written" (links, polygons) on `err`. "everything" writes one
// set with its ".dbf" per entity type, named after `out`, and reports each file written. Returns 0,
// or 1 on any failure, which leaves no partial files.
int ExportShapefileCommand(const std::string& in, const std::string& out, const std::string& kind,
                           std::ostream& err, TWhenDone whenDone = TWhenDone::Release);

// The extract form a command-line word names: "columnar", "comma", "tab", "dbase"; nothing else.
std::optional<TExtractFormat> ExtractFormNamed(const std::string& word);

// Reads `in` and writes the extract of its saved report formats to `out`: nodes and links, or only
// "nodes" or "links" (`kind`), in `form` ("columnar", "comma", "tab", "dbase"; empty: the saved
// form). Reports "N Records written" on `err`. Returns 0, or 1 on any failure ("Cannot create
// extract file."), which leaves no file.
int ExtractCommand(const std::string& in, const std::string& out, const std::string& kind,
                   const std::string& form, std::ostream& err, TWhenDone whenDone = TWhenDone::Release);

} // namespace zan
