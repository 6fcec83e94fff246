// zan_historybench: what the edit history costs on a large network (by default 1,000,000 nodes and
// 1,500,000 links with five attributes each), in a 1920 x 1080 window at 1:24:
//
//   zan_historybench [--nodes N] [--links N] [--clicks N]
//
// - recording a click edit: Node Delete clicks and node drags, each in a step, against the same
//   kind of clicks without one (the difference is what the history adds);
// - undo and redo of a click edit with the repaint of the whole window;
// - a calculate run that changes five attributes of every node and link, as a step, and its undo;
// - the journal: the same clicks with the recovery journal written as they end;
// - the memory each kind of step keeps.
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "NetworkGenerator.h"
#include "calc/CalcRun.h"
#include "display/Widths.h"
#include "editing/EditModes.h"
#include "files/Journal.h"
#include "geometry/Transforms.h"
#include "geometry/Viewport.h"
#include "model/History.h"
#include "render/BitmapStore.h"
#include "render/Renderer.h"

using namespace zan;
using Clock = std::chrono::steady_clock;

namespace {

// Every timing below is taken as milliseconds since `start`, read right after the timed work so
// that printing is not counted.
double Ms(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes a copy so that sorting leaves the caller's samples alone. For an even count it picks the
// upper middle: {1, 2, 3, 4} gives v[2] = 3. An empty vector gives 0, so a section whose loop
// stopped before any sample prints zero.
double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// 0 for no samples, as when nothing could be undone.
double Slowest(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

} // namespace

// The sections run in order on one network: click edits without and with steps, then undo and redo
// of those steps, the journal, calculate and translate. Later sections work on what earlier ones
// left, so reordering them changes what they measure.
int main(int argc, char** argv) {
    bench::TGeneratorOptions options;
    options.nodeAttributes = 5;
    options.linkAttributes = 5;
    int clicks = 200;
    // Arguments are read as flag and value pairs; a trailing flag with no value and any unknown
    // flag are ignored, and --clicks is held at 1 or more.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--nodes") == 0)
            options.nodes = std::atoll(argv[i + 1]);
        else if (std::strcmp(argv[i], "--links") == 0)
            options.links = std::atoll(argv[i + 1]);
        else if (std::strcmp(argv[i], "--clicks") == 0)
            clicks = std::max(1, std::atoi(argv[i + 1]));
    }
    auto net = std::make_unique<TNetwork>();
    TWindowSettings window;
    const auto generated = bench::GenerateNetwork(options);
    const std::vector<TNode*> nodes = bench::BuildNetwork(generated, *net, window);
    net->History.AttachWindow(window);
    window.XScroll = 10 - window.XMin;
    window.YScroll = 10 - window.YMin;
    window.ClientWidth = 1920;
    window.ClientHeight = 1080;
    TBitmapStore bitmaps;
    ComputeWorstSizes(*net, window, bitmaps);
    ResetZoomCheck(window, 4); // 1:24
    // Scrolled to half of each range, so the 1920 x 1080 view shows the network's middle, which is
    // where nodeInView looks for nodes.
    SetScrollPositions(window, window.HorzRange / 2, window.VertRange / 2);
    QImage image(1920, 1080, QImage::Format_RGB32);
    QPainter painter(&image);
    TNetworkRenderer renderer(*net, window, bitmaps);
    // Clearing to white first makes every repaint draw the full window rather than only what
    // changed.
    const auto repaint = [&] {
        painter.fillRect(image.rect(), Qt::white);
        renderer.Paint(painter, image.rect());
    };
    repaint();
    std::printf("%lld nodes, %lld links\n", static_cast<long long>(options.nodes),
                static_cast<long long>(options.links));

    // A fixed seed makes the chosen nodes repeat from run to run on the same generated network, so
    // runs can be compared.
    std::mt19937 random(7);
    // Draws random nodes, up to a million tries, and keeps the first drawn node whose centre lies
    // between the plane points under pixel (0, 0) and pixel (1919, 1079). A null result makes the
    // click loops stop early, so they can return fewer than `clicks` samples.
    const auto nodeInView = [&]() -> TNode* {
        const TPoint topLeft = PixelToPlane(window, 0, 0);
        const TPoint bottomRight = PixelToPlane(window, 1919, 1079);
        for (int tries = 0; tries < 1000000; ++tries) {
            TNode* n = nodes[random() % nodes.size()];
            if (n->IsDrawnN && n->x_cent >= topLeft.x && n->x_cent <= bottomRight.x &&
                n->y_cent >= topLeft.y && n->y_cent <= bottomRight.y)
                return n;
        }
        return nullptr;
    };
    TEditSession session;
    THistory& history = net->History;

    // Node Delete clicks, with and without a step: `step` opens the step around the click.
    const auto deleteClicks = [&](bool step, std::vector<double>& times, std::vector<double>& bytes) {
        session.ChooseMode(*net, window, sketchstates::nodedeletemode);
        for (int c = 0; c < clicks; ++c) {
            TNode* n = nodeInView();
            if (n == nullptr)
                break;
            const auto start = Clock::now();
            if (step) {
                // The guard closes its step at the end of this block, before the time is read, so
                // closing the step is part of the timed span.
                TStepGuard guard(history, "Node Delete", TStepScope::elements, &window);
                session.Click(*net, window, n->x_cent, n->y_cent, false);
            } else {
                session.Click(*net, window, n->x_cent, n->y_cent, false);
            }
            times.push_back(Ms(start));
            // The size of the step just recorded; checked against an empty history so that
            // StepBytes is never asked for step -1.
            if (step && history.Count() > 0)
                bytes.push_back(static_cast<double>(history.StepBytes(history.Count() - 1)));
        }
    };
    // Node drags in Select Object mode, each the press, a move and the release.
    const auto dragClicks = [&](bool step, std::vector<double>& times, std::vector<double>& bytes) {
        session.ChooseMode(*net, window, sketchstates::noaction);
        for (int c = 0; c < clicks; ++c) {
            TNode* n = nodeInView();
            if (n == nullptr)
                break;
            // The selecting click is outside the timed span. When it selects nothing, the drag is
            // skipped and no sample is taken.
            session.Click(*net, window, n->x_cent, n->y_cent, false);
            if (session.Selected() == nullptr)
                continue;
            const auto start = Clock::now();
            {
                // Held by pointer so that a guard exists only when `step` is set; either way it is
                // destroyed at the closing brace, inside the timed span.
                std::unique_ptr<TStepGuard> guard;
                if (step)
                    guard = std::make_unique<TStepGuard>(history, "Move", TStepScope::elements, &window);
                session.BeginDrag(*net, window, n->x_cent, n->y_cent);
                // The node is moved 20 and 10 plane units and then released at 40 and 20 from
                // where it started.
                session.DragTo(*net, window, n->x_cent + 20, n->y_cent + 10);
                session.EndDrag(*net, window, n->x_cent + 40, n->y_cent + 20);
            }
            times.push_back(Ms(start));
            if (step && history.Count() > 0)
                bytes.push_back(static_cast<double>(history.StepBytes(history.Count() - 1)));
        }
    };

    // `unused` never fills, because bytes are only pushed when `step` is set. The unstepped pass
    // runs first and picks its own nodes, so the two passes edit different nodes.
    std::vector<double> plain, stepped, bytesDelete, unused;
    deleteClicks(false, plain, unused);
    deleteClicks(true, stepped, bytesDelete);
    // The recording cost is a difference of two medians, so timing noise can make it come out
    // negative.
    std::printf("Node Delete click: %.4f ms without a step, %.4f ms in a step (recording %.4f ms); "
                "step memory median %.0f bytes\n",
                Median(plain), Median(stepped), Median(stepped) - Median(plain), Median(bytesDelete));
    std::vector<double> dragPlain, dragStepped, bytesMove;
    dragClicks(false, dragPlain, unused);
    dragClicks(true, dragStepped, bytesMove);
    std::printf("Node drag: %.4f ms without a step, %.4f ms in a step (recording %.4f ms); step memory "
                "median %.0f bytes\n",
                Median(dragPlain), Median(dragStepped), Median(dragStepped) - Median(dragPlain),
                Median(bytesMove));

    // Undo and redo of click edits, each with the repaint of the whole window.
    std::vector<double> undos, redos;
    // Bounded both by `clicks` and by CanUndo, so at most `clicks` of the steps recorded above are
    // undone, each timed together with a full repaint.
    for (int c = 0; c < clicks && history.CanUndo(); ++c) {
        const auto start = Clock::now();
        history.Undo();
        repaint();
        undos.push_back(Ms(start));
    }
    for (int c = 0; c < clicks && history.CanRedo(); ++c) {
        const auto start = Clock::now();
        history.Redo();
        repaint();
        redos.push_back(Ms(start));
    }
    std::vector<double> paints;
    // Ten repaints with no edit give the repaint's own cost, printed beside the undo and redo
    // times.
    for (int c = 0; c < 10; ++c) {
        const auto start = Clock::now();
        repaint();
        paints.push_back(Ms(start));
    }
    std::printf(
        "Undo of a click edit with the repaint: median %.3f ms, slowest %.3f ms; redo median %.3f ms, "
        "slowest %.3f ms (the repaint alone %.3f ms)\n",
        Median(undos), Slowest(undos), Median(redos), Slowest(redos), Median(paints));

    // The journal: the same clicks with the journal written as each step ends.
    {
        const std::string file = (std::filesystem::temp_directory_path() / "zan-historybench.dta").string();
        TJournal journal(*net);
        // When the journal fails to start, this section prints nothing. Its costs are the
        // differences from the stepped medians measured before it.
        if (journal.Start(TJournal::PathFor(file, static_cast<long>(::getpid())), file)) {
            std::vector<double> journaled, ignored;
            deleteClicks(true, journaled, ignored);
            std::vector<double> dragJournaled;
            dragClicks(true, dragJournaled, ignored);
            std::printf("With the journal: Node Delete click %.4f ms (journal %.4f ms), node drag %.4f ms "
                        "(journal %.4f ms); %zu bytes written for %d steps\n",
                        Median(journaled), Median(journaled) - Median(stepped), Median(dragJournaled),
                        Median(dragJournaled) - Median(dragStepped), journal.Bytes(), 2 * clicks);
        }
    }

    // A calculate run over every node and link, changing five attributes of each.
    TCalcProgram program;
    // Five attributes, A1 to A5, matching nodeAttributes and linkAttributes set to 5 at the start.
    program.functions[1] = "A1 = A1 + 1 : A2 = A2 * 2 : A3 = A1 + A2";
    program.functions[2] = "A4 = A3 - 1 : A5 = A4 / 2";
    for (std::size_t type = 1; type <= 10; ++type) {
        for (int kind : {kCalcNode, kCalcLink}) {
            // Function 1 goes in the first line slot and function 2 in the second, for types 1 to
            // 10, for both nodes and links.
            program.functionlines[static_cast<std::size_t>(kind)][0][type] = 1;
            program.functionlines[static_cast<std::size_t>(kind)][1][type] = 2;
        }
    }
    {
        TCalcRunState state;
        const auto start = Clock::now();
        // This unstepped run changes the attributes, so the stepped run below starts from the
        // values it left.
        DoCalculate(*net, window, program, state);
        std::printf("Calculate without a step: %.0f ms\n", Ms(start));
    }
    {
        TCalcRunState state;
        const auto start = Clock::now();
        {
            TStepGuard guard(history, "Calculate", TStepScope::elements, &window);
            DoCalculate(*net, window, program, state);
        }
        const double run = Ms(start);
        // Read right after the guard closes, so this is the calculate step. It is printed in MB by
        // dividing by 1048576.
        const double bytes = static_cast<double>(history.StepBytes(history.Count() - 1));
        const auto undoStart = Clock::now();
        history.Undo();
        const double undo = Ms(undoStart);
        const auto redoStart = Clock::now();
        // The redo leaves the network calculated and the step in the history, so it counts in the
        // totals printed at the end.
        history.Redo();
        const double redo = Ms(redoStart);
        std::printf("Calculate in a step: %.0f ms; step memory %.0f MB; undo %.0f ms, redo %.0f ms\n", run,
                    bytes / 1048576.0, undo, redo);
    }
    // A translation of the whole network.
    {
        const auto start = Clock::now();
        // Moves the whole network by 10 and 10 plane units. The stepped translate below moves it
        // again by the same amount, and only that second move is undone.
        Transform(*net, window, TransformAction::TranslateIt, 10, 10);
        std::printf("Translate without a step: %.0f ms\n", Ms(start));
    }
    {
        const auto start = Clock::now();
        {
            // Recorded with the positions scope, where the click edits and calculate use the
            // elements scope.
            TStepGuard guard(history, "Translate", TStepScope::positions, &window);
            Transform(*net, window, TransformAction::TranslateIt, 10, 10);
        }
        const double run = Ms(start);
        const double bytes = static_cast<double>(history.StepBytes(history.Count() - 1));
        const auto undoStart = Clock::now();
        history.Undo();
        std::printf("Translate in a step: %.0f ms; step memory %.0f MB; undo %.0f ms\n", run,
                    bytes / 1048576.0, Ms(undoStart));
    }
    // The totals cover whatever the history still holds after every section above.
    std::printf("History: %zu steps, %.1f MB\n", history.Count(),
                static_cast<double>(history.Bytes()) / 1048576.0);
    return 0;
}
