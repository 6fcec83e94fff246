// The multiple-import script: up to 100 lines, each an action and a file name, that open networks,
// import shapefiles, run calculate programs, read extract/update formats, run updates and save,
// from the first line to the first without a file or with "No Action". The script file (".sfs") is
// text: 100 lines of the action number, one blank and the file name.
//
// The runner is shared: the editor runs a script with windows, the command line with networks in
// memory. Each supplies a host that performs an action on its current network; the actions that
// work on a network and a window's settings alone are PerformNetworkAction, used by both.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "model/WindowSettings.h"

namespace zan {

class TNetwork;

enum class TImportAction : std::int32_t {
    NoAction = 0,
    OpenNetwork = 1,
    AppendNetwork = 2,
    ShapefileImport = 3,
    Calculate = 4,
    GetUpdateFormats = 5,
    DoUpdate = 6,
    SaveAs = 7,
    SaveAsClose = 8,
};
inline constexpr int kImportActions = 9;
inline constexpr int kImportLines = 100;

// "No Action", "Open Network", "Append Network", "Single Shapefile Import", "Calculate", "Get Update
// Formats", "Do Update", "Save As", "Save As, Close".
std::string_view ImportActionName(TImportAction action);
// The action of a number; numbers outside 0..8 read as "No Action".
TImportAction ImportActionOf(std::int64_t number);

struct TImportLine {
    TImportAction Action = TImportAction::NoAction;
    std::string File;
    bool operator==(const TImportLine&) const = default;
};
using TImportScript = std::array<TImportLine, kImportLines>;

// Reads a script file: each line is the action number, a blank and the file name (CR LF or LF); a
// line whose number does not read is "No Action"; lines past the file's end are empty. False when
// the file cannot be read (the script is then unchanged).
bool ReadImportScript(const std::string& path, TImportScript& script);
// Writes all 100 lines with CR LF through a temporary file renamed over the target; false when that
// failed.
bool WriteImportScript(const std::string& path, const TImportScript& script);

// What one action did: a failure stops the script with the message and its caption; `report` says
// what was done (the command line prints it).
struct TImportStepResult {
    bool ok = true;
    bool changed = false; // the network changed (also after a failure that kept part of the work)
    std::string message, caption;
    std::string report;
};

// Performs the actions on the current network.
class TImportHost {
public:
    virtual ~TImportHost() = default;
    // Whether there is a current network for the actions that need one.
    virtual bool HasNetwork() const = 0;
    virtual TImportStepResult Perform(TImportAction action, const std::string& file) = 0;
};

// What the running script tells its window: the line started (1-based) and the lines skipped
// because their file does not exist; KeepGoing is asked before each line (false stops the script).
struct TImportScriptEvents {
    std::function<void(int line)> Started;
    std::function<void(int line)> Skipped;
    std::function<bool()> KeepGoing;
};

struct TImportScriptRun {
    bool ok = true;
    int linesRun = 0;         // lines whose action was performed
    int failedLine = 0;       // the line that stopped the script (1-based), 0 when none failed
    std::vector<int> skipped; // lines skipped because their file does not exist
    std::string message, caption;
};

// Runs the script from its first line: stops at the first line without a file name or with "No
// Action", after line 100, or at the first action that fails. A line whose file does not exist is
// skipped (except the two save actions); a line that needs a network when there is none stops the
// script with kImportNoNetwork.
TImportScriptRun RunImportScript(const TImportScript& script, TImportHost& host,
                                 const TImportScriptEvents& events = {});

// The actions that need only a network and its window's settings: shapefile import, calculate,
// update formats and update. Other actions give a failure.
TImportStepResult PerformNetworkAction(TImportAction action, const std::string& file, TNetwork& net,
                                       TWindowSettings& window);

// The import settings a network opened by the script takes from the current one: the shapefile
// import settings and the projection method, Y scale and translations.
void CopyImportSettings(const TWindowSettings& from, TWindowSettings& to);

// The command line's host: networks held in memory, the last opened one current; "Save As, Close"
// releases it and makes the one opened before it current. Each action's report goes to `report`.
class TMemoryImportHost : public TImportHost {
public:
    explicit TMemoryImportHost(std::ostream& report);
    ~TMemoryImportHost() override;
    bool HasNetwork() const override { return !open_.empty(); }
    TImportStepResult Perform(TImportAction action, const std::string& file) override;
    std::size_t OpenNetworks() const { return open_.size(); }

private:
    struct TOpen;
    std::vector<std::unique_ptr<TOpen>> open_;
    std::ostream& report_;
};

inline constexpr const char* kImportScriptCaption = "Multiple Shapefiles Import";
inline constexpr const char* kImportNoNetwork = "No network is open for this action.";
inline constexpr const char* kImportScriptReadFailure = "Cannot read import script file.";
inline constexpr const char* kImportScriptWriteFailure = "Cannot write import script file.";

} // namespace zan
