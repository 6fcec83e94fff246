// "Plot Page Setup", "Description" and "Loop through Networks" driven headless: what each shows,
// what OK refuses and marks, what it stores, and that Cancel stores nothing.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/DescriptionDialog.h"
#include "app/LabelDialogs.h"
#include "app/LoopDialog.h"
#include "app/PlotDialogs.h"
#include "model/Network.h"
#include "model/WindowSettings.h"
#include "schema/EntityClass.h"

// QStrings in failure messages as their text.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace zan {
namespace {

// One message box as a dialog raised it; the tests check both the caption and the text.
struct TAsked {
    QString caption, text;
};

// Records the message boxes of a dialog.
template <class D> void RecordMessages(D& dialog, std::vector<TAsked>& asked) {
    // The hook replaces the dialog's message box and answers Ok without showing anything. It holds
    // asked by reference, so the vector must outlive every call the dialog makes through
    // Services.Message.
    dialog.Services.Message = [&asked](const QString& caption, const QString& text, int, int) {
        asked.push_back({caption, text});
        return static_cast<int>(QMessageBox::Ok);
    };
}

// ---- Plot Page Setup ----

using TField = TPlotDB::TField;

// Each test builds a TPlotDB over w. The dialog is expected to write into w only when an OK passes
// all its checks, so most tests inspect w after accept or reject.
class PlotPageSetup : public ::testing::Test {
protected:
    // The nonzero extent gives the network a drawable area. Font colour slot 11 gets a distinct
    // value so that GoodEditStoresEveryField can see it survive a title font change.
    PlotPageSetup() {
        w.XMin = 0;
        w.XMax = 1000;
        w.YMin = 0;
        w.YMax = 500;
        w.Labels.FontColorArray[11] = 0x0000ff;
    }
    // The numeric fields marked by the last OK.
    static std::set<TField> Marked(const TPlotDB& d) {
        // Walks every field index from 0 to FieldCount - 1 and collects those IsMarked reports. An
        // empty set means the last OK refused nothing.
        std::set<TField> marked;
        for (int f = 0; f < TPlotDB::FieldCount; ++f)
            if (TPlotDB::IsMarked(d.Field(static_cast<TField>(f))))
                marked.insert(static_cast<TField>(f));
        return marked;
    }
    TWindowSettings w;
    std::vector<TAsked> asked;
};

// Top, Right and the scale are not set here, so the test also pins their defaults. Each value must
// appear in its shortest form, for example "96" and "0.125", with no trailing zeros.
TEST_F(PlotPageSetup, ShowsTheSettingsInShortestForm) {
    w.Display.plotterscale = 96;
    w.Display.ClipBottom = 10.5;
    w.Display.ImageDown = 0.125;
    w.Display.plotlabel = "Peak hour";
    w.Display.CenterTitle = true;
    TPlotDB d(w);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Plot Page Setup"));
    EXPECT_EQ(d.TitleEdit()->text(), QStringLiteral("Peak hour"));
    EXPECT_EQ(d.Field(TPlotDB::Scale)->text(), QStringLiteral("96"));
    EXPECT_EQ(d.Field(TPlotDB::Scale)->toolTip(), QStringLiteral("Pixels per Inch"));
    EXPECT_EQ(d.Field(TPlotDB::Top)->text(), QStringLiteral("0.5"));
    EXPECT_EQ(d.Field(TPlotDB::Bottom)->text(), QStringLiteral("10.5"));
    EXPECT_EQ(d.Field(TPlotDB::Right)->text(), QStringLiteral("8"));
    EXPECT_EQ(d.Field(TPlotDB::Down)->text(), QStringLiteral("0.125"));
    EXPECT_TRUE(d.CenterTitleBox()->isChecked());
    EXPECT_FALSE(d.MonochromeBox()->isChecked());
    EXPECT_EQ(d.TitleFontButton()->text(), QStringLiteral("&Title Font"));
    EXPECT_TRUE(Marked(d).empty());
}

// Each case also changes the title and the monochrome box before OK. Exactly the fields in red
// must be marked, one "Illegal page setup." message must appear, and the dialog must stay
// unaccepted. Display must stay untouched, so a refused OK keeps none of the other edits either. A
// comma decimal such as "1,5" does not parse, and equal Left and Right marks both fields.
TEST_F(PlotPageSetup, RefusedFieldsAreMarkedAndNothingIsStored) {
    struct Case {
        std::map<TField, const char*> typed;
        std::set<TField> red;
    };
    const std::vector<Case> cases = {
        {{{TPlotDB::Top, "2"}, {TPlotDB::Bottom, "1"}}, {TPlotDB::Top, TPlotDB::Bottom}},
        // A field that does not parse stops the range checks.
        {{{TPlotDB::Scale, "abc"}}, {TPlotDB::Scale}},
        {{{TPlotDB::Scale, "abc"}, {TPlotDB::Top, "2"}, {TPlotDB::Bottom, "1"}}, {TPlotDB::Scale}},
        {{{TPlotDB::Down, "1,5"}, {TPlotDB::Left, "9"}}, {TPlotDB::Down}},
        {{{TPlotDB::Left, "-0.1"}}, {TPlotDB::Left}},
        {{{TPlotDB::Left, "3"}, {TPlotDB::Right, "3"}}, {TPlotDB::Left, TPlotDB::Right}},
        {{{TPlotDB::Scale, "0.5"}}, {TPlotDB::Scale}},
        {{{TPlotDB::Right, ""}}, {TPlotDB::Right}},
    };
    // A single copy is enough because every case is refused, so w must never change between cases.
    TWindowSettings before = w;
    for (const Case& c : cases) {
        asked.clear();
        TPlotDB d(w);
        RecordMessages(d, asked);
        d.TitleEdit()->setText(QStringLiteral("Changed"));
        d.MonochromeBox()->setChecked(true);
        for (const auto& [field, text] : c.typed)
            d.Field(field)->setText(QString::fromLatin1(text));
        d.accept();
        // Streams the first typed text so that a failure names its case.
        EXPECT_EQ(Marked(d), c.red) << c.typed.begin()->second;
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].caption, QStringLiteral("Plot"));
        EXPECT_EQ(asked[0].text, QStringLiteral("Illegal page setup."));
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_TRUE(w.Display == before.Display);
    }
}

// The first OK refuses Top 2 over Bottom 1. The second OK fixes only Bottom and also types a
// negative Down and "-2.5e1" into ShiftRight. It must pass, which shows that the image shift has
// no range and that exponent notation parses.
TEST_F(PlotPageSetup, ImageShiftHasNoRangeAndMarksClearOnTheNextOk) {
    TPlotDB d(w);
    RecordMessages(d, asked);
    d.Field(TPlotDB::Top)->setText(QStringLiteral("2"));
    d.Field(TPlotDB::Bottom)->setText(QStringLiteral("1"));
    d.accept();
    // Both ends of the inverted range are marked.
    ASSERT_EQ(Marked(d).size(), 2u);
    d.Field(TPlotDB::Bottom)->setText(QStringLiteral("9"));
    d.Field(TPlotDB::Down)->setText(QStringLiteral("-5"));
    d.Field(TPlotDB::ShiftRight)->setText(QStringLiteral("-2.5e1"));
    d.accept();
    EXPECT_TRUE(Marked(d).empty());
    // Still one message, so the second OK raised none.
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // The Top value typed before the refused OK stays in its field and is stored by the later OK.
    // ShiftRight is stored into ImageLeft as -25.
    EXPECT_EQ(w.Display.ClipTop, 2);
    EXPECT_EQ(w.Display.ClipBottom, 9);
    EXPECT_EQ(w.Display.ImageDown, -5);
    EXPECT_EQ(w.Display.ImageLeft, -25);
}

TEST_F(PlotPageSetup, GoodEditStoresEveryField) {
    TPlotDB d(w);
    RecordMessages(d, asked);
    std::vector<QFont> offered;
    // Stands in for the font picker. It records the font it is offered and returns an 18-point
    // bold italic face.
    d.ChooseFont = [&offered](const QFont& initial) -> std::optional<QFont> {
        offered.push_back(initial);
        QFont f(QStringLiteral("Courier New"));
        f.setPointSize(18); // 24 pixels at 96 dots per inch
        f.setBold(true);
        f.setItalic(true);
        return f;
    };
    d.TitleEdit()->setText(QStringLiteral("AM peak"));
    // A double click on the title is "&Title Font".
    QTest::mouseDClick(d.TitleEdit(), Qt::LeftButton);
    ASSERT_EQ(offered.size(), 1u);
    // The title slot stores a height of 32 pixels. At 96 dots per inch that is 32 × 72 / 96 = 24
    // points, which is what the picker is offered.
    EXPECT_EQ(offered[0].pointSize(), 24); // the stored title height of 32 pixels
    EXPECT_EQ(d.TitleFont().FaceName, "Courier New");
    // The picked font lives only in the dialog, as d.TitleFont() shows, until OK copies it.
    EXPECT_EQ(w.Labels.LogFontArray[11].FaceName, "Arial"); // not before OK
    d.Field(TPlotDB::Scale)->setText(QStringLiteral("192"));
    d.Field(TPlotDB::Top)->setText(QStringLiteral("1"));
    // Surrounding spaces must not make the field fail to parse.
    d.Field(TPlotDB::Bottom)->setText(QStringLiteral(" 7.25 "));
    d.Field(TPlotDB::Left)->setText(QStringLiteral("0.75"));
    d.Field(TPlotDB::Right)->setText(QStringLiteral("10"));
    d.Field(TPlotDB::Down)->setText(QStringLiteral("2"));
    d.Field(TPlotDB::ShiftRight)->setText(QStringLiteral("1.5"));
    d.MonochromeBox()->setChecked(true);
    d.CenterTitleBox()->setChecked(true);
    d.accept();
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(d.Changed());
    const TDisplaySettings& s = w.Display;
    EXPECT_EQ(s.plotlabel, "AM peak");
    EXPECT_EQ(s.plotterscale, 192);
    EXPECT_EQ(s.ClipTop, 1);
    EXPECT_EQ(s.ClipBottom, 7.25);
    EXPECT_EQ(s.ClipLeft, 0.75);
    EXPECT_EQ(s.ClipRight, 10);
    EXPECT_EQ(s.ImageDown, 2);
    EXPECT_EQ(s.ImageLeft, 1.5);
    EXPECT_TRUE(s.Monochrome);
    EXPECT_TRUE(s.CenterTitle);
    const TLogFont& f = w.Labels.LogFontArray[11];
    EXPECT_EQ(f.FaceName, "Courier New");
    // The 18-point choice goes back the same way: 18 × 96 / 72 = 24 pixels, stored as a negative
    // height. Bold is stored as weight 700.
    EXPECT_EQ(f.Height, -24);
    EXPECT_EQ(f.Weight, 700);
    EXPECT_TRUE(f.Italic);
    EXPECT_FALSE(f.Underline);
    // The picker returns only a QFont and has no colour, so the slot's colour must be kept.
    EXPECT_EQ(w.Labels.FontColorArray[11], 0x0000ff); // the picker has no colour: kept
    // Only title slot 11 is written; the other label font slots keep their defaults.
    EXPECT_EQ(w.Labels.LogFontArray[0].FaceName, "Arial");
}

// The inner dialog picks a font and edits the scale, then cancels; neither may reach w. An OK with
// nothing edited must still be accepted but report no change.
TEST_F(PlotPageSetup, CancelAndUnchangedOk) {
    {
        TPlotDB d(w);
        d.ChooseFont = [](const QFont&) {
            return std::optional<QFont>(QFont(QStringLiteral("Courier New")));
        };
        d.ChooseTitleFont();
        d.Field(TPlotDB::Scale)->setText(QStringLiteral("50"));
        d.reject();
    }
    EXPECT_EQ(w.Display.plotterscale, 96);
    EXPECT_EQ(w.Labels.LogFontArray[11].FaceName, "Arial");
    TPlotDB d(w);
    d.accept();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(d.Changed());
}

// Typing is capped at 50 characters, so 60 clicks leave 50.
TEST_F(PlotPageSetup, TitleLengths) {
    {
        TPlotDB d(w);
        QTest::keyClicks(d.TitleEdit(), QString(60, QLatin1Char('t')));
        EXPECT_EQ(d.TitleEdit()->text().size(), 50);
    }
    // A longer title read from a file is shown whole and stored cut to 80 characters.
    w.Display.plotlabel = std::string(90, 'x');
    TPlotDB d(w);
    EXPECT_EQ(d.TitleEdit()->text().size(), 90);
    d.accept();
    EXPECT_EQ(w.Display.plotlabel, std::string(80, 'x'));
}

// ---- Description ----

TEST(DescriptionDialog, RoundTripOfEveryField) {
    // Every field gets a value that differs from the default, so the round trip shows that each
    // one is both shown and stored.
    TDescriptionBox box;
    box.project = "Ring road";
    box.job = "J-17";
    box.customer = "County";
    box.author = "Planner";
    box.organization = "Works";
    // The box keeps CR LF line ends, while the editor shows plain newlines; OK converts back, as
    // the check on description shows.
    box.description = "first\r\nsecond";
    box.x = -300;
    box.y = 450;
    box.projectfont = 1;
    box.jobfont = 2;
    box.customerfont = 3;
    box.authorfont = 4;
    box.organizationfont = 5;
    box.descriptionfont = 6;
    box.writeproject = true;
    box.writecustomer = true;
    box.writedescription = true;
    TLabelSettings labels;
    // The dialog edits box in place on OK; labels supplies the font settings behind the "F" slots.
    TDescriptionDB d(box, labels);
    using E = TDescriptionDB::TEntry;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Description"));
    EXPECT_EQ(d.TextEdit(E::Client)->text(), QStringLiteral("County"));
    EXPECT_EQ(d.DescriptionEdit()->toPlainText(), QStringLiteral("first\nsecond"));
    // A font slot is shown as "F" followed by its number.
    EXPECT_EQ(d.FontLabel(E::Author)->text(), QStringLiteral("F4"));
    EXPECT_EQ(d.FontLabel(E::Description)->toolTip(), QStringLiteral("Double-click to change"));
    EXPECT_EQ(d.WriteBox(E::Organization)->text(), QStringLiteral("Organization"));
    EXPECT_TRUE(d.WriteBox(E::Client)->isChecked());
    EXPECT_FALSE(d.WriteBox(E::Job)->isChecked());
    EXPECT_EQ(d.XBox()->value(), -300);
    // X and Y both run from -512000 to 512000; the test later sets X to the maximum and expects it
    // stored unchanged.
    EXPECT_EQ(d.XBox()->minimum(), -512000);
    EXPECT_EQ(d.YBox()->maximum(), 512000);
    // showcaptions and drawbox are on and addtoday is off without being set here, so these are the
    // box's defaults.
    EXPECT_TRUE(d.ShowCaptionsBox()->isChecked());
    EXPECT_TRUE(d.DrawBoxBox()->isChecked());
    EXPECT_FALSE(d.AddTodayBox()->isChecked());

    std::vector<int> offered;
    // The chooser gets the entry's current slot and returns a new slot, or nullopt to stand for a
    // cancelled choice. Job moves from slot 2 to 9, while Project's cancel leaves it at 1.
    d.ChooseFontSlot = [&offered](int slot) -> std::optional<int> {
        offered.push_back(slot);
        return slot == 2 ? std::optional<int>(9) : std::nullopt;
    };
    QTest::mouseDClick(d.FontLabel(E::Job), Qt::LeftButton);
    QTest::mouseDClick(d.FontLabel(E::Project), Qt::LeftButton); // cancelled: stays F1
    EXPECT_EQ(offered, (std::vector<int>{2, 1}));
    EXPECT_EQ(d.FontLabel(E::Job)->text(), QStringLiteral("F9"));
    // A new slot is held by the dialog until OK.
    EXPECT_EQ(box.jobfont, 2); // not before OK

    d.TextEdit(E::Project)->setText(QStringLiteral("Bypass"));
    d.TextEdit(E::Job)->setText(QStringLiteral("J-18"));
    d.TextEdit(E::Client)->setText(QStringLiteral("City"));
    d.TextEdit(E::Author)->setText(QStringLiteral("Analyst"));
    d.TextEdit(E::Organization)->setText(QStringLiteral("Transport"));
    d.DescriptionEdit()->setPlainText(QStringLiteral("line one\nline two"));
    d.WriteBox(E::Project)->setChecked(false);
    d.WriteBox(E::Job)->setChecked(true);
    d.WriteBox(E::Author)->setChecked(true);
    d.WriteBox(E::Organization)->setChecked(true);
    d.XBox()->setValue(512000);
    d.YBox()->setValue(-7);
    d.ShowCaptionsBox()->setChecked(false);
    d.DrawBoxBox()->setChecked(false);
    d.AddTodayBox()->setChecked(true);
    d.accept();

    EXPECT_EQ(box.project, "Bypass");
    EXPECT_EQ(box.job, "J-18");
    EXPECT_EQ(box.customer, "City");
    EXPECT_EQ(box.author, "Analyst");
    EXPECT_EQ(box.organization, "Transport");
    EXPECT_EQ(box.description, "line one\r\nline two");
    EXPECT_EQ(box.x, 512000);
    EXPECT_EQ(box.y, -7);
    // Only the Job slot was changed, so all the other slots must come back as they went in.
    EXPECT_EQ(box.projectfont, 1);
    EXPECT_EQ(box.jobfont, 9);
    EXPECT_EQ(box.customerfont, 3);
    EXPECT_EQ(box.authorfont, 4);
    EXPECT_EQ(box.organizationfont, 5);
    EXPECT_EQ(box.descriptionfont, 6);
    EXPECT_FALSE(box.writeproject);
    EXPECT_TRUE(box.writejob);
    EXPECT_TRUE(box.writecustomer);
    EXPECT_TRUE(box.writeauthor);
    EXPECT_TRUE(box.writeorganization);
    EXPECT_TRUE(box.writedescription);
    EXPECT_FALSE(box.showcaptions);
    EXPECT_FALSE(box.drawbox);
    EXPECT_TRUE(box.addtoday);
}

// ChooseFontSlot is left unset here, so ChangeFont runs the "Label Font" dialog through
// Services.Run. The hook finds the dialog's list by the object name FontList, checks that it opens
// at slot 3, and picks row 8.
TEST(DescriptionDialog, CancelKeepsTheBoxAndTheDefaultChooserIsLabelFont) {
    TDescriptionBox box;
    box.descriptionfont = 3;
    TLabelSettings labels;
    TDescriptionDB d(box, labels);
    using E = TDescriptionDB::TEntry;
    std::vector<QString> runs;
    d.Services.Run = [&runs](QDialog& dialog) {
        runs.push_back(dialog.windowTitle());
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("FontList"));
        EXPECT_EQ(list->currentRow(), 3); // opens at the entry's slot
        list->setCurrentRow(8);
        dialog.accept();
        return static_cast<int>(QDialog::Accepted);
    };
    d.ChangeFont(E::Description);
    EXPECT_EQ(runs, (std::vector<QString>{QStringLiteral("Label Font")}));
    // The chosen row becomes the entry's slot inside the dialog.
    EXPECT_EQ(d.FontSlot(E::Description), 8);
    d.TextEdit(E::Author)->setText(QStringLiteral("Someone"));
    d.DescriptionEdit()->setPlainText(QStringLiteral("a\nb"));
    // Cancel throws away the new slot and both text edits, so the box keeps its constructed
    // values, with an empty author and description.
    d.reject();
    EXPECT_EQ(box.descriptionfont, 3);
    EXPECT_EQ(box.author, "");
    EXPECT_EQ(box.description, "");
}

// ---- Loop through Networks ----

// Names type t of a schema and gives it attributes with the given format letters.
void DefineType(TEntityClass& schema, int t, const std::string& name, const std::string& formats) {
    TEntityType& type = schema.TypeOf(t);
    type.ename = name;
    // Attribute numbers start at 1, one per format letter, so "RSD" makes attributes 1 to 3 with
    // formats R, S and D.
    for (std::size_t i = 0; i < formats.size(); ++i)
        type.EnsureAttribute(static_cast<int>(i) + 1).aformat = formats[i];
    type.atcount = static_cast<std::int32_t>(formats.size());
    schema.ResetStringPosList();
}

// windows maps each caption to its open window's network. Show hands the dialog the window list
// order and a lookup from caption to network; the lookup gives nullptr for a caption without a
// window.
class LoopDialog : public ::testing::Test {
protected:
    // An open window's network: one node type with the given attribute formats, one link type.
    void Open(const std::string& caption, const std::string& nodeFormats) {
        auto net = std::make_unique<TNetwork>();
        DefineType(net->NodeDef, 1, "Zone", nodeFormats);
        DefineType(net->LinkDef, 1, "Road", "RR");
        // std::map keeps captions sorted, so Captions() returns them alphabetically, for example
        // "day 1", "day 2", "day 3".
        windows[caption] = std::move(net);
    }
    std::vector<std::string> Captions() const {
        std::vector<std::string> c;
        for (const auto& [caption, net] : windows)
            c.push_back(caption);
        return c;
    }
    void Show(TLoopDB& d) {
        RecordMessages(d, asked);
        // The lookup reads windows when it is called. The closed-window case erases a network
        // after Show and still gets the incompatibility message on OK, which shows that the dialog
        // consults the lookup at OK time.
        d.Show(order, [this](const std::string& caption) -> const TNetwork* {
            const auto it = windows.find(caption);
            return it == windows.end() ? nullptr : it->second.get();
        });
    }
    // Finds one of the list's context actions by object name; a missing name records a test
    // failure.
    static QAction* Action(TLoopDB& d, const char* name) {
        for (QAction* a : d.List()->actions())
            if (a->objectName() == QLatin1String(name))
                return a;
        ADD_FAILURE() << name;
        return nullptr;
    }

    std::map<std::string, std::unique_ptr<TNetwork>> windows;
    std::vector<std::string> order; // the captions in the order of the window list
    TLoopSettings settings;
    std::vector<TAsked> asked;
};

// Captions are sorted by the numbers inside them, so Peak2 comes before Peak10 and Base comes
// first. The first row is selected.
TEST_F(LoopDialog, ListsTheCaptionsByTheirNumbersAndShowsTheSettings) {
    order = {"Peak10.net", "Peak2.net", "Peak1.net", "Base.net"};
    settings.rate = 7;
    settings.hour = 23;
    settings.minute = 50;
    settings.interval = 15;
    TLoopDB d(settings);
    Show(d);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Loop through Networks"));
    EXPECT_EQ(d.Captions(), (std::vector<std::string>{"Base.net", "Peak1.net", "Peak2.net", "Peak10.net"}));
    EXPECT_EQ(d.List()->currentRow(), 0);
    EXPECT_EQ(d.RateBar()->value(), 7);
    EXPECT_EQ(d.RateBar()->minimum(), 1);
    EXPECT_EQ(d.RateBar()->maximum(), 10);
    EXPECT_EQ(d.RateBar()->toolTip(), QStringLiteral("Animation Frame Rate"));
    EXPECT_EQ(d.HourBox()->value(), 23);
    EXPECT_EQ(d.MinuteBox()->value(), 50);
    EXPECT_EQ(d.IntervalBox()->value(), 15);
    EXPECT_EQ(d.IntervalBox()->toolTip(), QStringLiteral("Length of an interval in minutes"));
    // Shown again, it lists the windows open then.
    order = {"Peak3.net"};
    Show(d);
    EXPECT_EQ(d.Captions(), (std::vector<std::string>{"Peak3.net"}));
}

// Move up on the first line and move down on the last line change nothing. Each move keeps the
// moved line selected. Deleting the last line selects the new last row, here row 2.
TEST_F(LoopDialog, MovingAndDeletingLines) {
    order = {"n1", "n2", "n3", "n4"};
    TLoopDB d(settings);
    Show(d);
    using L = std::vector<std::string>;
    d.findChild<QPushButton*>(QStringLiteral("MoveUp"))->click(); // first line up: nothing
    EXPECT_EQ(d.Captions(), (L{"n1", "n2", "n3", "n4"}));
    d.findChild<QPushButton*>(QStringLiteral("MoveDown"))->click();
    EXPECT_EQ(d.Captions(), (L{"n2", "n1", "n3", "n4"}));
    EXPECT_EQ(d.List()->currentRow(), 1); // the moved line stays selected
    Action(d, "Demote")->trigger();
    EXPECT_EQ(d.Captions(), (L{"n2", "n3", "n1", "n4"}));
    Action(d, "Promote")->trigger();
    EXPECT_EQ(d.Captions(), (L{"n2", "n1", "n3", "n4"}));
    d.List()->setCurrentRow(3);
    d.MoveDown(); // last line down: nothing
    EXPECT_EQ(d.Captions(), (L{"n2", "n1", "n3", "n4"}));
    d.findChild<QPushButton*>(QStringLiteral("DeleteLine"))->click();
    EXPECT_EQ(d.Captions(), (L{"n2", "n1", "n3"}));
    EXPECT_EQ(d.List()->currentRow(), 2);
    d.List()->setCurrentRow(0);
    Action(d, "Delete")->trigger();
    EXPECT_EQ(d.Captions(), (L{"n1", "n3"}));
    EXPECT_EQ(d.findChild<QPushButton*>(QStringLiteral("DeleteLine"))->text(),
              QStringLiteral("Delete network from loop"));
}

// Captions() gives day 1, day 2, day 3. Moving row 2 ("day 3") up to row 1 makes the order day 1,
// day 3, day 2, and OK must store the captions in that order.
TEST_F(LoopDialog, OkWithCompatibleNetworksTakesTheListInItsOrder) {
    Open("day 3", "RSD");
    Open("day 1", "RSD");
    Open("day 2", "RSD");
    order = Captions();
    TLoopDB d(settings);
    Show(d);
    d.List()->setCurrentRow(2);
    d.MoveUp();
    d.RateBar()->setValue(2);
    d.HourBox()->setValue(6);
    d.MinuteBox()->setValue(5);
    d.IntervalBox()->setValue(60);
    d.accept();
    EXPECT_TRUE(asked.empty());
    // All three node types use the same formats "RSD", so looping is allowed.
    EXPECT_TRUE(settings.allowed);
    EXPECT_EQ(settings.captions, (std::vector<std::string>{"day 1", "day 3", "day 2"}));
    EXPECT_EQ(settings.rate, 2);
    EXPECT_EQ(settings.hour, 6);
    EXPECT_EQ(settings.minute, 5);
    EXPECT_EQ(settings.interval, 60);
}

// The second network differs by one format letter, lacks an attribute, or has lost its window
// between Show and OK. Each case must give one "Loop" message, turn allowed off and empty the
// captions, yet still store the other settings.
TEST_F(LoopDialog, OkWithIncompatibleNetworksEmptiesTheList) {
    struct Case {
        const char* what;
        std::string secondFormats;
        bool closeSecond; // the second caption has no open window any more
    };
    const std::vector<Case> cases = {
        {"a different format letter", "RSR", false},
        {"an attribute fewer", "RS", false},
        {"a caption without window", "RSD", true},
    };
    for (const Case& c : cases) {
        // The fixture persists across cases, so the windows and the messages are cleared, and the
        // stored captions and allowed flag are set again each time.
        windows.clear();
        asked.clear();
        Open("t1", "RSD");
        Open("t2", c.secondFormats);
        order = Captions();
        settings.captions = {"t1", "t2"};
        settings.allowed = true;
        TLoopDB d(settings);
        Show(d);
        if (c.closeSecond)
            windows.erase("t2");
        d.MinuteBox()->setValue(30);
        d.accept();
        ASSERT_EQ(asked.size(), 1u) << c.what;
        EXPECT_EQ(asked[0].caption, QStringLiteral("Loop"));
        EXPECT_EQ(asked[0].text, QStringLiteral("Schemas not compatible, looping will not occur!"));
        EXPECT_FALSE(settings.allowed) << c.what;
        EXPECT_TRUE(settings.captions.empty()) << c.what;
        EXPECT_EQ(settings.minute, 30); // the settings are stored all the same
        // Without the odd one the rest is compatible again.
        if (!c.closeSecond) {
            // Row 1 is t2, because the map sorts captions, so deleting it leaves only t1, which is
            // compatible again.
            d.List()->setCurrentRow(1);
            d.DeleteLine();
            d.accept();
            EXPECT_TRUE(settings.allowed) << c.what;
            EXPECT_EQ(settings.captions, (std::vector<std::string>{"t1"}));
        }
    }
}

// The networks "R" and "S" would be incompatible, but Cancel runs no check and raises no message.
// The stored caption "x" and the allowed flag survive the line deletion, and the hour stays at its
// default of 0.
TEST_F(LoopDialog, CancelChangesNothing) {
    Open("a1", "R");
    Open("a2", "S");
    order = Captions();
    settings.captions = {"x"};
    settings.allowed = true;
    TLoopDB d(settings);
    Show(d);
    d.HourBox()->setValue(12);
    d.DeleteLine();
    d.reject();
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(settings.captions, (std::vector<std::string>{"x"}));
    EXPECT_TRUE(settings.allowed);
    EXPECT_EQ(settings.hour, 0);
}

} // namespace
} // namespace zan
