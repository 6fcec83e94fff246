// Labels of nodes and links: what each line shows (label codes), how the lines are composed from an
// element's values, where they are placed around the element, how far they may reach (for repaint
// culling) and the names the label dialogs show for codes and font slots.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/NetworkElements.h"
#include "model/WindowSettings.h"

namespace zan {

class TNetwork;
class TNode;
struct TLinkValues;
struct TEntityType;
class TWidthEvaluator;

// Label codes: 0 blank, 1..100 attribute n, then the element's other values.
inline constexpr int kLabelBlank = 0;
inline constexpr int kLabelName = 101;
inline constexpr int kLabelSize1 = 102;    // node size / link width expression 1
inline constexpr int kLabelSerial = 103;   // nodes; links: link width expression 2
inline constexpr int kLabelWidth2 = 103;   // links
inline constexpr int kLabelVertices = 104; // nodes
inline constexpr int kLabelSize2 = 105;    // nodes
inline constexpr int kLabelNote1 = 106;
inline constexpr int kLabelNote2 = 107;
inline constexpr int kLabelLongitude = 108; // nodes
inline constexpr int kLabelLatitude = 109;  // nodes
inline constexpr int kLabelElevation = 110; // nodes
inline constexpr int kLastLabelCode = 110;

inline constexpr int kLabelPlacements = 7; // placement codes 1..7
inline constexpr int kMaxLabelLine = 50;   // characters of a composed line

// The items of the "Select Label" list of an entity type, in list order: "Blank", the type's
// attribute names, "Name", then the class's further values; each with its label code.
std::vector<std::pair<std::string, int>> SelectLabelItems(const TEntityType& type, bool nodes);
// The name of a label code as the "Entity Labels" rows show it ("Blank" for 0, the attribute's name,
// "Name", ...); an attribute beyond the type's count or an unknown code gives "Blank".
std::string LabelCodeName(const TEntityType& type, bool nodes, int code);
// The name of a placement code 1..7 ("Top, Right" ... "Dead Center"); empty outside.
std::string PlacementName(int code);

// A font slot's character height in points on a 96 dots-per-inch screen (|Height| * 72 / 96,
// rounded).
int FontPointSize(const TLogFont& font);
// The height a font picker's point size gives a slot (negative: the character height in pixels).
std::int32_t FontHeightOfPoints(double points);
// The name a font slot gets when its font is set: its number (or "a" for slot 10), ". ", the face,
// ", ", the point size, then ", Italics" when italic and ", Bold" when the weight is above 550.
std::string FontSlotName(int slot, const TLogFont& font);

// Whether each entity type 0..10 has a line-1 or line-2 code above 0.
void RecomputeLabelsThere(TLabelSettings& labels);
// "Clear Labels": every label setting back to its new-network value.
void ClearLabels(TLabelSettings& labels);

// The maximum characters of a node (link) label line: the stored value, negative read as 0, at
// most the composed line's 50.
int MaxLabelLength(const TLabelSettings& labels, bool nodes);

// Whether an element has a label: its type has label codes or its own codes are not 0, and neither
// the element nor the window suppresses labels.
bool NodeLabelCheck(const TLabelSettings& labels, const TNode& node);
bool LinkLabelCheck(const TLabelSettings& labels, const TLinkValues& link);

// The two lines of an element's label, each cut to its class's maximum length.
struct TLabelLines {
    std::string first, second;
    bool HasSecond() const { return !second.empty(); }
    bool Empty() const { return first.empty() && second.empty(); }
};

// Composes labels: the element's own codes, else its type's; the values formatted by attribute
// type. `widths` gives the size and width expression values (null: those lines stay empty).
class TLabelComposer {
public:
    TLabelComposer(const TNetwork& net, const TLabelSettings& labels, const TWidthEvaluator* widths);
    TLabelLines Node(const TNode& node) const;
    TLabelLines Link(const TLinkValues& link) const;
    // One line of a node or link for a code (before the maximum length cuts it).
    std::string NodeLine(const TNode& node, int code) const;
    std::string LinkLine(const TLinkValues& link, int code) const;

private:
    std::string AttributeText(const TEntityType& type, int n, const double* values, int count,
                              const TStringList& strings) const;
    const TNetwork& net_;
    const TLabelSettings& labels_;
    const TWidthEvaluator* widths_;
};

// A real value as labels show it: rounded to an integer with RoundedNumbers, else fixed with
// RealPrecision decimals.
std::string LabelRealText(const TLabelSettings& labels, double value);

// The placement code an element uses (its own, else the window default), checked to 1..7.
int LabelPlacement(int own, int windowDefault);
// The font slot an element uses (its own, else its type's), checked to 0..10.
int LabelFontSlot(int own, int typeSlot);

// Where the two lines of a label go, relative to the anchor, in logical units: the baseline start
// of each line and the alignment of the text on it (-1: ends at the point, 0: centred, 1: starts at
// the point). `angle` is in tenths of a degree, counter-clockwise on the screen.
struct TLabelLayout {
    std::int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int align = 1;
};
// h: the font's character height; symbolSize: the size d the element's symbol reaches;
// nodeExtent: the window's node half-size; twoLines: whether the second line is drawn.
TLabelLayout LayoutLabel(int placement, std::int64_t h, bool twoLines, std::int64_t symbolSize,
                         std::int64_t nodeExtent, double angle);

// The angle of a rotated link label from A to B, in tenths of a degree, and whether the two lines
// trade places so that line 1 lies on the side `first` asks for.
struct TLinkLabelAngle {
    double angle = 0;
    bool swap = false;
};
TLinkLabelAngle LinkLabelAngle(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                               TFirstLabelPosition first);

// Recomputes how far labels may reach beyond their anchors (the window's label extents), from the
// codes, fonts and maximum lengths, for repaint culling and the hit margins.
void ComputeLabelExtents(const TNetwork& net, TWindowSettings& window);

// "Reset All Entity Labels": every drawn node and link loses its own font, placement, label codes,
// suppression, offsets and bitmap override. Returns the number of elements that changed.
std::int64_t ResetAllEntityLabels(TNetwork& net);

} // namespace zan
