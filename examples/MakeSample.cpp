// zan_makesample: builds Kestrel Falls, the invented river town that zanwin ships as its sample
// network, and saves it as a network file of the current version.
//
//   zan_makesample examples/sample.dta
//
// The town is described as road centre lines: straight streets, a parkway ringing the town on an
// ellipse, a road winding along the river, local streets drawn as smooth curves through a few
// control points, and a freeway with its interchanges. Wherever two roads that meet at grade
// cross, the crossing becomes a node; the freeway and its ramps pass over the other roads. The
// blocks enclosed by the main roads become the traffic zones: each is a polygon owned by a
// centroid node, tied to nearby intersections by centroid connectors. One plane unit is 1/600
// mile; the town is six miles across.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "calc/DateTime.h"
#include "calc/NumberText.h"
#include "files/NetworkFile.h"
#include "model/Network.h"
#include "model/WindowSettings.h"
#include "schema/AttributeValues.h"

namespace {

using namespace zan;

// Angles here are in radians: the sine waves of the freeway and the river, the ellipse of the
// parkway and the spacing of centroid connectors.
constexpr double kPi = 3.14159265358979323846;
// Lengths are divided by this to give miles and areas are measured with it, so kWidth 3600 is six
// miles and kHeight 2600 is about 4.3 miles.
constexpr double kUnitsPerMile = 600;
constexpr double kWidth = 3600;
constexpr double kHeight = 2600;
constexpr double kCrossTolerance = 2.5; // a road end this close to another road meets it
constexpr double kSnap = 4;             // crossings this close are one node

// A point in plane units, kept as doubles until nodes and shape points are made, where the
// coordinates become integers.
struct P {
    double x = 0;
    double y = 0;
};
double Dist(P a, P b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// ---- entity types -------------------------------------------------------------------------------

enum NodeKind : std::uint8_t {
    // These are the node type numbers of the schema; DefineSchemas reads kNodeTypes[t - 1] for
    // type t, so kNodeTypes must list the types in this order.
    kIntersection = 1,
    kSignal = 2,
    kInterchange = 3,
    kExternal = 4,
    kCentroid = 5
};
enum LinkKind : std::uint8_t {
    // Link type numbers; Build and DefineSchemas read kLinkTypes[type - 1], so kLinkTypes must
    // follow this order.
    kFreeway = 1,
    kRamp = 2,
    kArterial = 3,
    kCollector = 4,
    kLocal = 5,
    kOneWay = 6,
    kConnector = 7
};

// The name, alias, symbol and colour that DefineSchemas copies into each node type.
struct TNodeTypeStyle {
    const char* name;
    const char* alias;
    int shape; // symbol code
    int color; // colour index
};
constexpr TNodeTypeStyle kNodeTypes[] = {
    {"Intersection", "INT", 1, 9},             // grey square
    {"Signalized Intersection", "SIG", 10, 4}, // red dot
    {"Interchange", "IC", 3, 7},               // dark red diamond
    {"External Station", "EXT", 2, 6},         // dark green triangle
    {"Zone Centroid", "ZONE", 9, 8},           // purple boxed cross
};

// Per-type defaults: width and colour go to the entity type; lanes and speed apply when a road
// sets none; SetLinkValues multiplies laneHourly by the lanes for the capacity, except that 9999
// or more is written as 9999 unmultiplied.
struct TLinkTypeStyle {
    const char* name;
    const char* alias;
    int width; // pen width
    int color; // colour index
    bool oneway;
    std::int32_t lanes;
    double speed;      // miles per hour
    double laneHourly; // vehicles per lane and hour
    const char* funclass;
};
constexpr TLinkTypeStyle kLinkTypes[] = {
    {"Freeway", "FWY", 7, 4, false, 4, 65, 1900, "F"},
    {"Ramp", "RAMP", 2, 7, true, 1, 35, 1500, "R"},
    {"Arterial", "ART", 5, 5, false, 4, 40, 800, "A"},
    {"Collector", "COL", 3, 6, false, 2, 30, 700, "C"},
    {"Local", "LOC", 1, 1, false, 2, 25, 500, "L"},
    {"One-Way Street", "ONEWAY", 2, 2, true, 3, 25, 600, "L"},
    {"Centroid Connector", "CONN", 1, 10, false, 1, 20, 9999, "Z"},
};

// Link attributes (every link type has the same ones).
enum : int { kLinkName = 1, kLanes = 2, kSpeed = 3, kCapacity = 4, kFunClass = 5, kLength = 6 };

struct TAttrSpec {
    const char* name;
    const char* alias;
    char format;
};

// Attributes are numbered from 1 in the order listed, and atcount is set to the number of specs
// given.
void DefineAttributes(TEntityType& type, std::initializer_list<TAttrSpec> specs) {
    int i = 0;
    for (const TAttrSpec& s : specs) {
        TAttrib& a = type.EnsureAttribute(++i);
        a.atname = s.name;
        a.SetAlias(s.alias);
        a.aformat = s.format;
    }
    type.atcount = i;
}

// A category of one variable whose values are the letters of `codes`, described by `hints`.
void Category(TAttrib& a, const char* variable, const char* codes, const char* hints) {
    // One variable at index 1: each letter of codes is a value, and hints holds one description
    // per letter in the same order, each ended by "&&", so for "NSYG" N goes with "none" and G
    // with "traffic signal".
    a.wcount = 1;
    a.WorkSheet = std::make_unique<TWorkSheet>();
    a.WorkSheet->WorkDef[1].wname = variable;
    a.WorkSheet->WorkDef[1].subset = codes;
    a.WorkSheet->WorkDef[1].hint = hints;
}

void DefineSchemas(TNetwork& net) {
    // Node types 1 to 5 take kNodeTypes in order; the calls below then give each type its
    // attribute list, whose positions the node values set in Build follow.
    for (int t = 1; t <= 5; ++t) {
        const TNodeTypeStyle& s = kNodeTypes[t - 1];
        TEntityType& type = net.NodeDef.Classs[static_cast<std::size_t>(t)];
        type.ename = s.name;
        type.Alias = s.alias;
        type.shape = s.shape;
        type.ecolor = s.color;
    }
    DefineAttributes(net.NodeDef.Classs[kIntersection],
                     {{"Traffic control", "CONTROL", 'C'}, {"Links at node", "LEGS", 'I'}});
    DefineAttributes(net.NodeDef.Classs[kSignal], {{"Traffic control", "CONTROL", 'C'},
                                                   {"Links at node", "LEGS", 'I'},
                                                   {"Signal cycle (s)", "CYCLE", 'R'}});
    DefineAttributes(net.NodeDef.Classs[kInterchange],
                     {{"Exit number", "EXIT", 'I'}, {"Links at node", "LEGS", 'I'}});
    DefineAttributes(net.NodeDef.Classs[kExternal], {{"Station number", "STATION", 'I'},
                                                     {"Daily traffic", "AADT", 'R'},
                                                     {"Count date", "COUNTED", 'X'},
                                                     {"Count start", "START", 'T'},
                                                     {"Last checked", "CHECKED", 'D'}});
    DefineAttributes(net.NodeDef.Classs[kCentroid], {{"Zone number", "ZONE", 'I'},
                                                     {"Population", "POP", 'R'},
                                                     {"Households", "HH", 'R'},
                                                     {"Employment", "EMP", 'R'},
                                                     {"Area (sq mi)", "AREA", 'R'},
                                                     {"Land use", "LANDUSE", 'C'}});
    // The categories have one variable each, a letter per value.
    Category(*net.NodeDef.Classs[kIntersection].Attribute(1), "Control", "NSYG",
             "none&&stop signs&&yield signs&&traffic signal&&");
    Category(*net.NodeDef.Classs[kSignal].Attribute(1), "Control", "NSYG",
             "none&&stop signs&&yield signs&&traffic signal&&");
    Category(*net.NodeDef.Classs[kCentroid].Attribute(6), "Use", "RCMIUP",
             "residential&&downtown&&mixed use&&industrial&&institutional&&park&&");
    // Every link type gets the same six attributes, in the order of kLinkName to kLength, which
    // SetLinkValues uses as indices; reordering this list would need that enum changed as well.
    for (int t = 1; t <= 7; ++t) {
        const TLinkTypeStyle& s = kLinkTypes[t - 1];
        TEntityType& type = net.LinkDef.Classs[static_cast<std::size_t>(t)];
        type.ename = s.name;
        type.Alias = s.alias;
        type.shape = s.width;
        type.ecolor = s.color;
        type.hasarrow = s.oneway;
        DefineAttributes(type, {{"Street name", "NAME", 'S'},
                                {"Lanes", "LANES", 'I'},
                                {"Speed (mph)", "SPEED", 'R'},
                                {"Capacity (veh/h)", "CAPACITY", 'R'},
                                {"Functional class", "FUNCLASS", 'C'},
                                {"Length (mi)", "LENGTH", 'R'}});
        Category(*type.Attribute(kFunClass), "Class", "FRACLZ",
                 "freeway&&ramp&&arterial&&collector&&local&&zone connector&&");
    }
    // Build later sets SystemStrings[0] to the town's name and SystemValues[1] and SystemValues[2]
    // to the base year and the total population.
    DefineAttributes(
        net.SystemDef.Classs[1],
        {{"Town", "TOWN", 'S'}, {"Base year", "YEAR", 'I'}, {"Total population", "POPTOTAL", 'R'}});
    // Runs after every attribute of each definition is set; SetLinkValues later reads the name
    // attribute's stringloc.
    net.NodeDef.ResetStringPosList();
    net.LinkDef.ResetStringPosList();
    net.SystemDef.ResetStringPosList();
}

// ---- the roads ----------------------------------------------------------------------------------

struct TRoad {
    std::string name;
    LinkKind type = kLocal;
    std::vector<P> pts;     // centre line, in the direction of travel for one-way roads
    std::vector<bool> node; // which of pts are nodes (the ends always are)
    bool bridged = false;   // crosses other roads without meeting them
    bool boundary = false;  // bounds traffic zones
    std::int32_t lanes = 0; // 0: the type's
    double speed = 0;       // 0: the type's
};

// Only the first and last points are marked as nodes; callers set further flags, as the freeway
// does at its interchanges. pts must not be empty, since front() and back() are used.
TRoad Road(std::string name, LinkKind type, std::vector<P> pts) {
    TRoad r;
    r.name = std::move(name);
    r.type = type;
    r.pts = std::move(pts);
    r.node.assign(r.pts.size(), false);
    r.node.front() = r.node.back() = true;
    return r;
}

// Points of y = f(x) from x0 to x1 every `step`.
template <class F> std::vector<P> Graph(F f, double x0, double x1, double step) {
    // n is about the span divided by step, at least 1, and the n + 1 points include both ends: 0
    // to 3600 every 50 gives n = 72 and points at x = 0, 50, ..., 3600.
    std::vector<P> pts;
    const int n = std::max(1, RealToInt32(std::abs(x1 - x0) / step));
    for (int i = 0; i <= n; ++i) {
        const double x = x0 + (x1 - x0) * i / n;
        pts.push_back({x, f(x)});
    }
    return pts;
}

// A smooth curve through the control points (Catmull-Rom), about every `step` units.
std::vector<P> Smooth(const std::vector<P>& c, double step = 40) {
    // Starts with the first control point and adds n points per span, the last at t = 1, so every
    // control point lies on the curve; at the two ends the missing neighbour is the end point
    // itself.
    std::vector<P> pts{c.front()};
    for (std::size_t i = 0; i + 1 < c.size(); ++i) {
        const P p0 = c[i == 0 ? 0 : i - 1];
        const P p1 = c[i];
        const P p2 = c[i + 1];
        const P p3 = c[std::min(i + 2, c.size() - 1)];
        // Points per span are about the span's length divided by step, at least one, so short
        // spans still end on their control point.
        const int n = std::max(1, RealToInt32(Dist(p1, p2) / step));
        for (int k = 1; k <= n; ++k) {
            const double t = static_cast<double>(k) / n;
            const double t2 = t * t;
            const double t3 = t2 * t;
            auto blend = [&](double a, double b, double cc, double d) {
                // At t = 0 the blend gives b and at t = 1 it gives cc, so each span runs from p1
                // to p2 with a and d only shaping the bend.
                return 0.5 * (2 * b + (-a + cc) * t + (2 * a - 5 * b + 4 * cc - d) * t2 +
                              (-a + 3 * b - 3 * cc + d) * t3);
            };
            pts.push_back({blend(p0.x, p1.x, p2.x, p3.x), blend(p0.y, p1.y, p2.y, p3.y)});
        }
    }
    return pts;
}

// The town's geography.
double FreewayY(double x) {
    // Falls 0.04 a unit eastward with a 45-unit wave of period 2400: at x = 1800 the sine is -1,
    // so y = 330 - 72 - 45 = 213.
    return 330 - 0.04 * x + 45 * std::sin(2 * kPi * x / 2400);
}
double RiverY(double x) {
    return 1700 + 100 * std::sin(2 * kPi * (x - 1000) / 2000);
}
constexpr P kRingCentre{1800, 1260};
constexpr double kRingRx = 1250;
constexpr double kRingRy = 760;
// Where the ring parkway meets x = const (top or bottom half).
double RingY(double x, bool top) {
    // Solves the ellipse for y, with the root clamped to zero outside its x range: x = 1350 gives
    // u = -0.36, h = 760 × sqrt(0.8704), about 709, so the top half meets it near y = 551.
    const double u = (x - kRingCentre.x) / kRingRx;
    const double h = kRingRy * std::sqrt(std::max(0.0, 1 - u * u));
    return top ? kRingCentre.y - h : kRingCentre.y + h;
}
// Where the ring parkway meets y = const (left or right half).
double RingX(double y, bool left) {
    // The same for x: y = 880 gives v = -0.5, w = 1250 × sqrt(0.75), about 1082.5, so x is about
    // 717.5 on the left and 2882.5 on the right.
    const double v = (y - kRingCentre.y) / kRingRy;
    const double w = kRingRx * std::sqrt(std::max(0.0, 1 - v * v));
    return left ? kRingCentre.x - w : kRingCentre.x + w;
}

// SplitRoads makes the named sites first, so road vertices within kSnap of them join them and keep
// their name, type and exit number.
struct TTown {
    std::vector<TRoad> roads;
    // Explicit nodes with their own name and type: interchange gores and ramp terminals.
    struct TNamed {
        P at;
        std::string name;
        NodeKind type;
        std::int32_t exit;
    };
    std::vector<TNamed> named;
};

TTown LayOutTown() {
    TTown town;
    auto& roads = town.roads;
    // The freeway along the north, with a diamond interchange at Main Street (exit 12) and simple
    // interchanges at Northgate Road (exit 10) and Eastgate Road (exit 14).
    TRoad fwy = Road("Kestrel Expressway", kFreeway, Graph(FreewayY, 0, kWidth, 50));
    // Bridged roads are skipped by the crossing search, so the freeway meets other roads only
    // where its own node points snap to sites.
    fwy.bridged = true;
    for (std::size_t i = 0; i < fwy.pts.size(); ++i) {
        const double x = fwy.pts[i].x;
        // Exact comparison works because Graph steps from 0 by exactly 50; a step that misses
        // these x values would leave the freeway without nodes there.
        if (x == 1000 || x == 1600 || x == 2000 || x == 2650)
            fwy.node[i] = true;
    }
    roads.push_back(fwy);
    // Main Street's x; north and south lie 90 units either side of the freeway, where the
    // diamond's ramps end.
    const double mx = 1800;
    const P north{mx, FreewayY(mx) - 90};
    const P south{mx, FreewayY(mx) + 90};
    // The gores lie at x 1600 and 2000, which the freeway marked as nodes, so its points there
    // snap to these named sites.
    const P gw{1600, FreewayY(1600)};
    const P ge{2000, FreewayY(2000)};
    town.named.push_back({gw, "Exit 12 West Gore", kInterchange, 12});
    town.named.push_back({ge, "Exit 12 East Gore", kInterchange, 12});
    town.named.push_back({{1000, FreewayY(1000)}, "Exit 10 Northgate Rd", kInterchange, 10});
    town.named.push_back({{2650, FreewayY(2650)}, "Exit 14 Eastgate Rd", kInterchange, 14});
    // A curve through the midpoint shifted sideways by bulge; bridged, so a ramp joins the network
    // only at its end sites.
    auto ramp = [&](const char* name, P a, P b, double bulge) {
        const P mid{(a.x + b.x) / 2 + bulge, (a.y + b.y) / 2};
        TRoad r = Road(name, kRamp, Smooth({a, mid, b}, 30));
        r.bridged = true;
        roads.push_back(r);
    };
    ramp("Exit 12 EB Off Ramp", gw, south, -40);
    ramp("Exit 12 EB On Ramp", south, ge, 40);
    ramp("Exit 12 WB Off Ramp", ge, north, 40);
    ramp("Exit 12 WB On Ramp", north, gw, -40);

    // Arterials.
    TRoad main = Road("Main St", kArterial, {{mx, 0}, north, south, {mx, kHeight}});
    // All four points are nodes so the ramps' ends at north and south join Main St; Main is not
    // bridged, but its crossing with the freeway is still skipped because the freeway is.
    main.node = {true, true, true, true};
    main.boundary = true;
    roads.push_back(main);
    TRoad market = Road("Market St", kArterial, {{0, 1260}, {kWidth, 1260}});
    market.boundary = true;
    roads.push_back(market);
    TRoad northgate = Road("Northgate Rd", kArterial, {{1000, FreewayY(1000)}, {1000, RiverY(1000)}});
    northgate.boundary = true;
    northgate.lanes = 2;
    northgate.speed = 35;
    roads.push_back(northgate);
    TRoad eastgate = Road("Eastgate Rd", kArterial, {{2650, FreewayY(2650)}, {2650, kHeight}});
    eastgate.boundary = true;
    roads.push_back(eastgate);
    std::vector<P> ring;
    // 97 points for 96 steps; the last is set equal to the first so both ends of the parkway snap
    // to one site and the ring closes.
    for (int k = 0; k <= 96; ++k) {
        const double a = 2 * kPi * k / 96;
        ring.push_back({kRingCentre.x + kRingRx * std::cos(a), kRingCentre.y + kRingRy * std::sin(a)});
    }
    ring.back() = ring.front();
    TRoad parkway = Road("Ridgeline Pkwy", kArterial, ring);
    parkway.boundary = true;
    parkway.speed = 45;
    roads.push_back(parkway);

    // Collectors.
    TRoad river = Road("River Rd", kCollector, Graph(RiverY, 0, kWidth, 50));
    river.boundary = true;
    roads.push_back(river);
    // Elm Avenue bounds the zones between the two gate roads only.
    roads.push_back(Road("Elm Ave", kCollector, {{RingX(880, true), 880}, {1000, 880}}));
    TRoad elm = Road("Elm Ave", kCollector, {{1000, 880}, {2650, 880}});
    elm.boundary = true;
    roads.push_back(elm);
    roads.push_back(Road("Elm Ave", kCollector, {{2650, 880}, {RingX(880, false), 880}}));
    roads.push_back(Road("Ridge Rd", kCollector, {{1350, RingY(1350, true)}, {1350, RiverY(1350)}}));
    roads.push_back(Road("Quarry Rd", kCollector, {{2300, RingY(2300, true)}, {2300, RiverY(2300)}}));
    TRoad ferry = Road("Ferry Rd", kCollector, {{mx, 2300}, {2650, 2300}});
    ferry.boundary = true;
    roads.push_back(ferry);
    // The western part of Ferry Rd is a local street under the same name as the collector part.
    roads.push_back(Road("Ferry Rd", kLocal, Smooth({{1050, 2250}, {1400, 2330}, {mx, 2300}})));
    roads.push_back(Road(
        "Old Mill Rd", kCollector,
        Smooth({{300, 1260}, {340, 1450}, {470, 1700}, {640, 2060}, {900, 2330}, {1400, 2460}, {mx, 2450}})));

    // Downtown: a grid around Main and Market, with a one-way pair.
    const double gx[] = {1500, 1600, 1700, 1900, 2000, 2100};
    // Six north-south streets from y 1060 to 1460, closed off by Court St and Mill St at those two
    // y values.
    const char* const gxName[] = {"Alder St", "Cedar St", "Birch St", "Spruce St", "Willow St", "Hazel St"};
    for (int i = 0; i < 6; ++i)
        roads.push_back(Road(gxName[i], kLocal, {{gx[i], 1060}, {gx[i], 1460}}));
    roads.push_back(Road("Court St", kLocal, {{1500, 1060}, {2100, 1060}}));
    roads.push_back(Road("Mill St", kLocal, {{1500, 1460}, {2100, 1460}}));
    // One-way pair with points in the direction of travel: 1st Ave runs east, 2nd Ave west.
    roads.push_back(Road("1st Ave", kOneWay, {{1350, 1160}, {2300, 1160}}));
    roads.push_back(Road("2nd Ave", kOneWay, {{2300, 1360}, {1350, 1360}}));

    // Neighbourhood streets.
    roads.push_back(
        Road("Heron Crescent", kLocal, Smooth({{800, 880}, {760, 980}, {820, 1070}, {1000, 1110}})));
    roads.push_back(Road("Kingfisher Ct", kLocal, Smooth({{1000, 990}, {930, 975}, {880, 1000}})));
    roads.push_back(
        Road("Summit Dr", kLocal, Smooth({{1000, 790}, {1180, 730}, {1420, 745}, {1640, 800}, {mx, 790}})));
    roads.push_back(Road("Lookout Ln", kLocal, Smooth({{mx, 790}, {2050, 730}, {2380, 760}, {2650, 790}})));
    roads.push_back(Road("Orchard Way", kLocal,
                         Smooth({{2760, 880}, {2720, 980}, {2770, 1100}, {2870, 1190}, {2920, 1260}})));
    roads.push_back(Road("Pippin Ct", kLocal, Smooth({{2650, 1130}, {2700, 1150}, {2740, 1190}})));
    roads.push_back(
        Road("Willow Bend", kLocal, Smooth({{880, 1260}, {830, 1400}, {900, 1560}, {960, RiverY(960)}})));
    roads.push_back(Road("Tannery Row", kLocal, Smooth({{2300, 1530}, {2450, 1510}, {2650, 1540}})));
    roads.push_back(
        Road("Brickyard Rd", kLocal,
             Smooth({{2650, 1420}, {2760, 1400}, {2860, 1460}, {2900, 1560}, {2890, RiverY(2890)}})));
    roads.push_back(Road("Meadow Ln", kLocal, {{1300, RiverY(1300)}, {1300, RingY(1300, false)}}));
    roads.push_back(Road("Lark St", kLocal, Smooth({{1300, 1850}, {1550, 1830}, {mx, 1860}})));
    roads.push_back(
        Road("Landing Way", kLocal, Smooth({{2200, RingY(2200, false)}, {2240, 2150}, {2200, 2300}})));
    roads.push_back(Road("Sandbar Ct", kLocal, Smooth({{2650, 2100}, {2520, 2130}, {2450, 2200}})));
    roads.push_back(Road("Foundry Way", kLocal,
                         Smooth({{3250, 1260}, {3270, 1380}, {3380, 1440}, {3490, 1380}, {3500, 1260}})));
    roads.push_back(Road("Depot St", kLocal, Smooth({{3380, 1260}, {3390, 1330}, {3380, 1440}})));
    roads.push_back(
        Road("Fox Run", kLocal, Smooth({{120, 1260}, {140, 1120}, {280, 1050}, {420, 1110}, {450, 1260}})));
    roads.push_back(Road("Vixen Ct", kLocal, Smooth({{280, 1260}, {270, 1190}, {290, 1140}})));
    roads.push_back(Road("Hilltop Rd", kLocal, Smooth({{mx, 110}, {2050, 60}, {2350, 90}, {2550, 50}})));
    roads.push_back(Road("Kiln Rd", kLocal, Smooth({{2050, 60}, {2080, 160}, {2150, 190}})));
    return town;
}

// ---- crossings and nodes ------------------------------------------------------------------------

bool Crosses(P a, P b, P c, P d, double& t, double& u) {
    // Solves a + t(b - a) = c + u(d - c) with cross products; t and u are fractions along each
    // segment.
    const double rx = b.x - a.x, ry = b.y - a.y, sx = d.x - c.x, sy = d.y - c.y;
    const double den = rx * sy - ry * sx;
    if (std::abs(den) < 1e-9)
        return false; // parallel: no two roads of the town run on top of each other
    const double qx = c.x - a.x, qy = c.y - a.y;
    t = (qx * sy - qy * sx) / den;
    u = (qx * ry - qy * rx) / den;
    // The tolerance becomes a fraction of each segment: on a 50-unit segment it is 0.05, so an end
    // up to 2.5 units short still meets; after clamping, the cut point taken from t lies within
    // segment a..b.
    const double et = kCrossTolerance / std::hypot(rx, ry);
    const double eu = kCrossTolerance / std::hypot(sx, sy);
    if (t < -et || t > 1 + et || u < -eu || u > 1 + eu)
        return false;
    t = std::clamp(t, 0.0, 1.0);
    u = std::clamp(u, 0.0, 1.0);
    return true;
}

// A node to be; roads holds indices into town.roads without duplicates, and node is filled in by
// Build.
struct TSite {
    P at;
    std::vector<int> roads; // roads through or ending here
    NodeKind type = kIntersection;
    std::string name;
    std::int32_t exit = 0;
    TNode* node = nullptr;
};

struct TEdge {
    int a = 0, b = 0;
    std::vector<P> shape;
    int road = 0;
    TLinkValues* link = nullptr;
};

struct TBuilt {
    std::vector<TSite> sites;
    std::vector<TEdge> edges;
};

// Returns the first site within kSnap of the point, adding road to its list unless present (a
// negative road, as for named nodes, adds none); otherwise makes a new site at the point rounded
// half-even.
int SiteAt(std::vector<TSite>& sites, P at, int road) {
    for (std::size_t i = 0; i < sites.size(); ++i) {
        if (Dist(sites[i].at, at) < kSnap) {
            if (road >= 0 &&
                std::find(sites[i].roads.begin(), sites[i].roads.end(), road) == sites[i].roads.end())
                sites[i].roads.push_back(road);
            return static_cast<int>(i);
        }
    }
    TSite s;
    s.at = {RoundHalfEven(at.x), RoundHalfEven(at.y)};
    if (road >= 0)
        s.roads.push_back(road);
    sites.push_back(std::move(s));
    return static_cast<int>(sites.size() - 1);
}

// Splits the roads at their crossings into node-to-node pieces.
TBuilt SplitRoads(const TTown& town) {
    const auto& roads = town.roads;
    struct TCut {
        std::size_t seg;
        double t;
        P at;
    };
    // For each road, the crossings found on it as segment index, fraction along that segment and
    // point.
    std::vector<std::vector<TCut>> cuts(roads.size());
    for (std::size_t i = 0; i < roads.size(); ++i) {
        for (std::size_t j = i + 1; j < roads.size(); ++j) {
            if (roads[i].bridged || roads[j].bridged)
                continue;
            const auto& a = roads[i].pts;
            const auto& b = roads[j].pts;
            for (std::size_t s = 0; s + 1 < a.size(); ++s) {
                for (std::size_t k = 0; k + 1 < b.size(); ++k) {
                    double t = 0, u = 0;
                    if (!Crosses(a[s], a[s + 1], b[k], b[k + 1], t, u))
                        continue;
                    // The same point goes into both roads' lists, so SiteAt finds one site for it
                    // from either road.
                    const P at{a[s].x + t * (a[s + 1].x - a[s].x), a[s].y + t * (a[s + 1].y - a[s].y)};
                    cuts[i].push_back({s, t, at});
                    cuts[j].push_back({k, u, at});
                }
            }
        }
    }

    TBuilt built;
    // Named sites come first, so later road vertices within kSnap join them instead of making new
    // sites.
    for (const auto& n : town.named) {
        const int s = SiteAt(built.sites, n.at, -1);
        built.sites[static_cast<std::size_t>(s)].name = n.name;
        built.sites[static_cast<std::size_t>(s)].type = n.type;
        built.sites[static_cast<std::size_t>(s)].exit = n.exit;
    }
    for (std::size_t r = 0; r < roads.size(); ++r) {
        const TRoad& road = roads[r];
        // Sorted by segment, then fraction, so cuts are inserted in the order the road passes
        // them.
        std::sort(cuts[r].begin(), cuts[r].end(),
                  [](const TCut& x, const TCut& y) { return x.seg != y.seg ? x.seg < y.seg : x.t < y.t; });
        // The road's vertices in order: site index, or -1 for a bend.
        struct TVertex {
            P at;
            int site;
        };
        std::vector<TVertex> vs;
        std::size_t c = 0;
        for (std::size_t s = 0; s < road.pts.size(); ++s) {
            vs.push_back(
                {road.pts[s], road.node[s] ? SiteAt(built.sites, road.pts[s], static_cast<int>(r)) : -1});
            // Cuts on segment s are inserted after its start point pts[s] and before pts[s + 1].
            for (; c < cuts[r].size() && cuts[r][c].seg == s; ++c)
                vs.push_back({cuts[r][c].at, SiteAt(built.sites, cuts[r][c].at, static_cast<int>(r))});
        }
        // Bends gather between consecutive sites; reaching a different site makes an edge from the
        // previous one.
        int from = -1;
        std::vector<P> bends;
        for (const TVertex& v : vs) {
            if (v.site < 0) {
                bends.push_back(v.at);
                continue;
            }
            // Two vertices on the same site in a row, such as a cut snapped onto the road's end,
            // make no edge.
            if (from >= 0 && v.site != from) {
                TEdge e;
                e.a = from;
                e.b = v.site;
                e.road = static_cast<int>(r);
                // Bends too close to an end or to each other add nothing to the drawing.
                const P pa = built.sites[static_cast<std::size_t>(from)].at;
                const P pb = built.sites[static_cast<std::size_t>(v.site)].at;
                for (const P& p : bends) {
                    // Bends within 8 units of either end or of the last kept bend are dropped, and
                    // the kept ones are rounded half-even.
                    if (Dist(p, pa) < 8 || Dist(p, pb) < 8 ||
                        (!e.shape.empty() && Dist(p, e.shape.back()) < 8))
                        continue;
                    e.shape.push_back({RoundHalfEven(p.x), RoundHalfEven(p.y)});
                }
                // A second road between the same two sites, in either direction, gives no edge, so
                // the road listed first wins.
                const bool taken = std::any_of(built.edges.begin(), built.edges.end(), [&](const TEdge& o) {
                    return (o.a == e.a && o.b == e.b) || (o.a == e.b && o.b == e.a);
                });
                if (!taken)
                    built.edges.push_back(std::move(e));
            }
            // When the vertex is the same site again, the bends are kept for the next edge instead
            // of cleared.
            if (from < 0 || v.site != from)
                bends.clear();
            from = v.site;
        }
    }
    return built;
}

// Lower ranks come first when naming sites: ramps come after one-way streets, locals and
// connectors last.
int Rank(LinkKind t) {
    switch (t) {
    case kFreeway:
        return 0;
    case kArterial:
        return 1;
    case kCollector:
        return 2;
    case kOneWay:
        return 3;
    case kRamp:
        return 4;
    default:
        return 5;
    }
}

// Types and names of the nodes, from the roads that meet there.
void ClassifySites(TBuilt& built, const TTown& town) {
    // Station numbers start at 101, as the counter is incremented before use.
    std::int32_t station = 100;
    for (TSite& s : built.sites) {
        std::vector<int> roads = s.roads;
        // stable_sort keeps the order in which roads joined the site among roads of one rank.
        std::stable_sort(roads.begin(), roads.end(), [&](int a, int b) {
            return Rank(town.roads[static_cast<std::size_t>(a)].type) <
                   Rank(town.roads[static_cast<std::size_t>(b)].type);
        });
        // Distinct names in rank order; arterial counts arterial and one-way roads, major every
        // road that is not local, ramps included.
        std::vector<std::string> names;
        int major = 0;
        int arterial = 0;
        for (int r : roads) {
            const TRoad& road = town.roads[static_cast<std::size_t>(r)];
            if (std::find(names.begin(), names.end(), road.name) == names.end())
                names.push_back(road.name);
            if (road.type == kArterial || road.type == kOneWay)
                ++arterial;
            if (road.type != kLocal)
                ++major;
        }
        // Sites on or beyond the plane's border become external stations, even named ones.
        const bool edge = s.at.x <= 0 || s.at.x >= kWidth || s.at.y <= 0 || s.at.y >= kHeight;
        if (edge && !names.empty()) {
            s.type = kExternal;
            s.exit = ++station;
            // The sides are tried west, east, north, south, so a corner with x at 0 counts as
            // West.
            const char* side = s.at.x <= 0        ? " West"
                               : s.at.x >= kWidth ? " East"
                               : s.at.y <= 0      ? " North"
                                                  : " South";
            s.name = names.front() + side;
            continue;
        }
        if (!s.name.empty())
            continue; // named with its type already
        if (names.size() >= 2) {
            s.name = names[0] + " & " + names[1];
        } else if (names.size() == 1) {
            s.name = names[0] + " End";
        }
        // Main St and Market St (both arterial) give major 2 and arterial 2, a signal; Market St
        // and Alder St (local) give major 1, a plain intersection.
        s.type = (major >= 2 && arterial >= 1) ? kSignal : kIntersection;
    }
}

// ---- zones --------------------------------------------------------------------------------------

struct TZoneInfo {
    const char* name;
    P anchor;          // roughly where the zone lies
    int style;         // polygon style
    const char* use;   // land use code
    double popDensity; // people per square mile
    double empDensity; // jobs per square mile
};
// Polygon styles 1..6.
enum : int {
    kDowntownStyle = 1,
    kHomesStyle = 2,
    kIndustryStyle = 3,
    kParkStyle = 4,
    kCampusStyle = 5,
    kMixedStyle = 6
};
// Build takes the first block face holding each anchor and fails if none does; each face is
// cleared once used, so a second anchor in the same block also fails.
constexpr TZoneInfo kZones[] = {
    {"Heron Park", {820, 1000}, kHomesStyle, "R", 6200, 450},
    {"Summit Heights", {1400, 800}, kHomesStyle, "R", 5400, 380},
    {"Lookout Hill", {2200, 790}, kCampusStyle, "U", 2100, 5200},
    {"Orchard Hill", {2850, 1050}, kHomesStyle, "R", 5800, 500},
    {"Old Town", {1450, 1100}, kDowntownStyle, "C", 3500, 21000},
    {"Courthouse Square", {2200, 1100}, kDowntownStyle, "C", 3100, 18500},
    {"Willow Bend", {820, 1450}, kHomesStyle, "R", 6500, 420},
    {"Old Town South", {1400, 1450}, kMixedStyle, "M", 7400, 9800},
    {"Tannery District", {2250, 1450}, kMixedStyle, "M", 4100, 6600},
    {"Brickyard", {2800, 1450}, kIndustryStyle, "I", 300, 6400},
    {"Meadowbrook", {1400, 1850}, kHomesStyle, "R", 5200, 350},
    {"Riverside Park", {2100, 1850}, kParkStyle, "P", 600, 250},
    {"Ferry Landing", {2250, 2150}, kHomesStyle, "R", 4800, 900},
};

// Shoelace formula: the sign shows which way the ring winds, which ZoneFaces uses to tell outer
// faces from blocks.
double SignedArea(const std::vector<P>& ring) {
    double a = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const P& p = ring[i];
        const P& q = ring[(i + 1) % ring.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return a / 2;
}
// Centroid of the enclosed area; the ring needs a nonzero area, since the sums are divided by six
// times it.
P AreaCentroid(const std::vector<P>& ring) {
    double cx = 0, cy = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const P& p = ring[i];
        const P& q = ring[(i + 1) % ring.size()];
        const double w = p.x * q.y - q.x * p.y;
        cx += (p.x + q.x) * w;
        cy += (p.y + q.y) * w;
    }
    const double a6 = 6 * SignedArea(ring);
    return {cx / a6, cy / a6};
}
// Even-odd test along a ray toward +x; rings of fewer than three points hold nothing, which is how
// cleared faces stop matching.
bool Inside(const std::vector<P>& ring, P p) {
    if (ring.size() < 3)
        return false;
    bool in = false;
    for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const P& a = ring[i];
        const P& b = ring[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}
// Distance to the nearest point of the segment; a zero-length segment measures to a.
double SegmentDistance(P p, P a, P b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
    return Dist(p, {a.x + t * dx, a.y + t * dy});
}

// One side of an edge, walked from `from` to the other end.
struct THalf {
    int edge;
    bool forward;
};

// The half's points from its start site through the shape to its end, reversed for a backward
// half.
std::vector<P> HalfLine(const TBuilt& b, THalf h) {
    const TEdge& e = b.edges[static_cast<std::size_t>(h.edge)];
    std::vector<P> pts{b.sites[static_cast<std::size_t>(e.a)].at};
    pts.insert(pts.end(), e.shape.begin(), e.shape.end());
    pts.push_back(b.sites[static_cast<std::size_t>(e.b)].at);
    if (!h.forward)
        std::reverse(pts.begin(), pts.end());
    return pts;
}

struct TFace {
    std::vector<THalf> halves;
    std::vector<P> ring;
};

// The faces enclosed by the zone-bounding roads, the outer ones left out.
std::vector<TFace> ZoneFaces(const TBuilt& b, const TTown& town) {
    // Only edges of roads marked boundary take part.
    std::vector<bool> use(b.edges.size());
    for (std::size_t i = 0; i < b.edges.size(); ++i)
        use[i] = town.roads[static_cast<std::size_t>(b.edges[i].road)].boundary;
    // Dead ends bound nothing.
    for (bool changed = true; changed;) {
        changed = false;
        std::vector<int> degree(b.sites.size());
        for (std::size_t i = 0; i < b.edges.size(); ++i) {
            if (use[i]) {
                ++degree[static_cast<std::size_t>(b.edges[i].a)];
                ++degree[static_cast<std::size_t>(b.edges[i].b)];
            }
        }
        for (std::size_t i = 0; i < b.edges.size(); ++i) {
            if (use[i] && (degree[static_cast<std::size_t>(b.edges[i].a)] < 2 ||
                           degree[static_cast<std::size_t>(b.edges[i].b)] < 2)) {
                use[i] = false;
                changed = true;
            }
        }
    }
    // The halves leaving each site, in angle order.
    std::vector<std::vector<THalf>> out(b.sites.size());
    // Angle of the half's first segment as it leaves its start site.
    auto angle = [&](THalf h) {
        const std::vector<P> pts = HalfLine(b, h);
        return std::atan2(pts[1].y - pts[0].y, pts[1].x - pts[0].x);
    };
    auto from = [&](THalf h) {
        const TEdge& e = b.edges[static_cast<std::size_t>(h.edge)];
        return h.forward ? e.a : e.b;
    };
    for (std::size_t i = 0; i < b.edges.size(); ++i) {
        if (!use[i])
            continue;
        for (bool f : {true, false}) {
            const THalf h{static_cast<int>(i), f};
            out[static_cast<std::size_t>(from(h))].push_back(h);
        }
    }
    // Each site's halves sorted by atan2, from -pi to pi.
    for (auto& list : out)
        std::sort(list.begin(), list.end(), [&](THalf x, THalf y) { return angle(x) < angle(y); });

    // seen[edge][0] marks the forward half and [1] the backward one, so each half is walked once.
    std::vector<std::array<bool, 2>> seen(b.edges.size(), {false, false});
    std::vector<TFace> faces;
    for (std::size_t i = 0; i < b.edges.size(); ++i) {
        for (bool f : {true, false}) {
            if (!use[i] || seen[i][f ? 0 : 1])
                continue;
            TFace face;
            THalf h{static_cast<int>(i), f};
            // At the far end of h the reverse half is found in the end site's list, which always
            // holds it since both halves of a used edge are listed, and the next half after it
            // becomes h; the walk ends on a half already seen.
            while (!seen[static_cast<std::size_t>(h.edge)][h.forward ? 0 : 1]) {
                seen[static_cast<std::size_t>(h.edge)][h.forward ? 0 : 1] = true;
                face.halves.push_back(h);
                const std::vector<P> pts = HalfLine(b, h);
                // Each half adds its points but its last, which is the next half's first.
                face.ring.insert(face.ring.end(), pts.begin(), pts.end() - 1);
                // At the far end, turn onto the next half in angle order after the way back.
                const THalf back{h.edge, !h.forward};
                const auto& list = out[static_cast<std::size_t>(from(back))];
                std::size_t k = 0;
                while (list[k].edge != back.edge || list[k].forward != back.forward)
                    ++k;
                h = list[(k + 1) % list.size()];
            }
            faces.push_back(std::move(face));
        }
    }
    // Outer faces run the other way round from the largest face.
    const auto largest = std::max_element(faces.begin(), faces.end(), [](const TFace& x, const TFace& y) {
        return std::abs(SignedArea(x.ring)) < std::abs(SignedArea(y.ring));
    });
    const bool outerSign = SignedArea(largest->ring) > 0;
    std::erase_if(faces, [&](const TFace& f) { return (SignedArea(f.ring) > 0) == outerSign; });
    return faces;
}

// ---- the network --------------------------------------------------------------------------------

void SetLinkValues(TNetwork& net, TLinkValues& link, const TLinkTypeStyle& style, const std::string& name,
                   std::int32_t lanes, double speed) {
    // LValue is indexed by attribute number minus one; the name goes into the string slot of
    // attribute kLinkName.
    const TEntityType& type = net.LinkDef.TypeOf(link.LType);
    link.AttString[type.Attribute(kLinkName)->stringloc] = CutText(name, kMaxNameLength);
    link.LValue[kLanes - 1] = lanes;
    link.LValue[kSpeed - 1] = speed;
    // An arterial of 4 lanes at 800 gets 3200; the connector's 9999 is kept as it is.
    link.LValue[kCapacity - 1] = style.laneHourly >= 9999 ? 9999 : lanes * style.laneHourly;
    link.LValue[kFunClass - 1] = TextToCode(style.funclass);
    // The path length, given kUnitsPerMile, rounded half-even to two decimals.
    link.LValue[kLength - 1] = RoundHalfEven(link.PathLength(nullptr, kUnitsPerMile) * 100) / 100;
}

// Type and layer reach the new node through InitialNode, set before the insert; Build resets
// InitialNode at the end. A null result makes Build fail.
TNode* MakeNode(TNetwork& net, P at, NodeKind type, std::uint8_t layer) {
    net.InitialNode.NType = type;
    net.InitialNode.Layer = layer;
    THashEntry* cell = nullptr;
    return net.Hash.InsertNode(RealToInt32(at.x), RealToInt32(at.y), 0, true, cell);
}

TLinkValues* MakeLink(TNetwork& net, TNode& a, TNode& b, LinkKind type, const std::vector<P>& shape,
                      std::int32_t& serial) {
    // Returns null for a loop or when a already has a link to b; road edges then make Build fail,
    // while the connector loop skips the candidate.
    TLink* existing = nullptr;
    if (&a == &b || a.LinkList.FindLink(&b, existing))
        return nullptr;
    net.InitialLink.LType = type;
    TLink* l1 = nullptr;
    TLink* l2 = nullptr;
    TLinkValues* link = net.Hash.InsertLink(a, b, l1, l2, 0, true);
    // Serials number links from 1 in creation order, road links first, then connectors.
    link->serial = ++serial;
    std::int32_t position = 0;
    // position advances only when a shape point is inserted, so a failed insert leaves no gap.
    for (const P& p : shape) {
        if (net.Hash.InsertShapePoint(RealToInt32(p.x), RealToInt32(p.y), *link, position) != nullptr)
            ++position;
    }
    return link;
}

// Rounds to a multiple of unit: 1234 to 10 gives 1230.
double RoundTo(double v, double unit) {
    return RoundHalfEven(v / unit) * unit;
}

// Order matters: schemas before links (SetLinkValues reads the name's string slot), links before
// zones (polygons use their shape points), zones before node values (leg counts include
// connectors).
bool Build(TNetwork& net, TWindowSettings& window) {
    DefineSchemas(net);
    const TTown town = LayOutTown();
    TBuilt built = SplitRoads(town);
    ClassifySites(built, town);

    // Road nodes.
    for (TSite& s : built.sites) {
        s.node = MakeNode(net, s.at, s.type, 1);
        if (s.node == nullptr)
            return false;
        s.node->alabel = CutText(s.name, kMaxNameLength);
    }
    // Road links.
    std::int32_t serial = 0;
    for (TEdge& e : built.edges) {
        const TRoad& road = town.roads[static_cast<std::size_t>(e.road)];
        const TLinkTypeStyle& style = kLinkTypes[road.type - 1];
        e.link = MakeLink(net, *built.sites[static_cast<std::size_t>(e.a)].node,
                          *built.sites[static_cast<std::size_t>(e.b)].node, road.type, e.shape, serial);
        if (e.link == nullptr)
            return false;
        e.link->alabel = CutText(road.name, kMaxNameLength);
        SetLinkValues(net, *e.link, style, road.name, road.lanes > 0 ? road.lanes : style.lanes,
                      road.speed > 0 ? road.speed : style.speed);
        // The shape points as made (the polygons below use them).
        e.shape.clear();
        for (const TShapePoint* sp : e.link->ShapePoints)
            e.shape.push_back({static_cast<double>(sp->x_cent), static_cast<double>(sp->y_cent)});
    }

    // Zones: the faces of the main roads, each matched with the zone whose anchor it holds.
    std::vector<TFace> faces = ZoneFaces(built, town);
    std::vector<std::pair<P, P>> segments; // every link segment, for placing centroids clear of roads
    for (const TEdge& e : built.edges) {
        // The edge's index comes from its address in built.edges.
        const std::vector<P> pts = HalfLine(built, {static_cast<int>(&e - built.edges.data()), true});
        for (std::size_t i = 0; i + 1 < pts.size(); ++i)
            segments.emplace_back(pts[i], pts[i + 1]);
    }
    double totalPopulation = 0;
    std::int32_t zoneNumber = 0;
    for (const TZoneInfo& zone : kZones) {
        const auto face = std::find_if(faces.begin(), faces.end(),
                                       [&](const TFace& f) { return Inside(f.ring, zone.anchor); });
        if (face == faces.end() || face->halves.empty()) {
            std::fprintf(stderr, "zan_makesample: no block holds zone %s\n", zone.name);
            return false;
        }
        // The centroid: near the middle of the block, clear of its streets.
        const P middle = AreaCentroid(face->ring);
        double left = kWidth, top = kHeight, right = 0, bottom = 0;
        for (const P& p : face->ring) {
            left = std::min(left, p.x);
            right = std::max(right, p.x);
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
        P best = middle;
        // The first point inside wins over minus infinity; with no point inside, best stays at the
        // area centroid.
        double bestScore = -std::numeric_limits<double>::infinity();
        for (double y = top; y <= bottom; y += 10) {
            for (double x = left; x <= right; x += 10) {
                const P p{std::round(x), std::round(y)};
                if (!Inside(face->ring, p))
                    continue;
                double clear = 1e9;
                for (const auto& [a, b] : segments)
                    clear = std::min(clear, SegmentDistance(p, a, b));
                const double score = std::min(clear, 70.0) - 0.08 * Dist(p, middle);
                if (score > bestScore) {
                    bestScore = score;
                    best = p;
                }
            }
        }
        // Layer 2 holds the zones.
        TNode* owner = MakeNode(net, best, kCentroid, 2);
        if (owner == nullptr)
            return false;
        owner->alabel = zone.name;
        owner->PolygonStyle = static_cast<std::uint8_t>(zone.style);
        // For each half, its start node and then its shape points in walking order; the half's end
        // node is the next half's start, so each corner is added once.
        for (const THalf& h : face->halves) {
            const TEdge& e = built.edges[static_cast<std::size_t>(h.edge)];
            std::vector<TNetworkPoint*> pts{
                built.sites[static_cast<std::size_t>(h.forward ? e.a : e.b)].node};
            std::vector<TNetworkPoint*> bends(e.link->ShapePoints.begin(), e.link->ShapePoints.end());
            if (!h.forward)
                std::reverse(bends.begin(), bends.end());
            pts.insert(pts.end(), bends.begin(), bends.end());
            for (TNetworkPoint* v : pts) {
                owner->MyPolygonList.Add(v);
                // The link is kept both ways: the owner lists its vertices and each vertex lists
                // the owner.
                v->YourPolygonList.Add(owner);
            }
        }
        owner->UpdateRectangle(net.Hash);
        const double area = owner->MyPolygonList.Area(kUnitsPerMile);
        // NValue follows the centroid attributes: zone number, population, households, employment,
        // area, land use; households are population / 2.4, so 2400 people give 1000.
        const double pop = RoundTo(zone.popDensity * area, 10);
        owner->NValue[0] = ++zoneNumber;
        owner->NValue[1] = pop;
        owner->NValue[2] = RoundHalfEven(pop / 2.4);
        owner->NValue[3] = RoundTo(zone.empDensity * area, 10);
        owner->NValue[4] = RoundHalfEven(area * 1000) / 1000;
        owner->NValue[5] = TextToCode(zone.use);
        totalPopulation += pop;

        // Connectors to up to three nearby intersections in the block, spread around the centroid.
        std::vector<const TSite*> candidates;
        // Intersections and signals on the block's boundary or inside it, then sorted nearest to
        // the centroid first.
        for (const TSite& s : built.sites) {
            if (s.type != kIntersection && s.type != kSignal)
                continue;
            bool onRing = false;
            for (const THalf& h : face->halves) {
                const TEdge& e = built.edges[static_cast<std::size_t>(h.edge)];
                onRing = onRing || &built.sites[static_cast<std::size_t>(e.a)] == &s ||
                         &built.sites[static_cast<std::size_t>(e.b)] == &s;
            }
            if (onRing || Inside(face->ring, s.at))
                candidates.push_back(&s);
        }
        std::sort(candidates.begin(), candidates.end(),
                  [&](const TSite* x, const TSite* y) { return Dist(x->at, best) < Dist(y->at, best); });
        std::vector<double> directions;
        for (const TSite* s : candidates) {
            if (directions.size() == 3)
                break;
            const double dir = std::atan2(s->at.y - best.y, s->at.x - best.x);
            // remainder folds the difference into -pi..pi; a connector must be more than 72
            // degrees from each made one, so directions 0 and 1 radian (about 57 degrees) are too
            // close.
            const bool apart = std::all_of(directions.begin(), directions.end(), [&](double d) {
                const double diff = std::abs(std::remainder(dir - d, 2 * kPi));
                return diff > kPi / 2.5;
            });
            if (!apart)
                continue;
            TLinkValues* link = MakeLink(net, *owner, *s->node, kConnector, {}, serial);
            // A site already linked to this centroid is skipped without counting.
            if (link == nullptr)
                continue;
            link->alabel = CutText(std::string(zone.name) + " Connector", kMaxNameLength);
            const TLinkTypeStyle& style = kLinkTypes[kConnector - 1];
            SetLinkValues(net, *link, style, "Zone connector", style.lanes, style.speed);
            directions.push_back(dir);
        }
        if (directions.empty()) {
            std::fprintf(stderr, "zan_makesample: zone %s has no connector\n", zone.name);
            return false;
        }
        // Each block is one zone.
        face->halves.clear();
        face->ring.clear();
    }

    // Node values that depend on the finished network.
    for (const TSite& s : built.sites) {
        TNode& n = *s.node;
        // Counted after the connectors are made, so an intersection's legs include its connectors.
        const std::int32_t legs = DrawnLinkCount(n);
        switch (s.type) {
        case kIntersection:
            // One link or fewer gives N, four or more S, two or three Y.
            n.NValue[0] = TextToCode(legs <= 1 ? "N" : legs >= 4 ? "S" : "Y");
            n.NValue[1] = legs;
            break;
        case kSignal:
            n.NValue[0] = TextToCode("G");
            n.NValue[1] = legs;
            // A cycle of 90 seconds with four or more legs, otherwise 60.
            n.NValue[2] = legs >= 4 ? 90 : 60;
            break;
        case kInterchange:
            n.NValue[0] = s.exit;
            n.NValue[1] = legs;
            break;
        case kExternal: {
            // Daily traffic follows the type of the first road that joined the site.
            const TRoad& road = town.roads[static_cast<std::size_t>(s.roads.front())];
            n.NValue[0] = s.exit;
            n.NValue[1] = road.type == kFreeway ? 38500 : road.type == kArterial ? 14200 : 4600;
            // Counted on a weekday in May of the base year, from seven in the morning.
            n.NValue[2] =
                DateToDouble(MyDateTime{124, 5, static_cast<std::uint8_t>(14 + s.exit % 3), 0, 0, 0, 0});
            n.NValue[3] = DateToDouble(MyDateTime{0, 0, 0, 7, 0, 0, 0});
            n.NValue[4] = DateToDouble(MyDateTime{124, 9, 30, 16, 45, 0, 0});
            break;
        }
        case kCentroid:
            break;
        }
    }

    // SystemStrings is sized to the string count of system type 1 before index 0 is written.
    FitStrings(net.SystemStrings, net.SystemDef.StringCount(1));
    net.SystemStrings[0] = "Kestrel Falls";
    net.SystemValues[1] = 2024;
    net.SystemValues[2] = totalPopulation;

    // New elements drawn by the user start as local streets and plain intersections.
    net.InitialNode.NType = kIntersection;
    net.InitialNode.Layer = 1;
    net.InitialLink.LType = kLocal;
    net.InitialLink.serial = 0;
    net.Hash.fixrectangles(window);

    // The town lies in the hills around 77 degrees west, 41 degrees north, rising gently eastward:
    // every point carries its longitude, latitude and elevation, so that GIS exports place it.
    constexpr double kMilesPerDegreeLat = 69.05;
    // A degree of longitude is 69.05 × cos 41 degrees, about 52.1 miles.
    const double milesPerDegreeLong = kMilesPerDegreeLat * std::cos(41.0 * 3.14159265358979 / 180);
    net.Hash.ForEachPoint([&](TNetworkPoint& p) {
        const double east = p.x_cent / kUnitsPerMile;
        const double south = p.y_cent / kUnitsPerMile;
        // Degrees times 1e7; y grows southward, so latitude falls: one mile east of x = 0 gives
        // about -76.9808 degrees, stored as about -769808000.
        p.long_ = RealToInt32((-77.0 + east / milesPerDegreeLong) * 1e7);
        p.lat = RealToInt32((41.0 - south / kMilesPerDegreeLat) * 1e7);
        p.elev = RealToInt32((310 + 4 * east) * 1e4); // metres
    });
    return true;
}

// Red in the low byte, then green, then blue: Rgb(255, 0, 0) is 255 and Rgb(0, 0, 255) is
// 16711680.
constexpr std::int32_t Rgb(int r, int g, int b) {
    return r | (g << 8) | (b << 16);
}

// main calls this before Build, which then calls fixrectangles on the same window.
void SetWindow(TWindowSettings& window) {
    window.NetworkScale = kUnitsPerMile;
    window.Geo.ScaleUnits = 1;
    window.Geo.ScaleString = "Miles";
    window.NodeExtent = 5;
    window.wd.SuppressShapes = true;

    // Layer 1 holds the roads; layer 2 the zones, shown from 1:4 on.
    window.layernames[1] = "Roads";
    window.layernames[2] = "Zones";
    window.selectedlayers[2] = 9;

    // Zone fills by land use; style 0 (and the unused 7..40) an outline only.
    auto& styles = window.Display.polygonstyles;
    styles[0] = {Rgb(96, 96, 96), 0, 1, Rgb(255, 255, 255), 1};
    for (int i = 7; i < kUserPolygonStyles; ++i)
        styles[static_cast<std::size_t>(i)] = styles[0];
    styles[kDowntownStyle] = {Rgb(170, 120, 100), 0, 1, Rgb(250, 214, 200), 0};
    styles[kHomesStyle] = {Rgb(190, 170, 110), 0, 1, Rgb(255, 245, 205), 0};
    styles[kIndustryStyle] = {Rgb(120, 120, 120), 0, 1, Rgb(165, 165, 165), 5};
    styles[kParkStyle] = {Rgb(90, 150, 80), 1, 1, Rgb(205, 235, 190), 0};
    styles[kCampusStyle] = {Rgb(100, 130, 170), 0, 1, Rgb(210, 226, 245), 0};
    styles[kMixedStyle] = {Rgb(150, 120, 170), 0, 1, Rgb(232, 218, 242), 0};
    window.Display.entitypolygonstyles[kCentroid] = kHomesStyle;

    // Zone centroids show their names; every type is listed in the legends.
    window.Labels.labelnodes[kCentroid] = {101, 0};
    window.Labels.NodeLabelsThere[kCentroid] = true;
    for (int t = 1; t <= 5; ++t)
        window.wd.nodeentitylegend[static_cast<std::size_t>(t)] = true;
    for (int t = 1; t <= 7; ++t)
        window.wd.linkentitylegend[static_cast<std::size_t>(t)] = true;
    window.wd.anodelegend = {40, 2000, 0, true};
    window.wd.alinklegend = {3150, 2000, 0, true};
    window.Display.plotlabel = "Kestrel Falls street network";

    // Extracts list the zones with their data and every road with its attributes, comma-separated.
    window.Extract.reports[0][kCentroid] = "NNAME,ZONE,POP,HH,EMP,AREA,LANDUSE";
    for (int t = 1; t <= 7; ++t)
        window.Extract.reports[1][static_cast<std::size_t>(t)] =
            "ENAME,NAME,LANES,SPEED,CAPACITY,FUNCLASS,LENGTH";
    window.Extract.extractform = TExtractFormat::commas;
}

} // namespace

// Exits with 2 on wrong usage and 1 when the town cannot be built or written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zan_makesample OUTPUT.dta\n");
        return 2;
    }
    TNetwork net;
    TWindowSettings window;
    SetWindow(window);
    if (!Build(net, window)) {
        std::fprintf(stderr, "zan_makesample: the town could not be built\n");
        return 1;
    }
    const TWriteReport report = SaveNetworkFile(argv[1], net, window, kCurrentVersion);
    // A write with real errors counts as failed even when its code is kFileOK.
    if (report.code != kFileOK || report.realErrors != 0) {
        std::fprintf(stderr, "zan_makesample: cannot write %s (code %d)\n", argv[1], report.code);
        return 1;
    }
    std::int64_t shapes = 0, polygons = 0;
    // Counts shape points, and nodes that own a polygon, which are the zone centroids.
    net.Hash.ForEachPoint([&](const TNetworkPoint& p) {
        if (p.IsShapePoint())
            ++shapes;
        else if (!p.AsNode()->MyPolygonList.IsEmpty())
            ++polygons;
    });
    std::printf("%s: %d nodes, %d links, %lld shape points, %lld polygons\n", argv[1], net.NumberOfNodes,
                net.NumberOfLinks, static_cast<long long>(shapes), static_cast<long long>(polygons));
    return 0;
}
