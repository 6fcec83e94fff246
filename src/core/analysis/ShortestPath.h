// Shortest-path trees over the drawn network, from up to ten groups of starting nodes, written into
// attributes: each reached node can receive its distance or the mark value of the group whose tree
// reached it, and the links of the trees (or of the one path to an ending node) the mark value.
// Link costs come from the link width expressions of each link type, optionally one per direction.
//
// The result is exactly that of the plain method: an open list in order of first discovery, from
// which the first node with the smallest distance is taken (ties to the earlier entry). A binary
// heap keyed by distance and discovery order gives the same choice in n log n.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calc/ElementRecord.h"
#include "calc/Expression.h"
#include "model/WindowSettings.h"

namespace zan {

class TNetwork;
class TNode;
struct TLink;
struct TLinkValues;

// The distance of a node no path reaches.
inline constexpr double kUnreached = 1e99;

// The texts of a link width expression for the two directions: before the first ":" outside quotes
// and braces (searched within 50 characters) for A to B, after it for B to A; without one, the
// whole text for both.
struct TCostTexts {
    std::string ab;
    std::string ba;
};
TCostTexts SplitCostExpression(std::string_view text);

// The cost of travelling a link in one direction: its type's width expression evaluated for the
// link. A negative cost makes the link impassable that way. A text that is rejected gives the value
// read up to where reading stopped (0 for a type error); a blank text costs 0.
class TLinkCostEvaluator {
public:
    TLinkCostEvaluator(const TNetwork& net, const TWindowSettings& window);
    double Cost(const TLinkValues& link, bool fromA);

private:
    struct TTypeCosts {
        TExpression ab, ba;
        bool abBlank = true, baBlank = true;
    };
    const TNetwork& net_;
    const TWindowSettings& window_;
    std::array<TTypeCosts, kLastEntityType + 1> types_;
    TElementRecord record_;
};

// The stages a run reports while it goes.
enum class TPathStage { initializing, building, marking };

// Asked between steps with the stage and the number of nodes made final so far; returning false
// stops the run after the step in hand (nothing is marked then; the marked link attributes keep the
// zeros of the initialisation).
using TPathPoll = std::function<bool(TPathStage stage, std::int64_t settled)>;

enum class TPathOutcome {
    noStart, // no starting node was found: "Starting node not found."
    stopped, // the poll asked to stop; only the initialisation's zeros were written
    done,
};

struct TPathRun {
    TPathOutcome outcome = TPathOutcome::noStart;
    std::int64_t reached = 0; // nodes with a distance below kUnreached, starting nodes included
};

// The message when no starting node is found, and the caption of the run's boxes.
inline constexpr const char* kPathCaption = "Mark Shortest Paths";
inline constexpr const char* kNoStartText = "Starting node not found.";

// The tree a run built, indexed by the nodes' working index (TNetworkPoint::WorkIndex): node i,
// its distance and the half-link by which it was reached (null for starting and unreached nodes).
struct TPathTree {
    std::vector<TNode*> nodes;
    std::vector<double> distance;
    std::vector<TLink*> via;
};

// One run with the window's shortest-path settings (start groups, mark values, ending node,
// blocking types, marked attributes, how nodes are marked, maximum distance). Marks the network's
// attributes as the settings say; the nodes keep the mark value carried to them (TNode::NInteger)
// until the next run. `tree`, when given, receives the tree for inspection.
TPathRun MarkShortestPaths(TNetwork& net, const TWindowSettings& window, const TPathPoll& poll = {},
                           TPathTree* tree = nullptr);

// "Set Search for Mark": the marked attribute of each link type (and, when nodes receive the mark
// value, of each node type) is searched for the first group's mark value when it is a number (I or
// R); the range of every other attribute of those schemas is cleared.
void SetSearchForMark(TNetwork& net, const TDisplaySettings& settings);

} // namespace zan
