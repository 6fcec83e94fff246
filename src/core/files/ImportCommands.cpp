/*
 * Command-line imports that each hand one import to ReadChangeWrite as a lambda. The lambda gets
 * the network and window settings read from `in`, puts the command-line options in place and runs
 * the import. It prints a summary on `report` and returns false after writing the program's
 * failure message on `err`. ImportScriptCommand works differently: it reads the script itself and
 * runs its lines against networks held by an in-memory host, with no input or output network of
 * its own.
 */
#include "files/ImportCommands.h"

#include "files/NetworkFile.h"
#include "interchange/CensusImport.h"
#include "interchange/ImportScript.h"
#include "interchange/ShapefileImport.h"
#include "interchange/Update.h"
#include "model/Network.h"

namespace zan {

namespace {

// Only the options given on the command line replace the saved geographic settings, and an absent
// optional keeps the saved value. The callers run this before the import, so the import sees the
// replaced values.
void ApplyOptions(const TImportOptions& options, TWindowSettings& window) {
    if (options.ProjectionMethod)
        window.Geo.ProjectionMethod = *options.ProjectionMethod;
    // The pixels per degree go into the Y scale only; no X scale is touched here.
    if (options.PixelsPerDegree)
        window.Geo.ShapeYScale = *options.PixelsPerDegree;
}

} // namespace

int UpdateCommand(const std::string& in, const std::string& table, const std::string& kind,
                  const std::string& form, const std::string& out, int version, std::ostream& report,
                  std::ostream& err, TWhenDone whenDone) {
    // An empty form keeps the saved table form. A name that matches no form is refused with exit
    // status 1 before ReadChangeWrite is called, so nothing is read or written.
    const std::optional<TExtractFormat> chosen = ExtractFormNamed(form);
    if (!form.empty() && !chosen) {
        err << "There is no table form " << form << " (forms: columnar, comma, tab, dbase).\n";
        return 1;
    }
    return ReadChangeWrite(in, out, version, err, whenDone, [&](TNetwork& net, TWindowSettings& window) {
        if (chosen)
            window.Extract.extractform = *chosen;
        // With "nodes", reports[1] is emptied; with "links", reports[0] is emptied. Any other
        // kind, the empty one included, leaves both in place and is not refused.
        if (kind == "nodes")
            window.Extract.reports[1] = {};
        else if (kind == "links")
            window.Extract.reports[0] = {};
        const TUpdateResult updated = UpdateAction(net, window, table);
        report << updated.rows << " rows read, " << updated.applied << " applied, " << updated.nodesMade
               << " nodes made, " << updated.linksMade << " links made\n";
        // Row errors are printed even when the update as a whole succeeded; only `updated.ok`
        // decides the lambda's result.
        const std::string errors = UpdateErrorText(updated);
        if (!errors.empty())
            err << errors << " (" << kUpdateErrorsCaption << ")\n";
        if (!updated.ok) {
            err << table << ": " << kUpdateFailure << " (" << kUpdateCaption << ")\n";
            return false;
        }
        return true;
    });
}

int ImportShapefileCommand(const std::string& shp, const std::string& in, const std::string& out, int version,
                           const TImportOptions& options, std::ostream& report, std::ostream& err,
                           TWhenDone whenDone) {
    return ReadChangeWrite(in, out, version, err, whenDone, [&](TNetwork& net, TWindowSettings& window) {
        ApplyOptions(options, window);
        // With Suggest, the shapefile is asked for settings before importing. If that fails, the
        // import is not attempted and the command fails.
        if (options.Suggest && !SuggestShapeSettings(shp, window)) {
            err << shp << ": " << kShapeImportFailure << " (" << kShapeImportCaption << ")\n";
            return false;
        }
        const TShapeImportResult imported = ImportShapefile(net, window, shp);
        // The summary is printed before `ok` is checked, so a failed import still reports what it
        // got.
        report << ShapeImportSummary(imported) << "\n";
        if (!imported.ok) {
            err << shp << ": " << kShapeImportFailure << " (" << kShapeImportCaption << ")\n";
            return false;
        }
        return true;
    });
}

int ImportCensusCommand(const std::string& anyFile, const std::string& in, const std::string& out,
                        int version, const TImportOptions& options, std::ostream& report, std::ostream& err,
                        TWhenDone whenDone) {
    return ReadChangeWrite(in, out, version, err, whenDone, [&](TNetwork& net, TWindowSettings& window) {
        ApplyOptions(options, window);
        const TCensusImportResult imported = ImportCensusLines(net, window, anyFile);
        report << CensusImportSummary(imported) << "\n";
        if (!imported.ok) {
            err << anyFile << ": " << kCensusFailure << " (" << kCensusCaption << ")\n";
            return false;
        }
        return true;
    });
}

// No network file is read or written here: a script that cannot be read gives exit status 1
// straight away.
int ImportScriptCommand(const std::string& script, std::ostream& report, std::ostream& err) {
    TImportScript lines;
    if (!ReadImportScript(script, lines)) {
        err << script << ": " << kImportScriptReadFailure << " (" << kImportScriptCaption << ")\n";
        return 1;
    }
    TMemoryImportHost host(report);
    TImportScriptEvents events;
    events.Skipped = [&](int line) {
        err << script << ": line " << line << " skipped: " << lines[static_cast<std::size_t>(line - 1)].File
            << " not found\n";
    };
    const TImportScriptRun run = RunImportScript(lines, host, events);
    // The first failing line ends the run with its line number and message; the caption is added
    // only when the script run supplies one.
    if (!run.ok) {
        err << script << ": line " << run.failedLine << ": " << run.message;
        if (!run.caption.empty())
            err << " (" << run.caption << ")";
        err << "\n";
        return 1;
    }
    // Skipped lines are mentioned only when there are any, e.g. "12 lines run, 2 skipped".
    report << run.linesRun << " lines run";
    if (!run.skipped.empty())
        report << ", " << run.skipped.size() << " skipped";
    report << "\n";
    return 0;
}

} // namespace zan
