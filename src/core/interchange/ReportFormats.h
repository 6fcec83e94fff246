// Report formats: the small language that says which items an extract writes (and an update reads)
// for the elements of each entity type, and in which column. A typed format is a list of items
// separated by "," (or ":"): attribute aliases, built-in report names (NNAME, LENGTH, ...) or runs of
// two-character codes. TranslateReport turns it into the codes, one per field: a class character and
// a code character. Class "X" with a built-in code character names a built-in item; classes
// "A"/"a"/"X", "B"/"b" and "C"/"c" with "1".."9", "a".."z" name attributes 1..35, 36..70 and 71..100.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "model/WindowSettings.h"

namespace zan {

struct TEntityType;

inline constexpr int kNodeReport = 0;
inline constexpr int kLinkReport = 1;

// One built-in item: its code character, its report names for nodes and links (empty when the item
// does not exist for that kind) and the dBase field names the extract gives it.
struct TReportItem {
    char code;
    std::string_view nodeName, linkName;
    std::string_view nodeField, linkField;
};

// The built-in item of a code character, or null.
const TReportItem* FindReportItem(char code);

// The translated codes of a typed format for elements of `type` (kind kNodeReport or kLinkReport):
// aliases of the type's attributes (matched in upper case, a later attribute winning) become their
// attribute codes, report names of the kind become their built-in codes, and every other item is
// read as a run of one-character codes, each prefixed with "X". The result has no length limit.
std::string TranslateReport(std::string_view text, const TEntityType& type, int kind);

// The attribute number (1..100) a code names, or 0 when the code is not an attribute code.
int AttributeOfCode(char cls, char code);
// The report code of attribute i (1..100): "a", "b" or "c" and the position "1".."9", "a".."z"
// (empty outside 1..100).
std::string ReportAttributeCode(int i);
// The dBase field name of an attribute code: the attribute's alias as stored when it has one, else
// the class letter in upper case ("A" for classes X, A and a) and the position character in upper
// case ("A1", "AZ", "B3").
std::string AttributeFieldName(const TEntityType& type, char cls, char code);

// The items a format line's "Other Items..." picker offers, with their descriptions, in order.
struct TNamedDescription {
    std::string_view name;
    std::string_view description;
};
std::span<const TNamedDescription> OtherReportItems();
// The built-in node and link properties, by the names the formats and expressions know them, with
// the descriptions the "Select Property" picker shows.
std::span<const TNamedDescription> NodePropertyItems();
std::span<const TNamedDescription> LinkPropertyItems();

// Extract/update formats files (".xup", one value per line): the ten node formats, the ten link
// formats, then the field separation, the update type and the three options as integers. Reading
// refuses a file that cannot be read or is cut short; values out of range take the defaults.
bool ReadFormatsFile(const std::string& path, TExtractSettings& settings);
// Written through a temporary file renamed over the target; false when that failed.
bool WriteFormatsFile(const std::string& path, const TExtractSettings& settings);
inline constexpr const char* kFormatsReadFailure = "Cannot read Extract/Update formats file.";
inline constexpr const char* kFormatsWriteFailure = "Cannot write Extract/Update formats file.";
inline constexpr const char* kFormatsCaption = "Update";

} // namespace zan
