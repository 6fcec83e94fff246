/*
 * Converts between schema values and what an attribute dialog's fields hold, with no widget
 * involved. Category codes are checked position by position against each worksheet variable's code
 * list (subset). Variable finds those lists and guards both the worksheet pointer and the row
 * number. Dates go through ParseDateText or through six separately typed parts. Real and integer
 * text goes to an evaluator supplied by the caller. WorksheetPreset reads from the element the
 * worksheet is opened for, so the caller passes that node or link, its layer and its attribute
 * values.
 */
#include "schema/AttributeEdit.h"

#include <algorithm>
#include <cmath>

#include "calc/NumberText.h"
#include "model/NetworkElements.h"
#include "schema/AttributeValues.h"

namespace zan {

namespace {

// 'X' and 'T' select their own kinds; every other letter, 'D' included, parses a full date and
// time.
int DateKind(char letter) {
    return letter == 'X' ? kDateOnly : letter == 'T' ? kTimeOnly : kDateAndTime;
}

// Clamped to 0..8, so a bad wcount never reaches past the eight code positions.
int CodeWidth(const TAttrib& a) {
    return std::clamp(a.wcount, 0, 8);
}

// A missing worksheet gives nullptr, and so do row 0 and rows at or past kWorkRows, so callers
// treat those variables as having no codes.
const TWorkDef* Variable(const TAttrib& a, int v) {
    if (!a.WorkSheet || v < 1 || v >= kWorkRows)
        return nullptr;
    return &a.WorkSheet->WorkDef[static_cast<std::size_t>(v)];
}

} // namespace

// Example: page 3 with 50 rows gives first 31 and last 40, and blockEnd is ((31-1)/35+1)*35 = 35.
// The caption therefore splits into the codes of 31-35 and 36-40. A page past the last row gives
// an empty string.
std::string AttributePageCaption(int page, int rows) {
    const int first = 10 * page + 1;
    const int last = std::min(10 * page + 10, rows);
    if (first > last)
        return {};
    const int blockEnd = ((first - 1) / 35 + 1) * 35;
    if (last <= blockEnd)
        return AttributeCode(first) + "-" + AttributeCode(last);
    return AttributeCode(first) + "-" + AttributeCode(blockEnd) + "," + AttributeCode(blockEnd + 1) + "-" +
           AttributeCode(last);
}

std::string AttributeFieldText(const TAttrib& attribute, double value, std::string_view text) {
    if (attribute.IsString())
        return std::string(text);
    // Non-string values are formatted by ShownValueText, which is given an empty string list.
    return ShownValueText(attribute, value, TStringList());
}

bool IsCategoryCode(const TAttrib& attribute, int v, char c) {
    const TWorkDef* row = Variable(attribute, v);
    // The '\0' test rejects the filler used for positions past the end of a typed text, so a field
    // shorter than wcount fails.
    return row != nullptr && c != '\0' && row->subset.find(c) != std::string::npos;
}

TFieldCheck CheckAttributeText(const TAttrib& attribute, std::string_view text,
                               const std::function<double(const std::string&, int&)>& evaluate) {
    TFieldCheck r;
    switch (attribute.aformat) {
    case 'C': {
        const int width = CodeWidth(attribute);
        // Positions from wcount up to 8 stay blanks, and when the field is blank all eight do.
        std::string code(8, ' ');
        // A field left blank keeps the category unset, as a new element has it.
        const std::string_view head = text.substr(0, static_cast<std::size_t>(width));
        const bool blank = head.find_first_not_of(' ') == std::string_view::npos;
        // Example: wcount 2, with codes "AB" for variable 1 and "XY" for variable 2. The text "BX"
        // gives "BX" followed by six blanks, while "B" fails because position 2 reads '\0'.
        for (int v = 1; v <= width && !blank; ++v) {
            const char c =
                static_cast<std::size_t>(v - 1) < text.size() ? text[static_cast<std::size_t>(v - 1)] : '\0';
            if (!IsCategoryCode(attribute, v, c)) {
                r.message = kCategoryError;
                return r;
            }
            code[static_cast<std::size_t>(v - 1)] = c;
        }
        r.value = TextToCode(code);
        break;
    }
    case 'D':
    case 'T':
    case 'X': {
        bool valid = true;
        const MyDateTime def{0, 1, 1, 0, 0, 0, 0};
        // The parsed date is used only when valid stays true; DateToDouble then packs it into the
        // value.
        const MyDateTime d = ParseDateText(text, DateKind(attribute.aformat), def, &valid);
        if (!valid) {
            r.message = kDateError;
            return r;
        }
        r.value = DateToDouble(d);
        break;
    }
    case 'S':
        // The value stays 0; only the text, cut to kMaxAttributeText characters, is kept.
        r.text = std::string(text.substr(0, kMaxAttributeText));
        break;
    default: {
        int errorPos = 0;
        // Without an evaluator nothing is accepted. With one, any nonzero error position rejects
        // the text.
        const double v = evaluate ? evaluate(std::string(text), errorPos) : 0;
        if (errorPos != 0 || !evaluate) {
            r.message = kRealError;
            return r;
        }
        r.value = v;
        break;
    }
    }
    // Reached only on success; every early return leaves ok false with its message set.
    r.ok = true;
    return r;
}

std::string CategoryTooltip(const TAttrib& attribute, std::string_view field) {
    std::string out;
    for (int v = 1; v <= CodeWidth(attribute); ++v) {
        // Positions missing from a short field show as blanks, which then read "=Invalid" unless a
        // blank is one of the variable's codes.
        const char c =
            static_cast<std::size_t>(v - 1) < field.size() ? field[static_cast<std::size_t>(v - 1)] : ' ';
        if (!out.empty())
            out += '\n';
        out += c;
        const TWorkDef* row = Variable(attribute, v);
        // at is 0-based within subset, while hint items are numbered from 1.
        const std::size_t at = row != nullptr ? row->subset.find(c) : std::string::npos;
        if (at == std::string::npos)
            out += "=Invalid";
        else
            out += "=" + GetHintItem(row->hint, static_cast<int>(at) + 1);
    }
    return out;
}

std::string CategoryFromEntry(const TAttrib& attribute, std::string_view typed, std::string_view before) {
    const int width = CodeWidth(attribute);
    std::string code;
    for (int v = 1; v <= width; ++v) {
        const auto i = static_cast<std::size_t>(v - 1);
        // Positions past the typed text read '\0', which is never a code, so they keep the earlier
        // character or a blank. Example: typed "AZ", before "BCD", wcount 3, with 'A' a code of
        // variable 1 and 'Z' not a code of variable 2, gives "ACD".
        const char c = i < typed.size() ? typed[i] : '\0';
        if (IsCategoryCode(attribute, v, c))
            code += c;
        else
            code += i < before.size() ? before[i] : ' ';
    }
    return code;
}

std::string CategoryFromChoices(const std::vector<char>& chosen) {
    std::string code;
    // A '\0' choice stands for a variable left unchosen and becomes a blank.
    for (const char c : chosen)
        code += c == '\0' ? ' ' : c;
    return code;
}

bool CheckDateParts(const std::array<std::string, 6>& texts, MyDateTime& date, std::array<bool, 6>& bad) {
    std::array<std::int32_t, 6> v{};
    // Every part is parsed and range-checked before returning, so bad marks all faulty parts at
    // once, not just the first.
    for (std::size_t i = 0; i < 6; ++i)
        bad[i] = !ParseInt32(texts[i], v[i], true);
    const int month = v[0], day = v[1], year = v[2];
    if (!bad[0] && (month < 1 || month > 12))
        bad[0] = true;
    if (!bad[2] && (year < 1900 || year > 2155))
        bad[2] = true;
    // The day limit uses month and year as parsed, even when those parts were marked bad
    // themselves.
    if (!bad[1]) {
        int last = 31;
        if (month == 4 || month == 6 || month == 9 || month == 11)
            last = 30;
        else if (month == 2)
            last = (year % 4 == 0) ? 29 : 28;
        bad[1] = day < 1 || day > last;
    }
    if (!bad[3] && (v[3] < 0 || v[3] > 23))
        bad[3] = true;
    for (std::size_t i : {4u, 5u})
        if (!bad[i] && (v[i] < 0 || v[i] > 59))
            bad[i] = true;
    if (std::any_of(bad.begin(), bad.end(), [](bool b) { return b; }))
        return false;
    date.Month = static_cast<std::uint8_t>(month);
    date.Day = static_cast<std::uint8_t>(day);
    // The year is stored as an offset from 1900; DatePartTexts adds it back.
    date.Year = static_cast<std::int16_t>(year - 1900);
    date.Hour = static_cast<std::uint8_t>(v[3]);
    date.Min = static_cast<std::uint8_t>(v[4]);
    date.Sec = static_cast<std::uint8_t>(v[5]);
    return true;
}

std::array<std::string, 6> DatePartTexts(const MyDateTime& date) {
    return {std::to_string(date.Month), std::to_string(date.Day), std::to_string(date.Year + 1900),
            std::to_string(date.Hour),  std::to_string(date.Min), std::to_string(date.Sec)};
}

double WorksheetPreset(const TWorkDef& row, int rows, const TNode* node, const TLinkValues* link, int layer,
                       const std::vector<double>& values, double networkScale) {
    const std::string& name = row.wname;
    // Any name that is not exactly one character between angle brackets keeps the row's stored
    // value varab.
    if (name.size() != 3 || name[0] != '<' || name[2] != '>')
        return row.varab;
    char c = name[1];
    if (rows <= 10) {
        if (c == 'A')
            c = 'a';
        else if (c == 'l')
            c = 'L';
        else if (c == 'm')
            c = 'M';
    }
    // Out-of-range indices read 0, so a letter beyond the element's value count presets 0.
    auto attribute = [&](int i) {
        return i >= 1 && i <= static_cast<int>(values.size()) ? values[static_cast<std::size_t>(i - 1)] : 0.0;
    };
    if (c >= '1' && c <= '9')
        return attribute(c - '0');
    // Letters 'a'..'z' map to attributes 10..35; for example, "<c>" reads values[11], which is
    // attribute 12.
    if (c >= 'a' && c <= 'z')
        return attribute(c - 'a' + 10);
    // A NaN or infinite geometric result falls back to the stored value.
    auto finite = [&](double v) { return std::isfinite(v) ? v : row.varab; };
    switch (c) {
    case '$':
        return node != nullptr ? finite(node->MyPolygonList.Perimeter(true, nullptr, networkScale))
                               : row.varab;
    case '0':
        return node != nullptr ? layer : row.varab;
    case '@':
        if (node != nullptr)
            return finite(node->MyPolygonList.Perimeter(false, nullptr, networkScale));
        // For a link, '@' gives the orientation from the A end's centre to the B end's centre, and
        // both ends must exist.
        if (link != nullptr && link->AEnd != nullptr && link->BEnd != nullptr)
            return Orientation(link->AEnd->x_cent, link->AEnd->y_cent, link->BEnd->x_cent,
                               link->BEnd->y_cent);
        return row.varab;
    case 'L':
        // Only the A end is checked before PathLength is called.
        return link != nullptr && link->AEnd != nullptr ? finite(link->PathLength(nullptr, networkScale))
                                                        : row.varab;
    case 'M':
        return node != nullptr ? finite(node->MyPolygonList.Area(networkScale)) : row.varab;
    default:
        return row.varab;
    }
}

} // namespace zan
