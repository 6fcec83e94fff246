/*
 * Writes the drawn nodes and links of a network to a file, one record per element, in fixed
 * columns, tab- or comma-separated text, or a dBase table. RunExtract turns each entity type's
 * report format into pairs of class and code, decodes every code once into a TFormat, and for
 * tables merges the k-th codes of all formats into one field type per column. TExtractor then
 * walks the elements, and for each one calls BeginElement, one Field or Coordinates per code, and
 * EndElement on a TOutput. After the last element, Finish commits the output; if any write failed,
 * Abandon is called first so that Finish discards it.
 */
#include "interchange/Extract.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "calc/DateTime.h"
#include "calc/ElementRecord.h"
#include "calc/Expression.h"
#include "calc/NumberText.h"
#include "display/Widths.h"
#include "files/FileText.h"
#include "interchange/ReportFormats.h"
#include "interchange/XBase.h"
#include "model/Network.h"
#include "schema/AttributeValues.h"
#include "schema/RangeFilter.h"

namespace zan {

// Formats with std::to_chars in general notation, with at most `digits` significant digits clamped
// to 1..17, and writes the exponent with a capital letter. For example, 1234567 with 3 digits
// gives "1.23E+06".
std::string GeneralNumber(double v, int digits) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general,
                                 std::clamp(digits, 1, 17));
    std::string text(buffer, r.ptr);
    for (char& c : text)
        if (c == 'e')
            c = 'E';
    return text;
}

namespace {

// The value with `decimals` digits after the point, in the form of `pattern` (fixed, or scientific
// when it has an exponent).
std::string CutDigits(double v, int decimals, bool scientific) {
    // Large enough for any finite double in fixed notation, which can reach more than 300 integer
    // digits, plus the decimals FitNumber asks for.
    char buffer[400];
    const auto r =
        std::to_chars(buffer, buffer + sizeof buffer, v,
                      scientific ? std::chars_format::scientific : std::chars_format::fixed, decimals);
    std::string text(buffer, r.ptr);
    for (char& c : text)
        if (c == 'e')
            c = 'E';
    return text;
}

} // namespace

// Gives text exactly `width` characters long. It first tries `width` significant digits, then
// fewer, then cuts decimals. If nothing fits, the result is all 'X'. Shorter results are padded on
// the right with blanks.
std::string FitNumber(double v, int width) {
    const auto w = static_cast<std::size_t>(width);
    std::string text = GeneralNumber(v, width);
    // Retries with as many fewer significant digits as the text overflows. For example,
    // 0.000123456789 at width 10 gives "0.000123456789" (14 characters), so the retry uses 6
    // digits and gives "0.000123457" (11 characters).
    if (text.size() > w)
        text = GeneralNumber(v, std::max(1, width - static_cast<int>(text.size() - w)));
    // Fewer digits can still overflow, because leading zeros and the exponent do not count as
    // significant digits.
    if (text.size() > w) {
        const std::size_t point = text.find('.');
        if (point == std::string::npos) {
            // A number with no point cannot lose any digits without changing its value, so the
            // field is filled with 'X' instead.
            text.assign(w, 'X');
        } else {
            const std::size_t e = text.find('E');
            const std::size_t exponent = e == std::string::npos ? 0 : text.size() - e;
            // Digits after the point that leave room for the exponent, fewer when rounding lengthens.
            int decimals = static_cast<int>(w) - static_cast<int>(exponent) - static_cast<int>(point) - 1;
            text.clear();
            // Continuing the example: the point is at 1 and there is no exponent, so the loop
            // starts at 10 - 0 - 1 - 1 = 8 decimals and gives "0.00012346", which fits. Each
            // further try drops one decimal, down to zero.
            for (; decimals >= 0; --decimals) {
                std::string cut = CutDigits(v, decimals, exponent != 0);
                if (cut.size() <= w) {
                    text = std::move(cut);
                    break;
                }
            }
            if (text.empty())
                text.assign(w, 'X');
        }
    }
    // Pads on the right only. FitNumber never returns text longer than `width`, so this only
    // widens the text.
    text.resize(std::max(text.size(), w), ' ');
    return text;
}

// The message reports the count as given, including 0.
std::string ExtractStatusText(std::int64_t records) {
    return std::to_string(records) + " Records written";
}

namespace {

// How a value is laid out in each form.
enum class TKind { text, real, integer, category, date, time, dateTime, empty, word };

// dBase field types while they are merged over the k-th codes of all formats: ' ' none yet.
struct TFieldType {
    // The length is in characters. MergeField only ever widens it, or resets it when the field
    // changes type.
    char type = ' ';
    int length = 0;
};

// Texts stay on one line: CR and LF become blanks.
std::string OneLine(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c == '\r' || c == '\n')
            c = ' ';
    return out;
}

// Whether a built-in code writes a number (integer or real) for elements of `kind`.
bool WritesNumber(char code) {
    // MergeField uses this for the report codes it does not list by name, to decide whether the
    // column becomes numeric. The membership here has to match the codes for which
    // TExtractor::Code calls Integer or Real.
    return std::string_view("0C]FGHIJKLMOSTUVWXYZ$@^_-;[|~").find(code) != std::string_view::npos;
}

// Whether the built-in item of a code exists for the kind.
bool ExistsFor(const TReportItem* item, int kind) {
    // A report item applies to nodes or to links only when its name for that kind is non-empty. A
    // code whose item fails this test writes no field at all.
    return item != nullptr && !(kind == kNodeReport ? item->nodeName : item->linkName).empty();
}

// --- The three forms of output

class TOutput {
public:
    // Call order for each element: BeginElement, then Field or Coordinates for each code in order,
    // then EndElement. Finish is called once at the end. After a failure, RunExtract calls Abandon
    // and then Finish.
    virtual ~TOutput() = default;
    // k is the 1-based code position, the table's field.
    virtual void Field(int k, TKind kind, std::string_view text, double value, std::int64_t integer) = 0;
    virtual void Coordinates(std::int64_t x, std::int64_t y) = 0;
    virtual void BeginElement() = 0;
    virtual bool EndElement() = 0; // false when the write failed
    virtual bool Finish() = 0;
    virtual void Abandon() = 0;
    virtual bool IsTable() const { return false; }
};

// Columnar and separated text, written through a temporary file.
class TTextOutput final : public TOutput {
public:
    // Only the tabs format uses a tab. Every other text format uses a comma, which the fixed
    // format never writes.
    TTextOutput(const std::string& path, TExtractFormat format)
        : file_(path), format_(format), separator_(format == TExtractFormat::tabs ? '\t' : ',') {}
    bool IsOpen() const { return file_.IsOpen(); }

    // Resets the separator state, so the first field of each line gets no leading separator.
    void BeginElement() override { pendingSeparator_ = false; }

    void Field(int, TKind kind, std::string_view text, double value, std::int64_t integer) override {
        if (format_ == TExtractFormat::fixed)
            Columnar(kind, text, value, integer);
        else
            Separated(kind, text, value, integer);
    }

    // Both coordinates are written as integer fields, so the vertex list of a '}' code adds two
    // columns per point.
    void Coordinates(std::int64_t x, std::int64_t y) override {
        Field(0, TKind::integer, {}, 0, x);
        Field(0, TKind::integer, {}, 0, y);
    }

    // Output is kept in memory and only written once at least kChunk bytes have built up. A write
    // failure is remembered in ok_, and every later write is then skipped.
    bool EndElement() override {
        out_ += "\r\n";
        if (out_.size() >= kChunk) {
            ok_ = ok_ && file_.Write(out_);
            out_.clear();
        }
        return ok_;
    }

    // The file is committed only when every write succeeded. After Abandon, ok_ is false, so
    // nothing is written and the commit is skipped.
    bool Finish() override {
        ok_ = ok_ && file_.Write(out_);
        out_.clear();
        return ok_ && file_.Commit();
    }
    void Abandon() override { ok_ = false; }

private:
    // 1 MiB.
    static constexpr std::size_t kChunk = 1 << 20;

    void Pad(std::string_view text, std::size_t width) {
        out_.append(text);
        if (text.size() < width)
            out_.append(width - text.size(), ' ');
    }

    void Columnar(TKind kind, std::string_view text, double value, std::int64_t integer) {
        switch (kind) {
        case TKind::text:
            // The text is cut to 30 characters before CR and LF are replaced, then padded to 33,
            // so every text column is 33 wide.
            Pad(OneLine(text.substr(0, 30)), 33);
            break;
        case TKind::real:
            // Each numeric column is 11 characters: 10 for the value and one blank. A non-finite
            // value leaves the 10 characters blank.
            if (std::isfinite(value))
                out_ += FitNumber(value, 10);
            else
                out_.append(10, ' ');
            out_ += ' ';
            break;
        // Right-aligned in 10 characters. A value with more digits is written whole, which widens
        // this one line.
        case TKind::integer: {
            const std::string digits = std::to_string(integer);
            if (digits.size() < 10)
                out_.append(10 - digits.size(), ' ');
            out_ += digits;
            out_ += ' ';
            break;
        }
        // 8 characters, matching the cut to at most 8 in TExtractor::Code, plus 3 blanks, giving
        // 11.
        case TKind::category:
            Pad(text, 8);
            out_.append(3, ' ');
            break;
        case TKind::date:
        case TKind::time:
            Pad(text, 11);
            break;
        // The date and time arrive joined by a comma and become two 11-wide columns. Text without
        // a comma gives a date and a blank time.
        case TKind::dateTime: {
            const std::size_t comma = text.find(',');
            Pad(text.substr(0, comma), 11);
            Pad(comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1), 11);
            break;
        }
        case TKind::empty:
            out_.append(11, ' ');
            break;
        // Used only for "NODE" or "LINK": 4 characters plus 7 blanks gives 11, like the other
        // short columns.
        case TKind::word:
            out_ += text;
            out_.append(7, ' ');
            break;
        }
    }

    // Writes the separator before every field except the first on a line, and marks that the next
    // field needs one.
    void Separate() {
        if (pendingSeparator_)
            out_ += separator_;
        pendingSeparator_ = true;
    }

    // Embedded quotes are doubled, so a"b becomes "a""b". CR and LF become blanks to keep one
    // record per line.
    void Quoted(std::string_view text) {
        out_ += '"';
        for (const char c : text) {
            if (c == '"')
                out_ += "\"\"";
            else
                out_ += (c == '\r' || c == '\n') ? ' ' : c;
        }
        out_ += '"';
    }

    // Dates and times are always followed by the separator.
    void QuotedDate(std::string_view text) {
        // The separator is written right after the date and the pending flag is cleared, so the
        // next field adds none. For example, a date followed by the integer 5 gives "d",5, and a
        // date at the end of the line leaves a trailing separator.
        Separate();
        Quoted(text);
        out_ += separator_;
        pendingSeparator_ = false;
    }

    void Separated(TKind kind, std::string_view text, double value, std::int64_t integer) {
        switch (kind) {
        case TKind::text:
        case TKind::category:
        case TKind::word:
            Separate();
            Quoted(text);
            break;
        case TKind::real:
            Separate();
            // A non-finite value leaves the field empty between its separators. Finite values get
            // up to 15 significant digits.
            if (std::isfinite(value))
                out_ += GeneralNumber(value, 15);
            break;
        case TKind::integer: {
            Separate();
            char buffer[24];
            const auto r = std::to_chars(buffer, buffer + sizeof buffer, integer);
            out_.append(buffer, r.ptr);
            break;
        }
        case TKind::date:
        case TKind::time:
            QuotedDate(text);
            break;
        case TKind::dateTime: {
            const std::size_t comma = text.find(',');
            QuotedDate(text.substr(0, comma));
            QuotedDate(comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1));
            break;
        }
        case TKind::empty:
            Separate();
            break;
        }
    }

    TSafeFile file_;
    TExtractFormat format_;
    char separator_;
    std::string out_;
    bool pendingSeparator_ = false;
    bool ok_ = true;
};

// A dBase table: field k takes the k-th code of each format.
class TTableOutput final : public TOutput {
public:
    // `names` holds one field name per column, and the column count comes from its size.
    // `deferred` means the table was passed in by the request, and Finish then ends it with
    // FinishCreated.
    TTableOutput(TXBase& table, std::vector<std::string> names, bool deferred)
        : table_(table), names_(std::move(names)), latest_(names_.size(), nullptr),
          decimals_(names_.size(), 0), deferred_(deferred) {}

    bool IsTable() const override { return true; }
    void SetName(int k, std::string_view name) {
        names_[static_cast<std::size_t>(k - 1)] = std::string(name);
    }

    // Each element starts a blank record. Once a call fails, every later Field and EndElement
    // returns early.
    void BeginElement() override {
        try {
            table_.AppendBlank();
        } catch (const EXBaseException&) {
            ok_ = false;
        }
    }

    void Field(int k, TKind kind, std::string_view text, double value, std::int64_t integer) override {
        // Fields past the table's count, and k = 0 (which text output uses for coordinates), are
        // ignored.
        if (!ok_ || k < 1 || k > table_.GetNumFields())
            return;
        std::string cell;
        switch (kind) {
        case TKind::real: {
            if (!std::isfinite(value))
                break;
            cell = FitNumber(value, 15);
            // Reals are formatted 15 wide. A value needing an exponent is stored as "0".
            if (cell.find('E') != std::string::npos) {
                cell = "0"; // a number that needs an exponent does not fit a numeric field
            } else {
                // Removes FitNumber's padding, then records the most decimals this column has
                // held. For example, 3.25 gives "3.25", which raises the column's decimals to at
                // least 2.
                cell.erase(std::remove(cell.begin(), cell.end(), ' '), cell.end());
                const std::size_t point = cell.find('.');
                if (point != std::string::npos) {
                    int& d = decimals_[static_cast<std::size_t>(k - 1)];
                    d = std::max(d, static_cast<int>(cell.size() - point - 1));
                }
            }
            break;
        }
        case TKind::integer:
            cell = std::to_string(integer);
            break;
        case TKind::empty:
            break;
        default:
            cell = OneLine(text);
            break;
        }
        // Text longer than the field's size is cut to fit, rather than letting the put fail.
        const auto length = static_cast<std::size_t>(table_.GetFieldSize(k));
        if (cell.size() > length)
            cell.resize(length);
        try {
            table_.PutFieldByNumber(k, cell);
        } catch (const EXBaseException&) {
            ok_ = false;
        }
    }

    void Coordinates(std::int64_t, std::int64_t) override {}

    bool EndElement() override {
        if (!ok_)
            return false;
        try {
            table_.PostChanges();
        } catch (const EXBaseException&) {
            ok_ = false;
        }
        return ok_;
    }

    // A failed extract is discarded. Otherwise the field names and decimals are set after all
    // records are written, because only then are the final names and the widest decimals known.
    bool Finish() override {
        if (!ok_) {
            table_.Discard();
            return false;
        }
        try {
            for (std::size_t k = 0; k < names_.size(); ++k)
                if (latest_[k] != nullptr)
                    names_[k] = *latest_[k];
            // Runs after the names from the records have been applied, so duplicates that arise
            // from them are also resolved.
            UniqueNames();
            for (int k = 1; k <= table_.GetNumFields(); ++k) {
                // Only fields whose type reads 3 keep the widest decimals seen; every other field
                // gets 0.
                table_.SetDecimals(k, table_.GetFieldType(k) == 3 ? decimals_[static_cast<std::size_t>(k - 1)]
                                                                  : 0);
                table_.SetName(k, names_[static_cast<std::size_t>(k - 1)]);
            }
            table_.WriteFieldStructures(false);
            // A table passed in by the request is finished through FinishCreated, whose result
            // becomes the return value. A table created here is deactivated instead.
            if (deferred_)
                return table_.FinishCreated();
            table_.SetActive(false);
            return true;
        } catch (const EXBaseException&) {
            table_.Discard();
            return false;
        }
    }
    void Abandon() override {
        ok_ = false;
        table_.Discard();
    }

private:
    // Names are compared on their first 11 characters, with ASCII letters upper-cased, so "Width"
    // and "WIDTH" clash.
    static std::string UpperName(std::string_view s) {
        std::string out(s.substr(0, 11));
        for (char& c : out)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        return out;
    }

    // Readers key the columns by name, so a name that came up before (two types naming their k-th
    // codes alike) gets "_2", "_3", ... within the ten characters a name may have.
    void UniqueNames() {
        std::vector<std::string> used;
        for (std::string& name : names_) {
            std::string candidate = name;
            // For example, the names "Width" and "WIDTH": the first is kept, and the second
            // clashes, so it becomes the first 8 characters plus "_2", giving "WIDTH_2". If that
            // also clashes, "_3" is tried, and so on.
            for (int n = 2; std::find(used.begin(), used.end(), UpperName(candidate)) != used.end(); ++n) {
                std::string suffix(1, '_');
                suffix += std::to_string(n);
                candidate = name.substr(0, 10 - std::min<std::size_t>(10, suffix.size())) + suffix;
            }
            name = candidate;
            used.push_back(UpperName(name));
        }
    }

    TXBase& table_;
    std::vector<std::string> names_;
    std::vector<const std::string*> latest_;
    std::vector<int> decimals_;
    bool deferred_;
    bool ok_ = true;
};

// One translated format: its codes, and the type it serves.
struct TFormat {
    // Odd input is cut by one character in RunExtract, so the length is even and Count is exact.
    std::string codes; // pairs: class, code
    const TEntityType* type = nullptr;
    int kind = kNodeReport;
    int entityType = 0;
    bool usesSize = false;
    // Translated in RunExtract only when a code of the format uses them. They are evaluated per
    // element by the 'C' and ']' codes.
    std::array<TExpression, 2> size; // the first two width expressions of the type
    std::array<bool, 2> sizeBlank{true, true};
    // Each code decoded once: the attribute it names (index 0 none, attribute null when beyond the
    // type's count) and the dBase name it gives its field.
    struct TCode {
        char cls, code;
        int index;
        const TAttrib* attribute;
        std::string name;
    };
    std::vector<TCode> decoded;
    // For example, codes "XBXK" give 2.
    int Count() const { return static_cast<int>(codes.size() / 2); }
};

// The layout of an attribute value by its format letter.
TKind AttributeKind(char aformat) {
    // Every format letter not listed here is laid out as a real number.
    switch (aformat) {
    case 'C':
        return TKind::category;
    case 'S':
        return TKind::text;
    case 'D':
        return TKind::dateTime;
    case 'X':
        return TKind::date;
    case 'T':
        return TKind::time;
    default:
        return TKind::real;
    }
}

// The attribute a code of a format names (null when none, or beyond the type's count).
const TAttrib* CodeAttribute(const TFormat& f, char cls, char code, int* index = nullptr) {
    // X-class codes that are built-in report items never name an attribute, even if
    // AttributeOfCode would map them.
    if (cls == 'X' && FindReportItem(code) != nullptr)
        return nullptr;
    const int i = AttributeOfCode(cls, code);
    if (index != nullptr)
        *index = i;
    // The index is stored before this check. Callers can then tell a code that is not an attribute
    // (index 0) from an attribute this type lacks (index non-zero with a null result).
    if (i == 0 || f.type == nullptr || i > f.type->atcount)
        return nullptr;
    return f.type->Attribute(i);
}

// Merges the k-th code of one format into a table field's type.
void MergeField(TFieldType& field, const TFormat& f, char cls, char code) {
    auto text30 = [&] {
        field.type = 'C';
        field.length = std::max(field.length, 30);
    };
    auto number = [&] {
        // The number rule: an unset or numeric field becomes numeric with at least 15 characters;
        // a character field widens to 15; a date field becomes characters of length 15, since a
        // date column cannot hold a number.
        if (field.type == ' ' || field.type == 'N') {
            field.type = 'N';
            field.length = std::max(field.length, 15);
        } else if (field.type == 'C') {
            field.length = std::max(field.length, 15);
        } else if (field.type == 'D') {
            field.type = 'C';
            field.length = 15;
        }
    };
    // The merge depends on the order of the formats. For example, if one format puts a date ('X')
    // at position k and a later one puts a number there, the field goes from a date of length 8 to
    // characters of length 15.
    int index = 0;
    if (const TAttrib* a = CodeAttribute(f, cls, code, &index)) {
        switch (a->aformat) {
        case 'C':
            // A category field is 8 characters. A numeric or date field that also has to hold a
            // category becomes characters and keeps its length, which is 15 or 8.
            if (field.type == ' ') {
                field.type = 'C';
                field.length = 8;
            } else if (field.type == 'C') {
                field.length = std::max(field.length, 8);
            } else {
                field.type = 'C';
            }
            return;
        case 'D':
        case 'S':
        case 'T':
            text30();
            return;
        case 'X':
            // A date field stays a date field when merged with another date. A character field
            // widens to 8. A numeric field becomes characters and keeps its 15.
            if (field.type == ' ') {
                field.type = 'D';
                field.length = 8;
            } else if (field.type == 'C') {
                field.length = std::max(field.length, 8);
            } else if (field.type == 'N') {
                field.type = 'C';
            }
            return;
        default:
            number();
            return;
        }
    }
    // The field type is left unchanged, so a column that only such codes fill ends up as the
    // one-character blank column built in RunExtract.
    if (index != 0)
        return; // an attribute the type does not have: an empty field
    const TReportItem* item = cls == 'X' ? FindReportItem(code) : nullptr;
    if (!ExistsFor(item, f.kind))
        return;
    switch (code) {
    case 'B':
    case '(':
    case ')':
    case 'D':
    case 'P':
    case 'Q':
        text30();
        return;
    case 'E':
        field.type = 'C';
        field.length = std::max(field.length, 8);
        return;
    // Sets a length only when the column has none yet, and leaves any existing type. TExtractor
    // writes an empty value for this code.
    case '{':
        if (field.length == 0)
            field.length = 15;
        if (field.type == ' ')
            field.type = 'C';
        return;
    default:
        // Codes that are neither listed nor numeric leave the field type unchanged.
        if (WritesNumber(code))
            number();
        return;
    }
}

// The dBase name a code gives its field, empty when it has none.
std::string FieldName(const TFormat& f, char cls, char code) {
    // Codes that are attributes, including those beyond the type's count, take their name from the
    // type. Built-in items take the node or link field name of the report item.
    int index = 0;
    if (CodeAttribute(f, cls, code, &index) != nullptr || index != 0)
        return f.type != nullptr ? AttributeFieldName(*f.type, cls, code) : std::string();
    const TReportItem* item = cls == 'X' ? FindReportItem(code) : nullptr;
    if (!ExistsFor(item, f.kind))
        return {};
    return std::string(f.kind == kNodeReport ? item->nodeField : item->linkField);
}

// The date part of a date value as a dBase date: the year in four digits, the month and the day;
// blanks when any part is unset or out of range.
std::string TableDate(double value) {
    const MyDateTime d = DoubleToDate(value);
    // The year is counted from 1900. Any part that is unset or outside 1..9999 years, 1..12 months
    // or 1..31 days gives eight blanks instead of a date.
    const int year = d.Year + 1900;
    if (d.Year == kUnsetYear || year < 1 || year > 9999 || d.Month < 1 || d.Month > 12 || d.Day < 1 ||
        d.Day > 31)
        return std::string(8, ' ');
    char buffer[16];
    // For example, a year of 124, month 3 and day 7 gives "20240307".
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", year, d.Month, d.Day);
    return buffer;
}

class TExtractor {
public:
    TExtractor(TNetwork& net, TWindowSettings& window, TOutput& out)
        : net_(net), window_(window), out_(out) {}

    // Writes one element by its type's format; false when the output failed.
    bool Write(const TFormat& f, const TNode* node, const TLinkValues* link);

    // Counts only elements whose EndElement succeeded, so after a failure it holds the records
    // written before it.
    std::int64_t records = 0;

private:
    void Code(const TFormat& f, int k, const TFormat::TCode& c, const TNode* node, const TLinkValues* link,
              const TEvalContext& ctx);
    void Text(int k, std::string_view s) { out_.Field(k, TKind::text, s, 0, 0); }
    void Integer(int k, std::int64_t v) { out_.Field(k, TKind::integer, {}, 0, v); }
    void Real(int k, double v) { out_.Field(k, TKind::real, {}, v, 0); }

    TNetwork& net_;
    TWindowSettings& window_;
    TOutput& out_;
    TElementRecord record_;
};

// Exactly one of node and link must be non-null; the context is built from whichever one is given.
bool TExtractor::Write(const TFormat& f, const TNode* node, const TLinkValues* link) {
    const TEvalContext ctx = node != nullptr ? record_.NodeContext(net_, window_, *node)
                                             : record_.LinkContext(net_, window_, *link);
    out_.BeginElement();
    // decoded was filled in code order, so decoded[k-1] is code k.
    for (int k = 1; k <= f.Count(); ++k)
        Code(f, k, f.decoded[static_cast<std::size_t>(k - 1)], node, link, ctx);
    if (!out_.EndElement())
        return false;
    ++records;
    return true;
}

void TExtractor::Code(const TFormat& f, int k, const TFormat::TCode& c, const TNode* node,
                      const TLinkValues* link, const TEvalContext& ctx) {
    const int index = c.index;
    const char cls = c.cls;
    const char code = c.code;
    if (const TAttrib* a = c.attribute) {
        const double v = record_.Record().attributes[static_cast<std::size_t>(index)];
        const TKind kind = AttributeKind(a->aformat);
        switch (kind) {
        case TKind::text:
            // Text attributes are read from the record's texts by the same index used for the
            // numeric value.
            Text(k, record_.Texts()[static_cast<std::size_t>(index)]);
            return;
        case TKind::category: {
            // Categories are cut to the attribute's width, clamped to 1..8, which is the column
            // width that both text and tables allow.
            const int n = std::clamp(a->wcount, 1, 8);
            out_.Field(k, kind, CodeToText(v).substr(0, static_cast<std::size_t>(n)), 0, 0);
            return;
        }
        case TKind::date:
            // A table gets the date in the eight-digit form that TableDate builds; text output
            // gets the formatted date.
            out_.Field(k, kind, out_.IsTable() ? TableDate(v) : FormatDateText(v, kDateOnly), v, 0);
            return;
        case TKind::time:
            out_.Field(k, kind, FormatDateText(v, kTimeOnly), v, 0);
            return;
        case TKind::dateTime:
            // Joined with a comma, which both text layouts split back into a date column and a
            // time column.
            out_.Field(k, kind, FormatDateText(v, kDateOnly) + "," + FormatDateText(v, kTimeOnly), v, 0);
            return;
        default:
            Real(k, v);
            return;
        }
    }
    // An attribute the type lacks still writes an empty field, so the columns after it stay
    // aligned with the other types.
    if (index != 0) {
        out_.Field(k, TKind::empty, {}, 0, 0); // beyond the type's attributes
        return;
    }
    const TReportItem* item = cls == 'X' ? FindReportItem(code) : nullptr;
    // A code that does not apply to this kind writes nothing. In text output, later fields move
    // left one column; in a table, field k stays blank.
    if (!ExistsFor(item, f.kind))
        return; // no field at all
    const bool isNode = node != nullptr;
    const double scale = window_.NetworkScale;
    switch (code) {
    case 'K':
        Integer(k, isNode ? node->NType : link->LType);
        return;
    case '{':
        out_.Field(k, TKind::empty, {}, 0, 0);
        return;
    case 'B':
        Text(k, isNode ? node->alabel.view() : link->alabel.view());
        return;
    case '0':
        Integer(k, 0);
        return;
    case 'C':
    case ']': {
        // 'C' uses the first width expression and ']' the second. A blank expression, or one whose
        // evaluation reports an error position, gives 0.
        const std::size_t j = code == 'C' ? 0 : 1;
        double v = 0;
        if (!f.sizeBlank[j]) {
            int errorPos = 0;
            v = f.size[j].Evaluate(ctx, errorPos);
            if (errorPos != 0)
                v = 0;
        }
        Real(k, v);
        return;
    }
    case 'D':
        Text(k, f.type != nullptr ? std::string_view(f.type->ename) : std::string_view());
        return;
    case 'E':
        out_.Field(k, TKind::word, isNode ? "NODE" : "LINK", 0, 0);
        return;
    case 'F':
        Integer(k, node->snumb);
        return;
    case 'G':
        Integer(k, link->AEnd->snumb);
        return;
    case 'H':
        Integer(k, link->BEnd->snumb);
        return;
    case 'I':
        Integer(k, link->BEnd->x_cent);
        return;
    case 'J':
        Integer(k, link->BEnd->y_cent);
        return;
    case 'L':
        if (isNode)
            Integer(k, DrawnLinkCount(*node));
        else
            Real(k, link->PathLength(nullptr, scale));
        return;
    case 'M':
        Real(k, node->MyPolygonList.Area(scale));
        return;
    case 'O':
        Integer(k, node->PolygonStyle);
        return;
    case 'P':
        Text(k, link->AEnd->alabel.view());
        return;
    case 'Q':
        Text(k, link->BEnd->alabel.view());
        return;
    case 'S':
        Integer(k, isNode ? node->MyPolygonList.NetCount(true)
                          : static_cast<std::int64_t>(link->ShapePoints.size()));
        return;
    case '$':
        Real(k, node->MyPolygonList.Perimeter(true, nullptr, scale));
        return;
    case '@':
        if (isNode)
            Real(k, node->MyPolygonList.Perimeter(false, nullptr, scale));
        else
            Real(k,
                 Orientation(link->AEnd->x_cent, link->AEnd->y_cent, link->BEnd->x_cent, link->BEnd->y_cent));
        return;
    case '[':
        Integer(k, node->Layer);
        return;
    case 'T':
        Integer(k, isNode ? node->Font : link->Font);
        return;
    case 'U':
    case 'V': {
        const auto& codes = isNode ? node->selectlabel : link->selectlabel;
        Integer(k, codes[code == 'U' ? 0 : 1]);
        return;
    }
    case 'W':
        Integer(k, isNode ? node->Place : link->Place);
        return;
    case 'X':
        Integer(k, isNode ? node->x_cent : link->AEnd->x_cent);
        return;
    case 'Y':
        Integer(k, isNode ? node->y_cent : link->AEnd->y_cent);
        return;
    case 'Z':
        Integer(k, (isNode ? node->Suppress : link->Suppress) ? 1 : 0);
        return;
    case '(':
    case ')':
        Text(k, NotesPart(isNode ? node->notes.view() : link->notes.view(), code == '(' ? 0 : 1));
        return;
    case '^':
        Real(k, node->MyPolygonList.Centroid(true));
        return;
    case '_':
        Real(k, node->MyPolygonList.Centroid(false));
        return;
    case '|':
        Real(k, node->lat / 10000000.0);
        return;
    case '-':
        Real(k, node->long_ / 10000000.0);
        return;
    case ';':
        Real(k, node->elev / 10000.0);
        return;
    case '~':
        Integer(k, (!node->MyPolygonList.IsEmpty() && node->PolygonIsClockwise()) ? 1 : 0);
        return;
    case '}':
        // The vertices the vertex count gives, last first; a link's shape points from A to B.
        if (isNode) {
            const TMyPolygonList& ring = node->MyPolygonList;
            // Walks the polygon from its end back to its start, so vertices come out last first.
            for (auto it = ring.end(); it != ring.begin();) {
                const TNetworkPoint* p = *--it;
                // Skips points that are not drawn, and shape points whose link is missing or not
                // drawn, so only vertices counted by the vertex count are written.
                if (!p->IsDrawnN)
                    continue;
                if (const TShapePoint* sp = p->AsShapePoint();
                    sp != nullptr && (sp->MyLink == nullptr || !sp->MyLink->IsDrawnL))
                    continue;
                out_.Coordinates(p->x_cent, p->y_cent);
            }
        } else {
            // A link's shape points are written in list order, from the A end to the B end.
            for (const TShapePoint* s : link->ShapePoints)
                out_.Coordinates(s->x_cent, s->y_cent);
        }
        return;
    default:
        return; // BLNK3, BLNK10: nothing
    }
}

} // namespace

// The window's extract selection is overwritten for every type, even if no output is written
// later.
TExtractResult RunExtract(TNetwork& net, TWindowSettings& window, const TExtractRequest& request) {
    TExtractResult result;
    // Translate the formats; the types they cover become the window's extract selection.
    std::array<std::vector<TFormat>, 2> formats;
    int fields = 0;
    for (int kind = 0; kind < 2; ++kind) {
        const TEntityClass& schema = kind == kNodeReport ? net.NodeDef : net.LinkDef;
        auto& selected = kind == kNodeReport ? window.ExtractNodeTypes : window.ExtractLinkTypes;
        formats[static_cast<std::size_t>(kind)].resize(kLastEntityType + 1);
        for (int i = 1; i <= kLastEntityType; ++i) {
            const std::string& typed =
                request.reports[static_cast<std::size_t>(kind)][static_cast<std::size_t>(i)];
            // A type is selected exactly when its report format is non-empty. Empty formats leave
            // a TFormat with a null type, which formatOf treats as "no format".
            selected[static_cast<std::size_t>(i)] = !typed.empty();
            if (typed.empty())
                continue;
            TFormat& f = formats[static_cast<std::size_t>(kind)][static_cast<std::size_t>(i)];
            f.type = &schema.TypeOf(i);
            f.kind = kind;
            f.entityType = i;
            // Formats already in code form are used as given; the others are translated against
            // the type.
            f.codes = request.translated ? typed : TranslateReport(typed, *f.type, kind);
            // A trailing character without a partner cannot form a class-and-code pair, so it is
            // dropped.
            if (f.codes.size() % 2 != 0)
                f.codes.pop_back();
            // The number of columns is the longest format's code count. Shorter formats leave
            // their last columns unfilled.
            fields = std::max(fields, f.Count());
            for (int k = 0; k < f.Count(); ++k) {
                const char cls = f.codes[static_cast<std::size_t>(2 * k)];
                const char code = f.codes[static_cast<std::size_t>(2 * k + 1)];
                int index = 0;
                const TAttrib* attribute = CodeAttribute(f, cls, code, &index);
                // Each code is decoded once here, so that per-element writing does not repeat the
                // attribute and name lookups.
                f.decoded.push_back({cls, code, index, attribute, FieldName(f, cls, code)});
                f.usesSize = f.usesSize || (cls == 'X' && (code == 'C' || code == ']'));
            }
            if (f.usesSize) {
                const std::string& text = kind == kNodeReport
                                              ? window.wd.nodecriterion[static_cast<std::size_t>(i)]
                                              : window.wd.linkcriterion[static_cast<std::size_t>(i)];
                const std::vector<std::string> parts = SplitWidthExpressions(text);
                // Only the first two width expressions are kept. Parts that are missing or all
                // blanks stay blank and evaluate to 0.
                for (std::size_t j = 0; j < 2 && j < parts.size(); ++j) {
                    f.sizeBlank[j] = parts[j].find_first_not_of(' ') == std::string::npos;
                    if (!f.sizeBlank[j])
                        f.size[j] = TExpression::Translate(parts[j], &net, i,
                                                           kind == kNodeReport ? kContextNode : kContextLink);
                }
            }
        }
    }

    // The output.
    std::unique_ptr<TOutput> out;
    std::unique_ptr<TXBase> ownTable;
    // With no table in the request, a new one is created and owned here for the duration of the
    // extract.
    if (request.format == TExtractFormat::dbf) {
        TXBase* table = request.deferredTable;
        if (table == nullptr) {
            ownTable = std::make_unique<TXBase>();
            table = ownTable.get();
        }
        std::vector<TFieldType> types(static_cast<std::size_t>(fields));
        std::vector<std::string> names(static_cast<std::size_t>(fields));
        // Every format that has a code at position k shapes field k. Unused entries have no codes
        // and add nothing. When several formats name a column, the last one wins.
        for (const auto& kindFormats : formats)
            for (const TFormat& f : kindFormats)
                for (int k = 0; k < f.Count(); ++k) {
                    const char cls = f.codes[static_cast<std::size_t>(2 * k)];
                    const char code = f.codes[static_cast<std::size_t>(2 * k + 1)];
                    MergeField(types[static_cast<std::size_t>(k)], f, cls, code);
                    if (std::string name = FieldName(f, cls, code); !name.empty())
                        names[static_cast<std::size_t>(k)] = std::move(name);
                }
        try {
            table->SetFilename(request.path);
            for (int k = 1; k <= fields; ++k) {
                TFieldType t = types[static_cast<std::size_t>(k - 1)];
                // A column that no code gave a type becomes one blank character.
                if (t.type == ' ')
                    t = {'C', 1}; // a column no code defines stays blank
                std::string& name = names[static_cast<std::size_t>(k - 1)];
                // Columns still without a name are called FIELD1, FIELD2, and so on, by position.
                if (name.empty())
                    name = "FIELD" + std::to_string(k);
                // Fields are built with 0 decimals; TTableOutput::Finish sets the decimals once
                // the values have been seen.
                table->BuildFieldStructure(k, t.length, 0, name, t.type);
            }
            table->BuildWriteHeader();
            table->WriteFieldStructures(false);
        } catch (const EXBaseException&) {
            // If the header cannot be built, the table is discarded and the result is returned as
            // it stands, with no records.
            table->Discard();
            return result;
        }
        // The table output keeps its own copy of the names, which records and Finish may still
        // change.
        out = std::make_unique<TTableOutput>(*table, names, request.deferredTable != nullptr);
    } else {
        auto text = std::make_unique<TTextOutput>(request.path, request.format);
        // A file that cannot be opened ends the extract before any element is visited.
        if (!text->IsOpen())
            return result;
        out = std::move(text);
    }

    TExtractor extractor(net, window, *out);
    // Non-null only for table output, which then takes field names from the formats of the
    // elements written.
    auto* table = dynamic_cast<TTableOutput*>(out.get());
    bool failed = false;
    auto write = [&](const TFormat& f, const TNode* node, const TLinkValues* link) {
        // After the first failed write, every later element is skipped, so nothing more reaches
        // the output.
        if (failed)
            return;
        if (!extractor.Write(f, node, link)) {
            failed = true;
            return;
        }
        // The names of the written element's format replace those of earlier elements, so each
        // field ends up named by the last element written that gives it a name.
        if (table != nullptr)
            for (int k = 1; k <= f.Count(); ++k)
                if (const std::string& name = f.decoded[static_cast<std::size_t>(k - 1)].name; !name.empty())
                    table->SetName(k, name);
    };

    const TRangeFilter filter(net, window);
    auto formatOf = [&](int kind, int type) -> const TFormat* {
        if (type < 1 || type > kLastEntityType)
            return nullptr;
        const TFormat& f = formats[static_cast<std::size_t>(kind)][static_cast<std::size_t>(type)];
        return f.type != nullptr ? &f : nullptr;
    };
    // All nodes are written before any link. A node must be drawn and on a valid layer before its
    // type's format and the range filter are checked.
    net.Hash.ForEachNode([&](TNode& n) {
        if (failed || !n.IsDrawnN || !n.ValidLayer(window))
            return;
        // When only polygons are wanted, nodes without a polygon are skipped. Otherwise,
        // filterNodes skips nodes with no drawn link.
        if (request.polygonsOnly) {
            if (n.MyPolygonList.IsEmpty())
                return;
        } else if (request.filterNodes &&
                   std::none_of(n.LinkList.begin(), n.LinkList.end(),
                                [](const TLink* half) { return half->LinkData->IsDrawnL; })) {
            return;
        }
        const TFormat* f = formatOf(kNodeReport, n.NType);
        if (f == nullptr || !filter.PassesNode(n))
            return;
        write(*f, &n, nullptr);
    });
    // Links are reached through the link lists of their nodes.
    net.Hash.ForEachNode([&](TNode& n) {
        if (failed)
            return;
        for (TLink* half : n.LinkList) {
            TLinkValues& link = *half->LinkData;
            // Each link is taken only from its A-end half, so it is written once. Both of its ends
            // must be on valid layers.
            if (!half->IsAEnd() || !link.IsDrawnL || !link.AEnd->ValidLayer(window) ||
                !link.BEnd->ValidLayer(window))
                continue;
            const TFormat* f = formatOf(kLinkReport, link.LType);
            if (f == nullptr || !filter.PassesLink(link))
                continue;
            write(*f, nullptr, &link);
        }
    });

    // The count is reported even on failure, as the number of records written before it.
    result.records = extractor.records;
    if (failed) {
        // Abandon comes first, so Finish discards the output rather than committing it. result.ok
        // is left untouched.
        out->Abandon();
        out->Finish();
        return result;
    }
    // On success, the result's ok flag is whatever Finish reports: the text file's commit, or the
    // table's finish.
    result.ok = out->Finish();
    return result;
}

} // namespace zan
