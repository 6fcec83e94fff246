/*
 * Produces the text, placement, font slot and screen offsets of node and link labels. A label
 * code, taken per element from selectlabel or per type from labelnodes and labellinks, names
 * either an attribute 1..kMaxAttributes or one of the kLabel* extras; SelectLabelItems lists the
 * codes for the dialogs, and TLabelComposer turns each of an element's two codes into a line cut
 * to the label length. NodeLabelCheck and LinkLabelCheck read the per-type flags that
 * RecomputeLabelsThere derives, so it has to run after the per-type codes change. LayoutLabel and
 * LinkLabelAngle place the lines, and ComputeLabelExtents estimates how far labels reach from
 * their element into the window's reach fields.
 */
#include "display/Labels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "calc/NumberText.h"
#include "display/Widths.h"
#include "model/Network.h"
#include "schema/AttributeValues.h"
#include "schema/EntityClass.h"

namespace zan {

namespace {

// Indexed by placement code minus one: code 1 is "Top, Right", code 7 "Dead Center".
constexpr const char* kPlacementNames[kLabelPlacements] = {"Top, Right",    "Top, Center",    "Top, Left",
                                                           "Bottom, Right", "Bottom, Center", "Bottom, Left",
                                                           "Dead Center"};

} // namespace

// Order: "Blank", then attributes 1..atcount (count held to 0..kMaxAttributes, a missing attribute
// listed with an empty name under its number), then "Name", then the node or link extras. Links
// use kLabelWidth2 where nodes use kLabelSize2.
std::vector<std::pair<std::string, int>> SelectLabelItems(const TEntityType& type, bool nodes) {
    std::vector<std::pair<std::string, int>> items;
    items.emplace_back("Blank", kLabelBlank);
    const int count = std::clamp(type.atcount, 0, kMaxAttributes);
    for (int i = 1; i <= count; ++i) {
        const TAttrib* a = type.Attribute(i);
        items.emplace_back(a != nullptr ? a->atname : std::string(), i);
    }
    items.emplace_back("Name", kLabelName);
    if (nodes) {
        items.emplace_back("Node Size Expression 1", kLabelSize1);
        items.emplace_back("Serial", kLabelSerial);
        items.emplace_back("Polygon Vertices", kLabelVertices);
        items.emplace_back("Node Size Expression 2", kLabelSize2);
        items.emplace_back("Note 1", kLabelNote1);
        items.emplace_back("Note 2", kLabelNote2);
        items.emplace_back("Longitude", kLabelLongitude);
        items.emplace_back("Latitude", kLabelLatitude);
        items.emplace_back("Elevation", kLabelElevation);
    } else {
        items.emplace_back("Link Width Expression 1", kLabelSize1);
        items.emplace_back("Link Width Expression 2", kLabelWidth2);
        items.emplace_back("Note 1", kLabelNote1);
        items.emplace_back("Note 2", kLabelNote2);
    }
    return items;
}

// Builds the whole item list on each call and returns the first name with the code; a code not in
// the list reads "Blank".
std::string LabelCodeName(const TEntityType& type, bool nodes, int code) {
    for (const auto& [name, c] : SelectLabelItems(type, nodes))
        if (c == code)
            return name;
    return "Blank";
}

std::string PlacementName(int code) {
    // Codes outside 1..kLabelPlacements give an empty name.
    if (code < 1 || code > kLabelPlacements)
        return {};
    return kPlacementNames[code - 1];
}

int FontPointSize(const TLogFont& font) {
    // Height is taken as pixels at 96 per inch, in either sign: Height -16 gives 16 x 72 / 96 = 12
    // points.
    const double h = std::fabs(static_cast<double>(font.Height));
    return static_cast<int>(std::nearbyint(h * 72.0 / 96.0));
}

std::int32_t FontHeightOfPoints(double points) {
    // Zero, negative or NaN points give -1.
    if (!(points > 0))
        return -1;
    // Points are capped at 1000, and a result that rounds below 1 becomes 1: 12 points gives 16,
    // returned as -16.
    const double h = std::nearbyint(std::min(points, 1000.0) * 96.0 / 72.0);
    return -static_cast<std::int32_t>(std::max(1.0, h));
}

std::string FontSlotName(int slot, const TLogFont& font) {
    // Slot 10 is shown as "a"; a weight above 550 counts as bold. Example: slot 3, Arial, Height
    // -16, weight 700 gives "3. Arial, 12, Bold".
    std::string name = slot == 10 ? std::string("a") : std::to_string(slot);
    name += ". " + font.FaceName + ", " + std::to_string(FontPointSize(font));
    if (font.Italic)
        name += ", Italics";
    if (font.Weight > 550)
        name += ", Bold";
    return name;
}

void RecomputeLabelsThere(TLabelSettings& labels) {
    // A type is marked when either of its two label codes is positive; a zero or negative code
    // alone leaves it unmarked.
    for (std::size_t t = 0; t <= static_cast<std::size_t>(kLastEntityType); ++t) {
        labels.NodeLabelsThere[t] = (labels.labelnodes[t][0] > 0 || labels.labelnodes[t][1] > 0);
        labels.LinkLabelsThere[t] = (labels.labellinks[t][0] > 0 || labels.labellinks[t][1] > 0);
    }
}

void ClearLabels(TLabelSettings& labels) {
    // Every label setting goes back to its default.
    labels = TLabelSettings{};
}

int MaxLabelLength(const TLabelSettings& labels, bool nodes) {
    const std::int32_t n = nodes ? labels.MaxNodeLabelLength() : labels.MaxLinkLabelLength();
    // The stored maximum is held to 0..kMaxLabelLine.
    return std::clamp(n, 0, kMaxLabelLine);
}

namespace {

// A type outside 0..kLastEntityType falls back to slot 0, so it reads type 0's codes and schema.
std::size_t TypeSlot(int type) {
    return static_cast<std::size_t>(type >= 0 && type <= kLastEntityType ? type : 0);
}

// The n-th (1-based) line of an element's notes: the parts are ended by "&&".
std::string NoteLine(std::string_view notes, int n) {
    // Example: notes "a&&b&&c" give "b" for n 2 and "" for n 4; n below 1 never matches and also
    // gives "".
    for (int i = 1;; ++i) {
        const std::size_t end = notes.find("&&");
        const std::string_view part = notes.substr(0, end);
        if (i == n)
            return std::string(part);
        if (end == std::string_view::npos)
            return {};
        notes.remove_prefix(end + 2);
    }
}

std::string ValueText(const TExpressionValue& v) {
    // An expression without a value shows as an empty line.
    return v ? FormatReal(*v) : std::string();
}

// The first `max` characters of `text`.
void Cut(std::string& text, int max) {
    if (text.size() > static_cast<std::size_t>(max))
        text.resize(static_cast<std::size_t>(max));
}

} // namespace

bool NodeLabelCheck(const TLabelSettings& labels, const TNode& node) {
    // Suppression, for all labels or for this node, wins over any label code.
    if (labels.SuppressAllLabels || node.Suppress)
        return false;
    return labels.NodeLabelsThere[TypeSlot(node.NType)] || node.selectlabel[0] != 0 ||
           node.selectlabel[1] != 0;
}

bool LinkLabelCheck(const TLabelSettings& labels, const TLinkValues& link) {
    if (labels.SuppressAllLabels || link.Suppress)
        return false;
    return labels.LinkLabelsThere[TypeSlot(link.LType)] || link.selectlabel[0] != 0 ||
           link.selectlabel[1] != 0;
}

std::string LabelRealText(const TLabelSettings& labels, double value) {
    // Infinite and NaN values skip rounding and precision and go straight to FormatReal.
    if (!std::isfinite(value))
        return FormatReal(value);
    if (labels.RoundedNumbers)
        return FormatReal(RoundHalfEven(value) + 0.0);
    // Example: precision 2 and 3.14159 give "3.14"; a stored precision above 15 acts as 15.
    const int precision = std::clamp(labels.RealPrecision, 0, 15);
    // The first call only measures; the buffer gets one more byte for the terminator and is then
    // cut back to the measured length.
    const int n = std::snprintf(nullptr, 0, "%.*f", precision, value);
    if (n <= 0)
        return {};
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%.*f", precision, value);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

TLabelComposer::TLabelComposer(const TNetwork& net, const TLabelSettings& labels,
                               const TWidthEvaluator* widths)
    : net_(net), labels_(labels), widths_(widths) {}

// n is 1-based and values holds count entries, so attribute n reads values[n - 1]; reals follow
// the label precision and rounding, every other format shows as ShownValueText does.
std::string TLabelComposer::AttributeText(const TEntityType& type, int n, const double* values, int count,
                                          const TStringList& strings) const {
    // A code naming an attribute the type does not have, or a value the element lacks, is empty.
    if (n < 1 || n > type.atcount || n > count || values == nullptr)
        return {};
    const TAttrib* a = type.Attribute(n);
    if (a == nullptr)
        return {};
    const double v = values[n - 1];
    if (a->aformat == 'R')
        return LabelRealText(labels_, v);
    return ShownValueText(*a, v, strings);
}

std::string TLabelComposer::NodeLine(const TNode& node, int code) const {
    // Attribute codes read the schema of the node's type, falling back to type 0 for a type out of
    // range.
    if (code >= 1 && code <= kMaxAttributes)
        return AttributeText(net_.NodeDef.TypeOf(TypeSlot(node.NType)), code, node.NValue.get(),
                             node.ValueCount(), node.AttString);
    switch (code) {
    case kLabelName:
        return std::string(node.alabel.view());
    case kLabelSize1:
        return widths_ != nullptr ? ValueText(widths_->LabelValue(node, 1)) : std::string();
    case kLabelSerial: {
        // A serial longer than eight characters keeps only its first eight.
        std::string serial = std::to_string(node.snumb);
        Cut(serial, 8);
        return serial;
    }
    case kLabelVertices: {
        // A node without polygon vertices shows an empty line rather than 0.
        const std::int32_t n = node.MyPolygonList.NetCount(true);
        return n > 0 ? std::to_string(n) : std::string();
    }
    case kLabelSize2:
        return widths_ != nullptr ? ValueText(widths_->LabelValue(node, 2)) : std::string();
    case kLabelNote1:
        return NoteLine(node.notes.view(), 1);
    case kLabelNote2:
        return NoteLine(node.notes.view(), 2);
    case kLabelLongitude:
        // Position and elevation are stored as scaled integers: long_ 123456789 shows 12.3456789,
        // elev 25000 shows 2.5.
        return FormatReal(node.long_ / 1e7);
    case kLabelLatitude:
        return FormatReal(node.lat / 1e7);
    case kLabelElevation:
        return FormatReal(node.elev / 1e4);
    default:
        return {};
    }
}

std::string TLabelComposer::LinkLine(const TLinkValues& link, int code) const {
    if (code >= 1 && code <= kMaxAttributes)
        return AttributeText(net_.LinkDef.TypeOf(TypeSlot(link.LType)), code, link.LValue.get(),
                             link.ValueCount(), link.AttString);
    switch (code) {
    case kLabelName:
        return std::string(link.alabel.view());
    case kLabelSize1:
        return widths_ != nullptr ? ValueText(widths_->LabelValue(link, 1)) : std::string();
    case kLabelWidth2:
        return widths_ != nullptr ? ValueText(widths_->LabelValue(link, 2)) : std::string();
    case kLabelNote1:
        return NoteLine(link.notes.view(), 1);
    case kLabelNote2:
        return NoteLine(link.notes.view(), 2);
    default:
        return {};
    }
}

TLabelLines TLabelComposer::Node(const TNode& node) const {
    const std::size_t t = TypeSlot(node.NType);
    const int max = MaxLabelLength(labels_, true);
    TLabelLines lines;
    for (int k = 0; k < 2; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        // Each line on its own: a nonzero element code wins, else the type's code for that line,
        // and code 0 gives an empty line.
        const int code = node.selectlabel[kk] != 0 ? node.selectlabel[kk] : labels_.labelnodes[t][kk];
        std::string text = code != 0 ? NodeLine(node, code) : std::string();
        Cut(text, std::min(max, kMaxLabelLine));
        (k == 0 ? lines.first : lines.second) = std::move(text);
    }
    return lines;
}

TLabelLines TLabelComposer::Link(const TLinkValues& link) const {
    const std::size_t t = TypeSlot(link.LType);
    const int max = MaxLabelLength(labels_, false);
    TLabelLines lines;
    for (int k = 0; k < 2; ++k) {
        const auto kk = static_cast<std::size_t>(k);
        const int code = link.selectlabel[kk] != 0 ? link.selectlabel[kk] : labels_.labellinks[t][kk];
        std::string text = code != 0 ? LinkLine(link, code) : std::string();
        Cut(text, std::min(max, kMaxLabelLine));
        (k == 0 ? lines.first : lines.second) = std::move(text);
    }
    return lines;
}

// The element's own placement when nonzero, else the window's; a result out of 1..kLabelPlacements
// falls back to a valid window default, else 1. Example: own 9, default 4 gives 4.
int LabelPlacement(int own, int windowDefault) {
    const int p = own != 0 ? own : windowDefault;
    if (p >= 1 && p <= kLabelPlacements)
        return p;
    return windowDefault >= 1 && windowDefault <= kLabelPlacements ? windowDefault : 1;
}

// The element's own slot when nonzero, else the type's; anything outside 0..10 becomes 0.
int LabelFontSlot(int own, int typeSlot) {
    const int slot = own != 0 ? own : typeSlot;
    return slot >= 0 && slot <= 10 ? slot : 0;
}

// s is the second line's step, 1.1 h with two lines; q is the distance from the centre, half the
// symbol plus 1 or nodeExtent if larger. Example: h 10, two lines, symbol 8, extent 3: s 11, q 5,
// below 13, centre -2; placement 1 gives x1 5, y1 -16, y2 -5, align 1.
TLabelLayout LayoutLabel(int placement, std::int64_t h, bool twoLines, std::int64_t symbolSize,
                         std::int64_t nodeExtent, double angle) {
    const auto round = [](double v) { return static_cast<std::int64_t>(std::nearbyint(v)); };
    h = std::max<std::int64_t>(h, 0);
    const std::int64_t s = twoLines ? round(1.1 * static_cast<double>(h)) : 0;
    const std::int64_t q = std::max<std::int64_t>(round(static_cast<double>(symbolSize) / 2) + 1, nodeExtent);
    const std::int64_t below = q + h - round(static_cast<double>(h) / 5);
    const std::int64_t centre = round(0.333 * static_cast<double>(h) - 0.5 * static_cast<double>(s));
    TLabelLayout l;
    // angle is in tenths of degrees; unrotated labels use fixed offsets per placement, with any
    // placement outside 1..6 centred.
    if (angle == 0) {
        switch (placement) {
        case 1:
            l = {q, -q - s, 0, 0, 1};
            break;
        case 2:
            l = {0, -q - s, 0, 0, 0};
            break;
        case 3:
            l = {-q, -q - s, 0, 0, -1};
            break;
        case 4:
            l = {q, below, 0, 0, 1};
            break;
        case 5:
            l = {0, below, 0, 0, 0};
            break;
        case 6:
            l = {-q, below, 0, 0, -1};
            break;
        default:
            l = {0, centre, 0, 0, 0};
            break;
        }
        l.x2 = l.x1;
        l.y2 = l.y1 + s;
        return l;
    }
    double o = 0;
    if (placement >= 1 && placement <= 3)
        o = static_cast<double>(-q - s);
    else if (placement >= 4 && placement <= 6)
        o = static_cast<double>(below);
    else
        o = static_cast<double>(centre);
    l.align = (placement == 1 || placement == 4) ? 1 : (placement == 3 || placement == 6) ? -1 : 0;
    // At 900 (90 degrees) the vertical offset becomes a horizontal one and the second line steps
    // along x.
    if (angle == 900) {
        l.x1 = round(o);
        l.y1 = 0;
        l.x2 = round(o) + s;
        l.y2 = 0;
        return l;
    }
    // Any other angle rotates the offset o and the second line's offset o + s by theta, x by its
    // sine and y by its cosine.
    const double theta = angle / 10.0 * 3.14159265358979323846 / 180.0;
    l.x1 = round(o * std::sin(theta));
    l.y1 = round(o * std::cos(theta));
    l.x2 = round((o + static_cast<double>(s)) * std::sin(theta));
    l.y2 = round((o + static_cast<double>(s)) * std::cos(theta));
    return l;
}

TLinkLabelAngle LinkLabelAngle(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                               TFirstLabelPosition first) {
    TLinkLabelAngle r;
    const bool right = first == TFirstLabelPosition::onright;
    const bool left = first == TFirstLabelPosition::onleft;
    // A vertical link gets 900; a horizontal one keeps angle 0 since y1 == y2 skips the
    // arctangent.
    if (x1 == x2) {
        r.angle = 900;
        r.swap = (right && y2 < y1) || (left && y1 < y2);
        return r;
    }
    // The arctangent of the rise over x1 - x2, in tenths of degrees: (0,0) to (10,10) gives
    // atan(-1), -450.
    if (y1 != y2)
        r.angle = std::atan(static_cast<double>(y2 - y1) / static_cast<double>(x1 - x2)) * 1800.0 /
                  3.14159265358979323846;
    // swap is set when the link runs the opposite way to the side the first label belongs on, so
    // the caller can exchange the two lines.
    r.swap = (right && x1 < x2) || (left && x2 < x1);
    return r;
}

namespace {

// The characters a line of this code is expected to hold, for the reach estimates.
int ExpectedLength(const TEntityType& type, int code) {
    // A rough character count per attribute format, 0 for an attribute the type lacks or code 0,
    // 20 for extras other than the name and notes.
    if (code >= 1 && code <= kMaxAttributes) {
        const TAttrib* a = code <= type.atcount ? type.Attribute(code) : nullptr;
        if (a == nullptr)
            return 0;
        switch (a->aformat) {
        case 'C':
            return std::clamp(a->wcount, 0, 8);
        case 'D':
            return 19;
        case 'I':
        case 'R':
        case 'X':
            return 10;
        case 'S':
            return 30;
        case 'T':
            return 8;
        default:
            return 10;
        }
    }
    switch (code) {
    case kLabelName:
        return 30;
    case kLabelNote1:
    case kLabelNote2:
        return 10;
    case 0:
        return 0;
    default:
        return 20;
    }
}

} // namespace

void ComputeLabelExtents(const TNetwork& net, TWindowSettings& window) {
    const TLabelSettings& l = window.Labels;
    // Per type with a positive code: the height of its font slot, doubled for two lines, times the
    // longer expected line (capped at the label length), halved, times 1.25 for links. Example:
    // height 16, two lines, 10 characters: 32 x 10 / 2 = 160, or 200 for links; hReach 35.
    const auto reach = [&](bool nodes, std::int64_t& wReach, std::int64_t& hReach) {
        wReach = 0;
        hReach = 0;
        const int max = MaxLabelLength(l, nodes);
        for (int t = 0; t <= kLastEntityType; ++t) {
            const auto& codes = nodes ? l.labelnodes[TypeSlot(t)] : l.labellinks[TypeSlot(t)];
            if (codes[0] <= 0 && codes[1] <= 0)
                continue;
            const TEntityType& type = (nodes ? net.NodeDef : net.LinkDef).TypeOf(t);
            const int slot =
                LabelFontSlot(0, nodes ? l.NodeLabelFonts[TypeSlot(t)] : l.LinkLabelFonts[TypeSlot(t)]);
            std::int64_t h = std::abs(std::int64_t{l.LogFontArray[static_cast<std::size_t>(slot)].Height});
            if (codes[0] > 0 && codes[1] > 0)
                h *= 2;
            const int chars =
                std::min(max, std::max(ExpectedLength(type, codes[0]), ExpectedLength(type, codes[1])));
            const double widen = nodes ? 1.0 : 1.25;
            wReach = std::max<std::int64_t>(wReach, static_cast<std::int64_t>(h * chars / 2 * widen));
            hReach = std::max<std::int64_t>(hReach, static_cast<std::int64_t>(h * 1.1));
        }
    };
    // Reaches are held to 0..1,000,000 before they go into the 32-bit window fields.
    const auto clamp32 = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, 1'000'000));
    };
    std::int64_t w = 0, h = 0;
    reach(true, w, h);
    window.nodelabelxleft = window.nodelabelxright = clamp32(w);
    window.nodelabelytop = window.nodelabelybot = clamp32(h);
    reach(false, w, h);
    // Rotated link labels can turn their width upright, so the vertical reach is made at least the
    // horizontal one.
    if (l.rotatelinklabels)
        h = std::max(h, w);
    window.linklabelxleft = window.linklabelxright = clamp32(w);
    window.linklabelytop = window.linklabelybot = clamp32(h);
}

std::int64_t ResetAllEntityLabels(TNetwork& net) {
    std::int64_t changed = 0;
    // Every drawn element is reset; only those that had some override set count toward the result.
    auto reset = [&](auto& e) {
        const bool any = e.Font != 0 || e.Place != 0 || e.selectlabel[0] != 0 || e.selectlabel[1] != 0 ||
                         e.Suppress || e.XOffset != 0 || e.YOffset != 0 || e.BitmapOverride != 0;
        e.Font = 0;
        e.Place = 0;
        e.selectlabel = {0, 0};
        e.Suppress = false;
        e.XOffset = 0;
        e.YOffset = 0;
        e.BitmapOverride = 0;
        changed += any ? 1 : 0;
    };
    // Elements that are not drawn keep their label settings.
    net.Hash.ForEachNode([&](TNode& n) {
        if (n.IsDrawnN)
            reset(n);
    });
    net.Hash.ForEachLink([&](TLinkValues& link) {
        if (link.IsDrawnL)
            reset(link);
    });
    return changed;
}

} // namespace zan
