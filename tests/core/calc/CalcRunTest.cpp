// Calculate programs: cutting lines into statements, recognising them, and running programs over a
// small network (conditions, calls and loops, jumps, type changes, texts and codes, parameters and
// lookups, passes, and the statements that edit the network).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../editing/EditingInvariants.h"
#include "calc/CalcRun.h"
#include "calc/CalcStatements.h"
#include "core/model/NetworkFixture.h"
#include "editing/LinkOperations.h"
#include "schema/AttributeValues.h"

namespace zan {
namespace {

// ---- cutting and recognising ----

TEST(CalcStatements, LinesAreCutAtColonsAndTheThreeWords) {
    struct Case {
        const char* line;
        std::vector<std::string> pieces;
        std::vector<TSeparator> before;
    };
    using S = TSeparator;
    const std::vector<Case> cases = {
        {"A1=1:A2=2", {"A1=1", "A2=2"}, {S::lineStart, S::colon}},
        {"A5='a:b':A6=1", {"A5='a:b'", "A6=1"}, {S::lineStart, S::colon}},
        {"A1={1/1/2000 10:30}:A2=1", {"A1={1/1/2000 10:30}", "A2=1"}, {S::lineStart, S::colon}},
        {"IF A1>3 THEN A2=1 ELSE A2=2",
         {"IF A1>3 ", " A2=1 ", " A2=2"},
         {S::lineStart, S::thenWord, S::elseWord}},
        {"if a1>3 then a2=1 also a3=2",
         {"if a1>3 ", " a2=1 ", " a3=2"},
         {S::lineStart, S::thenWord, S::alsoWord}},
        // The words cut inside texts and names too.
        {"A5='SOMETHING ELSE'", {"A5='SOMETHING ", "'"}, {S::lineStart, S::elseWord}},
        // After 16 quotes and braces no colon cuts any more.
        {"A5='''''''''''''''''':A6=1", {"A5='''''''''''''''''':A6=1"}, {S::lineStart}},
        {"", {""}, {S::lineStart}},
    };
    for (const Case& c : cases) {
        const std::vector<TStatementPiece> pieces = CutLine(c.line);
        ASSERT_EQ(pieces.size(), c.pieces.size()) << c.line;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].text, c.pieces[i]) << c.line;
            EXPECT_EQ(pieces[i].before, c.before[i]) << c.line;
        }
    }
}

TEST(CalcStatements, EachStatementIsRecognisedByItsFirstSlotLikePairOrKeyword) {
    TNetwork net;
    struct Case {
        const char* text;
        TStatementKind kind;
        int target;
        TCommand command;
    };
    using K = TStatementKind;
    const std::vector<Case> cases = {
        {"A1 = 3", K::slot, 1, TCommand::none},
        {"az = 3", K::slot, 35, TCommand::none},
        {"B1 = 3", K::slot, 36, TCommand::none},
        {"Cz = 3", K::slot, 105, TCommand::none},
        {"V3 = 2", K::variable, 3, TCommand::none},
        {"Vb = 2", K::variable, 11, TCommand::none},
        {"IF A1 > 3", K::condition, 0, TCommand::none},
        {"if a1 >= 3", K::condition, 0, TCommand::none},
        {"V0 = 1", K::condition, 0, TCommand::none},
        {"P0 = 2", K::entityType, 0, TCommand::none},
        {"ENTITY = 2", K::entityType, 0, TCommand::none},
        {"A0 = 3", K::layer, 0, TCommand::none},
        {"LAYER = 3", K::slot, 34, TCommand::none}, // its first slot-like pair is AY
        {"CALL 3", K::command, 0, TCommand::CALL},
        {"  stop", K::command, 0, TCommand::STOP},
        {"END", K::command, 0, TCommand::END},
        {"cclk", K::command, 0, TCommand::CCLK},
        {"DOLS 4", K::command, 0, TCommand::DOLS},
        {"xyz", K::invalid, 0, TCommand::none},
        {"A1", K::invalid, 0, TCommand::none},
        {"   ", K::empty, 0, TCommand::none},
    };
    for (const Case& c : cases) {
        const TStatement st = ParseStatement(c.text, TSeparator::lineStart, &net, 1, kContextNode);
        EXPECT_EQ(st.kind, c.kind) << c.text;
        EXPECT_EQ(st.target, c.target) << c.text;
        EXPECT_EQ(st.command, c.command) << c.text;
    }
}

// ---- running programs ----

// Nodes of type 1 ("Zone") carry A1..A3 real, A4 a category of three variables, A5 a text; type 2
// ("Hub") carries two reals and a text. Links of type 1 ("Road") carry two reals.
class CalcRun : public testing::NetworkFixture {
protected:
    void SetUp() override {
        TEntityType& zone = net.NodeDef.TypeOf(1);
        zone.ename = "Zone";
        zone.atcount = 5;
        for (int i = 1; i <= 3; ++i)
            zone.EnsureAttribute(i);
        TAttrib& code = zone.EnsureAttribute(4);
        code.aformat = 'C';
        code.wcount = 3;
        code.WorkSheet = std::make_unique<TWorkSheet>();
        code.WorkSheet->WorkDef[1].subset = "ABC";
        code.WorkSheet->WorkDef[2].subset = "XYZ";
        code.WorkSheet->WorkDef[3].subset = "123";
        zone.EnsureAttribute(5).aformat = 'S';
        TEntityType& hub = net.NodeDef.TypeOf(2);
        hub.ename = "Hub";
        hub.atcount = 3;
        hub.EnsureAttribute(1);
        hub.EnsureAttribute(2);
        hub.EnsureAttribute(3).aformat = 'S';
        net.NodeDef.ResetStringPosList();
        TEntityType& road = net.LinkDef.TypeOf(1);
        road.ename = "Road";
        road.atcount = 2;
        road.EnsureAttribute(1);
        road.EnsureAttribute(2);

        a = Zone(0, 0, 5, "AX1");
        b = Zone(100, 0, 1, "BY2");
        c = Zone(100, 100, 2, "CZ3");
        ab = Road(a, b);
        bc = Road(b, c);
        ca = Road(c, a);
    }
    TNode* Zone(int x, int y, double a1, const char* code) {
        TNode* n = Node(x, y, 1);
        n->ResizeValues(5);
        FitStrings(n->AttString, net.NodeDef.StringCount(1));
        n->NValue[0] = a1;
        n->NValue[3] = TextToCode(code);
        return n;
    }
    TLinkValues* Road(TNode* from, TNode* to) {
        TLinkValues* l = Link(from, to);
        l->ResizeValues(2);
        return l;
    }
    // Lines 1..n of the program; nodes of type 1 run lines 1..nodeEnd, links of type 1 linkBegin..linkEnd.
    void Program(const std::vector<std::string>& lines, int nodeEnd, int linkBegin = 0, int linkEnd = 0) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            program.functions[i + 1] = lines[i];
        program.functionlines[kCalcNode][0][1] = nodeEnd > 0 ? 1 : 0;
        program.functionlines[kCalcNode][1][1] = nodeEnd;
        program.functionlines[kCalcLink][0][1] = linkBegin;
        program.functionlines[kCalcLink][1][1] = linkEnd;
    }
    bool Run() {
        state = TCalcRunState();
        const bool finished = DoCalculate(net, window, program, state);
        testing::CheckEditingInvariants(net);
        return finished;
    }
    static double V(const TNode* n, int i) {
        return i <= n->ValueCount() ? n->NValue[static_cast<std::size_t>(i - 1)] : -999;
    }

    TCalcProgram program;
    TCalcRunState state;
    TNode* a = nullptr;
    TNode* b = nullptr;
    TNode* c = nullptr;
    TLinkValues* ab = nullptr;
    TLinkValues* bc = nullptr;
    TLinkValues* ca = nullptr;
};

TEST_F(CalcRun, ConditionsThenElseAndAlso) {
    struct Case {
        std::vector<std::string> lines;
        // A2 and A3 of a (A1 = 5) and of b (A1 = 1)
        double a2, a3, b2, b3;
    };
    const std::vector<Case> cases = {
        {{"IF A1 > 3 THEN A2 = 1 ELSE A2 = 2", "A3 = 7"}, 1, 7, 2, 7},
        {{"IF A1 > 3 : A2 = 1 : A3 = 2"}, 1, 2, 0, 0},
        {{"IF A1 > 3 : A2 = 1 ALSO A3 = 2"}, 1, 2, 0, 2},
        {{"IF A1 > 3 THEN A2 = 1 ELSE A2 = 2 ELSE A3 = 9"}, 1, 9, 2, 0},
        {{"V0 = A1 - 1 : A2 = 4"}, 4, 0, 0, 0},
    };
    for (const Case& k : cases) {
        for (TNode* n : {a, b})
            n->NValue[1] = n->NValue[2] = 0;
        program = TCalcProgram();
        Program(k.lines, static_cast<int>(k.lines.size()));
        EXPECT_TRUE(Run());
        EXPECT_EQ(V(a, 2), k.a2) << k.lines[0];
        EXPECT_EQ(V(a, 3), k.a3) << k.lines[0];
        EXPECT_EQ(V(b, 2), k.b2) << k.lines[0];
        EXPECT_EQ(V(b, 3), k.b3) << k.lines[0];
        EXPECT_EQ(state.Errors, 0) << k.lines[0];
        EXPECT_EQ(state.Nodes, 3);
    }
}

TEST_F(CalcRun, JumpsCallsAndTheirErrors) {
    struct Case {
        std::vector<std::string> lines;
        int end;
        double a2; // of node a
        std::int64_t errors;
    };
    const std::vector<Case> cases = {
        {{"A2 = 1 : SKIP 1", "A2 = A2 + 10", "A2 = A2 + 100"}, 3, 101, 0},
        {{"A2 = 1 : SKIP 0 : A2 = 50", "A2 = A2 + 10"}, 2, 11, 0}, // mid-line: the next line
        {{"A2 = 1 : SKIP 0", "A2 = A2 + 10"}, 2, 11, 3},           // last in its line: an error
        {{"A2 = 1 : SKIP 5", "A2 = A2 + 10"}, 2, 11, 3},           // beyond the end line
        {{"A2 = 1 : GOTO 3", "A2 = A2 + 10", "A2 = A2 + 100"}, 3, 101, 0},
        {{"A2 = 1 : GOTO 3", "A2 = A2 + 10"}, 2, 1, 0}, // end + 1 as the last statement finishes
        {{"CALL 3 : CALL 3", "END", "A2 = A2 + 1 : CALL 3"}, 2, 2, 0}, // a call inside a call is ignored
        {{"CALL 11"}, 1, 0, 3},
        {{"A2 = 1 : END : A2 = 2", "A2 = 3"}, 2, 1, 0},
        {{"A2 = 7 : A9 = 1"}, 1, 7, 3},      // no attribute 9
        {{"A2 = A5 + 1 : A3 = 1"}, 1, 0, 3}, // a text added to a number
    };
    for (const Case& k : cases) {
        a->NValue[1] = 0;
        program = TCalcProgram();
        Program(k.lines, k.end);
        Run();
        EXPECT_EQ(V(a, 2), k.a2) << k.lines[0];
        EXPECT_EQ(state.Errors, k.errors) << k.lines[0];
        if (k.errors > 0) {
            ASSERT_FALSE(state.ErrorList.empty());
            EXPECT_GE(state.ErrorList[0].line, 1);
            EXPECT_FALSE(state.ErrorList[0].why.empty());
        }
    }
}

TEST_F(CalcRun, TextsCodesLayersAndTypeChanges) {
    program.functions[1] = "A5 = 'abc' : A4 = '?X' : A0 = 3 : LAYER = 4";
    program.functions[2] = "A5 = abc";
    program.functions[3] = "ENTITY = 2 : A1 = 42";
    program.functionlines[kCalcNode][0][1] = 1;
    program.functionlines[kCalcNode][1][1] = 1;
    Run();
    EXPECT_EQ(a->AttString[0].view(), "abc");
    EXPECT_EQ(CodeToText(a->NValue[3]).substr(0, 3), "AX1");
    EXPECT_EQ(CodeToText(b->NValue[3]).substr(0, 3), "BX2");
    EXPECT_EQ(a->Layer, 3);
    EXPECT_EQ(state.Errors, 3) << "LAYER is slot 34, which a zone does not have";

    program.functionlines[kCalcNode][0][1] = 2;
    program.functionlines[kCalcNode][1][1] = 3;
    Run();
    EXPECT_EQ(state.Errors, 0);
    // A hub has three attributes: the first two come over, and the slots in force were the zone's.
    for (TNode* n : {a, b, c}) {
        EXPECT_EQ(n->NType, 2);
        EXPECT_EQ(n->ValueCount(), 3);
        EXPECT_EQ(n->AttString.size(), 1u);
    }
    EXPECT_EQ(V(a, 1), 42);
    EXPECT_EQ(a->AttString[0].view(), "") << "an unquoted text is empty";
    EXPECT_TRUE(net.Modified);
}

TEST_F(CalcRun, LoopsOverLinksEndsAndPolygons) {
    // Each zone counts its links and adds up their lengths; each road adds 1 to both its ends.
    program.functions[1] = "V1 = 0 : DOLS 3 : A2 = V1";
    program.functions[3] = "V1 = V1 + 1";
    program.functions[5] = "A3 = A3 + 1";
    program.functions[6] = "DONS 5";
    program.functionlines[kCalcNode][0][1] = 1;
    program.functionlines[kCalcNode][1][1] = 1;
    program.functionlines[kCalcLink][0][1] = 6;
    program.functionlines[kCalcLink][1][1] = 6;
    TNode* lone = Zone(500, 500, 0, "AX1");
    Run();
    for (TNode* n : {a, b, c}) {
        EXPECT_EQ(V(n, 2), 2) << n->snumb;
        EXPECT_EQ(V(n, 3), 2) << "two roads end here";
    }
    EXPECT_EQ(V(lone, 2), 0) << "a node without links runs nothing";
    EXPECT_EQ(state.Links, 3);

    // Vertices and owners: c owns a polygon through a, b and the lone node.
    for (TNetworkPoint* v : std::vector<TNetworkPoint*>{a, b, lone}) {
        c->MyPolygonList.Add(v);
        v->YourPolygonList.Add(c);
    }
    c->UpdateRectangle(net.Hash);
    program = TCalcProgram();
    program.functions[1] = "IF A1 = 2 THEN V2 = 0 : DOVS 4 : A2 = V2";
    program.functions[2] = "DOOS 5";
    program.functions[4] = "V2 = V2 + A1";
    program.functions[5] = "A3 = A3 + 100";
    program.functionlines[kCalcNode][0][1] = 1;
    program.functionlines[kCalcNode][1][1] = 2;
    for (TNode* n : {a, b, c})
        n->NValue[2] = 0;
    Run();
    EXPECT_EQ(V(c, 2), 5 + 1 + 0) << "the vertices' A1";
    EXPECT_EQ(V(c, 3), 300) << "three vertices visit their owner";
}

TEST_F(CalcRun, ParametersFromDefaultsLookupsAndLinkEnds) {
    program.functions[1] = "A2 = P1 : A3 = P2 + P3 * 10 + P4";
    program.functions[2] = "A1 = P1 * 1000 + P2";
    program.defaults[kCalcNode][1] = "XY0E";
    program.defaults[kCalcLink][1] = "GH";
    program.functionlines[kCalcNode][0][1] = 1;
    program.functionlines[kCalcNode][1][1] = 1;
    program.functionlines[kCalcLink][0][1] = 2;
    program.functionlines[kCalcLink][1][1] = 2;
    Run();
    EXPECT_EQ(V(c, 2), 100);
    EXPECT_EQ(V(c, 3), 100);
    EXPECT_EQ(ab->LValue[0], a->snumb * 1000.0 + b->snumb);

    // A lookup on the first variable of A4: A -> 1, B..C -> 2; the second of P3 keeps the default
    // string's value when nothing matches.
    program = TCalcProgram();
    program.functions[1] = "A2 = P1 : A3 = P3";
    program.defaults[kCalcNode][1] = "00X";
    program.functionlines[kCalcNode][0][1] = 1;
    program.functionlines[kCalcNode][1][1] = 1;
    parameterrecord& q = program.parameter[1];
    q = parameterrecord{1, 1, 4, 1, 0, kCalcNode, "area"};
    q.bcode[1] = '?';
    q.tcode[1] = 'A';
    q.value[1] = 1;
    q.bcode[2] = 'B';
    q.tcode[2] = 'C';
    q.value[2] = 2;
    parameterrecord& r = program.parameter[2];
    r = parameterrecord{3, 1, 4, 2, 0, kCalcNode, "none"};
    r.bcode[1] = 'Z';
    r.tcode[1] = 'Z';
    r.value[1] = 77;
    Run();
    EXPECT_EQ(V(a, 2), 1);
    EXPECT_EQ(V(b, 2), 2);
    EXPECT_EQ(V(c, 2), 2);
    EXPECT_EQ(V(c, 3), 77);
    EXPECT_EQ(V(a, 3), 0) << "P3 keeps the X of the default string when no row matches";
    r.defaultt = 1;
    r.value[0] = -1;
    Run();
    EXPECT_EQ(V(a, 3), -1);

    // Link ends: P1 from the A end's A1, P2 through the lookup on the B end's code.
    const parameterrecord area = q;
    program = TCalcProgram();
    program.functions[2] = "A1 = P1 : A2 = P2";
    program.functionlines[kCalcLink][0][1] = 2;
    program.functionlines[kCalcLink][1][1] = 2;
    program.parameter[1] = area;
    connectionrecord& e = program.connection[1];
    e.alink = 1;
    e.anode = 1;
    e.px = {1, 2};
    e.attribute = {1, 4};
    e.lookup = {0, 1};
    Run();
    EXPECT_EQ(ab->LValue[0], V(a, 1));
    EXPECT_EQ(ab->LValue[1], 2) << "b's code starts with B";
    EXPECT_EQ(ca->LValue[1], 1) << "a's code starts with A";
}

TEST_F(CalcRun, PassesSystemPhasesVariablesAndStop) {
    program.functions[7] = "V1 = V1 + 1 : IF V1 < 3 THEN REDO";
    program.functions[8] = "V2 = V2 + 1";
    program.functionlines[kCalcSystem][0][4] = 7;
    program.functionlines[kCalcSystem][1][4] = 7;
    program.functionlines[kCalcSystem][0][2] = 8;
    program.functionlines[kCalcSystem][1][2] = 8;
    EXPECT_TRUE(Run());
    EXPECT_EQ(state.Passes, 3);
    EXPECT_EQ(program.constants[1], 3);
    EXPECT_EQ(program.constants[2], 3);
    EXPECT_EQ(state.Systems, 6);
    EXPECT_EQ(CalcStatusText(state), "Processed: 0 Links; 0 Nodes; 6 Systems; 0 Errors.");

    // A REDO that always runs goes on until STOP.
    program = TCalcProgram();
    program.functions[1] = "V1 = V1 + 1 : REDO : IF V1 >= 5 THEN STOP";
    program.functionlines[kCalcNode][0][1] = 1;
    program.functionlines[kCalcNode][1][1] = 1;
    EXPECT_FALSE(Run());
    EXPECT_TRUE(state.Abort);
    EXPECT_EQ(program.constants[1], 5);

    // Stopped from outside (the status dialog's Stop) after the events were handled once.
    program.functions[1] = "REDO";
    int calls = 0;
    TCalcCallbacks callbacks;
    callbacks.ProcessEvents = [&] {
        ++calls;
        state.Abort = true;
    };
    state = TCalcRunState();
    EXPECT_FALSE(DoCalculate(net, window, program, state, callbacks));
    EXPECT_GE(calls, 1);
    testing::CheckEditingInvariants(net);
}

TEST_F(CalcRun, StatementsThatEditTheNetworkKeepItWhole) {
    // Every road is flipped, then every road is deleted from a loop at its A end.
    program.functions[2] = "FLIP";
    program.functionlines[kCalcLink][0][1] = 2;
    program.functionlines[kCalcLink][1][1] = 2;
    const TNode* before = ab->AEnd;
    Run();
    EXPECT_NE(ab->AEnd, before);
    EXPECT_TRUE(state.Changed);

    program = TCalcProgram();
    program.functions[1] = "DOLS 3";
    program.functions[3] = "DELE";
    program.functionlines[kCalcNode][0][1] = 1;
    program.functionlines[kCalcNode][1][1] = 1;
    Run();
    for (const TLinkValues* l : {ab, bc, ca})
        EXPECT_FALSE(l->IsDrawnL);
    EXPECT_EQ(net.DeleteStack.size(), 3u) << "each link deleted once";

    // MRGE pulls a node 10 units away into b; then b is deleted with DELE.
    TNode* near = Zone(105, 8, 9, "AX1");
    program = TCalcProgram();
    program.functions[1] = "IF A1 = 1 THEN MRGE 10";
    program.functionlines[kCalcNode][0][1] = 1;
    program.functionlines[kCalcNode][1][1] = 1;
    Run();
    EXPECT_FALSE(near->IsDrawnN);
    EXPECT_TRUE(b->IsDrawnN);
    program.functions[1] = "IF A1 = 1 THEN DELE";
    Run();
    EXPECT_FALSE(b->IsDrawnN);
    EXPECT_TRUE(a->IsDrawnN);
}

// Zones merge their neighbours within 150, delete their links one by one and flip what is left;
// the run stops after the k-th element, for every k, and the network stays whole.
class CalcRunStopped : public CalcRun, public ::testing::WithParamInterface<int> {};

TEST_P(CalcRunStopped, AProgramThatEditsTheNetworkCanBeStoppedAnywhere) {
    const std::string k = std::to_string(GetParam());
    Zone(150, 50, 3, "CZ1");
    program.functions[1] = "V1 = V1 + 1 : IF V1 > " + k + " THEN STOP";
    program.functions[2] = "IF A1 = 2 THEN MRGE 150 ELSE DOLS 4";
    program.functions[3] = "V1 = V1 + 1 : IF V1 > " + k + " THEN STOP ELSE FLIP";
    program.functions[4] = "IF SERIALA < SERIALB THEN DELE";
    program.functionlines[kCalcNode][0][1] = 1;
    program.functionlines[kCalcNode][1][1] = 2;
    program.functionlines[kCalcLink][0][1] = 3;
    program.functionlines[kCalcLink][1][1] = 3;
    EXPECT_FALSE(Run()) << "stopped"; // Run checks the network's invariants
    EXPECT_TRUE(state.Abort);
    EXPECT_EQ(program.constants[1], GetParam() + 1);
}

INSTANTIATE_TEST_SUITE_P(EveryElement, CalcRunStopped, ::testing::Range(1, 4)); // the run reaches 4 elements

} // namespace
} // namespace zan
