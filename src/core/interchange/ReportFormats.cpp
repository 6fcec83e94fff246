/*
 * Turns the report formats typed for an entity type into the code strings the extract uses, and
 * reads and writes the formats file. A fixed table maps each one-character item code to its node
 * and link names. TranslateReport splits a format at commas and colons. It turns each item into a
 * class letter plus a code, using an attribute's alias first, then a named item, and failing both,
 * one code per typed character; it then removes the commas. Attribute codes number attributes in
 * blocks of 35, one class letter per block. The formats file holds 20 report lines followed by
 * five integers.
 */
#include "interchange/ReportFormats.h"

#include <algorithm>
#include <vector>

#include "calc/NumberText.h"
#include "files/FileText.h"
#include "schema/EntityClass.h"

namespace zan {

namespace {

// The lookups scan this table in order and take the first match. An empty name means the item does
// not exist for that kind. The codes are uppercase letters, '0' and punctuation. AttributeOfCode
// accepts none of these as a position, since it takes only '1'..'9' and 'a'..'z'. So a named code
// in class X never reads as an attribute of the first block.
constexpr std::array<TReportItem, 40> kReportItems{{
    {'K', "ENTITY", "ENTITY", "ENTITYTYPE", "ENTITYTYPE"},
    {'{', "BLANK", "BLANK", "BLANK", "BLANK"},
    {'B', "NNAME", "LNAME", "NAME", "NAME"},
    {'0', "ZERO", "ZERO", "ZERO", "ZERO"},
    {'C', "SIZE1", "WIDTH1", "NODE1", "NODE1"},
    {']', "SIZE2", "WIDTH2", "NODE2", "NODE2"},
    {'D', "ENAME", "ENAME", "NODEENTITY", "NODEENTITY"},
    {'E', "CNAME", "CNAME", "ENTITYCLASS", "ENTITYCLASS"},
    {'F', "SERIAL", "", "NODESERIAL", ""},
    {'G', "", "SERIALA", "", "ANODESERIAL"},
    {'H', "", "SERIALB", "", "BNODESERIAL"},
    {'I', "", "BNODEX", "", "BNODEX"},
    {'J', "", "BNODEY", "", "BNODEY"},
    {'L', "NLINKS", "LENGTH", "NLINKS", "LINKLENGTH"},
    {'M', "AREA", "", "AREA", ""},
    {'O', "PSTYLE", "", "POLYSTYLE", ""},
    {'P', "", "NNAMEA", "", "ANODENAME"},
    {'Q', "", "NNAMEB", "", "BNODENAME"},
    {'S', "VERTICES", "SHAPES", "POLYCOUNT", "SHAPECOUNT"},
    {'$', "CHAIN", "", "CHAINLENGTH", ""},
    {'@', "PERIMETER", "AZIMUTH", "PERIMETER", "AZIMUTH"},
    {'[', "LAYER", "", "LAYER", ""},
    {'T', "FONT", "FONT", "FONT", "FONT"},
    {'U', "LABEL1", "LABEL1", "LABELCODE1", "LABELCODE1"},
    {'V', "LABEL2", "LABEL2", "LABELCODE2", "LABELCODE2"},
    {'W', "PLACE", "PLACE", "LABELPLACE", "LABELPLACE"},
    {'X', "NODEX", "ANODEX", "X", "ANODEX"},
    {'Y', "NODEY", "ANODEY", "Y", "ANODEY"},
    {'Z', "SUPPRESS", "SUPPRESS", "SUPPRESS", "SUPPRESS"},
    {'(', "NOTE1", "NOTE1", "NOTE1", "NOTE1"},
    {')', "NOTE2", "NOTE2", "NOTE2", "NOTE2"},
    {'^', "CENTROIDX", "", "CENTROIDX", ""},
    {'_', "CENTROIDY", "", "CENTROIDY", ""},
    {'|', "LAT", "", "LATITUDE", ""},
    {'-', "LONG", "", "LONGITUDE", ""},
    {';', "ELEV", "", "ELEVATION", ""},
    {'~', "ORIENT", "", "ORIENT", ""},
    {'}', "COORD", "COORD", "", ""},
    {'+', "BLNK3", "BLNK3", "", ""},
    {'=', "BLNK10", "BLNK10", "", ""},
}};

// These descriptive lists are handed out as spans. "Coord" is listed twice, once with its node
// meaning and once with its link meaning.
constexpr std::array<TNamedDescription, 21> kOtherItems{{
    {"Blank", "One blank (skipped) column"},
    {"Blnk3", "Three blank (skipped) columns"},
    {"Blnk10", "Ten blank (skipped) columns"},
    {"NName", "Node name (nodes only)"},
    {"LName", "Link name (links only)"},
    {"Zero", "Zero"},
    {"Size1", "Value of the first node size expression"},
    {"Size2", "Value of the second node size expression"},
    {"Width1", "Value of the first link width expression"},
    {"Width2", "Value of the second link width expression"},
    {"EName", "Entity type name"},
    {"PStyle", "Polygon style number (0 ... 40, nodes only)"},
    {"Font", "Label font code (0...10)"},
    {"Label1", "First label (0...110 if node; 0...107 if link)"},
    {"Label2", "Second label (0...110 if node; 0...107 if link)"},
    {"Place", "Label place (0...7)"},
    {"Suppress", "Label suppress (0..1)"},
    {"Note1", "First note line (up to 30 characters)"},
    {"Note2", "Second note line (up to 30 characters)"},
    {"Coord", "Coordinates of all polygon vertices (nodes only)"},
    {"Coord", "Coordinates of all shape points (links only)"},
}};

constexpr std::array<TNamedDescription, 18> kNodeProperties{{
    {"CName", "Element kind (0 for nodes)"},
    {"Serial", "Internal serial number"},
    {"Entity", "Node entity type"},
    {"NLinks", "Number of attached links"},
    {"Area", "Polygon area"},
    {"Vertices", "Number of vertices"},
    {"NodeX", "X coordinate"},
    {"NodeY", "Y coordinate"},
    {"Perimeter", "Polygon perimeter"},
    {"Chain", "Polygon open chain length"},
    {"CentroidX", "X coordinate, polygon centroid"},
    {"CentroidY", "Y coordinate, polygon centroid"},
    {"Layer", "Layer"},
    {"Lat", "Latitude"},
    {"Long", "Longitude"},
    {"Elev", "Elevation"},
    {"Orient", "Is polygon clockwise"},
    {"Order", "Order in polygon chain"},
}};

constexpr std::array<TNamedDescription, 13> kLinkProperties{{
    {"CName", "Element kind (1 for links)"},
    {"SerialA", "Internal serial number, A end"},
    {"SerialB", "Internal serial number, B end"},
    {"BNodeX", "X coordinate, B end"},
    {"BNodeY", "Y coordinate, B end"},
    {"Entity", "Link entity type"},
    {"Length", "Link length"},
    {"NNameA", "Node type A end"},
    {"NNameB", "Node type B end"},
    {"Shapes", "Number of shape points"},
    {"ANodeX", "X coordinate, A end"},
    {"ANodeY", "Y coordinate, A end"},
    {"Azimuth", "Azimuth, A end to B end"},
}};

// Only ASCII letters change, independent of the locale, so the copy keeps the length of the typed
// text and other bytes stay as they are.
std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// An item of the upper-case copy: where it starts and ends in both texts.
struct TItem {
    std::size_t begin, end;
    int attribute = 0; // the attribute its alias names
};

// The position character of attribute index r (1..35) within its block.
char PositionChar(int r) {
    return r <= 9 ? static_cast<char>('0' + r) : static_cast<char>('a' + r - 10);
}

} // namespace

const TReportItem* FindReportItem(char code) {
    for (const TReportItem& item : kReportItems)
        if (item.code == code)
            return &item;
    return nullptr;
}

std::span<const TNamedDescription> OtherReportItems() {
    return kOtherItems;
}
std::span<const TNamedDescription> NodePropertyItems() {
    return kNodeProperties;
}
std::span<const TNamedDescription> LinkPropertyItems() {
    return kLinkProperties;
}

std::string ReportAttributeCode(int i) {
    if (i < 1 || i > kMaxAttributes)
        return {};
    // Example: i = 36 gives block 35/35 = 1 and r = 36 - 35 = 1, so "b1". i = 35 gives block 0 and
    // r = 35, so "az". i = 70 gives block 1 and r = 35, so "bz".
    const int block = (i - 1) / 35;
    const int r = i - 35 * block;
    return std::string{static_cast<char>('a' + block), PositionChar(r)};
}

int AttributeOfCode(char cls, char code) {
    // This is the inverse of ReportAttributeCode. Class 'X' shares the first block with 'A'. For
    // example, class 'b' with code '1' gives 35 + 1 = 36. A position 0, an unknown class or a
    // result above kMaxAttributes gives 0.
    int base = 0;
    switch (cls) {
    case 'X':
    case 'A':
    case 'a':
        base = 0;
        break;
    case 'B':
    case 'b':
        base = 35;
        break;
    case 'C':
    case 'c':
        base = 70;
        break;
    default:
        return 0;
    }
    int r = 0;
    if (code >= '1' && code <= '9')
        r = code - '0';
    else if (code >= 'a' && code <= 'z')
        r = code - 'a' + 10;
    else
        return 0;
    const int i = base + r;
    return i <= kMaxAttributes ? i : 0;
}

std::string AttributeFieldName(const TEntityType& type, char cls, char code) {
    const int i = AttributeOfCode(cls, code);
    // The attribute's alias is used only when the attribute lies within atcount and has one.
    // Otherwise the name is the class and code, uppercased, with 'X' and 'a' shown as 'A'. For
    // example, class 'b' with code 'c' gives "BC".
    if (const TAttrib* a = type.Attribute(i); a != nullptr && i <= type.atcount && !a->Alias.empty())
        return a->Alias;
    char letter = cls == 'X' || cls == 'a' ? 'A' : cls;
    if (letter >= 'a' && letter <= 'z')
        letter = static_cast<char>(letter - 'a' + 'A');
    char position = code;
    if (position >= 'a' && position <= 'z')
        position = static_cast<char>(position - 'a' + 'A');
    return std::string{letter, position};
}

std::string TranslateReport(std::string_view text, const TEntityType& type, int kind) {
    std::string typed(text);
    std::string upper = Upper(text);

    // Items of the upper-case copy, split at "," and ":".
    std::vector<TItem> items;
    std::size_t start = 0;
    // Running to i == size closes the last item at the text's end, so an empty text gives one
    // empty item, and a trailing comma gives an empty last item that translates to nothing.
    for (std::size_t i = 0; i <= upper.size(); ++i) {
        if (i == upper.size() || upper[i] == ',' || upper[i] == ':') {
            items.push_back({start, i});
            start = i + 1;
        }
    }
    auto itemText = [&](const TItem& item) {
        return std::string_view(upper).substr(item.begin, item.end - item.begin);
    };

    // Aliases mark their items; a later attribute with the same alias wins.
    for (int a = 1; a <= std::min(type.atcount, kMaxAttributes); ++a) {
        const TAttrib* attrib = type.Attribute(a);
        if (attrib == nullptr || attrib->Alias.empty())
            continue;
        const std::string alias = Upper(attrib->Alias);
        for (TItem& item : items)
            if (itemText(item) == alias)
                item.attribute = a;
    }

    // Each item becomes its codes; replacing from the last item keeps earlier positions valid.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        const std::string word(itemText(*it));
        std::string codes;
        if (it->attribute != 0) {
            codes = ReportAttributeCode(it->attribute);
        } else {
            const TReportItem* named = nullptr;
            for (const TReportItem& item : kReportItems) {
                const std::string_view name = kind == kNodeReport ? item.nodeName : item.linkName;
                if (!name.empty() && name == word) {
                    named = &item;
                    break;
                }
            }
            if (named != nullptr) {
                // Example for a node: "NName,Zero" gives "XB" and "X0". Once the commas are
                // removed this is "XBX0", while "NName:Zero" gives "XB:X0".
                codes = std::string{'X', named->code};
            } else {
                // A run of one-character codes, each in the class X, as typed.
                for (std::size_t i = it->begin; i < it->end; ++i) {
                    codes += 'X';
                    codes += typed[i];
                }
            }
        }
        typed.replace(it->begin, it->end - it->begin, codes);
    }
    // Commas are removed only after every replacement, and colons stay as separators in the
    // result.
    typed.erase(std::remove(typed.begin(), typed.end(), ','), typed.end());
    return typed;
}

// --- Formats files

bool ReadFormatsFile(const std::string& path, TExtractSettings& settings) {
    std::string data;
    if (!LoadFile(path, data))
        return false;
    std::vector<std::string_view> lines;
    std::size_t pos = 0;
    std::string_view line;
    while (NextTextLine(data, pos, line))
        lines.push_back(line);
    if (lines.size() < 25)
        return false;
    TExtractSettings read = settings;
    for (int i = 0; i < 20; ++i)
        read.reports[static_cast<std::size_t>(i / 10)][static_cast<std::size_t>(i % 10 + 1)] =
            std::string(lines[static_cast<std::size_t>(i)]);
    std::array<std::int32_t, 5> v{};
    for (std::size_t i = 0; i < v.size(); ++i)
        if (!ParseInt32(lines[20 + i], v[i], true))
            return false;
    const TExtractSettings defaults;
    // A format number outside 0..3 or an update type outside 0..2 takes the default, not a
    // failure; the three flags treat any nonzero value as set.
    read.extractform = (v[0] >= 0 && v[0] <= 3) ? static_cast<TExtractFormat>(v[0]) : defaults.extractform;
    read.updatetype = (v[1] >= 0 && v[1] <= 2) ? v[1] : defaults.updatetype;
    read.UpdateAssumeNames = v[2] != 0;
    read.ExtractPolygonsOnly = v[3] != 0;
    read.filternodes = v[4] != 0;
    settings = std::move(read);
    return true;
}

bool WriteFormatsFile(const std::string& path, const TExtractSettings& settings) {
    // Lines are written in the order ReadFormatsFile expects: the node reports, then the link
    // reports, then the five integers, each on its own line, with the flags as 0 or 1.
    TFileWriter w;
    for (int kind = 0; kind < 2; ++kind)
        for (int i = 1; i <= kLastEntityType; ++i)
            w.Line(settings.reports[static_cast<std::size_t>(kind)][static_cast<std::size_t>(i)]);
    for (const std::int64_t v :
         {static_cast<std::int64_t>(settings.extractform), static_cast<std::int64_t>(settings.updatetype),
          static_cast<std::int64_t>(settings.UpdateAssumeNames),
          static_cast<std::int64_t>(settings.ExtractPolygonsOnly),
          static_cast<std::int64_t>(settings.filternodes)}) {
        w.Int(v);
        w.EndLine();
    }
    return SaveFileSafely(path, w.Data());
}

} // namespace zan
