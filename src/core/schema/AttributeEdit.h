// What the attribute dialogs check and compute, without a widget: the text a value shows in its
// field, the check of a typed text by the attribute's format, the category codes and their hints,
// the parts of a date typed one by one, and the presets of a real worksheet's variables.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/DateTime.h"
#include "schema/EntityClass.h"

namespace zan {

class TNode;
struct TLinkValues;

inline constexpr const char* kAttributesCaption = " Attributes";
inline constexpr const char* kCategoryError = "Error in a categorical variable.";
inline constexpr const char* kDateError = "Error in date/time attribute.";
inline constexpr const char* kRealError = "Error in a real attribute.";
inline constexpr const char* kVariableError = "Error in a variable.";
inline constexpr const char* kRealWorksheetCaption = "Real Worksheet";
inline constexpr const char* kDateWorksheetCaption = "Date/Time Worksheet";
inline constexpr std::size_t kMaxAttributeText = 255;

// The tab caption of page `page` (0-based, ten rows a page) of a dialog with `rows` attribute rows:
// the codes of its first and last rows ("A1-Aa"), split where the page runs into the next block
// ("Av-Az,B1-B5").
std::string AttributePageCaption(int page, int rows);

// The text a field shows: R in general form, I rounded, C its first wcount code characters, dates
// and times by their kind, S the element's text.
std::string AttributeFieldText(const TAttrib& attribute, double value, std::string_view text);

// Whether `c` is one of the codes of category variable v (1-based).
bool IsCategoryCode(const TAttrib& attribute, int v, char c);

// The result of checking a field: the value (and for strings the text), or the message to show.
struct TFieldCheck {
    bool ok = false;
    double value = 0;
    std::string text;
    const char* message = nullptr;
};

// Checks a typed text by the attribute's format. C: each of the first wcount characters must be a
// code of its variable, later characters become blanks; a blank field leaves the category unset. D, T, X: a
// date or time of the letter's kind. I, R: an expression, evaluated by `evaluate` (value; error position, 0
// when accepted); the result is kept as it comes, an integer attribute shows it rounded. S: the text, at most
// 255 characters.
TFieldCheck CheckAttributeText(const TAttrib& attribute, std::string_view text,
                               const std::function<double(const std::string&, int&)>& evaluate);

// The tooltip of a category field: for each variable, the field's character, "=" and the code's
// description, or "=Invalid" when the character is not a code; one line each.
std::string CategoryTooltip(const TAttrib& attribute, std::string_view field);

// The code the "Categorical Variables" entry gives: the first eight characters typed; each of the
// first wcount that is not a code of its variable keeps the character that stood there before;
// later positions become blanks. The result has wcount characters (at most eight).
std::string CategoryFromEntry(const TAttrib& attribute, std::string_view typed, std::string_view before);

// The code built from one chosen code per variable (a variable without a choice keeps a blank).
std::string CategoryFromChoices(const std::vector<char>& chosen);

// The six parts of the "Date Work Sheet": month, day, year, hour, minute, second. Each must be an
// integer in its range (year 1900..2155, days by month and leap year); `bad` marks those that are
// not. On success the parts go into `date` (its milliseconds stay).
bool CheckDateParts(const std::array<std::string, 6>& texts, MyDateTime& date, std::array<bool, 6>& bad);
// The six parts as the sheet shows them: the year with 1900 added, unset parts as stored.
std::array<std::string, 6> DatePartTexts(const MyDateTime& date);

// The preset of real worksheet row `row` (1-based): the row's last value, or for a name "<c>" a
// value taken from the element: "$" chain length, "0" layer, "1".."9" and "a".."z" the attribute
// values in `values`, "@" perimeter or azimuth, "L" link length, "M" polygon area. `rows` is the
// Attributes dialog's row count: with at most ten rows "A", "l" and "m" read as "a", "L" and "M".
double WorksheetPreset(const TWorkDef& row, int rows, const TNode* node, const TLinkValues* link, int layer,
                       const std::vector<double>& values, double networkScale);

} // namespace zan
