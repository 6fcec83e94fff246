// The Transform menu on the sample town: the Scale, Translate and Rotate dialogs (expressions,
// ranges, the error box), Scale by Two and Half, Undo Transform and its enabling, and every view of
// the network following a transform.
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "SampleWindowTest.h"

#include <map>
#include <vector>

#include "app/MainWindow.h"
#include "app/SketchPadWindow.h"
#include "app/TransformDialogs.h"
#include "model/Network.h"

namespace zan {
namespace {

// One message box as the dialog showed it: its caption and its text.
struct TShown {
    QString caption, text;
};

// Runs a dialog with the fields typed and OK pressed; the dialog's message boxes are recorded.
std::optional<TTransformRequest> Type(TTransformDialogKind kind, const TNetwork& net, const QString& x,
                                      const QString& y, std::vector<TShown>& shown, bool exempt = false) {
    TDialogServices services;
    // Every message box is logged in shown and answered OK, so none waits for a user.
    services.Message = [&shown](const QString& caption, const QString& text, int, int) {
        shown.push_back({caption, text});
        return int(QMessageBox::Ok);
    };
    // Runs in place of the modal dialog: it fills the fields and presses OK at once.
    services.Run = [&](QDialog& dialog) {
        auto& d = static_cast<TTransformDB&>(dialog);
        d.XField()->setText(x);
        // The rotate dialog has no Y field, so Y is typed only when the field exists.
        if (d.YField() != nullptr)
            d.YField()->setText(y);
        d.ExemptBox()->setChecked(exempt);
        d.accept();
        // A refused value keeps the dialog open: the test then cancels it.
        if (d.result() != QDialog::Accepted)
            d.reject();
        // Accepted yields a request; Rejected makes RunTransformDialog return nothing, as the
        // bad-value test expects.
        return d.result();
    };
    return RunTransformDialog(nullptr, services, kind, net);
}

TEST(TransformDialogs, FieldsAreExpressionsBroughtIntoRange) {
    TNetwork net;
    std::vector<TShown> shown;
    struct Case {
        TTransformDialogKind kind;
        QString x, y;
        TransformAction action;
        double wantX, wantY;
    };
    // Each field is worked out as an expression and then held to its range: 2*1.5 gives 3, 0.001
    // rises to 0.01, 150 falls to 100, 600000 falls to 512000, -5/2 gives -2.5, and -360 stays. A
    // rotation's Y is 0.
    const Case cases[] = {
        {TTransformDialogKind::scale, QStringLiteral("2*1.5"), QStringLiteral("0.001"),
         TransformAction::ReScaleIt, 3, 0.01},
        {TTransformDialogKind::scale, QStringLiteral("-1"), QStringLiteral("150"), TransformAction::ReScaleIt,
         -1, 100},
        {TTransformDialogKind::translate, QStringLiteral("600000"), QStringLiteral("-5/2"),
         TransformAction::TranslateIt, 512000, -2.5},
        {TTransformDialogKind::rotate, QStringLiteral("-360"), {}, TransformAction::RotateIt, -360, 0},
    };
    for (const Case& c : cases) {
        const auto request = Type(c.kind, net, c.x, c.y, shown, true);
        ASSERT_TRUE(request) << c.x.toStdString();
        EXPECT_EQ(request->Action, c.action);
        EXPECT_DOUBLE_EQ(request->X, c.wantX);
        EXPECT_DOUBLE_EQ(request->Y, c.wantY);
        EXPECT_TRUE(request->Exempt);
    }
    // Values that are brought into range raise no message box.
    EXPECT_TRUE(shown.empty());
}

TEST(TransformDialogs, ABadValueKeepsTheDialogOpenWithTheErrorBox) {
    TNetwork net;
    struct Case {
        TTransformDialogKind kind;
        QString x, y, caption;
    };
    // Non-numeric text in Y is refused, and so is an angle of 370, while -360 above is accepted;
    // each caption ends with a space.
    const Case cases[] = {
        {TTransformDialogKind::scale, QStringLiteral("1"), QStringLiteral("two"), QStringLiteral("Scale ")},
        {TTransformDialogKind::translate, QStringLiteral("1"), QStringLiteral("abc"),
         QStringLiteral("Translate ")},
        {TTransformDialogKind::rotate, QStringLiteral("370"), {}, QStringLiteral("Rotate ")}};
    for (const Case& c : cases) {
        std::vector<TShown> shown;
        EXPECT_FALSE(Type(c.kind, net, c.x, c.y, shown)) << c.x.toStdString() << " " << c.y.toStdString();
        // Only one box per case, because after the first refusal the test cancels instead of
        // retrying.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].caption, c.caption);
        EXPECT_EQ(shown[0].text, QStringLiteral("Expression Error"));
    }
}

TEST(TransformDialogs, TheDialogShowsTheSumsSoFar) {
    TNetwork net;
    // Totals of earlier transforms; the scale dialog shows sx and sy to eight decimals, the rotate
    // dialog shows theta.
    net.TransformTotals.sx = 2;
    net.TransformTotals.sy = 0.5;
    net.TransformTotals.theta = 30;
    TTransformDB scale(TTransformDialogKind::scale, net);
    auto* state = scale.findChild<QLabel*>(QStringLiteral("CurrentState"));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->text(), QStringLiteral("X: 2.00000000   Y: 0.50000000"));
    // The scale field starts at 1 whatever the totals are, and Exempt starts unchecked.
    EXPECT_EQ(scale.XField()->text(), QStringLiteral("1"));
    EXPECT_FALSE(scale.ExemptBox()->isChecked());
    TTransformDB rotate(TTransformDialogKind::rotate, net);
    EXPECT_EQ(rotate.findChild<QLabel*>(QStringLiteral("CurrentState"))->text(),
              QStringLiteral("A: 30.00000000"));
    EXPECT_EQ(rotate.YField(), nullptr);
}

class TransformMenu : public SampleWindowTest {
protected:
    // Maps each point's address to its current position; comparing with a later snapshot requires
    // the same point objects to survive a transform and its undo.
    std::map<const TNetworkPoint*, TPoint> Positions() {
        std::map<const TNetworkPoint*, TPoint> out;
        w->Network().Hash.ForEachPoint([&](const TNetworkPoint& p) { out[&p] = p.Position(); });
        return out;
    }
};

TEST_F(TransformMenu, ScaleByTwoAndUndoThroughTheMenuInEveryView) {
    const auto start = Positions();
    ASSERT_FALSE(start.empty());
    TSketchPadWindow* view = main.NewView();
    ASSERT_NE(view, nullptr);
    // Makes the first sketch the active one, so the commands below act on w and not on the new
    // view.
    main.MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(w->parentWidget()));
    ASSERT_EQ(main.ActiveSketch(), w);
    // Undo Transform stays off until a transform has been made.
    EXPECT_FALSE(main.Command("transform.undo")->isEnabled());
    ASSERT_TRUE(main.Command("transform.scaletwo")->isEnabled());
    // The extent width before scaling; it must double along with the network.
    const std::int32_t width = w->Settings().XMax - w->Settings().XMin;
    main.Command("transform.scaletwo")->trigger();
    for (const auto& [point, at] : start) {
        EXPECT_EQ(point->Position(), (TPoint{at.x * 2, at.y * 2}));
    }
    EXPECT_TRUE(w->Network().Modified);
    EXPECT_EQ(w->Settings().XMax - w->Settings().XMin, width * 2);
    EXPECT_EQ(view->Settings().XMax, w->Settings().XMax) << "the view takes the new extents";
    EXPECT_EQ(view->Settings().XMin, w->Settings().XMin);
    ASSERT_TRUE(main.Command("transform.undo")->isEnabled());
    main.Command("transform.undo")->trigger();
    // Undo restores every point's exact position, not just a nearby one.
    EXPECT_EQ(Positions(), start);
    EXPECT_FALSE(main.Command("transform.undo")->isEnabled());
}

TEST_F(TransformMenu, RotateDialogThroughTheMenu) {
    const auto start = Positions();
    // The hook runs in place of the dialog: it types 90 into the angle and accepts.
    main.DialogHook = [](QDialog& dialog) {
        auto* d = qobject_cast<TTransformDB*>(&dialog);
        EXPECT_NE(d, nullptr);
        if (d != nullptr)
            d->XField()->setText(QStringLiteral("90"));
        dialog.accept();
        return dialog.result();
    };
    main.Command("transform.rotate")->trigger();
    // A quarter turn clockwise on the screen: (x, y) goes to (-y, x).
    for (const auto& [point, at] : start)
        EXPECT_EQ(point->Position(), (TPoint{-at.y, at.x}));
    // The network's total angle now holds the quarter turn.
    EXPECT_EQ(w->Network().TransformTotals.theta, 90);
}

} // namespace
} // namespace zan
