// Label composition, placement and the rules around them.
#include <gtest/gtest.h>

#include <string>

#include "core/model/NetworkFixture.h"
#include "display/Labels.h"
#include "display/Widths.h"
#include "schema/AttributeValues.h"
#include "schema/EntityClass.h"

namespace zan {
namespace {

using testing::NetworkFixture;

// Fixture that defines node type 1 with four attributes. Label codes 1 to 4 each select a value in
// a different format (real, integer, category, string), so the composer's per-format text can be
// checked on one node.
class LabelsTest : public NetworkFixture {
protected:
    // Node type 1 gets a real, an integer, a category and a string attribute.
    void SetUp() override {
        TEntityType& t = net.NodeDef.TypeOf(1);
        t.atcount = 4;
        const char formats[] = {'R', 'I', 'C', 'S'};
        for (int i = 1; i <= 4; ++i) {
            TAttrib& a = t.EnsureAttribute(i);
            a.aformat = formats[i - 1];
            a.atname = "A" + std::to_string(i);
        }
        // The category attribute gets wcount 2, and the string attribute sits in string slot 0 of
        // a type with one string. That is why a node created later has exactly one AttString
        // entry, as the first test asserts.
        t.EnsureAttribute(3).wcount = 2;
        t.EnsureAttribute(4).stringloc = 0;
        t.numstrings = 1;
    }
    // Builds a new evaluator and composer on each call, so every result reflects the label
    // settings as they stand at that moment; first and second are the two label lines.
    TLabelLines Compose(const TNode& n) {
        const TWidthEvaluator widths(net, window);
        return TLabelComposer(net, window.Labels, &widths).Node(n);
    }
};

// Each code in selectselabel[0] picks one source: 1 to 4 are the type's attributes, 101 and up are
// element fields. Codes past the attribute count or unknown to the composer yield an empty line.
TEST_F(LabelsTest, LinesShowValuesByAttributeTypeAndElementCodes) {
    TNode* n = Node(0, 0);
    n->ResizeValues(4);
    n->NValue[0] = 2.5;
    n->NValue[1] = 7.5; // shown rounded, halves to even
    n->NValue[2] = TextToCode("AB");
    ASSERT_EQ(n->AttString.size(), 1u);
    n->AttString[0] = TText("Main St");
    n->alabel = TText("Node One");
    // The "&&" separators split the notes; code 106 shows the first part and code 107 the second.
    // The trailing separator adds no third part.
    n->notes = TText("first&&second&&");
    // Under code 103 the expected text keeps only the first eight of these nine digits.
    n->snumb = 123456789;
    // Code 108 renders this stored value as "-75.5".
    n->long_ = -755000000;
    // Precision 2 turns the real 2.5 into "2.50". The integer attribute ignores precision: 7.5
    // rounds half to even, giving "8".
    window.Labels.RealPrecision = 2;
    struct Case {
        int code;
        std::string text;
    };
    // Code 5 is one past atcount 4, and 104, 99 and 0 name no source, so each of them yields an
    // empty line.
    const Case cases[] = {{1, "2.50"},       {2, "8"},  {3, "AB"},      {4, "Main St"},  {101, "Node One"},
                          {103, "12345678"}, {104, ""}, {106, "first"}, {107, "second"}, {108, "-75.5"},
                          {5, ""},           {99, ""},  {0, ""}};
    for (const Case& c : cases) {
        n->selectlabel = {static_cast<std::uint8_t>(c.code), 0};
        EXPECT_EQ(Compose(*n).first, c.text) << "code " << c.code;
    }
    // RoundedNumbers overrides RealPrecision for reals: 2.5 rounds half to even, giving "2".
    window.Labels.RoundedNumbers = true;
    n->selectlabel = {1, 0};
    EXPECT_EQ(Compose(*n).first, "2");
}

// When an element's own code is 0, the codes of its type from labelnodes apply, per line. The
// composed lines are also cut to a maximum length.
TEST_F(LabelsTest, TypeCodesApplyUnlessTheElementHasItsOwnAndLinesAreCut) {
    TNode* n = Node(0, 0);
    n->alabel = TText(std::string(40, 'x'));
    n->snumb = 7;
    window.Labels.labelnodes[1] = {101, 103};
    RecomputeLabelsThere(window.Labels);
    EXPECT_TRUE(NodeLabelCheck(window.Labels, *n));
    TLabelLines lines = Compose(*n);
    EXPECT_EQ(lines.first, std::string(30, 'x')) << "a new network cuts lines at 30 characters";
    EXPECT_EQ(lines.second, "7");
    n->selectlabel = {103, 0};
    EXPECT_EQ(Compose(*n).first, "7") << "the element's own line-1 code";
    EXPECT_EQ(Compose(*n).second, "7") << "line 2 still the type's";
    // The row past the last entity type holds the line-length maximum; a negative value there
    // yields an empty line rather than a cut.
    window.Labels.labelnodes[kLastEntityType + 1][0] = -4; // a negative maximum from a file
    n->selectlabel = {101, 0};
    EXPECT_EQ(Compose(*n).first, "");
}

// A label exists only if some code applies. The element's Suppress flag and the window's
// SuppressAllLabels each remove it on their own.
TEST_F(LabelsTest, SuppressionRemovesTheLabel) {
    TNode* n = Node(0, 0);
    EXPECT_FALSE(NodeLabelCheck(window.Labels, *n)) << "no codes anywhere";
    n->selectlabel = {101, 0};
    EXPECT_TRUE(NodeLabelCheck(window.Labels, *n));
    n->Suppress = true;
    EXPECT_FALSE(NodeLabelCheck(window.Labels, *n));
    n->Suppress = false;
    window.Labels.SuppressAllLabels = true;
    EXPECT_FALSE(NodeLabelCheck(window.Labels, *n));
}

// LayoutLabel takes the placement, the text height, whether there are two lines, the symbol size,
// the node extent and the rotation. Placements 1 to 3 sit above the anchor at y = -q and 4 to 6
// below it at y = h; align is 1, 0 or -1 as x is right of, on or left of the anchor.
TEST(LabelLayout, PlacementsAroundTheAnchor) {
    // h = 17, one line: s = 0; symbol size 0 with node extent 3: q = 3.
    struct Case {
        int placement;
        bool two;
        TLabelLayout expected;
    };
    // For placement 1 with two lines, y1 = -3 - 19 = -22, while y2 keeps the single line's -3.
    const Case cases[] = {
        {1, false, {3, -3, 3, -3, 1}},
        {2, false, {0, -3, 0, -3, 0}},
        {3, false, {-3, -3, -3, -3, -1}},
        {4, false, {3, 17, 3, 17, 1}},
        {5, false, {0, 17, 0, 17, 0}},
        {6, false, {-3, 17, -3, 17, -1}},
        {7, false, {0, 6, 0, 6, 0}},
        // Two lines: s = 19; the first line moves up by s, the second takes the single line's place.
        {1, true, {3, -22, 3, -3, 1}},
        {7, true, {0, -4, 0, 15, 0}},
    };
    for (const Case& c : cases) {
        const TLabelLayout l = LayoutLabel(c.placement, 17, c.two, 0, 3, 0);
        EXPECT_EQ(l.x1, c.expected.x1) << c.placement;
        EXPECT_EQ(l.y1, c.expected.y1) << c.placement;
        EXPECT_EQ(l.x2, c.expected.x2) << c.placement;
        EXPECT_EQ(l.y2, c.expected.y2) << c.placement;
        EXPECT_EQ(l.align, c.expected.align) << c.placement;
    }
    // A symbol of size 10 pushes the label out: q = max(round(10/2) + 1, 3) = 6.
    EXPECT_EQ(LayoutLabel(1, 17, false, 10, 3, 0).x1, 6);
    // Rotated by 90 degrees the top line goes to the left of the anchor.
    const TLabelLayout v = LayoutLabel(2, 17, true, 0, 3, 900);
    // At rotation 900 the two offsets that went to y unrotated (-22 and -3) land on x instead, and
    // y1 becomes 0.
    EXPECT_EQ(v.x1, -22);
    EXPECT_EQ(v.x2, -3);
    EXPECT_EQ(v.y1, 0);
}

// Angles come in tenths of a degree, with y growing downward: a link from (0,0) to (100,-100)
// rises to the right and gives 450. Vertical links give 900 and horizontal ones 0.
TEST(LabelLayout, LinkAnglesAndLineSwaps) {
    EXPECT_NEAR(LinkLabelAngle(0, 0, 100, -100, TFirstLabelPosition::ontop).angle, 450, 1e-9);
    EXPECT_EQ(LinkLabelAngle(5, 0, 5, 100, TFirstLabelPosition::ontop).angle, 900);
    EXPECT_EQ(LinkLabelAngle(0, 5, 100, 5, TFirstLabelPosition::ontop).angle, 0);
    struct Case {
        std::int64_t x1, y1, x2, y2;
        TFirstLabelPosition first;
        bool swap;
    };
    // The same left-to-right link swaps its lines for onright but not for ontop. Reversing its
    // direction moves the swap to onleft.
    const Case cases[] = {
        {0, 0, 100, 50, TFirstLabelPosition::ontop, false},
        {0, 0, 100, 50, TFirstLabelPosition::onright, true},
        {100, 0, 0, 50, TFirstLabelPosition::onright, false},
        {100, 0, 0, 50, TFirstLabelPosition::onleft, true},
        {0, 100, 0, 0, TFirstLabelPosition::onright, true},
        {0, 0, 0, 100, TFirstLabelPosition::onleft, true},
        {0, 0, 0, 100, TFirstLabelPosition::onright, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LinkLabelAngle(c.x1, c.y1, c.x2, c.y2, c.first).swap, c.swap)
            << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
}

// A placement of 0 or out of range (9) takes the given default 4, and an out-of-range default (12)
// becomes 1. A font slot of 0 takes the fallback 3, while an out-of-range slot (200) or fallback
// (-1) gives 0.
TEST_F(LabelsTest, PlacementsAndFontSlotsOutOfRangeFallBack) {
    EXPECT_EQ(LabelPlacement(0, 4), 4);
    EXPECT_EQ(LabelPlacement(6, 4), 6);
    EXPECT_EQ(LabelPlacement(9, 4), 4);
    EXPECT_EQ(LabelPlacement(0, 12), 1);
    EXPECT_EQ(LabelFontSlot(0, 3), 3);
    EXPECT_EQ(LabelFontSlot(200, 3), 0);
    EXPECT_EQ(LabelFontSlot(0, -1), 0);
}

// The return value counts the elements that had any label setting: node a and the link give 2, b
// had none. A second call finds nothing left to reset and returns 0.
TEST_F(LabelsTest, ResetAllEntityLabelsClearsEveryDrawnElement) {
    TNode* a = Node(0, 0);
    TNode* b = Node(100, 0);
    TLinkValues* link = Link(a, b);
    a->Font = 3;
    a->Place = 2;
    a->selectlabel = {101, 1};
    a->XOffset = -5;
    a->BitmapOverride = 14;
    link->Suppress = true;
    link->YOffset = 9;
    link->BitmapOverride = 2;
    EXPECT_EQ(ResetAllEntityLabels(net), 2);
    EXPECT_EQ(a->Font, 0);
    EXPECT_EQ(a->Place, 0);
    EXPECT_EQ(a->selectlabel[0], 0);
    EXPECT_EQ(a->XOffset, 0);
    EXPECT_EQ(a->BitmapOverride, 0);
    EXPECT_FALSE(link->Suppress);
    EXPECT_EQ(link->YOffset, 0);
    EXPECT_EQ(link->BitmapOverride, 0);
    EXPECT_EQ(ResetAllEntityLabels(net), 0);
}

// With no codes there is no reach. A larger font height (-34) widens the node extent, and rotating
// link labels makes the top reach at least the right reach.
TEST_F(LabelsTest, ExtentsGrowWithFontsCodesAndRotation) {
    ComputeLabelExtents(net, window);
    EXPECT_EQ(window.nodelabelxright, 0) << "no codes, no reach";
    window.Labels.labelnodes[1] = {101, 0};
    ComputeLabelExtents(net, window);
    const std::int32_t one = window.nodelabelxright;
    EXPECT_GT(one, 0);
    window.Labels.LogFontArray[0].Height = -34;
    ComputeLabelExtents(net, window);
    EXPECT_GT(window.nodelabelxright, one);
    window.Labels.labellinks[1] = {101, 0};
    ComputeLabelExtents(net, window);
    EXPECT_LT(window.linklabelytop, window.linklabelxright);
    window.Labels.rotatelinklabels = true;
    ComputeLabelExtents(net, window);
    EXPECT_GE(window.linklabelytop, window.linklabelxright);
}

// A slot name joins the slot number, the face, the size derived from Height, and the Italics and
// Bold flags. Slot 10 is shown as "a", and a default TLogFont reads "Arial, 13".
TEST(LabelNames, SlotNamesAndSelectItems) {
    TLogFont f;
    f.FaceName = "DejaVu Sans";
    f.Height = -16;
    f.Italic = true;
    f.Weight = 700;
    EXPECT_EQ(FontSlotName(3, f), "3. DejaVu Sans, 12, Italics, Bold");
    EXPECT_EQ(FontSlotName(10, TLogFont{}), "a. Arial, 13");
    TEntityType type;
    type.atcount = 1;
    type.EnsureAttribute(1).atname = "LANES";
    // Node items number 12: entry 1 is the first attribute's name and the last is the elevation
    // code. Links get 7. A code unknown for links is named "Blank".
    const auto nodes = SelectLabelItems(type, true);
    ASSERT_EQ(nodes.size(), 12u);
    EXPECT_EQ(nodes[1].first, "LANES");
    EXPECT_EQ(nodes.back().second, kLabelElevation);
    const auto links = SelectLabelItems(type, false);
    EXPECT_EQ(links.size(), 7u);
    EXPECT_EQ(LabelCodeName(type, false, 103), "Link Width Expression 2");
    EXPECT_EQ(LabelCodeName(type, false, 104), "Blank") << "no such link code";
}

} // namespace
} // namespace zan
