/*
 * Applies the rows of an update file, held as fixed columns, comma or tab separated text or a
 * dBase table, to the network's nodes and links. UpdateAction opens the source and builds the name
 * tables, then TUpdater::Prepare turns the window's report texts into one format per kind and
 * type. Each row then goes to TUpdater::Row, which reads its key through a TRowFields reader. It
 * either changes the named element, makes a node at the position read, or makes a link between two
 * named nodes. A change loads the element into a TState, lets ReadCodes overwrite that state field
 * by field, then stores it back; name tables are destroyed afterwards and the network marked
 * modified when anything applied.
 */
#include "interchange/Update.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "calc/DateTime.h"
#include "calc/NumberText.h"
#include "editing/EditResult.h"
#include "editing/LinkOperations.h"
#include "editing/PolygonOperations.h"
#include "files/FileText.h"
#include "geometry/Transforms.h"
#include "interchange/ReportFormats.h"
#include "interchange/XBase.h"
#include "model/Network.h"
#include "model/WindowSettings.h"
#include "schema/AttributeValues.h"

namespace zan {

namespace {

// Pairs read beyond this count are still taken from the line but dropped.
constexpr std::size_t kMaxPairs = 2000;    // coordinate pairs kept per row
constexpr std::size_t kMaxSearchText = 50; // name search and replace texts
// The bound is applied after translation and scaling; written as !(fabs(p) < limit) so that NaN
// also fails.
constexpr double kPlaneLimit = 512000;     // positions read must lie strictly inside
// ReadCodes accepts label codes up to this for both kinds; StoreLabels then sets a link's code
// above kMaxLinkLabelCode to 0.
constexpr int kMaxNodeLabelCode = 110;
constexpr int kMaxLinkLabelCode = 107;

// ---------------------------------------------------------------------------------------------
// Texts

std::string_view TrimRight(std::string_view s) {
    // Only blanks are removed, not tabs or line ends; fields and names are compared after this
    // trim.
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// Removes blanks and tabs at the front, and also carriage returns and line feeds at the back, so a
// ".cpg" line end does not spoil the comparison.
std::string Trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return std::string(s);
}

// ASCII letters only; other bytes pass unchanged.
std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// The search and replace texts: at most 50 characters, one pair of enclosing quotes removed.
std::string PrepareSearchText(std::string_view s) {
    // The cut comes first, so quotes are removed only when the closing quote lies within the first
    // 50 characters; "'ST'" becomes ST, while a lone quote stays as it is.
    std::string text(s.substr(0, kMaxSearchText));
    if (text.size() > 1 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        text = text.substr(1, text.size() - 2);
    return text;
}

// The Windows-1252 byte of a Unicode code point, or none. The five bytes the code page leaves
// undefined stand for the code points of the same number, as everywhere in the program.
std::optional<unsigned char> Windows1252Byte(std::uint32_t cp) {
    // These code points equal their byte in the code page.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<unsigned char>(cp);
    if (cp == 0x81 || cp == 0x8D || cp == 0x8F || cp == 0x90 || cp == 0x9D)
        return static_cast<unsigned char>(cp);
    // Entry i holds the code point of byte 0x80 + i; zero entries are the undefined bytes, already
    // handled above, and are skipped in the search.
    static constexpr std::array<std::uint16_t, 32> kHigh = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] != 0 && kHigh[i] == cp)
            return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

} // namespace

// UTF-8 text as the program's 8-bit text: every character the code page has becomes its byte, any
// other character, and every byte that is not part of a well-formed sequence, becomes "?".
std::string Utf8ToWindows1252(std::string_view s) {
    // The output never holds more bytes than the input, since each character becomes one byte.
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        // ASCII bytes pass through unchanged.
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t cp = 0;
        std::uint32_t least = 0;
        // The lead byte gives the sequence length, its payload bits, and the least code point that
        // length may carry, so that overlong forms are refused.
        if ((b & 0xE0) == 0xC0) {
            length = 2;
            cp = b & 0x1F;
            least = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            length = 3;
            cp = b & 0x0F;
            least = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            length = 4;
            cp = b & 0x07;
            least = 0x10000;
        }
        // A continuation byte or a byte from 0xF8 up leaves length 0 and is one bad byte.
        std::size_t taken = 1;
        bool good = length != 0;
        for (; good && taken < length; ++taken) {
            // A sequence cut short by the end of text or by a non-continuation byte is bad; taken
            // stays at the bytes consumed so far.
            if (i + taken >= s.size() || (static_cast<unsigned char>(s[i + taken]) & 0xC0) != 0x80) {
                good = false;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + taken]) & 0x3F);
        }
        // Overlong forms, values past U+10FFFF and surrogate halves are refused even when well
        // formed.
        if (good && (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            good = false;
        const std::optional<unsigned char> byte = good ? Windows1252Byte(cp) : std::nullopt;
        out += byte ? static_cast<char>(*byte) : '?';
        // A bad sequence skips only the bytes before the failing one, which is read again: C3 41
        // gives "?A", while the overlong C0 80 gives one "?" for both bytes.
        i += good ? length : std::max<std::size_t>(taken, 1);
    }
    return out;
}

// Whether a ".cpg" text names UTF-8.
bool CodePageIsUtf8(std::string_view cpg) {
    // Case and surrounding blanks and line ends are ignored.
    const std::string name = Upper(Trimmed(cpg));
    return name == "UTF-8" || name == "UTF8" || name == "65001";
}

namespace {

// ---------------------------------------------------------------------------------------------
// Reading the fields of a row

// How a field sits in a columnar line: names and texts are 30 wide and followed by 3 blanks,
// categories 8 and 3, everything else 10 and 1.
enum class TWidth { text, category, other };

// Hides the three row sources from ReadCodes: text readers ignore k and hand out fields in order,
// so every code must take exactly the fields the line holds for it; the table reader ignores the
// width and uses k.
class TRowFields {
public:
    virtual ~TRowFields() = default;
    // The next field of a text line, or field k (1-based) of a table record. Empty when the row has
    // no such field; `present` tells the two apart.
    virtual std::string Take(int k, TWidth width, bool& present) = 0;
    // Whether a text line has fields left; a table says no (it has no runs of fields).
    virtual bool More() const = 0;
    virtual bool IsTable() const { return false; }
};

// A columnar line: fields of fixed widths, characters past the line's end not taken.
class TColumnarFields final : public TRowFields {
public:
    // Keeps a view: the line must outlive this reader.
    explicit TColumnarFields(std::string_view line) : line_(line) {}
    // A text field takes 30 characters and the next begins 33 further on; an "other" field takes
    // 10 and the next begins 11 on. Fields are not trimmed here, and a field cut by the line's end
    // is shorter.
    std::string Take(int, TWidth width, bool& present) override {
        const std::size_t w = width == TWidth::text ? 30 : (width == TWidth::category ? 8 : 10);
        const std::size_t gap = width == TWidth::other ? 1 : 3;
        present = pos_ < line_.size();
        std::string field = present ? std::string(line_.substr(pos_, w)) : std::string();
        // Clamped so that later calls report the field absent instead of running past the end.
        pos_ = std::min(line_.size(), pos_ + w + gap);
        return field;
    }
    bool More() const override { return pos_ < line_.size(); }

private:
    std::string_view line_;
    std::size_t pos_ = 0;
};

// A comma or tab separated line: a field runs to the next separator outside double quotes. The
// quotes are taken away, and a doubled quote inside quotes reads as one quote.
class TSeparatedFields final : public TRowFields {
public:
    TSeparatedFields(std::string_view line, char separator) : line_(line), separator_(separator) {}
    // Quotes toggle wherever they stand, so a"b"c reads as abc; a separator after the last field
    // yields one more empty, present field, and once the line ends every further field is absent.
    std::string Take(int, TWidth, bool& present) override {
        present = !ended_;
        if (ended_)
            return {};
        std::string field;
        bool quoted = false;
        while (pos_ < line_.size()) {
            const char c = line_[pos_];
            if (c == '"') {
                // Only inside quotes does a doubled quote stand for one; outside them the pair
                // toggles twice and adds nothing.
                if (quoted && pos_ + 1 < line_.size() && line_[pos_ + 1] == '"') {
                    field += '"';
                    pos_ += 2;
                    continue;
                }
                quoted = !quoted;
                ++pos_;
                continue;
            }
            if (c == separator_ && !quoted) {
                ++pos_;
                return field;
            }
            field += c;
            ++pos_;
        }
        // Set only when the line runs out, so an empty line still gives one empty present field.
        ended_ = true;
        return field;
    }
    bool More() const override { return !ended_; }

private:
    std::string_view line_;
    char separator_;
    std::size_t pos_ = 0;
    bool ended_ = false;
};

// The current record of a dBase table: field k, as text, converted from UTF-8 when the table's
// code page says so. A field beyond the table's fields is absent.
class TTableFields final : public TRowFields {
public:
    TTableFields(TXBase& table, bool utf8) : table_(table), utf8_(utf8) {}
    // Fields are numbered from 1; a k outside the table's field count reads as absent.
    std::string Take(int k, TWidth, bool& present) override {
        present = k >= 1 && k <= table_.GetNumFields();
        if (!present)
            return {};
        std::string text = table_.GetFieldByNumber(k);
        return utf8_ ? Utf8ToWindows1252(text) : text;
    }
    bool More() const override { return false; }
    bool IsTable() const override { return true; }

private:
    TXBase& table_;
    bool utf8_;
};

// ---------------------------------------------------------------------------------------------
// The formats

struct TCode {
    // One class letter and one code letter, taken in pairs from the translated report text.
    char cls = 'X';
    char code = ' ';
    int attribute = 0;            // 1..100 for an attribute code, else 0
    const TAttrib* def = nullptr; // the attribute's definition, null beyond the type's count
};

// One per kind and type; set only when that type had a non-empty report text in Prepare.
struct TFormat {
    bool set = false;
    int type = 0;
    std::vector<TCode> codes;
    // True when the first code is the name code; without assumed names only such formats are
    // applied, since that first field is the key.
    bool startsWithName = false;
};

// What one row holds for the element it changes: its current state, then what the fields set.
struct TState {
    std::vector<double> values; // attributes 1..atcount of the format's type, at [i - 1]
    // Indexed by attribute number (see the 'S' format in ReadCodes), loaded from and written back
    // to the element.
    stringsetarray strings;
    int type = 0;
    // The plane position; xRead and yRead are set only for a coordinate that was read and fell
    // inside the plane.
    double xreal = 0, yreal = 0;
    bool xRead = false, yRead = false;
    int layer = 0, font = 0, place = 0, polygonStyle = 0;
    std::array<int, 2> labels{};
    bool suppress = false;
    // Integers scaled from the fields: latitude and longitude by 10000000, elevation by 10000.
    std::int32_t long_ = 0, lat = 0, elev = 0;
    std::string name;
    // When no name was read, new elements get "N" or "L" and the row number.
    bool nameRead = false;
    // The end node names, read only when links are created.
    std::string aName, bName;
    bool aRead = false, bRead = false;
    // Set by the 'S' code and used up by the '}' code, which resets it, so each pair run needs its
    // own count.
    std::int64_t pairCount = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
};

// Holds the formats and settings that Prepare derives from the window and applies rows one by one,
// counting into the caller's result; Prepare must run before any Row.
class TUpdater {
public:
    TUpdater(TNetwork& net, TWindowSettings& window, TUpdateResult& result)
        : net_(net), window_(window), result_(result) {}

    void Prepare();
    // One row: the key is read from it here. False when the row could not be read.
    void Row(std::int64_t row, TRowFields& fields);

private:
    bool IsNodeFormatSet() const;
    bool IsLinkFormatSet() const;
    // Null for a type outside 1..kLastEntityType or one without a format, which is how a row's
    // element is refused.
    const TFormat* FormatOf(int kind, int type) const {
        if (type < 1 || type > kLastEntityType)
            return nullptr;
        const TFormat& f = formats_[static_cast<std::size_t>(kind)][static_cast<std::size_t>(type)];
        return f.set ? &f : nullptr;
    }

    void LoadNode(const TNode& node, const TFormat& f, TState& s);
    void LoadLink(const TLinkValues& link, const TFormat& f, TState& s);
    // Reads the fields of the codes from `first` on into the state; false when nothing was read
    // that the row could apply (never: every row reads what it can).
    void ReadCodes(const TFormat& f, std::size_t first, int kind, TRowFields& fields, TState& s);
    // The field is consumed even when it does not parse; a failure or a non-finite value counts a
    // real error and leaves the value untouched.
    bool Number(TRowFields& fields, int k, TWidth width, double& value, bool& present);
    void RealError();
    std::string Rename(std::string name) const;
    void StoreNode(TNode& node, const TFormat& f, TState& s);
    void StoreLink(TLinkValues& link, const TFormat& f, TState& s);
    void StoreLabels(std::array<std::uint8_t, 2>& out, const TState& s, int kind) const;
    bool MoveNodeTo(TNode& node, double x, double y);

    TNetwork& net_;
    TWindowSettings& window_;
    TUpdateResult& result_;
    // Indexed [kind][type]; type 0 is never set.
    std::array<std::array<TFormat, kLastEntityType + 1>, 2> formats_;
    std::string search_, replace_;
    // Translation is added before scaling, for single positions and for pairs alike.
    double xScale_ = 1, yScale_ = 1, xTranslate_ = 0, yTranslate_ = 0;
    // 0 changes existing elements, 1 makes nodes, 2 makes links; clamped to this range in Prepare.
    int updateType_ = 0;
    bool assume_ = false;
    // The row in progress, recorded by RealError for the first error.
    std::int64_t row_ = 0;
};

// Which text a type uses depends on the update type: every type its own report text for 0, only
// the initial node type the new-node text for 1, only the initial link type the new-link text for
// 2.
void TUpdater::Prepare() {
    const TExtractSettings& e = window_.Extract;
    updateType_ = std::clamp(e.updatetype, 0, 2);
    assume_ = e.UpdateAssumeNames;
    for (int kind = 0; kind < 2; ++kind) {
        const TEntityClass& schema = kind == kNodeReport ? net_.NodeDef : net_.LinkDef;
        auto& selected = kind == kNodeReport ? window_.ExtractNodeTypes : window_.ExtractLinkTypes;
        for (int i = 1; i <= kLastEntityType; ++i) {
            std::string typed;
            if (updateType_ == 0)
                typed = e.reports[static_cast<std::size_t>(kind)][static_cast<std::size_t>(i)];
            else if (updateType_ == 1 && kind == kNodeReport && i == net_.InitialNode.NType)
                typed = window_.Update.NewNodes;
            else if (updateType_ == 2 && kind == kLinkReport && i == net_.InitialLink.LType)
                typed = window_.Update.NewLinks;
            // Also writes the window's type selection, so the window afterwards marks exactly the
            // types that have a format.
            selected[static_cast<std::size_t>(i)] = !typed.empty();
            TFormat& f = formats_[static_cast<std::size_t>(kind)][static_cast<std::size_t>(i)];
            f = TFormat();
            if (typed.empty())
                continue;
            const TEntityType& type = schema.TypeOf(i);
            const std::string translated = TranslateReport(typed, type, kind);
            f.set = true;
            f.type = i;
            // Codes come in character pairs; an odd last character is ignored.
            for (std::size_t k = 0; k + 1 < translated.size(); k += 2) {
                TCode c;
                c.cls = translated[k];
                c.code = translated[k + 1];
                // Report-item codes of class X keep attribute 0; any other code gets its attribute
                // number, and a definition only when that number lies within the type's attribute
                // count.
                if (!(c.cls == 'X' && FindReportItem(c.code) != nullptr)) {
                    c.attribute = AttributeOfCode(c.cls, c.code);
                    if (c.attribute != 0 && c.attribute <= type.atcount)
                        c.def = type.Attribute(c.attribute);
                }
                f.codes.push_back(c);
            }
            f.startsWithName = !f.codes.empty() && f.codes[0].cls == 'X' && f.codes[0].code == 'B';
        }
    }
    search_ = PrepareSearchText(window_.Update.updatesearch);
    replace_ = PrepareSearchText(window_.Update.updatereplace);
    // Non-finite settings fall back to scale 1 and translation 0.
    auto usable = [](double v, double fallback) { return std::isfinite(v) ? v : fallback; };
    xScale_ = usable(window_.Update.ExtractXScale, 1);
    yScale_ = usable(window_.Update.ExtractYScale, 1);
    xTranslate_ = usable(window_.Update.ExtractXTranslate, 0);
    yTranslate_ = usable(window_.Update.ExtractYTranslate, 0);
}

bool TUpdater::IsNodeFormatSet() const {
    for (int i = 1; i <= kLastEntityType; ++i)
        if (FormatOf(kNodeReport, i) != nullptr)
            return true;
    return false;
}

bool TUpdater::IsLinkFormatSet() const {
    for (int i = 1; i <= kLastEntityType; ++i)
        if (FormatOf(kLinkReport, i) != nullptr)
            return true;
    return false;
}

void TUpdater::RealError() {
    // Every error is counted; only the first records its row.
    if (result_.realErrors++ == 0)
        result_.firstRealRow = row_;
}

bool TUpdater::Number(TRowFields& fields, int k, TWidth width, double& value, bool& present) {
    const std::string text = fields.Take(k, width, present);
    if (ParseReal(TrimRight(text), value, true) && std::isfinite(value))
        return true;
    RealError();
    return false;
}

// Only the first occurrence is replaced, and only when the result still fits; a longer name is
// then cut to kMaxNameLength. With search ST and replace STREET, "MAIN ST" becomes "MAIN STREET".
std::string TUpdater::Rename(std::string name) const {
    if (!search_.empty()) {
        const std::size_t at = name.find(search_);
        if (at != std::string::npos) {
            std::string renamed = name;
            renamed.replace(at, search_.size(), replace_);
            if (renamed.size() <= static_cast<std::size_t>(kMaxNameLength))
                name = std::move(renamed);
        }
    }
    if (name.size() > static_cast<std::size_t>(kMaxNameLength))
        name.resize(static_cast<std::size_t>(kMaxNameLength));
    return name;
}

// The values are sized by the format's type, not the node's own; values the node lacks start at 0.
void TUpdater::LoadNode(const TNode& node, const TFormat& f, TState& s) {
    const TEntityType& type = net_.NodeDef.TypeOf(f.type);
    s.values.assign(static_cast<std::size_t>(std::max(type.atcount, 0)), 0.0);
    const std::size_t have =
        std::min<std::size_t>(s.values.size(), static_cast<std::size_t>(node.ValueCount()));
    for (std::size_t i = 0; i < have; ++i)
        s.values[i] = node.NValue[i];
    // The holder takes a pointer; the strings are only read from the node here.
    loadstrings(net_, TStringHolder{const_cast<TNode*>(&node), nullptr}, s.strings);
    s.type = node.NType;
    const TRealPoint at = net_.Hash.RealPosition(node);
    s.xreal = at.x;
    s.yreal = at.y;
    s.layer = node.Layer;
    s.font = node.Font;
    s.labels = {node.selectlabel[0], node.selectlabel[1]};
    s.place = node.Place;
    s.suppress = node.Suppress;
    s.polygonStyle = node.PolygonStyle;
    s.long_ = node.long_;
    s.lat = node.lat;
    s.elev = node.elev;
    s.name = std::string(TrimRight(node.alabel.view()));
}

// Links carry no position, layer, polygon style or long/lat/elevation, so those state fields keep
// their defaults.
void TUpdater::LoadLink(const TLinkValues& link, const TFormat& f, TState& s) {
    const TEntityType& type = net_.LinkDef.TypeOf(f.type);
    s.values.assign(static_cast<std::size_t>(std::max(type.atcount, 0)), 0.0);
    const std::size_t have =
        std::min<std::size_t>(s.values.size(), static_cast<std::size_t>(link.ValueCount()));
    for (std::size_t i = 0; i < have; ++i)
        s.values[i] = link.LValue[i];
    loadstrings(net_, TStringHolder{nullptr, const_cast<TLinkValues*>(&link)}, s.strings);
    s.type = link.LType;
    s.font = link.Font;
    s.labels = {link.selectlabel[0], link.selectlabel[1]};
    s.place = link.Place;
    s.suppress = link.Suppress;
    s.name = std::string(TrimRight(link.alabel.view()));
}

// Each code consumes its fields in order; k = index + 1 is the code's field in a table, while text
// readers ignore k. A code that skips a Take in text forms shifts every later field by one.
void TUpdater::ReadCodes(const TFormat& f, std::size_t first, int kind, TRowFields& fields, TState& s) {
    const bool isNode = kind == kNodeReport;
    const bool table = fields.IsTable();
    for (std::size_t index = first; index < f.codes.size(); ++index) {
        const TCode& c = f.codes[index];
        const int k = static_cast<int>(index) + 1; // the table's field of the code
        bool present = false;
        if (c.attribute != 0) {
            // The field is still taken so that the fields after it stay in line.
            if (c.def == nullptr) {
                fields.Take(k, TWidth::other, present); // beyond the type's count: read and ignored
                continue;
            }
            // c.def is set only for attributes up to atcount, and values has atcount entries, so
            // the index is in range.
            double& value = s.values[static_cast<std::size_t>(c.attribute - 1)];
            switch (c.def->aformat) {
            case 'C': {
                // At most 8 characters; a "?" keeps the old character at that place, and places
                // past the field's end become blank. Old "ABCD" with field "?X" gives "AX"
                // followed by six blanks.
                const std::string text = fields.Take(k, TWidth::category, present).substr(0, 8);
                const std::string old = CodeToText(value);
                std::string merged(8, ' ');
                for (std::size_t i = 0; i < 8; ++i) {
                    if (i < text.size())
                        merged[i] = text[i] == '?' ? (i < old.size() ? old[i] : ' ') : text[i];
                }
                value = TextToCode(merged);
                break;
            }
            // The text goes into the strings by attribute number and the numeric slot is cleared.
            case 'S':
                s.strings[static_cast<std::size_t>(c.attribute)] =
                    std::string(TrimRight(fields.Take(k, TWidth::text, present)));
                value = 0;
                break;
            case 'D':
            case 'T':
            case 'X': {
                const MyDateTime old = DoubleToDate(value);
                // An empty field leaves the value as it was; eight digits with month 1..12 and day
                // 1..31 set the date, keeping the old time, with the year stored less 1900. Any
                // other text counts a real error.
                if (table && c.def->aformat == 'X') {
                    // A dBase date: year, month and day in eight digits; the time stays.
                    const std::string text = Trimmed(fields.Take(k, TWidth::other, present));
                    if (text.empty())
                        break;
                    std::int32_t year = 0, month = 0, day = 0;
                    const bool digits =
                        text.size() == 8 &&
                        std::all_of(text.begin(), text.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
                    if (!digits || !ParseInt32(text.substr(0, 4), year) ||
                        !ParseInt32(text.substr(4, 2), month) || !ParseInt32(text.substr(6, 2), day) ||
                        month < 1 || month > 12 || day < 1 || day > 31) {
                        RealError();
                        break;
                    }
                    MyDateTime d = old;
                    d.Year = static_cast<std::int16_t>(year - 1900);
                    d.Month = static_cast<std::uint8_t>(month);
                    d.Day = static_cast<std::uint8_t>(day);
                    value = DateToDouble(d);
                    break;
                }
                std::string text = fields.Take(k, TWidth::other, present);
                int dateKind = kDateOnly;
                if (c.def->aformat == 'T') {
                    dateKind = kTimeOnly;
                } else if (c.def->aformat == 'D') {
                    dateKind = kDateAndTime;
                    // A date-and-time field takes two fields in text forms and one in tables.
                    if (!table) {
                        // The date field and the time field. A blank would join the year and the
                        // hour into one number (blanks inside a date's numbers are dropped), so
                        // they are joined as the table form holds them, with a comma.
                        bool more = false;
                        text = std::string(TrimRight(text)) + "," + fields.Take(k, TWidth::other, more);
                    }
                }
                // The old value is passed as the base for parts the text leaves out.
                value = DateToDouble(ParseDateText(TrimRight(text), dateKind, old));
                break;
            }
            case 'I': {
                double v = 0;
                // Rounded half to even; a bad field leaves the old value.
                if (Number(fields, k, TWidth::other, v, present))
                    value = RoundHalfEven(v);
                break;
            }
            default: {
                double v = 0;
                if (Number(fields, k, TWidth::other, v, present))
                    value = v;
                break;
            }
            }
            continue;
        }
        // Only class X report items named for this kind are read; any other code takes no field at
        // all.
        const TReportItem* item = c.cls == 'X' ? FindReportItem(c.code) : nullptr;
        if (item == nullptr || (isNode ? item->nodeName : item->linkName).empty())
            continue; // reads no field
        // Reads one number and applies it when its rounded value lies in [lo, hi].
        auto ranged = [&](int lo, int hi, auto apply) {
            double v = 0;
            if (!Number(fields, k, TWidth::other, v, present))
                return;
            const std::int32_t r = RealToInt32(v, std::numeric_limits<std::int32_t>::min());
            if (r >= lo && r <= hi)
                apply(r);
        };
        // Reads a number scaled to a 32-bit integer; unchanged when it does not fit.
        auto scaled = [&](double factor, std::int32_t& out) {
            double v = 0;
            if (!Number(fields, k, TWidth::other, v, present))
                return;
            const double r = RoundHalfEven(v * factor);
            if (!(r >= std::numeric_limits<std::int32_t>::min() &&
                  r <= std::numeric_limits<std::int32_t>::max())) {
                RealError();
                return;
            }
            out = static_cast<std::int32_t>(r);
        };
        switch (c.code) {
        case 'K':
            // A new type here makes StoreNode and StoreLink resize values and strings to that
            // type.
            ranged(1, kLastEntityType, [&](int r) { s.type = r; });
            break;
        // These codes take their fields only to keep later fields in line: one for '{', three for
        // '+' and ten for '='.
        case '{':
            fields.Take(k, TWidth::other, present);
            break;
        case '+':
        case '=':
            for (int i = 0; i < (c.code == '+' ? 3 : 10); ++i)
                fields.Take(k, TWidth::other, present);
            break;
        case 'B':
            s.name = Rename(std::string(TrimRight(fields.Take(k, TWidth::text, present))));
            s.nameRead = true;
            break;
        case 'O':
            ranged(0, 40, [&](int r) { s.polygonStyle = r; });
            break;
        case 'P':
        case 'Q':
            // Only read when links are made; otherwise no field is taken for P or Q.
            if (updateType_ == 2) {
                std::string name(TrimRight(fields.Take(k, TWidth::text, present)));
                if (c.code == 'P') {
                    s.aName = std::move(name);
                    s.aRead = true;
                } else {
                    s.bName = std::move(name);
                    s.bRead = true;
                }
            }
            break;
        case 'S': {
            double v = 0;
            s.pairCount = 0;
            // A negative or unreadable count gives 0, and the '}' code then reads no pair.
            if (Number(fields, k, TWidth::other, v, present))
                s.pairCount = std::max<std::int64_t>(0, RealToInt64(v, 0));
            break;
        }
        case '[':
            // For links no field is taken; the same holds for X, Y, '|', '-' and ';'.
            if (isNode)
                ranged(1, kLayers, [&](int r) { s.layer = r; });
            break;
        case 'T':
            ranged(0, 10, [&](int r) { s.font = r; });
            break;
        case 'U':
        case 'V':
            ranged(0, kMaxNodeLabelCode, [&](int r) { s.labels[c.code == 'U' ? 0 : 1] = r; });
            break;
        case 'W':
            ranged(0, 7, [&](int r) { s.place = r; });
            break;
        case 'Z':
            ranged(0, 1, [&](int r) { s.suppress = r == 1; });
            break;
        case 'X':
        case 'Y':
            if (isNode) {
                double v = 0;
                if (!Number(fields, k, TWidth::other, v, present))
                    break;
                // Not rounded, unlike pairs: a value 10 with translation 5 and scale 2 gives 30.0,
                // kept only when its magnitude is below 512000.
                const double p = c.code == 'X' ? (v + xTranslate_) * xScale_ : (v + yTranslate_) * yScale_;
                if (!(std::fabs(p) < kPlaneLimit))
                    break; // off the plane: ignored
                (c.code == 'X' ? s.xreal : s.yreal) = p;
                (c.code == 'X' ? s.xRead : s.yRead) = true;
            }
            break;
        case '|':
            if (isNode)
                scaled(10000000.0, s.lat);
            break;
        case '-':
            if (isNode)
                scaled(10000000.0, s.long_);
            break;
        case ';':
            if (isNode)
                scaled(10000.0, s.elev);
            break;
        case '}': {
            if (table)
                break; // the table forms hold no coordinate pairs
            // Stops early when the line runs out; a pair that fails to parse or falls off the
            // plane is still consumed but not kept.
            for (std::int64_t i = 0; i < s.pairCount && fields.More(); ++i) {
                double x = 0, y = 0;
                bool px = false, py = false;
                const bool okx = Number(fields, k, TWidth::other, x, px);
                const bool oky = fields.More() && Number(fields, k, TWidth::other, y, py);
                if (!okx || !oky)
                    continue;
                // Rounded half to even after translation and scaling: (100.4, 200.6) at scale 1
                // gives (100, 201).
                x = RoundHalfEven((x + xTranslate_) * xScale_);
                y = RoundHalfEven((y + yTranslate_) * yScale_);
                if (!(std::fabs(x) < kPlaneLimit) || !(std::fabs(y) < kPlaneLimit))
                    continue;
                if (s.pairs.size() < kMaxPairs)
                    s.pairs.emplace_back(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
            }
            s.pairCount = 0;
            break;
        }
        default:
            break; // items the update does not read
        }
    }
}

// A code is set to 0 when negative, above the kind's maximum, or an attribute number 1..100 beyond
// the type's attribute count; for a type with 5 attributes, code 7 becomes 0 while 101 stays.
void TUpdater::StoreLabels(std::array<std::uint8_t, 2>& out, const TState& s, int kind) const {
    const int atcount = (kind == kNodeReport ? net_.NodeDef : net_.LinkDef).AttributeCount(s.type);
    const int most = kind == kNodeReport ? kMaxNodeLabelCode : kMaxLinkLabelCode;
    for (std::size_t i = 0; i < 2; ++i) {
        int code = s.labels[i];
        if (code < 0 || code > most || (code >= 1 && code <= 100 && code > atcount))
            code = 0;
        out[i] = static_cast<std::uint8_t>(code);
    }
}

// Moves a node to the exact position (x, y), keeping its cell right; false (and the node where it
// was) when it cannot be placed there.
bool TUpdater::MoveNodeTo(TNode& node, double x, double y) {
    // A node already at the position returns at once, and one staying in its cell only gets its
    // real position set.
    THashTable& hash = net_.Hash;
    const TRealPoint old = hash.RealPosition(node);
    if (old.x == x && old.y == y)
        return true;
    if (PlaneCoordinate(x) == node.x_cent && PlaneCoordinate(y) == node.y_cent)
        return hash.SetRealPosition(node, x, y);
    // Taken out of its cell before the move; on failure the old position and cell are restored and
    // false returned.
    hash.UnplacePoint(node);
    if (hash.SetRealPosition(node, x, y) && hash.PlacePoint(node))
        return true;
    hash.SetRealPosition(node, old.x, old.y);
    hash.PlacePoint(node);
    return false;
}

// Values are copied before any type change, which then trims or pads them to the new type's count;
// the strings are written back last so they match the fitted string slots.
void TUpdater::StoreNode(TNode& node, const TFormat& f, TState& s) {
    const TEntityType& formatType = net_.NodeDef.TypeOf(f.type);
    if (node.ValueCount() < formatType.atcount && !s.values.empty())
        node.ResizeValues(formatType.atcount);
    const std::size_t n = std::min<std::size_t>(s.values.size(), static_cast<std::size_t>(node.ValueCount()));
    for (std::size_t i = 0; i < n; ++i)
        node.NValue[i] = s.values[i];
    if (s.type != node.NType) {
        node.NType = static_cast<std::uint8_t>(s.type);
        node.ResizeValues(net_.NodeDef.AttributeCount(s.type));
        FitStrings(node.AttString, net_.NodeDef.StringCount(s.type));
    }
    node.alabel = s.name;
    node.Layer = static_cast<std::uint8_t>(s.layer);
    node.long_ = s.long_;
    node.lat = s.lat;
    node.elev = s.elev;
    // Success also counts when the node was already there, so positionsRead can be set without a
    // move.
    if (s.xRead || s.yRead) {
        if (MoveNodeTo(node, s.xreal, s.yreal))
            result_.positionsRead = true;
    }
    StoreLabels(node.selectlabel, s, kNodeReport);
    node.Font = static_cast<std::uint8_t>(s.font);
    node.Place = static_cast<std::uint8_t>(s.place);
    node.Suppress = s.suppress;
    node.PolygonStyle = static_cast<std::uint8_t>(s.polygonStyle);
    if (!s.pairs.empty()) {
        // Vertices from the last pair read to the first, each the drawn node of a shown layer there.
        TEditResult edit;
        // Each pair is looked up as a point in the hash; only pairs that find a node add that node
        // as a vertex, and the owner's rectangle is updated once afterwards.
        for (auto it = s.pairs.rbegin(); it != s.pairs.rend(); ++it) {
            TNode* vertex = nullptr;
            TShapePoint* sp = nullptr;
            if (net_.Hash.SearchMe(vertex, sp, it->first, it->second, true, false, window_) &&
                vertex != nullptr)
                InsertPolygonVertex(net_, window_, node, *vertex, std::numeric_limits<std::int32_t>::max(),
                                    edit);
        }
        node.UpdateRectangle(net_.Hash);
    }
    unloadstrings(net_, TStringHolder{&node, nullptr}, s.strings);
}

void TUpdater::StoreLink(TLinkValues& link, const TFormat& f, TState& s) {
    const TEntityType& formatType = net_.LinkDef.TypeOf(f.type);
    if (link.ValueCount() < formatType.atcount && !s.values.empty())
        link.ResizeValues(formatType.atcount);
    const std::size_t n = std::min<std::size_t>(s.values.size(), static_cast<std::size_t>(link.ValueCount()));
    for (std::size_t i = 0; i < n; ++i)
        link.LValue[i] = s.values[i];
    if (s.type != link.LType) {
        link.LType = static_cast<std::uint8_t>(s.type);
        link.ResizeValues(net_.LinkDef.AttributeCount(s.type));
        FitStrings(link.AttString, net_.LinkDef.StringCount(s.type));
    }
    link.alabel = s.name;
    StoreLabels(link.selectlabel, s, kLinkReport);
    link.Font = static_cast<std::uint8_t>(s.font);
    link.Place = static_cast<std::uint8_t>(s.place);
    link.Suppress = s.suppress;
    // The pairs are appended after the link's existing shape points, in the order read.
    for (const auto& [x, y] : s.pairs)
        net_.Hash.InsertShapePoint(x, y, link, static_cast<std::int32_t>(link.ShapePoints.size()));
    unloadstrings(net_, TStringHolder{nullptr, &link}, s.strings);
}

void TUpdater::Row(std::int64_t row, TRowFields& fields) {
    row_ = row;
    // The key: an assumed name, or the first field (in the text forms the first field is read
    // whatever the key is).
    std::string key;
    bool present = false;
    // Text forms always take the first field, so with assumed names or new elements that field is
    // skipped and ReadCodes starts on the second; tables read field 1 only for a keyed update.
    if (!fields.IsTable() || !(assume_ || updateType_ != 0)) {
        key = std::string(TrimRight(fields.Take(1, TWidth::text, present)));
    }
    // With both node and link formats set no name can be assumed, the key stays empty and the row
    // counts as not found.
    if (assume_ && updateType_ == 0) {
        const bool nodes = IsNodeFormatSet();
        const bool links = IsLinkFormatSet();
        key.clear();
        if (!links)
            key = "N" + std::to_string(row);
        else if (!nodes)
            key = "L" + std::to_string(row);
    }

    if (updateType_ == 1) {
        const TFormat* f = FormatOf(kNodeReport, net_.InitialNode.NType);
        if (f == nullptr)
            return;
        TState s;
        LoadNode(net_.InitialNode, *f, s);
        s.name.clear();
        ReadCodes(*f, 0, kNodeReport, fields, s);
        // No node is made without a position read; a coordinate not read keeps the initial node's.
        if (!s.xRead && !s.yRead)
            return;
        if (!s.nameRead)
            s.name = "N" + std::to_string(row);
        THashEntry* cell = nullptr;
        // A failed insertion drops the row without counting anything.
        TNode* node = net_.Hash.InsertNode(PlaneCoordinate(s.xreal), PlaneCoordinate(s.yreal), 0, true, cell);
        if (node == nullptr)
            return;
        net_.Hash.SetRealPosition(*node, s.xreal, s.yreal);
        result_.positionsRead = true;
        // Cleared so that StoreNode does not move the node again.
        s.xRead = s.yRead = false; // placed already
        StoreNode(*node, *f, s);
        ++result_.nodesMade;
        ++result_.applied;
        return;
    }
    if (updateType_ == 2) {
        const TFormat* f = FormatOf(kLinkReport, net_.InitialLink.LType);
        if (f == nullptr)
            return;
        TState s;
        LoadLink(net_.InitialLink, *f, s);
        s.name.clear();
        ReadCodes(*f, 0, kLinkReport, fields, s);
        // Both end names must be read and non-empty, both nodes found and different, and no link
        // may join them already.
        if (!s.aRead || !s.bRead || s.aName.empty() || s.bName.empty())
            return;
        TNode* a = net_.Hash.FindNodeByName(s.aName, false, window_);
        TNode* b = net_.Hash.FindNodeByName(s.bName, false, window_);
        if (a == nullptr || b == nullptr || a == b || FindLinkBetween(*a, *b) != nullptr)
            return;
        if (!s.nameRead)
            s.name = "L" + std::to_string(row);
        TLink* l1 = nullptr;
        TLink* l2 = nullptr;
        TLinkValues* link =
            net_.Hash.InsertLink(*a, *b, l1, l2, net_.LinkDef.AttributeCount(net_.InitialLink.LType), true);
        // Drawn, and coming and going with its end nodes, as a link drawn by hand.
        link->IsDrawnL = true;
        link->IsNodeDelete = true;
        link->Mark = false;
        StoreLink(*link, *f, s);
        ++result_.linksMade;
        ++result_.applied;
        return;
    }

    // Existing elements, found by their names.
    TNode* node = nullptr;
    TLink* half = nullptr;
    if (!key.empty()) {
        // A key with ? or * is searched as a pattern; any other key is looked up in the name
        // tables built by UpdateAction.
        const bool pattern = key.find_first_of("?*") != std::string::npos;
        node = pattern ? net_.Hash.FindNodeByName(key, true, window_) : net_.Hash.GetTabledNodeName(key);
        // A node whose type has no format is passed over and the key tried as a link name.
        if (node == nullptr || FormatOf(kNodeReport, node->NType) == nullptr) {
            node = nullptr;
            half = pattern ? net_.Hash.FindLinkByName(key, true, window_) : net_.Hash.GetTabledLinkName(key);
            if (half != nullptr && FormatOf(kLinkReport, half->LinkData->LType) == nullptr)
                half = nullptr;
        }
    }
    if (node == nullptr && half == nullptr) {
        if (result_.labelsNotFound++ == 0)
            result_.firstLabelRow = row;
        return;
    }
    const int kind = node != nullptr ? kNodeReport : kLinkReport;
    const TFormat& f = *FormatOf(kind, node != nullptr ? node->NType : half->LinkData->LType);
    const std::string_view name =
        TrimRight(node != nullptr ? node->alabel.view() : half->LinkData->alabel.view());
    // Applied only when the element's trimmed name equals the key exactly.
    if (name != key)
        return;
    // Without assumed names the format must open with the name code, whose field was the key, so
    // ReadCodes starts at code 1.
    if (!assume_ && !f.startsWithName)
        return;
    TState s;
    if (node != nullptr)
        LoadNode(*node, f, s);
    else
        LoadLink(*half->LinkData, f, s);
    ReadCodes(f, assume_ ? 0 : 1, kind, fields, s);
    if (node != nullptr)
        StoreNode(*node, f, s);
    else
        StoreLink(*half->LinkData, f, s);
    ++result_.applied;
}

// The table's base path (without ".dbf") and whether a ".cpg" beside it names UTF-8.
bool TableIsUtf8(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path base(path);
    const std::string ext = Upper(base.extension().string());
    if (ext == ".DBF")
        base.replace_extension();
    for (const char* e : {".cpg", ".CPG", ".Cpg"}) {
        std::error_code ec;
        fs::path candidate = base;
        candidate += e;
        if (!fs::is_regular_file(candidate, ec))
            continue;
        std::string text;
        if (fs::file_size(candidate, ec) > 1024 || !LoadFile(candidate.string(), text))
            return false;
        return CodePageIsUtf8(text);
    }
    return false;
}

} // namespace

// A source that cannot be opened returns the empty result with ok false; otherwise every row is
// offered to the updater in order.
TUpdateResult UpdateAction(TNetwork& net, TWindowSettings& window, const std::string& path,
                           const TUpdateProgress& progress) {
    TUpdateResult result;
    const TExtractFormat form = window.Extract.extractform;
    TUpdater updater(net, window, result);
    updater.Prepare();

    std::unique_ptr<TXBase> table;
    std::unique_ptr<TFileReader> text;
    bool utf8 = false;
    // A table that throws or stays inactive when opened gives the default result, with ok false.
    if (form == TExtractFormat::dbf) {
        table = std::make_unique<TXBase>();
        try {
            table->SetFilename(path);
            table->SetActive(true);
        } catch (const EXBaseException&) {
            return result;
        }
        if (!table->GetActive())
            return result;
        utf8 = TableIsUtf8(path);
    } else {
        TFileText data;
        if (!LoadFileText(path, data))
            return result;
        text = std::make_unique<TFileReader>(std::move(data));
    }

    // Built before the rows and destroyed after them on every path out of the loop, including
    // exceptions.
    net.Hash.BuildNameTables();
    bool ok = true;
    try {
        if (table) {
            const auto count = static_cast<std::int64_t>(table->GetRecordCount());
            for (std::int64_t row = 1; row <= count; ++row) {
                // The callback sees each row number before the row is read; false stops with what
                // is applied kept.
                if (progress && !progress(row)) {
                    result.stopped = true;
                    break;
                }
                table->GotoRecord(static_cast<std::int32_t>(row));
                result.rows = row;
                // Deleted records count in rows but are not applied.
                if (table->GetDeleted())
                    continue;
                TTableFields fields(*table, utf8);
                updater.Row(row, fields);
            }
        } else {
            const char separator = form == TExtractFormat::tabs ? '\t' : ',';
            std::string_view line;
            for (std::int64_t row = 1; !text->AtEnd(); ++row) {
                if (progress && !progress(row)) {
                    result.stopped = true;
                    break;
                }
                // A line that cannot be read ends the loop with ok false.
                if (!text->ReadLineView(line)) {
                    ok = false;
                    break;
                }
                result.rows = row;
                if (form == TExtractFormat::fixed) {
                    TColumnarFields fields(line);
                    updater.Row(row, fields);
                } else {
                    TSeparatedFields fields(line, separator);
                    updater.Row(row, fields);
                }
            }
        }
    } catch (const std::exception&) {
        // A record the table cannot read (EXBaseException), or memory that ran out: the rows read
        // so far stay applied.
        ok = false;
    }
    net.Hash.DestroyNameTables();
    // Transform runs only when some node position was set.
    if (result.positionsRead)
        Transform(net, window, TransformAction::DoNothing);
    // Rows that applied nothing leave the network unmarked.
    if (result.applied > 0)
        net.Modified = true;
    result.ok = ok;
    return result;
}

std::string UpdateErrorText(const TUpdateResult& result) {
    if (result.labelsNotFound == 0 && result.realErrors == 0)
        return {};
    std::string text = "Errors: ";
    if (result.labelsNotFound > 0)
        text += std::to_string(result.labelsNotFound) + " label(s) not found, first at line " +
                std::to_string(result.firstLabelRow);
    if (result.labelsNotFound > 0 && result.realErrors > 0)
        text += ";\n";
    if (result.realErrors > 0)
        text += std::to_string(result.realErrors) + " real value error(s), first at line " +
                std::to_string(result.firstRealRow);
    return text;
}

// Row 12 gives "12 Lines".
std::string UpdateRowText(std::int64_t row) {
    return std::to_string(row) + " Lines";
}

} // namespace zan
