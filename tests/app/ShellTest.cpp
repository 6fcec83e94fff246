// The commands around the edits, driven headless with synthetic keys, wheel turns, touches and
// enter/leave events: Name Replace, the arrow keys and Move Cursor buttons, pointer shapes, zooming
// by wheel and pinch, Finish Node Plot, toolbars kept per window and placed from the preference
// string, window arrangement and the windows that make way for new ones.
#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointingDevice>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolTip>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

#include "TestNetworks.h"
#include "app/CommandRules.h"
#include "app/MainWindow.h"
#include "app/SketchPadWindow.h"
#include "app/ToolDialogs.h"
#include "editing/LinkOperations.h"
#include "geometry/Viewport.h"

namespace zan {
namespace {

// Each test gets a shown main window holding one sketch window opened from a freshly saved
// two-node network; the tests find its nodes at plane points (0, 0) and (300, 100).
class Shell : public ::testing::Test {
protected:
    void SetUp() override {
        // Every message box is answered No through the hook, so no modal box stops a test waiting
        // for a click.
        main.MessageHook = [](const QString&, const QString&, int) { return QMessageBox::No; };
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        // The file lives in the fixture's temporary directory; `dir` is declared before `main`, so
        // it is destroyed after the window and the file outlasts every window that has it open.
        file = dir.filePath(QStringLiteral("roads.dta"));
        ASSERT_TRUE(testing::SaveTwoNodeNetwork(file.toStdString(), 300, 100));
        // OpenFiles returns the windows it opened; front() is the one for this file.
        w = main.OpenFiles({file}).front();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        // The default zoom and scroll positions of zero make Pixel below valid, since it adds only
        // scroll offsets and no zoom factor.
        w->SetZoomState(kDefaultZoomState);
        w->SetScrollPositions(0, 0);
        // Keyboard focus on the sketch window is what lets QTest::keyClick reach its key handling.
        w->setFocus();
    }

    // Client pixel of a plane point: the plane coordinate plus XScroll/YScroll minus the scroll
    // bar position. With XScroll 10 and horzbarpos 0, plane x 300 is pixel 310. It ignores zoom,
    // so tests call it only at the default zoom.
    QPoint Pixel(int x, int y) const {
        const TWindowSettings& s = w->Settings();
        return QPoint(x + s.XScroll - s.horzbarpos, y + s.YScroll - s.vertbarpos);
    }
    // A full scan of the node hash; it matches centres exactly and returns the last match, or
    // nullptr when no node sits there.
    TNode* NodeAt(int x, int y) {
        TNode* found = nullptr;
        w->Network().Hash.ForEachNode([&](TNode& n) {
            if (n.x_cent == x && n.y_cent == y)
                found = &n;
        });
        return found;
    }
    // The picture of the viewport's bitmap cursor, so the zoom-in and zoom-out pointers can be
    // told apart by their pixels.
    QImage PointerPicture() const { return w->viewport()->cursor().pixmap().toImage(); }

    QTemporaryDir dir;
    QString file;
    TZanMainWindow main;
    TSketchPadWindow* w = nullptr;
};

TEST_F(Shell, NameReplaceRenamesDrawnNodesOrLinksAndMarksTheNetworkModified) {
    TNode* a = NodeAt(0, 0);
    TNode* b = NodeAt(300, 100);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    TLinkValues* link = FindLinkBetween(*a, *b);
    a->alabel = "MAIN ST";
    b->alabel = "ELM ST";
    link->alabel = "ST JAMES ST";
    struct Case {
        const char* command;
        const char* from;
        const char* to;
        bool accept;
        const char* a;
        const char* link;
        bool modified;
    };
    // The rows run in order on the labels the earlier rows left: the third turns "MAIN ST" into
    // "MAIN STREET", and the fourth then works on links only, so the node label stays as the third
    // row left it.
    const Case cases[] = {
        {"tools.namereplace.nodes", "ST", "STREET", false, "MAIN ST", "ST JAMES ST", false}, // cancelled
        {"tools.namereplace.nodes", "AVE", "AVENUE", true, "MAIN ST", "ST JAMES ST", false}, // no name has it
        {"tools.namereplace.nodes", "ST", "STREET", true, "MAIN STREET", "ST JAMES ST", true},
        {"tools.namereplace.links", "ST", "SAINT", true, "MAIN STREET", "SAINT JAMES SAINT", true},
    };
    for (const Case& c : cases) {
        // Cleared for each row so the expected flag reflects only that row's command.
        w->Network().Modified = false;
        QString title;
        // The hook fills the two fields by object name and answers the dialog without showing it.
        main.DialogHook = [&](QDialog& dialog) {
            title = dialog.windowTitle();
            dialog.findChild<QLineEdit*>(QStringLiteral("FromText"))->setText(QString::fromLatin1(c.from));
            dialog.findChild<QLineEdit*>(QStringLiteral("ToText"))->setText(QString::fromLatin1(c.to));
            return c.accept ? QDialog::Accepted : QDialog::Rejected;
        };
        main.Command(c.command)->trigger();
        // The node command's dialog title starts with "Node"; the link command's does not.
        EXPECT_EQ(title.startsWith(QStringLiteral("Node")), std::string(c.command).ends_with("nodes"))
            << c.from;
        EXPECT_EQ(a->alabel.str(), c.a) << c.command << " " << c.from;
        EXPECT_EQ(link->alabel.str(), c.link) << c.command << " " << c.from;
        EXPECT_EQ(w->Network().Modified, c.modified) << c.command << " " << c.from;
    }
}

TEST_F(Shell, ArrowKeysStepThePlotCursorDragTheSelectedNodeOrMoveThePointer) {
    // A snap of 5 is the step size for every arrow key and Move Cursor button below.
    main.setsnap(5);
    // A plot-cursor mode: the cursor steps; the Move Cursor buttons do the same.
    main.ChooseMode(sketchstates::nodeplotmode);
    const int x0 = w->Settings().CurPosX;
    const int y0 = w->Settings().CurPosY;
    // Right moves x by +5 and the South button moves y by +5, so y grows downwards.
    QTest::keyClick(w, Qt::Key_Right);
    main.findChild<QAction*>(QStringLiteral("button Move Cursor South"))->trigger();
    EXPECT_EQ(w->Settings().CurPosX, x0 + 5);
    EXPECT_EQ(w->Settings().CurPosY, y0 + 5);

    // Select Object with a node selected: the node is dragged by the snap distance in pixels.
    main.ChooseMode(sketchstates::noaction);
    // In Select Object a left click on the node selects it.
    QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, Pixel(300, 100));
    ASSERT_NE(w->Session.Selected(), nullptr);
    TNode* node = NodeAt(300, 100);
    ASSERT_NE(node, nullptr);
    // Up then the West button drag the node from (300, 100) to (295, 95).
    QTest::keyClick(w, Qt::Key_Up);
    main.findChild<QAction*>(QStringLiteral("button Move Cursor West"))->trigger();
    EXPECT_EQ(node->x_cent, 295);
    EXPECT_EQ(node->y_cent, 95);
    EXPECT_TRUE(w->Network().Modified);

    // Nothing selected, no plot cursor: the system pointer moves.
    main.ChooseMode(sketchstates::linkplotmode);
    // The pointer is placed inside the viewport first so its start is known before the keys move
    // it.
    QCursor::setPos(w->viewport()->mapToGlobal(QPoint(50, 50)));
    const QPoint before = QCursor::pos();
    QTest::keyClick(w, Qt::Key_Left);
    QTest::keyClick(w, Qt::Key_Down);
    // Left gives -5 in x and Down +5 in y, the snap distance, on the screen pointer itself.
    EXPECT_EQ(QCursor::pos(), before + QPoint(-5, 5));
}

TEST_F(Shell, PointerShowsThePendingZoomClickTheCrosshairAndTheSizingPointer) {
    EXPECT_NE(w->viewport()->cursor().shape(), Qt::CrossCursor);
    // Z starts a pending zoom click, shown with the zoom-in bitmap pointer.
    QTest::keyClick(w, Qt::Key_Z);
    EXPECT_EQ(w->viewport()->cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(PointerPicture(), TSketchPadWindow::ZoomCursor(true).pixmap().toImage());
    // Zoom Out while the click is pending swaps the picture; the next check confirms the two
    // pictures differ.
    main.findChild<QAction*>(QStringLiteral("button Zoom Out"))->trigger();
    EXPECT_EQ(PointerPicture(), TSketchPadWindow::ZoomCursor(false).pixmap().toImage());
    EXPECT_NE(TSketchPadWindow::ZoomCursor(true).pixmap().toImage(), PointerPicture());
    // Choosing a plotting mode ends the zoom clicks and shows the crosshair before any press.
    main.ChooseMode(sketchstates::nodeplotmode);
    EXPECT_EQ(w->viewport()->cursor().shape(), Qt::CrossCursor);

    // Over the selected node's handle the pointer sizes; the handle's tooltip is the node's label.
    NodeAt(300, 100)->alabel = "ELM ST";
    main.ChooseMode(sketchstates::noaction);
    QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, Pixel(300, 100));
    // Both the global pointer and a move event are set so the hover handling sees the pointer over
    // the handle.
    QCursor::setPos(w->viewport()->mapToGlobal(Pixel(300, 100)));
    QTest::mouseMove(w->viewport(), Pixel(300, 100));
    EXPECT_EQ(w->viewport()->cursor().shape(), Qt::SizeAllCursor);
    // Sending the ToolTip help event directly shows the tooltip without waiting for the hover
    // delay.
    QHelpEvent help(QEvent::ToolTip, Pixel(300, 100), w->viewport()->mapToGlobal(Pixel(300, 100)));
    QApplication::sendEvent(w->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("ELM ST"));
    // Away from the handle the pointer goes back to the crosshair.
    QCursor::setPos(w->viewport()->mapToGlobal(Pixel(150, 150)));
    QTest::mouseMove(w->viewport(), Pixel(150, 150));
    EXPECT_EQ(w->viewport()->cursor().shape(), Qt::CrossCursor);

    // Status panel 4 shows the pointer over the window and is cleared when it leaves.
    EXPECT_FALSE(main.StatusPanel(4)->text().isEmpty());
    // A Leave event sent straight to the viewport stands for the pointer leaving the window.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w->viewport(), &leave);
    EXPECT_TRUE(main.StatusPanel(4)->text().isEmpty());
}

TEST_F(Shell, CtrlWheelZoomsAboutThePointerAndTheWheelAloneScrolls) {
    // Room to scroll: a large sketch pad.
    w->Settings().XMax = w->Settings().YMax = 20000;
    // SettingsChanged applies the new extent to the window.
    w->SettingsChanged();
    w->SetScrollPositions(500, 500);
    const QPoint at(120, 90);
    // Builds a wheel event at `at` with a vertical angle delta; Qt counts eighths of a degree, so
    // 120 is one notch and 60 half of one.
    auto turn = [&](int delta, Qt::KeyboardModifiers modifiers) {
        QWheelEvent wheel(QPointF(at), w->viewport()->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w->viewport(), &wheel);
    };
    // The plane point under the pointer is read before the zoom so the recentring can be checked
    // after it.
    const TPoint under = PixelToPlane(w->Settings(), at.x(), at.y());
    turn(120, Qt::ControlModifier);
    EXPECT_EQ(w->Settings().ZoomState, kDefaultZoomState + 1);
    // One notch in from the default zoom shows "3:2" in status panel 2.
    EXPECT_EQ(main.StatusPanel(2)->text(), QStringLiteral("3:2"));
    // The plane point that was under the pointer is now at the window's centre.
    const QPoint centre(w->viewport()->width() / 2, w->viewport()->height() / 2);
    const TPoint now = PixelToPlane(w->Settings(), centre.x(), centre.y());
    EXPECT_NEAR(now.x, under.x, 1);
    EXPECT_NEAR(now.y, under.y, 1);
    // Half notches add up; a notch back zooms out.
    turn(60, Qt::ControlModifier);
    EXPECT_EQ(w->Settings().ZoomState, kDefaultZoomState + 1);
    turn(60, Qt::ControlModifier);
    EXPECT_EQ(w->Settings().ZoomState, kDefaultZoomState + 2);
    // -240 is two notches out, back from default + 2 to the default.
    turn(-240, Qt::ControlModifier);
    EXPECT_EQ(w->Settings().ZoomState, kDefaultZoomState);
    // Without Ctrl the window scrolls and keeps its zoom.
    const int vert = w->verticalScrollBar()->value();
    // A turn towards the user without Ctrl moves the vertical bar down (its value grows), and
    // VertPosition in the settings follows the bar.
    turn(-120, Qt::NoModifier);
    EXPECT_EQ(w->Settings().ZoomState, kDefaultZoomState);
    EXPECT_GT(w->verticalScrollBar()->value(), vert);
    EXPECT_EQ(w->Settings().VertPosition, w->verticalScrollBar()->value());
}

TEST_F(Shell, APinchWithTwoFingersZoomsAndOneFingerTapsAsAClick) {
    w->Settings().XMax = w->Settings().YMax = 20000;
    w->SettingsChanged();
    // createTouchDevice makes a touch screen device for the synthetic touches; the pointer is held
    // for the whole test.
    const std::unique_ptr<QPointingDevice> owned(QTest::createTouchDevice());
    QPointingDevice* device = owned.get();
    QWidget* vp = w->viewport();
    // Fingers 100 pixels apart open to 180: two zoom steps in.
    QTest::touchEvent(vp, device).press(0, QPoint(150, 100)).press(1, QPoint(250, 100));
    QTest::touchEvent(vp, device).move(0, QPoint(130, 100)).move(1, QPoint(270, 100));
    QTest::touchEvent(vp, device).move(0, QPoint(110, 100)).move(1, QPoint(290, 100));
    EXPECT_EQ(w->Settings().ZoomState, kDefaultZoomState + 2);
    // Closing them by 35 pixels: one step out.
    QTest::touchEvent(vp, device).move(0, QPoint(128, 100)).move(1, QPoint(272, 100));
    EXPECT_EQ(w->Settings().ZoomState, kDefaultZoomState + 1);
    // Releasing both fingers ends the gesture before the tap below.
    QTest::touchEvent(vp, device).release(0, QPoint(128, 100)).release(1, QPoint(272, 100));

    // A tap in Node Plot places the plot cursor, as a click does.
    w->SetZoomState(kDefaultZoomState);
    w->SetScrollPositions(0, 0);
    main.ChooseMode(sketchstates::nodeplotmode);
    // A single finger pressed and released at one point acts as a left click, so the plot cursor
    // lands at plane (40, 60).
    QTest::touchEvent(vp, device).press(0, Pixel(40, 60));
    QTest::touchEvent(vp, device).release(0, Pixel(40, 60));
    EXPECT_EQ(w->Settings().CurPosX, 40);
    EXPECT_EQ(w->Settings().CurPosY, 60);
}

TEST_F(Shell, FinishNodePlotPlotsAtTheCursorInThePlotModesOnly) {
    QAction* finish = main.findChild<QAction*>(QStringLiteral("button Finish Node Plot"));
    ASSERT_NE(finish, nullptr);
    // In the default mode the button is disabled.
    EXPECT_FALSE(finish->isEnabled());
    main.ChooseMode(sketchstates::nodeplotmode);
    EXPECT_TRUE(finish->isEnabled());
    // In Node Plot a click only moves the plot cursor; no node exists at (120, 40) until Finish
    // Node Plot is triggered.
    QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, Pixel(120, 40));
    EXPECT_EQ(NodeAt(120, 40), nullptr);
    finish->trigger();
    EXPECT_NE(NodeAt(120, 40), nullptr);
    EXPECT_TRUE(w->Network().Modified);
    // Link Plot disables the button again.
    main.ChooseMode(sketchstates::linkplotmode);
    EXPECT_FALSE(finish->isEnabled());
}

TEST_F(Shell, EachWindowKeepsItsToolbarsAndDeactivatingEndsItsZoomClick) {
    // Index 2 of BarIsVisible belongs to the Labels toolbar, "toolBar3".
    QToolBar* labels = main.findChild<QToolBar*>(QStringLiteral("toolBar3"));
    ASSERT_NE(labels, nullptr);
    // The toggle changes the toolbar and the active window's own record of it.
    main.Command("view.toolbars.labels")->trigger(); // hidden while this window is active
    EXPECT_FALSE(labels->isVisible());
    EXPECT_FALSE(w->BarIsVisible[2]);
    // A pending zoom click in the first window, which the next window's activation must end.
    QTest::keyClick(w, Qt::Key_Z);
    ASSERT_TRUE(w->Settings().NextClickIsInZoom);

    // Opening the same file again makes a second, separate window.
    TSketchPadWindow* other = main.OpenFiles({file}).front();
    ASSERT_NE(other, w);
    // A new window starts with every toolbar shown and the toggles checked to match.
    EXPECT_TRUE(labels->isVisible()); // the new window shows every toolbar
    EXPECT_TRUE(main.Command("view.toolbars.labels")->isChecked());
    // Deactivating the first window cleared its pending zoom click, its zoom pointer and the Zoom
    // In button's check.
    EXPECT_FALSE(w->Settings().NextClickIsInZoom);
    EXPECT_NE(w->viewport()->cursor().shape(), Qt::BitmapCursor);
    EXPECT_FALSE(main.findChild<QAction*>(QStringLiteral("button Zoom In"))->isChecked());

    // Each sketch window's sub window is its parent widget; activating the first window again
    // brings back its hidden Labels toolbar.
    main.MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
    EXPECT_FALSE(labels->isVisible());
    EXPECT_FALSE(main.Command("view.toolbars.labels")->isChecked());
    main.MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(other->parentWidget()));
    EXPECT_TRUE(labels->isVisible());
}

TEST_F(Shell, TilesStackOrSideBySideAndArrangeLinesUpTheMinimised) {
    // The same file opened twice more gives three windows to arrange.
    TSketchPadWindow* second = main.OpenFiles({file}).front();
    TSketchPadWindow* third = main.OpenFiles({file}).front();
    QList<QMdiSubWindow*> subs;
    for (TSketchPadWindow* x : {w, second, third})
        subs.append(qobject_cast<QMdiSubWindow*>(x->parentWidget()));
    // Tiles are measured against the MDI area's viewport, not the whole area.
    const QSize area = main.MdiArea()->viewport()->size();
    // Vertical tiling puts the windows side by side, full height, each a third of the width by
    // integer division: a width of 900 gives lefts 0, 300 and 600.
    main.Command("window.tilevertical")->trigger();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(subs[i]->geometry().top(), 0) << i;
        EXPECT_EQ(subs[i]->geometry().height(), area.height()) << i;
        EXPECT_EQ(subs[i]->geometry().left(), i * (area.width() / 3)) << i;
    }
    // Horizontal tiling stacks them in full-width rows at thirds of the height.
    main.Command("window.tilehorizontal")->trigger();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(subs[i]->geometry().left(), 0) << i;
        EXPECT_EQ(subs[i]->geometry().width(), area.width()) << i;
        EXPECT_EQ(subs[i]->geometry().top(), i * (area.height() / 3)) << i;
    }
    // Two windows minimised, and the first moved off its place so Arrange has to bring it back.
    subs[0]->showMinimized();
    subs[2]->showMinimized();
    subs[0]->move(300, 40);
    // QRect's bottom() and right() are one pixel inside the edge, hence the +1: the first icon
    // sits at the bottom-left corner and the second directly to its right on the same line.
    main.Command("window.arrange")->trigger();
    EXPECT_EQ(subs[0]->geometry().left(), 0);
    EXPECT_EQ(subs[0]->geometry().bottom() + 1, area.height());
    EXPECT_EQ(subs[2]->geometry().left(), subs[0]->geometry().right() + 1);
    EXPECT_EQ(subs[2]->geometry().top(), subs[0]->geometry().top());
}

TEST(ShellWindows, UntouchedWindowsMakeWayOnEveryPathThatCreatesOne) {
    TZanMainWindow main;
    // The first new window stays untouched.
    TSketchPadWindow* first = main.NewSketchWindow();
    ASSERT_NE(first, nullptr);
    TSketchPadWindow* second = main.NewSketchWindow();
    // A second new window replaces the untouched first, leaving only the second.
    ASSERT_EQ(main.SketchWindows(), QList<TSketchPadWindow*>{second});
    // A view of an untouched window keeps its base.
    TSketchPadWindow* view = main.NewView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(main.SketchWindows(), (QList<TSketchPadWindow*>{second, view}));
    // A touched window stays.
    second->Network().Modified = true;
    TSketchPadWindow* third = main.NewSketchWindow();
    EXPECT_EQ(main.SketchWindows(), (QList<TSketchPadWindow*>{second, view, third}));
}

TEST(ShellRules, StatusBarScalesWithTheScreensDotsPerInch) {
    // The first value grows in step with the dots per inch: 96/6 = 16, 120/6 = 20, 192/6 = 32.
    EXPECT_EQ(StatusBarMetrics(120), (TStatusBarMetrics{20, 12}));
    EXPECT_EQ(StatusBarMetrics(96), (TStatusBarMetrics{16, 10}));
    EXPECT_EQ(StatusBarMetrics(192), (TStatusBarMetrics{32, 19}));
    // A reading of 0 gives the same metrics as 96.
    EXPECT_EQ(StatusBarMetrics(0), StatusBarMetrics(96)); // no reading: the usual screen
    TZanMainWindow main;
    main.show();
    // On the real screen the status bar is at least the computed height and panel 0 uses the
    // computed font size.
    const double dpi = main.screen()->logicalDotsPerInch();
    EXPECT_GE(main.statusBar()->height(), StatusBarMetrics(dpi).Height);
    EXPECT_EQ(main.StatusPanel(0)->font().pixelSize(), StatusBarMetrics(dpi).FontPixels);
}

// The recent files live in the user's settings; these tests run with Qt's test locations.
void ClearRecentFiles() {
    // Clears every key under this organisation and application and syncs, so the next main window
    // starts with no recent files.
    QSettings settings(QStringLiteral("ZAN7"), QStringLiteral("zanwin"));
    settings.clear();
    settings.sync();
}

TEST(ShellToolbars, PlacementsComeBackExactlyAfterARestart) {
    ClearRecentFiles();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("placed.dta"));
    ASSERT_TRUE(testing::SaveTwoNodeNetwork(path.toStdString(), 300, 100));
    // What the first main window reports after the moves; the restarted window must report the
    // same.
    std::array<TToolbarPlace, 6> placed{};
    {
        // The inner block ends the first main window's life before the second main window is made.
        TZanMainWindow main;
        main.MessageHook = [](const QString&, const QString&, int) { return QMessageBox::No; };
        // A fixed, wide main window so each toolbar row has room for its toolbars.
        main.resize(1600, 900);
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        // The start placement: Sketch Modes alone, then Operations with Snap Controls, then Labels
        // with Widths and Sizes.
        const std::array<TToolbarPlace, 6> start = main.ToolbarPlaces();
        EXPECT_EQ(start[0].Row, 0);
        EXPECT_EQ(start[1].Row, 1);
        EXPECT_EQ(start[4].Row, 1);
        EXPECT_EQ(start[2].Row, 2);
        EXPECT_EQ(start[3].Row, 2);
        EXPECT_EQ(start[2].Position, 0);
        EXPECT_GE(start[3].Position, 234);
        // A position inside the toolbar before never cuts that toolbar short.
        for (std::size_t i : {1u, 2u})
            EXPECT_GE(main.ToolBars()[i]->width(), main.ToolBars()[i]->sizeHint().width()) << i;

        // An open file gives the window whose look is written to the recent file list when it
        // closes.
        main.OpenFiles({path});
        // Moved by the user: Widths and Sizes first in row 0 with Sketch Modes far to its right,
        // Labels hidden, Operations alone below.
        std::array<TToolbarPlace, 6> moved = start;
        moved[3] = TToolbarPlace{true, 0, 0};
        // Sketch Modes starts 150 pixels beyond the hinted width of Widths and Sizes, which is now
        // first in row 0.
        moved[0] = TToolbarPlace{true, 0, main.ToolBars()[3]->sizeHint().width() + 150};
        // A default-constructed place hides the toolbar.
        moved[2] = TToolbarPlace{};
        moved[1] = TToolbarPlace{true, 1, 0};
        main.PlaceToolbars(moved);
        // processEvents lets the toolbar layout settle before the places are read back.
        QApplication::processEvents();
        placed = main.ToolbarPlaces();
        EXPECT_EQ(placed[3], (TToolbarPlace{true, 0, 0}));
        EXPECT_EQ(placed[0], moved[0]);
        EXPECT_FALSE(placed[2].Shown);
        EXPECT_EQ(placed[1], (TToolbarPlace{true, 1, 0}));
        // After the close the file is the single recent entry the second main window reads below.
        main.close();
    }
    TZanMainWindow again;
    again.resize(1600, 900);
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    ASSERT_EQ(again.RecentFiles().Count(), 1);
    // Recent entries are counted from 1, as Entry(1) below shows; reopening the entry restores the
    // toolbar places with the file.
    again.Reopen(1);
    QApplication::processEvents();
    const std::array<TToolbarPlace, 6> back = again.ToolbarPlaces();
    // Only the first kPrefToolbars of the six places are compared.
    for (int i = 0; i < kPrefToolbars; ++i)
        EXPECT_EQ(back[static_cast<std::size_t>(i)], placed[static_cast<std::size_t>(i)]) << i;
    // Cleared again so later tests start with no recent files.
    ClearRecentFiles();
}

TEST(ShellToolbars, ClosingAViewRecordsItsFileWithTheViewsOwnLook) {
    ClearRecentFiles();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("viewed.dta"));
    ASSERT_TRUE(testing::SaveTwoNodeNetwork(path.toStdString(), 300, 100));
    TZanMainWindow main;
    main.MessageHook = [](const QString&, const QString&, int) { return QMessageBox::No; };
    main.OpenFiles({path});
    TSketchPadWindow* view = main.NewView();
    ASSERT_NE(view, nullptr);
    // Zoom 4 differs from the base window's, so the recorded look can be traced to the view.
    view->SetZoomState(4);
    // Closing the view's sub window records its file with the view's settings.
    view->parentWidget()->close();
    ASSERT_EQ(main.RecentFiles().Count(), 1);
    EXPECT_EQ(main.RecentFiles().Entry(1)->Name, path.toStdString());
    // The recorded preference string carries the view's zoom of 4.
    EXPECT_EQ(ParsePrefString(main.RecentFiles().Entry(1)->PrefString).ZoomState, 4);
    ClearRecentFiles();
}

TEST_F(Shell, ShapePointOpenRightClickOpensTheLinksEntityDialog) {
    QAction* button = main.findChild<QAction*>(QStringLiteral("button Shape Point Open"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    TNode* a = NodeAt(0, 0);
    TNode* b = NodeAt(300, 100);
    TLinkValues* link = FindLinkBetween(*a, *b);
    TEditResult result;
    // A shape point is put on the link at plane (150, 20), index 0, so the right click below has
    // something to open.
    ASSERT_NE(ShapePointInsert(w->Network(), w->Settings(), *link, 0, 150, 20, result), nullptr);
    QString opened;
    // This hook is on the sketch window, not the main window; it records the title and closes the
    // dialog without showing it.
    w->DialogHook = [&](QDialog& dialog) {
        opened = dialog.windowTitle();
        return QDialog::Rejected;
    };
    main.ChooseMode(sketchstates::shapeopen);
    // A right click on the shape point opens the entity dialog of the link it belongs to.
    QTest::mouseClick(w->viewport(), Qt::RightButton, {}, Pixel(150, 20));
    EXPECT_EQ(opened, QStringLiteral("Link Entity"));
    opened.clear();
    // A right click where nothing lies opens no dialog.
    QTest::mouseClick(w->viewport(), Qt::RightButton, {}, Pixel(60, 200)); // nothing there
    EXPECT_TRUE(opened.isEmpty());
}

} // namespace
} // namespace zan
