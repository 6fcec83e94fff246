// "Compute Elevations" and "Link Elevations" driven headless: what each method computes at once and
// what the status line says, the constant refused in red, "Unlock All" and its question, the six
// settings stored by OK only, and a link's elevations, lock check and interpolation.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/ElevationDialogs.h"
#include "model/Network.h"
#include "model/WindowSettings.h"

// QStrings in failure messages as their text.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace zan {
namespace {

// One message box request, kept with its caption and text so that a test can check what the user
// was asked and how many times.
struct TAsked {
    QString caption, text;
};

// Three nodes with known elevations (stored units 10, 20, 30) around a node at 0, a locked node at
// 0 outside them, and a link A-B with two shape points at 0.
class ElevationDialogsTest : public ::testing::Test {
protected:
    // Nodes A (0,0), B (100,0) and the third node (0,100) get known elevations, so the node at
    // (20,30) lies inside their triangle. The node at (300,300) lies outside it.
    void SetUp() override {
        a = Node(0, 0, 10);
        b = Node(100, 0, 20);
        third = Node(0, 100, 30);
        inside = Node(20, 30, 0);
        locked = Node(300, 300, 0);
        // IsFeature is the lock flag that the dialogs honour. "Unlock All" confirmed with OK
        // clears it on this node, the inside node and the link.
        locked->IsFeature = true;
        TLink* l1 = nullptr;
        TLink* l2 = nullptr;
        // The link runs A-B. Its shape points sit at (25,0) as index 0 and (50,0) as index 1, so
        // they lie a quarter and a half of the way along it.
        link = net.Hash.InsertLink(*a, *b, l1, l2, 0, true);
        net.Hash.InsertShapePoint(25, 0, *link, 0);
        net.Hash.InsertShapePoint(50, 0, *link, 1);
        // This is cleared after building the network, so each test's Modified check sees only what
        // the dialog did.
        net.Modified = false;

        // Every question is recorded and answered with `answer`. A test chooses OK or Cancel by
        // setting that member before the dialog runs.
        services.Message = [this](const QString& caption, const QString& text, int, int) {
            asked.push_back({caption, text});
            return answer;
        };
        // Run forwards to the member `run`, so each test installs its own driver before the dialog
        // is started.
        services.Run = [this](QDialog& d) { return run(d); };
    }

    // Inserts a node at (x, y) and sets its stored elevation.
    TNode* Node(std::int32_t x, std::int32_t y, std::int32_t elev) {
        THashEntry* cell = nullptr;
        TNode* n = net.Hash.InsertNode(x, y, 0, true, cell);
        EXPECT_NE(n, nullptr);
        n->elev = elev;
        return n;
    }

    // Runs "Compute Elevations" with `drive` acting on the open dialog; returns what Run returned.
    bool Compute(const std::function<void(TComputeElevationsDB&)>& drive) {
        // The driver works on the open dialog, then the dialog's own result() stands in for exec's
        // return. So reject() makes Compute return false and an accepted OK makes it true.
        run = [&](QDialog& d) {
            drive(dynamic_cast<TComputeElevationsDB&>(d));
            return d.result();
        };
        // Each set of triangles handed to the display callback is kept in `shown`, so tests can
        // count the meshes drawn.
        return RunComputeElevations(nullptr, services, net, window,
                                    [this](const std::vector<TElevationTriangle>& t) { shown.push_back(t); });
    }

    // The dialog marks a refused constant by the text colour of the field's palette, red or black.
    static QColor TextColor(QLineEdit* field) { return field->palette().color(QPalette::Text); }

    TNetwork net;
    TWindowSettings window;
    TDialogServices services;
    std::function<int(QDialog&)> run;
    std::vector<TAsked> asked;
    // The default is OK, so questions are confirmed unless a test sets Cancel.
    int answer = QMessageBox::Ok;
    // One entry per triangulation shown, each entry holding its triangles.
    std::vector<std::vector<TElevationTriangle>> shown;
    TNode* a = nullptr;
    TNode* b = nullptr;
    TNode* third = nullptr;
    TNode* inside = nullptr;
    TNode* locked = nullptr;
    TLinkValues* link = nullptr;
};

// The settings are given in the order method, constant, only zeros, use shape points, compute
// shape points, lock-out, as the expectations below map them.
TEST_F(ElevationDialogsTest, OpensOnTheWindowSettingsAndEnablesTheConstantOnlyForConstant) {
    window.Elevation = {3, 2.5, true, true, false, false};
    const bool stored = Compute([](TComputeElevationsDB& d) {
        EXPECT_TRUE(d.MethodButton(3)->isChecked());
        EXPECT_EQ(d.MethodButton(3)->text(), QStringLiteral("Triangulation"));
        EXPECT_EQ(d.ConstantEntry()->text(), QStringLiteral("2.5"));
        EXPECT_TRUE(d.OnlyZerosBox()->isChecked());
        EXPECT_TRUE(d.UseShapeBox()->isChecked());
        EXPECT_FALSE(d.ComputeShapeBox()->isChecked());
        EXPECT_FALSE(d.LockOutBox()->isChecked());
        EXPECT_TRUE(d.StatusLine()->text().isEmpty());
        EXPECT_TRUE(d.StatusLine()->isReadOnly());
        // The methods are cycled and end on 1 again, so the enabling is checked both when it is
        // switched off and when it is switched back on. Only method 1 enables the constant, its
        // label and the only-zeros box; lock-out is enabled for every method.
        for (int method : {0, 1, 2, 3, 1}) {
            d.MethodButton(method)->setChecked(true);
            const bool constant = method == 1;
            EXPECT_EQ(d.ConstantEntry()->isEnabled(), constant) << method;
            EXPECT_EQ(d.ConstantLabel()->isEnabled(), constant) << method;
            EXPECT_EQ(d.OnlyZerosBox()->isEnabled(), constant) << method;
            EXPECT_TRUE(d.LockOutBox()->isEnabled());
        }
        d.reject();
    });
    // Cancel means RunComputeElevations reports that nothing was stored.
    EXPECT_FALSE(stored);
}

// Each method run by "Calculate Elevations" with the controls' options; the settings are not stored.
TEST_F(ElevationDialogsTest, CalculateRunsTheSelectedMethodAtOnce) {
    // One press of Calculate: the control settings, the expected status, the resulting elevations
    // in stored units (the constant times 10000), the lock flags and the number of meshes shown.
    struct Case {
        int method;
        QString constant;
        bool onlyZeros, computeShape, lockOut;
        QString status;
        std::int32_t inside, locked, shape0, shape1;
        bool insideLocked, linkLocked;
        std::size_t meshes;
    };
    // Worked values: a constant of 1.5 stores 15000. Triangulation fits the plane 10 + 0.1x + 0.2y
    // through A, B and the third node, which gives 18 at (20,30). Method 2 sets the shape points
    // between A's 10 and B's 20, to 12 and 15. Method 0 changes nothing.
    const std::vector<Case> cases = {
        {0, QStringLiteral("1"), false, true, true, QStringLiteral("Computing ... "), 0, 0, 0, 0, false,
         false, 0},
        {1, QStringLiteral("1.5"), false, true, false, QStringLiteral("Done"), 15000, 0, 15000, 15000, false,
         false, 0},
        {1, QStringLiteral("1.5"), true, false, false, QStringLiteral("Done"), 15000, 0, 0, 0, false, false,
         0},
        // The only-zero-values check counts for the shape points even while it is disabled.
        {2, QStringLiteral("x"), true, false, true, QStringLiteral("Done"), 0, 0, 12, 15, false, true, 0},
        // Omitted: the locked node and, not computed, both shape points.
        {3, QStringLiteral("x"), false, false, true, QStringLiteral("3 omitted"), 18, 0, 0, 0, true, false,
         1},
        {3, QStringLiteral("x"), false, true, false, QStringLiteral("1 omitted"), 18, 0, 12, 15, false, false,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        // Elevations and locks are reset on every pass because the dialog edits the fixture's
        // shared network.
        for (TNetworkPoint* p : {static_cast<TNetworkPoint*>(inside), static_cast<TNetworkPoint*>(locked),
                                 static_cast<TNetworkPoint*>(link->ShapePoints[0]),
                                 static_cast<TNetworkPoint*>(link->ShapePoints[1])})
            p->elev = 0;
        a->elev = 10;
        b->elev = 20;
        third->elev = 30;
        inside->IsFeature = false;
        link->IsFeature = false;
        net.Modified = false;
        shown.clear();
        // This snapshot proves that Calculate followed by Cancel leaves the stored settings
        // untouched.
        const TElevationSettings before = window.Elevation;
        Compute([&](TComputeElevationsDB& d) {
            d.MethodButton(c.method)->setChecked(true);
            d.ConstantEntry()->setText(c.constant);
            d.OnlyZerosBox()->setChecked(c.onlyZeros);
            d.ComputeShapeBox()->setChecked(c.computeShape);
            d.LockOutBox()->setChecked(c.lockOut);
            d.findChild<QPushButton*>(QStringLiteral("Calculate"))->click();
            EXPECT_EQ(d.StatusLine()->text(), c.status);
            d.reject();
        });
        EXPECT_EQ(inside->elev, c.inside);
        EXPECT_EQ(locked->elev, c.locked);
        EXPECT_EQ(link->ShapePoints[0]->elev, c.shape0);
        EXPECT_EQ(link->ShapePoints[1]->elev, c.shape1);
        EXPECT_EQ(inside->IsFeature, c.insideLocked);
        EXPECT_EQ(link->IsFeature, c.linkLocked);
        // Every method but 0 marks the network modified.
        EXPECT_EQ(net.Modified, c.method != 0);
        ASSERT_EQ(shown.size(), c.meshes);
        if (!shown.empty()) {
            // The three known nodes triangulate into exactly one triangle.
            EXPECT_EQ(shown[0].size(), 1u);
        }
        EXPECT_EQ(window.Elevation, before); // Cancel stores nothing
    }
}

// The inputs refused are: not a number, empty, too large in either sign, a trailing unit, and
// "nan".
TEST_F(ElevationDialogsTest, BadConstantTurnsRedAndComputesNothing) {
    for (const QString& text : {QStringLiteral("abc"), QStringLiteral(""), QStringLiteral("100000"),
                                QStringLiteral("-100000"), QStringLiteral("25 ft"), QStringLiteral("nan")}) {
        SCOPED_TRACE(text.toStdString());
        net.Modified = false;
        Compute([&](TComputeElevationsDB& d) {
            d.MethodButton(1)->setChecked(true);
            d.ConstantEntry()->setText(text);
            d.findChild<QPushButton*>(QStringLiteral("Calculate"))->click();
            EXPECT_EQ(d.StatusLine()->text(), QStringLiteral("Error in Constant"));
            EXPECT_EQ(TextColor(d.ConstantEntry()), QColor(Qt::red));
            EXPECT_EQ(inside->elev, 0);
            EXPECT_FALSE(net.Modified);
            // Corrected, it turns black again and runs.
            d.ConstantEntry()->setText(QStringLiteral("99999.9999"));
            d.findChild<QPushButton*>(QStringLiteral("Calculate"))->click();
            EXPECT_EQ(TextColor(d.ConstantEntry()), QColor(Qt::black));
            EXPECT_EQ(d.StatusLine()->text(), QStringLiteral("Done"));
            EXPECT_EQ(inside->elev, 999999999);
            // This is reset so the next pass's check that nothing was computed starts from 0
            // again.
            inside->elev = 0;
            d.reject();
        });
    }
    // A bad constant is reported only through the red field and the status line, never through a
    // message box.
    EXPECT_TRUE(asked.empty());
}

// The fixed node, the inside node and the link all start locked. Cancel leaves every lock and
// Modified as they were; OK clears all three locks and marks the network modified.
TEST_F(ElevationDialogsTest, UnlockAllAsksFirst) {
    inside->IsFeature = true;
    link->IsFeature = true;
    // Cancel runs first and OK second, and each run asks exactly once.
    for (const int reply : {int(QMessageBox::Cancel), int(QMessageBox::Ok)}) {
        answer = reply;
        asked.clear();
        Compute([](TComputeElevationsDB& d) {
            d.findChild<QPushButton*>(QStringLiteral("UnlockAll"))->click();
            d.reject();
        });
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].caption, QStringLiteral("Elevations"));
        EXPECT_EQ(asked[0].text, QStringLiteral("Unlock all nodes and shape points?"));
        const bool unlocked = reply == QMessageBox::Ok;
        EXPECT_EQ(locked->IsFeature, !unlocked);
        EXPECT_EQ(inside->IsFeature, !unlocked);
        EXPECT_EQ(link->IsFeature, !unlocked);
        EXPECT_EQ(net.Modified, unlocked);
    }
}

// "1e5" is 100000, refused like the out-of-range constants above. The first OK therefore keeps the
// dialog open, and only the second OK, with a valid constant, stores the six settings.
TEST_F(ElevationDialogsTest, OkStoresTheSixSettingsAndRefusesABadConstant) {
    bool stayedOpen = false;
    const bool stored = Compute([&](TComputeElevationsDB& d) {
        d.MethodButton(2)->setChecked(true);
        d.ConstantEntry()->setText(QStringLiteral("1e5"));
        d.OnlyZerosBox()->setChecked(true);
        d.ComputeShapeBox()->setChecked(true);
        d.UseShapeBox()->setChecked(true);
        d.LockOutBox()->setChecked(false);
        d.findChild<QPushButton*>(QStringLiteral("OK"))->click();
        // A refused OK leaves result() short of Accepted. Here that means the dialog is still
        // open.
        stayedOpen = d.result() != QDialog::Accepted;
        EXPECT_EQ(d.StatusLine()->text(), QStringLiteral("Error in Constant"));
        EXPECT_EQ(TextColor(d.ConstantEntry()), QColor(Qt::red));
        d.ConstantEntry()->setText(QStringLiteral("-12.25"));
        // This OK is accepted, so the run returns Accepted and Compute reports that the settings
        // were stored.
        d.findChild<QPushButton*>(QStringLiteral("OK"))->click();
    });
    EXPECT_TRUE(stayedOpen);
    ASSERT_TRUE(stored);
    EXPECT_EQ(window.Elevation, (TElevationSettings{2, -12.25, true, true, true, false}));
    EXPECT_FALSE(net.Modified); // nothing was calculated
}

// A holds 15000, shown as 1.5, and B holds -2500, shown as -0.25. Interpolation gives 15000 -
// 17500 * 25 / 100 = 10625 and, at 50, 6250.
TEST_F(ElevationDialogsTest, LinkElevationsShowsTheEndsAndInterpolatesAtOnce) {
    a->elev = 15000;
    b->elev = -2500;
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm);
        link->ShapePoints[0]->elev = 1;
        link->ShapePoints[1]->elev = 1;
        net.Modified = false;
        // The lock box opens checked from lockCheck. Unchecking it reaches lockCheck only when the
        // dialog is accepted.
        bool lockCheck = true;
        run = [&](QDialog& dialog) {
            auto& d = dynamic_cast<TLinkElevationsDB&>(dialog);
            EXPECT_EQ(d.AElevation()->text(), QStringLiteral("1.5"));
            EXPECT_EQ(d.BElevation()->text(), QStringLiteral("-0.25"));
            EXPECT_TRUE(d.AElevation()->isReadOnly());
            EXPECT_TRUE(d.LockBox()->isChecked());
            EXPECT_EQ(d.LockBox()->text(),
                      QStringLiteral("Lock-out shape points from elevation calculations"));
            d.LockBox()->setChecked(false);
            // Interpolate writes the shape points at once. Both the cancelled and the accepted run
            // therefore end with the interpolated values and Modified set.
            d.InterpolateButton()->click();
            if (confirm)
                d.accept();
            else
                d.reject();
            return d.result();
        };
        EXPECT_EQ(RunLinkElevations(nullptr, services, net, *link, lockCheck), confirm);
        EXPECT_EQ(lockCheck, !confirm); // handed back on OK only
        EXPECT_FALSE(link->IsFeature);  // the caller writes the lock
        // Interpolated whatever closed the dialog: 15000 - 17500 * l / 100.
        EXPECT_EQ(link->ShapePoints[0]->elev, 10625);
        EXPECT_EQ(link->ShapePoints[1]->elev, 6250);
        EXPECT_TRUE(net.Modified);
    }
}

} // namespace
} // namespace zan
