// Polygon coverage: how much of each zone (the polygon of a node) lies inside a coverage area made of
// named elements, turned into a value per zone and written into an attribute of the zone's owner.
//
// The overlap is a lattice count: every integer plane point in the overlap of the zone's rectangle
// and the coverage rectangle is classified; points inside both count 1, points on a boundary ½, and
// 1 is taken from a positive total (Pick's theorem, so a lattice polygon covered whole gives exactly
// its area). The count works row by row on spans: each row's points are split into runs by the
// crossings of the zone's and the elements' outlines, so the cost grows with the rows of a zone and
// the edges crossing them, not with the points.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/NetworkElements.h"
#include "model/Rect.h"
#include "model/WindowSettings.h"

namespace zan {

class TNetwork;
struct TEntityType;

// The element kinds, TCoverageSettings::BufferType.
enum class TBufferKind : std::int32_t {
    polygon = 0,
    nodeCircle = 1,
    linkPearls = 2,
    linkSausage = 3,
    linkBlunt = 4
};

// What a zone's input choice asks for.
enum class TCoverageInput {
    none,
    attribute,
    sizeExpression1,
    sizeExpression2,
    area,
    touched,
    majority,
    whole
};

struct TCoverageChoice {
    TCoverageInput input = TCoverageInput::none;
    std::int32_t attribute = 0; // 1-based, for TCoverageInput::attribute
};

// The choice at list position `position` of a type with `attributeCount` attributes: 0 "None",
// 1..n the attributes, then the two node size expressions, the area and the three counts. A position
// past the list is "None".
TCoverageChoice DecodeCoverageInput(std::int32_t position, std::int32_t attributeCount);

// The texts of a type's input list ("None", the attribute names, "Node Size Expression 1", "Node
// Size Expression 2", "Area in Sq " + unit name, "Number Touched", "Number Majority", "Number
// Whole") and of its output list ("None" and the attribute names).
std::vector<std::string> CoverageInputTexts(const TEntityType& type, const std::string& unitName);
std::vector<std::string> CoverageOutputTexts(const TEntityType& type);

// Whether attribute `attribute` (1-based) of the type is an Integer or Real one, the only kinds a
// coverage input or output may name.
bool IsCoverageAttribute(const TEntityType& type, std::int32_t attribute);

// A zone's value from its overlap `overlap` and plane area `area` (both in squared plane units):
// `value` is the attribute's or size expression's value for those inputs. `scale` is the window's
// NetworkScale (the area input is in squared length units).
double ZoneResult(double overlap, double area, TCoverageInput input, double value, double scale);

// The buffer test of one segment S->E of a link's or chain's polyline (kinds 3 and 4): whether P
// lies within `radius` of it, with the join rules at an end that continues (W before S, N after E)
// and, for blunt buffers, nothing beyond a real end of the polyline. Exact in integers.
struct TBufferSegment {
    TPoint s, e;
    bool hasW = false, hasN = false;
    TPoint w, n; // valid when hasW / hasN
};
bool NearSegment(const TBufferSegment& segment, TPoint p, std::int32_t radius, bool blunt);

// The segments of a polyline of points in order (A, shape points, B; or a chain's vertices), not
// closed; fewer than 2 points give none.
std::vector<TBufferSegment> PolylineSegments(const std::vector<TPoint>& points);

// One run of Polygon Coverage.
struct TCoverageRequest {
    std::vector<std::string> names; // entry 0 the main name, then the additional names
    TCoverageSettings settings;     // kind, radius, intersection and the 20 list positions
};

enum class TCoverageOutcome {
    noName,          // the main name is empty: nothing is computed ("Working..." stays)
    polygonNotFound, // kind 0 without a named node owning a polygon of more than 2 vertices
    nodeNotFound,    // kind 1 without a named node
    linkNotFound,    // kinds 2..4 without a named link or node
    stopped,         // the poll asked to stop: nothing was written
    done,
};

struct TCoverageResult {
    TCoverageOutcome outcome = TCoverageOutcome::noName;
    double total = 0;         // sum of the zones' values
    std::int64_t zones = 0;   // zones processed
    std::int64_t written = 0; // output values written
    std::int64_t points = 0;  // lattice points that counted (½ or 1)
};

// The status line after a run: "Working..." (no name), "Polygon not found", "Node for buffering not
// found", "Link buffer not found", "Inactive" (stopped) or the total as a number in general format.
std::string CoverageStatusText(const TCoverageResult& result);

// Receives each row span of counted points: row y, columns x0..x1 inclusive.
using TCoverageSpan = std::function<void(std::int32_t y, std::int32_t x0, std::int32_t x1)>;
// Asked after every zone with the zones done and the number of zones; false stops the run.
using TCoveragePoll = std::function<bool(std::int64_t done, std::int64_t zones)>;

// Gathers the named elements (names found as a name search finds them, unrestricted), counts every
// zone of the window's drawn nodes of types 1..10 that pass the range filter and the layer test, own
// a polygon of at least 3 vertices and whose type's input is not "None", and writes the outputs
// (Integer attributes rounded halves to even, Real as they are) once every zone is counted; the
// network is marked modified when at least one value was written. Nothing is written when stopped.
TCoverageResult RunPolygonCoverage(TNetwork& net, TWindowSettings& window, const TCoverageRequest& request,
                                   const TCoverageSpan& draw = {}, const TCoveragePoll& poll = {});

} // namespace zan
