/*
 * Reads and writes the multiple-import script file, runs its lines against a host, and performs
 * the actions that need only a network and its settings. RunImportScript walks the fixed array of
 * lines and checks each file and whether a network is open before it hands the action to
 * TImportHost::Perform. TMemoryImportHost keeps a stack of opened networks whose last entry is
 * current. It handles open, append and the saves itself and passes every other action to
 * PerformNetworkAction on the top of the stack. Opening a further network copies the import and
 * projection settings from the one current before it, so those settings carry over between
 * networks.
 */
#include "interchange/ImportScript.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "calc/CalcProgram.h"
#include "calc/CalcRun.h"
#include "calc/NumberText.h"
#include "calc/ProgramFile.h"
#include "files/FileText.h"
#include "files/NetworkFile.h"
#include "interchange/ReportFormats.h"
#include "interchange/ShapefileImport.h"
#include "interchange/Update.h"
#include "model/Network.h"

namespace zan {

namespace {

// Indexed by the action's number, so the order must match the values of TImportAction, 0 through
// 8.
constexpr std::array<std::string_view, kImportActions> kActionNames{
    "No Action",          "Open Network", "Append Network", "Single Shapefile Import", "Calculate",
    "Get Update Formats", "Do Update",    "Save As",        "Save As, Close",
};

// The error_code overload reports a filesystem error as false instead of throwing; a directory
// also gives false.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// RunImportScript asks this before Perform, so the host's network actions may assume a current
// network exists.
bool NeedsNetwork(TImportAction action) {
    return action != TImportAction::OpenNetwork && action != TImportAction::NoAction;
}

// The save actions create their file, so RunImportScript does not skip them when the file is
// absent.
bool SavesFile(TImportAction action) {
    return action == TImportAction::SaveAs || action == TImportAction::SaveAsClose;
}

TImportStepResult Failure(std::string message, std::string caption) {
    TImportStepResult result;
    result.ok = false;
    result.message = std::move(message);
    result.caption = std::move(caption);
    return result;
}

// The network file version a file name's extension asks for: ".dt1" .. ".dt7" the old versions,
// anything else the current one.
int VersionOfFileName(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    for (int version : {1, 3, 4, 5, 6, 7, 8, 9}) {
        if (ext == ExtensionOfVersion(version))
            return version;
    }
    return kCurrentVersion;
}

} // namespace

std::string_view ImportActionName(TImportAction action) {
    // A value cast from an out-of-range number gives the "No Action" name instead of reading past
    // the table.
    const auto i = static_cast<std::size_t>(action);
    return i < kActionNames.size() ? kActionNames[i] : kActionNames[0];
}

TImportAction ImportActionOf(std::int64_t number) {
    // The range check comes before the cast, so the enum only ever holds a named value; -1 or 9
    // both give NoAction.
    if (number < 0 || number >= kImportActions)
        return TImportAction::NoAction;
    return static_cast<TImportAction>(number);
}

bool ReadImportScript(const std::string& path, TImportScript& script) {
    // The whole file is read into memory. Lines are then cut by NextTextLine, so CR LF and LF both
    // work. The script is filled in a local copy and assigned only at the end, so a read failure
    // leaves the caller's script as it was.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return false;
    TImportScript read;
    std::size_t pos = 0;
    std::string_view line;
    // One file line per script entry: lines past the 100th are ignored, and entries past the
    // file's end keep their defaults.
    for (TImportLine& entry : read) {
        if (!NextTextLine(text, pos, line))
            break;
        const std::size_t start = line.find_first_not_of(' ');
        // A line of blanks only is emptied whole, because find_first_not_of gives npos.
        line.remove_prefix(start == std::string_view::npos ? line.size() : start);
        const std::size_t blank = line.find(' ');
        // The action number is the text before the first blank. The file name is everything after
        // that one blank, so "4  a.prg" keeps a leading blank in " a.prg". A line with no blank
        // leaves the name empty, which stops a run at that line.
        const std::string_view number = line.substr(0, blank);
        std::int32_t action = 0;
        entry.Action = ParseInt32(number, action, true) ? ImportActionOf(action) : TImportAction::NoAction;
        if (blank != std::string_view::npos)
            entry.File.assign(line.substr(blank + 1));
    }
    script = std::move(read);
    return true;
}

bool WriteImportScript(const std::string& path, const TImportScript& script) {
    std::string text;
    for (const TImportLine& entry : script) {
        // Every entry is written, empty ones too. An empty "No Action" line becomes "0 " and reads
        // back as action 0 with an empty name.
        text += std::to_string(static_cast<int>(entry.Action));
        text += ' ';
        // A name cannot hold a line break: it would start another line of the script.
        for (char c : entry.File)
            text += (c == '\r' || c == '\n') ? ' ' : c;
        text += "\r\n";
    }
    return SaveFileSafely(path, text);
}

TImportScriptRun RunImportScript(const TImportScript& script, TImportHost& host,
                                 const TImportScriptEvents& events) {
    TImportScriptRun run;
    // A run also stops when KeepGoing returns false. That is asked before Started, so a stopped
    // line is never reported as started.
    for (int i = 0; i < kImportLines; ++i) {
        const TImportLine& entry = script[static_cast<std::size_t>(i)];
        if (entry.Action == TImportAction::NoAction || entry.File.empty())
            break;
        if (events.KeepGoing && !events.KeepGoing())
            break;
        const int line = i + 1;
        if (events.Started)
            events.Started(line);
        // The existence check comes before the network check. A missing file is therefore skipped
        // even when no network is open, and a skipped line does not count in linesRun.
        if (!SavesFile(entry.Action) && !FileExists(entry.File)) {
            run.skipped.push_back(line);
            if (events.Skipped)
                events.Skipped(line);
            continue;
        }
        if (NeedsNetwork(entry.Action) && !host.HasNetwork()) {
            run.ok = false;
            run.failedLine = line;
            // This failure stops the script before Perform, so the stopping line is not counted in
            // linesRun.
            run.message = kImportNoNetwork;
            run.caption = kImportScriptCaption;
            break;
        }
        const TImportStepResult step = host.Perform(entry.Action, entry.File);
        ++run.linesRun;
        if (!step.ok) {
            run.ok = false;
            run.failedLine = line;
            run.message = step.message;
            run.caption = step.caption;
            break;
        }
    }
    return run;
}

TImportStepResult PerformNetworkAction(TImportAction action, const std::string& file, TNetwork& net,
                                       TWindowSettings& window) {
    TImportStepResult result;
    switch (action) {
    case TImportAction::ShapefileImport: {
        // The summary and `changed` are kept even when the import fails, so part of the work is
        // still reported.
        const TShapeImportResult imported = ImportShapefile(net, window, file);
        result.report = file + ": " + ShapeImportSummary(imported);
        result.changed = imported.changed;
        if (!imported.ok) {
            result.ok = false;
            result.message = kShapeImportFailure;
            result.caption = kShapeImportCaption;
        }
        return result;
    }
    case TImportAction::Calculate: {
        TCalcProgram program;
        // A program that cannot be read fails before the network is touched.
        if (!ReadProgramFile(file, program))
            return Failure(kProgramNotFound, kProgramReadCaption);
        TCalcRunState state;
        DoCalculate(net, window, program, state);
        result.report = file + ": " + CalcStatusText(state);
        result.changed = state.Changed;
        // The network is marked modified whenever the run changed it, including a run that then
        // fails because some elements had errors.
        if (state.Changed)
            net.Modified = true;
        if (state.Errors > 0) {
            std::ostringstream text;
            text << state.Errors << " elements had errors";
            // Each error adds a line with its program line, the reason and the statement, after
            // the count of elements that had errors.
            for (const TCalcRunState::TError& e : state.ErrorList)
                text << "\nline " << e.line << ": " << e.why << ": " << e.statement;
            result.ok = false;
            result.message = text.str();
            result.caption = "Calculate";
        }
        return result;
    }
    case TImportAction::GetUpdateFormats:
        // ReadFormatsFile replaces window.Extract only on success. After that the network is
        // flagged modified even though only the window's extract settings changed.
        if (!ReadFormatsFile(file, window.Extract))
            return Failure(kFormatsReadFailure, kFormatsCaption);
        net.Modified = true;
        result.changed = true;
        result.report = file + ": formats read";
        return result;
    case TImportAction::DoUpdate: {
        const TUpdateResult updated = UpdateAction(net, window, file);
        std::ostringstream text;
        text << file << ": " << updated.rows << " rows read, " << updated.applied << " applied";
        if (updated.nodesMade > 0)
            text << ", " << updated.nodesMade << " nodes made";
        if (updated.linksMade > 0)
            text << ", " << updated.linksMade << " links made";
        const std::string errors = UpdateErrorText(updated);
        if (!errors.empty())
            text << "\n" << errors;
        result.report = text.str();
        // Any applied row counts as a change, even when the update as a whole fails.
        result.changed = updated.applied > 0;
        if (!updated.ok) {
            result.ok = false;
            result.message = kUpdateFailure;
            result.caption = kUpdateCaption;
        }
        return result;
    }
    default:
        // This covers open, append, the two saves and "No Action", which only a host with windows
        // or memory can perform.
        return Failure("This action needs a window.", kImportScriptCaption);
    }
}

void CopyImportSettings(const TWindowSettings& from, TWindowSettings& to) {
    // Only these fields are copied; the rest of `to` keeps what was read from its own file.
    to.ShapeImport = from.ShapeImport;
    to.Geo.ProjectionMethod = from.Geo.ProjectionMethod;
    to.Geo.ShapeYScale = from.Geo.ShapeYScale;
    to.Geo.ShapeXTranslate = from.Geo.ShapeXTranslate;
    to.Geo.ShapeYTranslate = from.Geo.ShapeYTranslate;
}

// Each network is held with its settings through unique_ptr, so a reference to the current entry
// stays valid while the action runs.
struct TMemoryImportHost::TOpen {
    TNetwork net;
    TWindowSettings window;
};

TMemoryImportHost::TMemoryImportHost(std::ostream& report) : report_(report) {}
TMemoryImportHost::~TMemoryImportHost() = default;

TImportStepResult TMemoryImportHost::Perform(TImportAction action, const std::string& file) {
    TImportStepResult result;
    switch (action) {
    case TImportAction::OpenNetwork: {
        // The network is read into a fresh entry and pushed only after a good read, so a failed
        // open leaves the current network unchanged.
        auto opened = std::make_unique<TOpen>();
        const TReadReport read = OpenNetworkFile(file, opened->net, opened->window);
        const std::string dropped = DroppedLinksMessage(read);
        if (!dropped.empty())
            report_ << file << ": " << dropped << "\n";
        if (read.code != kFileOK)
            return Failure(ReadErrorMessage(read), "Network Read Error " + std::to_string(read.code));
        if (!open_.empty())
            CopyImportSettings(open_.back()->window, opened->window);
        open_.push_back(std::move(opened));
        result.report = file + ": opened";
        break;
    }
    case TImportAction::AppendNetwork: {
        // Append, the saves and the default case dereference open_.back() without a check, so the
        // caller must have confirmed HasNetwork, as RunImportScript does.
        TOpen& current = *open_.back();
        const TReadReport read = AppendNetworkFile(file, current.net, current.window, false);
        const std::string dropped = DroppedLinksMessage(read);
        if (!dropped.empty())
            report_ << file << ": " << dropped << "\n";
        if (read.code != kFileOK)
            return Failure(AppendErrorMessage(read), "Network Read Error " + std::to_string(read.code));
        current.net.Modified = true;
        result.report = file + ": appended";
        break;
    }
    case TImportAction::SaveAs:
    case TImportAction::SaveAsClose: {
        TOpen& current = *open_.back();
        const TWriteReport written =
            SaveNetworkFile(file, current.net, current.window, VersionOfFileName(file));
        // Real-number errors are only reported; the save still counts as a success when the write
        // code is OK.
        if (written.realErrors > 0)
            report_ << file << ": Real number errors converted to 0\n";
        if (written.code != kFileOK)
            return Failure("Network write error " + std::to_string(written.code), "Cannot Write File");
        // The flag is cleared only after a good write. "Save As, Close" then pops the network,
        // making the one opened before it current. If it was the last, later lines that need a
        // network stop the script.
        current.net.Modified = false;
        result.report = file + ": saved";
        if (action == TImportAction::SaveAsClose)
            open_.pop_back();
        break;
    }
    default:
        result = PerformNetworkAction(action, file, open_.back()->net, open_.back()->window);
        break;
    }
    // The failures returned early above print nothing here. A failure from PerformNetworkAction
    // still has its report printed, because that case does not return early.
    if (!result.report.empty())
        report_ << result.report << "\n";
    return result;
}

} // namespace zan
