/*
 * Runs the command-line operations on network files. Each command holds its network in a
 * TCommandNetwork, reads it with OpenNetworkFile and sends any messages to `err`. Commands that
 * write a network back go through ReadChangeWrite, which checks the version, reads, runs the
 * command's change and saves. Commands that write something else (a summary, widths, shapefiles,
 * an extract) read the network directly. ApplyDisplayEdits changes the width, label and projection
 * settings first and then runs the geometry steps in the order given. Every command returns exit
 * status 0 or 1.
 */
#include "files/NetworkCommands.h"

#include "display/Labels.h"
#include "display/WidthFile.h"
#include "display/Widths.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <sstream>

#include "analysis/ShortestPath.h"
#include "calc/CalcRun.h"
#include "calc/NumberText.h"
#include "calc/ProgramFile.h"
#include "display/Labels.h"
#include "display/WidthFile.h"
#include "display/Widths.h"
#include "files/NetworkFile.h"
#include "geometry/Elevations.h"
#include "geometry/Geographic.h"
#include "geometry/Transforms.h"
#include "interchange/Extract.h"
#include "interchange/ShapefileExport.h"
#include "model/Network.h"
#include "model/WindowSettings.h"

namespace zan {

// Counts only drawn elements. A node counts as a polygon when its polygon list is not empty. Shape
// points are counted only on drawn links.
std::string NetworkSummary(const TNetwork& net, const TWindowSettings& window, int version) {
    long nodes = 0;
    long links = 0;
    long shapePoints = 0;
    long polygons = 0;
    net.Hash.ForEachNode([&](const TNode& n) {
        if (!n.IsDrawnN)
            return;
        ++nodes;
        if (!n.MyPolygonList.IsEmpty())
            ++polygons;
        // Each link sits in the link lists of both its end nodes, one half at each, so keeping
        // only the A end counts it once. A drawn link between nodes 1 and 2 is seen from both
        // nodes but adds 1.
        for (const TLink* half : n.LinkList) {
            const TLinkValues& l = *half->LinkData;
            if (!half->IsAEnd() || !l.IsDrawnL)
                continue;
            ++links;
            for (const TShapePoint* sp : l.ShapePoints)
                shapePoints += sp->IsDrawnN ? 1 : 0;
        }
    });
    std::string s;
    auto line = [&](const std::string& name, const std::string& value) { s += name + ": " + value + "\n"; };
    line("version", std::to_string(version));
    line("nodes", std::to_string(nodes));
    line("links", std::to_string(links));
    line("shape points", std::to_string(shapePoints));
    line("polygons", std::to_string(polygons));
    // Entity type 0 is never listed, and neither is a type with an empty name, so the lines show
    // only the named types from 1 up to kEntityTypes - 1.
    auto types = [&](const char* kind, const TEntityClass& c) {
        for (int t = 1; t < kEntityTypes; ++t) {
            const TEntityType& type = c.Classs[static_cast<std::size_t>(t)];
            if (type.ename.empty())
                continue;
            line(std::string(kind) + " type " + std::to_string(t),
                 type.ename + ", " + std::to_string(type.atcount) + " attributes");
        }
    };
    types("node", net.NodeDef);
    types("link", net.LinkDef);
    // When the minimum is greater than the maximum on either axis, the window has no extent and
    // the line reads "empty" instead of four numbers.
    if (window.XMin <= window.XMax && window.YMin <= window.YMax) {
        line("extents", std::to_string(window.XMin) + " " + std::to_string(window.YMin) + " " +
                            std::to_string(window.XMax) + " " + std::to_string(window.YMax));
    } else {
        line("extents", "empty");
    }
    return s;
}

namespace {

// Only a warning: dropped links never make a command fail.
void ReportDropped(const TReadReport& report, std::ostream& err) {
    if (report.DroppedLinks())
        err << DroppedLinksMessage(report) << "\n";
}

// Any code other than kFileOK is a failure, printed with the read message and the numeric code.
bool ReadFailed(const TReadReport& report, std::ostream& err) {
    if (report.code == kFileOK)
        return false;
    err << ReadErrorMessage(report) << " (Network Read Error " << report.code << ")\n";
    return true;
}

} // namespace

TCommandNetwork::TCommandNetwork(TWhenDone whenDone)
    : net_(std::make_unique<TNetwork>()), whenDone_(whenDone) {}

// release() gives up ownership, so the unique_ptr frees nothing and the network's destructor never
// runs. With Release the unique_ptr destroys the network as usual.
TCommandNetwork::~TCommandNetwork() {
    if (whenDone_ == TWhenDone::LeaveToExit)
        static_cast<void>(net_.release()); // the process ends right after: it takes the memory back
}

// Dropped links are reported even when the read succeeds. The result is false only when the read
// itself failed.
bool OpenForCommand(const std::string& path, TNetwork& net, TWindowSettings& window, std::ostream& err) {
    const TReadReport report = OpenNetworkFile(path, net, window);
    ReportDropped(report, err);
    return !ReadFailed(report, err);
}

// The summary shows the version the file was read in, taken from the read report.
int InfoCommand(const std::string& path, std::ostream& out, std::ostream& err, TWhenDone whenDone) {
    const TCommandNetwork net(whenDone);
    TWindowSettings window;
    const TReadReport report = OpenNetworkFile(path, *net, window);
    ReportDropped(report, err);
    if (ReadFailed(report, err))
        return 1;
    out << NetworkSummary(*net, window, report.version);
    return 0;
}

// The version is checked before anything is read, so an unknown version fails without opening `in`
// or creating `out`.
int ReadChangeWrite(const std::string& in, const std::string& out, int version, std::ostream& err,
                    TWhenDone whenDone, const std::function<bool(TNetwork&, TWindowSettings&)>& change) {
    if (HeaderOfVersion(version) == nullptr) {
        err << "There is no network file version " << version << " (versions: 1, 3, 4, 5, 6, 7, 8, 9).\n";
        return 1;
    }
    const TCommandNetwork net(whenDone);
    TWindowSettings window;
    // An empty `in` skips the read, and the default network is changed and written.
    if (!in.empty() && !OpenForCommand(in, *net, window, err))
        return 1;
    // A null `change` is skipped. A change that returns false stops the command before `out` is
    // written.
    if (change && !change(*net, window))
        return 1;
    const TWriteReport written = SaveNetworkFile(out, *net, window, version);
    // Real-number errors only warn: the file is still written, and the status depends on the write
    // code alone.
    if (written.realErrors > 0)
        err << "Real number errors converted to 0\n";
    if (written.code != kFileOK) {
        err << "Network write error " << written.code << " (Cannot Write File)\n";
        return 1;
    }
    return 0;
}

// Links and nodes share "none" and "color" but name the other two statuses differently.
// WidthStatusNamed("size", false) gives nothing because links compare against "width", and
// "polygon" for nodes gives traverse.
std::optional<TWidthStatus> WidthStatusNamed(const std::string& word, bool nodes) {
    if (word == "none")
        return TWidthStatus::nonee;
    if (word == "color")
        return TWidthStatus::colorr;
    if (word == (nodes ? "size" : "width"))
        return TWidthStatus::widthh;
    if (word == (nodes ? "polygon" : "arrow"))
        return nodes ? TWidthStatus::traverse : TWidthStatus::arrow;
    return std::nullopt;
}

namespace {

// Runs the geometry steps in order; false, with the step's status on `err`, at the first that fails.
bool ApplyGeometrySteps(TNetwork& net, TWindowSettings& window, const TDisplayEdits& edits,
                        std::ostream& err) {
    // Without a Report stream, the step lines go into this local stream and are thrown away.
    // Errors still go to `err`.
    std::ostringstream ignored;
    std::ostream& report = edits.Report != nullptr ? *edits.Report : ignored;
    for (const TGeometryStep& step : edits.Geometry) {
        using K = TGeometryStep::TKind;
        switch (step.Kind) {
        case K::scale:
        case K::translate:
        case K::rotate: {
            const bool scale = step.Kind == K::scale;
            const bool rotate = step.Kind == K::rotate;
            // Scale factors and offsets are clamped to their allowed ranges. A rotation angle is
            // not clamped but checked below, and it has no Y value, so Y is forced to 0.
            const double x = scale ? ClampScaleFactor(step.X) : rotate ? step.X : ClampTranslation(step.X);
            const double y = scale ? ClampScaleFactor(step.Y) : rotate ? 0 : ClampTranslation(step.Y);
            if (rotate && !RotationAngleAllowed(x)) {
                err << "Rotate: the angle must lie within -360 and 360 degrees\n";
                return false;
            }
            Transform(net, window,
                      scale    ? TransformAction::ReScaleIt
                      : rotate ? TransformAction::RotateIt
                               : TransformAction::TranslateIt,
                      x, y);
            if (rotate)
                report << "Rotate: " << FormatReal(x) << "\n";
            else
                report << (scale ? "Scale: " : "Translate: ") << FormatReal(x) << " " << FormatReal(y)
                       << "\n";
            break;
        }
        case K::longlat:
        case K::xy: {
            const bool longlat = step.Kind == K::longlat;
            const TGeoOutcome outcome =
                longlat ? ComputeLongLatFromXY(net, window) : ComputeXYFromLongLat(net, window);
            const char* name = longlat ? "Compute Long/Lat from XY: " : "Compute XY from Long/Lat: ";
            // Success is judged by the status text. Computing long/lat also counts as success
            // under projection method 0 when the status ends in " missed". A failing status goes
            // to `err` instead of `report`.
            const bool ok =
                outcome.Status == (longlat ? "Finished" : "X, Y computed") ||
                (longlat && window.Geo.ProjectionMethod == 0 && outcome.Status.ends_with(" missed"));
            (ok ? report : err) << name << outcome.Status << "\n";
            if (!ok)
                return false;
            break;
        }
        case K::elevations: {
            const TElevationSettings& e = window.Elevation;
            TElevationOutcome outcome;
            // A Method other than 1 to 3 computes nothing and leaves `outcome` as
            // default-constructed.
            switch (step.Method) {
            case 1:
                outcome = SetPlanarElevations(net, e.ElevationZeros, e.ElevationCalculateShape, step.X);
                break;
            case 2:
                outcome = SetShapePointElevations(net, e.ElevationZeros, e.ElevationLockOutNodes);
                break;
            case 3:
                outcome = SetElevationsTriangulation(net, e.ElevationCalculateShape, e.ElevationUseShape,
                                                     e.ElevationLockOutNodes);
                break;
            default:
                break;
            }
            if (outcome.Error) {
                err << "Compute Elevations: Error in Constant\n";
                return false;
            }
            // Only triangulation reports how many points were omitted. The other methods report
            // "Done".
            report << "Compute Elevations: "
                   << (step.Method == 3 ? std::to_string(outcome.Omitted) + " omitted" : std::string("Done"))
                   << "\n";
            break;
        }
        }
    }
    return true;
}

} // namespace

// The edits run in a fixed order, with the geometry steps last. That way a projection method or
// pivot node given on the same command line is already in place when the long/lat or XY steps run.
bool ApplyDisplayEdits(TNetwork& net, TWindowSettings& window, const TDisplayEdits& edits,
                       std::ostream& err) {
    const TBitmapCatalog noBitmaps; // the worst sizes are recomputed where the network is drawn
    if (edits.ClearWidths)
        ClearWidths(net, window, noBitmaps);
    if (!edits.WidthFile.empty()) {
        const TWidthFileResult r = GetWidths(edits.WidthFile, net, window, noBitmaps);
        if (!r.ok) {
            err << edits.WidthFile << ": " << r.message << " (" << r.caption << ")\n";
            return false;
        }
    }
    if (edits.LinkWidthStatus)
        window.wd.linkwidthstatus = *edits.LinkWidthStatus;
    if (edits.NodeWidthStatus)
        window.wd.nodewidthstatus = *edits.NodeWidthStatus;
    if (edits.ClearLabels)
        ClearLabels(window.Labels);
    if (edits.ResetEntityLabels)
        ResetAllEntityLabels(net);
    // The network is marked modified when any edit is present, including projection-only and
    // geometry-only edits, before the geometry steps have run.
    if (edits.Any())
        net.Modified = true;
    // Out-of-range methods are pulled to the nearest end: 7 becomes 3, and -1 becomes 0.
    if (edits.ProjectionMethod)
        window.Geo.ProjectionMethod = std::clamp(*edits.ProjectionMethod, 0, 3);
    if (edits.PivotNodeName)
        window.Geo.PivotNodeName = *edits.PivotNodeName;
    if (edits.PixelsPerDegree)
        window.Geo.ShapeYScale = *edits.PixelsPerDegree;
    return ApplyGeometrySteps(net, window, edits, err);
}

// With the default edits, Any() is false and there are no geometry steps, so this is a plain
// version conversion.
int SaveAsCommand(const std::string& in, const std::string& out, int version, std::ostream& err,
                  TWhenDone whenDone, const TDisplayEdits& edits) {
    return ReadChangeWrite(in, out, version, err, whenDone, [&](TNetwork& net, TWindowSettings& window) {
        return ApplyDisplayEdits(net, window, edits, err);
    });
}

// Only the window's width settings are written; the network itself is not saved anywhere.
int PutWidthsCommand(const std::string& in, const std::string& out, std::ostream& err, TWhenDone whenDone) {
    const TCommandNetwork net(whenDone);
    TWindowSettings window;
    const TReadReport report = OpenNetworkFile(in, *net, window);
    ReportDropped(report, err);
    if (ReadFailed(report, err))
        return 1;
    const TWidthFileResult r = PutWidths(out, window);
    if (!r.ok) {
        err << out << ": " << r.message << " (" << r.caption << ")\n";
        return 1;
    }
    return 0;
}

// `run` is captured by reference so that the reached count outlives the change. It is printed only
// when the whole command succeeded, including the write.
int ShortestPathCommand(const std::string& in, const std::string& out, int version, const std::string& from,
                        const std::optional<std::string>& to, std::ostream& report, std::ostream& err,
                        TWhenDone whenDone) {
    TPathRun run;
    const int status =
        ReadChangeWrite(in, out, version, err, whenDone, [&](TNetwork& net, TWindowSettings& window) {
            TDisplaySettings& d = window.Display;
            // A `from` name empties every group's names and then makes `from` the only name of
            // group 1. Index 0 stays empty.
            if (!from.empty()) {
                for (auto& names : d.ShortestPathNameList)
                    names.clear();
                d.ShortestPathNameList[1] = {from};
            }
            if (to)
                d.ShortestPathEndName = *to;
            run = MarkShortestPaths(net, window);
            // Only a missing start fails the command. Any other outcome is written out.
            if (run.outcome == TPathOutcome::noStart) {
                err << kNoStartText << " (" << kPathCaption << ")\n";
                return false;
            }
            net.Modified = true;
            return true;
        });
    if (status == 0)
        report << "reached " << run.reached << " nodes\n";
    return status;
}

// The program is read before the network, so a missing program fails without reading `in` or
// writing `out`.
int CalculateCommand(const std::string& in, const std::string& programPath, const std::string& out,
                     int version, std::ostream& report, std::ostream& err, TWhenDone whenDone) {
    TCalcProgram program;
    if (!ReadProgramFile(programPath, program)) {
        err << programPath << ": " << kProgramNotFound << " (Read Program)\n";
        return 1;
    }
    TCalcRunState state;
    const int status =
        ReadChangeWrite(in, out, version, err, whenDone, [&](TNetwork& net, TWindowSettings& window) {
            DoCalculate(net, window, program, state);
            for (const TCalcRunState::TError& e : state.ErrorList)
                err << programPath << ": line " << e.line << ": " << e.why << ": " << e.statement << "\n";
            // ErrorList may hold fewer entries than the error count. When Errors is larger, one
            // more line gives the total number of elements with errors.
            if (state.Errors > static_cast<std::int64_t>(state.ErrorList.size()))
                err << programPath << ": " << state.Errors << " elements had errors\n";
            report << CalcStatusText(state) << "\n";
            // Any error or a STOP means nothing is written. A STOP without errors gets its own
            // line, because otherwise nothing on `err` would say why.
            if (state.Errors > 0 || state.Abort) {
                if (state.Abort && state.Errors == 0)
                    err << programPath << ": the program stopped (STOP)\n";
                return false;
            }
            net.Modified = true;
            return true;
        });
    return status;
}

int ExportShapefileCommand(const std::string& in, const std::string& out, const std::string& kind,
                           std::ostream& err, TWhenDone whenDone) {
    // The "everything" path neither adds a ".shp" suffix nor checks long/lat values. It lists
    // every file written so far, even when a later file fails.
    if (kind == "everything") {
        const TCommandNetwork net(whenDone);
        TWindowSettings window;
        if (!OpenForCommand(in, *net, window, err))
            return 1;
        const TEverythingResult written = ExportEverything(*net, window, out, window.FilterNodesNoLinks);
        for (const std::string& shp : written.written)
            err << shp << "\n";
        if (!written.ok) {
            err << "Cannot create " << written.failedFile << " (" << kShapeFileCaption << ")\n";
            return 1;
        }
        err << written.written.size() << " shapefiles written\n";
        return 0;
    }
    TShapeKind shapeKind = TShapeKind::nodes;
    if (kind == "links")
        shapeKind = TShapeKind::links;
    else if (kind == "polygons")
        shapeKind = TShapeKind::polygons;
    else if (kind != "nodes") {
        err << "There is no shapefile kind " << kind << " (kinds: nodes, links, polygons, everything).\n";
        return 1;
    }
    // Only ".shp" or ".SHP" counts as the suffix. "roads" becomes "roads.shp", and "roads.Shp"
    // becomes "roads.Shp.shp". A name shorter than four characters always gets the suffix.
    std::string shp = out;
    const std::string suffix = shp.size() >= 4 ? shp.substr(shp.size() - 4) : std::string();
    if (suffix != ".shp" && suffix != ".SHP")
        shp += ".shp";
    const TCommandNetwork net(whenDone);
    TWindowSettings window;
    if (!OpenForCommand(in, *net, window, err))
        return 1;
    // The coordinates are checked before WriteShapefile, so bad long/lat values stop the command
    // before any file is written.
    if (!ShapeCoordinatesValid(*net, shapeKind)) {
        err << "Illegal long/lat values\n";
        return 1;
    }
    const TShapeWriteResult written = WriteShapefile(*net, window, shapeKind, {}, shp, true);
    if (!written.ok) {
        err << ShapeFailureText(written) << " (" << kShapeFileCaption << ")\n";
        return 1;
    }
    err << ShapeStatusText(shapeKind, written.records) << "\n";
    return 0;
}

// A linear search over four names. The match is exact and case-sensitive, so "Comma" gives
// nothing.
std::optional<TExtractFormat> ExtractFormNamed(const std::string& word) {
    const std::array<std::pair<const char*, TExtractFormat>, 4> forms{{{"columnar", TExtractFormat::fixed},
                                                                       {"comma", TExtractFormat::commas},
                                                                       {"tab", TExtractFormat::tabs},
                                                                       {"dbase", TExtractFormat::dbf}}};
    for (const auto& [name, format] : forms) {
        if (word == name)
            return format;
    }
    return std::nullopt;
}

int ExtractCommand(const std::string& in, const std::string& out, const std::string& kind,
                   const std::string& form, std::ostream& err, TWhenDone whenDone) {
    // An empty kind is accepted and means both nodes and links. Kind and form are both checked
    // before the network is read.
    if (!kind.empty() && kind != "nodes" && kind != "links") {
        err << "There is no extract kind " << kind << " (kinds: nodes, links).\n";
        return 1;
    }
    const std::optional<TExtractFormat> chosen = ExtractFormNamed(form);
    if (!form.empty() && !chosen) {
        err << "There is no extract form " << form << " (forms: columnar, comma, tab, dbase).\n";
        return 1;
    }
    const TCommandNetwork net(whenDone);
    TWindowSettings window;
    if (!OpenForCommand(in, *net, window, err))
        return 1;
    TExtractRequest request;
    request.reports = window.Extract.reports;
    // "nodes" empties reports[1] and keeps reports[0]; "links" does the opposite. With an empty
    // kind, both saved report formats stay.
    if (kind == "nodes")
        request.reports[1] = {};
    else if (kind == "links")
        request.reports[0] = {};
    // `chosen` is dereferenced only when `form` is not empty, and by then it was checked to hold a
    // value.
    request.format = form.empty() ? window.Extract.extractform : *chosen;
    request.path = out;
    request.filterNodes = window.Extract.filternodes;
    request.polygonsOnly = window.Extract.ExtractPolygonsOnly;
    const TExtractResult written = RunExtract(*net, window, request);
    // The record count is printed before `ok` is checked, so it appears on failure too, followed
    // by the failure line.
    err << ExtractStatusText(written.records) << "\n";
    if (!written.ok) {
        err << kExtractFailure << " (" << kExtractCaption << ")\n";
        return 1;
    }
    return 0;
}

} // namespace zan
