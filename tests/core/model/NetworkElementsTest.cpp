/*
 * Exercises the network element model through the shared fixture, which builds nodes, links with
 * shape points, and polygons in one network. It covers bearings between points and the two
 * half-links that each link record puts on its end nodes, with the lookups over them. It also
 * covers the through-node check that reports the arriving link first, node creation from the
 * network's template, polygon vertex lists and rectangles, and length and midpoint along a link's
 * shape points.
 */
#include <gtest/gtest.h>

#include "NetworkFixture.h"
#include "model/NetworkElements.h"

namespace zan {
namespace {

using Elements = testing::NetworkFixture;

// Bearings are degrees clockwise from up, with y growing downward: (0,-5) is 0, (5,0) is 90 and
// (-5,-5) is 315. Two equal points give 180, the same as straight down.
TEST(Orientation, CompassBearings) {
    struct Case {
        TPoint a, b;
        double bearing;
    };
    const Case cases[] = {
        {{0, 0}, {0, -5}, 0},   {{0, 0}, {0, 5}, 180}, {{0, 0}, {0, 0}, 180},  {{0, 0}, {5, 0}, 90},
        {{0, 0}, {-5, 0}, 270}, {{0, 0}, {5, -5}, 45}, {{0, 0}, {-5, 5}, 225}, {{0, 0}, {-5, -5}, 315},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Orientation(c.a.x, c.a.y, c.b.x, c.b.y), c.bearing, 1e-9) << c.b.x << "," << c.b.y;
    }
}

TEST_F(Elements, HalfLinksShareOneRecordAndFindEachOther) {
    TNode* a = Node(0, 0);
    TNode* b = Node(100, 0);
    TNode* c = Node(0, 100);
    // Link(a, b) gives each end node one half-link and both point at the same record. Only a's
    // half is the A end, so its bearing from (0,0) to (100,0) is 90.
    TLinkValues* ab = Link(a, b);

    ASSERT_EQ(a->LinkList.size(), 1u);
    ASSERT_EQ(b->LinkList.size(), 1u);
    TLink* ha = a->LinkList[0];
    TLink* hb = b->LinkList[0];
    EXPECT_EQ(ha->LinkData, ab);
    EXPECT_EQ(hb->LinkData, ab);
    EXPECT_TRUE(ha->IsAEnd());
    EXPECT_FALSE(hb->IsAEnd());
    EXPECT_EQ(ha->OppEndNode, b);
    EXPECT_EQ(hb->OppEndNode, a);
    EXPECT_DOUBLE_EQ(ha->ABOrientation(), 90);

    // FindLink sets found to null when the node has no half-link to the target, as with c.
    TLink* found = nullptr;
    EXPECT_TRUE(a->LinkList.FindLink(b, found));
    EXPECT_EQ(found, ha);
    EXPECT_TRUE(b->LinkList.FindLink(a, found));
    EXPECT_EQ(found, hb);
    EXPECT_FALSE(a->LinkList.FindLink(c, found));
    EXPECT_EQ(found, nullptr);

    // FindLinkSerial searches by serial number, not by node; c has no link to a, so the position
    // passed in comes back as it was.
    TLink* position = ha;
    EXPECT_FALSE(c->LinkList.FindLinkSerial(a->snumb, position));
    EXPECT_EQ(position, ha); // unchanged on failure
    EXPECT_TRUE(b->LinkList.FindLinkSerial(a->snumb, position));
    EXPECT_EQ(position, hb);
}

// In these cases ValidCount passes only for two drawn links, one arriving and one leaving, and
// reports the arriving one in n1/d1 even when it is listed second.
TEST_F(Elements, ValidCountPutsTheArrivingLinkFirst) {
    TNode* m = Node(0, 0);
    TNode* p = Node(-10, 0);
    TNode* q = Node(10, 0);
    TNode* r = Node(0, 10);

    // Leaving link listed first, arriving second.
    TLinkValues* leave = Link(m, q);
    TLinkValues* arrive = Link(p, m);
    TNode* n1 = nullptr;
    TNode* n2 = nullptr;
    TLinkValues* d1 = nullptr;
    TLinkValues* d2 = nullptr;
    ASSERT_TRUE(m->LinkList.ValidCount(n1, n2, d1, d2));
    EXPECT_EQ(n1, p);
    EXPECT_EQ(d1, arrive);
    EXPECT_EQ(n2, q);
    EXPECT_EQ(d2, leave);

    // A deleted third link does not count; a drawn one does.
    TLinkValues* third = Link(m, r);
    // With the third link hidden only two drawn links remain and the check passes; drawn again,
    // three links fail it, matching DrawnLinkCount of 3.
    third->IsDrawnL = false;
    EXPECT_TRUE(m->LinkList.ValidCount(n1, n2, d1, d2));
    third->IsDrawnL = true;
    EXPECT_FALSE(m->LinkList.ValidCount(n1, n2, d1, d2));
    EXPECT_EQ(DrawnLinkCount(*m), 3);

    // Two arriving links.
    TNode* s = Node(50, 50);
    // s gets two arriving links, p->s and q->s, and no leaving one, so it fails.
    Link(p, s);
    Link(q, s);
    EXPECT_FALSE(s->LinkList.ValidCount(n1, n2, d1, d2));
}

// Type 2 declares 3 values and 2 strings, while the template itself holds only 2 values and 1
// string.
TEST_F(Elements, NewNodesTakeTheTemplateAndTheirTypesValueCount) {
    net.NodeDef.Classs[2].atcount = 3;
    net.NodeDef.Classs[2].numstrings = 2;
    net.InitialNode.NType = 2;
    net.InitialNode.Layer = 4;
    net.InitialNode.alabel = "template";
    net.InitialNode.ResizeValues(2); // shorter than the type's count: the rest is 0
    net.InitialNode.NValue[0] = 1.5;
    net.InitialNode.NValue[1] = 2.5;
    net.InitialNode.AttString.push_back(TText("s1"));

    THashEntry* cell = nullptr;
    // Inserted with false, the node takes the 7 passed in as its value count and no strings, but
    // still copies the template's label and layer. Serial numbers run 1, 2 in insertion order.
    TNode* plain = net.Hash.InsertNode(5, 5, 7, false, cell);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->ValueCount(), 7);
    EXPECT_EQ(plain->AttString.size(), 0u);
    EXPECT_EQ(plain->snumb, 1);
    EXPECT_EQ(plain->alabel, "template");
    EXPECT_EQ(plain->Layer, 4);

    // With true, values and strings follow type 2: the template's two values plus a zero, its one
    // string plus a blank, and an empty polygon rectangle.
    TNode* init = net.Hash.InsertNode(6, 6, 7, true, cell);
    ASSERT_NE(init, nullptr);
    EXPECT_EQ(init->snumb, 2);
    EXPECT_EQ(net.NumberOfNodes, 2);
    ASSERT_EQ(init->ValueCount(), 3);
    EXPECT_EQ(init->NValue[0], 1.5);
    EXPECT_EQ(init->NValue[1], 2.5);
    EXPECT_EQ(init->NValue[2], 0.0);
    ASSERT_EQ(init->AttString.size(), 2u);
    EXPECT_EQ(init->AttString[0], "s1");
    EXPECT_EQ(init->AttString[1], "");
    EXPECT_TRUE(init->PolygonRectangle.IsEmpty());
}

TEST_F(Elements, PolygonVertexListsCountOnlyDrawnVertices) {
    TNode* owner = Node(0, 0);
    TNode* a = Node(10, 0);
    TNode* b = Node(10, 10);
    TNode* c = Node(0, 10);
    TNode* d = Node(20, 20);
    // sp is the shape point at (15,5) on link a-d; the polygon of owner mixes it with three nodes.
    TLinkValues* link = Link(a, d, {{15, 5}});
    TShapePoint* sp = link->ShapePoints[0];
    Polygon(owner, {a, sp, b, c});

    EXPECT_EQ(owner->MyPolygonList.NetCount(false), 3);
    EXPECT_EQ(owner->MyPolygonList.NetCount(true), 4);
    // The rectangle spans all four vertices, so its right edge is sp's x of 15.
    EXPECT_EQ((owner->PolygonRectangle), (TRect{0, 0, 15, 10}));

    // After hiding b and the link, GetPolygonPoints yields a, sp and c. The recomputed rectangle
    // stays (0,0)-(15,10) because those three still reach both corners.
    b->IsDrawnN = false;
    link->IsDrawnL = false;
    EXPECT_EQ(owner->MyPolygonList.NetCount(true), 2);
    EXPECT_EQ(owner->MyPolygonList.NetOrder(c), 3);
    EXPECT_EQ(owner->MyPolygonList.NetOrder(d), 3); // absent: the number of drawn vertices
    const std::vector<TPoint> expected{{10, 0}, {15, 5}, {0, 10}};
    EXPECT_EQ(owner->MyPolygonList.GetPolygonPoints(), expected);
    owner->UpdateRectangle(net.Hash);
    EXPECT_EQ((owner->PolygonRectangle), (TRect{0, 0, 15, 10}));

    // b sits at position 2 of the vertex list a, sp, b, c; d owns no polygon, so its search fails
    // and reports 0.
    std::int32_t insertion = -1;
    EXPECT_TRUE(owner->MyPolygonList.IsInList(b, insertion));
    EXPECT_EQ(insertion, 2);
    EXPECT_FALSE(d->MyPolygonList.IsInList(a, insertion));
    EXPECT_EQ(insertion, 0);

    // Activating marks the owner and every corner, the shape point included; d is not a vertex and
    // stays unmarked.
    owner->SetActivePolygon(true);
    EXPECT_TRUE(owner->IsActivePolygonOwner);
    EXPECT_TRUE(sp->IsActivePolygonCorner);
    EXPECT_FALSE(d->IsActivePolygonCorner);
}

// PathLength(p, s) measures from the A end up to p, or along the whole link when p is null, then
// divides by s: 50 for this 3-4-5 link, 5 at scale 10.
TEST_F(Elements, PathLengthAndMidPoint) {
    TNode* a = Node(0, 0);
    TNode* b = Node(30, 40);
    TLinkValues* straight = Link(a, b);
    EXPECT_DOUBLE_EQ(straight->PathLength(nullptr, 1.0), 50.0);
    EXPECT_DOUBLE_EQ(straight->PathLength(nullptr, 10.0), 5.0);
    EXPECT_EQ(straight->MidPoint(), (TPoint{15, 20}));

    TNode* c = Node(0, 100);
    TNode* d = Node(100, 100);
    // The path runs up from (0,100) to (0,200), across to (100,200) and down to (100,100). The A
    // end to the first shape point is 100; to the second it is 200, halved by scale 2 to 100.
    TLinkValues* bent = Link(c, d, {{0, 200}, {100, 200}}); // segments 100, 100, 100
    EXPECT_DOUBLE_EQ(bent->PathLength(nullptr, 1.0), 300.0);
    EXPECT_DOUBLE_EQ(bent->PathLength(bent->ShapePoints[0], 1.0), 100.0);
    EXPECT_DOUBLE_EQ(bent->PathLength(bent->ShapePoints[1], 2.0), 100.0);
    // Half of 300 is 150: 100 up the first segment plus 50 across gives (50,200). LinkRect bounds
    // the end nodes and the shape points.
    EXPECT_EQ(bent->MidPoint(), (TPoint{50, 200}));
    EXPECT_EQ((TRect{0, 100, 100, 200}), bent->LinkRect);
}

} // namespace
} // namespace zan
