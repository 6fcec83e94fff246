// The Labels and Widths toolbars and the style menus on the sample town: each runs its dialog on
// the active window, writes back on OK, marks the network modified and repaints; entity styles
// reach every view of the network, window settings only the window's own.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "SampleWindowTest.h"

#include "app/LabelDialogs.h"
#include "app/MainWindow.h"
#include "app/SketchPadWindow.h"
#include "app/StyleDialogs.h"
#include "app/WidthDialogs.h"
#include "display/Labels.h"
#include "model/Network.h"

namespace zan {
namespace {

class DisplayCommands : public SampleWindowTest {
protected:
    void Press(const char* hint) {
        auto* button = main.findChild<QAction*>(QStringLiteral("button ") + QString::fromLatin1(hint));
        ASSERT_NE(button, nullptr) << hint;
        ASSERT_TRUE(button->isEnabled()) << hint;
        button->trigger();
    }
    // Answers every dialog by `answer`, then OK as the dialog's own button does.
    template <class F> void Answer(F answer) {
        main.DialogHook = [answer](QDialog& dialog) {
            answer(dialog);
            dialog.accept();
            return dialog.result();
        };
    }
};

TEST_F(DisplayCommands, LabelButtonsEditTheWindowsLabels) {
    // Node Labels: type 1's first line becomes the name, through the nested Select Label.
    Answer([](QDialog& dialog) {
        if (auto* labels = qobject_cast<TEntityLabelsDB*>(&dialog)) {
            ASSERT_TRUE(labels->SelectType(1));
            labels->ChooseCode(0); // line 1
        } else if (auto* select = qobject_cast<TSelectLabelDB*>(&dialog)) {
            ASSERT_TRUE(select->SelectCode(kLabelName));
        }
    });
    Press("Node Labels");
    EXPECT_EQ(w->Settings().Labels.labelnodes[1][0], kLabelName);
    EXPECT_TRUE(w->Settings().Labels.NodeLabelsThere[1]);
    EXPECT_TRUE(w->Network().Modified);
    EXPECT_GT(w->Settings().nodelabelxright, 0) << "the reach of the new labels is known at once";

    // Format: rotated link labels.
    Answer([](QDialog& dialog) {
        auto* rotate = dialog.findChild<QCheckBox*>(QStringLiteral("RotateCB"));
        ASSERT_NE(rotate, nullptr);
        rotate->setChecked(true);
    });
    Press("Format");
    EXPECT_TRUE(w->Settings().Labels.rotatelinklabels);

    // Reset All Entity Labels clears what elements carry of their own.
    TNode* some = nullptr;
    w->Network().Hash.ForEachNode([&](TNode& n) {
        if (some == nullptr && n.IsDrawnN)
            some = &n;
    });
    ASSERT_NE(some, nullptr);
    some->Font = 3;
    some->selectlabel = {kLabelSerial, 0};
    some->BitmapOverride = 12;
    Press("Reset All Entity Labels");
    EXPECT_EQ(some->Font, 0);
    EXPECT_EQ(some->selectlabel[0], 0);
    EXPECT_EQ(some->BitmapOverride, 0);

    // Clear Labels: everything back to a new network's labels.
    Press("Clear Labels");
    EXPECT_EQ(w->Settings().Labels, TLabelSettings{});
    EXPECT_EQ(w->Settings().nodelabelxright, 0);

    // Cancel changes nothing and leaves the network as it was.
    w->Network().Modified = false;
    main.DialogHook = [](QDialog& dialog) {
        dialog.reject();
        return dialog.result();
    };
    Press("Node Labels");
    Press("Format");
    EXPECT_EQ(w->Settings().Labels, TLabelSettings{});
    EXPECT_FALSE(w->Network().Modified);
}

TEST_F(DisplayCommands, WidthButtonsEditTheWindowsWidths) {
    Answer([](QDialog& dialog) {
        auto* status = dialog.findChild<QComboBox*>(QStringLiteral("LinkStatus"));
        ASSERT_NE(status, nullptr);
        status->setCurrentIndex(status->findText(QStringLiteral("Width:Width:Color")));
    });
    Press("Width Status");
    EXPECT_EQ(w->Settings().wd.linkwidthstatus, TWidthStatus::widthh);
    EXPECT_TRUE(w->Network().Modified);

    Answer([](QDialog& dialog) {
        auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("Expression1"));
        ASSERT_NE(field, nullptr);
        field->setText(QStringLiteral("LANES"));
    });
    Press("Link Expressions");
    EXPECT_EQ(w->Settings().wd.linkcriterion[1], "LANES");

    Answer([](QDialog& dialog) {
        auto* top = dialog.findChild<QLineEdit*>(QStringLiteral("Top1"));
        ASSERT_NE(top, nullptr);
        top->setText(QStringLiteral("9.5"));
    });
    Press("Link Intervals");
    EXPECT_EQ(w->Settings().wd.linktop[1], 9.5);

    // Put, then clear, then get back.
    const QString file = dir.filePath(QStringLiteral("lanes.wdt"));
    main.FileDialogHook = [&](const QString&) { return QStringList{file}; };
    Press("Put Widths");
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(w->Settings().LastWDTName, "lanes.wdt");
    Press("Clear Widths");
    EXPECT_EQ(w->Settings().wd.linktop[1], 0);
    EXPECT_EQ(w->Settings().wd.linkcriterion[1], "");
    Press("Get Widths");
    EXPECT_EQ(w->Settings().wd.linktop[1], 9.5);
    EXPECT_EQ(w->Settings().wd.linkcriterion[1], "LANES");
}

TEST_F(DisplayCommands, EntityStylesReachEveryViewAndLayersOnlyTheirWindow) {
    main.NewView();
    TSketchPadWindow* view = main.ActiveSketch();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view, w);
    // Link Styles in the view: arrows on type 1, which the first window shows too.
    Answer([](QDialog& dialog) {
        if (auto* arrow = dialog.findChild<QCheckBox*>(QStringLiteral("Arrow1")))
            arrow->setChecked(true);
    });
    const bool before = view->Network().LinkDef.TypeOf(1).hasarrow;
    main.Command("schema.styles.links")->trigger();
    EXPECT_NE(view->Network().LinkDef.TypeOf(1).hasarrow, before);
    EXPECT_EQ(&view->Network(), &w->Network());
    EXPECT_TRUE(w->Network().Modified);

    // Layers: a new name in the view only.
    Answer([](QDialog& dialog) {
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("LayerName3"));
        ASSERT_NE(name, nullptr);
        name->setText(QStringLiteral("Rail"));
    });
    main.Command("view.layers")->trigger();
    EXPECT_EQ(view->Settings().layernames[3], "Rail");
    EXPECT_NE(w->Settings().layernames[3], "Rail");
}

} // namespace
} // namespace zan
