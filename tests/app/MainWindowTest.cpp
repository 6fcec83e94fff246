/*
 * Drives the application's main frame through its public calls and checks what comes out: menus
 * built from the command tree, status-bar panels, opening, appending, viewing and closing sketch
 * windows, scroll arithmetic, the window limit, recent files kept in settings, timed backups and
 * the About box. Most tests build a TScriptedWindow and read its asked list, whose entries are
 * compared as title and text pairs; several set answer or files before a call that prompts.
 * SmallNetwork saves each test's networks into its own QTemporaryDir. Tests that touch the
 * ZAN7/zanwin settings store clear it before and after, because a second frame must read only what
 * the first one wrote.
 */
#include "app/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QDateTime>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QDialog>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSet>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CommandTree.h"
#include "app/SketchPadWindow.h"
#include "app/ToolDialogs.h"
#include "ScriptedWindow.h"
#include "TestNetworks.h"
#include "files/NetworkFile.h"

namespace zan {
namespace {

// Gathers the menu-bar action texts in bar order so a whole bar can be compared with one vector;
// the mnemonic ampersands stay in the texts.
std::vector<std::string> VisibleMenus(QMainWindow& window) {
    std::vector<std::string> titles;
    for (const QAction* a : window.menuBar()->actions())
        titles.push_back(a->text().toStdString());
    return titles;
}

// Same as VisibleMenus but for one menu's actions, in menu order.
std::vector<std::string> Captions(const QMenu* menu) {
    std::vector<std::string> texts;
    for (const QAction* a : menu->actions())
        texts.push_back(a->text().toStdString());
    return texts;
}

// A saved network of two nodes, at (0, 0) and (x, 100), and a link.
QString SmallNetwork(const QTemporaryDir& dir, const QString& name, int x = 300) {
    // A failed save is only a non-fatal expectation, so the path is still returned and the caller
    // fails later, when it opens the file.
    const QString path = dir.filePath(name);
    EXPECT_TRUE(testing::SaveTwoNodeNetwork(path.toStdString(), x, 100));
    return path;
}

using testing::TScriptedWindow;

// Before any sketch window exists, only File and Help are on the bar. Creating one brings in the
// nine-menu bar, and every command of SketchCommands must then be found by its id with its own
// caption and shortcut.
TEST(MainWindow, MenusFollowTheCommandTreeAndItsWindows) {
    TZanMainWindow window;
    EXPECT_EQ(window.windowTitle().toStdString(), "Zan");
    EXPECT_EQ(qobject_cast<QMdiArea*>(window.centralWidget()), window.MdiArea());

    // Without a sketch window the frame shows its short menu.
    EXPECT_EQ(VisibleMenus(window), (std::vector<std::string>{"&File", "&Help"}));
    const QMenu* frameFile = window.findChild<QMenu*>(QStringLiteral("frame.fileMenu"));
    ASSERT_NE(frameFile, nullptr);
    EXPECT_EQ(Captions(frameFile), (std::vector<std::string>{"&New", "&Open", "&Reopen", "E&xit"}));

    // NewSketchWindow gives null when no window can be made, so the assertion stops the test
    // before any menu is read.
    ASSERT_NE(window.NewSketchWindow(), nullptr);
    EXPECT_EQ(VisibleMenus(window), (std::vector<std::string>{"&File", "&Edit", "&View", "&Modes", "&Tools",
                                                              "&Schema", "&Transform", "&Window", "&Help"}));
    // Every command of the tree is present with its caption and shortcut; what works is enabled,
    // what a later part of the program brings is present and disabled.
    for (const TCommandDef& def : SketchCommands()) {
        // The shortcut is compared with a QKeySequence built from the definition's text, so a
        // definition with an empty shortcut must match an action that has none.
        const QAction* a = window.Command(std::string(def.id));
        ASSERT_NE(a, nullptr) << def.id;
        EXPECT_EQ(a->text().toStdString(), def.caption);
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromUtf8(def.shortcut.data(), def.shortcut.size())));
    }
    // Each case pairs a command id with the enabled state it must have; transform.scale is the
    // only one in this list expected to be disabled.
    struct Case {
        const char* id;
        bool enabled;
    };
    for (const Case& c :
         {Case{"file.open", true}, Case{"file.save", true}, Case{"view.zoom.4", true},
          Case{"transform.trim", true}, Case{"file.append", true}, Case{"tools.calculate", true},
          Case{"schema.styles.nodes", true}, Case{"view.backgrounds.jpeg", true}, Case{"file.plot.pen", true},
          Case{"transform.scale", false}, Case{"mode.nodeplot", true}, Case{"mode.polygoninsert", true}}) {
        // These lookups are not null-checked, so each id must be one of SketchCommands, whose
        // presence the loop above asserts.
        EXPECT_EQ(window.Command(c.id)->isEnabled(), c.enabled) << c.id;
    }
    EXPECT_EQ(window.Command("file.open")->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    EXPECT_EQ(window.Command("mode.nodeplot")->shortcut(), QKeySequence(QStringLiteral("H")));
}

// Panels are indexed from 0: panel 1 shows the snap distance and panel 2 the zoom ratio. All six
// widths are checked in pixels.
TEST(MainWindow, StatusBarHasSixPanelsShowingSnapAndZoom) {
    TZanMainWindow window;
    TSketchPadWindow* sketch = window.NewSketchWindow();
    ASSERT_NE(sketch, nullptr);
    const int widths[] = {180, 40, 40, 70, 140, 50};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(window.StatusPanel(i)->width(), widths[i]) << i;
    EXPECT_EQ(window.StatusPanel(1)->text(), QStringLiteral("1"));
    EXPECT_EQ(window.StatusPanel(2)->text(), QStringLiteral("1:1"));
    // Triggering zoom.4 sets ZoomState to 4, shows 1:24 in panel 2 and leaves that action checked.
    window.Command("view.zoom.4")->trigger();
    EXPECT_EQ(window.StatusPanel(2)->text(), QStringLiteral("1:24"));
    EXPECT_EQ(sketch->Settings().ZoomState, 4);
    EXPECT_TRUE(window.Command("view.zoom.4")->isChecked());
    // Plus, typed into the sketch, steps the zoom from 1:24 to 1:18. A digit key then sets the
    // snap distance, here 7, which is read back from both the frame and panel 1.
    QTest::keyClick(sketch, Qt::Key_Plus);
    EXPECT_EQ(window.StatusPanel(2)->text(), QStringLiteral("1:18"));
    QTest::keyClick(sketch, Qt::Key_7);
    EXPECT_EQ(window.SnapDistance(), 7);
    EXPECT_EQ(window.StatusPanel(1)->text(), QStringLiteral("7"));
}

TEST(MainWindow, CommandLineFileTakesTheFirstWindowAndOpenReplacesOnlyAnUntouchedOne) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = SmallNetwork(dir, QStringLiteral("first.dta"));
    const QString second = SmallNetwork(dir, QStringLiteral("second.dta"));
    TScriptedWindow s;
    s.window.NewSketchWindow();
    // The first window is still empty, so it takes the command-line file instead of a new window
    // being made. Its title is the file name without the folder.
    s.window.OpenCommandLineFile(first);
    ASSERT_EQ(s.window.SketchWindows().size(), 1);
    EXPECT_EQ(s.window.SketchWindows().front()->CurrentName, first);
    EXPECT_EQ(s.window.SketchWindows().front()->windowTitle(), QStringLiteral("first.dta"));

    // A missing command-line file is ignored.
    s.window.OpenCommandLineFile(dir.filePath(QStringLiteral("missing.dta")));
    EXPECT_EQ(s.window.SketchWindows().size(), 1);

    // Opening another file keeps the window that holds a network.
    s.window.OpenFiles({second});
    // second.dta gets a new window because the first one now holds a network, which makes 2.
    ASSERT_EQ(s.window.SketchWindows().size(), 2);
    // A new untouched window gives way; a touched one stays.
    s.window.NewSketchWindow();
    // Two more windows make 4. Only the later one is touched, by renaming a class, so opening
    // first.dta again must replace the untouched one: the count stays 4 instead of 5, the touched
    // window survives, and no question is asked.
    TSketchPadWindow* touched = s.window.NewSketchWindow();
    touched->Network().NodeDef.Classs[1].ename = "Zone";
    s.window.OpenFiles({first});
    QApplication::processEvents();
    EXPECT_EQ(s.window.SketchWindows().size(), 4);
    EXPECT_TRUE(s.window.SketchWindows().contains(touched));
    EXPECT_TRUE(s.asked.empty());
}

TEST(MainWindow, UnreadableFileShowsTheReadMessageAndClosesItsWindow) {
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("bad.dta"));
    {
        // The text cannot parse as a network. The inner block destroys the QFile, which closes and
        // flushes it before the read.
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a network\r\n");
    }
    TScriptedWindow s;
    // OpenFiles returns the windows it opened, here none. After queued events run, the failed
    // window is gone and exactly one message, the read error with its closing text, was asked.
    EXPECT_TRUE(s.window.OpenFiles({bad}).isEmpty());
    QApplication::processEvents();
    EXPECT_TRUE(s.window.SketchWindows().isEmpty());
    ASSERT_EQ(s.asked.size(), 1u);
    EXPECT_EQ(s.asked[0].first, QStringLiteral("Network Read Error 1"));
    EXPECT_EQ(s.asked[0].second, QStringLiteral("Network will be closed."));
}

// A modified window asks before closing. With answer set to Cancel, close returns false and the
// window stays.
TEST(MainWindow, ClosingAModifiedWindowAsksAndKeepsItOnCancel) {
    QTemporaryDir dir;
    const QString file = SmallNetwork(dir, QStringLiteral("roads.dta"));
    TScriptedWindow s;
    s.window.OpenFiles({file});
    TSketchPadWindow* w = s.window.SketchWindows().front();
    // Modified is set directly, so no edit is needed to make the close ask.
    w->Network().Modified = true;

    s.answer = QMessageBox::Cancel;
    // The sketch's parent is its MDI sub-window, and closing that is what triggers the question.
    EXPECT_FALSE(w->parentWidget()->close());
    ASSERT_EQ(s.asked.size(), 1u);
    EXPECT_EQ(s.asked[0].first, QStringLiteral("Close: roads.dta"));
    EXPECT_EQ(s.asked[0].second, QStringLiteral("Do you want to save?"));
    EXPECT_EQ(s.window.SketchWindows().size(), 1);

    // The frame does not close while a window stays open.
    s.window.show();
    // While a sketch window stays open, closing the frame fails too and the frame remains visible.
    s.window.close();
    EXPECT_TRUE(s.window.isVisible());
    EXPECT_EQ(s.window.SketchWindows().size(), 1);

    // Yes saves and closes; the file holds the change.
    s.answer = QMessageBox::Yes;
    // A node is inserted straight into the hash so the saved file must differ: the 2 saved nodes
    // plus this one give PointCount 3 after rereading.
    THashEntry* cell = nullptr;
    w->Network().Hash.InsertNode(50, 50, 0, true, cell);
    EXPECT_TRUE(w->parentWidget()->close());
    QApplication::processEvents();
    EXPECT_TRUE(s.window.SketchWindows().isEmpty());
    TNetwork reread;
    TWindowSettings settings;
    // Rereading from disk shows that the save happened, not just the close.
    ASSERT_EQ(OpenNetworkFile(file.toStdString(), reread, settings).code, kFileOK);
    EXPECT_EQ(reread.Hash.PointCount(), 3);
}

TEST(MainWindow, NoDiscardsAndAFailedSaveKeepsTheWindow) {
    QTemporaryDir dir;
    TScriptedWindow s;
    TSketchPadWindow* unnamed = s.window.NewSketchWindow();
    unnamed->Network().Modified = true;
    // Yes on a never-saved network asks for a name; a name in a missing folder fails to save.
    s.answer = QMessageBox::Yes;
    s.files = {dir.filePath(QStringLiteral("no/such/folder/net.dta"))};
    EXPECT_FALSE(unnamed->parentWidget()->close());
    ASSERT_GE(s.asked.size(), 2u);
    EXPECT_EQ(s.asked.back().first, QStringLiteral("Cannot Write File"));
    EXPECT_TRUE(unnamed->Network().Modified);
    // No discards.
    s.answer = QMessageBox::No;
    // No closes without saving, so close succeeds even though Modified is still true.
    EXPECT_TRUE(unnamed->parentWidget()->close());
}

TEST(MainWindow, ViewsShareTheNetworkAndCopyTheSettings) {
    QTemporaryDir dir;
    const QString file = SmallNetwork(dir, QStringLiteral("city.dta"));
    TScriptedWindow s;
    TSketchPadWindow* base = s.window.OpenFiles({file}).front();
    base->SetZoomState(11);
    TSketchPadWindow* view = s.window.NewView();
    ASSERT_NE(view, nullptr);
    // Both windows hold the same network object, checked by address. The zoom, by contrast, was
    // copied when the view was created.
    EXPECT_EQ(&view->Network(), &base->Network());
    EXPECT_EQ(view->Settings().ZoomState, 11);
    EXPECT_TRUE(view->windowTitle().endsWith(QStringLiteral("city.dta")));
    view->SetZoomState(13);
    EXPECT_EQ(base->Settings().ZoomState, 11); // the settings are the view's own
}

// The window has to be shown and exposed so that a viewport repaint fills Picture.
TEST(MainWindow, SketchWindowPaintsTheNetwork) {
    QTemporaryDir dir;
    const QString file = SmallNetwork(dir, QStringLiteral("paint.dta"), 200);
    TScriptedWindow s;
    s.window.show();
    TSketchPadWindow* w = s.window.OpenFiles({file}).front();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    w->SetZoomState(kDefaultZoomState);
    // repaint paints at once, unlike update, so Picture is current on the next line.
    w->viewport()->repaint();
    const QImage& picture = w->Picture();
    ASSERT_FALSE(picture.isNull());
    // Node A at plane (0, 0) is at pixel (10, 10); B at (200, 100) at (210, 110); the link between.
    EXPECT_EQ(picture.pixel(10, 10), qRgb(0, 0, 0));
    EXPECT_EQ(picture.pixel(210, 110), qRgb(0, 0, 0));
    // The link's midpoint is ((10 + 210) / 2, (10 + 110) / 2) = (110, 60). It is expected blue,
    // while the nodes are black.
    EXPECT_EQ(picture.pixel(110, 60), qRgb(0, 0, 255));
}

TEST(MainWindow, AppendAddsTheElementsToEveryViewAndMarksTheNetworkModified) {
    QTemporaryDir dir;
    const QString base = SmallNetwork(dir, QStringLiteral("base.dta"));
    const QString more = SmallNetwork(dir, QStringLiteral("more.dta"), 900);
    TScriptedWindow s;
    TSketchPadWindow* w = s.window.OpenFiles({base}).front();
    s.window.NewView();
    // The base's sub-window is made active again before Append, after NewView.
    s.window.MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
    s.answer = QMessageBox::No; // keep the window's own system attribute values
    s.files = {more};
    // more.dta's two nodes join base's two, giving 4. XMax grows to 900, the appended node's x,
    // and the first question asked is about system attributes.
    EXPECT_TRUE(s.window.Append(*w));
    EXPECT_EQ(s.asked.front().first, QStringLiteral("System Attribute Disposition"));
    EXPECT_EQ(w->Network().Hash.PointCount(), 4);
    EXPECT_TRUE(w->Network().Modified);
    EXPECT_EQ(w->Settings().XMax, 900);
    // Choosing no file ends the command.
    s.files.clear();
    EXPECT_FALSE(s.window.Append(*w));
    EXPECT_EQ(w->Network().Hash.PointCount(), 4);
}

TEST(MainWindow, StatusBarDoubleClickOpensSnapThenCoordinatesInAPlotMode) {
    TScriptedWindow s;
    s.window.show();
    TSketchPadWindow* w = s.window.NewSketchWindow();
    std::vector<QString> opened;
    // Every 10 ms the timer rejects whatever modal dialog is open and records its title, so each
    // double-click's dialogs are listed in the order they opened.
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            opened.push_back(dialog->windowTitle());
            dialog->reject();
        }
    });
    closer.start();
    QStatusBar* bar = s.window.statusBar();
    struct Case {
        int x;
        int mode;
        std::vector<QString> dialogs;
    };
    // At x 150, mode 1 opens Snap and then Coordinates, and mode 0 opens Snap alone. At x 50 only
    // Coordinates opens, and at x 300 nothing opens.
    const Case cases[] = {
        {150, 1, {QStringLiteral("Snap"), QStringLiteral("Coordinates")}},
        {150, 0, {QStringLiteral("Snap")}},
        {50, 1, {QStringLiteral("Coordinates")}},
        {300, 1, {}},
    };
    for (const Case& c : cases) {
        opened.clear();
        // The integer mode is cast to sketchstates before it is chosen.
        w->ChooseMode(static_cast<sketchstates>(c.mode));
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(c.x, 5));
        QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(c.x, 5));
        EXPECT_EQ(opened, c.dialogs) << c.x << " mode " << c.mode;
    }
}

// At 1:1 HorzRange is 3020 and equals the bar maximum. Scrolling to 1000 sets both HorzPosition
// and horzbarpos.
TEST(MainWindow, ScrollBarsFollowTheViewportArithmetic) {
    QTemporaryDir dir;
    const QString file = SmallNetwork(dir, QStringLiteral("wide.dta"), 3000);
    TScriptedWindow s;
    s.window.show();
    TSketchPadWindow* w = s.window.OpenFiles({file}).front();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    w->SetZoomState(kDefaultZoomState);
    EXPECT_EQ(w->horizontalScrollBar()->maximum(), w->Settings().HorzRange);
    EXPECT_EQ(w->Settings().HorzRange, 3020); // (3000 - 0 + 20) pixels at 1:1
    w->horizontalScrollBar()->setValue(1000);
    EXPECT_EQ(w->Settings().HorzPosition, 1000);
    EXPECT_EQ(w->Settings().horzbarpos, 1000);
    w->SetZoomState(11); // 1:2: the plane point at the top left stays there
    // Halving the scale halves the numbers: 1000 / 2 = 500 for the position and 3020 / 2 = 1510
    // for the maximum. Home then returns the scroll to 0.
    EXPECT_EQ(w->Settings().HorzPosition, 500);
    EXPECT_EQ(w->horizontalScrollBar()->value(), 500);
    EXPECT_EQ(w->horizontalScrollBar()->maximum(), 1510);
    QTest::keyClick(w, Qt::Key_Home);
    EXPECT_EQ(w->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(w->Settings().HorzPosition, 0);
}

TEST(MainWindow, WindowLimitHoldsOnEveryPathThatCreatesOne) {
    TScriptedWindow s;
    // Each window is marked modified so that no later creation can replace it. At the limit,
    // NewSketchWindow, NewView and OpenFiles all give nothing, and the count stays at
    // kMaxSketchWindows.
    for (int i = 0; i < kMaxSketchWindows; ++i) {
        TSketchPadWindow* w = s.window.NewSketchWindow();
        ASSERT_NE(w, nullptr) << i;
        w->Network().Modified = true; // a touched window stays when the next one comes
    }
    EXPECT_EQ(s.window.NewSketchWindow(), nullptr);
    EXPECT_EQ(s.window.NewView(), nullptr);
    QTemporaryDir dir;
    EXPECT_TRUE(s.window.OpenFiles({SmallNetwork(dir, QStringLiteral("x.dta"))}).isEmpty());
    EXPECT_EQ(s.window.SketchWindows().size(), kMaxSketchWindows);
    ASSERT_FALSE(s.asked.empty());
    // The last message text has to contain 100.
    EXPECT_TRUE(s.asked.back().second.contains(QStringLiteral("100")));
}

// The recent files live in the user's settings; these tests run with Qt's test locations.
void ClearRecentFiles() {
    // Clears the whole ZAN7/zanwin store, not just the recent list. The sync writes the change out
    // before the next frame is built.
    QSettings settings(QStringLiteral("ZAN7"), QStringLiteral("zanwin"));
    settings.clear();
    settings.sync();
}

// A first frame, in its own scope, opens a file, changes zoom, cursor, backup and snap, then
// closes, which records them. A second frame must list one recent entry and restore all four
// values on reopen.
TEST(MainWindow, RecentFilesSurviveARestartWithTheirWindowSettings) {
    ClearRecentFiles();
    QTemporaryDir dir;
    const QString file = SmallNetwork(dir, QStringLiteral("recent.dta"));
    {
        TScriptedWindow s;
        TSketchPadWindow* w = s.window.OpenFiles({file}).front();
        w->SetZoomState(11);
        w->Settings().DarkCursor = true;
        w->AutoBackup = false;
        s.window.setsnap(25);
        s.window.show();
        s.window.close(); // the frame records every open window
        // The close succeeds because no window is modified, so the frame hides.
        EXPECT_FALSE(s.window.isVisible());
    }
    // This frame is built after the first one is destroyed, so the settings store is all the two
    // share.
    TScriptedWindow again;
    ASSERT_EQ(again.window.RecentFiles().Count(), 1);
    EXPECT_EQ(again.window.RecentFiles().Entry(1)->Name, file.toStdString());
    auto* reopen = again.window.findChild<QMenu*>(QStringLiteral("frame.file.reopen"));
    ASSERT_NE(reopen, nullptr);
    ASSERT_EQ(reopen->actions().size(), 1);
    // The caption is the ampersand-numbered index, two spaces, then the full path.
    EXPECT_EQ(reopen->actions().front()->text(), QStringLiteral("&1  ") + file);
    reopen->actions().front()->trigger();
    ASSERT_EQ(again.window.SketchWindows().size(), 1);
    TSketchPadWindow* w = again.window.SketchWindows().front();
    EXPECT_EQ(w->Settings().ZoomState, 11);
    EXPECT_TRUE(w->Settings().DarkCursor);
    EXPECT_FALSE(w->AutoBackup);
    EXPECT_EQ(again.window.SnapDistance(), 25);
    ClearRecentFiles();
}

// Each malformed preference string is stored beside a valid file1 entry and entry 1 is reopened.
// The window must still open with zoom within 1..18, position within 0..HorzRange and snap within
// 1..1000.
TEST(MainWindow, CorruptedStoredPreferenceStringsAreIgnoredFieldByField) {
    ClearRecentFiles();
    QTemporaryDir dir;
    const QString file = SmallNetwork(dir, QStringLiteral("stored.dta"));
    const char* garbage[] = {"", "abc", "99,x,,-5,1e9,0,400,", "0,0,0,0,0,0,0,7,7,7,7,7,7,7,7,7,7,7,7",
                             "13,1,1,999999999,-999999999,5000,27,-1,-1,-1,-1,1,"};
    for (const char* text : garbage) {
        {
            // The QSettings is scoped so its destructor writes the values out before the frame
            // reads them. The stray file7 entry is expected not to be counted.
            QSettings settings(QStringLiteral("ZAN7"), QStringLiteral("zanwin"));
            settings.beginGroup(QStringLiteral("ClosedFiles"));
            settings.setValue(QStringLiteral("file1"), file);
            settings.setValue(QStringLiteral("filepref1"), QString::fromLatin1(text));
            settings.setValue(QStringLiteral("file7"), QStringLiteral("ignored.dta"));
        }
        TScriptedWindow s;
        ASSERT_EQ(s.window.RecentFiles().Count(), 1) << text;
        s.window.Reopen(1);
        ASSERT_EQ(s.window.SketchWindows().size(), 1) << text;
        const TWindowSettings& w = s.window.SketchWindows().front()->Settings();
        EXPECT_GE(w.ZoomState, 1) << text;
        EXPECT_LE(w.ZoomState, 18) << text;
        EXPECT_GE(w.HorzPosition, 0) << text;
        EXPECT_LE(w.HorzPosition, w.HorzRange) << text;
        EXPECT_GE(s.window.SnapDistance(), 1) << text;
        EXPECT_LE(s.window.SnapDistance(), 1000) << text;
    }
    ClearRecentFiles();
}

TEST(MainWindow, BackupWritesTheTildeFileAndLeavesTheWindowModified) {
    QTemporaryDir dir;
    const QString file = SmallNetwork(dir, QStringLiteral("city.dta"));
    TScriptedWindow s;
    TSketchPadWindow* w = s.window.OpenFiles({file}).front();
    const QString backup = dir.filePath(QStringLiteral("city.dt~"));
    // BackupTick writes the .dt~ copy only for a modified window whose createtime is at least 15
    // minutes old.
    s.window.BackupTick(); // not modified: nothing
    EXPECT_FALSE(QFileInfo::exists(backup));
    w->Network().Modified = true;
    s.window.BackupTick(); // modified but younger than 15 minutes: nothing
    EXPECT_FALSE(QFileInfo::exists(backup));
    // 901 s is one second past 15 × 60 = 900.
    const QDateTime created = QDateTime::currentDateTime().addSecs(-901);
    w->createtime = created;
    s.window.BackupTick();
    ASSERT_TRUE(QFileInfo::exists(backup));
    // The backup leaves Modified, createtime and CurrentName as they were, so the real file still
    // needs saving.
    EXPECT_TRUE(w->Network().Modified);
    EXPECT_EQ(w->createtime, created);
    EXPECT_EQ(w->CurrentName, file);
    TNetwork copy;
    TWindowSettings settings;
    // The backup must read back as a valid network file.
    EXPECT_EQ(OpenNetworkFile(backup.toStdString(), copy, settings).code, kFileOK);
    // Closing still asks.
    s.answer = QMessageBox::Cancel;
    EXPECT_FALSE(w->parentWidget()->close());
    EXPECT_EQ(s.asked.back().second, QStringLiteral("Do you want to save?"));
}

TEST(MainWindow, BusyKeepsWindowsAndClosingABaseClosesItsViews) {
    QTemporaryDir dir;
    TScriptedWindow s;
    TSketchPadWindow* base = s.window.OpenFiles({SmallNetwork(dir, QStringLiteral("b.dta"))}).front();
    s.window.NewView();
    // The base is made active again so that the second NewView also views b.dta, which is why its
    // title reads View 2.
    s.window.MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(base->parentWidget()));
    TSketchPadWindow* second = s.window.NewView();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->windowTitle(), QStringLiteral("View 2 of b.dta"));
    ASSERT_EQ(s.window.SketchWindows().size(), 3);
    s.window.Busy = true;
    // While Busy is set, closing is refused with the Calculate message. Once it is cleared,
    // closing the base also removes both views, leaving no windows.
    EXPECT_FALSE(base->parentWidget()->close());
    ASSERT_FALSE(s.asked.empty());
    EXPECT_EQ(s.asked.back().first, QStringLiteral("Calculate"));
    EXPECT_EQ(s.asked.back().second, QStringLiteral("Stop Calculate before closing."));
    s.window.Busy = false;
    EXPECT_TRUE(base->parentWidget()->close());
    QApplication::processEvents();
    EXPECT_TRUE(s.window.SketchWindows().isEmpty());
}

TEST(MainWindow, ShownWindowRendersMenuBarAndMdiBackground) {
    TZanMainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QImage image = window.grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), window.size());
    QMdiArea* mdi = window.MdiArea();
    // mapTo turns the area's centre into frame coordinates so it can index the grabbed image.
    const QPoint centre = mdi->mapTo(&window, mdi->rect().center());
    EXPECT_EQ(image.pixel(centre), mdi->background().color().rgb());
    const QRect bar = window.menuBar()->geometry();
    ASSERT_GT(bar.height(), 0);
    QSet<QRgb> colours;
    for (int y = bar.top(); y <= bar.bottom(); ++y) {
        for (int x = bar.left(); x <= bar.right(); ++x)
            colours.insert(image.pixel(x, y));
    }
    // More than one colour inside the bar shows that its texts were drawn over the background.
    EXPECT_GT(colours.size(), 1);
}

// Keys typed into the shown window, as a user would reach a menu item with the keyboard.
TEST(MainWindow, ExitFromFileMenuClosesTheWindow) {
    // Alt+F opens File and X picks E&xit by its mnemonic, after which the frame hides.
    TZanMainWindow window;
    window.show();
    window.activateWindow();
    // Keys are delivered to the active window, so the test waits for activation first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QTest::keyClick(&window, Qt::Key_F, Qt::AltModifier);
    QMenu* fileMenu = window.findChild<QMenu*>(QStringLiteral("frame.fileMenu"));
    ASSERT_NE(fileMenu, nullptr);
    // qWaitFor processes events while polling, which gives the popup time to show.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fileMenu->isVisible(); }));
    QTest::keyClick(fileMenu, Qt::Key_X);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }));
}

TEST(MainWindow, AboutBoxShowsProgramAndVersionAndSwapsItsPicture) {
    TZanMainWindow window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QString title, name, version, close;
    int before = -1, after = -1;
    // The hook is given the About dialog. It reads the labels, clicks the picture once, presses
    // Close and returns the dialog's result.
    window.DialogHook = [&](QDialog& dialog) {
        title = dialog.windowTitle();
        name = dialog.findChild<QLabel*>(QStringLiteral("aboutName"))->text();
        version = dialog.findChild<QLabel*>(QStringLiteral("aboutVersion"))->text();
        auto* button = dialog.findChild<QPushButton*>(QStringLiteral("aboutClose"));
        close = button->text();
        auto* about = qobject_cast<TAboutBox*>(&dialog);
        before = about->Picture();
        QTest::mouseClick(dialog.findChild<QLabel*>(QStringLiteral("aboutPicture")), Qt::LeftButton);
        after = about->Picture();
        button->click();
        return dialog.result();
    };
    QTest::keyClick(&window, Qt::Key_H, Qt::AltModifier);
    QMenu* helpMenu = window.findChild<QMenu*>(QStringLiteral("frame.helpMenu"));
    ASSERT_NE(helpMenu, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return helpMenu->isVisible(); }));
    QTest::keyClick(helpMenu, Qt::Key_A);
    // A non-empty title shows that the hook has run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !title.isEmpty(); }));

    EXPECT_EQ(title.toStdString(), "About Zan");
    EXPECT_EQ(name.toStdString(), "Zan");
    // The version in four parts after the build's word size.
    QString four = QStringLiteral(ZAN_VERSION);
    while (four.count(QLatin1Char('.')) < 3)
        four += QStringLiteral(".0");
    // sizeof(void*) * 8 gives 64 on a 64-bit build, and the expected text ends with a newline.
    EXPECT_EQ(version, QStringLiteral("Version: %1-bit  %2\n").arg(sizeof(void*) * 8).arg(four));
    EXPECT_EQ(close.toStdString(), "Close");
    EXPECT_EQ(before, 0);
    EXPECT_EQ(after, 1);
}

} // namespace
} // namespace zan
