// Fuzz target for the calculate program file reader and the statements: any input must read without
// a crash, a hang or a sanitizer report, and whatever the reader accepts the writer must turn into a
// file that reads back to the same program. The input's first line is also parsed as a relation line
// in every element context, and an accepted program is run over a small network (stopped after a
// few thousand lines, so that endless jumps and passes end), which must keep the network whole.
//
// Reals keep 15 significant digits in a file, so a program read from a text with longer numbers
// changes in its last digits when it is written once; from then on writing and reading give exactly
// the same program and the same text.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>
#include <cstdlib>
#include <string>
#include <string_view>

#include "calc/CalcProgram.h"
#include "calc/CalcRun.h"
#include "calc/CalcStatements.h"
#include "calc/ProgramFile.h"
#include "model/Network.h"
#include "model/WindowSettings.h"
#include "schema/AttributeValues.h"

namespace {

// Four nodes of a type with a real, a category and a text attribute, joined in a ring of links with
// a shape point each, the first node owning a polygon through the others; a second named type.
void SmallNetwork(zan::TNetwork& net) {
    using namespace zan;
    TEntityType& node = net.NodeDef.TypeOf(1);
    node.ename = "Zone";
    node.atcount = 3;
    node.EnsureAttribute(1).SetAlias("POP");
    TAttrib& code = node.EnsureAttribute(2);
    code.aformat = 'C';
    code.wcount = 1;
    code.WorkSheet = std::make_unique<TWorkSheet>();
    code.WorkSheet->WorkDef[1].subset = "ABC";
    node.EnsureAttribute(3).aformat = 'S';
    net.NodeDef.TypeOf(2).ename = "Other";
    net.NodeDef.ResetStringPosList();
    TEntityType& link = net.LinkDef.TypeOf(1);
    link.ename = "Road";
    link.atcount = 2;
    link.EnsureAttribute(1);
    link.EnsureAttribute(2).aformat = 'I';
    net.InitialNode.NType = 1;
    net.InitialLink.LType = 1;
    std::vector<TNode*> nodes;
    const TPoint at[4] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    for (const TPoint& p : at) {
        THashEntry* cell = nullptr;
        TNode* n = net.Hash.InsertNode(p.x, p.y, 3, true, cell);
        n->ResizeValues(3);
        FitStrings(n->AttString, 1);
        n->NValue[1] = TextToCode("B");
        nodes.push_back(n);
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        TLink* l1 = nullptr;
        TLink* l2 = nullptr;
        TLinkValues* l = net.Hash.InsertLink(*nodes[i], *nodes[(i + 1) % nodes.size()], l1, l2, 2, true);
        l->ResizeValues(2);
        net.Hash.InsertShapePoint(at[i].x + 10, at[i].y + 5, *l, 0);
        l->RecomputeRectangle(net.Hash);
    }
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        nodes[0]->MyPolygonList.Add(nodes[i]);
        nodes[i]->YourPolygonList.Add(nodes[0]);
    }
    nodes[0]->UpdateRectangle(net.Hash);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    {
        zan::TNetwork net;
        SmallNetwork(net);
        const std::string_view line = text.substr(0, std::min<std::size_t>(text.find('\n'), 255));
        for (int context : {zan::kContextNode, zan::kContextLink, zan::kContextSystem})
            zan::ParseLine(line, &net, 1, context);
    }
    zan::TCalcProgram program;
    if (!zan::ParseProgramText(text, program))
        return 0;
    {
        zan::TNetwork net;
        zan::TWindowSettings window;
        SmallNetwork(net);
        zan::TCalcProgram run = program;
        zan::TCalcRunState state;
        zan::TCalcCallbacks callbacks;
        callbacks.ProcessEvents = [&state] { state.Abort = true; };
        zan::DoCalculate(net, window, run, state, callbacks);
        if (state.InProgress)
            std::abort();
    }

    const std::string written = zan::ProgramText(program);
    zan::TCalcProgram again;
    if (!zan::ParseProgramText(written, again))
        std::abort();
    const std::string rewritten = zan::ProgramText(again);
    if (rewritten != written)
        std::abort();
    zan::TCalcProgram third;
    if (!zan::ParseProgramText(rewritten, third) || !(third == again))
        std::abort();

    // Apart from the last digits of the reals, the first read already is that program: the same
    // texts, ranges, lookup fields and connections.
    zan::TCalcProgram withoutReals = program;
    zan::TCalcProgram againWithoutReals = again;
    for (zan::TCalcProgram* p : {&withoutReals, &againWithoutReals}) {
        p->constants.fill(0);
        for (zan::parameterrecord& q : p->parameter)
            q.value.fill(0);
    }
    if (!(withoutReals == againWithoutReals))
        std::abort();
    return 0;
}
