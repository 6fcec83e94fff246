// Numbers typed as expressions: the "Real Number Expression" dialog (the marked error, the old value
// kept, Recall), the readers of numeric fields, the Preferences and view dialogs that use them, and
// the "Link Splice Rules" dialog with its menu entry, its status bar double click and a splice
// that follows the rules it set.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "ScriptedWindow.h"
#include "app/NumberEntry.h"
#include "app/PreferencesDialog.h"
#include "app/SketchPadWindow.h"
#include "app/SpliceRulesDialog.h"
#include "app/ViewDialogs.h"
#include "editing/LinkOperations.h"
#include "geometry/Viewport.h"
#include "model/Network.h"
#include "model/WindowSettings.h"

// QStrings in failure messages as their text.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace zan {
namespace {

using Asked = std::pair<QString, QString>; // caption, text

// Two right-pointing double angle quotation marks. A marked expression puts these before the
// error, and the expected texts below are built from them.
const QString kMarks = QString(2, QChar(0x00BB));

// Shows the dialog and waits until it is exposed, so the mouse and key events that follow reach
// real widgets. The ASSERT only leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
// to stop the test.
void ShowDialog(QDialog& dialog) {
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
}

// Clicks the standard button with a real mouse event, so the dialog's own OK or Cancel path runs,
// including any reading and refusing of fields. It uses the first QDialogButtonBox found among the
// children.
void ClickButton(QDialog& dialog, QDialogButtonBox::StandardButton which) {
    auto* box = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    QPushButton* button = box->button(which);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Finds a child by object name. The failure is an EXPECT and not an ASSERT because gtest's ASSERT
// macros cannot be used in a function that returns a value. The name is streamed so that a missing
// widget is reported by name.
template <class T> T* Child(QWidget& parent, const char* name) {
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// Replaces the field's text as a user would: select everything, then type.
void TypeInto(QLineEdit* field, const QString& text) {
    // Clearing with Backspace and then typing each character makes the edit react as it would to a
    // user, and any maxLength on the field cuts the text as it is typed.
    ASSERT_NE(field, nullptr);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

// Clicks six pixels in from the left at mid-height, where the indicator of a check box or radio
// button is, so a check box toggles and a radio button becomes checked.
void ClickIndicator(QAbstractButton* button) {
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// The text colour is how the dialogs show the state of a numeric field: black once it is accepted,
// red after a refusal.
QColor TextColor(const QLineEdit* field) {
    return field->palette().color(QPalette::Text);
}

// Message boxes answered with OK and recorded.
TDialogServices RecordingServices(std::vector<Asked>& asked) {
    // The lambda keeps a reference to the vector, so the vector must outlive every copy of the
    // returned services. The two int arguments are ignored, and every message is answered with
    // QMessageBox::Ok.
    TDialogServices services;
    services.Message = [&asked](const QString& caption, const QString& text, int, int) {
        asked.emplace_back(caption, text);
        return static_cast<int>(QMessageBox::Ok);
    };
    return services;
}

// A network whose system attribute 3, named RATE, holds 2.5.
void AddRate(TNetwork& net) {
    // Attribute numbers start at 1 while SystemValues starts at 0, so attribute 3 is stored at
    // index 2. With RATE at 2.5, "rate * 4" gives 10 and "rate*2" gives 5, and the lower-case
    // spelling shows that the alias is matched regardless of case.
    TEntityType& sys = net.SystemDef.TypeOf(1);
    sys.atcount = 3;
    sys.EnsureAttribute(3).SetAlias("RATE");
    net.SystemValues[2] = 2.5;
}

// ---- marking the error ----

TEST(NumberEntry, MarkedExpressionPutsTwoMarksAfterABlankBeforeTheError) {
    // ErrorPos is a 1-based character position. The text before it is kept, then a blank and the
    // marks are added, then the rest follows. For example, "12 ft" with position 4 (the 'f') gives
    // "12 " + " " + marks + "ft", and position 1 puts the blank and the marks before everything.
    struct TCase {
        const char* Typed;
        int ErrorPos;
        QString Shown;
    };
    const std::vector<TCase> cases = {
        {"2*", 3, QStringLiteral("2* ") + kMarks},
        {"12 ft", 4, QStringLiteral("12  ") + kMarks + QStringLiteral("ft")},
        {"1)", 2, QStringLiteral("1 ") + kMarks + QStringLiteral(")")},
        {"x", 1, QStringLiteral(" ") + kMarks + QStringLiteral("x")},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(MarkedExpression(QString::fromLatin1(c.Typed), c.ErrorPos), c.Shown) << c.Typed;
}

TEST(NumberEntry, SystemEvaluatorReadsNumbersExpressionsAndSystemAliases) {
    TNetwork net;
    AddRate(net);
    struct TCase {
        const char* Typed;
        const TNetwork* Net;
        double Value;
        int ErrorPos;
    };
    // An errorPos of 0 means the text was accepted; otherwise it is the 1-based position of the
    // error. Without a network, "rate" is unknown, so it is refused at position 1. In "2*+3" the
    // missing operand reads as 0, so the value is 2*0 + 3 = 3.
    const std::vector<TCase> cases = {
        {"7", nullptr, 7, 0},
        {"2*3.5", nullptr, 7, 0},
        {"2.5E1", nullptr, 25, 0},
        {"rate * 4", &net, 10, 0},
        {"2*)", nullptr, 0, 3},
        {"12 ft", nullptr, 12, 4},
        // The language reads a missing operand as 0 and accepts it.
        {"2*", nullptr, 0, 0},
        {"2*+3", nullptr, 3, 0},
        {"rate * 4", nullptr, 0, 1},
    };
    for (const TCase& c : cases) {
        // Starting at -1 catches an evaluator that never writes the position, since every case
        // expects 0 or a positive number.
        int errorPos = -1;
        const double value = SystemNumberEvaluator(c.Net)(c.Typed, errorPos);
        EXPECT_EQ(errorPos, c.ErrorPos) << c.Typed;
        // The value is only checked for accepted texts; the tests expect nothing of the value
        // returned with a refusal.
        if (c.ErrorPos == 0) {
            EXPECT_EQ(value, c.Value) << c.Typed;
        }
    }
}

// ---- Real Number Expression ----

class RealNumberExpression : public ::testing::Test {
protected:
    // Each call replaces the dialog and destroys the previous one. The recording services are set
    // before the dialog is shown, so every message from it is captured. By default the evaluator
    // has no network, so aliases are refused.
    void Open(double value, TNumberEvaluator evaluate = SystemNumberEvaluator(nullptr)) {
        Dialog = std::make_unique<TRealNumberExpressionDB>(QStringLiteral("Enter speed:"), value, evaluate);
        Dialog->Services = RecordingServices(Asked_);
        ASSERT_NO_FATAL_FAILURE(ShowDialog(*Dialog));
    }
    // Types the text and presses OK. An accepted text closes the dialog, while a refused one
    // leaves it open with a message recorded.
    void Ok(const QString& typed) {
        TypeInto(Dialog->Edit(), typed);
        ClickButton(*Dialog, QDialogButtonBox::Ok);
    }

    std::unique_ptr<TRealNumberExpressionDB> Dialog;
    // Messages recorded by every dialog opened in the test. Loops clear it themselves because the
    // fixture lives across their cases.
    std::vector<Asked> Asked_;
};

TEST_F(RealNumberExpression, ShowsThePromptAndTheValueInGeneralForm) {
    struct TCase {
        double Value;
        const char* Shown;
    };
    // The text is in general form, so 1e20 shows as "1e+20". Before OK, Value() is the number
    // given exactly, not a number read back from the text.
    for (const TCase& c : {TCase{0.1, "0.1"}, TCase{2.5, "2.5"}, TCase{1e20, "1e+20"}, TCase{-3, "-3"}}) {
        ASSERT_NO_FATAL_FAILURE(Open(c.Value));
        EXPECT_EQ(Dialog->windowTitle(), QStringLiteral("Real Number Expression"));
        EXPECT_EQ(Child<QLabel>(*Dialog, "Prompt")->text(), QStringLiteral("Enter speed:"));
        EXPECT_EQ(Dialog->Edit()->text().toStdString(), c.Shown);
        EXPECT_EQ(Dialog->RecallButton()->text(), QStringLiteral("&Recall"));
        EXPECT_EQ(Dialog->Value(), c.Value);
    }
}

TEST_F(RealNumberExpression, OkTakesTheValueOfTheExpression) {
    struct TCase {
        const char* Typed;
        double Value;
    };
    // "SQRT 16" shows a function name followed by a blank and its operand, read as 4.
    for (const TCase& c : {TCase{"2*3.5", 7}, TCase{"7", 7}, TCase{"(1+2)/4", 0.75}, TCase{"SQRT 16", 4}}) {
        Asked_.clear();
        ASSERT_NO_FATAL_FAILURE(Open(99));
        Ok(QString::fromLatin1(c.Typed));
        EXPECT_EQ(Dialog->result(), QDialog::Accepted) << c.Typed;
        EXPECT_FALSE(Dialog->isVisible()) << c.Typed;
        EXPECT_EQ(Dialog->Value(), c.Value) << c.Typed;
        EXPECT_TRUE(Asked_.empty()) << c.Typed;
    }
}

TEST_F(RealNumberExpression, ARefusedExpressionIsMarkedAndTheOldValueKept) {
    struct TCase {
        const char* Typed;
        QString Marked;
    };
    // Here the message text is only the marked expression; its caption is "Expression Error".
    // Compare ReadNumber, where the caption is the field's and the text starts with "Expression
    // Error\n".
    const std::vector<TCase> cases = {
        {"2*)", QStringLiteral("2* ") + kMarks + QStringLiteral(")")},
        {"12 ft", QStringLiteral("12  ") + kMarks + QStringLiteral("ft")},
        {"2 * 3)", QStringLiteral("2 * 3 ") + kMarks + QStringLiteral(")")},
    };
    for (const TCase& c : cases) {
        Asked_.clear();
        ASSERT_NO_FATAL_FAILURE(Open(4.5));
        Ok(QString::fromLatin1(c.Typed));
        // The dialog stays open on the typed text so that it can be mended.
        EXPECT_TRUE(Dialog->isVisible()) << c.Typed;
        EXPECT_EQ(Dialog->Edit()->text(), QString::fromLatin1(c.Typed));
        EXPECT_EQ(Dialog->Value(), 4.5) << c.Typed;
        ASSERT_EQ(Asked_.size(), 1u) << c.Typed;
        EXPECT_EQ(Asked_[0].first, QStringLiteral("Expression Error"));
        EXPECT_EQ(Asked_[0].second, c.Marked);
        // Cancel after a refusal leaves Value() at the value the dialog was opened with.
        ClickButton(*Dialog, QDialogButtonBox::Cancel);
        EXPECT_EQ(Dialog->result(), QDialog::Rejected);
        EXPECT_EQ(Dialog->Value(), 4.5);
    }
    // Mended after a refusal, OK takes the new value.
    ASSERT_NO_FATAL_FAILURE(Open(4.5));
    Ok(QStringLiteral("2*)"));
    ASSERT_TRUE(Dialog->isVisible());
    Ok(QStringLiteral("2*8"));
    EXPECT_EQ(Dialog->result(), QDialog::Accepted);
    EXPECT_EQ(Dialog->Value(), 16);
}

TEST_F(RealNumberExpression, TheCallersEvaluatorDecides) {
    std::vector<std::string> seen;
    // An evaluator for an element: LEN is its length, anything else is refused at position 2.
    const TNumberEvaluator element = [&seen](const std::string& text, int& errorPos) {
        seen.push_back(text);
        errorPos = text == "LEN" ? 0 : 2;
        return text == "LEN" ? 42.0 : 0.0;
    };
    ASSERT_NO_FATAL_FAILURE(Open(1, element));
    Ok(QStringLiteral("7"));
    EXPECT_TRUE(Dialog->isVisible());
    ASSERT_EQ(Asked_.size(), 1u);
    // Position 2 is just past the one-character text, so nothing follows the marks.
    EXPECT_EQ(Asked_[0].second, QStringLiteral("7 ") + kMarks);
    Ok(QStringLiteral("LEN"));
    EXPECT_FALSE(Dialog->isVisible());
    EXPECT_EQ(Dialog->Value(), 42);
    EXPECT_EQ(seen, (std::vector<std::string>{"7", "LEN"}));
}

// The last expression is held in static storage, so it outlives the dialog and carries over to the
// next one opened in the same run.
TEST_F(RealNumberExpression, RecallPutsBackTheLastExpressionOfTheRun) {
    ASSERT_NO_FATAL_FAILURE(Open(1));
    Ok(QStringLiteral("3+4"));
    ASSERT_FALSE(Dialog->isVisible());
    EXPECT_EQ(TRealNumberExpressionDB::LastExpression(), QStringLiteral("3+4"));

    // Another dialog, another value: Recall brings the expression back.
    ASSERT_NO_FATAL_FAILURE(Open(9));
    // A new dialog still starts from its own value; only Recall brings the stored expression back.
    EXPECT_EQ(Dialog->Edit()->text(), QStringLiteral("9"));
    ASSERT_TRUE(Dialog->RecallButton()->isEnabled());
    QTest::mouseClick(Dialog->RecallButton(), Qt::LeftButton);
    EXPECT_EQ(Dialog->Edit()->text(), QStringLiteral("3+4"));
    EXPECT_TRUE(Dialog->isVisible());

    // A refused expression is remembered too, and only its first 100 characters.
    const QString longText = QStringLiteral("1+") + QString(120, QLatin1Char('2')) + QStringLiteral(")");
    Dialog->Edit()->setText(longText);
    ClickButton(*Dialog, QDialogButtonBox::Ok);
    ASSERT_TRUE(Dialog->isVisible());
    ClickButton(*Dialog, QDialogButtonBox::Cancel);
    ASSERT_NO_FATAL_FAILURE(Open(9));
    QTest::mouseClick(Dialog->RecallButton(), Qt::LeftButton);
    EXPECT_EQ(Dialog->Edit()->text(), longText.left(kRecallLength));
    EXPECT_EQ(Dialog->Edit()->text().size(), 100);
}

// ---- numeric fields ----

TEST(NumberFields, ReadNumberAcceptsExpressionsAndMarksARefusal) {
    QLineEdit field;
    std::vector<Asked> asked;
    TDialogServices services = RecordingServices(asked);
    field.setText(QStringLiteral("2*3.5"));
    double value = 0;
    // ReadNumber takes the field, the value to set, an optional network, the services, the message
    // caption, and a message that, when it is not empty, replaces the marked text.
    EXPECT_TRUE(ReadNumber(&field, value, nullptr, services, QStringLiteral("Scale"), QString()));
    EXPECT_EQ(value, 7);
    EXPECT_EQ(TextColor(&field), QColor(Qt::black));
    EXPECT_TRUE(asked.empty());

    field.setText(QStringLiteral("2*)"));
    // On a refusal the value keeps its last accepted number, 7, and the field turns red.
    EXPECT_FALSE(ReadNumber(&field, value, nullptr, services, QStringLiteral("Scale"), QString()));
    EXPECT_EQ(value, 7);
    EXPECT_EQ(TextColor(&field), QColor(Qt::red));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], Asked(QStringLiteral("Scale"),
                              QStringLiteral("Expression Error\n2* ") + kMarks + QStringLiteral(")")));

    // A dialog's own message replaces the marked text.
    EXPECT_FALSE(ReadNumber(&field, value, nullptr, services, QStringLiteral("Preferences"),
                            QStringLiteral("Error in scale")));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1], Asked(QStringLiteral("Preferences"), QStringLiteral("Error in scale")));

    // Accepted again, the field turns black.
    field.setText(QStringLiteral("1"));
    EXPECT_TRUE(ReadNumber(&field, value, nullptr, services, QStringLiteral("Scale"), QString()));
    EXPECT_EQ(TextColor(&field), QColor(Qt::black));
}

// The bounds are 1 and 1000. Ties round to even (2.5 gives 2, 3.5 gives 4). Values outside the
// bounds are moved to the nearest bound without a message: 2000 and 1e30 give 1000, -5 gives 1,
// and 999.6 rounds up to 1000.
TEST(NumberFields, ReadIntegerRoundsHalvesToEvenAndStopsAtTheBounds) {
    struct TCase {
        const char* Typed;
        std::int32_t Value;
    };
    const std::vector<TCase> cases = {
        {"2.5", 2}, {"3.5", 4}, {"2*3.5", 7}, {"2000", 1000}, {"-5", 1}, {"1e30", 1000}, {"999.6", 1000},
    };
    for (const TCase& c : cases) {
        QLineEdit field(QString::fromLatin1(c.Typed));
        std::vector<Asked> asked;
        TDialogServices services = RecordingServices(asked);
        // Starting at -1 shows that every case writes the value.
        std::int32_t value = -1;
        EXPECT_TRUE(ReadInteger(&field, value, 1, 1000, nullptr, services, QStringLiteral("Snap")))
            << c.Typed;
        EXPECT_EQ(value, c.Value) << c.Typed;
        EXPECT_TRUE(asked.empty());
    }
}

// ---- the dialogs that read numeric fields ----

TEST(NumberFields, PreferencesTakeAScaleExpression) {
    TNetwork net;
    AddRate(net);
    struct TCase {
        const char* Typed;
        bool Accepted;
        double Scale;
    };
    const std::vector<TCase> cases = {
        // "2*" reads as 2*0, a scale that is not positive.
        {"2*3.5", true, 7}, {"rate*2", true, 5}, {"2*)", false, 3},
        {"2*", false, 3},   {"2-2", false, 3},   {"1-3", false, 3},
    };
    for (const TCase& c : cases) {
        TWindowSettings settings;
        settings.NetworkScale = 3;
        // The dialog writes straight into the settings it is given, but only when OK is accepted.
        // The network must be set for "rate*2" to read as 5.
        TPreferencesDB dialog(settings);
        dialog.Network = &net;
        std::vector<Asked> asked;
        // Preferences report through this hook rather than through the services, and they pass the
        // dialog itself as the parent.
        dialog.SetWarningHook([&](QWidget* parent, const QString& caption, const QString& text) {
            EXPECT_EQ(parent, &dialog);
            asked.emplace_back(caption, text);
        });
        ASSERT_NO_FATAL_FAILURE(ShowDialog(dialog));
        auto* scale = Child<QLineEdit>(dialog, "ScaleEB");
        TypeInto(scale, QString::fromLatin1(c.Typed));
        ClickButton(dialog, QDialogButtonBox::Ok);
        EXPECT_EQ(dialog.isVisible(), !c.Accepted) << c.Typed;
        EXPECT_EQ(settings.NetworkScale, c.Scale) << c.Typed;
        EXPECT_EQ(TextColor(scale), QColor(c.Accepted ? Qt::black : Qt::red)) << c.Typed;
        if (c.Accepted) {
            EXPECT_TRUE(asked.empty()) << c.Typed;
        } else {
            ASSERT_EQ(asked.size(), 1u) << c.Typed;
            EXPECT_EQ(asked[0], Asked(QStringLiteral("Preferences"), QStringLiteral("Error in scale")));
        }
    }
}

TEST(NumberFields, ViewDialogsTakeExpressionsAndRefuseBrokenOnes) {
    TNetwork net;
    AddRate(net);
    // Snap: accepted and refused.
    {
        // The dialog is opened with a snap distance of 3, which a refused text leaves unchanged.
        // "rate*4" then gives 10 through the network's RATE.
        TSnapDB snap(3);
        snap.Network = &net;
        std::vector<Asked> asked;
        snap.Services = RecordingServices(asked);
        ASSERT_NO_FATAL_FAILURE(ShowDialog(snap));
        auto* field = Child<QLineEdit>(snap, "SnapEB");
        TypeInto(field, QStringLiteral("2*)"));
        ClickButton(snap, QDialogButtonBox::Ok);
        EXPECT_TRUE(snap.isVisible());
        EXPECT_EQ(snap.SnapDistance(), 3);
        EXPECT_EQ(TextColor(field), QColor(Qt::red));
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], Asked(QStringLiteral("Snap"),
                                  QStringLiteral("Expression Error\n2* ") + kMarks + QStringLiteral(")")));
        TypeInto(field, QStringLiteral("rate*4"));
        ClickButton(snap, QDialogButtonBox::Ok);
        EXPECT_EQ(snap.result(), QDialog::Accepted);
        EXPECT_EQ(snap.SnapDistance(), 10);
        EXPECT_EQ(TextColor(field), QColor(Qt::black));
    }
    // Coordinates: a refused Y keeps both values, even the accepted X.
    {
        // Neither X() nor Y() changes until every field is accepted. An X of 7 read from "2*3.5"
        // is not kept when Y is refused, and only the refused field turns red and is reported.
        TCoordinates coords(10, 20);
        std::vector<Asked> asked;
        coords.Services = RecordingServices(asked);
        ASSERT_NO_FATAL_FAILURE(ShowDialog(coords));
        TypeInto(Child<QLineEdit>(coords, "XCoord"), QStringLiteral("2*3.5"));
        TypeInto(Child<QLineEdit>(coords, "YCoord"), QStringLiteral("5)"));
        ClickButton(coords, QDialogButtonBox::Ok);
        EXPECT_TRUE(coords.isVisible());
        EXPECT_EQ(coords.X(), 10);
        EXPECT_EQ(coords.Y(), 20);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].first, QStringLiteral("Coordinates"));
        EXPECT_EQ(TextColor(Child<QLineEdit>(coords, "YCoord")), QColor(Qt::red));
        TypeInto(Child<QLineEdit>(coords, "YCoord"), QStringLiteral("-2*100"));
        ClickButton(coords, QDialogButtonBox::Ok);
        EXPECT_EQ(coords.result(), QDialog::Accepted);
        TWindowSettings w;
        // ApplyCoordinates copies the accepted X and Y into the current position of the window
        // settings.
        ApplyCoordinates(coords, w);
        EXPECT_EQ(w.CurPosX, 7);
        EXPECT_EQ(w.CurPosY, -200);
    }
    // Extents: each field reads an expression; the caption names the dialog.
    {
        // After one refusal in RightSE, new expressions in TopSE and RightSE are accepted
        // together. The field that was left untouched keeps its value of 100.
        TExtentsDB extents(0, 100, 0, 100);
        std::vector<Asked> asked;
        extents.Services = RecordingServices(asked);
        ASSERT_NO_FATAL_FAILURE(ShowDialog(extents));
        TypeInto(Child<QLineEdit>(extents, "RightSE"), QStringLiteral("2*)"));
        ClickButton(extents, QDialogButtonBox::Ok);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].first, QStringLiteral("Sketch Pad Extents"));
        EXPECT_TRUE(extents.isVisible());
        EXPECT_EQ(extents.Right(), 100);
        TypeInto(Child<QLineEdit>(extents, "TopSE"), QStringLiteral("-2*50"));
        TypeInto(Child<QLineEdit>(extents, "RightSE"), QStringLiteral("2*3.5"));
        ClickButton(extents, QDialogButtonBox::Ok);
        EXPECT_EQ(extents.result(), QDialog::Accepted);
        EXPECT_EQ(extents.Top(), -100);
        EXPECT_EQ(extents.Bottom(), 100);
        EXPECT_EQ(extents.Right(), 7);
    }
}

// ---- Link Splice Rules ----

std::vector<int> AttributesToAdd(const TSpliceRules& rules) {
    // Returns the indexes of the set flags in ascending order, so each expected list below is
    // sorted.
    std::vector<int> set;
    for (std::size_t i = 0; i < rules.attributestoadd.size(); ++i) {
        if (rules.attributestoadd[i])
            set.push_back(static_cast<int>(i));
    }
    return set;
}

TEST(SpliceRulesDialog, PresetFromTheRules) {
    TSpliceRules rules;
    rules.linkfuserule = 2;
    rules.linkfuseadd = "12";
    rules.MatchTypes = true;
    TSpliceRulesDB dialog(rules);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Link Splice Rules"));
    EXPECT_EQ(Child<QGroupBox>(dialog, "OtherwiseGroup")->title(), QStringLiteral("Otherwise"));
    EXPECT_EQ(Child<QGroupBox>(dialog, "AddGroup")->title(), QStringLiteral("Attributes to Add"));
    // The radio buttons are named Rule0 to Rule2, matching the values of linkfuserule; rule 2
    // leaves only Downstream Link checked.
    const char* const captions[] = {"Normal Initialize", "Upstream Link", "Downstream Link"};
    for (int i = 0; i < 3; ++i) {
        auto* radio = Child<QRadioButton>(dialog, ("Rule" + std::to_string(i)).c_str());
        ASSERT_NE(radio, nullptr);
        EXPECT_EQ(radio->text(), QString::fromLatin1(captions[i]));
        EXPECT_EQ(radio->isChecked(), i == 2);
    }
    EXPECT_EQ(Child<QLineEdit>(dialog, "AddEB")->text(), QStringLiteral("12"));
    // The add field accepts at most 30 characters, which is what cuts the longer text in the next
    // test.
    EXPECT_EQ(Child<QLineEdit>(dialog, "AddEB")->maxLength(), 30);
    auto* match = Child<QCheckBox>(dialog, "MatchTypesCB");
    EXPECT_EQ(match->text(), QStringLiteral("Types must match to add"));
    EXPECT_TRUE(match->isChecked());
}

TEST(SpliceRulesDialog, OkDerivesTheAttributesToAddFromTheText) {
    struct TCase {
        const char* Typed;
        std::vector<int> Set;
    };
    // Each digit sets the flag of that number, and each letter, of either case, sets 10 for 'a' up
    // to 35 for 'z'. Other characters such as '!' set nothing. In "9b0Z" only 9 and 11 are set,
    // even though 'Z' alone would give 35.
    const std::vector<TCase> cases = {
        {"13a", {1, 3, 10}}, {"A", {10}}, {"z!", {35}}, {"", {}}, {"9b0Z", {9, 11}},
    };
    for (const TCase& c : cases) {
        TSpliceRules rules;
        // OK derives the flags from the text again, so a flag that the text does not name, like 5
        // here, ends up cleared.
        rules.attributestoadd[5] = true; // cleared by OK
        rules.linkfuseadd = "5";
        TSpliceRulesDB dialog(rules);
        ASSERT_NO_FATAL_FAILURE(ShowDialog(dialog));
        TypeInto(Child<QLineEdit>(dialog, "AddEB"), QString::fromLatin1(c.Typed));
        ClickButton(dialog, QDialogButtonBox::Ok);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // The text itself is stored exactly as typed, next to the flags derived from it.
        EXPECT_EQ(rules.linkfuseadd, c.Typed);
        EXPECT_EQ(AttributesToAdd(rules), c.Set) << c.Typed;
    }
}

TEST(SpliceRulesDialog, TheRadioChosenIsTheRuleAndTheTextStopsAtThirtyCharacters) {
    for (int rule = 0; rule < 3; ++rule) {
        TSpliceRules rules;
        // Each case starts from a rule other than the one to be clicked, so the click has to
        // change it.
        rules.linkfuserule = rule == 0 ? 1 : 0;
        TSpliceRulesDB dialog(rules);
        ASSERT_NO_FATAL_FAILURE(ShowDialog(dialog));
        ClickIndicator(Child<QRadioButton>(dialog, ("Rule" + std::to_string(rule)).c_str()));
        ClickIndicator(Child<QCheckBox>(dialog, "MatchTypesCB"));
        // Forty-one characters are typed, but the field keeps the first thirty ones, so the 'a' is
        // dropped and only flag 1 is set.
        TypeInto(Child<QLineEdit>(dialog, "AddEB"), QString(40, QLatin1Char('1')) + QStringLiteral("a"));
        ClickButton(dialog, QDialogButtonBox::Ok);
        EXPECT_EQ(rules.linkfuserule, rule);
        // One click turns MatchTypes on, so rules created this way start with it off.
        EXPECT_TRUE(rules.MatchTypes);
        EXPECT_EQ(rules.linkfuseadd, std::string(30, '1'));
        EXPECT_EQ(AttributesToAdd(rules), std::vector<int>{1});
    }
}

TEST(SpliceRulesDialog, CancelChangesNothing) {
    TSpliceRules rules;
    rules.linkfuserule = 1;
    rules.linkfuseadd = "2";
    // Flag 7 does not match the text "2"; after Cancel it is still there, which shows that nothing
    // was derived again.
    rules.attributestoadd[7] = true; // not derived from the text: only OK derives it
    TSpliceRulesDB dialog(rules);
    ASSERT_NO_FATAL_FAILURE(ShowDialog(dialog));
    ClickIndicator(Child<QRadioButton>(dialog, "Rule2"));
    ClickIndicator(Child<QCheckBox>(dialog, "MatchTypesCB"));
    TypeInto(Child<QLineEdit>(dialog, "AddEB"), QStringLiteral("abc"));
    ClickButton(dialog, QDialogButtonBox::Cancel);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(rules.linkfuserule, 1);
    EXPECT_EQ(rules.linkfuseadd, "2");
    EXPECT_FALSE(rules.MatchTypes);
    EXPECT_EQ(AttributesToAdd(rules), std::vector<int>{7});
}

// The menu entry and the status bar open the dialog on the active window; a splice then follows
// what it set.
class SpliceRulesWindow : public ::testing::Test {
protected:
    // The main window is shown first and then a new sketch window is opened in it. The checks in
    // this fixture assume that this sketch window is the active one that commands act on.
    void SetUp() override {
        s.window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.window));
        w = s.window.NewSketchWindow();
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }

    testing::TScriptedWindow s;
    TSketchPadWindow* w = nullptr;
};

TEST_F(SpliceRulesWindow, StatusBarDoubleClickInLinkSpliceModeOpensTheRules) {
    std::vector<QString> opened;
    // The double click opens dialogs modally. Every 10 ms this timer rejects any active modal
    // dialog and records its title, so each dialog ends and the next one can open.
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
    struct TCase {
        int X;
        sketchstates Mode;
        std::vector<QString> Dialogs;
    };
    // What opens depends on the x position in the status bar and on the mode. In Link Splice mode,
    // 0 and 50 open the rules, 150 opens Snap and then the rules, 200 opens only Snap, and 300
    // opens nothing. At 50, Link Plot mode opens nothing and Node Plot mode opens Coordinates.
    const std::vector<TCase> cases = {
        {0, sketchstates::linkfusemode, {QStringLiteral("Link Splice Rules")}},
        {50, sketchstates::linkfusemode, {QStringLiteral("Link Splice Rules")}},
        {150, sketchstates::linkfusemode, {QStringLiteral("Snap"), QStringLiteral("Link Splice Rules")}},
        {200, sketchstates::linkfusemode, {QStringLiteral("Snap")}},
        {300, sketchstates::linkfusemode, {}},
        {50, sketchstates::linkplotmode, {}},
        {50, sketchstates::nodeplotmode, {QStringLiteral("Coordinates")}},
    };
    for (const TCase& c : cases) {
        opened.clear();
        w->ChooseMode(c.Mode);
        // A press comes before the double click, as in the sequence of events a real double click
        // produces.
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(c.X, 5));
        QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(c.X, 5));
        EXPECT_EQ(opened, c.Dialogs) << c.X << " mode " << static_cast<int>(c.Mode);
    }
}

TEST_F(SpliceRulesWindow, RulesSetFromTheMenuDecideTheSplicedLink) {
    // Link type 1 with two real attributes; U -> N -> D.
    TNetwork& net = w->Network();
    // Both attributes of link type 1 are real numbers, and the initial link uses type 1, so the
    // links below carry two values each.
    TEntityType& road = net.LinkDef.TypeOf(1);
    road.atcount = 2;
    road.EnsureAttribute(1).aformat = 'R';
    road.EnsureAttribute(2).aformat = 'R';
    net.InitialLink.LType = 1;
    THashEntry* cell = nullptr;
    TNode* u = net.Hash.InsertNode(100, 100, 0, true, cell);
    TNode* n = net.Hash.InsertNode(200, 100, 0, true, cell);
    TNode* d = net.Hash.InsertNode(300, 100, 0, true, cell);
    ASSERT_TRUE(u != nullptr && n != nullptr && d != nullptr);
    TLink* l1 = nullptr;
    TLink* l2 = nullptr;
    // The two TLink pointers are only out arguments; they are reused for the second link, and only
    // the returned values are kept.
    TLinkValues* up = net.Hash.InsertLink(*u, *n, l1, l2, 2, true);
    TLinkValues* down = net.Hash.InsertLink(*n, *d, l1, l2, 2, true);
    up->LValue[0] = 1.5, up->LValue[1] = 10;
    down->LValue[0] = 2.25, down->LValue[1] = 20;

    // Upstream Link, add attribute 1, through the menu entry.
    int runs = 0;
    // The hook stands in for running the dialog modally: it picks Upstream Link and attribute 1,
    // accepts, and returns the result the window expects. It is cleared again right after the
    // single expected run.
    s.window.DialogHook = [&](QDialog& dialog) {
        ++runs;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Link Splice Rules"));
        dialog.findChild<QRadioButton*>(QStringLiteral("Rule1"))->setChecked(true);
        dialog.findChild<QLineEdit*>(QStringLiteral("AddEB"))->setText(QStringLiteral("1"));
        dialog.accept();
        return dialog.result();
    };
    QAction* entry = s.window.Command("mode.splicerules");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), QStringLiteral("Link Splice &Rules..."));
    entry->trigger();
    s.window.DialogHook = nullptr;
    ASSERT_EQ(runs, 1);
    // The rules are stored in the sketch window's settings, which is where the later splice reads
    // them.
    EXPECT_EQ(w->Settings().SpliceRules.linkfuserule, 1);
    EXPECT_EQ(AttributesToAdd(w->Settings().SpliceRules), std::vector<int>{1});

    // Link Splice: a click on N.
    w->SetZoomState(kDefaultZoomState);
    w->SetScrollPositions(0, 0);
    w->ChooseMode(sketchstates::linkfusemode);
    const TWindowSettings& ws = w->Settings();
    QTest::mouseClick(w->viewport(), Qt::LeftButton, {},
                      QPoint(200 + ws.XScroll - ws.horzbarpos, 100 + ws.YScroll - ws.vertbarpos));
    // The splice removes N from the drawing and replaces the two links with one from U to D.
    EXPECT_FALSE(n->IsDrawnN);
    TLinkValues* made = FindLinkBetween(*u, *d);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsDrawnL);
    ASSERT_EQ(made->ValueCount(), 2);
    // Attribute 1 is in the add set, so its value is 1.5 + 2.25 = 3.75. Attribute 2 is not, so it
    // follows the Upstream Link rule and takes 10 from U to N rather than 20.
    EXPECT_EQ(made->LValue[0], 3.75); // the sum of both links
    EXPECT_EQ(made->LValue[1], 10);   // the upstream link's value
}

} // namespace
} // namespace zan
