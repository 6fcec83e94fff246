// Running a calculate program over a network: the five system phases, every node and every link of
// the current search in table order, pass after pass while a statement asks for another (REDO). For
// each element the lines in its type's range run with its parameters loaded (default string, lookup
// tables, link-end and polygon-owner connections), and the values are stored back. Statements that
// edit the network call the same operations as the editor's modes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "calc/CalcProgram.h"
#include "calc/Expression.h"
#include "model/Network.h"
#include "model/WindowSettings.h"

namespace zan {

// What a run asks of its caller. Every member may be left empty.
struct TCalcCallbacks {
    // Lets the user interface handle pending events (the status dialog's Stop sets the abort flag).
    std::function<void()> ProcessEvents;
    // The status dialog's line: "Processing Nodes (1)", then the final "Processed: ..." text.
    std::function<void(const std::string&)> Status;
    std::function<void()> Beep;
    // Redraws every view of the network (statement DRAW).
    std::function<void()> Draw;
};

// The state of a run, shared with whoever may stop it.
struct TCalcRunState {
    bool Abort = false;      // set to stop the run at the next element or statement
    bool InProgress = false; // a run is going on: windows of the network may not close
    bool Repeat = false;     // a statement asked for another pass
    std::int64_t Nodes = 0, Links = 0, Systems = 0, Errors = 0;
    std::int64_t Passes = 0;
    // The run changed the network's elements (values, types, layers, or edits).
    bool Changed = false;
    // An edit freed shape points: every view must drop its references to shape points.
    bool ShapePointsFreed = false;
    // The first statement errors of the run (at most kCalcErrorsKept): the line (1..10), why, and
    // the statement.
    struct TError {
        int line = 0;
        std::string why;
        std::string statement;
    };
    std::vector<TError> ErrorList;
};

inline constexpr std::size_t kCalcErrorsKept = 20;

// "Processed: L Links; N Nodes; S Systems; E Errors."
std::string CalcStatusText(const TCalcRunState& state);

// Runs `program` over the network of `window`. The program's variables V0..V35 keep the values the
// run leaves in them. Returns false when the run was stopped (state.Abort).
bool DoCalculate(TNetwork& net, TWindowSettings& window, TCalcProgram& program, TCalcRunState& state,
                 const TCalcCallbacks& callbacks = {});

} // namespace zan
