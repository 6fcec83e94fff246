// The texts of the "Node Properties" and "Link Properties" reports: counts, lengths and polygon
// measures of one node or link, its neighbours, and on request its nesting among the network's
// polygons. Each report is a list of lines; nothing in the network changes.
//
// Lengths and areas are in the window's length unit (a scale that is not a positive finite number
// counts as 1). Only drawn elements and drawn polygon vertices take part. "In" a polygon means inside
// it or on its boundary; two outlines cross when some pair of their segments meets.
#pragma once

#include <string>
#include <vector>

#include "model/Network.h"
#include "model/WindowSettings.h"

namespace zan {

// The number of drawn vertices of the node's polygon, shape points included (0 without a polygon).
// The node's "Nestedness" is offered only when it is above 0.
std::int32_t PolygonNetCount(const TNode& node);

// Serial number, polygon vertex count and measures, attached links, neighbouring polygons, the
// names of its links and of the nodes at their other ends, and where the node lies against its own
// polygon.
std::vector<std::string> NodePropertyLines(const TWindowSettings& window, const TNode& node);

// The nodes, links and polygons within or touching the node's polygon, the polygons whose outlines
// cross it, and the polygons containing the node, each under its heading, in table order.
std::vector<std::string> NodeNestednessLines(const TNetwork& net, const TNode& node);

// Shape point count, length, end node names and the A to B azimuth of a link.
std::vector<std::string> LinkPropertyLines(const TWindowSettings& window, const TLinkValues& link);

// The polygons one of the link's points is in or whose outline crosses the link.
std::vector<std::string> LinkNestednessLines(const TNetwork& net, const TLinkValues& link);

} // namespace zan
