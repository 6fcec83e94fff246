// The update: a text table (columnar, comma- or tab-separated) or a dBase table read row by row
// changes the elements its rows name, or makes one new node or link per row. Which field sets what
// is given by the window's report formats (the same formats an extract writes by, so that an
// extract edited elsewhere reads back), the field separation and the update options.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zan {

class TNetwork;
struct TWindowSettings;

struct TUpdateResult {
    bool ok = false;            // false: the file could not be opened or a row could not be read
    std::int64_t rows = 0;      // rows read
    std::int64_t applied = 0;   // rows that changed an element or made one
    std::int64_t nodesMade = 0; // new nodes ("New Nodes")
    std::int64_t linksMade = 0; // new links ("New Links")
    std::int64_t labelsNotFound = 0, firstLabelRow = 0; // rows whose key named no element
    std::int64_t realErrors = 0, firstRealRow = 0;      // fields that did not convert
    bool positionsRead = false;                         // an X or Y was applied: the network was re-bucketed
    bool stopped = false;                               // the progress callback stopped the update
};

// Called before each row with its number (from 1); returning false stops the update after the rows
// read so far (which stay applied, as on a failure).
using TUpdateProgress = std::function<bool(std::int64_t row)>;

// Updates the network from the table at `path` with window.Extract (formats, separation, update
// type, assumed names) and window.Update (name search and replace, new-element formats, scales and
// translations). On every exit after a row was applied, failure included: the re-bucketing
// transform when a position was read, and net.Modified set.
TUpdateResult UpdateAction(TNetwork& net, TWindowSettings& window, const std::string& path,
                           const TUpdateProgress& progress = {});

// The summary of labels not found and numbers that did not convert ("Errors: 3 label(s) not found,
// first at line 7"), empty when there were none. Shown with kUpdateErrorsCaption.
std::string UpdateErrorText(const TUpdateResult& result);
// The status line of a row being read: the row and " Lines".
std::string UpdateRowText(std::int64_t row);

// A dBase table's text fields are converted from UTF-8 when a ".cpg" file beside it names that code
// page ("UTF-8", "UTF8" or "65001", any case): characters Windows-1252 has become its bytes, all
// others (and malformed bytes) "?".
bool CodePageIsUtf8(std::string_view cpg);
std::string Utf8ToWindows1252(std::string_view text);

inline constexpr const char* kUpdateFailure = "Valid update file not found.";
inline constexpr const char* kUpdateCaption = "Update";
inline constexpr const char* kUpdateErrorsCaption = "Extract";
inline constexpr const char* kUpdateConfirm = "Network in memory will be modified.";

} // namespace zan
