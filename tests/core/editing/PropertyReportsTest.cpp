// The node and link property reports on a small network of four zones: their counts, lengths,
// polygon measures, neighbours and nesting.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "../model/NetworkFixture.h"
#include "editing/LinkOperations.h"
#include "editing/PropertyReports.h"

namespace zan {
namespace {

using TLines = std::vector<std::string>;

class PropertyReports : public testing::NetworkFixture {
protected:
    // Zone P is the square A (0, 0), B (100, 0), C (100, 100), D (0, 100) around its owner P at
    // (50, 50). Zone Q shares the edge B-C, zone R only the corner A, and zone T is the triangle X,
    // Y, J inside P. Links: A-B along P's edge, the spoke P-X, Inner X-Y inside P, Cross from U
    // (50, -50) through a shape point at (50, 20) to V (50, 150) across P, and Far away from
    // everything. One length unit is two plane units, called feet.
    void SetUp() override {
        window.NetworkScale = 2;
        window.Geo.ScaleString = "Feet";
        p = Named(50, 50, "P");
        a = Named(0, 0, "A");
        b = Named(100, 0, "B");
        c = Named(100, 100, "C");
        d = Named(0, 100, "D");
        q = Named(150, 50, "Q");
        e = Named(200, 0, "E");
        f = Named(200, 100, "F");
        r = Named(-50, -50, "R");
        g = Named(-100, 0, "G");
        h = Named(-100, -100, "H");
        x = Named(30, 30, "X");
        y = Named(70, 70, "Y");
        j = Named(30, 70, "J");
        t = Named(500, 500, "T");
        u = Named(50, -50, "U");
        v = Named(50, 150, "V");
        z = Named(300, 300, "Z");
        w = Named(400, 300, "W");
        Polygon(p, {a, b, c, d});
        Polygon(q, {b, e, f, c});
        Polygon(r, {a, g, h});
        Polygon(t, {x, y, j});
        Link(a, b)->alabel = "AB";
        Link(p, x)->alabel = "Spoke";
        Link(x, y)->alabel = "Inner";
        cross = Link(u, v, {{50, 20}});
        cross->alabel = "Cross";
        far = Link(z, w);
        far->alabel = "Far";
    }
    TNode* Named(std::int32_t px, std::int32_t py, const char* name) {
        TNode* n = Node(px, py);
        n->alabel = name;
        return n;
    }
    // The names under each heading (a line ending in ':'), sorted.
    static std::map<std::string, TLines> Sections(const TLines& lines) {
        std::map<std::string, TLines> out;
        std::string heading;
        for (const std::string& line : lines) {
            if (!line.empty() && line.back() == ':') {
                heading = line;
                out[heading];
            } else if (!heading.empty()) {
                out[heading].push_back(line);
            }
        }
        for (auto& [name, names] : out)
            std::sort(names.begin(), names.end());
        return out;
    }

    TNode *p, *a, *b, *c, *d, *q, *e, *f, *r, *g, *h, *x, *y, *j, *t, *u, *v, *z, *w;
    TLinkValues* cross = nullptr;
    TLinkValues* far = nullptr;
};

TEST_F(PropertyReports, NodeWithAPolygonReportsMeasuresNeighboursAndLinks) {
    const TLines expected{"Current Internal Serial Number = " + std::to_string(p->snumb),
                          "Number of Polygon Vertices = 4",
                          "Polygon Area in Sq Feet = 2500",
                          "Polygon Perimeter in Feet = 200",
                          "Polygon Open Chain Length in Feet = 150",
                          "Polygon Center of Gravity, X = 50",
                          "Polygon Center of Gravity, Y = 50",
                          "Number of Attached Links = 1",
                          "Adjacent Polygons, 2+ Vertices:",
                          "Q",
                          "Adjacent Polygons, 1 Vertex:",
                          "R",
                          "Names of Connected Links:",
                          "Spoke",
                          "Names of Nodes Connected through One Link:",
                          "X",
                          "Node is inside of own polygon."};
    EXPECT_EQ(NodePropertyLines(window, *p), expected);
    EXPECT_EQ(PolygonNetCount(*p), 4);
}

TEST_F(PropertyReports, NodeWithoutAPolygonShowsCountsAndLinksOnly) {
    const TLines expected{"Current Internal Serial Number = " + std::to_string(x->snumb),
                          "Number of Polygon Vertices = 0",
                          "Number of Attached Links = 2",
                          "Names of Connected Links:",
                          "Spoke",
                          "Inner",
                          "Names of Nodes Connected through One Link:",
                          "P",
                          "Y"};
    EXPECT_EQ(NodePropertyLines(window, *x), expected);
    EXPECT_EQ(PolygonNetCount(*x), 0);
    EXPECT_TRUE(NodeNestednessLines(net, *x).empty());
    // A deleted link is no longer attached.
    FindLinkBetween(*x, *y)->IsDrawnL = false;
    EXPECT_EQ(NodePropertyLines(window, *x)[2], "Number of Attached Links = 1");
}

TEST_F(PropertyReports, TheLastLineTellsWhereTheNodeLiesAgainstItsPolygon) {
    struct Case {
        std::int32_t ox, oy;
        const char* line;
    };
    for (const Case k :
         {Case{60, 40, "Node is inside of own polygon."}, Case{0, 50, "Node is on edge of own polygon."},
          Case{-300, 50, "Node is outside own polygon."}}) {
        TNode* owner = Node(k.ox, k.oy);
        Polygon(owner, {a, b, c, d});
        const TLines lines = NodePropertyLines(window, *owner);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), k.line) << k.ox << "," << k.oy;
    }
}

TEST_F(PropertyReports, NodeNestednessListsWhatLiesInAndAcrossThePolygon) {
    const std::map<std::string, TLines> expected{
        {"Nodes Within or Touching this Polygon:", {"A", "B", "C", "D", "J", "P", "X", "Y"}},
        {"Links Within or Touching this Polygon:", {"AB", "Cross", "Inner", "Spoke"}},
        {"Polygons With all Vertices Within or Touching this Polygon:", {"T"}},
        {"Polygons With Boundaries Intersecting this Polygon:", {"P", "Q", "R"}},
        {"Polygons Containing this Node:", {"P", "T"}}, // P lies on T's edge X-Y
    };
    const TLines lines = NodeNestednessLines(net, *p);
    EXPECT_EQ(Sections(lines), expected);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Nodes Within or Touching this Polygon:");

    // A deleted node and a deleted vertex drop out.
    y->IsDrawnN = false;
    const auto without = Sections(NodeNestednessLines(net, *p));
    EXPECT_EQ(without.at("Nodes Within or Touching this Polygon:"),
              (TLines{"A", "B", "C", "D", "J", "P", "X"}));
}

TEST_F(PropertyReports, LinkReportGivesShapePointsLengthEndsAndAzimuth) {
    const TLines expected{
        "Number of Shape Points = 1", "LinkLength in Feet = 100", "Names of Ending Nodes:", "U", "V",
        "AB Azimuth in degrees = 180"};
    EXPECT_EQ(LinkPropertyLines(window, *cross), expected);
    // A scale that is not positive counts as 1.
    window.NetworkScale = 0;
    EXPECT_EQ(LinkPropertyLines(window, *cross)[1], "LinkLength in Feet = 200");
    EXPECT_EQ(LinkPropertyLines(window, *far).back(), "AB Azimuth in degrees = 90");
}

TEST_F(PropertyReports, LinkNestednessListsThePolygonsItTouches) {
    struct Case {
        const char* link;
        TLines polygons;
    };
    TLinkValues* inner = FindLinkBetween(*x, *y);
    TLinkValues* ab = FindLinkBetween(*a, *b);
    for (const Case& k : {Case{"Inner", {"P", "T"}}, // inside P without touching it; on T's edge
                          Case{"Cross", {"P", "T"}}, // across P and T, its ends outside every polygon
                          Case{"AB", {"P", "Q", "R"}}, Case{"Far", {}}}) {
        const std::string name = k.link;
        const TLinkValues* link = name == "Inner" ? inner : name == "Cross" ? cross : name == "AB" ? ab : far;
        const auto sections = Sections(LinkNestednessLines(net, *link));
        ASSERT_EQ(sections.size(), 1u) << name;
        EXPECT_EQ(sections.at("Polygons Touching this Link:"), k.polygons) << name;
    }
}

} // namespace
} // namespace zan
