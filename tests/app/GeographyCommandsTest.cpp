// Geography in the editor: Shape Point Open's left click, the node dialog's "&Long/Lat" button, the
// Preferences' way to the projection settings, and the elevation mesh drawn over the window until the
// network is next repainted.
#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "SketchWindowTest.h"
#include "app/ElevationDialogs.h"
#include "app/EntityDialog.h"
#include "app/GeographyDialogs.h"
#include "app/PreferencesDialog.h"
#include "display/Styles.h"
#include "model/Network.h"

namespace zan {
namespace {

// Fixture and tests that drive geography commands through a live sketch window, answering each
// modal dialog in place through a DialogHook on the window `w` or the main window `main`. Node
// puts a node into the window's network hash and sets its raw elevation, and TypeGeography fills
// the point dialog's longitude, latitude and elevation entries and accepts it. Each test opens a
// command with a click or a triggered action, answers the dialogs it opens, possibly nested, and
// then checks the node or shape point values, the Modified flag, or the pixels drawn on the
// viewport.
class GeographyCommands : public SketchWindowTest {
protected:
    TNode* Node(std::int32_t x, std::int32_t y, std::int32_t elev = 0) {
        THashEntry* cell = nullptr;
        TNode* n = w->Network().Hash.InsertNode(x, y, 0, true, cell);
        n->elev = elev;
        return n;
    }
    // Types the point dialog's three entries and presses OK.
    static void TypeGeography(QDialog& dialog, const char* longitude, const char* latitude,
                              const char* elevation) {
        // ASSERT_NE inside a void helper returns only from the helper, so an unexpected dialog
        // type is left untyped with its result unchanged.
        auto* d = qobject_cast<TPointGeographyDB*>(&dialog);
        ASSERT_NE(d, nullptr);
        d->findChild<QLineEdit*>(QStringLiteral("LongitudeEB"))->setText(QString::fromLatin1(longitude));
        d->findChild<QLineEdit*>(QStringLiteral("LatitudeEB"))->setText(QString::fromLatin1(latitude));
        d->findChild<QLineEdit*>(QStringLiteral("ElevationEB"))->setText(QString::fromLatin1(elevation));
        d->accept();
    }
};

TEST_F(GeographyCommands, ShapePointOpenEditsThePointsGeography) {
    TNode* a = Node(100, 100);
    TNode* b = Node(300, 100);
    TLink* l1 = nullptr;
    TLink* l2 = nullptr;
    TLinkValues* link = w->Network().Hash.InsertLink(*a, *b, l1, l2, 0, true);
    TShapePoint* sp = w->Network().Hash.InsertShapePoint(200, 150, *link, 0);
    w->RefreshNetwork();
    int opened = 0;
    // Counts the dialogs opened so the test can check that one click opens exactly one point
    // dialog.
    w->DialogHook = [&](QDialog& dialog) {
        ++opened;
        TypeGeography(dialog, "-75.5", "40.25", "12.5");
        return dialog.result();
    };
    main.ChooseMode(sketchstates::shapeopen);
    Click(200, 150);
    EXPECT_EQ(opened, 1);
    // Longitudes and latitudes are stored as degrees times 1e7, so -75.5 becomes -755000000, while
    // elevation uses 1e4 per unit, so 12.5 becomes 125000.
    EXPECT_EQ(sp->long_, -755000000);
    EXPECT_EQ(sp->lat, 402500000);
    EXPECT_EQ(sp->elev, 125000);
    EXPECT_TRUE(w->Network().Modified);
}

TEST_F(GeographyCommands, TheNodeDialogHoldsTheGeographyUntilItsOwnOk) {
    TNode* n = Node(100, 100);
    // The first pass rejects and leaves the node at zero, so the accepting pass starts from the
    // same untouched node.
    for (const bool confirm : {false, true}) {
        w->DialogHook = [&](QDialog& dialog) {
            if (auto* entity = qobject_cast<TEntityDB*>(&dialog)) {
                // Clicking LongLat opens the point dialog as a nested run of the same hook, which
                // takes the else branch and types -80, 10, 3.
                auto* button = entity->findChild<QPushButton*>(QStringLiteral("LongLat"));
                EXPECT_TRUE(button != nullptr && button->isEnabled());
                if (button != nullptr)
                    button->click();
                EXPECT_EQ(n->long_, 0) << "nothing reaches the node before the node dialog's OK";
                // The entity dialog already holds latitude 10 (100000000) from the nested OK,
                // while the node itself is still zero.
                EXPECT_EQ(entity->Geography().lat, 100000000);
                if (confirm)
                    entity->accept();
                else
                    entity->reject();
            } else {
                TypeGeography(dialog, "-80", "10", "3");
            }
            return dialog.result();
        };
        w->OpenEntity(*n);
        EXPECT_EQ(n->lat, confirm ? 100000000 : 0);
        // On OK, -80 degrees becomes -800000000 and elevation 3 becomes 30000; on Cancel all three
        // stay 0.
        EXPECT_EQ(n->long_, confirm ? -800000000 : 0);
        EXPECT_EQ(n->elev, confirm ? 30000 : 0);
    }
}

TEST_F(GeographyCommands, PreferencesLeadToTheProjectionSettings) {
    bool reached = false;
    main.DialogHook = [&](QDialog& dialog) {
        if (auto* preferences = qobject_cast<TPreferencesDB*>(&dialog)) {
            EXPECT_TRUE(preferences->ComputeLongLatButton()->isEnabled());
            // The button opens the projection dialog nested inside Preferences, so the hook sees
            // it next in its else branch before Preferences is rejected.
            preferences->ComputeLongLatButton()->click();
            preferences->reject();
        } else {
            reached = qobject_cast<TComputeLongLatDB*>(&dialog) != nullptr;
            dialog.reject();
        }
        return dialog.result();
    };
    main.Command("file.preferences")->trigger();
    EXPECT_TRUE(reached);
}

TEST_F(GeographyCommands, TheTriangulationIsDrawnUntilTheNextRepaint) {
    // Three corners with elevations 10, 20 and 30 units, stored times 1e4, and an inner node at
    // elevation 0 whose value the computation must fill.
    Node(0, 0, 100000);
    Node(200, 0, 200000);
    Node(0, 200, 300000);
    TNode* inside = Node(40, 60);
    w->RefreshNetwork();
    main.DialogHook = [&](QDialog& dialog) {
        auto* d = qobject_cast<TComputeElevationsDB*>(&dialog);
        EXPECT_NE(d, nullptr);
        if (d != nullptr) {
            // Selects method 3, computes with Calculate and then accepts, so both the node values
            // and the stored method can be checked.
            d->MethodButton(3)->setChecked(true);
            d->Calculate();
            d->accept();
        }
        return dialog.result();
    };
    main.Command("tools.geography.elevations")->trigger();
    // z = 10 + 0.05 x + 0.1 y in elevation units at (40, 60): 18.
    EXPECT_EQ(inside->elev, 180000);
    EXPECT_EQ(w->Settings().Elevation.ElevationMethod, 3);
    ASSERT_EQ(w->ShownTriangles().size(), 1u);
    const TColor24 c = StandardColors()[kMultipleColor];
    const QRgb mesh = qRgb(RedOf(c), GreenOf(c), BlueOf(c));
    // Converting the grab to RGB32 gives opaque pixels, so they can be compared exactly with the
    // qRgb mesh colour; the lambda counts those pixels.
    const auto meshPixels = [&] {
        const QImage shot = w->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                n += shot.pixel(x, y) == mesh ? 1 : 0;
        return n;
    };
    EXPECT_GT(meshPixels(), 200) << "the three edges of the triangle";
    w->RefreshNetwork();
    EXPECT_TRUE(w->ShownTriangles().empty());
    // After the repaint the triangle list is empty, and the few pixels left allow for other
    // drawing in the same colour.
    EXPECT_LT(meshPixels(), 20);
}

} // namespace
} // namespace zan
