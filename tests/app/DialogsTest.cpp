/*
 * Tests the Preferences dialog and the Snap, Coordinates and Extents dialogs the way a user works
 * them: each dialog is shown without a modal loop, fields are found by object name, text is typed
 * key by key, and the button box's standard buttons are clicked with the mouse. Preferences cases
 * build a TPreferencesDB over a fixture-owned TWindowSettings and collect its warnings through a
 * hook, then check what reaches the settings on OK, on a refused scale and on Cancel.
 * ApplyPreferences, ApplyCoordinates and ApplyExtents are also called directly to check the
 * clamping and the scroll values they derive. Renaming a widget's object name breaks the lookups
 * here.
 */
#include "app/PreferencesDialog.h"
#include "app/ViewDialogs.h"

#include "model/WindowSettings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zan {
namespace {

// Shows a dialog without a modal loop, so a test can type into it and click its buttons.
void ShowDialog(QDialog& dialog) {
    // show() returns at once, so the test keeps control; waiting for exposure makes later
    // synthetic clicks land on a mapped window.
    dialog.show();
    // A failed ASSERT only returns from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
    // to stop the test as well.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
}

// Clicks through a real mouse event rather than calling accept or reject, so the dialog's own OK
// and Cancel handling runs, including any check that refuses to close.
void ClickButton(QDialog& dialog, QDialogButtonBox::StandardButton which) {
    // Takes the first QDialogButtonBox found among the dialog's children; a dialog without one, or
    // without the asked-for button, fails here.
    auto* box = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    QPushButton* button = box->button(which);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

template <class T> T* Child(QWidget& parent, const char* name) {
    // Returns nullptr when no child has that object name, which is why callers assert on the
    // result before using it.
    return parent.findChild<T*>(QString::fromLatin1(name));
}

// Replaces the field's text as a user would: select everything, then type.
template <class T> void TypeInto(T* field, const QString& text) {
    // Selecting everything first makes the single Backspace clear the whole field, whatever its
    // preset length.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    // keyClicks sends one key event per character, so the field sees typed input rather than a
    // setText call.
    QTest::keyClicks(field, text);
}

// Clicks a check box or radio button on its indicator: the widget may be wider than its label.
void ClickIndicator(QAbstractButton* button) {
    ASSERT_NE(button, nullptr);
    // The point six pixels from the left edge, halfway down, falls on the indicator in a
    // left-to-right layout; a click at the widget's centre could land to the right of the label
    // text.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// ---- Preferences ----

struct TWarning {
    // One warning the dialog asked to show, kept so a test can check its caption and text and
    // count how many there were.
    QString Caption;
    QString Text;
};

class PreferencesDialog : public ::testing::Test {
protected:
    // Each call builds a fresh dialog from the current Settings; assigning to the unique_ptr
    // destroys the previous dialog, so per-case loops can call it again.
    void Open() {
        Dialog = std::make_unique<TPreferencesDB>(Settings);
        Dialog->SetWarningHook([this](QWidget* parent, const QString& caption, const QString& text) {
            // Warnings must be parented to the dialog itself; any other parent fails the test.
            EXPECT_EQ(parent, Dialog.get());
            Warnings.push_back({caption, text});
        });
        ShowDialog(*Dialog);
        // Scale is refreshed on every Open because the old pointer belonged to the destroyed
        // dialog.
        Scale = Child<QLineEdit>(*Dialog, "ScaleEB");
        ASSERT_NE(Scale, nullptr);
    }

    // The scale field's text colour: tests treat black as the normal state and red as the state
    // after a refused scale.
    QColor ScaleColor() const { return Scale->palette().color(QPalette::Text); }

    // Declared before Dialog so it is destroyed after it: the dialog is built over these settings
    // and may write to them until it goes.
    TWindowSettings Settings;
    std::unique_ptr<TPreferencesDB> Dialog;
    QLineEdit* Scale = nullptr;
    std::vector<TWarning> Warnings;
};

// Unit 3 is shown as the checked "km" radio, and ScaleUnits() reads the checked radio back; the
// Compute button is disabled here.
TEST_F(PreferencesDialog, PresetFromSettings) {
    Settings.NetworkScale = 0.1;
    Settings.Geo.ScaleUnits = 3;
    Settings.Geo.UpdateLongLat = true;
    ASSERT_NO_FATAL_FAILURE(Open());

    EXPECT_EQ(Dialog->windowTitle().toStdString(), "Preferences");
    EXPECT_EQ(Scale->text().toStdString(), "0.1");
    EXPECT_EQ(ScaleColor(), QColor(Qt::black));
    auto* km = Child<QRadioButton>(*Dialog, "Unit3");
    ASSERT_NE(km, nullptr);
    EXPECT_EQ(km->text().toStdString(), "km");
    EXPECT_TRUE(km->isChecked());
    EXPECT_EQ(Dialog->ScaleUnits(), 3);
    auto* update = Child<QCheckBox>(*Dialog, "UpdateLongLatCB");
    ASSERT_NE(update, nullptr);
    EXPECT_TRUE(update->isChecked());
    auto* compute = Child<QPushButton>(*Dialog, "ComputeLongLatButton");
    ASSERT_NE(compute, nullptr);
    EXPECT_EQ(compute->text().toStdString(), "Compute Long/Lat Settings");
    EXPECT_FALSE(compute->isEnabled());
}

TEST_F(PreferencesDialog, ScaleShownInShortestForm) {
    struct TCase {
        double Scale;
        const char* Shown;
    };
    // One third shows fifteen significant digits, and 1e20 switches to exponent form rather than
    // printing twenty-one digits.
    for (const TCase& c :
         {TCase{1.0, "1"}, TCase{2.5, "2.5"}, TCase{1.0 / 3.0, "0.333333333333333"}, TCase{1e20, "1e+20"}}) {
        Settings.NetworkScale = c.Scale;
        ASSERT_NO_FATAL_FAILURE(Open());
        EXPECT_EQ(Scale->text().toStdString(), c.Shown) << c.Scale;
    }
}

TEST_F(PreferencesDialog, AcceptedScalesAreStored) {
    struct TCase {
        const char* Typed;
        double Stored;
    };
    // The scale is read as an expression, whose blanks do not count.
    for (const TCase& c : {TCase{"2.5E1", 25.0}, TCase{"0.5", 0.5}, TCase{"+3", 3.0}, TCase{"1e-3", 0.001},
                           TCase{" 25", 25.0}}) {
        // Settings is reset per case because the previous case's OK wrote its scale into it.
        Settings = TWindowSettings{};
        Warnings.clear();
        ASSERT_NO_FATAL_FAILURE(Open());
        TypeInto(Scale, QString::fromLatin1(c.Typed));
        ClickButton(*Dialog, QDialogButtonBox::Ok);
        EXPECT_EQ(Dialog->result(), QDialog::Accepted) << c.Typed;
        EXPECT_FALSE(Dialog->isVisible()) << c.Typed;
        EXPECT_TRUE(Warnings.empty()) << c.Typed;
        // Exact double equality holds because each typed text denotes its value exactly, for
        // example "2.5E1" is 25 and "+3" is 3.
        EXPECT_EQ(Settings.NetworkScale, c.Stored) << c.Typed;
    }
}

TEST_F(PreferencesDialog, RefusedScaleTurnsRedWarnsAndStaysOpen) {
    // Refused inputs cover trailing text, zero, negatives including negative zero, empty text,
    // infinities and NaN, hexadecimal, overflow to infinity, and a comma as decimal mark.
    for (const char* typed : {"25 ft", "0", "-4", "-0", "", "inf", "nan", "0x10", "1e999", "2,5"}) {
        Settings = TWindowSettings{};
        Settings.NetworkScale = 7.0;
        Warnings.clear();
        ASSERT_NO_FATAL_FAILURE(Open());
        TypeInto(Scale, QString::fromLatin1(typed));
        // A unit change made alongside a refused scale must not reach the settings either, which
        // the last two checks below confirm.
        Child<QRadioButton>(*Dialog, "Unit4")->setChecked(true);
        ClickButton(*Dialog, QDialogButtonBox::Ok);

        EXPECT_TRUE(Dialog->isVisible()) << typed;
        EXPECT_NE(Dialog->result(), QDialog::Accepted) << typed;
        EXPECT_EQ(ScaleColor(), QColor(Qt::red)) << typed;
        ASSERT_EQ(Warnings.size(), 1u) << typed;
        EXPECT_EQ(Warnings[0].Caption.toStdString(), "Preferences");
        EXPECT_EQ(Warnings[0].Text.toStdString(), "Error in scale");
        // Nothing is written on refusal: the preset 7.0 survives, and the unit stays at 0,
        // "Pixels", the defaults of a fresh TWindowSettings.
        EXPECT_EQ(Settings.NetworkScale, 7.0) << typed;
        EXPECT_EQ(Settings.Geo.ScaleUnits, 0) << typed;
        EXPECT_EQ(Settings.Geo.ScaleString, "Pixels") << typed;
    }
}

// After a refusal the same dialog accepts a corrected value; the warning count stays at one, so
// the successful OK adds none.
TEST_F(PreferencesDialog, CorrectedScaleAfterRefusalTurnsBlackAndCloses) {
    ASSERT_NO_FATAL_FAILURE(Open());
    TypeInto(Scale, QStringLiteral("25 ft"));
    ClickButton(*Dialog, QDialogButtonBox::Ok);
    ASSERT_TRUE(Dialog->isVisible());
    ASSERT_EQ(ScaleColor(), QColor(Qt::red));

    TypeInto(Scale, QStringLiteral("25"));
    ClickButton(*Dialog, QDialogButtonBox::Ok);
    EXPECT_FALSE(Dialog->isVisible());
    EXPECT_EQ(Dialog->result(), QDialog::Accepted);
    EXPECT_EQ(ScaleColor(), QColor(Qt::black));
    EXPECT_EQ(Settings.NetworkScale, 25.0);
    EXPECT_EQ(Warnings.size(), 1u);
}

// Radio i has object name "Unit" followed by i, shows the short label in the pair's first part and
// stores the long name in the second.
TEST_F(PreferencesDialog, EachUnitStoresItsName) {
    const std::vector<std::pair<const char*, std::string>> units = {
        {"pixels", "Pixels"}, {"mi", "Miles"}, {"ft", "Feet"}, {"km", "Kilometers"}, {"m", "Meters"}};
    for (std::size_t i = 0; i < units.size(); ++i) {
        Settings = TWindowSettings{};
        // Starting from a different unit makes the click a real change: radio 0 starts from unit
        // 1, every other radio from unit 0.
        Settings.Geo.ScaleUnits = i == 0 ? 1 : 0; // start from another unit
        Settings.Geo.ScaleString = "Other";
        ASSERT_NO_FATAL_FAILURE(Open());
        auto* radio = Child<QRadioButton>(*Dialog, ("Unit" + std::to_string(i)).c_str());
        ASSERT_NE(radio, nullptr);
        EXPECT_EQ(radio->text().toStdString(), units[i].first);
        ClickIndicator(radio);
        ASSERT_TRUE(radio->isChecked()) << units[i].first;
        ClickButton(*Dialog, QDialogButtonBox::Ok);
        // The stored unit is the radio's index, and ScaleString takes its long name, replacing the
        // preset "Other".
        EXPECT_EQ(Settings.Geo.ScaleUnits, static_cast<std::int32_t>(i));
        EXPECT_EQ(Settings.Geo.ScaleString, units[i].second);
    }
}

// Only the check box changes; an untouched scale field still stores the default scale of 1.
TEST_F(PreferencesDialog, UpdateLongLatIsStored) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ClickIndicator(Child<QCheckBox>(*Dialog, "UpdateLongLatCB"));
    ClickButton(*Dialog, QDialogButtonBox::Ok);
    EXPECT_TRUE(Settings.Geo.UpdateLongLat);
    EXPECT_EQ(Settings.NetworkScale, 1.0);
}

// Cancel after editing all three controls must leave both the scale and the whole Geo block equal
// to what they were.
TEST_F(PreferencesDialog, CancelChangesNothing) {
    Settings.NetworkScale = 3.0;
    Settings.Geo.ScaleUnits = 2;
    Settings.Geo.ScaleString = "Feet";
    const TWindowSettings before = Settings;
    ASSERT_NO_FATAL_FAILURE(Open());
    TypeInto(Scale, QStringLiteral("99"));
    ClickIndicator(Child<QRadioButton>(*Dialog, "Unit4"));
    ClickIndicator(Child<QCheckBox>(*Dialog, "UpdateLongLatCB"));
    ClickButton(*Dialog, QDialogButtonBox::Cancel);
    EXPECT_EQ(Dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(Dialog->isVisible());
    EXPECT_EQ(Settings.NetworkScale, before.NetworkScale);
    EXPECT_EQ(Settings.Geo, before.Geo);
    EXPECT_TRUE(Warnings.empty());
}

// A unit index of 9 has no radio, so ApplyPreferences falls back to unit 0 and "Pixels" while
// still storing the scale text's value 2.
TEST(PreferencesApply, UnitOutOfRangeCountsAsPixels) {
    TWindowSettings w;
    w.Geo.ScaleUnits = 2;
    ASSERT_TRUE(ApplyPreferences(w, "2", 9, false));
    EXPECT_EQ(w.Geo.ScaleUnits, 0);
    EXPECT_EQ(w.Geo.ScaleString, "Pixels");
    EXPECT_EQ(w.NetworkScale, 2.0);
}

// ---- Snap, Coordinates, Extents ----

struct TFieldCase {
    const char* Name;
    int Min;
    int Max;
};

// Every field of the three dialogs: presets beyond its range show the nearest bound, and a typed
// value beyond it becomes that bound when OK is pressed.
TEST(ViewDialogs, FieldsKeepTheirRanges) {
    // Each preset lies beyond its field's range: 5000 over the Snap maximum of 1000, two billion
    // over the plane bound of 512000, and 600000 over it for the extents.
    TSnapDB snap(5000);
    TCoordinates coords(2000000000, -2000000000);
    TExtentsDB extents(600000, -600000, -600000, 600000);
    struct TDialogCase {
        QDialog* Dialog;
        std::vector<TFieldCase> Fields;
        // Reads the dialog's current result in field order, so each case can be compared to a
        // plain vector.
        std::function<std::vector<std::int32_t>()> Values; // what the dialog hands back, field order
    };
    const std::vector<TDialogCase> dialogs = {
        {&snap, {{"SnapEB", 1, 1000}}, [&] { return std::vector<std::int32_t>{snap.SnapDistance()}; }},
        {&coords,
         {{"XCoord", -512000, 512000}, {"YCoord", -512000, 512000}},
         [&] {
             return std::vector<std::int32_t>{coords.X(), coords.Y()};
         }},
        {&extents,
         {{"TopSE", -512000, 512000},
          {"BottomSE", -512000, 512000},
          {"LeftSE", -512000, 512000},
          {"RightSE", -512000, 512000}},
         [&] {
             return std::vector<std::int32_t>{extents.Top(), extents.Bottom(), extents.Left(),
                                              extents.Right()};
         }},
    };
    // The presets after clamping to the nearest bound, in the same order as Fields.
    const std::vector<std::vector<std::int32_t>> presets = {
        {1000}, {512000, -512000}, {512000, -512000, -512000, 512000}};
    for (std::size_t d = 0; d < dialogs.size(); ++d) {
        const TDialogCase& dialog = dialogs[d];
        // Clamping already happens when the dialog is built, before anything is shown or typed.
        EXPECT_EQ(dialog.Values(), presets[d]);
        ASSERT_NO_FATAL_FAILURE(ShowDialog(*dialog.Dialog));
        for (std::size_t i = 0; i < dialog.Fields.size(); ++i) {
            auto* field = Child<QLineEdit>(*dialog.Dialog, dialog.Fields[i].Name);
            ASSERT_NE(field, nullptr) << dialog.Fields[i].Name;
            // Parsed as 64-bit so a shown value beyond int range would still compare instead of
            // failing to parse.
            EXPECT_EQ(field->text().toLongLong(), presets[d][i]) << dialog.Fields[i].Name;
        }
        for (const bool high : {true, false}) {
            std::vector<std::int32_t> expected;
            for (const TFieldCase& f : dialog.Fields) {
                // High cases type ten times the maximum, for example 10000 for Snap and 5120000
                // for the plane; low cases type one below the minimum, 0 for Snap and -512001 for
                // the plane. Widening to qint64 keeps the product from overflowing int.
                const qint64 beyond = high ? static_cast<qint64>(f.Max) * 10 : static_cast<qint64>(f.Min) - 1;
                TypeInto(Child<QLineEdit>(*dialog.Dialog, f.Name), QString::number(beyond));
                expected.push_back(high ? f.Max : f.Min);
            }
            ClickButton(*dialog.Dialog, QDialogButtonBox::Ok);
            EXPECT_EQ(dialog.Dialog->result(), QDialog::Accepted);
            EXPECT_EQ(dialog.Values(), expected) << dialog.Dialog->windowTitle().toStdString();
            // OK hid the dialog, so it is shown again before the next round types into it.
            dialog.Dialog->show();
        }
    }
}

TEST(ViewDialogs, SnapDialogReturnsTypedDistance) {
    struct TCase {
        const char* Typed;
        std::int32_t Expected;
    };
    // "0" is below the range and is corrected to the nearest bound when OK is pressed.
    for (const TCase& c : {TCase{"250", 250}, TCase{"1000", 1000}, TCase{"0", 1}}) {
        // A fresh dialog per case, preset to 3, so one case's typing cannot carry into the next.
        TSnapDB dialog(3);
        ASSERT_NO_FATAL_FAILURE(ShowDialog(dialog));
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Snap");
        auto* field = Child<QLineEdit>(dialog, "SnapEB");
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text().toStdString(), "3");
        TypeInto(field, QString::fromLatin1(c.Typed));
        ClickButton(dialog, QDialogButtonBox::Ok);
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.Typed;
        // "0" is below the minimum of 1 and comes back as 1; "1000" is the maximum itself and is
        // kept.
        EXPECT_EQ(dialog.SnapDistance(), c.Expected) << c.Typed;
    }
}

TEST(ViewDialogs, CoordinatesMovePlotCursorWithinPlane) {
    struct TCase {
        const char* TypedX;
        const char* TypedY;
        std::int32_t X;
        std::int32_t Y;
    };
    // A value past a bound becomes the bound.
    for (const TCase& c : {TCase{"-1234", "5678", -1234, 5678}, TCase{"9999999", "-9999999", 512000, -512000},
                           TCase{"512000", "-512000", 512000, -512000}}) {
        TWindowSettings w;
        // Built from the default cursor position of a fresh TWindowSettings, which the checks
        // below expect to be shown as 10 and 10.
        TCoordinates dialog(w.CurPosX, w.CurPosY);
        ASSERT_NO_FATAL_FAILURE(ShowDialog(dialog));
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Coordinates");
        auto* x = Child<QLineEdit>(dialog, "XCoord");
        auto* y = Child<QLineEdit>(dialog, "YCoord");
        ASSERT_NE(x, nullptr);
        ASSERT_NE(y, nullptr);
        EXPECT_EQ(x->text().toStdString(), "10");
        EXPECT_EQ(y->text().toStdString(), "10");
        TypeInto(x, QString::fromLatin1(c.TypedX));
        TypeInto(y, QString::fromLatin1(c.TypedY));
        ClickButton(dialog, QDialogButtonBox::Ok);
        ASSERT_EQ(dialog.result(), QDialog::Accepted);
        // Copies the dialog's values into the window's cursor position; the second case shows
        // typed values past the bound arrive as 512000 and -512000.
        ApplyCoordinates(dialog, w);
        EXPECT_EQ(w.CurPosX, c.X) << c.TypedX;
        EXPECT_EQ(w.CurPosY, c.Y) << c.TypedY;
    }
}

TEST(ViewDialogs, CoordinatesPresetBeyondPlaneIsClamped) {
    TWindowSettings w;
    // Neither shown nor accepted: ApplyCoordinates alone clamps 700000 to 512000 and -2147483647
    // to -512000.
    TCoordinates dialog(700000, -2147483647);
    ApplyCoordinates(dialog, w);
    EXPECT_EQ(w.CurPosX, 512000);
    EXPECT_EQ(w.CurPosY, -512000);
}

TEST(ViewDialogs, ExtentsOkStoresValuesAndScrollFollows) {
    TWindowSettings w;
    w.XMin = 1, w.XMax = 2, w.YMin = 3, w.YMax = 4;
    // Argument order is top, bottom, left, right, so Top shows YMin (3) and Left shows XMin (1).
    TExtentsDB dialog(w.YMin, w.YMax, w.XMin, w.XMax);
    ASSERT_NO_FATAL_FAILURE(ShowDialog(dialog));
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Sketch Pad Extents");
    struct TField {
        const char* Name;
        std::int32_t Preset;
        const char* Typed;
    };
    // Inverted extents (minimum above maximum) are taken as they are.
    const std::vector<TField> fields = {
        {"TopSE", 3, "-250"}, {"BottomSE", 4, "-300"}, {"LeftSE", 1, "-100"}, {"RightSE", 2, "900"}};
    for (const TField& f : fields) {
        auto* field = Child<QLineEdit>(dialog, f.Name);
        ASSERT_NE(field, nullptr) << f.Name;
        EXPECT_EQ(field->text().toInt(), f.Preset) << f.Name;
        TypeInto(field, QString::fromLatin1(f.Typed));
    }
    ClickButton(dialog, QDialogButtonBox::Ok);
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    ApplyExtents(dialog, w);
    EXPECT_EQ(w.YMin, -250);
    EXPECT_EQ(w.YMax, -300);
    EXPECT_EQ(w.XMin, -100);
    EXPECT_EQ(w.XMax, 900);
    // The expected scrolls equal 10 minus each minimum: 10 - (-100) = 110 and 10 - (-250) = 260.
    EXPECT_EQ(w.XScroll, 110);
    EXPECT_EQ(w.YScroll, 260);
    EXPECT_EQ(w.HorzRange, 1020); // (900 + 100 + 20) at 1:1
    // The vertical span is -300 - (-250) + 20 = -30.
    EXPECT_EQ(w.VertRange, 0);    // inverted: a negative range counts as 0
}

} // namespace
} // namespace zan
