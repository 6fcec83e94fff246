// The sketch window driven by synthetic clicks and keys, as a user edits a network: plotting nodes
// and a chain of links, moving a node, deleting a node with its links, bringing deletions back with
// Insert and the undelete button, and saving an edited copy of the sample network.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

#include "app/CalculateDialog.h"
#include "app/EditDialogs.h"
#include "app/MainWindow.h"
#include "app/SketchPadWindow.h"
#include "SketchWindowTest.h"
#include "calc/CalcRun.h"
#include "editing/LinkOperations.h"
#include "files/NetworkFile.h"

namespace zan {
namespace {

// Builds its networks only through mode choices and synthetic clicks on the window w, so every
// node and link a test checks was made by the editing code itself.
class Editing : public SketchWindowTest {
protected:
    // Looks through every point of the network for one whose centre equals (x, y) exactly,
    // skipping shape points; if several match, the last one visited wins, and nullptr comes back
    // when none does.
    TNode* NodeAt(int x, int y) {
        TNetworkPoint* p = nullptr;
        w->Network().Hash.ForEachPoint([&](TNetworkPoint& q) {
            if (q.x_cent == x && q.y_cent == y && !q.IsShapePoint())
                p = &q;
        });
        return p != nullptr ? p->AsNode() : nullptr;
    }
    // Node Plot: a left click places the cursor, a right click plots there.
    TNode* Plot(int x, int y) {
        // A left click places the cursor and a right click plots there; if nothing was plotted,
        // NodeAt gives nullptr, which callers assert on.
        main.ChooseMode(sketchstates::nodeplotmode);
        Click(x, y);
        Click(x, y, Qt::RightButton);
        return NodeAt(x, y);
    }

    // Two plotted nodes joined by a link drawn in Link Plot mode.
    std::pair<TNode*, TNode*> PlotLinked(int ax, int ay, int bx, int by) {
        // Both nodes are plotted before the mode changes, because Link Plot joins existing nodes
        // picked by clicking them in turn.
        TNode* a = Plot(ax, ay);
        TNode* b = Plot(bx, by);
        main.ChooseMode(sketchstates::linkplotmode);
        Click(ax, ay);
        Click(bx, by);
        // Returns the nodes, not the link; callers look the link up with FindLinkBetween.
        return {a, b};
    }

    // A link from (ax, y) to (bx, y) with one shape point at (sx, sy), placed with the cursor in
    // Link Shape Insert.
    TLinkValues* LinkWithShapePoint(int ax, int bx, int y, int sx, int sy) {
        auto [a, b] = PlotLinked(ax, y, bx, y);
        // In Link Shape Insert the clicks on both ends choose the link, the left click at (sx, sy)
        // places the cursor and the right click inserts the point there.
        main.ChooseMode(sketchstates::linkshapeinsert);
        Click(ax, y);
        Click(bx, y);
        Click(sx, sy);
        Click(sx, sy, Qt::RightButton);
        TLinkValues* link = FindLinkBetween(*a, *b);
        // EXPECT rather than ASSERT so the helper can still return a value; on failure it returns
        // nullptr, which callers check.
        EXPECT_NE(link, nullptr);
        EXPECT_TRUE(link == nullptr || link->ShapePoints.size() == 1u);
        return link;
    }
};

TEST_F(Editing, PlotsNodesAndAChainOfLinks) {
    TNode* a = Plot(100, 50);
    TNode* b = Plot(300, 60);
    TNode* c = Plot(300, 250);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    // Plotting gives consecutive serial numbers, so b follows a directly.
    EXPECT_EQ(b->snumb, a->snumb + 1);
    // After a plot, the first status panel shows the cursor position; choosing a mode replaces it
    // with the mode's name.
    EXPECT_EQ(main.StatusPanel(0)->text(), QStringLiteral("300,250"));

    main.ChooseMode(sketchstates::linkplotmode);
    EXPECT_EQ(main.StatusPanel(0)->text(), QStringLiteral("Link Plot"));
    Click(100, 50);
    // Clicking the node already picked adds no link to itself; the next click links a to b, and
    // the one after chains on from b to c.
    Click(100, 50); // the same node again: ignored
    Click(300, 60);
    Click(300, 250);
    TLinkValues* ab = FindLinkBetween(*a, *b);
    TLinkValues* bc = FindLinkBetween(*b, *c);
    ASSERT_NE(ab, nullptr);
    ASSERT_NE(bc, nullptr);
    EXPECT_EQ(ab->AEnd, a);
    EXPECT_EQ(bc->AEnd, b);
    // The chain goes through b, so a and c are not joined directly.
    EXPECT_EQ(FindLinkBetween(*a, *c), nullptr);
    EXPECT_TRUE(w->Network().Modified);

    // The picture shows the links where the mapping puts them.
    w->viewport()->repaint();
    // Points on each link's line, between its end nodes, must not be white once the viewport
    // repaints.
    EXPECT_NE(w->Picture().pixel(Pixel(300, 150)), qRgb(255, 255, 255));
    EXPECT_NE(w->Picture().pixel(Pixel(200, 55)), qRgb(255, 255, 255));
}

TEST_F(Editing, MovesANodeWithItsLinks) {
    auto [a, b] = PlotLinked(100, 100, 300, 100);
    ASSERT_NE(FindLinkBetween(*a, *b), nullptr);

    main.ChooseMode(sketchstates::nodemovemode);
    // Node Move switches to the restore mode while a node is lifted and returns to Node Move once
    // it is placed.
    Click(300, 100); // lifts the node; the cursor stands on its old place
    EXPECT_EQ(w->Session.Mode(), sketchstates::noderestoremode);
    Click(250, 200);                  // places the cursor
    Click(250, 200, Qt::RightButton); // puts the node there
    EXPECT_EQ(w->Session.Mode(), sketchstates::nodemovemode);
    EXPECT_EQ(b->x_cent, 250);
    EXPECT_EQ(b->y_cent, 200);
    EXPECT_TRUE(b->IsDrawnN);
    TLinkValues* link = FindLinkBetween(*a, *b);
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->IsDrawnL);
    // The link's bounding rectangle follows the moved end, so it contains the new place.
    EXPECT_TRUE(link->LinkRect.Contains(250, 200));
    w->viewport()->repaint();
    EXPECT_NE(w->Picture().pixel(Pixel(250, 200)), qRgb(255, 255, 255));
    // The old place must be white again, so nothing of the node or its link is left there.
    EXPECT_EQ(w->Picture().pixel(Pixel(300, 100)), qRgb(255, 255, 255));
}

TEST_F(Editing, DeletesANodeWithItsLinks) {
    TNode* a = Plot(100, 100);
    TNode* b = Plot(300, 100);
    TNode* c = Plot(300, 300);
    main.ChooseMode(sketchstates::linkplotmode);
    Click(100, 100);
    Click(300, 100);
    Click(300, 300);
    main.ChooseMode(sketchstates::nodedeletemode);
    Click(300, 100);
    // Deleting hides rather than frees: the node and both its links keep their objects with the
    // drawn flags cleared, and one stack entry records the node.
    EXPECT_FALSE(b->IsDrawnN);
    EXPECT_FALSE(FindLinkBetween(*a, *b)->IsDrawnL);
    EXPECT_FALSE(FindLinkBetween(*b, *c)->IsDrawnL);
    EXPECT_TRUE(a->IsDrawnN);
    EXPECT_TRUE(c->IsDrawnN);
    ASSERT_EQ(w->Network().DeleteStack.size(), 1u);
    EXPECT_EQ(w->Network().DeleteStack.back().node, b);
    w->viewport()->repaint();
    EXPECT_EQ(w->Picture().pixel(Pixel(200, 100)), qRgb(255, 255, 255));
}

TEST_F(Editing, InsertAndTheUndeleteButtonBringBackDeletionsNewestFirst) {
    // Found by its object name; it is disabled while the delete stack is empty.
    auto* undelete = main.findChild<QAction*>(QStringLiteral("button Undelete Node/Link"));
    ASSERT_NE(undelete, nullptr);
    auto [a, b] = PlotLinked(100, 100, 300, 100);
    TNode* c = Plot(300, 300);
    main.ChooseMode(sketchstates::linkplotmode);
    Click(300, 100);
    Click(300, 300);
    TLinkValues* ab = FindLinkBetween(*a, *b);
    TLinkValues* bc = FindLinkBetween(*b, *c);
    ASSERT_NE(ab, nullptr);
    ASSERT_NE(bc, nullptr);
    EXPECT_FALSE(undelete->isEnabled());

    // Link b-c is deleted on its own first, by clicking both its ends, and then node b, which also
    // takes link a-b; the stack then has two entries, with the node on top.
    main.ChooseMode(sketchstates::linkdeletemode);
    Click(300, 300);
    Click(300, 100);
    main.ChooseMode(sketchstates::nodedeletemode);
    Click(300, 100);
    ASSERT_EQ(w->Network().DeleteStack.size(), 2u);
    EXPECT_TRUE(undelete->isEnabled());
    w->viewport()->repaint();
    EXPECT_EQ(w->Picture().pixel(Pixel(200, 100)), qRgb(255, 255, 255));

    // Insert: the node comes back with the link deleted with it, not the one deleted on its own.
    w->Network().Modified = false;
    // Insert restores the newest entry only: node b and the link deleted with it.
    QTest::keyClick(w, Qt::Key_Insert);
    EXPECT_TRUE(w->Network().Modified);
    EXPECT_TRUE(b->IsDrawnN);
    EXPECT_TRUE(ab->IsDrawnL);
    EXPECT_FALSE(bc->IsDrawnL);
    EXPECT_TRUE(undelete->isEnabled());
    w->viewport()->repaint();
    EXPECT_NE(w->Picture().pixel(Pixel(200, 100)), qRgb(255, 255, 255));
    // b-c still lies hidden, so the middle of that link stays white.
    EXPECT_EQ(w->Picture().pixel(Pixel(300, 200)), qRgb(255, 255, 255));

    // The button: the link comes back and the stack is empty.
    w->Network().Modified = false;
    // The button restores the remaining, older entry, the link b-c, which empties the stack and
    // disables the button.
    undelete->trigger();
    EXPECT_TRUE(w->Network().Modified);
    EXPECT_TRUE(bc->IsDrawnL);
    EXPECT_TRUE(w->Network().DeleteStack.empty());
    EXPECT_FALSE(undelete->isEnabled());
    w->viewport()->repaint();
    EXPECT_NE(w->Picture().pixel(Pixel(300, 200)), qRgb(255, 255, 255));
}

TEST_F(Editing, NodeReinitializeTakesTheTemplateAndItsUndoPutsTheNodeBack) {
    TNode* a = Plot(100, 100);
    TNode* b = Plot(300, 100);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // a starts as type 1 while the template node has type 2, so a reinitialized a shows the
    // template's type.
    a->NType = 1;
    TNetwork& net = w->Network();
    net.InitialNode.NType = 2;
    QAction* undo = main.Command("mode.reinit.undo");
    EXPECT_FALSE(undo->isEnabled());
    // The first panel's normal text colour is kept to check that it returns after the red of
    // Reinitialize mode.
    const QColor normal = main.StatusPanel(0)->palette().color(QPalette::WindowText);

    main.Command("mode.reinit.nodes")->trigger();
    EXPECT_EQ(w->Session.Mode(), sketchstates::nodereinitialize);
    EXPECT_EQ(main.StatusPanel(0)->text(), QStringLiteral("Node Reinitialize"));
    EXPECT_EQ(main.StatusPanel(0)->palette().color(QPalette::WindowText), QColor(Qt::red));
    // Clicking a reinitializes it; the undo action then restores type 1 and becomes disabled
    // again.
    Click(100, 100);
    EXPECT_EQ(a->NType, 2);
    EXPECT_TRUE(undo->isEnabled());
    undo->trigger();
    EXPECT_EQ(a->NType, 1);
    EXPECT_FALSE(undo->isEnabled());

    // The options: from the menu, and from the mode panel in this mode.
    int shown = 0;
    // Each time the options dialog is shown, the hook flips Exempt Names and accepts, so two
    // showings bring the flag back where it started.
    main.DialogHook = [&](QDialog& dialog) {
        ++shown;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Reinitialize Options"));
        auto* names = dialog.findChild<QCheckBox*>(QStringLiteral("ExemptNames"));
        auto* values = dialog.findChild<QCheckBox*>(QStringLiteral("ExemptAttributes"));
        EXPECT_TRUE(names != nullptr && values != nullptr);
        if (names == nullptr || values == nullptr)
            return int(QDialog::Rejected);
        EXPECT_EQ(names->text(), QStringLiteral("Exempt Names"));
        names->setChecked(!names->isChecked());
        return int(QDialog::Accepted);
    };
    EXPECT_TRUE(w->Settings().Reinitialize.ExemptNames);
    main.Command("mode.reinit.options")->trigger();
    EXPECT_FALSE(w->Settings().Reinitialize.ExemptNames);
    EXPECT_TRUE(w->Settings().Reinitialize.ExemptAttributes);
    QStatusBar* bar = main.statusBar();
    const QPoint panel = main.StatusPanel(0)->geometry().center();
    // A press followed by a double-click on the first status panel opens the options dialog from
    // the mode panel.
    QTest::mousePress(bar, Qt::LeftButton, {}, panel);
    QTest::mouseDClick(bar, Qt::LeftButton, {}, panel);
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(w->Settings().Reinitialize.ExemptNames);

    // Every undefined node, each undone on its own.
    main.ChooseMode(sketchstates::noaction);
    EXPECT_EQ(main.StatusPanel(0)->palette().color(QPalette::WindowText), normal);
    a->NType = 0;
    b->NType = 0;
    // Both undefined nodes (type 0) take the template type 2; one undo puts back only one of them,
    // so the types sum to 2 + 0.
    main.Command("tools.reinitundefined.nodes")->trigger();
    EXPECT_EQ(a->NType, 2);
    EXPECT_EQ(b->NType, 2);
    undo->trigger();
    EXPECT_EQ(a->NType + b->NType, 2) << "one of them is back";
    EXPECT_TRUE(undo->isEnabled());
}

TEST_F(Editing, DeleteLayersAsksFirstCanBeStoppedAndIsUndeleted) {
    auto [a, b] = PlotLinked(100, 100, 300, 100);
    TLinkValues* ab = FindLinkBetween(*a, *b);
    ASSERT_NE(ab, nullptr);
    // b sits on layer 2, which is made unseen, so Delete Layers should take b with its link and
    // leave a.
    b->Layer = 2;
    w->Settings().selectedlayers[2] = 0;
    auto* undelete = main.findChild<QAction*>(QStringLiteral("button Undelete Node/Link"));
    ASSERT_NE(undelete, nullptr);
    QString asked;
    int answer = QMessageBox::Cancel;
    // Records the last question as caption and text and answers with the current value of answer,
    // Cancel to begin with.
    main.MessageHook = [&](const QString& caption, const QString& text, int) {
        asked = caption + ": " + text;
        return answer;
    };
    std::vector<std::int64_t> progress;
    // Records each progress report; the total must be the network's point count, and returning
    // true lets the operation go on.
    main.ProgressHook = [&](std::int64_t done, std::int64_t total) {
        progress.push_back(done);
        EXPECT_EQ(total, w->Network().Hash.PointCount());
        return true;
    };
    w->Network().Modified = false;
    main.Command("transform.deletelayers")->trigger();
    EXPECT_EQ(asked, QStringLiteral("Delete Layers: All nodes on unseen layers will be deleted."));
    EXPECT_TRUE(b->IsDrawnN) << "Cancel deletes nothing";
    // Cancel stops before any work, so no progress is reported.
    EXPECT_TRUE(progress.empty());

    answer = QMessageBox::Ok;
    main.Command("transform.deletelayers")->trigger();
    EXPECT_FALSE(b->IsDrawnN);
    EXPECT_FALSE(ab->IsDrawnL);
    EXPECT_TRUE(a->IsDrawnN);
    EXPECT_FALSE(progress.empty());
    EXPECT_TRUE(w->Network().Modified);
    EXPECT_TRUE(undelete->isEnabled());
    w->viewport()->repaint();
    EXPECT_EQ(w->Picture().pixel(Pixel(200, 100)), qRgb(255, 255, 255));

    // The whole Delete Layers operation was one stack entry: a single Insert restores both b and
    // its link and empties the stack.
    QTest::keyClick(w, Qt::Key_Insert);
    EXPECT_TRUE(b->IsDrawnN);
    EXPECT_TRUE(ab->IsDrawnL);
    EXPECT_FALSE(undelete->isEnabled());

    // Delete by Search without a search deletes nothing.
    main.Command("transform.deletesearch")->trigger();
    EXPECT_EQ(asked, QStringLiteral("Delete by Search: All elements NOT shown by search will be deleted."));
    EXPECT_TRUE(a->IsDrawnN && b->IsDrawnN && ab->IsDrawnL);
    EXPECT_FALSE(undelete->isEnabled());

    // Move to Layer: the shown node goes to the chosen layer, here a hidden one.
    w->Settings().selectedlayers[2] = 1;
    w->Settings().selectedlayers[3] = 0;
    main.DialogHook = [](QDialog& dialog) {
        auto* move = qobject_cast<TMoveToLayerDB*>(&dialog);
        EXPECT_NE(move, nullptr);
        if (move == nullptr)
            return int(QDialog::Rejected);
        EXPECT_EQ(move->Layer(), 1) << "the first layer is chosen to begin with";
        move->SetLayer(3);
        return int(QDialog::Accepted);
    };
    main.Command("transform.movelayer")->trigger();
    EXPECT_EQ(a->Layer, 3);
    EXPECT_EQ(b->Layer, 3);
    w->viewport()->repaint();
    // With layer 3 unseen, the place where a stands must stay white.
    EXPECT_EQ(w->Picture().pixel(Pixel(100, 100)), qRgb(255, 255, 255)) << "layer 3 is not shown";
}

TEST_F(Editing, CalculateRunsTheWindowsProgramWithTheWindowLocked) {
    TNetwork& net = w->Network();
    // Type 1 is named "Stop" and given one attribute, and the template takes type 1, so plotted
    // nodes have a first value slot for the program to fill.
    TEntityType& stop = net.NodeDef.TypeOf(1);
    stop.ename = "Stop";
    stop.atcount = 1;
    stop.EnsureAttribute(1);
    net.InitialNode.NType = 1;
    TNode* a = Plot(100, 100);
    TNode* b = Plot(300, 200);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    bool ran = false;
    main.DialogHook = [&](QDialog& dialog) {
        auto* calc = qobject_cast<TCalculateDB*>(&dialog);
        EXPECT_NE(calc, nullptr);
        if (calc == nullptr)
            return int(QDialog::Rejected);
        calc->RelationLine(1)->setText(QStringLiteral("A1 = NODEX + NODEY"));
        calc->BeginField(kCalcNode, 1)->setValue(1);
        calc->EndField(kCalcNode, 1)->setValue(1);
        EXPECT_TRUE(calc->Start());
        return int(QDialog::Accepted);
    };
    // Stands in the run: checks that the window and the main window are locked, clicks in Node
    // Plot to show that input is ignored, then runs the program itself.
    main.CalculateHook = [&](TSketchPadWindow& window, TCalcProgram& program, TCalcRunState& state) {
        ran = true;
        EXPECT_EQ(&window, w);
        EXPECT_TRUE(w->InputLocked);
        EXPECT_TRUE(main.Busy);
        // A click meanwhile does nothing.
        main.ChooseMode(sketchstates::nodeplotmode);
        Click(500, 500);
        Click(500, 500, Qt::RightButton);
        DoCalculate(window.Network(), window.Settings(), program, state);
    };
    net.Modified = false;
    main.Command("tools.calculate")->trigger();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(w->InputLocked);
    EXPECT_FALSE(main.Busy);
    EXPECT_EQ(NodeAt(500, 500), nullptr) << "the click during the run plotted nothing";
    // 100 + 100 = 200 for a and 300 + 200 = 500 for b.
    EXPECT_EQ(a->NValue[0], 200);
    EXPECT_EQ(b->NValue[0], 500);
    EXPECT_TRUE(net.Modified);
    // The program typed in the dialog stays with the window; the node range entry written above is
    // stored in functionlines.
    EXPECT_EQ(w->Program.functions[1], "A1 = NODEX + NODEY") << "the program stays with the window";
    EXPECT_EQ(w->Program.functionlines[kCalcNode][1][1], 1);
}

TEST_F(Editing, AShapePointRemovedInOneViewIsForgottenByTheOthers) {
    // A link from (100,100) to (300,100) with one shape point at (200,160).
    TLinkValues* link = LinkWithShapePoint(100, 300, 100, 200, 160);
    ASSERT_NE(link, nullptr);

    // A view selects the shape point; the base removes it.
    TSketchPadWindow* base = w;
    TSketchPadWindow* view = main.NewView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    // Click acts on w, so w points at the view while clicking there and back at the base
    // afterwards.
    w = view;
    Click(200, 160);
    EXPECT_NE(view->Session.Selected(), nullptr);
    // The base subwindow is made active so the mode choice and the removing click go to it.
    main.MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(base->parentWidget()));
    w = base;
    main.ChooseMode(sketchstates::linkshaperemove);
    Click(200, 160);
    EXPECT_TRUE(link->ShapePoints.empty());
    // The view's selection of that shape point is dropped when the base removes it.
    EXPECT_EQ(view->Session.Selected(), nullptr);
    view->viewport()->repaint(); // nothing of the freed point is drawn or touched
    // Undo brings it back in place.
    main.Command("mode.undoshaperemove")->trigger();
    // Undo puts the point back on the link at its old coordinates.
    ASSERT_EQ(link->ShapePoints.size(), 1u);
    EXPECT_EQ(link->ShapePoints[0]->x_cent, 200);
    EXPECT_EQ(link->ShapePoints[0]->y_cent, 160);
}

// A removal one view can undo goes stale when another view changes that link.
TEST_F(Editing, AnEditInAnotherViewDropsTheRemovalThisViewCouldUndo) {
    // The shape point here is at (150,160), away from the middle of the link.
    TLinkValues* link = LinkWithShapePoint(100, 300, 100, 150, 160);
    ASSERT_NE(link, nullptr);
    TNode* b = link->BEnd;
    main.ChooseMode(sketchstates::linkshaperemove);
    Click(150, 160);
    ASSERT_TRUE(link->ShapePoints.empty());
    ASSERT_TRUE(main.Command("mode.undoshaperemove")->isEnabled());

    // A view of the network reverses the link: the base's record no longer fits it.
    TSketchPadWindow* base = w;
    TSketchPadWindow* view = main.NewView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    w = view;
    main.ChooseMode(sketchstates::linkreversemode);
    // The first click picks the link's end at B and the second its end at A; afterwards b is the
    // link's A end.
    Click(300, 100); // the link from B to A
    Click(100, 100);
    ASSERT_EQ(link->AEnd, b);
    main.MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(base->parentWidget()));
    // The base's held removal no longer points at any link, so its undo is disabled.
    EXPECT_EQ(base->Settings().shapepointhold.TheLink, nullptr);
    EXPECT_FALSE(main.Command("mode.undoshaperemove")->isEnabled());
    // Triggered anyway, the undo brings nothing back onto the reversed link.
    main.Command("mode.undoshaperemove")->trigger();
    EXPECT_TRUE(link->ShapePoints.empty());
}

TEST(EditingTheSample, EditsAreSavedAndOpenAgain) {
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("town.dta"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZAN_EXAMPLES "/sample.dta"), copy));
    // The copy is read directly first to count its points before any editing.
    TNetwork before;
    TWindowSettings beforeSettings;
    ASSERT_EQ(OpenNetworkFile(copy.toStdString(), before, beforeSettings).code, kFileOK);
    const std::int64_t points = before.Hash.PointCount();

    TZanMainWindow main;
    // Any question asked while opening is answered No.
    main.MessageHook = [](const QString&, const QString&, int) { return QMessageBox::No; };
    main.show();
    TSketchPadWindow* w = main.OpenFiles({copy}).front();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    main.ChooseMode(sketchstates::nodeplotmode);
    // An empty place of the town, near its top-left corner.
    const QPoint pixel(15, 15);
    QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, pixel);
    QTest::mouseClick(w->viewport(), Qt::RightButton, {}, pixel);
    // Saving clears the modified flag; reading the copy again must show exactly one point more.
    ASSERT_TRUE(main.Save(*w));
    EXPECT_FALSE(w->Network().Modified);

    TNetwork after;
    TWindowSettings afterSettings;
    ASSERT_EQ(OpenNetworkFile(copy.toStdString(), after, afterSettings).code, kFileOK);
    EXPECT_EQ(after.Hash.PointCount(), points + 1);
}

} // namespace
} // namespace zan
