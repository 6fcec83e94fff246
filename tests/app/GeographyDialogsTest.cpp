// The geography dialogs driven headless: "Compute Longitude and Latitude" (its fields, the status
// line of each button, the compute buttons changing the network at once, the illegal scale) and
// "Entity Longitude/Latitude/Elevation" (the entries and their checks, Compute from XY, the
// elevation callback and its lock, the link button of a shape point).
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/GeographyDialogs.h"
#include "geometry/Geographic.h"
#include "model/Network.h"
#include "model/WindowSettings.h"

// QStrings in failure messages as their text.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace zan {
namespace {

// Looks a child up by object name and records a non-fatal failure naming it when it is absent.
template <class T> T* Child(QObject& dialog, const char* name) {
    T* child = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// The dialogs mark a rejected entry by setting its Text palette colour to exactly Qt::red.
bool IsRed(const QLineEdit* field) {
    return field->palette().color(QPalette::Text) == QColor(Qt::red);
}

// A pivot at (0, 0) with longitude -75 and latitude 40, a free node N at (0, -10000) without values,
// and a node E at (7660, 0) linked to the pivot through a shape point at (3000, 0). Message boxes
// are recorded and answered OK; dialogs are run by `onRun`.
class GeographyDialogs : public ::testing::Test {
protected:
    // Builds the network described above and sets the pivot name and a Y scale of -10000, which
    // means 10000 units per degree of latitude with y growing southward.
    void SetUp() override {
        pivot = Node(0, 0, "PIVOT", -750000000, 400000000);
        north = Node(0, -10000, "N", 0, 0);
        east = Node(7660, 0, "E", 0, 0);
        TLink* l1 = nullptr;
        TLink* l2 = nullptr;
        link = net.Hash.InsertLink(*pivot, *east, l1, l2, 0, true);
        ASSERT_NE(link, nullptr);
        link->alabel = "Main Street";
        bend = net.Hash.InsertShapePoint(3000, 0, *link, 0);
        ASSERT_NE(bend, nullptr);
        w.Geo.PivotNodeName = "PIVOT";
        w.Geo.ShapeYScale = -10000;

        // Replaces the message box: records "caption: text" and answers Ok without showing
        // anything.
        services.Message = [this](const QString& caption, const QString& text, int, int) {
            messages.push_back(caption + QStringLiteral(": ") + text);
            return int(QMessageBox::Ok);
        };
        // Stands in for a modal exec: counts runs, lets onRun drive the dialog, rejects it when no
        // driver is set, and returns the dialog's result.
        services.Run = [this](QDialog& d) {
            ++runs;
            if (onRun)
                onRun(d);
            else
                d.reject();
            return d.result();
        };
    }
    TNode* Node(std::int32_t x, std::int32_t y, const char* name, std::int32_t lon, std::int32_t lat) {
        THashEntry* cell = nullptr;
        TNode* n = net.Hash.InsertNode(x, y, 0, true, cell);
        EXPECT_NE(n, nullptr);
        n->alabel = name;
        // Longitude and latitude are in degrees times 1e7, so -750000000 is -75 degrees.
        n->long_ = lon;
        n->lat = lat;
        return n;
    }
    // Sets a field's text as typing would.
    static void Type(QLineEdit* field, const QString& text) {
        // Selecting all and typing replaces the text through key events, so edit handlers such as
        // the red marking run as they would for a user.
        field->selectAll();
        QTest::keyClicks(field, text);
        // Typing an empty string sends no keys and would leave the old text selected, so the field
        // is cleared explicitly.
        if (text.isEmpty())
            field->clear();
    }

    TNetwork net;
    TWindowSettings w;
    TNode* pivot = nullptr;
    TNode* north = nullptr;
    TNode* east = nullptr;
    TLinkValues* link = nullptr;
    TShapePoint* bend = nullptr;
    TDialogServices services;
    std::vector<QString> messages;
    std::function<void(QDialog&)> onRun;
    int runs = 0;
};

TEST_F(GeographyDialogs, ComputeLongLatShowsAndStoresTheSettings) {
    w.Geo.ProjectionMethod = 2;
    w.Geo.InterpolationRange = 7;
    w.Geo.SecondNodeName = "E";
    w.Geo.OnlyFreeNodes = true;
    bool stored = false;
    onRun = [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Compute Longitude and Latitude");
        EXPECT_TRUE(Child<QRadioButton>(d, "Method2")->isChecked());
        EXPECT_EQ(Child<QRadioButton>(d, "Method0")->text(), "Linear Statistical Interpolation");
        EXPECT_EQ(Child<QRadioButton>(d, "Method3")->text(), "Lambert Conformal");
        EXPECT_EQ(Child<QLineEdit>(d, "PivotEB")->text(), "PIVOT");
        EXPECT_EQ(Child<QLineEdit>(d, "ScaleEB")->text(), "-10000");
        EXPECT_EQ(Child<QLineEdit>(d, "RangeEB")->text(), "7");
        EXPECT_EQ(Child<QLineEdit>(d, "SecondEB")->text(), "E");
        EXPECT_FALSE(Child<QCheckBox>(d, "ZerosCB")->isChecked());
        EXPECT_TRUE(Child<QCheckBox>(d, "FreesCB")->isChecked());
        EXPECT_TRUE(Child<QLineEdit>(d, "StatusEB")->isReadOnly());
        EXPECT_EQ(Child<QPushButton>(d, "EstimateButton")->text(), "Estimate &Pixels/Degree Lat");
        // New settings, the scale as an expression; OK stores them all.
        Child<QRadioButton>(d, "Method1")->click();
        Type(Child<QLineEdit>(d, "PivotEB"), "E");
        // The scale is evaluated as an expression: -2*5000 is stored as -10000.
        Type(Child<QLineEdit>(d, "ScaleEB"), "-2*5000");
        // 900 is typed but 600 is stored, so the range is limited to at most 600.
        Type(Child<QLineEdit>(d, "RangeEB"), "900");
        Type(Child<QLineEdit>(d, "SecondEB"), "N");
        Child<QCheckBox>(d, "ZerosCB")->click();
        Child<QCheckBox>(d, "FreesCB")->click();
        Child<QPushButton>(d, "OK")->click();
    };
    // Runs without a parent widget and with an empty repaint callback.
    stored = RunComputeLongLat(nullptr, services, net, w, {});
    EXPECT_TRUE(stored);
    EXPECT_EQ(w.Geo.ProjectionMethod, 1);
    EXPECT_EQ(w.Geo.PivotNodeName, "E");
    EXPECT_EQ(w.Geo.ShapeYScale, -10000);
    EXPECT_EQ(w.Geo.InterpolationRange, 600);
    EXPECT_EQ(w.Geo.SecondNodeName, "N");
    EXPECT_TRUE(w.Geo.ProjectionZeros);
    EXPECT_FALSE(w.Geo.OnlyFreeNodes);
    EXPECT_TRUE(messages.empty());
    // OK only stores settings; it computes nothing, so the network stays unmodified.
    EXPECT_FALSE(net.Modified);

    // Cancel keeps the window's settings.
    onRun = [&](QDialog& d) {
        Child<QRadioButton>(d, "Method3")->click();
        Type(Child<QLineEdit>(d, "PivotEB"), "PIVOT");
        Child<QPushButton>(d, "Cancel")->click();
    };
    EXPECT_FALSE(RunComputeLongLat(nullptr, services, net, w, {}));
    EXPECT_EQ(w.Geo.ProjectionMethod, 1);
    EXPECT_EQ(w.Geo.PivotNodeName, "E");
}

TEST_F(GeographyDialogs, IllegalScaleTurnsRedAndKeepsTheDialogOpen) {
    // An unparsable word, zero, a division by zero and an empty field must all be refused as the Y
    // scale.
    for (const char* text : {"abc", "0", "1/0", ""}) {
        SCOPED_TRACE(text);
        messages.clear();
        bool stillOpen = false;
        onRun = [&](QDialog& d) {
            auto* scale = Child<QLineEdit>(d, "ScaleEB");
            EXPECT_FALSE(IsRed(scale));
            Type(scale, QString::fromLatin1(text));
            EXPECT_TRUE(IsRed(scale));
            Child<QPushButton>(d, "OK")->click();
            // OK with a red scale reports the message and leaves the dialog unaccepted.
            stillOpen = d.result() != QDialog::Accepted;
            // The compute buttons refuse it too, without touching the network.
            Child<QPushButton>(d, "ComputeLongLatButton")->click();
            // The compute button reports only on the status line, so the message list still holds
            // the single OK message.
            EXPECT_EQ(Child<QLineEdit>(d, "StatusEB")->text(), "Scale not set");
            // Typing a legal value takes the red marking away again.
            Type(scale, "-20000");
            EXPECT_FALSE(IsRed(scale));
            Child<QPushButton>(d, "Cancel")->click();
        };
        EXPECT_FALSE(RunComputeLongLat(nullptr, services, net, w, {}));
        EXPECT_TRUE(stillOpen);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "Compute Long/Lat: Illegal Y scale value.");
        EXPECT_EQ(w.Geo.ShapeYScale, -10000);
        // The stored scale and the untouched free node show that nothing from the refused run
        // reached the window or the network.
        EXPECT_EQ(north->lat, 0);
    }
}

TEST_F(GeographyDialogs, ComputeButtonsActOnTheNetworkAtOnce) {
    int repaints = 0;
    struct Step {
        int method;
        const char* pivot;
        const char* button;
        const char* status;
    };
    std::vector<QString> statuses;
    onRun = [&](QDialog& d) {
        auto* status = Child<QLineEdit>(d, "StatusEB");
        auto* pivotField = Child<QLineEdit>(d, "PivotEB");
        // An unknown pivot name, a pivot (N) without long/lat, XY computation under method 0, and
        // finally a valid pivot under method 1.
        for (const Step s : {Step{1, "NOBODY", "ComputeLongLatButton", "Name not found"},
                             Step{1, "N", "ComputeLongLatButton", "Pivot node issues"},
                             Step{0, "PIVOT", "ComputeXYButton", "Not available"},
                             Step{1, "PIVOT", "ComputeLongLatButton", "Finished"}}) {
            Child<QRadioButton>(d, ("Method" + std::to_string(s.method)).c_str())->click();
            Type(pivotField, QString::fromLatin1(s.pivot));
            Child<QPushButton>(d, s.button)->click();
            EXPECT_EQ(status->text(), QString::fromLatin1(s.status)) << s.button << " " << s.pivot;
        }
        // The values are in the network while the dialog is still open.
        EXPECT_EQ(north->lat, 410000000);
        // E is 7660 units east; at latitude 40 a degree of longitude is about cos 40° ≈ 0.766 of
        // 10000 units, so E lands about 1 degree east of -75.
        EXPECT_NEAR(east->long_ / 1e7, -74.0, 1e-3);
        Child<QPushButton>(d, "Cancel")->click();
    };
    w.Geo.PivotNodeName = "OLD";
    EXPECT_FALSE(RunComputeLongLat(nullptr, services, net, w, [&] { ++repaints; }));
    // The repaint callback ran once during this Cancel run.
    EXPECT_EQ(repaints, 1);
    EXPECT_TRUE(net.Modified);
    // The run stored the pivot name (and scale and range), but not the method, even on Cancel.
    EXPECT_EQ(w.Geo.PivotNodeName, "PIVOT");
    EXPECT_EQ(w.Geo.ProjectionMethod, 0);

    // Method 0 reports the points it could not fill; the XY command moves points by Linear/Cosine.
    onRun = [&](QDialog& d) {
        auto* status = Child<QLineEdit>(d, "StatusEB");
        // Clearing N leaves fewer known points for the interpolation of method 0.
        north->long_ = north->lat = 0;
        Child<QRadioButton>(d, "Method0")->click();
        Type(Child<QLineEdit>(d, "RangeEB"), "1");
        Child<QPushButton>(d, "ComputeLongLatButton")->click();
        // With range 1 the interpolation fills nothing and reports 4 points missed.
        EXPECT_EQ(status->text(), "4 missed");
        Child<QRadioButton>(d, "Method1")->click();
        // Doubling the scale to -20000 makes one degree of longitude span twice as many units when
        // X and Y are recomputed.
        Type(Child<QLineEdit>(d, "ScaleEB"), "-20000");
        Child<QPushButton>(d, "ComputeXYButton")->click();
        EXPECT_EQ(status->text(), "X, Y computed");
        Child<QPushButton>(d, "OK")->click();
    };
    EXPECT_TRUE(RunComputeLongLat(nullptr, services, net, w, [&] { ++repaints; }));
    // The second run added one repaint, making two in all.
    EXPECT_EQ(repaints, 2);
    EXPECT_EQ(w.Geo.ShapeYScale, -20000);
    EXPECT_EQ(w.Geo.InterpolationRange, 1);
    // E was at latitude 40, 1 degree east: twice as far at twice the scale.
    const TNode* e = net.Hash.FindNodeByName("E", false, w);
    ASSERT_NE(e, nullptr);
    // E's 1-degree offset at scale -20000 gives about 2 × 7660 units east.
    EXPECT_NEAR(net.Hash.RealPosition(*e).x, 2 * 7660, 1);
    // E's latitude equals the pivot's, so its y stays 0.
    EXPECT_EQ(e->y_cent, 0);
}

TEST_F(GeographyDialogs, EstimateFillsTheScaleField) {
    // E is placed 1 degree south and 1 degree east of the pivot.
    east->lat = 390000000;
    east->long_ = -740000000;
    struct Step {
        int method;
        const char* second;
        const char* status;
        const char* scale;
    };
    onRun = [&](QDialog& d) {
        auto* scale = Child<QLineEdit>(d, "ScaleEB");
        for (const Step s :
             {Step{0, "E", "Not available", "-10000"}, Step{1, "NOBODY", "Second node issue", "-10000"},
              Step{1, "E", "Failed", "-10000"}}) {
            Child<QRadioButton>(d, ("Method" + std::to_string(s.method)).c_str())->click();
            Type(Child<QLineEdit>(d, "SecondEB"), QString::fromLatin1(s.second));
            Child<QPushButton>(d, "EstimateButton")->click();
            EXPECT_EQ(Child<QLineEdit>(d, "StatusEB")->text(), QString::fromLatin1(s.status));
            // No failing case writes to the scale field, which keeps -10000.
            EXPECT_EQ(scale->text(), QString::fromLatin1(s.scale));
        }
        // N, 1 degree north of the pivot and 10000 units up: the scale is -10000 again.
        north->lat = 410000000;
        north->long_ = -750000000;
        // The field is first set to 5, so the -10000 seen afterwards must come from Estimate.
        Type(scale, "5");
        Type(Child<QLineEdit>(d, "SecondEB"), "N");
        Child<QPushButton>(d, "EstimateButton")->click();
        EXPECT_EQ(Child<QLineEdit>(d, "StatusEB")->text(), "Scale computed");
        EXPECT_EQ(scale->text(), "-10000");
        Child<QPushButton>(d, "Cancel")->click();
    };
    w.Geo.ShapeYScale = -10000;
    EXPECT_FALSE(RunComputeLongLat(nullptr, services, net, w, {}));
    // The estimate lives only in the field, so Cancel keeps the stored scale.
    EXPECT_EQ(w.Geo.ShapeYScale, -10000);
}

TEST_F(GeographyDialogs, PointDialogShowsAndChecksItsEntries) {
    east->long_ = -740000000;
    east->lat = 400000000;
    east->elev = 123456;
    bool first = true;
    onRun = [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Entity Longitude/Latitude/Elevation");
        auto* lon = Child<QLineEdit>(d, "LongitudeEB");
        auto* lat = Child<QLineEdit>(d, "LatitudeEB");
        auto* elev = Child<QLineEdit>(d, "ElevationEB");
        if (first) {
            EXPECT_EQ(lon->text(), "-74");
            EXPECT_EQ(lat->text(), "40");
            // Elevation is shown as the stored value over 1e4: 123456 becomes 12.3456.
            EXPECT_EQ(elev->text(), "12.3456");
            EXPECT_EQ(Child<QLabel>(d, "XLabel")->text(), "7660");
            EXPECT_EQ(Child<QLabel>(d, "LocationLabel")->text(), "Node E");
            EXPECT_EQ(Child<QLabel>(d, "OwnersLabel")->text(), "None");
            EXPECT_FALSE(Child<QCheckBox>(d, "LockCB")->isHidden());
            // A node's dialog shows the lock box and has no link button.
            EXPECT_EQ(d.findChild<QPushButton*>(QStringLiteral("LinkButton")), nullptr);
        }
        struct Case {
            const char* lon;
            const char* lat;
            const char* elev;
            const char* message; // empty: accepted
        };
        // -180 and latitude 90.5 are out of range, "x+" does not parse, 100000 is too high an
        // elevation, and 180, -90 and -99999.9999 are accepted.
        for (const Case k : {Case{"-180", "40", "0", "Long/Lat: Error in longitude or latitude."},
                             Case{"10", "90.5", "0", "Long/Lat: Error in longitude or latitude."},
                             Case{"x+", "0", "0", "Long/Lat: Error in longitude or latitude."},
                             Case{"10", "0", "100000", "Long/Lat: Error in elevation"},
                             Case{"180", "-90", "-99999.9999", ""}}) {
            SCOPED_TRACE(k.lon);
            messages.clear();
            Type(lon, QString::fromLatin1(k.lon));
            Type(lat, QString::fromLatin1(k.lat));
            Type(elev, QString::fromLatin1(k.elev));
            Child<QPushButton>(d, "OK")->click();
            // An empty message means the case must be accepted; only the last case is, so the
            // dialog closes there.
            if (*k.message == 0) {
                EXPECT_TRUE(messages.empty());
                EXPECT_EQ(d.result(), QDialog::Accepted);
            } else {
                ASSERT_EQ(messages.size(), 1u);
                EXPECT_EQ(messages[0], QString::fromLatin1(k.message));
                EXPECT_NE(d.result(), QDialog::Accepted);
                const bool elevationBad = std::string(k.message).find("elevation") != std::string::npos;
                // Only the field at fault is red: the elevation entry for an elevation error,
                // otherwise longitude or latitude.
                EXPECT_EQ(IsRed(elev), elevationBad);
                EXPECT_EQ(IsRed(lon) || IsRed(lat), !elevationBad);
            }
        }
        first = false;
    };
    EXPECT_TRUE(RunPointGeography(nullptr, services, net, w, *east, {}));
    // 180 and -90 degrees become 1800000000 and -900000000, and -99999.9999 times 1e4 gives
    // -999999999.
    EXPECT_EQ(east->long_, 1800000000);
    EXPECT_EQ(east->lat, -900000000);
    EXPECT_EQ(east->elev, -999999999);
    // An expression, and Cancel.
    onRun = [&](QDialog& d) {
        Type(Child<QLineEdit>(d, "LongitudeEB"), "-75+0.5");
        Child<QPushButton>(d, "Cancel")->click();
    };
    EXPECT_FALSE(RunPointGeography(nullptr, services, net, w, *east, {}));
    EXPECT_EQ(east->long_, 1800000000);
    onRun = [&](QDialog& d) {
        Type(Child<QLineEdit>(d, "LongitudeEB"), "-75+0.5");
        Child<QPushButton>(d, "OK")->click();
    };
    EXPECT_TRUE(RunPointGeography(nullptr, services, net, w, *east, {}));
    // The expression -75+0.5 gives -74.5 degrees, that is -745000000.
    EXPECT_EQ(east->long_, -745000000);
    // OK without a change reports no change.
    onRun = [&](QDialog& d) { Child<QPushButton>(d, "OK")->click(); };
    // The entries match the stored values, so OK reports false.
    EXPECT_FALSE(RunPointGeography(nullptr, services, net, w, *east, {}));
}

TEST_F(GeographyDialogs, PointDialogComputesFromXYAndElevation) {
    // Method 1 gives N, 10000 units north of the pivot, latitude 41 and the pivot's longitude -75.
    w.Geo.ProjectionMethod = 1;
    TPointGeographyCallbacks callbacks;
    int asked = 0;
    std::optional<TElevationAnswer> answer;
    // Returns the answer set by the test; an empty answer leaves the elevation entry unchanged.
    callbacks.ComputeElevation = [&]() {
        ++asked;
        return answer;
    };
    onRun = [&](QDialog& d) {
        Child<QPushButton>(d, "ComputeXYButton")->click();
        EXPECT_EQ(Child<QLineEdit>(d, "LatitudeEB")->text(), "41");
        EXPECT_EQ(Child<QLineEdit>(d, "LongitudeEB")->text(), "-75");
        // The point itself keeps its values until OK.
        EXPECT_EQ(north->lat, 0);
        auto* elev = Child<QLineEdit>(d, "ElevationEB");
        Child<QPushButton>(d, "ComputeElevationButton")->click();
        EXPECT_EQ(elev->text(), "0");
        // Elevation 250.5 with the lock checked; after OK it is stored as 2505000 and the node has
        // IsFeature set.
        answer = TElevationAnswer{250.5, true};
        Child<QPushButton>(d, "ComputeElevationButton")->click();
        EXPECT_EQ(elev->text(), "250.5");
        EXPECT_TRUE(Child<QCheckBox>(d, "LockCB")->isChecked());
        Child<QPushButton>(d, "OK")->click();
    };
    EXPECT_TRUE(RunPointGeography(nullptr, services, net, w, *north, callbacks));
    // Each of the two button clicks asked the callback once.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(north->lat, 410000000);
    EXPECT_EQ(north->long_, -750000000);
    EXPECT_EQ(north->elev, 2505000);
    EXPECT_TRUE(north->IsFeature);

    // Method 0 without enough known points leaves the entries and says so.
    w.Geo.ProjectionMethod = 0;
    messages.clear();
    onRun = [&](QDialog& d) {
        // Under method 0 the typed 12 must survive a failed XY computation.
        Type(Child<QLineEdit>(d, "LatitudeEB"), "12");
        Child<QPushButton>(d, "ComputeXYButton")->click();
        EXPECT_EQ(Child<QLineEdit>(d, "LatitudeEB")->text(), "12");
        Child<QPushButton>(d, "Cancel")->click();
    };
    EXPECT_FALSE(RunPointGeography(nullptr, services, net, w, *bend, callbacks));
    ASSERT_EQ(messages.size(), 1u);
    // The failure is reported once, as a message box and not on a status line.
    EXPECT_EQ(messages[0], "Long/Lat: Longitude and latitude not reset.");
}

TEST_F(GeographyDialogs, ShapePointDialogOpensItsLink) {
    TPointGeographyCallbacks callbacks;
    TLinkValues* opened = nullptr;
    callbacks.OpenLink = [&](TLinkValues& l) { opened = &l; };
    onRun = [&](QDialog& d) {
        // A shape point's dialog hides the lock box and names its place on the link as "Shape
        // point 1 of 1".
        EXPECT_TRUE(Child<QCheckBox>(d, "LockCB")->isHidden());
        EXPECT_EQ(Child<QLabel>(d, "LocationLabel")->text(), "Shape point 1 of 1");
        // The link label is the link's name followed by its two end nodes' names.
        EXPECT_EQ(Child<QLabel>(d, "LinkLabel")->text(), "Main Street (PIVOT ==> E)");
        EXPECT_EQ(Child<QLabel>(d, "XLabel")->text(), "3000");
        // The link button hands the shape point's own link to OpenLink.
        Child<QPushButton>(d, "LinkButton")->click();
        // No elevation callback: the button does nothing.
        Child<QPushButton>(d, "ComputeElevationButton")->click();
        EXPECT_EQ(Child<QLineEdit>(d, "ElevationEB")->text(), "0");
        Child<QPushButton>(d, "Cancel")->click();
    };
    EXPECT_FALSE(RunPointGeography(nullptr, services, net, w, *bend, callbacks));
    EXPECT_EQ(opened, link);
}

} // namespace
} // namespace zan
