// A calculate program over a generated network (by default 1,000,000 nodes and 1,500,000 links with
// five attributes each), timed, beside the same arithmetic written as a plain C++ loop over the same
// elements in the same order: the loop is the limit the interpreter is measured against. The program
// has conditions over five attributes and one loop over each node's links; its lines are translated
// once, not per element. Both runs start from the same values and must end with the same values.
//
//   zan_calcbench [NODES]
#include <chrono>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "NetworkGenerator.h"
#include "calc/CalcRun.h"

using namespace zan;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

void Program(TCalcProgram& p) {
    // Nodes of type 1 run lines 1..4 (line 8 for each link), links of type 1 lines 5..7, the last
    // system phase line 9.
    p.functions[1] = "VX = 0 : DOLS 8 : A5 = VX";
    p.functions[2] = "IF A1 > 500 THEN A2 = A1 * 2 ELSE A2 = A1 / 2";
    p.functions[3] = "A3 = A2 + A4 * 0.5";
    p.functions[4] = "IF A3 > 800 : A4 = A4 + 1";
    p.functions[5] = "IF A1 > A2 THEN A3 = A1 - A2 ELSE A3 = A2 - A1";
    p.functions[6] = "A4 = A3 * 1.5 + A5";
    p.functions[7] = "IF A4 > 100 THEN A5 = 0 ELSE A5 = A5 + 1";
    p.functions[8] = "VX = VX + A1";
    p.functions[9] = "VY = VY + 1";
    p.functionlines[kCalcNode][0][1] = 1;
    p.functionlines[kCalcNode][1][1] = 4;
    p.functionlines[kCalcLink][0][1] = 5;
    p.functionlines[kCalcLink][1][1] = 7;
    p.functionlines[kCalcSystem][0][5] = 9;
    p.functionlines[kCalcSystem][1][5] = 9;
}

// The same computation, element by element.
void PlainLoop(TNetwork& net) {
    net.Hash.ForEachNode([](TNode& n) {
        if (!n.IsDrawnN || n.NType != 1)
            return;
        double* a = n.NValue.get();
        double sum = 0;
        for (const TLink* half : n.LinkList) {
            if (half->LinkData->IsDrawnL)
                sum += half->LinkData->LValue[0];
        }
        a[4] = sum;
        a[1] = a[0] > 500 ? a[0] * 2 : a[0] / 2;
        a[2] = a[1] + a[3] * 0.5;
        if (a[2] > 800)
            a[3] = a[3] + 1;
    });
    net.Hash.ForEachLink([](TLinkValues& l) {
        if (!l.IsDrawnL || l.LType != 1)
            return;
        double* a = l.LValue.get();
        a[2] = a[0] > a[1] ? a[0] - a[1] : a[1] - a[0];
        a[3] = a[2] * 1.5 + a[4];
        a[4] = a[3] > 100 ? 0 : a[4] + 1;
    });
}

} // namespace

int main(int argc, char** argv) {
    bench::TGeneratorOptions options;
    options.nodeAttributes = 5;
    options.linkAttributes = 5;
    if (argc > 1) {
        options.nodes = std::atoll(argv[1]);
        options.links = options.nodes * 3 / 2;
    }
    const bench::TGeneratedNetwork generated = bench::GenerateNetwork(options);
    TNetwork byProgram;
    TWindowSettings window;
    if (bench::BuildNetwork(generated, byProgram, window).empty())
        return 1;
    TNetwork byLoop;
    TWindowSettings loopWindow;
    bench::BuildNetwork(generated, byLoop, loopWindow);

    TCalcProgram program;
    Program(program);
    TCalcRunState state;
    const Clock::time_point start = Clock::now();
    DoCalculate(byProgram, window, program, state);
    const Clock::time_point ran = Clock::now();
    PlainLoop(byLoop);
    const Clock::time_point looped = Clock::now();

    // Both networks hold the same values afterwards.
    std::vector<double> a;
    std::vector<double> b;
    byProgram.Hash.ForEachNode([&](TNode& n) { a.insert(a.end(), n.NValue.get(), n.NValue.get() + 5); });
    byLoop.Hash.ForEachNode([&](TNode& n) { b.insert(b.end(), n.NValue.get(), n.NValue.get() + 5); });
    byProgram.Hash.ForEachLink(
        [&](TLinkValues& l) { a.insert(a.end(), l.LValue.get(), l.LValue.get() + 5); });
    byLoop.Hash.ForEachLink([&](TLinkValues& l) { b.insert(b.end(), l.LValue.get(), l.LValue.get() + 5); });
    const bool same = a == b;
    std::printf("%s\n", CalcStatusText(state).c_str());
    std::printf("program: %.3f s; plain C++ loop: %.3f s (%.1f times); results %s\n", Seconds(start, ran),
                Seconds(ran, looped), Seconds(start, ran) / std::max(1e-9, Seconds(ran, looped)),
                same ? "equal" : "DIFFER");
    return same && state.Errors == 0 ? 0 : 1;
}
