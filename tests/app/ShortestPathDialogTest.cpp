// The "Mark Shortest Path" dialog and its status window, driven headless: pages by the schema, the
// maximum distance check, a run that marks, a run stopped from its status window with "Go" and OK
// disabled meanwhile, "Set Search for Mark", and the menu command marking the network modified.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "ScriptedWindow.h"
#include "analysis/ShortestPath.h"
#include "app/ShortestPathDialog.h"
#include "app/SketchPadWindow.h"
#include "model/Network.h"

namespace zan {
namespace {

// Three stops A -2- B -3- C on roads whose cost is their attribute LEN; a stop's attribute 1 takes
// the result and a road's integer attribute 2 the mark.
class PathDialog : public ::testing::Test {
protected:
    void SetUp() override {
        w = s.window.NewSketchWindow();
        ASSERT_NE(w, nullptr);
        TNetwork& net = w->Network();
        net.NodeDef.TypeOf(1).ename = "Stop";
        net.NodeDef.TypeOf(1).atcount = 1;
        net.NodeDef.TypeOf(1).EnsureAttribute(1).atname = "Time";
        net.LinkDef.TypeOf(1).ename = "Road";
        net.LinkDef.TypeOf(1).atcount = 2;
        net.LinkDef.TypeOf(1).EnsureAttribute(1).SetAlias("len");
        net.LinkDef.TypeOf(1).EnsureAttribute(1).atname = "Length";
        net.LinkDef.TypeOf(1).EnsureAttribute(2).aformat = 'I';
        net.LinkDef.TypeOf(1).EnsureAttribute(2).atname = "Mark";
        w->Settings().wd.linkcriterion[1] = "LEN";
        net.InitialNode.NType = 1;
        net.InitialLink.LType = 1;
        THashEntry* cell = nullptr;
        for (const char* name : {"A", "B", "C"}) {
            TNode* n = net.Hash.InsertNode(static_cast<int>(nodes.size()) * 100, 0, 1, true, cell);
            n->alabel = name;
            nodes.push_back(n);
        }
        for (int i = 0; i < 2; ++i) {
            TLink* l1 = nullptr;
            TLink* l2 = nullptr;
            TLinkValues* link = net.Hash.InsertLink(*nodes[static_cast<std::size_t>(i)],
                                                    *nodes[static_cast<std::size_t>(i) + 1], l1, l2, 2, true);
            link->LValue[0] = i == 0 ? 2 : 3;
            links.push_back(link);
        }
    }
    template <class T> T* Field(QDialog& dialog, const char* name) {
        T* field = dialog.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(field, nullptr) << name;
        return field;
    }

    testing::TScriptedWindow s;
    TSketchPadWindow* w = nullptr;
    std::vector<TNode*> nodes;
    std::vector<TLinkValues*> links;
};

TEST_F(PathDialog, RunsMarksAndStopsFromItsStatusWindow) {
    TShortestPathDB dialog(w->Network(), w->Settings());
    std::vector<QString> warnings;
    dialog.Warn = [&](const QString& caption, const QString& text) {
        warnings.push_back(caption + ": " + text);
    };
    // Pages for the schema: one row per named type.
    auto* pages = dialog.findChild<QTabWidget*>();
    ASSERT_NE(pages, nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(pages->isTabVisible(i)) << i;
    Field<QComboBox>(dialog, "LinkAttribute1")->setCurrentIndex(2);
    Field<QComboBox>(dialog, "NodeAttribute1")->setCurrentIndex(1);
    EXPECT_EQ(Field<QComboBox>(dialog, "LinkAttribute1")->currentText(), QStringLiteral("Mark"));

    // A maximum distance that is not a number: the warning, and nothing runs.
    Field<QLineEdit>(dialog, "StartName1")->setText(QStringLiteral("A"));
    Field<QSpinBox>(dialog, "LinkMark1")->setValue(7);
    Field<QLineEdit>(dialog, "MaxDistance")->setText(QStringLiteral("far"));
    EXPECT_FALSE(dialog.Go());
    EXPECT_EQ(warnings,
              std::vector<QString>{QStringLiteral("Mark Shortest Paths: Error in maximum distance.")});
    EXPECT_TRUE(Field<QLineEdit>(dialog, "MaxDistance")->styleSheet().contains(QStringLiteral("red")));
    EXPECT_EQ(dialog.Status(), nullptr);

    // A run: distances into the stops, the mark into the roads, "Done." and "OK" at the end.
    Field<QLineEdit>(dialog, "MaxDistance")->setText(QStringLiteral("2*50"));
    ASSERT_TRUE(dialog.Go());
    EXPECT_EQ(nodes[2]->NValue[0], 5);
    EXPECT_EQ(links[1]->LValue[1], 7);
    EXPECT_EQ(w->Settings().Display.MarkMaxDistance, 100);
    ASSERT_NE(dialog.Status(), nullptr);
    EXPECT_EQ(dialog.Status()->Text(), QStringLiteral("Done."));
    EXPECT_EQ(dialog.Status()->Button()->text(), QStringLiteral("OK"));
    EXPECT_EQ(dialog.Status()->Progress(), QStringLiteral("3 nodes final"));

    // Stopped from the status window: "Go" and OK are disabled while it runs, nothing is marked.
    Field<QSpinBox>(dialog, "LinkMark1")->setValue(9);
    bool disabledWhileRunning = false;
    QTimer::singleShot(0, &dialog, [&] {
        disabledWhileRunning = !Field<QPushButton>(dialog, "Go")->isEnabled();
        dialog.Status()->Button()->click();
    });
    EXPECT_FALSE(dialog.Go());
    EXPECT_TRUE(disabledWhileRunning);
    EXPECT_TRUE(Field<QPushButton>(dialog, "Go")->isEnabled());
    EXPECT_EQ(links[1]->LValue[1], 0);                                  // the initialisation's zero, no mark
    EXPECT_EQ(dialog.Status()->Button()->text(), QStringLiteral("OK")); // the window closes with it

    // No starting node.
    Field<QLineEdit>(dialog, "StartName1")->setText(QStringLiteral("NOWHERE"));
    EXPECT_FALSE(dialog.Go());
    EXPECT_EQ(warnings.back(), QStringLiteral("Mark Shortest Paths: Starting node not found."));

    // Set Search for Mark: the roads' mark attribute is searched for the first group's value.
    Field<QLineEdit>(dialog, "StartName1")->setText(QStringLiteral("A"));
    dialog.SetSearchForMark();
    const TAttrib* mark = w->Network().LinkDef.TypeOf(1).Attribute(2);
    EXPECT_TRUE(mark->rangeset);
    EXPECT_EQ(mark->brange, 9);
    EXPECT_EQ(mark->trange, 9);
    EXPECT_FALSE(w->Network().LinkDef.TypeOf(1).Attribute(1)->rangeset);
}

TEST_F(PathDialog, ADoubleClickOnAStartFieldListsMoreStartingNodes) {
    TShortestPathDB dialog(w->Network(), w->Settings());
    QTimer fill;
    fill.setInterval(10);
    QObject::connect(&fill, &QTimer::timeout, [&] {
        auto* list = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (list == nullptr)
            return;
        fill.stop();
        list->findChild<QPlainTextEdit*>(QStringLiteral("MoreNames"))
            ->setPlainText(QStringLiteral("B\n\n  C \n"));
        list->accept();
    });
    fill.start();
    QTest::mouseDClick(Field<QLineEdit>(dialog, "StartName2"), Qt::LeftButton);
    Field<QLineEdit>(dialog, "StartName1")->setText(QStringLiteral("A"));
    Field<QSpinBox>(dialog, "LinkMark2")->setValue(2);
    Field<QRadioButton>(dialog, "MarkByValue")->setChecked(true);
    Field<QComboBox>(dialog, "NodeAttribute1")->setCurrentIndex(1);
    ASSERT_TRUE(dialog.Go());
    EXPECT_EQ(w->Settings().Display.ShortestPathNameList[2], (std::vector<std::string>{"", "B", "C"}));
    // B and C start group 2: they carry its mark; A is group 1's.
    EXPECT_EQ(nodes[0]->NValue[0], 1);
    EXPECT_EQ(nodes[1]->NValue[0], 2);
    EXPECT_EQ(nodes[2]->NValue[0], 2);
}

TEST_F(PathDialog, PagesHideWithoutTypesAndTheMenuCommandMarksTheNetworkModified) {
    {
        TNetwork empty;
        TWindowSettings window;
        TShortestPathDB dialog(empty, window);
        auto* pages = dialog.findChild<QTabWidget*>();
        ASSERT_NE(pages, nullptr);
        EXPECT_TRUE(pages->isTabVisible(0));
        for (int i = 1; i < 4; ++i)
            EXPECT_FALSE(pages->isTabVisible(i)) << i;
    }
    w->Network().Modified = false;
    s.window.DialogHook = [&](QDialog& dialog) {
        Field<QLineEdit>(dialog, "StartName1")->setText(QStringLiteral("C"));
        Field<QComboBox>(dialog, "NodeAttribute1")->setCurrentIndex(1);
        Field<QPushButton>(dialog, "Go")->click();
        EXPECT_TRUE(s.window.Busy); // no window closes under a run
        dialog.accept();
        return dialog.result();
    };
    ASSERT_TRUE(s.window.Command("tools.shortestpath")->isEnabled());
    s.window.Command("tools.shortestpath")->trigger();
    EXPECT_EQ(nodes[0]->NValue[0], 5);
    EXPECT_TRUE(w->Network().Modified);
    EXPECT_FALSE(s.window.Busy);
    EXPECT_EQ(w->Settings().Display.ShortestPathNameList[1].front(), "C");
}

} // namespace
} // namespace zan
