// Undo and redo through the network's history: random sequences of edits of every kind on the sample
// network, undone and redone, must give back exactly the saved file of each end.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "EditingInvariants.h"
#include "calc/CalcRun.h"
#include "editing/EditModes.h"
#include "files/Journal.h"
#include "files/NetworkFile.h"
#include "geometry/Transforms.h"
#include "model/History.h"
#include "model/Network.h"
#include "model/WindowSettings.h"

namespace zan {
namespace {

// Copies the whole file byte for byte. A file that cannot be opened yields an empty string, which
// SetUp rejects with its first assertion.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// File version handed to every WriteNetworkText call, so any two texts compared in these tests are
// written the same way.
constexpr int kVersion = 8;

// Loads the sample network and makes its loaded state the saved point of the history, so undoing
// back to it clears Modified again.
class History : public ::testing::Test {
protected:
    // The order matters: the network is read first, the window is attached to the history, and
    // only then is the state marked saved. Marking it earlier would leave the loaded state out of
    // step with the saved point.
    void SetUp() override {
        const std::string text = ReadAll(std::filesystem::path(ZAN_EXAMPLES_DIR) / "sample.dta");
        ASSERT_FALSE(text.empty());
        ASSERT_EQ(ReadNetworkText(text, net, window).code, kFileOK);
        net.History.AttachWindow(window);
        net.History.MarkSaved();
    }
    // Writes the network as file text; the tests use this text to compare whole states. The count
    // of real errors is not checked.
    std::string Saved() {
        int realErrors = 0;
        return WriteNetworkText(net, window, kVersion, realErrors);
    }
    // Walks every point the hash holds, nodes and shape points alike. With drawnOnly set, points
    // that are not drawn are left out.
    std::vector<TNetworkPoint*> Points(bool drawnOnly) {
        std::vector<TNetworkPoint*> points;
        net.Hash.ForEachPoint([&](TNetworkPoint& p) {
            if (!drawnOnly || p.IsDrawnN)
                points.push_back(&p);
        });
        return points;
    }

    TNetwork net;
    TWindowSettings window;
    TEditSession session;
};

// Takes a node with links so that its delete changes links as well. It then checks undo, redo, the
// saved point and how new steps treat what could be redone.
TEST_F(History, ClickEditUndoneAndRedone) {
    const std::string original = Saved();
    TNode* node = nullptr;
    // The null check keeps the first match, so the test uses the first drawn node with at least
    // one link, in the hash's order.
    net.Hash.ForEachNode([&](TNode& n) {
        if (node == nullptr && n.IsDrawnN && !n.LinkList.empty())
            node = &n;
    });
    ASSERT_NE(node, nullptr);
    session.ChooseMode(net, window, sketchstates::nodedeletemode);
    {
        // The guard's block bounds the step, so everything the click changes becomes one step
        // named "Node Delete".
        TStepGuard step(net.History, "Node Delete", TStepScope::elements, &window);
        session.Click(net, window, node->x_cent, node->y_cent, false);
    }
    ASSERT_FALSE(node->IsDrawnN);
    ASSERT_EQ(net.History.Count(), 1u);
    EXPECT_EQ(net.History.UndoName(), "Node Delete");
    EXPECT_TRUE(net.Modified);
    const std::string deleted = Saved();
    ASSERT_NE(deleted, original);

    ASSERT_TRUE(net.History.Undo());
    EXPECT_TRUE(node->IsDrawnN);
    // Modified follows the history's saved point, which SetUp set to the loaded state.
    EXPECT_FALSE(net.Modified); // back at the state last saved
    testing::CheckEditingInvariants(net);
    EXPECT_EQ(Saved(), original);
    ASSERT_TRUE(net.History.Redo());
    EXPECT_TRUE(net.Modified);
    testing::CheckEditingInvariants(net);
    EXPECT_EQ(Saved(), deleted);

    // A step that changes nothing is not kept, and a new step drops what could be redone.
    ASSERT_TRUE(net.History.Undo());
    { TStepGuard step(net.History, "Nothing", TStepScope::elements, &window); }
    // The empty "Nothing" step left no step behind, so the undone delete can still be redone.
    EXPECT_TRUE(net.History.CanRedo());
    {
        // TouchNode comes before the label change so that the step can record the label as it was.
        TStepGuard step(net.History, "Label", TStepScope::elements, &window);
        net.History.TouchNode(*node);
        node->alabel = "Renamed";
    }
    EXPECT_FALSE(net.History.CanRedo());
    // The label step replaced the redoable delete instead of adding to it, which leaves one step.
    EXPECT_EQ(net.History.Count(), 1u);
}

// Sets the size budget to roughly five steps and checks that the history drops its oldest steps to
// fit.
TEST_F(History, BudgetDropsTheOldestSteps) {
    TNode* node = nullptr;
    net.Hash.ForEachNode([&](TNode& n) {
        if (node == nullptr && n.IsDrawnN)
            node = &n;
    });
    ASSERT_NE(node, nullptr);
    for (int i = 0; i < 20; ++i) {
        TStepGuard step(net.History, "Label", TStepScope::elements, &window);
        net.History.TouchNode(*node);
        node->alabel = std::string("L") + std::to_string(i);
    }
    ASSERT_EQ(net.History.Count(), 20u);
    // Each of the 20 steps only changes one short label, so the first step's size serves as the
    // measure for all of them.
    const std::size_t each = net.History.StepBytes(0);
    ASSERT_GT(each, 0u);
    net.History.SetBudget(each * 5);
    // This is an upper bound only, since fitting the byte budget may drop more steps than five.
    EXPECT_LE(net.History.Count(), 5u);
    EXPECT_LE(net.History.Bytes(), each * 5);
    // Undo runs until it fails, which takes the network to the oldest state the history still
    // holds.
    while (net.History.Undo()) {
    }
    // The oldest label that can still be undone to.
    EXPECT_EQ(node->alabel, std::string("L") + std::to_string(20 - net.History.Count() - 1));
    // The saved point lay before the dropped steps, so undoing every step left cannot reach it.
    EXPECT_TRUE(net.Modified); // the saved state is out of reach
}

// One random edit: a mode and the clicks, keys or drags of one user action each, or an operation
// over the whole network.
class RandomEdits : public History, public ::testing::WithParamInterface<unsigned> {
protected:
    // Picks a point uniformly from Points. It returns null when there is nothing to pick, so
    // callers must check.
    TNetworkPoint* AnyPoint(bool drawnOnly) {
        const std::vector<TNetworkPoint*> points = Points(drawnOnly);
        if (points.empty())
            return nullptr;
        return points[std::uniform_int_distribution<std::size_t>(0, points.size() - 1)(rng)];
    }
    // One time in four, or when there are no drawn points, this gives a random spot up to 50 units
    // outside the window extent. Otherwise it gives a drawn point, and one time in four that point
    // is offset by 2 units to try a near hit.
    TPoint Target() {
        std::uniform_int_distribution<int> coin(0, 3);
        TNetworkPoint* p = AnyPoint(true);
        if (p == nullptr || coin(rng) == 0) {
            return {std::uniform_int_distribution<int>(window.XMin - 50, window.XMax + 50)(rng),
                    std::uniform_int_distribution<int>(window.YMin - 50, window.YMax + 50)(rng)};
        }
        // This is a second draw of the same coin, independent of the one that picked this branch.
        const int jitter = coin(rng) == 0 ? 2 : 0;
        return {p->x_cent + jitter, p->y_cent - jitter};
    }
    // Runs the action inside its own step. The invariants are checked after the guard's block
    // ends, so they see the network with the step closed. FAIL only leaves Step, and the callers'
    // loops stop on HasFatalFailure.
    void Step(const std::string& name, TStepScope scope, const std::function<void()>& action) {
        {
            TStepGuard step(net.History, name, scope, &window);
            action();
        }
        testing::CheckEditingInvariants(net);
        if (::testing::Test::HasFailure())
            FAIL() << "after " << name;
    }

    // Draws kind from 0 to 99, which gives: calculate 4%, transform 3%, schema 2%, attributes 5%,
    // undelete or delete 4%, select and drag 8%, and a mode followed by one to four clicks 74%.
    void OneEdit() {
        static const sketchstates modes[] = {
            sketchstates::noaction,         sketchstates::nodeplotmode,      sketchstates::linkplotmode,
            sketchstates::nodedeletemode,   sketchstates::polygoninsertmode, sketchstates::polygondeletemode,
            sketchstates::linkdeletemode,   sketchstates::nodemovemode,      sketchstates::linkreversemode,
            sketchstates::linksplitmode,    sketchstates::nodelinkplot,      sketchstates::linkfusemode,
            sketchstates::linkshapeinsert,  sketchstates::linkshaperemove,   sketchstates::nodereinitialize,
            sketchstates::linkreinitialize, sketchstates::nodetoshape,       sketchstates::shapetonode,
            sketchstates::nodemerge,        sketchstates::linkintersect,     sketchstates::polygonmove};
        const int kind = std::uniform_int_distribution<int>(0, 99)(rng);
        if (kind < 4) {
            // A calculate run reports each element it writes: no whole step is needed.
            Step("Calculate", TStepScope::elements, [&] {
                TCalcProgram program;
                program.functions[1] = "A1 = A1 + 1";
                program.functions[2] = "A1 = A1 * 2";
                for (std::size_t type = 1; type <= 10; ++type) {
                    program.functionlines[kCalcNode][0][type] = 1;
                    program.functionlines[kCalcNode][1][type] = 1;
                    program.functionlines[kCalcLink][0][type] = 2;
                    program.functionlines[kCalcLink][1][type] = 2;
                }
                TCalcRunState state;
                DoCalculate(net, window, program, state);
            });
            return;
        }
        if (kind < 7) {
            // Uses the positions scope because each transform only moves points.
            Step("Transform", TStepScope::positions, [&] {
                const int which = std::uniform_int_distribution<int>(0, 2)(rng);
                if (which == 0)
                    Transform(net, window, TransformAction::TranslateIt, 13, -7);
                else if (which == 1)
                    Transform(net, window, TransformAction::ReScaleIt, 1.5, 0.75);
                else
                    Transform(net, window, TransformAction::TakeStack);
            });
            return;
        }
        if (kind < 9) {
            // Schema changes use the whole scope. The cap of 100 stops the attribute count from
            // growing without bound over many edits.
            Step("Schema", TStepScope::whole, [&] {
                TEntityType& type = net.NodeDef.TypeOf(std::uniform_int_distribution<int>(1, 10)(rng));
                if (type.atcount < 100) {
                    ++type.atcount;
                    type.EnsureAttribute(type.atcount).atname = "Added";
                    // Attribute sizes are reset after atcount changes, so the elements match the
                    // new node definition.
                    net.Hash.ResetAttributeSizes(net.NodeDef);
                }
            });
            return;
        }
        if (kind < 14) {
            // Any point may be drawn here, but only nodes are edited; a shape point leaves this
            // edit empty.
            TNetworkPoint* p = AnyPoint(false);
            if (p == nullptr || p->AsNode() == nullptr)
                return;
            Step("Attributes", TStepScope::elements, [&] {
                TNode& n = *p->AsNode();
                // The node is touched before any field changes, so undo can give back its old
                // label and value.
                net.History.TouchNode(n);
                n.alabel = "Edited " + std::to_string(rng() % 1000);
                n.HasALabel = true;
                if (n.ValueCount() > 0)
                    n.NValue[0] = static_cast<double>(rng() % 1000) / 8;
            });
            return;
        }
        if (kind < 18) {
            Step("Undelete", TStepScope::elements, [&] {
                // When Insert does nothing, a Delete is tried instead, so this edit still tends to
                // change something.
                if (!session.Insert(net, window))
                    session.Delete(net, window);
            });
            return;
        }
        if (kind < 26) {
            TNetworkPoint* p = AnyPoint(true);
            if (p == nullptr)
                return;
            // The mode change is its own step, so the Drag step only holds what the click and the
            // drag do.
            Step("Select", TStepScope::elements,
                 [&] { session.ChooseMode(net, window, sketchstates::noaction); });
            const TPoint from = p->Position();
            const TPoint to = Target();
            // Drags from the point to the target through their midpoint; a drag is only made when
            // the click selected something.
            Step("Drag", TStepScope::elements, [&] {
                session.Click(net, window, from.x, from.y, false);
                if (session.Selected() != nullptr) {
                    session.BeginDrag(net, window, from.x, from.y);
                    session.DragTo(net, window, (from.x + to.x) / 2, (from.y + to.y) / 2);
                    session.EndDrag(net, window, to.x, to.y);
                }
            });
            return;
        }
        // Takes any of the 21 modes, including noaction.
        const sketchstates mode =
            modes[std::uniform_int_distribution<std::size_t>(0, std::size(modes) - 1)(rng)];
        Step("Mode", TStepScope::elements, [&] { session.ChooseMode(net, window, mode); });
        const int clicks = std::uniform_int_distribution<int>(1, 4)(rng);
        for (int i = 0; i < clicks; ++i) {
            const TPoint at = Target();
            // One click in four is a right click.
            const bool right = std::uniform_int_distribution<int>(0, 3)(rng) == 0;
            Step("Click", TStepScope::elements, [&] {
                const TClickOutcome out = session.Click(net, window, at.x, at.y, right);
                (void)out;
            });
        }
    }

    // Default seeded until each test seeds it from its parameter, so every seed gives a repeatable
    // sequence of edits.
    std::mt19937 rng;
};

// Makes 200 random edits and undoes them all, which must give the loaded file text and clear
// Modified. It then redoes them all, which must give the edited text. Steps that changed nothing
// are not kept, which is why the counts below are lower bounds.
TEST_P(RandomEdits, UndoAllAndRedoAllGiveTheSavedFilesBack) {
    {
        rng.seed(GetParam());
        const std::string original = Saved();
        net.History.MarkSaved();
        for (int i = 0; i < 200 && !HasFatalFailure(); ++i)
            OneEdit();
        ASSERT_FALSE(HasFailure());
        const std::size_t steps = net.History.Count();
        ASSERT_GT(steps, 50u);
        std::set<std::string> kinds;
        for (std::size_t i = 0; i < steps; ++i)
            kinds.insert(net.History.Name(i));
        EXPECT_GE(kinds.size(), 5u) << "too few kinds of edit changed the network";
        // Leaves the current mode, outside any step, before the edited text is taken.
        session.ChooseMode(net, window, sketchstates::noaction);
        const std::string edited = Saved();
        while (net.History.Undo()) {
            testing::CheckEditingInvariants(net);
            ASSERT_FALSE(HasFailure())
                << "undoing step " << net.History.Position() << " " << net.History.RedoName();
        }
        // Undo stopped at the step count marked saved before the edits, so Modified must be clear
        // again.
        EXPECT_FALSE(net.Modified);
        ASSERT_EQ(Saved(), original);
        while (net.History.Redo()) {
            testing::CheckEditingInvariants(net);
            ASSERT_FALSE(HasFailure()) << "redoing step " << net.History.Position();
        }
        ASSERT_EQ(Saved(), edited);
    }
}

// The journal of the same random edits, with undos and redos among them, replayed onto the network
// read again from its file, gives the network the edits left; cut anywhere, it gives the network as
// it was after the last whole record.
TEST_P(RandomEdits, TheJournalReplaysWhatItRecorded) {
    namespace fs = std::filesystem;
    // Each seed gets its own directory, so the four instances never share a journal or a network
    // file.
    const fs::path dir = fs::temp_directory_path() / ("zan-journal-" + std::to_string(GetParam()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string file = (dir / "net.dta").string();
    // The journal is written against a copy of the sample, and recovery later reads the network
    // from this same copy.
    fs::copy_file(fs::path(ZAN_EXAMPLES_DIR) / "sample.dta", file);
    const std::string journalPath = TJournal::PathFor(file, 99999999);
    TJournal journal(net);
    ASSERT_TRUE(journal.Start(journalPath, file));
    // The offset gives this test a different sequence of edits from the undo and redo test for the
    // same seed.
    rng.seed(GetParam() + 100);
    // The state after each record: what writing the network gives, and the journal's length.
    std::vector<std::pair<std::size_t, std::string>> states;
    states.emplace_back(journal.Bytes(), Saved());
    // One time in ten an undo is made and one time in ten a redo, either of which may do nothing.
    // The state is recorded after every action, whether or not the journal grew.
    for (int i = 0; i < 120 && !HasFatalFailure(); ++i) {
        const int what = std::uniform_int_distribution<int>(0, 9)(rng);
        if (what == 0)
            net.History.Undo();
        else if (what == 1)
            net.History.Redo();
        else
            OneEdit();
        std::string text = Saved();
        states.emplace_back(journal.Bytes(), std::move(text));
    }
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(journal.Complete());
    const std::string journalText = ReadAll(journalPath);
    // After Complete, the file on disk must hold exactly the bytes the journal counted.
    ASSERT_EQ(journalText.size(), journal.Bytes());

    // Writes the given bytes as the journal, reads the network again from the file, and replays
    // the journal onto it. The result is returned as the report, with the written text in text.
    const auto recover = [&](const std::string& bytes, std::string& text) {
        {
            std::ofstream out(journalPath, std::ios::binary | std::ios::trunc);
            out << bytes;
        }
        TNetwork other;
        TWindowSettings otherWindow;
        EXPECT_EQ(ReadNetworkText(ReadAll(file), other, otherWindow).code, kFileOK);
        other.History.AttachWindow(otherWindow);
        const TRecovery report = TJournal::Recover(journalPath, file, other, otherWindow);
        testing::CheckEditingInvariants(other);
        int realErrors = 0;
        text = WriteNetworkText(other, otherWindow, kVersion, realErrors);
        return report;
    };
    std::string text;
    const TRecovery all = recover(journalText, text);
    EXPECT_TRUE(all.readable);
    // The network file was only read and copied, never written, so recovery must find it
    // unchanged.
    EXPECT_FALSE(all.fileChanged);
    EXPECT_EQ(all.dropped, 0u);
    EXPECT_GT(all.steps, 60u);
    EXPECT_EQ(text, states.back().second);
    // Cut inside the first record after a few states: the whole records before the cut are replayed.
    for (int k = 0; k < 6; ++k) {
        const std::size_t i = std::uniform_int_distribution<std::size_t>(0, states.size() - 2)(rng);
        const std::size_t from = states[i].first;
        if (states[i + 1].first <= from + 12)
            continue;
        std::uint32_t length = 0;
        std::memcpy(&length, journalText.data() + from + 4, sizeof(length));
        const std::size_t to = from + 12 + length;
        const std::size_t cut = std::uniform_int_distribution<std::size_t>(from + 1, to - 1)(rng);
        SCOPED_TRACE("cut at " + std::to_string(cut) + " after state " + std::to_string(i));
        const TRecovery part = recover(journalText.substr(0, cut), text);
        // A cut inside record i+1 loses just that record, so the replay must end at state i.
        EXPECT_EQ(part.dropped, 1u);
        EXPECT_EQ(text, states[i].second);
    }
    // A journal of another version of the file replays nothing that does not match.
    std::string damaged = journalText;
    // Flips one byte in the middle, which lands in some record's header or body.
    damaged[journalText.size() / 2] ^= 0x5A;
    const TRecovery broken = recover(damaged, text);
    EXPECT_GE(broken.dropped, 1u);
    fs::remove_all(dir);
}

// Four seeds, each running both the undo and redo test and the journal test.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomEdits, ::testing::Values(1u, 2u, 3u, 4u));

} // namespace
} // namespace zan
