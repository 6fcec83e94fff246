// Edit, Undo and Redo in the editor: each kind of click edit undone with Ctrl+Z gives back the
// picture and the network, undo reaches across Save and Save As, and every view of a network
// follows an undo made in one of them.
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QImage>
#include <QListWidget>
#include <QMessageBox>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/MainWindow.h"
#include "app/SketchPadWindow.h"
#include "SketchWindowTest.h"
#include "files/NetworkFile.h"

namespace zan {
namespace {

class Undo : public SketchWindowTest {
protected:
    std::string Text() {
        int realErrors = 0;
        return WriteNetworkText(w->Network(), w->Settings(), 8, realErrors);
    }
    // The picture in Select Object mode, without the plot cursor, which stays where the user left it.
    QImage Picture() {
        w->ChooseMode(sketchstates::noaction);
        w->viewport()->repaint();
        QApplication::processEvents();
        return w->viewport()->grab().toImage();
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : w, key,
                        modifiers);
        QApplication::processEvents();
    }
    QAction* Action(const char* id) { return main.Command(id); }
    TNode* NodeAt(int x, int y) {
        TNode* found = nullptr;
        w->Network().Hash.ForEachNode([&](TNode& n) {
            if (n.IsDrawnN && n.IsAt(x, y))
                found = &n;
        });
        return found;
    }
    void Plot(int x, int y) {
        main.ChooseMode(sketchstates::nodeplotmode);
        Click(x, y);
        Click(x, y, Qt::RightButton);
    }
};

TEST_F(Undo, EveryKindOfClickEditIsTakenBackByCtrlZ) {
    w->setFocus();
    struct Edit {
        const char* name;
        std::function<void()> run;
    };
    const std::vector<Edit> edits = {
        {"Node Plot", [&] { Plot(120, 80); }},
        {"Node Plot", [&] { Plot(320, 90); }},
        {"Link Plot",
         [&] {
             main.ChooseMode(sketchstates::linkplotmode);
             Click(120, 80);
             Click(320, 90);
         }},
        {"Shape Point Insert",
         [&] {
             main.ChooseMode(sketchstates::linkshapeinsert);
             Click(120, 80);
             Click(320, 90);
             Click(220, 150);
             Click(220, 150, Qt::RightButton);
         }},
        {"Move",
         [&] {
             main.ChooseMode(sketchstates::noaction);
             Click(120, 80);
             Key(Qt::Key_Right, Qt::NoModifier); // the selection's handle moves by the snap step
         }},
        {"Scale x 2", [&] { Action("transform.scaletwo")->trigger(); }},
        {"Transform Undo", [&] { Action("transform.undo")->trigger(); }},
        {"Node Delete",
         [&] {
             main.ChooseMode(sketchstates::nodedeletemode);
             Click(320, 90);
         }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        const std::string before = Text();
        const QImage picture = Picture();
        const std::size_t steps = w->Network().History.Position();
        edit.run();
        const std::string after = Text();
        ASSERT_NE(after, before);
        ASSERT_GT(w->Network().History.Position(), steps);
        EXPECT_TRUE(Action("edit.undo")->isEnabled());
        EXPECT_TRUE(Action("edit.undo")->text().startsWith(QStringLiteral("&Undo ")));
        // Ctrl+Z as often as the edit made steps.
        while (w->Network().History.Position() > steps)
            Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(Text(), before);
        EXPECT_EQ(Picture(), picture);
        // Ctrl+Y brings the edit back.
        while (w->Network().History.CanRedo())
            Key(Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(Text(), after);
    }
    EXPECT_EQ(Action("edit.undo")->text(), QStringLiteral("&Undo Node Delete"));
}

TEST_F(Undo, ReachesAcrossSaveAndSaveAs) {
    QTemporaryDir dir;
    Plot(100, 100);
    ASSERT_TRUE(main.SaveTo(*w, dir.filePath(QStringLiteral("a.dta"))));
    EXPECT_FALSE(w->Network().Modified);
    const std::string saved = Text();
    Plot(200, 100);
    EXPECT_TRUE(w->Network().Modified);
    Action("edit.undo")->trigger();
    EXPECT_FALSE(w->Network().Modified); // back at the saved state
    EXPECT_EQ(Text(), saved);
    Action("edit.undo")->trigger();
    EXPECT_EQ(NodeAt(100, 100), nullptr); // before the save
    EXPECT_TRUE(w->Network().Modified);
    Action("edit.redo")->trigger();
    EXPECT_FALSE(w->Network().Modified);
    ASSERT_TRUE(main.SaveTo(*w, dir.filePath(QStringLiteral("b.dta"))));
    Action("edit.undo")->trigger();
    EXPECT_EQ(NodeAt(100, 100), nullptr);
    EXPECT_TRUE(w->Network().Modified);
}

TEST_F(Undo, AnUndoInOneViewUndoesInAll) {
    const QImage empty = Picture();
    Plot(150, 120);
    TSketchPadWindow* first = w;
    TSketchPadWindow* view = main.NewView();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(&view->Network(), &first->Network());
    w = view;
    w->setFocus();
    Plot(250, 120);
    ASSERT_NE(NodeAt(250, 120), nullptr);
    // The History dock lists the steps and jumps to one.
    Action("edit.history")->trigger();
    auto* list = main.findChild<QListWidget*>(QStringLiteral("HistoryList"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), static_cast<int>(w->Network().History.Count()) + 1);
    list->setCurrentRow(0);
    EXPECT_EQ(w->Network().History.Position(), 0u);
    EXPECT_EQ(NodeAt(150, 120), nullptr);
    EXPECT_EQ(NodeAt(250, 120), nullptr);
    // The other view shows the network as it now is.
    w = first;
    EXPECT_EQ(Picture(), empty) << "the first view still shows the undone nodes";
}

TEST_F(Undo, PreferencesSetTheMemoryOfTheHistory) {
    const int was = main.UndoMemoryMiB;
    main.DialogHook = [was](QDialog& dialog) {
        auto* box = dialog.findChild<QSpinBox*>(QStringLiteral("UndoMemory"));
        EXPECT_NE(box, nullptr);
        if (box != nullptr) {
            EXPECT_EQ(box->value(), was);
            box->setValue(64);
        }
        dialog.accept();
        return dialog.result();
    };
    Action("file.preferences")->trigger();
    EXPECT_EQ(main.UndoMemoryMiB, 64);
    EXPECT_EQ(w->Network().History.Budget(), std::size_t{64} << 20);
    main.SetUndoMemory(was); // the setting is the program's: leave it as it was
}

} // namespace
} // namespace zan
