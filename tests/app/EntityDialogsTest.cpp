// The "Node Entity", "Link Entity" and "Entity Format" dialogs, driven headless: the notes rule, the
// values kept across a type change, the label codes and offsets of the format, Cancel and an
// unchanged OK, and the dialogs as Node Open, Link Open, the templates and the system values
// command open them.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TestNetworks.h"
#include "app/AttributesDialog.h"
#include "app/EntityDialog.h"
#include "app/MainWindow.h"
#include "app/SketchPadWindow.h"
#include "editing/EditResult.h"
#include "editing/LinkOperations.h"
#include "files/NetworkFile.h"
#include "model/Network.h"
#include "model/WindowSettings.h"
#include "render/TextCodec.h"

namespace zan {
namespace {

// The sample network file, in the examples directory given to the build as ZAN_EXAMPLES.
const std::string kSample = std::string(ZAN_EXAMPLES) + "/sample.dta";

// Gives type `t` of a schema a name and `count` real attributes named "<prefix>1", "<prefix>2", ...
void DefineType(TEntityClass& schema, int t, const char* name, int count, const char* prefix) {
    // Attributes are numbered from 1 and are real-valued ('R'). Type `t` ends up with exactly
    // `count` of them.
    TEntityType& type = schema.Classs[static_cast<std::size_t>(t)];
    type.ename = name;
    for (int i = 1; i <= count; ++i) {
        TAttrib& a = type.EnsureAttribute(i);
        a.atname = prefix + std::to_string(i);
        a.aformat = 'R';
    }
    type.atcount = count;
    schema.ResetStringPosList();
}

// Runs every dialog through `answer`; every message box is answered OK.
void Answer(TDialogServices& services, std::function<int(QDialog&)> answer) {
    // Every dialog opened through these services goes to `answer`. Every message box is answered
    // OK, so a validation message never blocks the test.
    services.Run = std::move(answer);
    services.Message = [](const QString&, const QString&, int, int) { return int(QMessageBox::Ok); };
}

// A network of two nodes, (0, 0) and (400, 0), joined by a link bent through (100, 200). Node types:
// 1 "Stop" with three attributes, 2 "Hub" with five; link types 1 "Road" with two attributes.
class Town : public ::testing::Test {
protected:
    void SetUp() override {
        // "&Stop" keeps its ampersand so that the type list can be checked for stripping the first
        // "&".
        DefineType(net.NodeDef, 1, "&Stop", 3, "S");
        DefineType(net.NodeDef, 2, "Hub", 5, "H");
        DefineType(net.LinkDef, 1, "Road", 2, "R");
        THashEntry* cell = nullptr;
        a = net.Hash.InsertNode(0, 0, 0, true, cell);
        b = net.Hash.InsertNode(400, 0, 0, true, cell);
        ASSERT_TRUE(a != nullptr && b != nullptr);
        // Node A is type 1 with the values 1.5, 2.5 and 3.5. Node B keeps type 0 unless a test
        // changes it.
        a->NType = 1;
        a->ResizeValues(3);
        for (int i = 0; i < 3; ++i)
            a->NValue[static_cast<std::size_t>(i)] = 1.5 + i;
        TLink* l1 = nullptr;
        TLink* l2 = nullptr;
        link = net.Hash.InsertLink(*a, *b, l1, l2, 0, true);
        ASSERT_NE(link, nullptr);
        link->LType = 1;
        link->ResizeValues(2);
        TEditResult result;
        // The shape point at (100,200) bends the link. GuessOffset measures this path.
        ASSERT_NE(ShapePointInsert(net, window, *link, 0, 100, 200, result), nullptr);
        net.Hash.fixrectangles(window);
    }

    TNetwork net;
    TWindowSettings window;
    TNode* a = nullptr;
    TNode* b = nullptr;
    TLinkValues* link = nullptr;
};

// Notes are stored as lines, each ending in "&&", so a trailing newline adds an empty line:
// "gate\n" becomes "gate&&&&". An empty box stores "&&" for a node but "" for a link, and neither
// counts as a change when the element had no notes.
TEST_F(Town, OkStoresTheNotesBoxByTheRuleOfItsKind) {
    struct Case {
        bool node;
        const char* box;      // what the notes box holds at OK; the element had no notes
        const char* expected; // the notes stored
        bool changed;         // whether a note line changed
    };
    const Case cases[] = {
        {true, "", "&&", false}, // one empty line
        {true, "north gate\nsouth gate", "north gate&&south gate&&", true},
        {true, "gate\n", "gate&&&&", true},
        {false, "", "", false}, // a link's "&&" is no notes at all
        {false, "one way", "one way&&", true},
        {false, "\n", "&&&&", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        a->notes = "";
        link->notes = "";
        std::unique_ptr<TEntityDB> dialog = c.node ? std::make_unique<TEntityDB>(net, window, *a)
                                                   : std::make_unique<TEntityDB>(net, window, *link, true);
        dialog->NotesBox()->setPlainText(QString::fromLatin1(c.box));
        dialog->accept();
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(c.node ? a->notes.str() : link->notes.str(), c.expected);
        EXPECT_EQ(dialog->Changed(), c.changed);
    }
}

// Each "&&"-terminated part is shown as one line. "" and "&&" both show an empty box, "kept&&&&"
// keeps its empty second line, and an unterminated "open" is shown as it is.
TEST_F(Town, TheNotesBoxShowsOneLinePerTerminatedPart) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"&&", ""}, {"first&&second&&", "first\nsecond"}, {"kept&&&&", "kept\n"}, {"open", "open"}};
    for (const auto& [notes, shown] : cases) {
        a->notes = notes;
        TEntityDB dialog(net, window, *a);
        EXPECT_EQ(dialog.NotesBox()->toPlainText(), QString::fromLatin1(shown)) << notes;
    }
}

// The list holds types 0 to 2. Going from type 1 to type 2 keeps the three common values and
// starts values 4 and 5 at zero.
TEST_F(Town, ATypeChangeKeepsTheCommonValuesAndZeroesTheNewOnes) {
    TEntityDB dialog(net, window, *a);
    // The list offers the leading named types, their first "&" removed.
    ASSERT_EQ(dialog.TypeList()->count(), 3);
    EXPECT_EQ(dialog.TypeList()->itemText(1), QStringLiteral("Stop"));
    EXPECT_EQ(dialog.SelectedType(), 1);
    dialog.SelectType(2);
    EXPECT_EQ(dialog.Buffer().values, (std::vector<double>{1.5, 2.5, 3.5, 0, 0}));
    // The Attributes dialog of the new type sees them, and its OK goes back into the held values.
    QStringList shown;
    QString caption;
    Answer(dialog.Services, [&](QDialog& d) {
        auto* values = qobject_cast<TAttributesDB*>(&d);
        // Any other dialog is refused, so only the Attributes dialog is driven.
        if (values == nullptr)
            return int(QDialog::Rejected);
        caption = d.windowTitle();
        for (int i = 1; i <= 5; ++i)
            shown << values->Field(i)->text();
        // Value 5 is edited to 7. It reaches the node only through the entity dialog's OK below.
        values->Field(5)->setText(QStringLiteral("7"));
        d.accept();
        return d.result();
    });
    ASSERT_TRUE(dialog.AttributesButton()->isEnabled());
    dialog.AttributesAction();
    EXPECT_EQ(caption, QStringLiteral("Hub"));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("1.5"), QStringLiteral("2.5"), QStringLiteral("3.5"),
                                  QStringLiteral("0"), QStringLiteral("0")}));
    dialog.accept();
    EXPECT_EQ(a->NType, 2);
    ASSERT_EQ(a->ValueCount(), 5);
    EXPECT_EQ((std::vector<double>(a->NValue.get(), a->NValue.get() + 5)),
              (std::vector<double>{1.5, 2.5, 3.5, 0, 7}));
    EXPECT_TRUE(dialog.Changed());
}

// Node B has type 2 and the values 10 to 14. Going to type 1 keeps the first three, type 0 keeps
// none, and returning to type 2 starts all five at zero, because values cut off are not held.
TEST_F(Town, GoingToAShorterTypeAndBackLosesTheValuesBeyondIt) {
    b->NType = 2;
    b->ResizeValues(5);
    for (int i = 0; i < 5; ++i)
        b->NValue[static_cast<std::size_t>(i)] = 10 + i;
    TEntityDB dialog(net, window, *b);
    dialog.SelectType(1);
    EXPECT_EQ(dialog.Buffer().values, (std::vector<double>{10, 11, 12}));
    dialog.SelectType(0);
    EXPECT_TRUE(dialog.Buffer().values.empty());
    EXPECT_FALSE(dialog.AttributesButton()->isEnabled()); // type 0 has no attributes
    dialog.SelectType(2);
    EXPECT_EQ(dialog.Buffer().values, (std::vector<double>(5, 0.0)));
}

// Type 0 is given two attributes here. The button still starts disabled when the dialog opens on a
// type 0 node, and is enabled once type 0 is chosen from the list.
TEST_F(Town, AttributesStartDisabledForANodeOfTypeZero) {
    DefineType(net.NodeDef, 0, "Undefined", 2, "U");
    b->NType = 0;
    TEntityDB dialog(net, window, *b);
    EXPECT_FALSE(dialog.AttributesButton()->isEnabled());
    dialog.SelectType(1);
    dialog.SelectType(0);
    EXPECT_TRUE(dialog.AttributesButton()->isEnabled());
}

// Each type's expression holds two size expressions split by ':'. For type 1: A1*2 = 1.5*2 = 3,
// and LAYER+A3 = 3 + 3.5 = 6.5, or 7 + 3.5 = 10.5 once layer 7 is chosen. For type 2: A4+1 = 0+1 =
// 1, and the blank second part shows nothing.
TEST_F(Town, SizesFollowTheChosenTypeAndLayer) {
    window.wd.nodecriterion[1] = "A1*2:LAYER+A3";
    window.wd.nodecriterion[2] = "A4+1: ";
    a->Layer = 3;
    TEntityDB dialog(net, window, *a);
    EXPECT_EQ(dialog.SizeLabel(0)->text(), QStringLiteral("3"));
    EXPECT_EQ(dialog.SizeLabel(1)->text(), QStringLiteral("6.5"));
    dialog.LayerList()->setCurrentIndex(6); // layer 7
    EXPECT_EQ(dialog.SizeLabel(1)->text(), QStringLiteral("10.5"));
    dialog.SelectType(2);
    EXPECT_EQ(dialog.SizeLabel(0)->text(), QStringLiteral("1")); // value 4 is new: 0
    EXPECT_EQ(dialog.SizeLabel(1)->text(), QString());           // a blank expression shows nothing
    dialog.SelectType(0);
    EXPECT_EQ(dialog.SizeLabel(0)->text(), QString());
}

// Attributes map to their own numbers, for example S2 to 2 and R1 to 1, and the named entries map
// to 101 to 107. Both lists use 102 and 103 for the width or size expressions, while 104 and 105
// appear only for nodes.
TEST_F(Town, TheLabelListsMapEntriesToLabelCodes) {
    struct Case {
        bool nodes;
        const char* entry;
        int code;
    };
    const Case cases[] = {
        {true, "None", 0},
        {true, "S2", 2},
        {true, "Name", 101},
        {true, "Node Size Expression 1", 102},
        {true, "Serial", 103},
        {true, "Polygon Vertices", 104},
        {true, "Node Size Expression 2", 105},
        {true, "Note 1", 106},
        {true, "Note 2", 107},
        {false, "R1", 1},
        {false, "Name", 101},
        {false, "Link Width Expression 1", 102},
        {false, "Link Width Expression 2", 103},
        {false, "Note 1", 106},
        {false, "Note 2", 107},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const TEntityType& type = c.nodes ? net.NodeDef.TypeOf(1) : net.LinkDef.TypeOf(1);
        // Choosing the entry stores its code.
        TEntityFormat format;
        {
            // Accepting the dialog writes the chosen entry's code into `format.selectlabel[1]` and
            // leaves slot 0 at its default.
            TEntityFormatDB dialog(window, type, c.nodes, nullptr, format);
            const int at = dialog.LabelList(1)->findText(QString::fromLatin1(c.entry));
            ASSERT_GE(at, 0);
            dialog.LabelList(1)->setCurrentIndex(at);
            dialog.accept();
            ASSERT_EQ(dialog.result(), QDialog::Accepted);
        }
        EXPECT_EQ(format.selectlabel[1], c.code);
        EXPECT_EQ(format.selectlabel[0], 0);
        // Opening on the stored code shows the entry again.
        format.selectlabel[0] = static_cast<std::uint8_t>(c.code);
        TEntityFormatDB again(window, type, c.nodes, nullptr, format);
        EXPECT_EQ(again.LabelList(0)->currentText(), QString::fromLatin1(c.entry));
    }
    // The link list has no entries for codes 104 and 105.
    EXPECT_EQ(LabelChoices(net.LinkDef.TypeOf(1), false).size(), 1u + 2u + 5u);
}

// Code 108 has no entry, attribute 3 lies beyond the link type's two attributes, and place 9 lies
// beyond the eight places. Each list shows no selection, and OK keeps those stored values while
// the newly chosen font 0 is stored.
TEST_F(Town, AStoredCodeWithoutAnEntryStaysUnlessAnotherIsChosen) {
    TEntityFormat format;
    format.selectlabel = {108, 3};
    format.Place = 9;
    format.Font = 4;
    TEntityFormatDB dialog(window, net.LinkDef.TypeOf(1), false, nullptr, format);
    EXPECT_EQ(dialog.LabelList(0)->currentIndex(), -1);
    EXPECT_EQ(dialog.LabelList(1)->currentIndex(), -1); // a link type of two attributes
    EXPECT_EQ(dialog.PlaceList()->currentIndex(), -1);
    EXPECT_EQ(dialog.FontList()->currentText(), ToQString(window.Labels.FontNames[4]));
    dialog.FontList()->setCurrentIndex(0);
    dialog.accept();
    EXPECT_EQ(format.selectlabel[0], 108);
    EXPECT_EQ(format.selectlabel[1], 3);
    EXPECT_EQ(format.Place, 9);
    EXPECT_EQ(format.Font, 0);
}

// The place list holds eight entries, from 0 "None" to 7 "Dead Center". The font list holds eleven
// names from the label settings, and the polygon style list holds 41 entries.
TEST_F(Town, PlacesAndFontsAreListedByName) {
    TEntityFormat format;
    format.Place = 7;
    TEntityFormatDB dialog(window, net.NodeDef.TypeOf(1), true, nullptr, format);
    ASSERT_EQ(dialog.PlaceList()->count(), 8);
    EXPECT_EQ(dialog.PlaceList()->itemText(0), QStringLiteral("None"));
    EXPECT_EQ(dialog.PlaceList()->currentText(), QStringLiteral("Dead Center"));
    ASSERT_EQ(dialog.FontList()->count(), 11);
    EXPECT_EQ(dialog.FontList()->itemText(10), ToQString(window.Labels.FontNames[10]));
    EXPECT_EQ(dialog.PolygonStyleList()->count(), 41);
    EXPECT_EQ(dialog.GuessButton(), nullptr); // nodes have none
}

TEST_F(Town, GuessOffsetMovesTheLabelToTheMidpointOfThePath) {
    // Path (0,0) - (100,200) - (400,0): 223.6 then 360.6 long, so the middle lies on the second
    // segment, whose midpoint is (250, 100); the ends' mean is (200, 0).
    TEntityFormat format;
    TEntityFormatDB dialog(window, net.LinkDef.TypeOf(1), false, link, format);
    ASSERT_NE(dialog.GuessButton(), nullptr);
    ASSERT_TRUE(dialog.GuessButton()->isEnabled());
    QTest::mouseClick(dialog.GuessButton(), Qt::LeftButton);
    // The offset is the path midpoint minus the ends' mean: (250 - 200, 100 - 0) = (50, 100).
    EXPECT_EQ(dialog.XOffsetField()->text(), QStringLiteral("50"));
    EXPECT_EQ(dialog.YOffsetField()->text(), QStringLiteral("100"));
    dialog.accept();
    EXPECT_EQ(format.XOffset, 50);
    EXPECT_EQ(format.YOffset, 100);
    // The template link has no ends to measure.
    TEntityFormatDB tmpl(window, net.LinkDef.TypeOf(1), false, &net.InitialLink, format);
    EXPECT_FALSE(tmpl.GuessButton()->isEnabled());
}

// The raw offset is (100000 - 100000, 51000 - 1000) = (0, 50000). 50000 exceeds the signed 16-bit
// limit, so it is clamped to 32767.
TEST_F(Town, AGuessedOffsetBeyondSixteenBitsIsHeldAtTheLimit) {
    // Path (0,1000) - (0,101000) - (200000,1000): the middle is on the second segment, at
    // (100000, 51000); the ends' mean is (100000, 1000).
    THashEntry* cell = nullptr;
    TNode* c = net.Hash.InsertNode(0, 1000, 0, true, cell);
    TNode* d = net.Hash.InsertNode(200000, 1000, 0, true, cell);
    ASSERT_TRUE(c != nullptr && d != nullptr);
    TLink* l1 = nullptr;
    TLink* l2 = nullptr;
    TLinkValues* far = net.Hash.InsertLink(*c, *d, l1, l2, 0, true);
    TEditResult result;
    ASSERT_NE(far, nullptr);
    ASSERT_NE(ShapePointInsert(net, window, *far, 0, 0, 101000, result), nullptr);
    const auto [dx, dy] = GuessLabelOffset(*far);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 32767);
}

// An X offset must be a whole number, with surrounding spaces allowed, and it is clamped into the
// 16-bit range: 40000 becomes 32767. A bitmap must be a whole number from 0 to 255. A refused OK
// shows one "Entity Format" message, and X offset and Suppress stay at their defaults.
TEST_F(Town, TypedOffsetsAndBitmapsAreChecked) {
    struct Case {
        const char* x;
        const char* bitmap;
        bool accepted;
        int storedX;
    };
    const Case cases[] = {
        {"12", "0", true, 12},         {" -7 ", "240", true, -7}, {"40000", "1", true, 32767},
        {"-40000", "1", true, -32768}, {"1.5", "1", false, 0},    {"ten", "1", false, 0},
        {"3", "256", false, 0},        {"3", "x", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.x) + " / " + c.bitmap);
        TEntityFormat format;
        TEntityFormatDB dialog(window, net.NodeDef.TypeOf(1), true, nullptr, format);
        QStringList messages;
        dialog.Services.Message = [&](const QString& caption, const QString& text, int, int) {
            messages << caption + QStringLiteral(": ") + text;
            return int(QMessageBox::Ok);
        };
        dialog.XOffsetField()->setText(QString::fromLatin1(c.x));
        dialog.BitmapField()->setText(QString::fromLatin1(c.bitmap));
        dialog.SuppressBox()->setChecked(true);
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
        EXPECT_EQ(messages.size(), c.accepted ? 0 : 1);
        if (!messages.isEmpty()) {
            EXPECT_TRUE(messages.front().startsWith(QStringLiteral("Entity Format: ")));
        }
        EXPECT_EQ(format.XOffset, c.storedX);
        EXPECT_EQ(format.Suppress, c.accepted); // a refused OK stores nothing
    }
}

// The first-picked end gives the direction text. The midpoint shown is the mean of the two ends,
// (0,0) and (400,0), not the middle of the bent path. A link dialog has no layer list.
TEST_F(Town, TheLinkDialogShowsItsDirectionAndMidpoint) {
    for (bool aEnd : {true, false}) {
        TEntityDB dialog(net, window, *link, aEnd);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Link Entity"));
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("Direction"))->text(),
                  aEnd ? QStringLiteral("A ==> B") : QStringLiteral("B ==> A"));
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("Midpoint"))->text(), QStringLiteral("200, 0"));
        EXPECT_EQ(dialog.LayerList(), nullptr);
    }
    TEntityDB tmpl(net, window, net.InitialLink, true);
    EXPECT_EQ(tmpl.findChild<QLabel*>(QStringLiteral("Midpoint"))->text(), QStringLiteral("0, 0"));
}

// The Format dialog edits the entity dialog's held copy. Place 5, "Note 2" (code 107), X offset
// -12 and bitmap 17 reach the link only on the entity dialog's OK, and only then is Changed true.
TEST_F(Town, FormatChangesReachTheElementOnlyThroughOk) {
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        TEntityDB dialog(net, window, *link, true);
        Answer(dialog.Services, [](QDialog& d) {
            auto* format = qobject_cast<TEntityFormatDB*>(&d);
            if (format == nullptr)
                return int(QDialog::Rejected);
            format->PlaceList()->setCurrentIndex(5);
            format->LabelList(0)->setCurrentIndex(format->LabelList(0)->findText(QStringLiteral("Note 2")));
            format->XOffsetField()->setText(QStringLiteral("-12"));
            format->BitmapField()->setText(QStringLiteral("17"));
            d.accept();
            return d.result();
        });
        dialog.FormatAction();
        EXPECT_EQ(dialog.Format().Place, 5);
        EXPECT_EQ(link->Place, 0); // held until OK
        if (ok)
            dialog.accept();
        else
            dialog.reject();
        EXPECT_EQ(link->Place, ok ? 5 : 0);
        EXPECT_EQ(link->selectlabel[0], ok ? 107 : 0);
        EXPECT_EQ(link->XOffset, ok ? -12 : 0);
        EXPECT_EQ(link->BitmapOverride, ok ? 17 : 0);
        EXPECT_EQ(dialog.Changed(), ok);
    }
}

// The sample network, saved before and after a dialog, so that a change anywhere shows.
class SampleTown : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(OpenNetworkFile(kSample, net, window).code, kFileOK);
        // The zone is the first node found that has a polygon.
        net.Hash.ForEachNode([&](TNode& n) {
            if (zone == nullptr && !n.MyPolygonList.IsEmpty())
                zone = &n;
        });
        ASSERT_NE(zone, nullptr);
    }

    // Saves the whole network and returns the file's bytes, so that any change anywhere shows up
    // in a byte comparison.
    QByteArray Saved(const QString& name) {
        const QString path = dir.filePath(name);
        EXPECT_EQ(SaveNetworkFile(path.toStdString(), net, window, kCurrentVersion).code, kFileOK);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    QTemporaryDir dir;
    TNetwork net;
    TWindowSettings window;
    TNode* zone = nullptr;
};

TEST_F(SampleTown, CancelLeavesTheNetworkAsItWas) {
    const QByteArray before = Saved(QStringLiteral("before.dta"));
    TEntityDB dialog(net, window, *zone);
    bool suppressedWhileOpen = false;
    // Every control is edited, including through the nested Format and Attributes dialogs, and
    // then the entity dialog is cancelled.
    Answer(dialog.Services, [&](QDialog& d) {
        if (auto* format = qobject_cast<TEntityFormatDB*>(&d)) {
            format->PolygonStyleList()->setCurrentIndex(7);
            format->SuppressBox()->setChecked(!format->SuppressBox()->isChecked());
            d.accept();
            return d.result();
        }
        if (auto* values = qobject_cast<TAttributesDB*>(&d)) {
            values->Field(1)->setText(QStringLiteral("99"));
            d.accept();
            return d.result();
        }
        // This hook runs while the entity dialog is open, so it records whether the label is held
        // suppressed during that time.
        suppressedWhileOpen = zone->Suppress;
        // Any dialog that is neither the format nor the attributes dialog is the entity dialog
        // itself.
        auto& entity = static_cast<TEntityDB&>(d);
        entity.NameField()->setText(QStringLiteral("Renamed"));
        entity.NotesBox()->setPlainText(QStringLiteral("a note"));
        entity.LayerList()->setCurrentIndex(8);
        entity.OrientationButton(!zone->PolygonIsClockwise())->setChecked(true);
        entity.AttributesAction();
        entity.FormatAction();
        entity.SelectType(1);
        d.reject();
        return d.result();
    });
    EXPECT_EQ(dialog.Open(), QDialog::Rejected);
    EXPECT_TRUE(suppressedWhileOpen);
    EXPECT_FALSE(dialog.Changed());
    EXPECT_EQ(Saved(QStringLiteral("after.dta")), before);
}

TEST_F(SampleTown, OkWithoutChangesChangesNothing) {
    // The notes are already in the "&&"-terminated form that OK writes. An unchanged OK then
    // rewrites the same text and the saved bytes match.
    zone->notes = "Old town&&"; // notes as OK writes them
    const QByteArray before = Saved(QStringLiteral("before.dta"));
    TEntityDB dialog(net, window, *zone);
    Answer(dialog.Services, [](QDialog& d) {
        d.accept();
        return d.result();
    });
    EXPECT_EQ(dialog.Open(), QDialog::Accepted);
    EXPECT_FALSE(dialog.Changed());
    EXPECT_EQ(Saved(QStringLiteral("after.dta")), before);
}

TEST_F(SampleTown, TheOtherOrientationReversesThePolygon) {
    const bool clockwise = zone->PolygonIsClockwise();
    const TNetworkPoint* first = *zone->MyPolygonList.begin();
    TEntityDB dialog(net, window, *zone);
    // OrientationButton(clockwise) is the button for the polygon's current winding, and it starts
    // checked.
    ASSERT_TRUE(dialog.OrientationButton(clockwise)->isChecked());
    dialog.OrientationButton(!clockwise)->setChecked(true);
    dialog.accept();
    EXPECT_EQ(zone->PolygonIsClockwise(), !clockwise);
    // Reversing the polygon changes the point that its list starts with.
    EXPECT_NE(*zone->MyPolygonList.begin(), first);
    EXPECT_TRUE(dialog.Changed());
    // A node without a polygon is asked nothing about it.
    TNode* plain = nullptr;
    net.Hash.ForEachNode([&](TNode& n) {
        if (plain == nullptr && n.MyPolygonList.IsEmpty())
            plain = &n;
    });
    ASSERT_NE(plain, nullptr);
    TEntityDB other(net, window, *plain);
    // A node without a polygon gets no orientation buttons.
    EXPECT_EQ(other.OrientationButton(true), nullptr);
}

// The editor around the dialogs: a two-node network in a window, its node at (0, 0) of type 1
// "Stop" with two attributes and its link of type 0 with one.
class EntityEditor : public ::testing::Test {
protected:
    void SetUp() override {
        // Any question from the main window is answered No.
        main.MessageHook = [](const QString&, const QString&, int) { return QMessageBox::No; };
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        file = dir.filePath(QStringLiteral("roads.dta"));
        // The saved network has two nodes, at (0,0) and (300,100), which Pixel targets below.
        ASSERT_TRUE(testing::SaveTwoNodeNetwork(file.toStdString(), 300, 100));
        w = main.OpenFiles({file}).front();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        // Default zoom and zero scroll positions make Pixel's mapping from network coordinates to
        // viewport pixels hold.
        w->SetZoomState(kDefaultZoomState);
        w->SetScrollPositions(0, 0);
        TNetwork& net = w->Network();
        DefineType(net.NodeDef, 1, "Stop", 2, "S");
        DefineType(net.LinkDef, 0, "Undefined", 1, "L");
        // The node at x 0 is A, and the other is B.
        net.Hash.ForEachNode([&](TNode& n) { (n.x_cent == 0 ? a : b) = &n; });
        ASSERT_TRUE(a != nullptr && b != nullptr);
        link = FindLinkBetween(*a, *b);
        ASSERT_NE(link, nullptr);
        a->NType = 1;
        a->ResizeValues(2);
        link->ResizeValues(1);
        net.Modified = false;
    }

    // Maps a network coordinate to a viewport pixel by adding the scroll origin and subtracting
    // the scrollbar positions. It relies on the default zoom set in SetUp.
    QPoint Pixel(int x, int y) const {
        const TWindowSettings& s = w->Settings();
        return QPoint(x + s.XScroll - s.horzbarpos, y + s.YScroll - s.vertbarpos);
    }

    QTemporaryDir dir;
    QString file;
    TZanMainWindow main;
    TSketchPadWindow* w = nullptr;
    TNode* a = nullptr;
    TNode* b = nullptr;
    TLinkValues* link = nullptr;
};

TEST_F(EntityEditor, NodeOpenHoldsTheLabelSuppressedWhileTheDialogIsOpen) {
    struct Case {
        bool suppressed; // before the click
        bool accept;
        bool toggle; // "Suppress Label" changed in the format
        bool after;
    };
    // The label is always suppressed while the dialog is open. Afterwards it returns to its
    // earlier state unless the format's "Suppress Label" was toggled and the dialog accepted; for
    // example {true, true, true} ends with false.
    const Case cases[] = {
        {false, false, false, false}, {true, false, false, true}, {false, true, false, false},
        {true, true, false, true},    {false, true, true, true},  {true, true, true, false},
        {false, false, true, false},
    };
    main.ChooseMode(sketchstates::nodeopenmode);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.suppressed << c.accept << c.toggle);
        a->Suppress = c.suppressed;
        QString title;
        bool during = false;
        // The window's hook receives every dialog. The nested Format dialog toggles "Suppress
        // Label" and is accepted, and any other dialog is the Node Entity dialog.
        w->DialogHook = [&](QDialog& d) {
            if (auto* format = qobject_cast<TEntityFormatDB*>(&d)) {
                format->SuppressBox()->toggle();
                d.accept();
                return d.result();
            }
            title = d.windowTitle();
            during = a->Suppress;
            auto& entity = static_cast<TEntityDB&>(d);
            if (c.toggle)
                entity.FormatAction();
            if (c.accept)
                d.accept();
            else
                d.reject();
            return d.result();
        };
        QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, Pixel(0, 0));
        EXPECT_EQ(title, QStringLiteral("Node Entity"));
        EXPECT_TRUE(during);
        EXPECT_EQ(a->Suppress, c.after);
    }
}

// A right click opens the Attributes dialog captioned with the element's type name, and its OK
// writes field 1 into the element's first value.
TEST_F(EntityEditor, RightClicksOpenTheAttributesOfTheElementsType) {
    struct Case {
        sketchstates mode;
        bool node;
        const char* caption;
    };
    const Case cases[] = {{sketchstates::nodeopenmode, true, "Stop"},
                          {sketchstates::linkopenmode, false, "Undefined"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        main.ChooseMode(c.mode);
        QStringList opened;
        w->DialogHook = [&](QDialog& d) {
            opened << d.windowTitle();
            auto* values = qobject_cast<TAttributesDB*>(&d);
            if (values == nullptr)
                return int(QDialog::Rejected);
            values->Field(1)->setText(QStringLiteral("42"));
            d.accept();
            return d.result();
        };
        // In Link Open, the left click on A picks the first end, and the right click on B then
        // picks the link.
        if (!c.node) // Link Open picks the link by its two ends
            QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, Pixel(0, 0));
        QTest::mouseClick(w->viewport(), Qt::RightButton, {}, c.node ? Pixel(0, 0) : Pixel(300, 100));
        EXPECT_EQ(opened, QStringList{QString::fromLatin1(c.caption)});
        EXPECT_EQ(c.node ? a->NValue[0] : link->LValue[0], 42);
    }
}

TEST_F(EntityEditor, LinkOpenShowsTheHalfPickedFirst) {
    // The end clicked first decides whether the dialog shows "A ==> B" or "B ==> A".
    for (bool fromA : {true, false}) {
        main.ChooseMode(sketchstates::linkopenmode);
        QString direction;
        w->DialogHook = [&](QDialog& d) {
            direction = d.findChild<QLabel*>(QStringLiteral("Direction"))->text();
            d.reject();
            return d.result();
        };
        QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, fromA ? Pixel(0, 0) : Pixel(300, 100));
        QTest::mouseClick(w->viewport(), Qt::LeftButton, {}, fromA ? Pixel(300, 100) : Pixel(0, 0));
        EXPECT_EQ(direction, fromA ? QStringLiteral("A ==> B") : QStringLiteral("B ==> A"));
    }
}

// OK without edits leaves the network unmodified, both on an element and on the node and link
// templates. A template name change marks the network modified.
TEST_F(EntityEditor, AnUnchangedOkLeavesTheNetworkUnmodified) {
    // Directly on an element of the window, and through the template commands.
    w->DialogHook = [](QDialog& d) {
        d.accept();
        return d.result();
    };
    EXPECT_TRUE(w->OpenEntity(*a));
    EXPECT_FALSE(w->Network().Modified);
    main.DialogHook = [](QDialog& d) {
        d.accept();
        return d.result();
    };
    for (const char* command : {"tools.initattributes.nodes", "tools.initattributes.links"}) {
        main.Command(command)->trigger();
        EXPECT_FALSE(w->Network().Modified) << command;
    }
    // A changed name is an edit.
    main.DialogHook = [](QDialog& d) {
        static_cast<TEntityDB&>(d).NameField()->setText(QStringLiteral("New Stop"));
        d.accept();
        return d.result();
    };
    main.Command("tools.initattributes.nodes")->trigger();
    EXPECT_TRUE(w->Network().Modified);
    EXPECT_EQ(w->Network().InitialNode.alabel.str(), "New Stop");
    // The template's label suppression is held while its dialog is open and is given back
    // afterwards.
    EXPECT_FALSE(w->Network().InitialNode.Suppress); // held while open, then given back
}

// "System Attributes" does nothing while the system type has no attributes. With three, it edits a
// copy: field 2 is SystemValues[1], so Cancel keeps 5 and OK stores 2024 and marks the network
// modified.
TEST_F(EntityEditor, SystemAttributesEditACopyOfTheSystemValues) {
    TNetwork& net = w->Network();
    // A network whose system type has no attributes opens nothing.
    int opened = 0;
    main.DialogHook = [&](QDialog& d) {
        ++opened;
        d.reject();
        return d.result();
    };
    TEntityType& system = net.SystemDef.Classs[1];
    const int count = system.atcount;
    system.atcount = 0;
    main.Command("schema.system")->trigger();
    EXPECT_EQ(opened, 0);
    system.atcount = 3;
    net.SystemValues[1] = 5;
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        QString caption;
        main.DialogHook = [&](QDialog& d) {
            caption = d.windowTitle();
            auto* values = qobject_cast<TAttributesDB*>(&d);
            if (values == nullptr)
                return int(QDialog::Rejected);
            values->Field(2)->setText(QStringLiteral("2024"));
            if (ok)
                d.accept();
            else
                d.reject();
            return d.result();
        };
        main.Command("schema.system")->trigger();
        EXPECT_EQ(caption, QStringLiteral("System Attributes"));
        EXPECT_EQ(net.SystemValues[1], ok ? 2024 : 5);
        EXPECT_EQ(net.Modified, ok);
    }
    // The system type's attribute count is put back as it was before the test.
    system.atcount = count;
}

} // namespace
} // namespace zan
