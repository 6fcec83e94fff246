/*
 * Reads and writes the network text format in versions 1 and 3 to 9. On output, NetworkWriter
 * emits a header, the system attributes, the node and link schemas and the version-gated settings
 * sections. It then writes the network part: node and link records, extents, polygon search and
 * display records. NetworkReader reads in the same order: Header sets the version and must run
 * first, then ApplicationPart (or its append form), then NetworkPart. Node and link records are
 * parsed on a worker thread into batches, which the calling thread inserts into the hash table in
 * file order. A failure is thrown as ReadStop and becomes a report code in ReadNetwork or
 * AppendNetwork; an append reads into a scratch network and merges only after a clean read.
 */
#include "files/NetworkFile.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "calc/DateTime.h"
#include "calc/NumberText.h"
#include "calc/Search.h"
#include "files/FileText.h"
#include "files/SettingsSections.h"
#include "model/Network.h"
#include "model/WindowSettings.h"
#include "schema/AttributeValues.h"

namespace zan {

namespace {

// Each supported version number paired with its exact header line; there is no version 2.
// VersionOfHeader and HeaderOfVersion scan it in order, so a version missing here is rejected on
// read and replaced by kCurrentVersion on write.
constexpr std::array<std::pair<int, const char*>, 8> kHeaders{{
    {1, "ZAN 1.0"},
    {3, "ZAN 1.03"},
    {4, "ZAN 1.04"},
    {5, "ZAN 1.05"},
    {6, "ZAN 1.06"},
    {7, "ZAN 1.07"},
    {8, "ZAN 1.08"},
    {9, "ZAN 1.09"},
}};

// Node and shape coordinates outside plus or minus this limit fail a read, except those of
// template records. File extents are clamped into this range.
constexpr std::int32_t kPlaneLimit = 512000;
// Longest string value written or kept from version 8 on; older files hold at most 30 characters
// per string value.
constexpr std::size_t kMaxStringValue = 255;

// Thrown inside a read to stop it with a code; caught at the top of the read.
struct ReadStop {
    // The report code the read ends with. The parser thread throws kFileOK only to unwind after
    // the reading side asked it to stop.
    int code;
};

// Strips only trailing spaces, not tabs. Fixed-width text fields are read with their padding, so
// names compare equal to what was written only after this.
std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Inclusive at both ends: -512000 and 512000 are both accepted.
bool InPlane(std::int32_t v) {
    return v >= -kPlaneLimit && v <= kPlaneLimit;
}

// 'T' gives time only and 'X' date only. Any other letter, 'D' included, gives date and time;
// callers pass only the three date letters.
int KindOfLetter(char letter) {
    return letter == 'T' ? kTimeOnly : (letter == 'X' ? kDateOnly : kDateAndTime);
}

bool IsDateLetter(char c) {
    return c == 'D' || c == 'T' || c == 'X';
}

// The letter an attribute is written with in version v.
char WrittenLetter(char letter, int v) {
    // Version 1 writes every attribute as 'R'; versions 3 and 4 also demote dates and 'I'; strings
    // are 'R' before version 8. For example, 'S' in version 7 becomes 'R', while 'C' in version 4
    // stays 'C'.
    if (v == 1)
        return 'R';
    if ((v == 3 || v == 4) && (letter == 'D' || letter == 'I' || letter == 'T' || letter == 'X'))
        return 'R';
    if (v < 8 && letter == 'S')
        return 'R';
    return letter;
}

// The number of worksheet rows written for an attribute in version v (its wcount as written).
int WrittenWcount(const TAttrib& a, int v) {
    // Clamped to 0..10, and a category is cut to 6 before version 6. For example, wcount 12 gives
    // 10, and a category with wcount 8 written in version 5 gives 6.
    int w = std::clamp(a.wcount, 0, 10);
    if (a.aformat == 'C' && v < 6)
        w = std::min(w, 6);
    return w;
}

// Number of leading entity types 1..10 with a name.
int LeadingNamedTypes(const TEntityClass& c) {
    // Starts at type 1 and stops at the first unnamed type, so a named type after a gap is not
    // counted. Ranges are read and written only for these types, and record type numbers above
    // this count are read as type 0.
    int k = 0;
    while (k < 10 && !c.Classs[static_cast<std::size_t>(k + 1)].ename.empty())
        ++k;
    return k;
}

// The fallback date handed to ParseDateText for every date read from the file: the zero date with
// month and day set to 1.
MyDateTime DefaultFileDate() {
    MyDateTime d = MyDateTime::Zero();
    d.Month = 1;
    d.Day = 1;
    return d;
}

// ---------------------------------------------------------------------------------------------
// One attribute value as a line of text.

void WriteValueLine(TFileWriter& w, char letter, int v, const TAttrib* a, double value,
                    std::string_view text) {
    // Each branch mirrors WrittenLetter's demotions: formats a version cannot hold are written as
    // the literal "0.0", which reads back as a real 0. Every call ends exactly one line, so the
    // reader's line count per element stays n.
    switch (letter) {
    case 'C': {
        if (v == 1) {
            w.Raw("0.0");
            break;
        }
        // Without an attribute the width is 0, so the code text is cut to nothing and the line is
        // left empty.
        const int wc = a ? std::clamp(a->wcount, 0, 8) : 0;
        const std::string code = CodeToText(value);
        w.FreeText(code.substr(0, static_cast<std::size_t>(v < 6 ? std::min(wc, 6) : wc)));
        break;
    }
    case 'D':
    case 'T':
    case 'X':
        if (v < 5) {
            w.Raw("0.0");
        } else {
            w.FreeText(FormatDateText(value, KindOfLetter(letter)));
        }
        break;
    case 'S':
        if (v < 8) {
            w.Raw("0.0");
        } else {
            w.FreeText(text.substr(0, std::min(text.size(), kMaxStringValue)));
        }
        break;
    default:
        w.ShortReal(value);
        break;
    }
    w.EndLine();
}

// A real value line: the first 30 characters as a number, 0 when they are not one.
double ParseValueReal(std::string_view line) {
    // Only the first 30 characters count, trimmed of spaces on both sides. "NaN" in any letter
    // case becomes a quiet NaN, and anything else unparsable becomes 0 rather than failing the
    // read. For example, "  12.5  " gives 12.5 and "abc" gives 0.
    line = line.substr(0, 30);
    while (!line.empty() && line.back() == ' ')
        line.remove_suffix(1);
    while (!line.empty() && line.front() == ' ')
        line.remove_prefix(1);
    double value = 0;
    if (ParseReal(line, value))
        return value;
    if (line.size() == 3 && (line[0] == 'N' || line[0] == 'n') && (line[1] == 'a' || line[1] == 'A') &&
        (line[2] == 'N' || line[2] == 'n')) {
        return std::nan("");
    }
    return 0;
}

// Both outputs are reset first, so only the one matching the letter carries data. Category text is
// 6 characters before version 6 and 8 after. String text is 255 characters from version 8 and 30
// before.
void ReadValueLine(std::string_view line, char letter, int v, double& value, std::string& text) {
    value = 0;
    text.clear();
    switch (letter) {
    case 'C':
        value = TextToCode(line.substr(0, v < 6 ? 6 : 8));
        break;
    case 'D':
    case 'T':
    case 'X':
        value = DateToDouble(ParseDateText(line.substr(0, 30), KindOfLetter(letter), DefaultFileDate()));
        break;
    case 'S':
        text = line.substr(0, v >= 8 ? kMaxStringValue : 30);
        break;
    default:
        value = ParseValueReal(line);
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Writing

class NetworkWriter {
public:
    // The first form builds the text in memory for Write to return. The second writes through a
    // TSafeFile, which the caller commits after Write.
    NetworkWriter(TNetwork& net, const TWindowSettings& window, int v) : net_(net), window_(window), v_(v) {}
    NetworkWriter(TNetwork& net, const TWindowSettings& window, int v, TSafeFile& file)
        : net_(net), window_(window), v_(v), w_(file) {}

    // The section order and version gates here must match NetworkReader::ApplicationPart exactly;
    // geo parameters (version 8) come before the description box (version 7) in both. The writer's
    // data is moved out, so Write is meant to run once per writer.
    std::string Write() {
        w_.Line(HeaderOfVersion(v_));
        WriteSystem();
        WriteSchema(net_.NodeDef);
        WriteSchema(net_.LinkDef);
        if (v_ >= 4) {
            WriteLabelSettings(w_, window_, v_);
            WriteWidthSettings(w_, window_, v_);
            WriteDisplaySettings(w_, window_, v_);
            WriteRanges(net_.NodeDef);
            WriteRanges(net_.LinkDef);
        }
        if (v_ >= 5)
            WriteLayers(w_, window_, v_);
        if (v_ >= 6)
            WriteBackgrounds(w_, window_, v_);
        if (v_ >= 8)
            WriteGeoParameters(w_, window_, v_);
        if (v_ >= 7)
            WriteDescriptionBox(w_, window_, v_);
        if (v_ == 9)
            WriteExtractSettings(w_, window_, v_);
        WriteNetworkPart();
        w_.Flush();
        return std::move(w_.Data());
    }
    // Passed on unchanged into the write report or the realErrors output.
    int RealErrors() const { return w_.RealErrors(); }

private:
    void Name30(const std::string& name) { w_.Text(name, 30); }
    // Aliases exist only in version 9, as a 10-character field right after the 30-character name.
    void Alias10(const std::string& alias) {
        if (v_ == 9)
            w_.Text(alias, 10);
    }

    // Writes rows 0..rows inclusive, so a wcount of w gives w+1 row lines, each followed by a hint
    // line from version 6. An attribute without a worksheet writes default rows, so the count the
    // reader expects still holds.
    void WriteRows(const TAttrib& a) {
        const int rows = WrittenWcount(a, v_);
        if (rows <= 0)
            return;
        for (int r = 0; r <= rows; ++r) {
            const TWorkDef row = a.WorkSheet ? a.WorkSheet->WorkDef[static_cast<std::size_t>(r)] : TWorkDef{};
            w_.Text(row.wname, 30);
            w_.Blank();
            w_.Real(row.param);
            w_.Blank();
            w_.Real(row.varab);
            w_.Blank();
            if (v_ > 1)
                w_.FreeText(row.subset);
            w_.EndLine();
            if (v_ >= 6)
                w_.Line(row.hint);
        }
    }

    // The fields that close a system attribute line: written wcount, wftype and the function text
    // cut to kMaxFunctLength, matching Wcount, Int and Funct on the reading side.
    void Tail(const TAttrib& a) {
        w_.Int(WrittenWcount(a, v_));
        w_.Blank();
        w_.Int(a.wftype);
        w_.Blank();
        w_.FreeText(a.funct.substr(0, std::min<std::size_t>(a.funct.size(), kMaxFunctLength)));
        w_.EndLine();
    }

    // 10 system attributes before version 6 and kSystemAttributes after. Slots without an
    // attribute are written from a default TAttrib, so the reader always finds n entries.
    void WriteSystem() {
        const int n = v_ < 6 ? 10 : kSystemAttributes;
        const TEntityType& type = net_.SystemDef.Classs[1];
        for (int q = 1; q <= n; ++q) {
            const TAttrib blank;
            const TAttrib& a = type.Attribute(q) ? *type.Attribute(q) : blank;
            // SystemValues is indexed from 0, while attributes are numbered from 1.
            const double value = net_.SystemValues[static_cast<std::size_t>(q - 1)];
            const char letter = WrittenLetter(a.aformat, v_);
            // Version 1 lines carry no alias or format letter; only real and integer values keep
            // their number, others write 0.
            if (v_ == 1) {
                Name30(a.atname);
                w_.Blank();
                w_.Real(a.aformat == 'R' || a.aformat == 'I' ? value : 0.0);
                w_.Blank();
                w_.Blank(8);
                w_.Blank();
                Tail(a);
                WriteRows(a);
                continue;
            }
            Name30(a.atname);
            Alias10(a.Alias);
            switch (letter) {
            case 'I':
                // ReadSystem skips one character after the name, reads a single letter, then skips
                // blanks before the value. A blank on each side of the letter keeps that layout
                // for every format.
                w_.Raw(" I ");
                w_.Real(value);
                if (v_ < 8)
                    w_.Blank();
                w_.Blank(8);
                w_.Blank();
                break;
            case 'C': {
                w_.Raw(" C ");
                const std::string code = CodeToText(value);
                // Padded to 6 or 8 characters, the widths ReadSystem reads for a category value in
                // each version.
                w_.Text(code, v_ < 6 ? 6 : 8);
                w_.Blank();
                w_.Blank(8);
                w_.Blank(v_ >= 8 ? 15 : 1);
                break;
            }
            case 'D':
            case 'T':
            case 'X': {
                w_.Blank();
                w_.Raw(std::string(1, letter));
                w_.Blank();
                const std::string date = FormatDateText(value, KindOfLetter(letter));
                // Padded to 20 characters, the width ReadSystem reads for a date value.
                w_.Text(date, 20);
                w_.Blank();
                w_.Blank(8);
                w_.Blank(v_ >= 8 ? 3 : 1);
                break;
            }
            case 'S': {
                w_.Raw(" S ");
                const TStringList& strings = net_.SystemStrings;
                // A string value is taken from SystemStrings at the attribute's stringloc; a
                // stringloc past the list writes an empty field.
                const std::string text =
                    a.stringloc < strings.size() ? strings[a.stringloc].str() : std::string();
                w_.Text(text, 30);
                w_.Blank(2);
                break;
            }
            default: {
                // Dates (3, 4) and strings (before 8) are written as reals of value 0; a date's
                // line has one blank fewer before its value than the others.
                const bool numeric = a.aformat == 'R' || a.aformat == 'I';
                w_.Blank(a.IsDate() && v_ < 5 ? 1 : 2);
                w_.Real(numeric ? value : 0.0);
                w_.Blank();
                w_.Blank(8);
                w_.Blank();
                break;
            }
            }
            Tail(a);
            WriteRows(a);
        }
    }

    // Writes every one of kEntityTypes types, type 0 always under the name "Undefined". From
    // version 7 an arrow adds 1000 to the shape, which ReadSchema subtracts again; for example,
    // shape 3 with an arrow is written as 1003. Before version 7 the shape is capped at 10, and
    // before version 6 the colour is capped at 10.
    void WriteSchema(const TEntityClass& c) {
        for (int t = 0; t < kEntityTypes; ++t) {
            const TEntityType& type = c.Classs[static_cast<std::size_t>(t)];
            Name30(t == 0 ? std::string("Undefined") : type.ename);
            Alias10(type.Alias);
            int shape = type.shape;
            if (v_ < 7)
                shape = std::min(shape, 10);
            if (v_ >= 7 && type.hasarrow)
                shape += 1000;
            const int count = WrittenCount(type);
            w_.Blank();
            w_.Int(shape);
            w_.Blank();
            w_.Int(v_ < 6 ? std::min(type.ecolor, 10) : type.ecolor);
            w_.Blank();
            w_.Int(count);
            if (v_ <= 5)
                w_.Blank(9);
            w_.EndLine();
            // From version 8 a second line holds pielist entries 1..10; the reader maps entries
            // outside 0..kMaxAttributes to 0.
            if (v_ >= 8) {
                for (int i = 1; i <= 10; ++i) {
                    w_.Blank();
                    w_.Int(type.pielist[static_cast<std::size_t>(i)]);
                }
                w_.EndLine();
            }
            for (int i = 1; i <= count; ++i) {
                const TAttrib blank;
                const TAttrib& a = type.Attribute(i) ? *type.Attribute(i) : blank;
                Name30(a.atname);
                // A version 1 attribute line has no alias or format letter, and ReadSchema sets
                // its format to 'R'.
                if (v_ == 1) {
                    w_.Blank();
                    w_.Int(WrittenWcount(a, v_));
                    w_.Blank();
                    w_.Blank(8);
                    w_.Blank();
                    w_.Int(a.wftype);
                    w_.Blank();
                    w_.FreeText(a.funct.substr(0, std::min<std::size_t>(a.funct.size(), kMaxFunctLength)));
                    w_.EndLine();
                } else {
                    Alias10(a.Alias);
                    w_.Blank();
                    w_.Int(WrittenWcount(a, v_));
                    w_.Blank();
                    w_.Raw(std::string(1, WrittenLetter(a.aformat, v_)));
                    w_.Blank();
                    w_.Int(a.wftype);
                    w_.Blank();
                    w_.FreeText(a.funct.substr(0, std::min<std::size_t>(a.funct.size(), kMaxFunctLength)));
                    w_.EndLine();
                }
                WriteRows(a);
            }
        }
    }

    // The attribute count of a type as this version writes it.
    int WrittenCount(const TEntityType& type) const {
        // Every section that writes values of a type uses this count: atcount clamped to
        // 0..kMaxAttributes, and to at most 10 before version 6.
        const int count = std::clamp(type.atcount, 0, kMaxAttributes);
        return v_ < 6 ? std::min(count, 10) : count;
    }

    // Covers the same leading named types as ReadRanges. Each type writes an andor flag line and
    // then one line per attribute: "0" when no range is set, otherwise "1" and the two bounds.
    // Bounds are code texts, six date parts each, two strings joined by "&&", or two reals.
    void WriteRanges(const TEntityClass& c) {
        const int k = LeadingNamedTypes(c);
        for (int t = 1; t <= k; ++t) {
            const TEntityType& type = c.Classs[static_cast<std::size_t>(t)];
            w_.Flag(type.andor);
            w_.EndLine();
            const int count = v_ <= 5 ? std::min(WrittenCount(type), 10) : WrittenCount(type);
            for (int i = 1; i <= count; ++i) {
                const TAttrib* a = type.Attribute(i);
                if (a == nullptr || !a->rangeset) {
                    w_.Line("0");
                    continue;
                }
                w_.Raw("1");
                const char letter = WrittenLetter(a->aformat, v_);
                if (letter == 'C') {
                    w_.Blank();
                    w_.Text(CodeToText(a->brange), 8);
                    w_.Blank();
                    w_.Text(CodeToText(a->trange), 8);
                } else if (IsDateLetter(letter)) {
                    for (double bound : {a->brange, a->trange}) {
                        const MyDateTime d = DoubleToDate(bound);
                        for (int part :
                             {int{d.Year}, int{d.Month}, int{d.Day}, int{d.Hour}, int{d.Min}, int{d.Sec}}) {
                            w_.Blank();
                            w_.Int(part);
                        }
                    }
                } else if (letter == 'S') {
                    w_.Blank();
                    w_.FreeText(a->brangestr);
                    w_.Raw("&&");
                    w_.FreeText(a->trangestr);
                } else {
                    for (double bound : {a->brange, a->trange}) {
                        w_.Blank();
                        // A zero bound is written as the text "0.0" rather than through Real.
                        if (bound == 0) {
                            w_.Raw("0.0");
                        } else {
                            w_.Real(bound);
                        }
                    }
                }
                w_.EndLine();
            }
        }
    }

    // n value lines of an element of `type` (values and strings by attribute).
    void WriteValues(const TEntityType& type, int n, const double* values, int valueCount,
                     const TStringList& strings) {
        // Writes exactly n lines, matching the count on the record line. Positions past the
        // element's stored values write 0, and a missing attribute is treated as 'R'.
        for (int i = 1; i <= n; ++i) {
            const TAttrib* a = type.Attribute(i);
            const char letter = a ? a->aformat : 'R';
            const double value = (values != nullptr && i <= valueCount) ? values[i - 1] : 0.0;
            std::string_view text;
            if (a != nullptr && a->IsString() && a->stringloc < strings.size())
                text = strings[a->stringloc].view();
            WriteValueLine(w_, letter, v_, a, value, text);
        }
    }

    // The record mark is " TRUE " before version 6 and "1 " after. The reader's RecordMark expects
    // the same form, and the terminator lines use FALSE or 0 to match.
    void Mark() {
        if (v_ < 6) {
            w_.Raw(" TRUE ");
        } else {
            w_.Raw("1 ");
        }
    }

    // Values are separated by single blanks, with none before the first or after the last.
    void Ints(std::initializer_list<std::int64_t> values) {
        bool first = true;
        for (std::int64_t x : values) {
            if (!first)
                w_.Blank();
            w_.Int(x);
            first = false;
        }
    }

    // Starts with the kEndOfApplication line that SeekEndOfApplication looks for. Drawn nodes are
    // renumbered 1, 2, ... in table order. Link records, display records and the polygon search
    // refer to nodes by these serials, so the node pass must come first.
    void WriteNetworkPart() {
        w_.Line(kEndOfApplication);
        const TEntityClass& nodes = net_.NodeDef;
        const TEntityClass& links = net_.LinkDef;

        // Nodes, renumbered in writing order.
        if (v_ >= 6) {
            // From version 6 a template node record with serial -1 comes first; the reader sends
            // it to InitialNode instead of the table.
            const TNode& t = net_.InitialNode;
            const int n = WrittenCount(nodes.TypeOf(t.NType));
            w_.Raw("1 0 0 1 -1 ");
            Ints({t.NType, n});
            if (v_ >= 8)
                w_.Raw(" 0 0 0");
            w_.EndLine();
            w_.Line(t.alabel);
            WriteValues(nodes.TypeOf(t.NType), n, t.NValue.get(), t.ValueCount(), t.AttString);
        }
        std::int32_t serial = 0;
        // The history observer is told before any node's snumb is overwritten.
        if (THistoryObserver* observer = net_.History.Observer())
            observer->Renumbering();
        net_.Hash.ForEachNode([&](TNode& node) {
            if (!node.IsDrawnN)
                return;
            // Only drawn nodes get new serials, and only they are written.
            node.snumb = ++serial;
            const TEntityType& type = nodes.TypeOf(node.NType);
            const int n = WrittenCount(type);
            Mark();
            Ints({node.x_cent, node.y_cent, node.Layer, node.snumb, node.NType, n, node.long_, node.lat,
                  node.elev});
            w_.EndLine();
            w_.Line(node.alabel);
            WriteValues(type, n, node.NValue.get(), node.ValueCount(), node.AttString);
        });
        // The reader ends the node loop on the first field, FALSE or 0, and skips the rest of the
        // line.
        w_.Line(v_ <= 5 ? "FALSE 0 0 0 0 0 0" : (v_ <= 7 ? "0 0 0 0 0 0 0" : "0 0 0 0 0 0 0 0 0 0"));

        // Links, from their A node.
        if (v_ >= 6) {
            const TLinkValues& t = net_.InitialLink;
            const int n = WrittenCount(links.TypeOf(t.LType));
            // The template link is marked by end serials -1 -1. Its zero coordinates bypass the
            // plane check on read, and its shape count is 0.
            w_.Raw("1 0 0 0 0 ");
            w_.Int(t.LType);
            w_.Raw(" -1 -1 ");
            w_.Int(n);
            w_.Raw(" 0");
            w_.EndLine();
            w_.Line(t.alabel);
            WriteValues(links.TypeOf(t.LType), n, t.LValue.get(), t.ValueCount(), t.AttString);
        }
        ForEachDrawnLink([&](const TLinkValues& link) {
            const TEntityType& type = links.TypeOf(link.LType);
            const int n = WrittenCount(type);
            // Only drawn shape points are written, and the shape count on the record line counts
            // just these.
            std::vector<const TShapePoint*> shape;
            for (const TShapePoint* sp : link.ShapePoints) {
                if (sp->IsDrawnN)
                    shape.push_back(sp);
            }
            Mark();
            Ints({link.AEnd->x_cent, link.AEnd->y_cent, link.BEnd->x_cent, link.BEnd->y_cent, link.LType,
                  link.AEnd->snumb, link.BEnd->snumb, n});
            if (v_ >= 6) {
                w_.Blank();
                w_.Int(static_cast<std::int64_t>(shape.size()));
            }
            w_.EndLine();
            if (v_ >= 8) {
                w_.Line(link.alabel);
            } else {
                // Before version 8 the link label is cut to kMaxNameLength.
                w_.Line(CutText(link.alabel, kMaxNameLength));
            }
            WriteValues(type, n, link.LValue.get(), link.ValueCount(), link.AttString);
            if (v_ >= 6) {
                for (const TShapePoint* sp : shape) {
                    if (v_ >= 8) {
                        Ints({sp->x_cent, sp->y_cent, sp->long_, sp->lat, sp->elev});
                    } else {
                        Ints({sp->x_cent, sp->y_cent});
                    }
                    w_.EndLine();
                }
            }
        });
        w_.Line(v_ <= 5 ? "FALSE 0 0 0 0 0 0 0 0" : "0 0 0 0 0 0 0 0 0 0");
        if (v_ < 4)
            return;

        // Extents and the polygon search.
        Ints({window_.XMax, window_.XMin, window_.YMax, window_.YMin});
        w_.EndLine();
        if (v_ >= 5) {
            if (v_ >= 8) {
                w_.Line(window_.PolygonSearchString);
            } else {
                w_.Line(CutText(window_.PolygonSearchString, kMaxNameLength));
            }
            // Written by the node's new serial and position, or as zeros when there is no node or
            // it is not drawn. The reader looks a node up only for a positive serial.
            const TNode* s = window_.PolygonSearchNode;
            if (s != nullptr && s->IsDrawnN) {
                Ints({s->snumb, s->x_cent, s->y_cent});
            } else {
                Ints({0, 0, 0});
            }
            for (bool f : {window_.PolygonSearchbyNode, window_.PolygonSearchbyLink,
                           window_.PolygonSearchOutside, window_.PolygonSearch2Ends}) {
                w_.Blank();
                w_.Flag(f);
            }
            w_.EndLine();
        }

        // Node display and polygon records.
        if (v_ >= 6 && NodeNeedsDisplayRecord(net_.InitialNode))
            WriteNodeDisplay(net_.InitialNode, true);
        net_.Hash.ForEachNode([&](TNode& node) {
            if (node.IsDrawnN && NodeNeedsDisplayRecord(node))
                WriteNodeDisplay(node, false);
        });
        // The terminator's first field is 0, which ends ReadNodeDisplay.
        w_.Line(v_ <= 6 ? "0 0 0 0 0 0 0 0 0 0 0"
                        : (v_ == 7 ? "0 0 0 0 0 0 0 0 0 0 0 0 0 0" : "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"));

        // Link display records.
        if (v_ >= 6 && LinkNeedsDisplayRecord(net_.InitialLink))
            WriteLinkDisplay(net_.InitialLink, true);
        ForEachDrawnLink([&](const TLinkValues& link) {
            if (LinkNeedsDisplayRecord(link))
                WriteLinkDisplay(link, false);
        });
        // Version 9 writes no terminator for link display; ReadLinkDisplay accepts the end of the
        // data there instead.
        if (v_ <= 6) {
            w_.Line("0 0 0 0 0 0 0 0 0");
        } else if (v_ == 7) {
            w_.Line("0 0 0 0 0 0 0 0 0 0 0 0 0");
        } else if (v_ == 8) {
            w_.Line("0 0 0 0 0 0 0 0 0 0 0 0 0 0");
        }
    }

    // Visits each drawn link once, from its A half, while walking drawn nodes in table order. Both
    // link passes use it, so link display records follow the same order as link records.
    template <class F> void ForEachDrawnLink(F&& f) {
        net_.Hash.ForEachNode([&](TNode& node) {
            if (!node.IsDrawnN)
                return;
            for (const TLink* half : node.LinkList) {
                if (half->IsAEnd() && half->LinkData->IsDrawnL)
                    f(*half->LinkData);
            }
        });
    }

    // The text "&&" counts as no notes.
    static bool HasNotes(const TText& notes) { return !notes.empty() && notes.view() != "&&"; }

    // Notes, offsets, the feature flag and the bitmap count only from version 7, since older
    // records cannot hold them.
    bool NodeNeedsDisplayRecord(const TNode& n) const {
        if (n.Font != 0 || n.Place != 0 || n.selectlabel[0] != 0 || n.selectlabel[1] != 0 || n.Suppress)
            return true;
        if (!n.MyPolygonList.IsEmpty())
            return true;
        return v_ >= 7 && (HasNotes(n.notes) || n.XOffset != 0 || n.YOffset != 0 || n.IsFeature ||
                           n.BitmapOverride != 0);
    }

    bool LinkNeedsDisplayRecord(const TLinkValues& l) const {
        if (l.Font != 0 || l.Place != 0 || l.selectlabel[0] != 0 || l.selectlabel[1] != 0 || l.Suppress)
            return true;
        return v_ >= 7 && (HasNotes(l.notes) || l.XOffset != 0 || l.YOffset != 0 || l.IsFeature ||
                           l.BitmapOverride != 0);
    }

    // Before version 6, polygon styles above 10 are written as 10.
    int PolygonStyleForWrite(int style) const { return v_ < 6 ? std::min(style, 10) : style; }

    // Notes flag, offsets and bitmap from version 7, then the feature flag from version 8: the
    // same order ReadDisplayTail reads.
    void DisplayTail(bool hasNotes, int xoff, int yoff, int bitmap, bool feature) {
        if (v_ >= 7) {
            w_.Blank();
            Ints({hasNotes ? 1 : 0, xoff, yoff, bitmap});
        }
        if (v_ >= 8) {
            w_.Blank();
            w_.Flag(feature);
        }
    }

    // Drawn nodes are always vertices. Drawn shape points are vertices only from version 7 and
    // only when their link is drawn, since older vertex lines cannot name a shape point. A
    // template record uses serial -1 at position 0 0.
    void WriteNodeDisplay(const TNode& n, bool isTemplate) {
        const bool withShape = v_ >= 7;
        std::vector<const TNetworkPoint*> vertices;
        for (const TNetworkPoint* p : n.MyPolygonList) {
            if (!p->IsDrawnN)
                continue;
            if (const TShapePoint* sp = p->AsShapePoint()) {
                if (withShape && sp->MyLink != nullptr && sp->MyLink->IsDrawnL)
                    vertices.push_back(p);
            } else {
                vertices.push_back(p);
            }
        }
        if (isTemplate) {
            Ints({-1, 0, 0});
        } else {
            Ints({n.snumb, n.x_cent, n.y_cent});
        }
        w_.Blank();
        Ints({n.Font, n.Place, LabelCodeForWrite(n.selectlabel[0], v_),
              LabelCodeForWrite(n.selectlabel[1], v_), n.Suppress ? 1 : 0,
              PolygonStyleForWrite(n.PolygonStyle), static_cast<std::int64_t>(vertices.size())});
        const bool notes = HasNotes(n.notes);
        DisplayTail(notes, n.XOffset, n.YOffset, n.BitmapOverride, n.IsFeature);
        w_.EndLine();
        for (const TNetworkPoint* p : vertices) {
            if (const TShapePoint* sp = p->AsShapePoint()) {
                const TLinkValues& l = *sp->MyLink;
                // The position in the link's shape point list. ReadVertex uses this index to pick
                // the shape point of the link joining the two end serials.
                const std::int64_t index = l.ShapePoints.find(const_cast<TShapePoint*>(sp));
                // The leading 0 in the serial field tells ReadVertex that a shape point follows
                // rather than a node.
                w_.Raw("0 ");
                Ints({sp->x_cent, sp->y_cent, l.AEnd->snumb, l.BEnd->snumb, index, l.AEnd->x_cent,
                      l.AEnd->y_cent, l.BEnd->x_cent, l.BEnd->y_cent});
            } else {
                const TNode* vn = p->AsNode();
                Ints({vn->snumb, vn->x_cent, vn->y_cent});
                // From version 7 every vertex line has ten fields, so a node vertex is padded with
                // seven zeros.
                if (v_ >= 7)
                    w_.Raw(" 0 0 0 0 0 0 0");
            }
            w_.EndLine();
        }
        if (v_ >= 7 && notes)
            w_.Line(n.notes);
    }

    // A link is named by its A and B serials and A's position, and the template by "-1 -1 0 0". No
    // polygon fields follow.
    void WriteLinkDisplay(const TLinkValues& l, bool isTemplate) {
        if (isTemplate) {
            w_.Raw("-1 -1 0 0");
        } else {
            Ints({l.AEnd->snumb, l.BEnd->snumb, l.AEnd->x_cent, l.AEnd->y_cent});
        }
        w_.Blank();
        Ints({l.Font, l.Place, LabelCodeForWrite(l.selectlabel[0], v_),
              LabelCodeForWrite(l.selectlabel[1], v_), l.Suppress ? 1 : 0});
        const bool notes = HasNotes(l.notes);
        DisplayTail(notes, l.XOffset, l.YOffset, l.BitmapOverride, l.IsFeature);
        w_.EndLine();
        if (v_ >= 7 && notes)
            w_.Line(l.notes);
    }

    // Not const: writing overwrites each drawn node's snumb.
    TNetwork& net_;
    const TWindowSettings& window_;
    int v_;
    TFileWriter w_;
};

// ---------------------------------------------------------------------------------------------
// Reading

class NetworkReader {
public:
    // append_ makes template display records held for ApplyTemplates instead of applied, and
    // leaves the window's polygon search alone.
    NetworkReader(TFileReader reader, TNetwork& net, TWindowSettings& window, bool append)
        : r_(std::move(reader)), net_(net), window_(window), append_(append) {}

    // Reads the header; returns the version or stops.
    int Header() {
        // Only the first 30 characters are compared, and the match must be exact; for example,
        // "ZAN 1.05" gives version 5. Every later step depends on v_, so this must run before
        // anything else.
        std::string line;
        if (!r_.ReadLine(line))
            throw ReadStop{kFileFormatError};
        if (line.size() > 30)
            line.resize(30);
        const int v = VersionOfHeader(line);
        if (v == 0)
            throw ReadStop{kFileFormatError};
        v_ = v;
        return v;
    }

    // Follows the same order as NetworkWriter::Write. Any settings reader returning false stops
    // with a format error. Anything between the last section and the end-of-application line is
    // skipped.
    void ApplicationPart() {
        ReadSystem(false);
        ReadSchema(net_.NodeDef);
        ReadSchema(net_.LinkDef);
        if (v_ >= 4) {
            if (!ReadLabelSettings(r_, window_, v_))
                Fail();
            if (!ReadWidthSettings(r_, window_, v_))
                Fail();
            if (!ReadDisplaySettings(r_, window_, v_))
                Fail();
            ReadRanges(net_.NodeDef);
            ReadRanges(net_.LinkDef);
        }
        if (v_ >= 5 && !ReadLayers(r_, window_, v_))
            Fail();
        if (v_ >= 6 && !ReadBackgrounds(r_, window_, v_))
            Fail();
        if (v_ >= 8 && !ReadGeoParameters(r_, window_, v_))
            Fail();
        if (v_ >= 7 && !ReadDescriptionBox(r_, window_, v_))
            Fail();
        if (v_ == 9 && !ReadExtractSettings(r_, window_, v_))
            Fail();
        SeekEndOfApplication();
    }

    // For Append: the system values only, then everything up to the end of the application part.
    void ApplicationPartForAppend() {
        // The schema lines are skipped by SeekEndOfApplication, so the scratch network keeps the
        // duplicated schemas of the window's network.
        ReadSystem(true);
        SeekEndOfApplication();
    }

    // The element sections a version holds. Only the link display section of version 9 may end with
    // the data; any other section that the data ends in, or before, makes the file a damaged one.
    void NetworkPart(std::int32_t serialShift) {
        // serialShift is added to every positive serial, so an appended file's nodes are numbered
        // after the existing ones. Files before version 4 end after the link records.
        shift_ = serialShift;
        ReadNodesAndLinks();
        if (v_ < 4)
            return;
        ReadExtents();
        if (v_ >= 5)
            ReadPolygonSearch();
        ReadNodeDisplay();
        ReadLinkDisplay();
    }

    const std::array<double, kSystemAttributes>& AppendedSystemValues() const { return systemValues_; }
    int AppendedSystemCount() const { return systemCount_; }
    int Redundant() const { return redundant_; }
    int Looped() const { return looped_; }
    std::int32_t LargestSerial() const { return largestSerial_; }
    bool HaveFileExtents() const { return haveExtents_; }
    TRect FileExtents() const { return fileExtents_; }

private:
    // Every typed read below goes through Fail, so a short or malformed field ends the whole read
    // with a format error.
    [[noreturn]] static void Fail() { throw ReadStop{kFileFormatError}; }

    std::int32_t Int() {
        std::int32_t v = 0;
        if (!r_.ReadInt(v))
            Fail();
        return v;
    }
    double Real() {
        double v = 0;
        if (!r_.ReadReal(v))
            Fail();
        return v;
    }
    // Adds the plane check to Int; used for shape points and vertices, whose positions are never
    // template zeros.
    std::int32_t Coordinate() {
        const std::int32_t v = Int();
        if (!InPlane(v))
            Fail();
        return v;
    }
    std::int32_t Count() {
        const std::int32_t v = Int();
        if (v < 0)
            Fail();
        return v;
    }
    std::string Line() {
        std::string line;
        if (!r_.ReadLine(line))
            Fail();
        return line;
    }
    // A view into the reader's text. It stays valid because the reading side releases text only up
    // to the end of a batch it has finished inserting.
    std::string_view LineView() {
        std::string_view line;
        if (!r_.ReadLineView(line))
            Fail();
        return line;
    }
    // Blanks are skipped before the free text; text longer than kMaxFunctLength is cut.
    std::string Funct() {
        r_.SkipBlank();
        std::string f = r_.ReadFreeText();
        if (f.size() > kMaxFunctLength)
            f.resize(kMaxFunctLength);
        return f;
    }

    // Compares the first 30 characters of each line, trimmed of trailing spaces. Reaching the end
    // of the data without the line fails the read.
    void SeekEndOfApplication() {
        std::string line;
        while (r_.ReadLine(line)) {
            if (TrimRight(line.substr(0, 30)) == kEndOfApplication)
                return;
        }
        Fail();
    }

    // Worksheet rows 0..rows of an attribute just read.
    void ReadRows(TAttrib& a, int rowsInFile) {
        // Every row present in the file is read, to keep the position, but only rows up to
        // a.wcount are kept. For example, a category with 10 rows in the file keeps rows 0..8,
        // since wcount is capped at 8.
        a.WorkSheet = std::make_unique<TWorkSheet>();
        for (int r = 0; r <= rowsInFile; ++r) {
            TWorkDef row;
            row.wname = TrimRight(r_.ReadText(30));
            row.param = Real();
            row.varab = Real();
            if (v_ > 1) {
                r_.SkipBlank();
                row.subset = TrimRight(r_.ReadText(30));
            }
            r_.SkipLine();
            if (v_ >= 6)
                row.hint = Line();
            if (r <= a.wcount)
                a.WorkSheet->WorkDef[static_cast<std::size_t>(r)] = row;
        }
    }

    // The worksheet variable count of an attribute line; a category keeps at most 8.
    int Wcount(TAttrib& a) {
        // Returns the count as written, which decides how many rows to read, while a.wcount stores
        // the capped value. For example, a category with 10 keeps wcount 8.
        const std::int32_t w = Int();
        if (w < 0 || w > 10)
            Fail();
        a.wcount = (a.aformat == 'C') ? std::min(w, 8) : w;
        return w;
    }

    // With valuesOnly (append), each line is still read in full to keep the position, but only
    // systemValues_ is filled. Otherwise the system schema, SystemValues and SystemStrings are
    // replaced. String values get 0 as their number, and strings are kept only for the leading
    // named attributes.
    void ReadSystem(bool valuesOnly) {
        const int n = v_ < 6 ? 10 : kSystemAttributes;
        systemCount_ = n;
        TEntityType& type = net_.SystemDef.Classs[1];
        std::vector<std::pair<int, std::string>> strings; // (attribute, text) of string entries
        for (int q = 1; q <= n; ++q) {
            TAttrib a;
            double value = 0;
            std::string text;
            a.atname = TrimRight(r_.ReadText(30));
            if (v_ == 9)
                a.SetAlias(TrimRight(r_.ReadText(10)));
            if (v_ == 1) {
                value = Real();
            } else {
                // After the name (and alias) comes one skipped character and then the format
                // letter. An unknown letter is read as 'R' here, whereas ReadSchema fails on it.
                r_.Skip(1);
                const std::string letter = r_.ReadText(1);
                const char c = letter.empty() ? ' ' : letter[0];
                a.aformat = (c == 'I' || c == 'C' || c == 'S' || IsDateLetter(c)) ? c : 'R';
                r_.SkipBlank();
                switch (a.aformat) {
                case 'C':
                    value = TextToCode(r_.ReadText(v_ < 6 ? 6 : 8));
                    break;
                case 'D':
                case 'T':
                case 'X':
                    value = DateToDouble(
                        ParseDateText(r_.ReadText(20), KindOfLetter(a.aformat), DefaultFileDate()));
                    break;
                case 'S':
                    text = TrimRight(r_.ReadText(30));
                    break;
                default:
                    value = Real();
                    break;
                }
            }
            const int rows = Wcount(a);
            a.wftype = Int();
            a.funct = Funct();
            if (rows > 0)
                ReadRows(a, (a.aformat == 'C' && v_ < 6) ? std::min(rows, 6) : rows);
            // An unnamed attribute is forced to 'R', so it never claims a string slot.
            if (a.atname.empty())
                a.aformat = 'R';
            systemValues_[static_cast<std::size_t>(q - 1)] = a.IsString() ? 0.0 : value;
            if (valuesOnly)
                continue;
            if (a.IsString())
                strings.emplace_back(q, text);
            net_.SystemValues[static_cast<std::size_t>(q - 1)] = a.IsString() ? 0.0 : value;
            *type.Attrib[static_cast<std::size_t>(q)] = std::move(a);
        }
        if (valuesOnly)
            return;
        // atcount becomes the number of leading named attributes; an unnamed slot ends the count
        // even if later slots have names.
        int named = 0;
        while (named < n && !type.Attribute(named + 1)->atname.empty())
            ++named;
        type.atcount = named;
        net_.SystemDef.ResetStringPosList();
        TStringList list;
        for (const auto& [q, text] : strings) {
            if (q <= named)
                list.push_back(TText(text));
        }
        net_.SystemStrings = std::move(list);
        // After ResetStringPosList, FitStrings brings the collected strings to the type's
        // numstrings.
        FitStrings(net_.SystemStrings, type.numstrings);
    }

    // Type 0's name is read but not stored, and spaces are removed from aliases. A shape of 1000
    // or more marks an arrow. An attribute count outside 0..kMaxAttributes or an unknown format
    // letter fails the read.
    void ReadSchema(TEntityClass& c) {
        for (int t = 0; t < kEntityTypes; ++t) {
            TEntityType& type = c.Classs[static_cast<std::size_t>(t)];
            const std::string name = TrimRight(r_.ReadText(30));
            std::string alias;
            if (v_ == 9)
                alias = TrimRight(r_.ReadText(10));
            if (t != 0)
                type.ename = name;
            type.Alias.clear();
            for (char ch : alias) {
                if (ch != ' ')
                    type.Alias += ch;
            }
            std::int32_t shape = Int();
            type.hasarrow = shape >= 1000;
            if (type.hasarrow)
                shape -= 1000;
            type.shape = shape;
            type.ecolor = Int();
            const std::int32_t count = Int();
            if (count < 0 || count > kMaxAttributes)
                Fail();
            type.atcount = count;
            r_.SkipLine();
            if (v_ >= 8) {
                for (int i = 1; i <= 10; ++i) {
                    const std::int32_t slice = Int();
                    type.pielist[static_cast<std::size_t>(i)] =
                        static_cast<std::uint8_t>(slice >= 0 && slice <= kMaxAttributes ? slice : 0);
                }
                r_.SkipLine();
            }
            for (int i = 1; i <= count; ++i) {
                TAttrib a;
                a.atname = TrimRight(r_.ReadText(30));
                int rows = 0;
                if (v_ == 1) {
                    a.aformat = 'R';
                    rows = Wcount(a);
                    a.wftype = Int();
                } else {
                    if (v_ == 9)
                        a.SetAlias(TrimRight(r_.ReadText(10)));
                    const std::int32_t w = Int();
                    if (w < 0 || w > 10)
                        Fail();
                    r_.SkipBlank();
                    const std::string letter = r_.ReadText(1);
                    const char ch = letter.empty() ? ' ' : letter[0];
                    if (!(ch == 'R' || ch == 'I' || ch == 'C' || ch == 'S' || IsDateLetter(ch)))
                        Fail();
                    a.aformat = ch;
                    rows = w;
                    a.wcount = ch == 'C' ? std::min(w, 8) : w;
                    a.wftype = Int();
                }
                a.funct = Funct();
                if (rows > 0)
                    ReadRows(a, (a.aformat == 'C' && v_ < 6) ? std::min(rows, 6) : rows);
                type.Attrib[static_cast<std::size_t>(i)] = std::make_unique<TAttrib>(std::move(a));
            }
        }
        // String positions depend on the formats just read, so they are recomputed once all types
        // are in.
        c.ResetStringPosList();
    }

    // Covers the same leading named types as WriteRanges. EnsureAttribute creates slots the schema
    // lacks, so a range line always has an attribute to land on.
    void ReadRanges(TEntityClass& c) {
        const int k = LeadingNamedTypes(c);
        for (int t = 1; t <= k; ++t) {
            TEntityType& type = c.Classs[static_cast<std::size_t>(t)];
            type.andor = Int() != 0;
            r_.SkipLine();
            // Before version 6, at most 10 range lines per type, matching WriteRanges.
            const int count = v_ <= 5 ? std::min(type.atcount, 10) : type.atcount;
            for (int i = 1; i <= count; ++i) {
                TAttrib& a = type.EnsureAttribute(i);
                a.rangeset = Int() != 0;
                if (!a.rangeset) {
                    a.brange = a.trange = 0;
                    r_.SkipLine();
                    continue;
                }
                if (a.aformat == 'C') {
                    r_.SkipBlank();
                    a.brange = TextToCode(r_.ReadText(8));
                    r_.SkipBlank();
                    a.trange = TextToCode(r_.ReadText(8));
                } else if (IsDateLetter(a.aformat)) {
                    for (double* bound : {&a.brange, &a.trange}) {
                        MyDateTime d;
                        // The year is clamped to the 16-bit range and the other parts to 0..255;
                        // milliseconds are always 0.
                        d.Year = static_cast<std::int16_t>(std::clamp(Int(), -32768, 32767));
                        for (std::uint8_t* part : {&d.Month, &d.Day, &d.Hour, &d.Min, &d.Sec}) {
                            *part = static_cast<std::uint8_t>(std::clamp(Int(), 0, 255));
                        }
                        d.MSec = 0;
                        *bound = DateToDouble(d);
                    }
                } else if (a.aformat == 'S') {
                    r_.SkipBlank();
                    const std::string rest(r_.RestOfLine());
                    const std::size_t sep = rest.find("&&");
                    // The bounds are split at the first "&&", each at most 50 characters. For
                    // example, "abc&&xyz" gives "abc" and "xyz"; with no "&&", everything up to 50
                    // characters is the lower bound and the upper bound is empty.
                    a.brangestr = rest.substr(0, std::min<std::size_t>(sep, 50));
                    a.trangestr = sep == std::string::npos ? std::string() : rest.substr(sep + 2, 50);
                } else {
                    a.brange = Real();
                    a.trange = Real();
                }
                r_.SkipLine();
            }
        }
    }

    // The first field of a record: true for a record mark, false for a terminator.
    bool RecordMark() {
        // Before version 6 the mark is the word TRUE or FALSE; empty lines before it are skipped,
        // and any other word fails the read. From version 6 any nonzero integer marks a record.
        if (v_ < 6) {
            std::string token;
            // " TRUE" / "FALSE" as a trimmed token.
            std::string_view rest = r_.RestOfLine();
            while (rest.empty() && !r_.AtEnd()) {
                r_.SkipLine();
                rest = r_.RestOfLine();
            }
            const std::size_t start = rest.find_first_not_of(' ');
            if (start == std::string_view::npos)
                Fail();
            const std::size_t end = rest.find(' ', start);
            token = std::string(
                rest.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
            // Consumes the leading blanks and the word, so the next Int starts right after the
            // mark.
            r_.Skip(start + token.size());
            if (token == "TRUE")
                return true;
            if (token == "FALSE")
                return false;
            Fail();
        }
        const std::int32_t mark = Int();
        return mark != 0;
    }

    // Only positive serials are shifted; the template's -1 and the terminator's 0 keep their
    // meaning. For example, with shift 100, serial 5 becomes 105.
    std::int32_t Shifted(std::int32_t serial) const { return serial > 0 ? serial + shift_ : serial; }

    // Elements read from a file start with neutral display fields; display records set them.
    template <class Element> void ClearDisplay(Element& e) {
        // Display fields are reset because the table may hand back an element with earlier values;
        // ReadNodeDisplay and ReadLinkDisplay set them only for elements that have a record.
        e.Font = e.Place = 0;
        e.selectlabel = {0, 0};
        e.Suppress = e.IsFeature = false;
        e.XOffset = e.YOffset = 0;
        e.BitmapOverride = 0;
        e.notes = std::string_view();
        if constexpr (std::is_same_v<Element, TNode>)
            e.PolygonStyle = 0;
    }

    // ---- node and link records ----
    //
    // A large file spends most of its reading time in two kinds of work: turning text into numbers
    // and putting elements into the table. They run on two threads: a parser turns the node and link
    // records into batches of plain values, and the calling thread inserts them in file order.

    // What the parser makes of an element's name, values and strings, in its own arena: the
    // element takes them over as they are.
    struct ParsedData {
        TText name;               // cut to the longest name
        double* values = nullptr; // the type's number of values, those the file lacks 0
        TStringList strings;      // the type's number of strings
    };
    struct ParsedNode {
        std::int32_t x, y, layer, serial, type, lon, lat, elev;
        ParsedData data;
    };
    struct ParsedShape {
        std::int32_t x, y, lon, lat, elev;
    };
    struct ParsedLink {
        std::int32_t ax, ay, bx, by, type, aSerial, bSerial;
        ParsedData data;
        // shapes is the index of this link's first shape in its batch's shapes vector, and
        // shapeCount is how many follow it.
        std::uint32_t shapes, shapeCount;
    };
    struct Batch {
        std::vector<ParsedNode> nodes;
        std::vector<ParsedLink> links;
        std::vector<ParsedShape> shapes;
        std::size_t textEnd = 0; // where the parser stood when it handed the batch over
        bool last = false;
    };
    // A batch is handed over every 4096 node or link records. At most 4 batches wait in the queue,
    // so the parser is never more than that far ahead and memory stays bounded.
    static constexpr std::size_t kBatchRecords = 4096;
    static constexpr std::size_t kQueuedBatches = 4;

    // The name and the n value lines of an element, the first min(n, D) values kept (a string value
    // as text), into the parser's arena.
    void ParseData(const TEntityType& type, std::string_view name, int n, ParsedData& data) {
        // The values array has atcount entries, zero-filled. All n lines are consumed, but lines
        // past atcount are dropped. String values fill the string slots in order, and slots left
        // over stay empty.
        data.name.AssignIn(parsed_, CutText(name, kMaxNameLength));
        const int D = type.atcount;
        if (D > 0) {
            data.values = parsed_.AllocateArray<double>(static_cast<std::size_t>(D));
            std::fill_n(data.values, D, 0.0);
        }
        const auto numstrings = static_cast<std::uint32_t>(type.numstrings);
        if (numstrings > 0) {
            data.strings.UseStorage(parsed_, numstrings);
            data.strings.resize(numstrings);
        }
        std::uint32_t strings = 0;
        std::string text;
        for (int i = 1; i <= n; ++i) {
            const std::string_view line = LineView();
            if (i > D)
                continue;
            double& value = data.values[i - 1];
            const TAttrib* a = type.Attribute(i);
            // When the file holds more values than the type has attributes, every kept value is
            // read as a real. For example, with 3 attributes and n = 5, five lines are read, the
            // first three parsed as reals and the last two dropped.
            const char letter = (D < n || a == nullptr) ? 'R' : a->aformat;
            if (letter == 'R' || letter == 'I') {
                value = ParseValueReal(line);
                continue;
            }
            if (letter == 'S') {
                if (strings < numstrings)
                    data.strings[strings++].AssignIn(parsed_, line.substr(0, v_ >= 8 ? kMaxStringValue : 30));
                continue;
            }
            ReadValueLine(line, letter, v_, value, text);
        }
    }

    // A template element takes copies of its name, values and strings, which outlive the table.
    static void TakeTemplateData(const ParsedData& data, const TEntityType& type, TText& name, double* values,
                                 std::int32_t valueCount, TStringList& strings) {
        // Copies min(valueCount, atcount) values, then fits the strings to the type's numstrings.
        name = data.name.view();
        if (values != nullptr && data.values != nullptr)
            std::copy_n(data.values, std::min(valueCount, type.atcount), values);
        strings = data.strings;
        FitStrings(strings, type.numstrings);
    }

    // A table element takes the parsed data over.
    template <class Element>
    static void TakeData(ParsedData& data, const TEntityType& type, Element& e, TValueArray& values) {
        // The element takes over the arena memory rather than copying it; ValueSize is 8 bytes per
        // attribute of the type.
        e.alabel = std::move(data.name);
        if (data.values != nullptr) {
            values.UseArenaArray(data.values);
            e.ValueSize = static_cast<std::int16_t>(8 * type.atcount);
        }
        e.AttString = std::move(data.strings);
    }

    // The parser's side: node records, then link records, in batches.
    void ParseRecords() {
        // Runs on the parser thread. It reads node records up to their terminator, then link
        // records up to theirs, handing over a batch whenever one is full and a last batch at the
        // end. The end of data before a terminator fails. Type numbers outside
        // 0..LeadingNamedTypes become 0.
        std::unique_ptr<Batch> batch;
        auto hand = [&](bool last) {
            batch->last = last;
            batch->textEnd = r_.Position();
            // Enqueue returns false only after the reading side set stopParsing_, so the parser
            // unwinds instead of parsing further.
            if (!Enqueue(std::move(batch)))
                throw ReadStop{kFileOK}; // the reading side stopped
            batch = std::make_unique<Batch>();
        };
        try {
            batch = std::make_unique<Batch>();
            const TEntityClass& nodes = net_.NodeDef;
            const int kn = LeadingNamedTypes(nodes);
            while (true) {
                if (r_.AtEnd())
                    Fail();
                if (!RecordMark()) {
                    r_.SkipLine();
                    break;
                }
                ParsedNode p{};
                p.x = Int();
                p.y = Int();
                p.layer = Int();
                p.serial = Int();
                p.type = Int();
                const std::int32_t n = Count();
                if (v_ >= 8) {
                    p.lon = Int();
                    p.lat = Int();
                    p.elev = Int();
                }
                r_.SkipLine();
                if (p.type < 0 || p.type > kn)
                    p.type = 0;
                // The template node exists only from version 6; in older files a serial of -1 is
                // an ordinary node.
                const bool isTemplate = p.serial == -1 && v_ >= 6;
                if (!isTemplate && (!InPlane(p.x) || !InPlane(p.y)))
                    Fail();
                ParseData(nodes.TypeOf(p.type), LineView(), n, p.data);
                batch->nodes.push_back(std::move(p));
                if (batch->nodes.size() >= kBatchRecords)
                    hand(false);
            }
            const TEntityClass& links = net_.LinkDef;
            const int kl = LeadingNamedTypes(links);
            while (true) {
                if (r_.AtEnd())
                    Fail();
                if (!RecordMark()) {
                    r_.SkipLine();
                    break;
                }
                ParsedLink p{};
                p.ax = Int();
                p.ay = Int();
                p.bx = Int();
                p.by = Int();
                p.type = Int();
                p.aSerial = Int();
                p.bSerial = Int();
                const std::int32_t n = Count();
                std::int32_t shapes = 0;
                if (v_ >= 6)
                    shapes = Count();
                r_.SkipLine();
                if (p.type < 0 || p.type > kl)
                    p.type = 0;
                const bool isTemplate = p.aSerial == -1 && p.bSerial == -1;
                if (!isTemplate && (!InPlane(p.ax) || !InPlane(p.ay) || !InPlane(p.bx) || !InPlane(p.by)))
                    Fail();
                ParseData(links.TypeOf(p.type), LineView(), n, p.data);
                p.shapes = static_cast<std::uint32_t>(batch->shapes.size());
                // The shape lines of a template link are consumed and dropped.
                for (std::int32_t s = 0; s < shapes; ++s) {
                    if (isTemplate) {
                        LineView();
                        continue;
                    }
                    ParsedShape sp{};
                    sp.x = Coordinate();
                    sp.y = Coordinate();
                    if (v_ >= 8) {
                        sp.lon = Int();
                        sp.lat = Int();
                        sp.elev = Int();
                    }
                    r_.SkipLine();
                    batch->shapes.push_back(sp);
                }
                p.shapeCount = static_cast<std::uint32_t>(batch->shapes.size()) - p.shapes;
                batch->links.push_back(std::move(p));
                if (batch->links.size() >= kBatchRecords)
                    hand(false);
            }
            hand(true);
        } catch (const ReadStop& stop) {
            // The records parsed before the failure still go in first, so that a failure of theirs
            // (the table running out of room) is the one reported, as it comes first in the file.
            if (stop.code != kFileOK && batch && (!batch->nodes.empty() || !batch->links.empty()))
                Enqueue(std::move(batch));
            // Reached after a format error, a table failure passed back through a ReadStop, or an
            // ordered stop; the reading side learns of it only through an empty queue.
            ParserStopped(stop.code);
        } catch (const std::bad_alloc&) {
            ParserStopped(kFileOutOfMemory);
        } catch (...) {
            ParserStopped(kFileFormatError);
        }
    }

    // The parser ended without handing over a last batch: the reading side stops with `code` once
    // it has inserted what came before (kFileOK: the reading side asked it to stop).
    void ParserStopped(int code) noexcept {
        {
            std::lock_guard lock(queueMutex_);
            // kFileOK is stored as a format error, so an empty queue after the parser stopped
            // never reports success.
            parserError_ = code == kFileOK ? kFileFormatError : code;
            parserStopped_ = true;
        }
        queueChanged_.notify_all();
    }

    // Blocks while 4 batches are queued. It returns false once stopParsing_ is set, so a blocked
    // parser always wakes when the reading side quits.
    bool Enqueue(std::unique_ptr<Batch> batch) {
        std::unique_lock lock(queueMutex_);
        queueChanged_.wait(lock, [&] { return stopParsing_ || queue_.size() < kQueuedBatches; });
        if (stopParsing_)
            return false;
        queue_.push_back(std::move(batch));
        queueChanged_.notify_all();
        return true;
    }

    // Batches queued before the parser stopped are still delivered. Only an empty queue after the
    // stop throws, with parserError_.
    std::unique_ptr<Batch> Dequeue() {
        std::unique_lock lock(queueMutex_);
        queueChanged_.wait(lock, [&] { return !queue_.empty() || parserStopped_; });
        if (queue_.empty())
            throw ReadStop{parserError_};
        auto batch = std::move(queue_.front());
        queue_.pop_front();
        queueChanged_.notify_all();
        return batch;
    }

    // The reading side: inserts the parsed records in file order while the parser runs ahead. The
    // table loads meanwhile, so that many points in one cell or at one position cost no more than
    // others; it settles once the nodes are in, and whatever ends the records.
    void ReadNodesAndLinks() {
        // BeginLoad and EndLoad are paired on every exit, thrown or not.
        struct Load {
            THashTable& table;
            explicit Load(THashTable& t) : table(t) { table.BeginLoad(); }
            ~Load() { table.EndLoad(); }
            Load(const Load&) = delete;
            Load& operator=(const Load&) = delete;
        } load{net_.Hash};
        std::thread parser([this] { ParseRecords(); });
        // Destroyed before the thread object and the Load guard, since destruction runs in reverse
        // order. The parser is therefore woken, joined and its arena adopted before EndLoad runs.
        struct Join {
            NetworkReader& reader;
            std::thread& thread;
            ~Join() {
                {
                    std::lock_guard lock(reader.queueMutex_);
                    reader.stopParsing_ = true;
                }
                reader.queueChanged_.notify_all();
                thread.join();
                // The elements read refer to the parser's arena: the table keeps it from now on.
                reader.net_.Hash.Arena().Adopt(reader.parsed_);
            }
        } join{*this, parser};
        bool nodesSettled = false;
        while (true) {
            const std::unique_ptr<Batch> batch = Dequeue();
            for (ParsedNode& p : batch->nodes)
                InsertParsedNode(p);
            // The parser finishes all nodes before the first link, so the first batch with a link,
            // or the last batch, holds the last nodes. The table settles exactly once, before any
            // link is inserted.
            if (!nodesSettled && (!batch->links.empty() || batch->last)) {
                net_.Hash.SettleLoad();
                nodesSettled = true;
            }
            for (ParsedLink& p : batch->links)
                InsertParsedLink(*batch, p);
            if (batch->last)
                return;
            // Nothing refers to the text this batch and the ones before it came from any longer.
            r_.ReleaseBefore(batch->textEnd);
        }
    }

    // A serial of -1 in version 6 or later fills the window's template node instead of the table.
    // Any other node goes in at its position; if that fails, the grid is rebalanced and the insert
    // retried once. The layer falls back to 1 outside 1..10, and the window extents grow to
    // include the node.
    void InsertParsedNode(ParsedNode& p) {
        const TEntityClass& schema = net_.NodeDef;
        const TEntityType& et = schema.TypeOf(p.type);
        if (p.serial == -1 && v_ >= 6) {
            templateNodeRead_ = true;
            TNode& t = net_.InitialNode;
            t.NType = static_cast<std::uint8_t>(p.type);
            t.ResizeValues(et.atcount);
            TakeTemplateData(p.data, et, t.alabel, t.NValue.get(), t.ValueCount(), t.AttString);
            return;
        }
        // Without values: the node takes the parsed ones.
        THashEntry* cell = nullptr;
        TNode* node = net_.Hash.InsertNode(p.x, p.y, 0, false, cell, true);
        if (node == nullptr) {
            // The grid is full where this node goes: spread it and try once more.
            net_.Hash.Rebalance(window_);
            node = net_.Hash.InsertNode(p.x, p.y, 0, false, cell, true);
            if (node == nullptr)
                throw ReadStop{kFileOutOfMemory};
        }
        ClearDisplay(*node);
        node->NType = static_cast<std::uint8_t>(p.type);
        node->Layer = static_cast<std::uint8_t>(p.layer >= 1 && p.layer <= 10 ? p.layer : 1);
        node->snumb = Shifted(p.serial);
        NoteSerial(node, p.serial);
        // The shifted serial is tracked, and the network's node count is later raised to it.
        largestSerial_ = std::max(largestSerial_, node->snumb);
        node->long_ = p.lon;
        node->lat = p.lat;
        node->elev = p.elev;
        cell->updatelonglat(*node);
        TakeData(p.data, et, *node, node->NValue);
        window_.XMin = std::min(window_.XMin, p.x);
        window_.YMin = std::min(window_.YMin, p.y);
        window_.XMax = std::max(window_.XMax, p.x);
        window_.YMax = std::max(window_.YMax, p.y);
    }

    // The node a record names by position and serial. Nodes read from this file are found through
    // their serial directly when it is unique and the node sits at the position, which is the answer
    // the position search gives then too; anything else takes the search.
    TNode* FindNode(std::int32_t x, std::int32_t y, std::int32_t serial) const {
        // The direct lookup applies only to serials of this file (above shift_) that are
        // unambiguous and at the given position. For example, with shift 100, serial 105 reads
        // index 5.
        if (serial > shift_) {
            const auto index = static_cast<std::size_t>(serial - shift_);
            if (index < bySerial_.size() && bySerial_[index] != nullptr && bySerial_[index] != kAmbiguous &&
                bySerial_[index]->IsAt(x, y)) {
                return bySerial_[index];
            }
        }
        TNode* n = nullptr;
        if (!net_.Hash.SearchInput(n, x, y, serial))
            return nullptr;
        return n;
    }

    // The node of this file with a serial (shifted) when no other node has it, else null.
    TNode* OnlyNodeWithSerial(std::int32_t serial) const {
        // Null also when no node of this file has the serial, since the slot is then nullptr.
        if (serial <= shift_)
            return nullptr;
        const auto index = static_cast<std::size_t>(serial - shift_);
        if (index >= bySerial_.size() || bySerial_[index] == kAmbiguous)
            return nullptr;
        return bySerial_[index];
    }

    // Whether a link joins two nodes, in either direction, and a half of it. Looked up from the end
    // with fewer links, so that a node with very many links does not slow down every record at it.
    static bool Joined(const TNode& a, const TNode& b, TLink*& half) {
        // Checks from the end with the shorter link list.
        return a.LinkList.size() <= b.LinkList.size() ? a.LinkList.FindLink(&b, half)
                                                      : b.LinkList.FindLink(&a, half);
    }

    // Remembers a node read from this file under its serial as written.
    void NoteSerial(TNode* node, std::int32_t serial) {
        // Indexed by the serial as written, before shifting. Serials of 0 or less, or above
        // kMaxIndexedSerial, are not indexed. The vector at least doubles when it grows: from size
        // 0, serial 5 gives 6 slots, and a later serial 7 gives 12.
        if (serial <= 0 || serial > kMaxIndexedSerial)
            return;
        const auto index = static_cast<std::size_t>(serial);
        if (index >= bySerial_.size())
            bySerial_.resize(std::max(index + 1, bySerial_.size() * 2), nullptr);
        // A second node with the same serial turns the slot into kAmbiguous, and it stays so for
        // the rest of the read.
        bySerial_[index] = bySerial_[index] == nullptr ? node : kAmbiguous;
    }

    // The template (both serials -1) fills the window's template link. A link whose ends are not
    // found is dropped without being counted. A link from a node to itself counts as looped, and a
    // second link between the same pair counts as redundant; neither is inserted. New links start
    // drawn, with neutral display fields, and their shape points are inserted in file order.
    void InsertParsedLink(const Batch& batch, ParsedLink& p) {
        const TEntityType& et = net_.LinkDef.TypeOf(p.type);
        if (p.aSerial == -1 && p.bSerial == -1) {
            templateLinkRead_ = true;
            TLinkValues& t = net_.InitialLink;
            t.LType = static_cast<std::uint8_t>(p.type);
            t.ResizeValues(et.atcount);
            TakeTemplateData(p.data, et, t.alabel, t.LValue.get(), t.ValueCount(), t.AttString);
            return;
        }
        TNode* a = FindNode(p.ax, p.ay, Shifted(p.aSerial));
        TNode* b = FindNode(p.bx, p.by, Shifted(p.bSerial));
        if (a == nullptr || b == nullptr)
            return;
        TLink* existing = nullptr;
        if (a == b) {
            ++looped_;
            return;
        }
        if (Joined(*a, *b, existing)) {
            ++redundant_;
            return;
        }
        TLink* l1 = nullptr;
        TLink* l2 = nullptr;
        TLinkValues* link = net_.Hash.InsertLink(*a, *b, l1, l2, 0, false); // the parsed values follow
        ClearDisplay(*link);
        link->IsDrawnL = true;
        link->Mark = false;
        link->HasALabel = false;
        link->serial = 0;
        link->IsNodeDelete = true;
        link->LType = static_cast<std::uint8_t>(p.type);
        TakeData(p.data, et, *link, link->LValue);
        // Shape point storage is reserved in the table's arena once, sized to this record's count,
        // and only when the list has none yet.
        if (p.shapeCount > 0 && link->ShapePoints.capacity() == 0)
            link->ShapePoints.UseStorage(net_.Hash.Arena(), p.shapeCount);
        for (std::uint32_t i = 0; i < p.shapeCount; ++i) {
            const ParsedShape& sp = batch.shapes[p.shapes + i];
            TShapePoint* point = net_.Hash.InsertShapePoint(
                sp.x, sp.y, *link, static_cast<std::int32_t>(link->ShapePoints.size()));
            if (point == nullptr)
                throw ReadStop{kFileOutOfMemory};
            point->long_ = sp.lon;
            point->lat = sp.lat;
            point->elev = sp.elev;
            if (THashEntry* cell = net_.Hash.Address(sp.x, sp.y))
                cell->updatelonglat(*point);
        }
        // The cell of A keeps the largest link extent leaving it.
        if (THashEntry* cell = net_.Hash.Address(a->x_cent, a->y_cent)) {
            cell->xdist = std::max(cell->xdist, ClampToInt32(link->LinkRect.Width()));
            cell->ydist = std::max(cell->ydist, ClampToInt32(link->LinkRect.Height()));
        }
    }

    // Read in the order written: XMax, XMin, YMax, YMin. Each is clamped to the plane and then
    // merged into the window's extents.
    void ReadExtents() {
        std::int32_t xmax = Int();
        std::int32_t xmin = Int();
        std::int32_t ymax = Int();
        std::int32_t ymin = Int();
        r_.SkipLine();
        auto clamp = [](std::int32_t v) { return std::clamp(v, -kPlaneLimit, kPlaneLimit); };
        fileExtents_ = TRect{clamp(xmin), clamp(ymin), clamp(xmax), clamp(ymax)};
        haveExtents_ = true;
        window_.XMin = std::min(window_.XMin, fileExtents_.left);
        window_.YMin = std::min(window_.YMin, fileExtents_.top);
        window_.XMax = std::max(window_.XMax, fileExtents_.right);
        window_.YMax = std::max(window_.YMax, fileExtents_.bottom);
    }

    // The text is cut to 30 characters before version 8. A node is looked up only for a positive
    // serial at an in-plane position. When appending, all fields are read and then dropped.
    void ReadPolygonSearch() {
        std::string text = Line();
        if (v_ < 8 && text.size() > 30)
            text.resize(30);
        const std::int32_t serial = Int();
        const std::int32_t x = Int();
        const std::int32_t y = Int();
        std::array<bool, 4> flags{};
        for (bool& f : flags)
            f = Int() != 0;
        r_.SkipLine();
        if (append_)
            return; // the window keeps its own polygon search
        window_.PolygonSearchString = text;
        window_.PolygonSearchNode =
            (serial > 0 && InPlane(x) && InPlane(y)) ? FindNode(x, y, serial) : nullptr;
        window_.PolygonSearchbyNode = flags[0];
        window_.PolygonSearchbyLink = flags[1];
        window_.PolygonSearchOutside = flags[2];
        window_.PolygonSearch2Ends = flags[3];
    }

    struct DisplayFields {
        std::int32_t font, place, sel1, sel2, suppress;
        std::int32_t notesFlag = 0, xoff = 0, yoff = 0, bitmap = 0, feature = 0;
    };

    DisplayFields ReadDisplayFields() {
        DisplayFields d{};
        d.font = Int();
        d.place = Int();
        d.sel1 = Int();
        d.sel2 = Int();
        d.suppress = Int();
        return d;
    }
    void ReadDisplayTail(DisplayFields& d) {
        if (v_ >= 7) {
            d.notesFlag = Int();
            d.xoff = Int();
            d.yoff = Int();
            d.bitmap = Int();
        }
        if (v_ >= 8)
            d.feature = Int();
    }

    // Out-of-range values become 0 rather than being clamped; for example, a font of 12 reads as
    // 0.
    static std::int32_t InRange(std::int32_t v, std::int32_t hi) { return (v >= 0 && v <= hi) ? v : 0; }

    // The fields a display record holds in every version.
    template <class Element> void ApplyLabelFields(Element& e, const DisplayFields& d) const {
        // Fonts are kept in 0..10, places in 0..7 and label codes in 0..110 after LabelCodeOnRead;
        // anything else becomes 0.
        e.Font = static_cast<std::uint8_t>(InRange(d.font, 10));
        e.Place = static_cast<std::uint8_t>(InRange(d.place, 7));
        e.selectlabel[0] = static_cast<std::uint8_t>(InRange(LabelCodeOnRead(d.sel1, v_), 110));
        e.selectlabel[1] = static_cast<std::uint8_t>(InRange(LabelCodeOnRead(d.sel2, v_), 110));
        e.Suppress = d.suppress != 0;
    }
    template <class Element> void ApplyOffsets(Element& e, const DisplayFields& d) const {
        e.XOffset = static_cast<std::int16_t>(std::clamp(d.xoff, -32768, 32767));
        e.YOffset = static_cast<std::int16_t>(std::clamp(d.yoff, -32768, 32767));
        e.BitmapOverride = static_cast<std::uint8_t>(InRange(d.bitmap, 250));
    }

    // An element's display fields from its record; what an older version does not hold becomes 0.
    template <class Element> void ApplyDisplay(Element& e, const DisplayFields& d) const {
        // Fields a version does not hold were left 0 by ReadDisplayFields, so older records apply
        // neutral offsets, bitmap and feature flag.
        ApplyLabelFields(e, d);
        ApplyOffsets(e, d);
        e.IsFeature = v_ >= 8 && d.feature != 0;
    }

    // A style outside 0..40 becomes 0, and before version 6 it is capped at 10. For example, 25
    // read from a version 5 file gives 10, and 41 gives 0.
    static std::uint8_t PolygonStyleOnRead(std::int32_t style, int v) {
        const auto s = static_cast<std::uint8_t>(InRange(style, 40));
        return v < 6 ? std::min<std::uint8_t>(s, 10) : s;
    }

    // A template display record of an appended file, kept until the file has been read whole.
    struct HeldDisplay {
        // held is set only when an appended file holds a template display record; otherwise
        // ApplyHeldDisplay does nothing.
        bool held = false;
        DisplayFields fields{};
        std::int32_t style = 0;
        std::string notes;
    };

    // A window template's display fields from a held record: only the fields this version's records
    // hold are replaced (notes included from version 7 on: a record without them says there are none).
    template <class Element> void ApplyHeldDisplay(Element& e, const HeldDisplay& h) const {
        // Before version 7 only the label fields are replaced, leaving the template's offsets,
        // bitmap and notes as they were.
        if (!h.held)
            return;
        ApplyLabelFields(e, h.fields);
        if (v_ >= 7) {
            ApplyOffsets(e, h.fields);
            e.notes = h.notes;
        }
        if (v_ >= 8)
            e.IsFeature = h.fields.feature != 0;
    }

public:
    // Gives the window's templates what an appended file holds for them: the type, name and values of
    // its template element records and the display fields of its template display records. Where the
    // file holds no such record (before version 6 it holds none), the window's template keeps all it
    // had.
    void ApplyTemplates(const TNetwork& scratch, TNetwork& net) const {
        // Copies from the scratch network's templates, which the file's template records filled,
        // into the window's network. Values are resized to the scratch count before copying.
        if (templateNodeRead_) {
            const TNode& from = scratch.InitialNode;
            TNode& to = net.InitialNode;
            to.NType = from.NType;
            to.alabel = from.alabel;
            to.ResizeValues(from.ValueCount());
            std::copy_n(from.NValue.get(), from.ValueCount(), to.NValue.get());
            to.AttString = from.AttString;
        }
        if (templateLinkRead_) {
            const TLinkValues& from = scratch.InitialLink;
            TLinkValues& to = net.InitialLink;
            to.LType = from.LType;
            to.alabel = from.alabel;
            to.ResizeValues(from.ValueCount());
            std::copy_n(from.LValue.get(), from.ValueCount(), to.LValue.get());
            to.AttString = from.AttString;
        }
        ApplyHeldDisplay(net.InitialNode, nodeTemplateDisplay_);
        if (nodeTemplateDisplay_.held)
            net.InitialNode.PolygonStyle = PolygonStyleOnRead(nodeTemplateDisplay_.style, v_);
        ApplyHeldDisplay(net.InitialLink, linkTemplateDisplay_);
    }

private:
    // Records up to the terminator, which every version writes: the end of the data before it is a
    // read error.
    void ReadNodeDisplay() {
        // Each record gives serial, position, display fields, polygon style and vertex count, then
        // the vertex lines and an optional notes line. A -1 serial is the template: held when
        // appending, otherwise applied to InitialNode. Any other record needs an in-plane position
        // or the read fails.
        while (true) {
            const std::int32_t serial = Int();
            if (serial == 0) {
                r_.SkipLine();
                return;
            }
            const std::int32_t x = Int();
            const std::int32_t y = Int();
            DisplayFields d = ReadDisplayFields();
            const std::int32_t style = Int();
            const std::int32_t vertices = Count();
            ReadDisplayTail(d);
            r_.SkipLine();
            TNode* node = nullptr;
            const bool heldTemplate = serial == -1 && append_;
            if (heldTemplate) {
                nodeTemplateDisplay_ = HeldDisplay{true, d, style, {}};
            } else if (serial == -1) {
                node = &net_.InitialNode;
            } else if (InPlane(x) && InPlane(y)) {
                node = FindNode(x, y, Shifted(serial));
            } else {
                Fail();
            }
            if (node != nullptr) {
                ApplyDisplay(*node, d);
                node->PolygonStyle = PolygonStyleOnRead(style, v_);
            }
            // Every vertex line is read to keep the position. Vertices are linked only to a real
            // node, both ways, skipping duplicates and vertices not found.
            for (std::int32_t i = 0; i < vertices; ++i) {
                TNetworkPoint* vertex = ReadVertex();
                if (node == nullptr || vertex == nullptr || serial == -1)
                    continue;
                std::int32_t at = 0;
                if (node->MyPolygonList.IsInList(vertex, at))
                    continue;
                node->MyPolygonList.Add(vertex);
                vertex->YourPolygonList.Add(node);
            }
            // The node's rectangle is updated after its polygon list changed.
            if (node != nullptr && serial != -1)
                node->UpdateRectangle(net_.Hash);
            if (v_ >= 7 && d.notesFlag != 0) {
                std::string notes = Line();
                if (heldTemplate) {
                    nodeTemplateDisplay_.notes = std::move(notes);
                } else if (node != nullptr) {
                    node->notes = notes;
                }
            }
        }
    }

    // Before version 7 a vertex line holds serial and position only. From version 7 it has ten
    // fields. A positive serial names a node; otherwise a shape point is named by its link's end
    // serials and positions and its index. A vertex that cannot be found gives null rather than
    // failing.
    TNetworkPoint* ReadVertex() {
        const std::int32_t serial = Int();
        const std::int32_t x = Coordinate();
        const std::int32_t y = Coordinate();
        if (v_ < 7) {
            r_.SkipLine();
            return serial > 0 ? FindNode(x, y, Shifted(serial)) : nullptr;
        }
        const std::int32_t aSerial = Int();
        const std::int32_t bSerial = Int();
        const std::int32_t index = Int();
        const std::int32_t ax = Int();
        const std::int32_t ay = Int();
        const std::int32_t bx = Int();
        const std::int32_t by = Int();
        r_.SkipLine();
        if (serial > 0)
            return FindNode(x, y, Shifted(serial));
        if (!InPlane(ax) || !InPlane(ay) || !InPlane(bx) || !InPlane(by))
            Fail();
        TNode* a = FindNode(ax, ay, Shifted(aSerial));
        TNode* b = FindNode(bx, by, Shifted(bSerial));
        if (a == nullptr || b == nullptr)
            return nullptr;
        TLink* half = nullptr;
        if (!Joined(*a, *b, half))
            return nullptr;
        const TLinkValues& link = *half->LinkData;
        if (index < 0 || static_cast<std::uint32_t>(index) >= link.ShapePoints.size())
            return nullptr;
        return link.ShapePoints[static_cast<std::uint32_t>(index)];
    }

    // Records up to the terminator. Version 9 writes none: its data may end after any whole record
    // (blank lines at the very end included); older versions must reach the terminator.
    // The link a display record names: A by position and serial, then the first link at A whose other
    // end has the B serial. When only one node has that serial, that is the link joining A to it.
    TLinkValues* FindLink(std::int32_t ax, std::int32_t ay, std::int32_t aSerial,
                          std::int32_t bSerial) const {
        // B is named only by its serial, shifted like A's, and FindLinkSerial searches A's link
        // list for that serial.
        TNode* a = FindNode(ax, ay, aSerial);
        if (a == nullptr)
            return nullptr;
        TLink* half = nullptr;
        if (const TNode* b = OnlyNodeWithSerial(bSerial)) {
            if (!Joined(*a, *b, half))
                return nullptr;
        } else if (!a->LinkList.FindLinkSerial(bSerial, half)) {
            return nullptr;
        }
        return half->LinkData;
    }

    // A zero first field ends the section. In version 9 the data may also end before any record,
    // or with blank lines of spaces and tabs; anything else unreadable fails. Older versions must
    // reach the terminator.
    void ReadLinkDisplay() {
        while (true) {
            if (r_.AtEnd()) {
                if (v_ == 9)
                    return;
                Fail();
            }
            std::int32_t aSerial = 0;
            if (!r_.ReadInt(aSerial)) {
                if (v_ != 9)
                    Fail();
                // Blank lines at the very end of a file without terminator.
                std::string rest;
                while (r_.ReadLine(rest)) {
                    if (rest.find_first_not_of(" \t") != std::string::npos)
                        Fail();
                }
                return;
            }
            if (aSerial == 0) {
                r_.SkipLine();
                return;
            }
            const std::int32_t bSerial = Int();
            const std::int32_t ax = Int();
            const std::int32_t ay = Int();
            DisplayFields d = ReadDisplayFields();
            ReadDisplayTail(d);
            r_.SkipLine();
            TLinkValues* link = nullptr;
            // Same choice as for nodes: a -1 -1 template is held when appending, applied to
            // InitialLink otherwise; any other record needs an in-plane A position.
            const bool heldTemplate = aSerial == -1 && bSerial == -1 && append_;
            if (heldTemplate) {
                linkTemplateDisplay_ = HeldDisplay{true, d, 0, {}};
            } else if (aSerial == -1 && bSerial == -1) {
                link = &net_.InitialLink;
            } else if (InPlane(ax) && InPlane(ay)) {
                link = FindLink(ax, ay, Shifted(aSerial), Shifted(bSerial));
            } else {
                Fail();
            }
            if (link != nullptr)
                ApplyDisplay(*link, d);
            if (v_ >= 7 && d.notesFlag != 0) {
                std::string notes = Line();
                if (heldTemplate) {
                    linkTemplateDisplay_.notes = std::move(notes);
                } else if (link != nullptr) {
                    link->notes = notes;
                }
            }
        }
    }

    // Nodes of this file by serial (as written); serials used twice are marked and searched for.
    static constexpr std::int32_t kMaxIndexedSerial = 50000000;
    // A sentinel compared by value and never dereferenced; FindNode and OnlyNodeWithSerial test
    // for it before using a slot.
    inline static TNode* const kAmbiguous = reinterpret_cast<TNode*>(alignof(TNode));
    std::vector<TNode*> bySerial_;

    std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::deque<std::unique_ptr<Batch>> queue_;
    TArena parsed_; // the parser's: names, values and strings of the elements read
    // These three, and queue_, are shared by both threads and read or written only under
    // queueMutex_.
    bool stopParsing_ = false;
    bool parserStopped_ = false;
    int parserError_ = kFileOK;

    TFileReader r_;
    TNetwork& net_;
    TWindowSettings& window_;
    bool append_;
    int v_ = 0;
    // Added to positive serials by Shifted; set by NetworkPart before any record is read.
    std::int32_t shift_ = 0;
    int redundant_ = 0;
    int looped_ = 0;
    std::int32_t largestSerial_ = 0;
    std::array<double, kSystemAttributes> systemValues_{};
    int systemCount_ = 0;
    bool haveExtents_ = false;
    TRect fileExtents_;
    // What an appended file holds for the window's templates.
    bool templateNodeRead_ = false;
    bool templateLinkRead_ = false;
    HeldDisplay nodeTemplateDisplay_;
    HeldDisplay linkTemplateDisplay_;
};

// The derived data every read leaves consistent. Reading a file keeps rectangles, distances and
// long/lat bounds up to date as it inserts; a merge recomputes them.
void FinishRead(TNetwork& net, TWindowSettings& window, bool recompute) {
    // The grid is rebalanced after every read. Full recomputation runs only after a merge. String
    // position lists are reset for both schemas.
    net.Hash.Rebalance(window);
    if (recompute)
        net.Hash.FixAll(window);
    net.NodeDef.ResetStringPosList();
    net.LinkDef.ResetStringPosList();
}

// Moves every point of a scratch network into the window's table where reading the file into the
// window would have put it: the file's nodes behind the points already at their positions, in file
// order, its shape points in front of them. Links travel with their nodes, and the table takes over
// the scratch table's storage. When a node does not fit
// even after the grid has been rebalanced, every point goes back where it was and the result is false.
bool MergePoints(TNetwork& scratch, TNetwork& net, const TWindowSettings& window) {
    // Nodes are placed behind the points already in each cell, in file order; shape points follow.
    // The rebalance works on a copy of the window, since the caller's window is const here.
    const std::vector<TNetworkPoint*> points = scratch.Hash.TakePoints();
    THashTable& table = net.Hash;
    const std::int32_t xCell = table.MyXCellSize;
    const std::int32_t yCell = table.MyYCellSize;
    const bool enlarged = table.GridEnlarged;
    const bool shrunk = table.GridShrunk;
    TWindowSettings grid = window; // a rebalance on the way recomputes extents the merge settles later
    bool fits = true;
    table.BeginLoad();
    for (TNetworkPoint* p : points) {
        if (p->IsShapePoint() || table.PlacePoint(*p, true))
            continue;
        table.Rebalance(grid);
        if (!table.PlacePoint(*p, true)) {
            fits = false;
            break;
        }
    }
    // Each shape point goes in front of those placed before it: the last first keeps their order.
    for (auto p = points.rbegin(); fits && p != points.rend(); ++p) {
        if ((*p)->IsShapePoint() && !table.PlacePoint(**p, false))
            fits = false;
    }
    table.EndLoad();
    if (!fits) {
        // The set tells the appended points apart from the table's own, so only the table's own
        // points go back into the table.
        const std::unordered_set<const TNetworkPoint*> appended(points.begin(), points.end());
        std::vector<TNetworkPoint*> own = table.TakePoints();
        std::erase_if(own, [&](const TNetworkPoint* p) { return appended.count(p) != 0; });
        // The grid's cell sizes and flags are restored from before the merge, then distances,
        // rectangles and long/lat bounds are recomputed for the restored points.
        table.MyXCellSize = xCell;
        table.MyYCellSize = yCell;
        table.RestorePoints(own);
        table.GridEnlarged = enlarged;
        table.GridShrunk = shrunk;
        table.ResetDistances();
        table.fixrectangles(grid);
        table.fixlonglat();
        scratch.Hash.RestorePoints(points);
        return false;
    }
    // Each appended link is counted once, from its A half.
    for (const TNetworkPoint* p : points) {
        if (const TNode* n = p->AsNode()) {
            for (const TLink* half : n->LinkList) {
                if (half->IsAEnd())
                    ++net.NumberOfLinks;
            }
        }
    }
    // The moved elements, and the memory of their texts and lists, now belong to the window's table.
    table.AdoptStorage(scratch.Hash);
    return true;
}

// Grows the window's extents to cover r without shrinking them.
void IncludeExtents(TWindowSettings& window, const TRect& r) {
    window.XMin = std::min(window.XMin, r.left);
    window.YMin = std::min(window.YMin, r.top);
    window.XMax = std::max(window.XMax, r.right);
    window.YMax = std::max(window.YMax, r.bottom);
}

} // namespace

// Returns 0 for any header not in kHeaders, and the reader rejects 0.
int VersionOfHeader(std::string_view line) {
    for (const auto& [v, header] : kHeaders) {
        if (line == header)
            return v;
    }
    return 0;
}

// Returns null for an unknown version; both writers then fall back to kCurrentVersion.
const char* HeaderOfVersion(int version) {
    for (const auto& [v, header] : kHeaders) {
        if (v == version)
            return header;
    }
    return nullptr;
}

// Version 9 and any unknown version get ".dta".
const char* ExtensionOfVersion(int version) {
    switch (version) {
    case 1:
        return ".dt1";
    case 3:
        return ".dt2";
    case 4:
        return ".dt3";
    case 5:
        return ".dt4";
    case 6:
        return ".dt5";
    case 7:
        return ".dt6";
    case 8:
        return ".dt7";
    default:
        return ".dta";
    }
}

namespace {

// Reads straight into net. The window's extents start inverted, so the first node sets them. Even
// after a failure, counts, node serials, FinishRead and extents are updated, so the part read
// stays consistent.
TReadReport ReadNetwork(TFileReader text, TNetwork& net, TWindowSettings& window) {
    TReadReport report;
    NetworkReader reader(std::move(text), net, window, false);
    net.Hash.GridEnlarged = net.Hash.GridShrunk = false;
    // The window's polygon search owner belonged to what the window showed before; files before
    // version 5 hold no polygon search to replace it.
    ForgetPolygonSearchOwner(window);
    try {
        report.version = reader.Header();
        reader.ApplicationPart();
        window.XMin = window.YMin = 512000;
        window.XMax = window.YMax = -512000;
        // Serials are shifted by the network's current node count.
        reader.NetworkPart(net.NumberOfNodes);
    } catch (const ReadStop& stop) {
        report.code = stop.code;
    } catch (const std::bad_alloc&) {
        report.code = kFileOutOfMemory;
    }
    report.redundantLinks = reader.Redundant();
    report.loopedLinks = reader.Looped();
    net.NumberOfNodes = std::max(net.NumberOfNodes, reader.LargestSerial());
    FinishRead(net, window, false);
    if (reader.HaveFileExtents())
        IncludeExtents(window, reader.FileExtents());
    if (report.code == kFileOK || report.code == kFileOutOfMemory) {
        // Scrolls so XMin and YMin sit 10 units in. For example, XMin -300 gives XScroll 310 and
        // CurPosX -290.
        window.XScroll = 10 - window.XMin;
        window.YScroll = 10 - window.YMin;
        window.CurPosX = window.XMin + 10;
        window.CurPosY = window.YMin + 10;
    }
    return report;
}

// The file is read into a scratch network with copies of this network's schemas and node count;
// any read error returns before net is touched. If merging fails, the report says out of memory
// and net keeps its own points. After a merge come the templates, optionally the appended system
// values, then FinishRead with full recomputation.
TReadReport AppendNetwork(TFileReader text, TNetwork& net, TWindowSettings& window,
                          bool useAppendedSystemValues) {
    TReadReport report;
    // The file is read into a scratch network with this network's schemas and merged only on success.
    TNetwork scratch;
    scratch.NodeDef = net.NodeDef.Duplicate();
    scratch.LinkDef = net.LinkDef.Duplicate();
    scratch.SystemDef = net.SystemDef.Duplicate();
    scratch.NumberOfNodes = net.NumberOfNodes;
    TWindowSettings scratchWindow = window;
    NetworkReader reader(std::move(text), scratch, scratchWindow, true);
    try {
        report.version = reader.Header();
        reader.ApplicationPartForAppend();
        reader.NetworkPart(net.NumberOfNodes);
    } catch (const ReadStop& stop) {
        report.code = stop.code;
    } catch (const std::bad_alloc&) {
        report.code = kFileOutOfMemory;
    }
    report.redundantLinks = reader.Redundant();
    report.loopedLinks = reader.Looped();
    if (report.code != kFileOK)
        return report;

    if (!MergePoints(scratch, net, window)) {
        report.code = kFileOutOfMemory;
        return report;
    }
    net.NumberOfNodes = std::max(scratch.NumberOfNodes, reader.LargestSerial());
    reader.ApplyTemplates(scratch, net);
    if (useAppendedSystemValues) {
        // An older file holds 10 system values: the others stay.
        const auto& values = reader.AppendedSystemValues();
        // Copies only as many values as the file holds: 10 before version 6, kSystemAttributes
        // after.
        std::copy_n(values.begin(), reader.AppendedSystemCount(), net.SystemValues.begin());
    }
    // The window's extents before FinishRead are kept within its result, so recomputation never
    // shrinks the view below what it covered.
    const TRect before{window.XMin, window.YMin, window.XMax, window.YMax};
    FinishRead(net, window, true);
    IncludeExtents(window, before);
    net.Modified = true;
    return report;
}

} // namespace

// The whole text is handed to the reader; nothing is read from disk.
TReadReport ReadNetworkText(std::string data, TNetwork& net, TWindowSettings& window) {
    return ReadNetwork(TFileReader(std::move(data)), net, window);
}

TReadReport OpenNetworkFile(const std::string& path, TNetwork& net, TWindowSettings& window) {
    TFileText text;
    // A file that cannot be loaded is reported as a format error, with no version set.
    if (!LoadFileText(path, text)) {
        TReadReport report;
        report.code = kFileFormatError;
        return report;
    }
    return ReadNetwork(TFileReader(std::move(text)), net, window);
}

TReadReport AppendNetworkText(std::string data, TNetwork& net, TWindowSettings& window,
                              bool useAppendedSystemValues) {
    return AppendNetwork(TFileReader(std::move(data)), net, window, useAppendedSystemValues);
}

TReadReport AppendNetworkFile(const std::string& path, TNetwork& net, TWindowSettings& window,
                              bool useAppendedSystemValues) {
    TFileText text;
    if (!LoadFileText(path, text)) {
        TReadReport report;
        report.code = kFileFormatError;
        return report;
    }
    return AppendNetwork(TFileReader(std::move(text)), net, window, useAppendedSystemValues);
}

// An unknown version is written as kCurrentVersion. Writing renumbers the drawn nodes of net.
std::string WriteNetworkText(TNetwork& net, const TWindowSettings& window, int version, int& realErrors) {
    if (HeaderOfVersion(version) == nullptr)
        version = kCurrentVersion;
    NetworkWriter writer(net, window, version);
    std::string text = writer.Write();
    realErrors = writer.RealErrors();
    return text;
}

// A file that cannot be opened reports created as false and a write error. A failed commit or a
// bad_alloc also gives a write error. Modified is cleared only when the whole save succeeded.
TWriteReport SaveNetworkFile(const std::string& path, TNetwork& net, const TWindowSettings& window,
                             int version) {
    TWriteReport report;
    if (HeaderOfVersion(version) == nullptr)
        version = kCurrentVersion;
    TSafeFile file(path);
    if (!file.IsOpen()) {
        report.created = false;
        report.code = kFileWriteError;
        return report;
    }
    try {
        NetworkWriter writer(net, window, version, file);
        writer.Write();
        report.realErrors = writer.RealErrors();
        if (!file.Commit())
            report.code = kFileWriteError;
    } catch (const std::bad_alloc&) {
        report.code = kFileWriteError;
    }
    if (report.code == kFileOK)
        net.Modified = false;
    return report;
}

// Empty when no link was dropped; otherwise both counts are given.
std::string DroppedLinksMessage(const TReadReport& report) {
    if (!report.DroppedLinks())
        return {};
    return "Illegal Links Detected.\nRedundant Links = " + std::to_string(report.redundantLinks) +
           "\nLooped Links = " + std::to_string(report.loopedLinks);
}

// Every code but success and out of memory gets the same message.
std::string ReadErrorMessage(const TReadReport& report) {
    if (report.code == kFileOK)
        return {};
    if (report.code == kFileOutOfMemory)
        return "Memory limits exceeded.";
    return "Network will be closed.";
}

// Any nonzero code means the network was left unchanged by the append.
std::string AppendErrorMessage(const TReadReport& report) {
    return report.code == kFileOK ? std::string() : std::string("The file was not appended.");
}

} // namespace zan
