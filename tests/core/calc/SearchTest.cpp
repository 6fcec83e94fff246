/*
 * Tests the node and link search through a small network that each test builds on the fixture's
 * shared window settings. Each node and link type combines its attribute ranges as OR, AND or NOT.
 * Range bounds are read from text and shown again by attribute format, and a buffer copies the
 * search state out of the schema and back. Clearing resets the search, and a polygon search keeps
 * only the nodes inside a named owner's polygon. The found items are then listed in serial order
 * and counted.
 */
#include "calc/Search.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "calc/DateTime.h"
#include "core/model/NetworkFixture.h"
#include "editing/EditResult.h"
#include "editing/NodeOperations.h"
#include "files/NetworkFile.h"
#include "schema/AttributeEdit.h"
#include "schema/AttributeValues.h"
#include "schema/RangeFilter.h"

namespace zan {
namespace {

using Names = std::vector<std::string>;

// Node type 1 "Zone" with a real, a two-variable category, a date and a string attribute; node
// type 2 "Plain" without attributes; link type 1 "Road".
class SearchTest : public testing::NetworkFixture {
protected:
    // Attribute 2 is a category with two variables, its first drawn from "ABC" and its second from
    // "xyz". The bound tests below depend on these sets, so "Q" and "q" are refused.
    void SetUp() override {
        TEntityType& t = net.NodeDef.Classs[1];
        t.ename = "Zone";
        t.atcount = 4;
        t.EnsureAttribute(1).aformat = 'R';
        TAttrib& cat = t.EnsureAttribute(2);
        cat.aformat = 'C';
        cat.wcount = 2;
        cat.WorkSheet = std::make_unique<TWorkSheet>();
        cat.WorkSheet->WorkDef[1].subset = "ABC";
        cat.WorkSheet->WorkDef[2].subset = "xyz";
        t.EnsureAttribute(3).aformat = 'X';
        t.EnsureAttribute(4).aformat = 'S';
        net.NodeDef.Classs[2].ename = "Plain";
        net.LinkDef.Classs[1].ename = "Road";
        // Runs after the formats are set, so the string attribute 4 already exists when the list
        // is reset.
        net.NodeDef.ResetStringPosList();
    }

    // The serial sets the order in which FoundNodeNames lists nodes, whatever their position on
    // the plane.
    TNode* Named(std::int32_t x, std::int32_t y, std::uint8_t type, const char* name, std::int32_t serial) {
        TNode* n = Node(x, y, type);
        n->alabel = name;
        n->snumb = serial;
        return n;
    }
    // Only indices 1 to 4 exist, the ones SetUp creates; Attr dereferences the result directly.
    TAttrib& Attr(int i) { return *net.NodeDef.Classs[1].Attribute(i); }
    Names FoundNodes() { return FoundNodeNames(net, window); }
};

// Node type 2 has no attributes, so turning on its andor flag can only exclude its nodes; it shows
// as NOT.
TEST_F(SearchTest, TypeWithoutAttributesSwitchedToNotIsHiddenAndBackToOrShown) {
    Named(0, 0, 1, "zone", 1);
    Named(10, 0, 2, "plain", 2);
    TEntityType& plain = net.NodeDef.Classs[2];
    EXPECT_STREQ(CombinationMode(plain), "OR");
    EXPECT_EQ(FoundNodes(), (Names{"zone", "plain"}));

    // Type 1 keeps andor false, so only the "plain" node drops out, both from the name list and
    // from the count.
    plain.andor = true;
    EXPECT_STREQ(CombinationMode(plain), "NOT");
    EXPECT_EQ(FoundNodes(), (Names{"zone"}));
    EXPECT_EQ(CountFound(net, window).nodes, 1);

    plain.andor = false;
    EXPECT_EQ(FoundNodes(), (Names{"zone", "plain"}));
    EXPECT_EQ(CountFound(net, window).nodes, 2);
    // A type with attributes shows AND, not NOT.
    net.NodeDef.Classs[1].andor = true;
    EXPECT_STREQ(CombinationMode(net.NodeDef.Classs[1]), "AND");
}

// The count runs from type 1 and stops at the first type without a name. Type 4 is therefore
// ignored while type 3 is unnamed, and clearing type 1 leaves no named type at all.
TEST_F(SearchTest, NamedTypesCountFromTypeOneWithoutAGap) {
    EXPECT_EQ(NamedSearchTypes(net.NodeDef), 2);
    EXPECT_EQ(NamedSearchTypes(net.LinkDef), 1);
    net.NodeDef.Classs[4].ename = "After a gap";
    EXPECT_EQ(NamedSearchTypes(net.NodeDef), 2);
    net.NodeDef.Classs[1].ename.clear();
    EXPECT_EQ(NamedSearchTypes(net.NodeDef), 0);
}

TEST_F(SearchTest, ClearKeepsStringTextsAndEndsThePolygonSearch) {
    TNode* owner = Named(0, 0, 1, "owner", 1);
    for (int i = 1; i <= 4; ++i) {
        Attr(i).rangeset = true;
        Attr(i).brange = 3;
        Attr(i).trange = 7;
    }
    Attr(4).brangestr = "MAIN";
    Attr(4).trangestr = "ST";
    net.NodeDef.Classs[1].andor = true;
    // Link type 3 lies beyond the single named link type, which shows that the clear reaches
    // unnamed types too.
    net.LinkDef.Classs[3].andor = true;
    window.PolygonSearchString = "owner";
    window.PolygonSearchNode = owner;
    window.DeletedPolygonSearchNode = owner;
    window.PolygonSearchbyNode = window.PolygonSearchbyLink = true;
    window.PolygonSearchOutside = window.PolygonSearch2Ends = true;

    // Numeric bounds are reset to 0, but the string bound texts survive so the user can reuse
    // them.
    ClearSearch(net, window);

    EXPECT_FALSE(net.NodeDef.Classs[1].andor);
    EXPECT_FALSE(net.LinkDef.Classs[3].andor);
    for (int i = 1; i <= 4; ++i) {
        EXPECT_FALSE(Attr(i).rangeset) << i;
        EXPECT_EQ(Attr(i).brange, 0) << i;
        EXPECT_EQ(Attr(i).trange, 0) << i;
    }
    EXPECT_EQ(Attr(4).brangestr, "MAIN");
    EXPECT_EQ(Attr(4).trangestr, "ST");
    EXPECT_EQ(window.PolygonSearchString, "");
    EXPECT_EQ(window.PolygonSearchNode, nullptr);
    EXPECT_EQ(window.DeletedPolygonSearchNode, nullptr);
    EXPECT_FALSE(window.PolygonSearchbyNode || window.PolygonSearchbyLink || window.PolygonSearchOutside ||
                 window.PolygonSearch2Ends);

    // Turning the string range on again shows the old texts.
    TSearchBuffer buffer = LoadSearchBuffer(net.NodeDef);
    // After the clear the buffer holds rangeset false. Setting it true in the buffer alone is
    // enough for the old texts to show.
    buffer.types[1].ranges[4].rangeset = true;
    EXPECT_EQ(RangeBoundTexts(Attr(4), buffer.types[1].ranges[4]),
              (std::array<std::string, 2>{"MAIN", "ST"}));
}

// Each case reads one text against attribute 1 (real), 2 (category), 3 (date) or 4 (string). A
// refused text always yields value 0 together with the format's error message.
TEST_F(SearchTest, BoundsAreReadByFormat) {
    struct Case {
        int attribute;
        const char* text;
        bool ok;
        const char* message;
    };
    // "Bx" passes because B is in "ABC" and x is in "xyz"; "?" leaves a variable open. "2*3.5" is
    // read as an expression, while "12 ft" and "inf" are refused.
    const Case cases[] = {
        {2, "Bx", true, nullptr},         {2, "?y", true, nullptr}, // the first variable open on this side
        {2, "A?  ", true, nullptr},                                 // trailing blanks removed
        {2, "Qx", false, kCategoryError}, {2, "Bq", false, kCategoryError},
        {2, "B", false, kCategoryError}, // the second variable has no character
        {3, "7/4/1999", true, nullptr},   {3, "July", false, kDateError},
        {3, "", false, kDateError},       {1, "2*3.5", true, nullptr},
        {1, "12 ft", false, kRealError},  {1, "inf", false, kRealError},
        {4, "MAIN ST  ", true, nullptr},
    };
    for (const Case& c : cases) {
        const TBoundRead r = ReadRangeBound(Attr(c.attribute), c.text);
        EXPECT_EQ(r.ok, c.ok) << c.text;
        EXPECT_STREQ(r.message, c.message) << c.text;
        if (!r.ok) {
            EXPECT_EQ(r.value, 0) << c.text;
        }
    }
    // 2 * 3.5 gives 7.
    EXPECT_EQ(ReadRangeBound(Attr(1), "2*3.5").value, 7);
    // The code shows as eight characters: "?y" padded with six blanks.
    EXPECT_EQ(CodeToText(ReadRangeBound(Attr(2), "?y").value), "?y      ");
    // A string bound is stored with its trailing blanks removed.
    EXPECT_EQ(ReadRangeBound(Attr(4), "MAIN ST  ").text, "MAIN ST");
    const MyDateTime d = DoubleToDate(ReadRangeBound(Attr(3), "7/4/1999").value);
    // Year holds 99 for 1999.
    EXPECT_EQ(d.Year, 99);
    EXPECT_EQ(d.Month, 7);
    EXPECT_EQ(d.Day, 4);
    // A time part not given takes the default midnight of the search bounds.
    TAttrib stamp;
    // A 'D' attribute carries a date and a time; only the date is given here.
    stamp.aformat = 'D';
    const MyDateTime t = DoubleToDate(ReadRangeBound(stamp, "1/2/2003").value);
    EXPECT_EQ(t.Hour, 0);
    EXPECT_EQ(t.Min, 0);
    // Times alone: a time attribute refuses a part that is not a number.
    TAttrib clock;
    clock.aformat = 'T';
    EXPECT_TRUE(ReadRangeBound(clock, "9:30").ok);
    EXPECT_FALSE(ReadRangeBound(clock, "9:x").ok);
}

TEST_F(SearchTest, CategoryBoundWithQuestionMarkLeavesAVariableOpen) {
    Named(0, 0, 1, "Ax", 1);
    Named(1, 0, 1, "Bz", 2);
    Named(2, 0, 1, "Cx", 3);
    // Each node's category value is the code of its own label, so "Ax" takes the value "Ax".
    net.Hash.ForEachNode([](TNode& n) { n.NValue[1] = TextToCode(n.alabel.view()); });
    TAttrib& cat = Attr(2);
    cat.rangeset = true;
    cat.brange = ReadRangeBound(cat, "?x").value; // any first letter, second from x
    cat.trange = ReadRangeBound(cat, "By").value; // first up to B, second up to y
    net.NodeDef.Classs[1].andor = true;
    // "Ax" lies within both bounds. "Bz" fails because z is above y, and "Cx" fails because C is
    // above B.
    EXPECT_EQ(FoundNodes(), (Names{"Ax"}));
    cat.trange = ReadRangeBound(cat, "B?").value; // the second variable open on top too
    // With the second variable open on top, "Bz" now passes; "Cx" still fails on its first
    // variable.
    EXPECT_EQ(FoundNodes(), (Names{"Ax", "Bz"}));
}

// Turns stored bounds back into the two texts shown in the range fields, formatted by the
// attribute's format.
TEST_F(SearchTest, BoundTextsByFormat) {
    TAttrib integer;
    integer.aformat = 'I';
    struct Case {
        const TAttrib* attribute;
        TRangeBound range;
        std::array<std::string, 2> texts;
    };
    // The date goes through the parser so that the expected text has the same form the user would
    // type.
    const double bottomDate = DateToDouble(ParseDateText("7/4/1999", kDateOnly, MyDateTime::Zero(), 2026));
    // 123456789.123456789 is shown as "123456789.123457", fifteen significant digits. The integer
    // bounds 2.5 and 3.5 round half to even, giving 2 and 4. The category "A?Q" shows only its
    // first two characters, because attribute 2 has two variables.
    const Case cases[] = {
        {&Attr(1), {0.1, 123456789.123456789, "", "", true}, {"0.1", "123456789.123457"}},
        {&integer, {2.5, 3.5, "", "", true}, {"2", "4"}}, // halves to even
        {&Attr(2), {TextToCode("A?Q"), TextToCode("Cz"), "", "", true}, {"A?", "Cz"}},
        {&Attr(3), {bottomDate, bottomDate, "", "", true}, {"7/4/1999", "7/4/1999"}},
        {&Attr(4), {0, 0, "MAIN", "ST", true}, {"MAIN", "ST"}},
        {&Attr(1), {1, 2, "", "", false}, {"", ""}}, // a range not set shows empty fields
    };
    for (const Case& c : cases)
        EXPECT_EQ(RangeBoundTexts(*c.attribute, c.range), c.texts) << c.texts[0];
}

// Edits made in the buffer reach the schema only through StoreSearchBuffer.
TEST_F(SearchTest, SearchBufferRoundTripsTheSchema) {
    Attr(1).rangeset = true;
    Attr(1).brange = 1;
    Attr(1).trange = 9;
    // The buffer copies the range that is already set on attribute 1.
    TSearchBuffer buffer = LoadSearchBuffer(net.NodeDef);
    EXPECT_TRUE(buffer.types[1].ranges[1].rangeset);
    buffer.types[1].andor = true;
    buffer.types[1].ranges[1].trange = 5;
    buffer.types[1].ranges[50].rangeset = true; // no attribute 50: never written
    StoreSearchBuffer(buffer, net.NodeDef);
    EXPECT_TRUE(net.NodeDef.Classs[1].andor);
    EXPECT_EQ(Attr(1).trange, 5);
    // Storing skips buffer entries that have no matching attribute and never creates one.
    EXPECT_EQ(net.NodeDef.Classs[1].Attribute(50), nullptr);
}

// A zone owner with a square polygon of four nodes (or a triangle of three, or two) around (50, 50).
class PolygonSearchTest : public SearchTest {
protected:
    // The owner is a type 1 node at (50, 50). The corners are unnamed type 2 nodes with serials 10
    // upward, so FoundNodes never lists them. At most four corners exist.
    TNode* Owner(int corners) {
        TNode* owner = Named(50, 50, 1, "Zone 1", 1);
        const TPoint at[] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
        std::vector<TNetworkPoint*> vertices;
        for (int i = 0; i < corners; ++i)
            vertices.push_back(Named(at[i].x, at[i].y, 2, "", 10 + i));
        Polygon(owner, vertices);
        return owner;
    }
    // Asks for the polygon search to act on nodes.
    TPolygonSearchRequest Request(const char* owner) {
        TPolygonSearchRequest r;
        r.Owner = owner;
        r.Nodes = true;
        return r;
    }
};

TEST_F(PolygonSearchTest, OwnerWithThreeVerticesIsAcceptedWithTwoRefused) {
    TNode* triangle = Owner(3);
    Named(500, 500, 1, "far", 5);
    // The owner text "Zone*" matches "Zone 1" but not "far".
    const TPolygonSearchOutcome found = ApplyPolygonSearch(net, window, Request("Zone*"));
    EXPECT_EQ(found, TPolygonSearchOutcome::Found);
    EXPECT_EQ(PolygonSearchMessage(found), nullptr);
    EXPECT_EQ(window.PolygonSearchNode, triangle);
    EXPECT_EQ(window.PolygonSearchString, "Zone*");
    EXPECT_TRUE(window.PolygonSearchbyNode);
    EXPECT_EQ(FoundNodes(), (Names{"Zone 1"})); // the far node is outside

    // Take the third vertex away: two remain.
    triangle->MyPolygonList.Delete(2);
    // Set beforehand to show that a refused search also forgets a deleted owner.
    window.DeletedPolygonSearchNode = triangle;
    // Once refused, the search no longer filters, so "far" is found again.
    const TPolygonSearchOutcome refused = ApplyPolygonSearch(net, window, Request("Zone 1"));
    EXPECT_EQ(refused, TPolygonSearchOutcome::NoPolygon);
    EXPECT_STREQ(PolygonSearchMessage(refused), "Found node hasn't a polygon.");
    EXPECT_EQ(window.PolygonSearchNode, nullptr);
    EXPECT_EQ(window.DeletedPolygonSearchNode, nullptr);
    EXPECT_EQ(FoundNodes(), (Names{"Zone 1", "far"}));
}

// The polygon is two nodes plus the shape point of a drawn link, three vertices in all.
TEST_F(PolygonSearchTest, ShapePointsOfDrawnLinksCountAsVertices) {
    TNode* owner = Named(50, 50, 1, "Zone 1", 1);
    TNode* a = Named(0, 0, 2, "", 2);
    TNode* b = Named(100, 0, 2, "", 3);
    TLinkValues* link = Link(a, b, {{50, 100}});
    Polygon(owner, {a, link->ShapePoints[0], b});
    EXPECT_EQ(ApplyPolygonSearch(net, window, Request("Zone 1")), TPolygonSearchOutcome::Found);
    // An undrawn link's shape point no longer counts, so only two vertices remain and the search
    // is refused.
    link->IsDrawnL = false;
    EXPECT_EQ(ApplyPolygonSearch(net, window, Request("Zone 1")), TPolygonSearchOutcome::NoPolygon);
}

TEST_F(PolygonSearchTest, NoNameOrUnknownNameLeavesNoOwner) {
    TNode* owner = Owner(4);
    window.PolygonSearchNode = owner;
    // An empty owner text switches the search off and drops any earlier owner, with no message.
    EXPECT_EQ(ApplyPolygonSearch(net, window, Request("")), TPolygonSearchOutcome::Off);
    EXPECT_EQ(window.PolygonSearchNode, nullptr);
    EXPECT_EQ(PolygonSearchMessage(TPolygonSearchOutcome::Off), nullptr);
    // An unknown owner leaves no owner but keeps the text that was asked for.
    const TPolygonSearchOutcome missing = ApplyPolygonSearch(net, window, Request("Zone 9"));
    EXPECT_EQ(missing, TPolygonSearchOutcome::NotFound);
    EXPECT_STREQ(PolygonSearchMessage(missing), "Polygon not found.");
    EXPECT_EQ(window.PolygonSearchNode, nullptr);
    EXPECT_EQ(window.PolygonSearchString, "Zone 9");
    // The owner's text is cut to 255 characters.
    ApplyPolygonSearch(net, window, Request(std::string(300, 'Z').c_str()));
    EXPECT_EQ(window.PolygonSearchString.size(), 255u);
}

TEST_F(PolygonSearchTest, DeletedOwnerFiltersNothing) {
    TNode* owner = Owner(4);
    Named(500, 500, 1, "far", 5);
    ASSERT_EQ(ApplyPolygonSearch(net, window, Request("Zone 1")), TPolygonSearchOutcome::Found);
    ASSERT_EQ(FoundNodes(), (Names{"Zone 1"}));
    // Deleted without a window to tell: the search still names it, but it is not drawn.
    DeleteNode(net, *owner);
    EXPECT_EQ(window.PolygonSearchNode, owner);
    // A deleted owner no longer filters anything, so every node outside the polygon, "far" among
    // them, is found again.
    EXPECT_EQ(FoundNodes(), (Names{"far"}));
    EXPECT_EQ(CountFound(net, window).nodes, 5); // the far node and the four corners
}

TEST_F(PolygonSearchTest, DeletedOwnerThroughItsWindowComesBackWithUndelete) {
    TNode* owner = Owner(4);
    Named(500, 500, 1, "far", 5);
    ASSERT_EQ(ApplyPolygonSearch(net, window, Request("Zone 1")), TPolygonSearchOutcome::Found);
    TEditResult result;
    // Deleting through the window moves the owner from PolygonSearchNode to
    // DeletedPolygonSearchNode, so an undelete can bring it back.
    DoNodeDelete(net, window, *owner, false, result);
    EXPECT_EQ(window.PolygonSearchNode, nullptr);
    EXPECT_EQ(window.DeletedPolygonSearchNode, owner);
    EXPECT_EQ(FoundNodes(), (Names{"far"}));
    // A new search forgets the deleted owner.
    ApplyPolygonSearch(net, window, Request(""));
    EXPECT_EQ(window.DeletedPolygonSearchNode, nullptr);
}

// Reading another network into the same window settings must drop the pointer to the old owner
// before the old network is freed.
TEST(PolygonSearchOwner, WindowReadOverWithAnotherNetworkForgetsTheOwner) {
    // The window's search names the owner of a triangle in a first network.
    TWindowSettings window;
    auto first = std::make_unique<TNetwork>();
    THashEntry* cell = nullptr;
    first->InitialNode.NType = 1;
    TNode* owner = first->Hash.InsertNode(50, 50, 0, true, cell);
    owner->alabel = "Zone 1";
    for (const TPoint p : {TPoint{0, 0}, TPoint{100, 0}, TPoint{50, 100}}) {
        TNode* v = first->Hash.InsertNode(p.x, p.y, 0, true, cell);
        // The owner and each vertex are linked in both directions: MyPolygonList on the owner,
        // YourPolygonList on the vertex.
        owner->MyPolygonList.Add(v);
        v->YourPolygonList.Add(owner);
    }
    // Refreshes the owner's rectangle once all three vertices are in place.
    owner->UpdateRectangle(first->Hash);
    TPolygonSearchRequest request;
    request.Owner = "Zone 1";
    request.Nodes = true;
    ASSERT_EQ(ApplyPolygonSearch(*first, window, request), TPolygonSearchOutcome::Found);

    // A network from a file version without polygon searches is read with the same settings, and
    // the first network goes away.
    std::string text;
    {
        TNetwork other;
        TWindowSettings otherWindow;
        other.InitialNode.NType = 1;
        other.Hash.InsertNode(500, 500, 0, true, cell)->alabel = "far";
        int realErrors = 0;
        text = WriteNetworkText(other, otherWindow, 4, realErrors);
    }
    TNetwork replacement;
    ASSERT_EQ(ReadNetworkText(text, replacement, window).code, kFileOK);
    // The first network is freed only after the read, so the window must already point nowhere
    // into it.
    first.reset();
    EXPECT_EQ(window.PolygonSearchNode, nullptr);
    EXPECT_EQ(window.PolygonSearchString, "Zone 1"); // the text stays for the next search
    // With no owner the polygon filter is off, and the one node of the replacement is found.
    EXPECT_EQ(CountFound(replacement, window).nodes, 1);
    EXPECT_EQ(FoundNodeNames(replacement, window), (Names{"far"}));
}

// Nodes and links are listed by serial; those without a name are skipped in the lists but still
// counted.
TEST_F(SearchTest, FoundNamesInSerialOrderWithoutUnnamed) {
    TNode* c = Named(0, 0, 1, "third", 30);
    TNode* a = Named(5000, 0, 1, "first", 10);
    TNode* b = Named(100, 9000, 1, "second", 20);
    // The unnamed node with serial 15 is left out of the list.
    Named(200, 0, 1, "", 15);
    EXPECT_EQ(FoundNodes(), (Names{"first", "second", "third"}));
    TLinkValues* ab = Link(a, b);
    ab->alabel = "AB";
    ab->serial = 2;
    TLinkValues* bc = Link(b, c);
    bc->alabel = "BC";
    bc->serial = 1;
    TLinkValues* ca = Link(c, a);
    ca->serial = 3;
    // BC has serial 1 and AB serial 2; the unnamed link CA is not listed, yet it is counted among
    // the 3.
    EXPECT_EQ(FoundLinkNames(net, window), (Names{"BC", "AB"}));
    EXPECT_EQ(CountFound(net, window).links, 3);
    bc->IsDrawnL = false;
    EXPECT_EQ(FoundLinkNames(net, window), (Names{"AB"}));
    // A range on the node type leaves the links alone.
    net.NodeDef.Classs[1].andor = true;
    // No node has an attribute value in 1..2, so every type 1 node drops out. The links keep their
    // count, 2 once BC is undrawn.
    Attr(1).rangeset = true;
    Attr(1).brange = 1;
    Attr(1).trange = 2;
    EXPECT_EQ(FoundNodes(), Names{});
    EXPECT_EQ(CountFound(net, window).links, 2);
}

TEST(FoundCounts, Text) {
    // A count of 1 takes the singular and any other count, 0 included, the plural.
    EXPECT_EQ(FoundCountsText({12, 30}), "Found 12 nodes, 30 links");
    EXPECT_EQ(FoundCountsText({1, 1}), "Found 1 node, 1 link");
    EXPECT_EQ(FoundCountsText({0, 0}), "Found 0 nodes, 0 links");
}

} // namespace
} // namespace zan
