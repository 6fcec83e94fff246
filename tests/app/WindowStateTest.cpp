// What a sketch window shows and remembers around the edits: modes that are not edits, the help
// line beside the status panels, the zoom buttons and mode entries in step with the window, a view
// that starts clean, the entity dialog's repaint, and a network opened to fit its window.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPaintEvent>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "TestNetworks.h"
#include "app/EntityDialog.h"
#include "app/MainWindow.h"
#include "app/SketchPadWindow.h"
#include "calc/DateTime.h"
#include "files/NetworkFile.h"
#include "files/RecentFiles.h"
#include "geometry/Viewport.h"
#include "schema/AttributeValues.h"

namespace zan {
namespace {

// Opens a saved two-node network in a shown main window. Messages are recorded and answered No, so
// a close that would ask to save is caught in asked.
class WindowState : public ::testing::Test {
protected:
    void SetUp() override {
        main.MessageHook = [this](const QString& caption, const QString& text, int) {
            asked.emplace_back(caption, text);
            return QMessageBox::No;
        };
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        file = dir.filePath(QStringLiteral("roads.dta"));
        // Nodes of the saved network sit at (0,0) and at the given (300,100), as the first-view
        // test also relies on.
        ASSERT_TRUE(testing::SaveTwoNodeNetwork(file.toStdString(), 300, 100));
        w = main.OpenFiles({file}).front();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        // A fixed zoom, so that Pixel's mapping holds whatever zoom the opened file chose.
        w->SetZoomState(kDefaultZoomState);
    }

    // Turns plane coordinates into viewport pixels by adding the scroll offset and subtracting the
    // scroll bar positions; no scale factor is applied, so it is used only at the zoom SetUp set.
    QPoint Pixel(int x, int y) const {
        const TWindowSettings& s = w->Settings();
        return QPoint(x + s.XScroll - s.horzbarpos, y + s.YScroll - s.vertbarpos);
    }

    QTemporaryDir dir;
    QString file;
    TZanMainWindow main;
    TSketchPadWindow* w = nullptr;
    std::vector<std::pair<QString, QString>> asked;
};

TEST_F(WindowState, ChoosingModesAndSelectingAreNoEdits) {
    // Triggering each mode command must leave the network unmodified.
    for (const char* id : {"mode.nodeplot", "mode.linkplot", "mode.nodemove", "mode.select"}) {
        main.Command(id)->trigger();
        EXPECT_FALSE(w->Network().Modified) << id;
    }
    // Selecting a node in Select Object mode picks it and changes nothing.
    QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, Pixel(0, 0));
    EXPECT_FALSE(w->Network().Modified);
    // Closing returns true without asking, since there is nothing to save.
    EXPECT_TRUE(w->parentWidget()->close());
    EXPECT_TRUE(asked.empty()); // nothing to save
}

TEST_F(WindowState, AStoredModeAppliedOnReopenIsNoEdit) {
    // The recent-files store is cleared before the entry is written and again at the end, so no
    // other entry or run affects Reopen(1).
    QSettings settings(QString::fromLatin1(kRecentFilesOrganisation), QStringLiteral("zanwin"));
    settings.clear();
    settings.beginGroup(QString::fromLatin1(kRecentFilesGroup));
    TPrefFields fields;
    fields.Mode = static_cast<int>(sketchstates::nodeplotmode);
    settings.setValue(QStringLiteral("file1"), file);
    // The preference string carries only the mode, node plot; the window reopened from entry 1
    // must be in that mode and still unmodified.
    settings.setValue(QStringLiteral("filepref1"), QString::fromStdString(CreatePrefString(fields)));
    settings.sync();
    TZanMainWindow again;
    again.MessageHook = [](const QString&, const QString&, int) { return QMessageBox::No; };
    again.Reopen(1);
    ASSERT_EQ(again.SketchWindows().size(), 1);
    TSketchPadWindow* reopened = again.SketchWindows().front();
    EXPECT_EQ(reopened->Session.Mode(), sketchstates::nodeplotmode);
    EXPECT_FALSE(reopened->Network().Modified);
    settings.clear();
}

TEST_F(WindowState, TheHelpLineLeavesTheStatusPanelsInView) {
    // The help text goes to its own label, not to the status bar's message, so all six panels stay
    // visible.
    main.ChooseMode(sketchstates::nodeplotmode);
    const std::string_view help = ModeHelpLine(sketchstates::nodeplotmode);
    EXPECT_EQ(main.HelpLine()->text().toStdString(), help);
    EXPECT_TRUE(main.statusBar()->currentMessage().isEmpty());
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(main.StatusPanel(i)->isVisible()) << i;
    // The cursor coordinates of the plot mode are readable in panel 0.
    EXPECT_EQ(main.StatusPanel(0)->text().toStdString(),
              CoordinatesText(w->Settings().CurPosX, w->Settings().CurPosY));
    // The help line goes after 100 ms per character.
    auto* timer = main.findChild<QTimer*>(QStringLiteral("helpLineTimer"));
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    // The timer length is 100 ms times the help text's length.
    EXPECT_EQ(timer->interval(), static_cast<int>(help.size()) * 100);
    // Restarting at 0 ms lets the help line clear at once; the wait allows up to 2 seconds.
    timer->start(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return main.HelpLine()->text().isEmpty(); }, 2000));
}

TEST_F(WindowState, ZoomButtonsAndModeEntriesFollowTheWindow) {
    QAction* zoomIn = main.findChild<QAction*>(QStringLiteral("button Zoom In"));
    QAction* zoomOut = main.findChild<QAction*>(QStringLiteral("button Zoom Out"));
    ASSERT_NE(zoomIn, nullptr);
    ASSERT_NE(zoomOut, nullptr);
    // Z arms Zoom In and Y arms Zoom Out; each releases the other button.
    QTest::keyClick(w, Qt::Key_Z);
    EXPECT_TRUE(zoomIn->isChecked());
    EXPECT_FALSE(zoomOut->isChecked());
    QTest::keyClick(w, Qt::Key_Y);
    EXPECT_FALSE(zoomIn->isChecked());
    EXPECT_TRUE(zoomOut->isChecked());
    EXPECT_TRUE(w->Settings().NextClickIsOutZoom);
    // Pressing the button switches the window's flag.
    zoomIn->trigger();
    EXPECT_TRUE(w->Settings().NextClickIsInZoom);
    EXPECT_FALSE(w->Settings().NextClickIsOutZoom);
    EXPECT_FALSE(zoomOut->isChecked());

    // Choosing a mode ends the zoom clicks and releases both buttons.
    main.Command("mode.linkplot")->trigger();
    EXPECT_FALSE(zoomIn->isChecked());
    EXPECT_FALSE(zoomOut->isChecked());
    EXPECT_FALSE(w->Settings().NextClickIsInZoom);
    // The Modes menu shows the current mode as the one checked entry.
    for (const char* id : {"mode.linkplot", "mode.nodeplot", "mode.select", "mode.nodemove"}) {
        ASSERT_TRUE(main.Command(id)->isCheckable()) << id;
        EXPECT_EQ(main.Command(id)->isChecked(), std::string(id) == "mode.linkplot") << id;
    }
    // A pending zoom click is also released when another mode is chosen.
    QTest::keyClick(w, Qt::Key_Z);
    main.Command("mode.nodeplot")->trigger();
    EXPECT_TRUE(main.Command("mode.nodeplot")->isChecked());
    EXPECT_FALSE(main.Command("mode.linkplot")->isChecked());
    EXPECT_FALSE(zoomIn->isChecked());
}

TEST_F(WindowState, ANewViewStartsWithNoPicksZoomClickOrUndo) {
    TNetwork& net = w->Network();
    TNode* a = nullptr;
    // The node at x 0 is the first of the two saved nodes.
    net.Hash.ForEachNode([&](TNode& n) {
        if (n.x_cent == 0)
            a = &n;
    });
    ASSERT_NE(a, nullptr);
    // The base is in the middle of things: a node picked, a zoom click pending, a removal to undo.
    TWindowSettings& s = w->Settings();
    // The base window is given a picked node, a pending zoom click and a shape point to undo, none
    // of which the new view may inherit.
    s.LastNode = a;
    s.NextClickIsInZoom = true;
    TLinkValues* link = a->LinkList[0]->LinkData;
    s.shapepointhold.TheLink = link;
    s.shapepointhold.ThePosition = 0;
    TSketchPadWindow* view = main.NewView();
    ASSERT_NE(view, nullptr);
    const TWindowSettings& v = view->Settings();
    EXPECT_EQ(v.LastNode, nullptr);
    EXPECT_EQ(v.LastSp, nullptr);
    EXPECT_FALSE(v.NextClickIsInZoom);
    EXPECT_FALSE(v.NextClickIsOutZoom);
    EXPECT_EQ(v.shapepointhold.TheLink, nullptr);
    // With no shape point held, the undo entry is disabled for the new view.
    EXPECT_FALSE(main.Command("mode.undoshaperemove")->isEnabled());
    // The base keeps what it had.
    EXPECT_EQ(s.LastNode, a);
    EXPECT_EQ(s.shapepointhold.TheLink, link);
}

// Counts the paint events of a widget and whether one covered all of it.
struct TPaintWatch : QObject {
    // The widget whose full rectangle a paint event must cover.
    QWidget* widget;
    bool whole = false;
    explicit TPaintWatch(QWidget* w) : widget(w) { w->installEventFilter(this); }
    // Returns false so every paint event still reaches the widget.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && static_cast<QPaintEvent*>(e)->rect() == widget->rect())
            whole = true;
        return false;
    }
};

TEST_F(WindowState, AnEntityEditedThroughItsDialogRepaintsTheWindow) {
    // Node open mode opens a node by clicking on it; node plot-open mode plots one and opens it.
    for (sketchstates mode : {sketchstates::nodeopenmode, sketchstates::nodeplotopen}) {
        SCOPED_TRACE(static_cast<int>(mode));
        main.ChooseMode(mode);
        // Pending paints are flushed before the watch is installed, so a full repaint from the
        // mode change is not counted.
        QApplication::processEvents();
        int opened = 0;
        // Answers the entity dialog by renaming the node and accepting, which is the edit that
        // must mark the network modified.
        w->DialogHook = [&](QDialog& dialog) {
            ++opened;
            dialog.findChild<QLineEdit*>(QStringLiteral("NameEdit"))->setText(QStringLiteral("Main & First"));
            dialog.accept();
            return int(QDialog::Accepted);
        };
        TPaintWatch watch(w->viewport());
        if (mode == sketchstates::nodeopenmode) {
            QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, Pixel(0, 0));
        } else {
            // A left click places the cursor, a right click plots there and opens the new node.
            QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, Pixel(150, 50));
            QTest::mouseClick(w->viewport(), Qt::RightButton, {}, Pixel(150, 50));
        }
        // Delivers the repaint queued after the dialog closed.
        QApplication::processEvents();
        // One click opens exactly one dialog.
        EXPECT_EQ(opened, 1);
        EXPECT_TRUE(watch.whole);
        EXPECT_TRUE(w->Network().Modified);
    }
}

TEST(FirstView, AnOpenedNetworkFitsItsWindow) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("wide.dta"));
    // A wide network, with nodes at (0,0) and (20000,9000), too large for the default zoom.
    ASSERT_TRUE(testing::SaveTwoNodeNetwork(file.toStdString(), 20000, 9000));
    TZanMainWindow main;
    main.MessageHook = [](const QString&, const QString&, int) { return QMessageBox::No; };
    main.show();
    TSketchPadWindow* w = main.OpenFiles({file}).front();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    const TWindowSettings& s = w->Settings();
    const int width = w->viewport()->width();
    const int height = w->viewport()->height();
    // A zoom fits when the network's extent plus a 20-unit margin, scaled by that zoom's factor,
    // is within the viewport in both directions.
    auto fits = [&](int state) {
        const double f = ViewportFactor(state);
        return (s.XMax - s.XMin + 20) * f <= width && (s.YMax - s.YMin + 20) * f <= height;
    };
    ASSERT_LT(s.ZoomState, kDefaultZoomState);
    EXPECT_TRUE(fits(s.ZoomState));
    // The chosen zoom fits and the next one up does not, so it is the largest that fits.
    EXPECT_FALSE(fits(s.ZoomState + 1)); // the largest such zoom
    EXPECT_EQ(s.HorzPosition, 0);
    EXPECT_EQ(s.VertPosition, 0);
    // Both nodes are on the picture.
    w->viewport()->repaint();
    const QImage& picture = w->Picture();
    const double f = s.ViewportFactor();
    for (const QPoint plane : {QPoint(0, 0), QPoint(20000, 9000)}) {
        // The same 10-unit margin on each side maps both nodes into the picture's rectangle.
        const QPoint pixel(static_cast<int>((plane.x() - s.XMin + 10) * f),
                           static_cast<int>((plane.y() - s.YMin + 10) * f));
        ASSERT_TRUE(picture.rect().contains(pixel));
    }
}

TEST(FirstView, TheFrameStartsOverTheWholeScreen) {
    TZanMainWindow main;
    // ShowAtStart is what sizes the frame, not a plain show().
    main.ShowAtStart();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    const QRect available = main.screen()->availableGeometry();
    // At least 1280 by 800, or the whole available screen when it is smaller.
    EXPECT_GE(main.frameGeometry().width(), std::min(1280, available.width()));
    EXPECT_GE(main.frameGeometry().height(), std::min(800, available.height()));
}

} // namespace
} // namespace zan
