// The calculate parameter dialogs driven headless: "Lookup Table Parameters" (lists built from the
// schema, code presets, class changes, refused values, rows of a table without a code position,
// stale references), "Link Ends Parameters" and "Polygon Owner Parameters" (lists following the
// node type and attribute, sets kept while switching) and "Network Wide Variables" (names, values,
// "&Zero", "Memo" and refused values). Every dialog hands out its records only after OK.
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/CalcDialogs.h"
#include "model/Network.h"
#include "schema/EntityClass.h"

// QStrings in failure messages as their text.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace zan {
namespace {

// One message the dialog asked to show: its caption, text and icon.
struct TAsked {
    QString caption, text;
    int icon = 0;
};

using TTables = TLookupTablesDB::TTables;
using TRecords = TConnectionsDB::TRecords;

// Node types 1 "Stop" (Kind: category with the variables Size "ABC" and Roof "yn"; Boardings: real;
// Zone: category without a worksheet; Long: category claiming ten variables) and 2 "Depot" (Bays:
// integer); type 3 is unnamed, so type 4 "Orphan" is out of reach. Link types 1 "Road" (Area:
// category "UR"; Lanes: integer) and 2 "Rail". The system type has two attributes.
void BuildSchema(TNetwork& net) {
    // Node type 1 has four attributes whose formats are C, R, C and C, in the same order as the
    // names below.
    TEntityType& stop = net.NodeDef.TypeOf(1);
    stop.ename = "Stop";
    stop.atcount = 4;
    const char formats[] = {'C', 'R', 'C', 'C'};
    const char* names[] = {"Kind", "Boardings", "Zone", "Long"};
    for (int i = 1; i <= 4; ++i) {
        TAttrib& a = stop.EnsureAttribute(i);
        a.aformat = formats[i - 1];
        a.atname = names[i - 1];
    }
    // Kind's worksheet has two variables; each hint holds one text per code of the subset, each
    // ended by "&&", so code A of Size shows "small" and B "medium".
    TAttrib& kind = *stop.Attribute(1);
    kind.wcount = 2;
    kind.WorkSheet = std::make_unique<TWorkSheet>();
    kind.WorkSheet->WorkDef[1].wname = "Size";
    kind.WorkSheet->WorkDef[1].subset = "ABC";
    kind.WorkSheet->WorkDef[1].hint = "small&&medium&&large&&";
    kind.WorkSheet->WorkDef[2].wname = "Roof";
    kind.WorkSheet->WorkDef[2].subset = "yn";
    kind.WorkSheet->WorkDef[2].hint = "roofed&&open&&";
    // Zone claims a variable but has no worksheet, so its variable list can offer only None.
    stop.Attribute(3)->wcount = 1; // a category without a worksheet
    TAttrib& longCode = *stop.Attribute(4);
    // Long claims ten variables with worksheet entries for all ten, to show that the lists stop at
    // eight code positions.
    longCode.wcount = 10;
    longCode.WorkSheet = std::make_unique<TWorkSheet>();
    for (int v = 1; v <= 10; ++v) {
        longCode.WorkSheet->WorkDef[static_cast<std::size_t>(v)].wname = "L" + std::to_string(v);
        longCode.WorkSheet->WorkDef[static_cast<std::size_t>(v)].subset = "01";
    }

    TEntityType& depot = net.NodeDef.TypeOf(2);
    depot.ename = "Depot";
    depot.atcount = 1;
    depot.EnsureAttribute(1).aformat = 'I';
    depot.Attribute(1)->atname = "Bays";
    // Type 3 is left unnamed; the type lists end at the first unnamed type, so "Orphan" never
    // appears.
    net.NodeDef.TypeOf(4).ename = "Orphan";

    TEntityType& road = net.LinkDef.TypeOf(1);
    road.ename = "Road";
    road.atcount = 2;
    road.EnsureAttribute(1).aformat = 'C';
    road.Attribute(1)->atname = "Area";
    road.Attribute(1)->wcount = 1;
    road.Attribute(1)->WorkSheet = std::make_unique<TWorkSheet>();
    road.Attribute(1)->WorkSheet->WorkDef[1].wname = "Setting";
    road.Attribute(1)->WorkSheet->WorkDef[1].subset = "UR";
    road.EnsureAttribute(2).aformat = 'I';
    road.Attribute(2)->atname = "Lanes";
    net.LinkDef.TypeOf(2).ename = "Rail";

    // The system type has no name; the lists show it as "System Attributes", and its attributes
    // only have names.
    TEntityType& system = net.SystemDef.TypeOf(1);
    system.atcount = 2;
    system.Attribute(1)->atname = "Fuel price";
    system.Attribute(2)->atname = "Year";
}

QStringList Entries(const QComboBox* list) {
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->itemText(i);
    return entries;
}

// Checks the palette's text colour rather than a style sheet.
bool IsRed(const QLineEdit* field) {
    return field->palette().color(QPalette::Text) == QColor(Qt::red);
}

// A missing child fails the test but is still returned as null; helpers that go on using it assert
// first.
template <class T> T* Find(QDialog& dialog, const QString& name) {
    auto* child = dialog.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name.toStdString();
    return child;
}

QComboBox* List(QDialog& dialog, const QString& name) {
    return Find<QComboBox>(dialog, name);
}
QLineEdit* Field(QDialog& dialog, const QString& name) {
    return Find<QLineEdit>(dialog, name);
}
// Row names are a prefix plus the row number, such as "Value3" or "Bottom10".
QString Row(const char* prefix, int r) {
    return QString::fromLatin1(prefix) + QString::number(r);
}

// Chooses the entry of a list by its text, as a user picking it would.
void Choose(QDialog& dialog, const QString& name, const QString& entry) {
    QComboBox* list = List(dialog, name);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->isEnabled()) << name.toStdString();
    const int at = list->findText(entry);
    ASSERT_GE(at, 0) << name.toStdString() << ": " << entry.toStdString();
    list->setCurrentIndex(at);
}

// Typing replaces what a field holds.
void Type(QLineEdit* field, const QString& text) {
    ASSERT_NE(field, nullptr);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
    ASSERT_EQ(field->text(), text);
}

void Click(QDialog& dialog, const char* name) {
    auto* button = Find<QPushButton>(dialog, QString::fromLatin1(name));
    ASSERT_NE(button, nullptr);
    button->click();
}

// A lookup table of node type 1 on the code position `position` of Kind.
parameterrecord KindTable(const char* name, int px, int position) {
    parameterrecord q;
    q.name = name;
    q.px = px;
    q.entity = 1;
    q.attribute = 1;
    q.position = position;
    q.entityclass = kCalcNode;
    return q;
}

// ---- Lookup Table Parameters ----

class CalcDialogsLookupTables : public ::testing::Test {
protected:
    void SetUp() override { BuildSchema(net); }

    // Messages are logged and answered with 0; any nested dialog run through Services.Run is
    // rejected without showing.
    std::unique_ptr<TLookupTablesDB> Open() {
        auto dialog = std::make_unique<TLookupTablesDB>(net, tables);
        dialog->Services.Message = [this](const QString& caption, const QString& text, int, int icon) {
            asked.push_back({caption, text, icon});
            return 0;
        };
        dialog->Services.Run = [](QDialog&) { return int(QDialog::Rejected); };
        return dialog;
    }

    TNetwork net;
    TTables tables{};
    std::vector<TAsked> asked;
};

TEST_F(CalcDialogsLookupTables, TableOneShowsItsFieldsWithListsFromTheSchema) {
    // Parameter index 12 shows as "Pc": the 36 entries are P0..P9 and then Pa..Pz, so 10 is a, 11
    // is b and 12 is c.
    tables[1] = KindTable("Capacity factor", 12, 1);
    // defaultt 1 shows "Yes" under ApplyOtherwise.
    tables[1].defaultt = 1;
    // value[0] is the Otherwise value and values 1 to 10 belong to the ten rows; 1e20 shows as
    // "1e+20".
    tables[1].value = {2.5, 1, 0.1, 1e20, -3, 0, 0, 0, 0, 0, 7};
    tables[1].bcode[1] = 'A';
    tables[1].tcode[1] = 'B';
    tables[1].bcode[2] = '?';
    tables[1].tcode[2] = 'Z'; // not a code of Size: shows as the blank entry
    tables[2].name = "Second";
    auto dialog = Open();
    EXPECT_EQ(dialog->windowTitle(), "Lookup Table Parameters");
    EXPECT_EQ(Find<QSpinBox>(*dialog, "Table")->value(), 1);
    EXPECT_EQ(Field(*dialog, "Description")->text(), "Capacity factor");
    EXPECT_EQ(List(*dialog, "Parameter")->count(), 36);
    EXPECT_EQ(List(*dialog, "Parameter")->itemText(9), "P9");
    EXPECT_EQ(List(*dialog, "Parameter")->itemText(35), "Pz");
    EXPECT_EQ(List(*dialog, "Parameter")->currentText(), "Pc");
    EXPECT_EQ(Entries(List(*dialog, "Class")), QStringList({"Node", "Link", "System"}));
    EXPECT_EQ(Entries(List(*dialog, "Entity")), QStringList({"None", "Stop", "Depot"}));
    EXPECT_EQ(List(*dialog, "Entity")->currentText(), "Stop");
    EXPECT_EQ(Entries(List(*dialog, "Attribute")),
              QStringList({"None", "Kind", "Boardings", "Zone", "Long"}));
    EXPECT_EQ(List(*dialog, "Attribute")->currentText(), "Kind");
    EXPECT_EQ(Entries(List(*dialog, "Variable")), QStringList({"None", "Size", "Roof"}));
    EXPECT_EQ(List(*dialog, "Variable")->currentText(), "Size");
    EXPECT_EQ(Field(*dialog, "Otherwise")->text(), "2.5");
    EXPECT_EQ(List(*dialog, "ApplyOtherwise")->currentText(), "Yes");

    // A code list holds a blank entry, Size's codes A, B and C, and "?".
    EXPECT_EQ(Entries(List(*dialog, "Bottom1")), QStringList({"", "A", "B", "C", "?"}));
    EXPECT_EQ(Entries(List(*dialog, "Top10")), QStringList({"", "A", "B", "C", "?"}));
    EXPECT_EQ(List(*dialog, "Bottom1")->currentText(), "A");
    EXPECT_EQ(List(*dialog, "Bottom1")->toolTip(), "small");
    EXPECT_EQ(List(*dialog, "Top1")->currentText(), "B");
    EXPECT_EQ(List(*dialog, "Top1")->toolTip(), "medium");
    EXPECT_EQ(List(*dialog, "Bottom2")->currentText(), "?");
    // The stored 'Z' is not a code of Size, so Top2 shows the blank entry at index 0.
    EXPECT_EQ(List(*dialog, "Top2")->currentIndex(), 0);
    EXPECT_EQ(List(*dialog, "Bottom3")->currentIndex(), 0); // stored blank
    const QStringList shown = {"1", "0.1", "1e+20", "-3", "0", "0", "0", "0", "0", "7"};
    for (int r = 1; r <= kLookupRows; ++r) {
        EXPECT_EQ(Field(*dialog, Row("Value", r))->text(), shown[r - 1]) << r;
        EXPECT_TRUE(Field(*dialog, Row("Value", r))->isEnabled()) << r;
    }

    // The tooltip follows the chosen code.
    Choose(*dialog, "Top1", "C");
    EXPECT_EQ(List(*dialog, "Top1")->toolTip(), "large");

    // Untouched, table 1 is stored as it was shown, apart from the changed Top of row 1 and the
    // code of row 2 that Size does not have.
    dialog->accept();
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(asked.empty());
    TTables expected = tables;
    expected[1].tcode[1] = 'C';
    expected[1].tcode[2] = ' ';
    EXPECT_EQ(dialog->Tables(), expected);
}

TEST_F(CalcDialogsLookupTables, ChoosingAVariablePresetsEveryRowToBottomAnyAndTopBlank) {
    tables[1] = KindTable("Size factor", 3, 0);
    tables[1].entity = 0;
    tables[1].attribute = 0;
    auto dialog = Open();
    // Each list waits for the one above it: Attribute stays disabled until a type is chosen, and
    // Variable until a category attribute with a worksheet is chosen.
    EXPECT_FALSE(List(*dialog, "Attribute")->isEnabled());
    EXPECT_FALSE(List(*dialog, "Variable")->isEnabled());
    Choose(*dialog, "Entity", "Stop");
    EXPECT_FALSE(List(*dialog, "Variable")->isEnabled());
    Choose(*dialog, "Attribute", "Kind");
    EXPECT_TRUE(List(*dialog, "Variable")->isEnabled());
    // The code lists stay disabled until a variable is chosen.
    EXPECT_FALSE(List(*dialog, "Bottom1")->isEnabled());
    // Choosing Size fills every row with Bottom "?" and a blank Top that has no tooltip.
    Choose(*dialog, "Variable", "Size");
    for (int r = 1; r <= kLookupRows; ++r) {
        QComboBox* bottom = List(*dialog, Row("Bottom", r));
        QComboBox* top = List(*dialog, Row("Top", r));
        EXPECT_TRUE(bottom->isEnabled() && top->isEnabled()) << r;
        EXPECT_EQ(Entries(bottom), QStringList({"", "A", "B", "C", "?"})) << r;
        EXPECT_EQ(bottom->currentText(), "?") << r;
        EXPECT_EQ(top->currentIndex(), 0) << r;
        EXPECT_TRUE(top->toolTip().isEmpty()) << r;
        EXPECT_TRUE(Field(*dialog, Row("Value", r))->isEnabled()) << r;
    }
    // Row 2 is given a top and a value; the others stay as preset.
    Choose(*dialog, "Top2", "B");
    Type(Field(*dialog, "Value2"), "1.5");
    // A value field takes an expression: "2*3" is stored as 6.
    Type(Field(*dialog, "Value4"), "2*3");
    dialog->accept();
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    const parameterrecord& q = dialog->Tables()[1];
    EXPECT_EQ(q.entity, 1);
    EXPECT_EQ(q.attribute, 1);
    // The chosen variable Size is stored as position 1.
    EXPECT_EQ(q.position, 1);
    EXPECT_EQ(q.px, 3);
    for (int r = 1; r <= kLookupRows; ++r) {
        EXPECT_EQ(q.bcode[static_cast<std::size_t>(r)], '?') << r;
        EXPECT_EQ(q.tcode[static_cast<std::size_t>(r)], r == 2 ? 'B' : ' ') << r;
    }
    EXPECT_EQ(q.value[2], 1.5);
    EXPECT_EQ(q.value[4], 6);
    // Row 1 was never typed into and keeps 0.
    EXPECT_EQ(q.value[1], 0);
}

TEST_F(CalcDialogsLookupTables, SwitchingTheClassClearsTheReferencesOfThatTableOnly) {
    tables[1] = KindTable("First", 1, 2);
    tables[2] = KindTable("Second", 2, 1);
    tables[2].tcode[1] = 'C';
    tables[2].value[1] = 4;
    auto dialog = Open();
    // Renamed before the class switch, to show that the switch keeps the description.
    Type(Field(*dialog, "Description"), "Renamed");
    // A new class lists its own types and sets the type back to None, which disables the
    // attribute, variable and code lists.
    Choose(*dialog, "Class", "Link");
    EXPECT_EQ(Entries(List(*dialog, "Entity")), QStringList({"None", "Road", "Rail"}));
    EXPECT_EQ(List(*dialog, "Entity")->currentIndex(), 0);
    EXPECT_FALSE(List(*dialog, "Attribute")->isEnabled());
    EXPECT_FALSE(List(*dialog, "Variable")->isEnabled());
    EXPECT_FALSE(List(*dialog, "Bottom1")->isEnabled());
    EXPECT_EQ(Field(*dialog, "Description")->text(), "Renamed");

    // The system class offers its single type.
    Choose(*dialog, "Class", "System");
    EXPECT_EQ(Entries(List(*dialog, "Entity")), QStringList({"None", "System Attributes"}));
    Choose(*dialog, "Entity", "System Attributes");
    EXPECT_EQ(Entries(List(*dialog, "Attribute")), QStringList({"None", "Fuel price", "Year"}));
    Choose(*dialog, "Class", "Link");

    // Moving to table 2 stores table 1's edits inside the dialog and shows table 2 as it came in.
    Find<QSpinBox>(*dialog, "Table")->setValue(2);
    EXPECT_EQ(dialog->Shown(), 2);
    EXPECT_EQ(List(*dialog, "Class")->currentText(), "Node");
    EXPECT_EQ(List(*dialog, "Entity")->currentText(), "Stop");
    EXPECT_EQ(List(*dialog, "Variable")->currentText(), "Size");
    EXPECT_EQ(List(*dialog, "Top1")->currentText(), "C");
    dialog->accept();
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    const TTables& out = dialog->Tables();
    EXPECT_EQ(out[1].name, "Renamed");
    // Table 1 leaves as a link table whose type, attribute and variable are all reset to 0; table
    // 2 is handed out untouched.
    EXPECT_EQ(out[1].entityclass, kCalcLink);
    EXPECT_EQ(out[1].entity, 0);
    EXPECT_EQ(out[1].attribute, 0);
    EXPECT_EQ(out[1].position, 0);
    EXPECT_EQ(out[2], tables[2]);
}

TEST_F(CalcDialogsLookupTables, AValueThatIsNotANumberKeepsTheDialogOnItsTable) {
    for (const char* name : {"Otherwise", "Value3"}) {
        SCOPED_TRACE(name);
        asked.clear();
        tables[1] = KindTable("Speed", 5, 1);
        // Row 3 gets a value so the stored result shows which field the check landed on.
        tables[1].value[3] = 9;
        auto dialog = Open();
        QLineEdit* field = Field(*dialog, QString::fromLatin1(name));
        Type(field, "fast");
        Type(Field(*dialog, "Description"), "Typed");

        // A bad value blocks the move to table 4: one "Codes" message, the spin box goes back to
        // 1, and the typed description stays.
        Find<QSpinBox>(*dialog, "Table")->setValue(4);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].caption, "Codes");
        EXPECT_EQ(asked[0].text, "Error in input.");
        EXPECT_EQ(dialog->Shown(), 1);
        EXPECT_EQ(Find<QSpinBox>(*dialog, "Table")->value(), 1);
        EXPECT_EQ(Field(*dialog, "Description")->text(), "Typed");
        EXPECT_TRUE(IsRed(field));

        // OK is refused the same way, with a second message, and the caller still gets the tables
        // as they came in.
        dialog->accept();
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(asked.size(), 2u);
        EXPECT_EQ(dialog->Tables(), tables); // nothing reached the caller

        Type(field, "4");
        dialog->accept();
        ASSERT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_FALSE(IsRed(field));
        EXPECT_EQ(asked.size(), 2u);
        EXPECT_EQ(dialog->Tables()[1].name, "Typed");
        // The corrected "4" lands in value[0] for Otherwise and in value[3] for Value3.
        EXPECT_EQ(dialog->Tables()[1].value[name[0] == 'O' ? 0 : 3], 4);
    }
}

TEST_F(CalcDialogsLookupTables, ATableWithoutAVariableStoresEveryRowValueZero) {
    struct Case {
        const char* what;
        int attribute;
        int position;
        bool chooseNone; // the user sets the variable to "None"
    };
    // Three ways to have no variable: a real attribute (Boardings), Kind stored with position 0,
    // and a variable set back to None in the dialog.
    const Case cases[] = {{"numeric attribute", 2, 0, false},
                          {"no variable stored", 1, 0, false},
                          {"variable cleared in the dialog", 1, 2, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tables[1] = KindTable("Rows", 7, c.position);
        tables[1].attribute = c.attribute;
        tables[1].value = {1.25, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        tables[1].bcode.fill('?');
        tables[1].tcode.fill('y');
        auto dialog = Open();
        if (c.chooseNone) {
            // Typed before None is chosen, so clearing the variable must also wipe a value that
            // was just typed.
            Type(Field(*dialog, "Value1"), "12");
            Choose(*dialog, "Variable", "None");
        }
        EXPECT_EQ(List(*dialog, "Variable")->isEnabled(), c.attribute == 1);
        for (int r = 1; r <= kLookupRows; ++r) {
            // Without a variable every row shows 0 and is disabled, the Bottom list is disabled
            // and the Top list is empty.
            EXPECT_EQ(Field(*dialog, Row("Value", r))->text(), "0") << r;
            EXPECT_FALSE(Field(*dialog, Row("Value", r))->isEnabled()) << r;
            EXPECT_FALSE(List(*dialog, Row("Bottom", r))->isEnabled()) << r;
            EXPECT_EQ(List(*dialog, Row("Top", r))->count(), 0) << r;
        }
        dialog->accept();
        ASSERT_EQ(dialog->result(), QDialog::Accepted);
        const parameterrecord& q = dialog->Tables()[1];
        // The Otherwise value is kept, while every row's value drops to 0 and both codes to
        // blanks.
        EXPECT_EQ(q.value[0], 1.25);
        EXPECT_EQ(q.position, 0);
        for (int r = 1; r <= kLookupRows; ++r) {
            const auto at = static_cast<std::size_t>(r);
            EXPECT_EQ(q.value[at], 0) << r;
            EXPECT_EQ(q.bcode[at], ' ') << r;
            EXPECT_EQ(q.tcode[at], ' ') << r;
        }
    }
}

TEST_F(CalcDialogsLookupTables, ReferencesThatNoLongerExistShowAsNone) {
    struct Case {
        const char* what;
        int entityclass, entity, attribute, position;
        const char *entityShown, *attributeShown, *variableShown;
    };
    // Each case stores a reference the schema can no longer back; the list falls back to None from
    // the first level that fails, and the levels below follow it.
    const Case cases[] = {
        {"type after the first unnamed one", kCalcNode, 4, 1, 1, "None", "None", "None"},
        {"type 0", kCalcNode, 0, 1, 1, "None", "None", "None"},
        {"attribute beyond the count", kCalcNode, 1, 9, 1, "Stop", "None", "None"},
        {"variable on a real attribute", kCalcNode, 1, 2, 1, "Stop", "Boardings", "None"},
        {"variable on a category without a worksheet", kCalcNode, 1, 3, 1, "Stop", "Zone", "None"},
        {"variable beyond the worksheet", kCalcNode, 1, 1, 3, "Stop", "Kind", "None"},
        {"variable beyond eight code positions", kCalcNode, 1, 4, 9, "Stop", "Long", "None"},
        {"eighth code position", kCalcNode, 1, 4, 8, "Stop", "Long", "L8"},
        {"second system type", kCalcSystem, 2, 1, 0, "None", "None", "None"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tables = TTables{};
        parameterrecord stale;
        stale.name = "Stale";
        stale.entityclass = c.entityclass;
        stale.entity = c.entity;
        stale.attribute = c.attribute;
        stale.position = c.position;
        // Row 1's value shows whether the rows were reset: it stays 3 only while a variable
        // remains chosen.
        stale.value[1] = 3;
        tables[1] = stale;
        tables[2] = stale;
        auto dialog = Open();
        EXPECT_EQ(List(*dialog, "Entity")->currentText(), c.entityShown);
        EXPECT_EQ(List(*dialog, "Attribute")->currentText(), c.attributeShown);
        EXPECT_EQ(List(*dialog, "Variable")->currentText(), c.variableShown);
        // Only the table that is stored (the one shown at OK) takes the reset references.
        dialog->accept();
        ASSERT_EQ(dialog->result(), QDialog::Accepted);
        const TTables& out = dialog->Tables();
        EXPECT_EQ(out[2], stale);
        // Stored references are the list indexes shown, so an entry shown as None is stored as 0.
        EXPECT_EQ(out[1].entity, List(*dialog, "Entity")->currentIndex());
        EXPECT_EQ(out[1].attribute, List(*dialog, "Attribute")->currentIndex());
        EXPECT_EQ(out[1].position, List(*dialog, "Variable")->currentIndex());
        EXPECT_EQ(out[1].value[1], QString::fromLatin1(c.variableShown) == "None" ? 0 : 3);
    }
    // The variable list of an attribute claiming ten code positions stops at eight.
    tables[1] = KindTable("Long", 1, 0);
    tables[1].attribute = 4;
    // Long claims ten variables, but its list holds None plus eight.
    EXPECT_EQ(Entries(List(*Open(), "Variable")).size(), 1 + 8);
}

TEST_F(CalcDialogsLookupTables, TablesEditedBeforeCancelAreNotHandedOut) {
    tables[1] = KindTable("One", 1, 1);
    tables[2] = KindTable("Two", 2, 2);
    auto dialog = Open();
    Type(Field(*dialog, "Description"), "Changed");
    // Choosing Roof resets table 1's codes to Roof's y, n and "?".
    Choose(*dialog, "Variable", "Roof");
    Find<QSpinBox>(*dialog, "Table")->setValue(2);
    ASSERT_EQ(dialog->Shown(), 2);
    // Table 2 is switched to Link, an edit that is never handed out because of the Cancel.
    Choose(*dialog, "Class", "Link");
    // Back on table 1 the stored edits show.
    Find<QSpinBox>(*dialog, "Table")->setValue(1);
    // Back on table 1 its edits show again, including the Roof codes.
    EXPECT_EQ(Field(*dialog, "Description")->text(), "Changed");
    EXPECT_EQ(List(*dialog, "Variable")->currentText(), "Roof");
    EXPECT_EQ(Entries(List(*dialog, "Bottom1")), QStringList({"", "y", "n", "?"}));
    Click(*dialog, "Cancel");
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // After Cancel the caller gets the tables as they came in, and no message was raised.
    EXPECT_EQ(dialog->Tables(), tables);
    EXPECT_TRUE(asked.empty());
}

// ---- Link Ends and Polygon Owner Parameters ----

class CalcDialogsConnections : public ::testing::Test {
protected:
    void SetUp() override { BuildSchema(net); }

    TNetwork net;
    TRecords records{};
};

// One dialog family as the shared tests need it: its caption, the objectNames of its two type
// lists, and a factory, so each test body runs on both dialogs.
struct TConnectionKind {
    const char* caption;
    const char* firstType; // the objectName of the first type list
    const char* nodeType;  // the objectName of the list whose type owns the attributes
    std::function<std::unique_ptr<TConnectionsDB>(const TNetwork&, const TRecords&)> open;
};

std::vector<TConnectionKind> ConnectionKinds() {
    return {{"Link Ends Parameters", "LinkType", "NodeType",
             [](const TNetwork& net, const TRecords& r) { return std::make_unique<TLinkEndsDB>(net, r); }},
            {"Polygon Owner Parameters", "Vertex", "Owner", [](const TNetwork& net, const TRecords& r) {
                 return std::make_unique<TPolygonOwnerDB>(net, r);
             }}};
}

TEST_F(CalcDialogsConnections, LinkEndsShowsSetOneThroughItsLists) {
    records[1].alink = 2;
    records[1].anode = 1;
    // px of 3 and 12 show as P3 and Pc; attributes 1 and 2 are Kind and Boardings.
    records[1].px = {3, 12};
    records[1].attribute = {1, 2};
    // Lookup 2 is Roof on end A; end B's attribute is real, so LookupB is disabled.
    records[1].lookup = {2, 0};
    TLinkEndsDB dialog(net, records);
    EXPECT_EQ(dialog.windowTitle(), "Link Ends Parameters");
    EXPECT_EQ(Find<QSpinBox>(dialog, "ParameterSet")->value(), 1);
    EXPECT_EQ(Entries(List(dialog, "LinkType")), QStringList({"None", "Road", "Rail"}));
    EXPECT_EQ(List(dialog, "LinkType")->currentText(), "Rail");
    EXPECT_EQ(Entries(List(dialog, "NodeType")), QStringList({"None", "Stop", "Depot"}));
    EXPECT_EQ(List(dialog, "NodeType")->currentText(), "Stop");
    EXPECT_EQ(Find<QGroupBox>(dialog, "EndA")->title(), "A End Parameter");
    EXPECT_EQ(Find<QGroupBox>(dialog, "EndB")->title(), "B End Parameter");
    EXPECT_EQ(List(dialog, "ParameterA")->currentText(), "P3");
    EXPECT_EQ(List(dialog, "ParameterB")->currentText(), "Pc");
    EXPECT_EQ(Entries(List(dialog, "AttributeA")),
              QStringList({"None", "Kind", "Boardings", "Zone", "Long"}));
    EXPECT_EQ(List(dialog, "AttributeA")->currentText(), "Kind");
    EXPECT_EQ(List(dialog, "AttributeB")->currentText(), "Boardings");
    EXPECT_EQ(Entries(List(dialog, "LookupA")), QStringList({"None", "Size", "Roof"}));
    EXPECT_EQ(List(dialog, "LookupA")->currentText(), "Roof");
    EXPECT_TRUE(List(dialog, "LookupA")->isEnabled());
    EXPECT_FALSE(List(dialog, "LookupB")->isEnabled());
    dialog.accept();
    // Accepting without edits hands back the same records.
    EXPECT_EQ(dialog.Records(), records);
}

TEST_F(CalcDialogsConnections, PolygonOwnerEditsTheAEntriesOnly) {
    records[1].alink = 2;
    records[1].anode = 1;
    records[1].px = {4, 9};
    records[1].attribute = {1, 3};
    records[1].lookup = {1, 2};
    TPolygonOwnerDB dialog(net, records);
    EXPECT_EQ(dialog.windowTitle(), "Polygon Owner Parameters");
    EXPECT_EQ(Entries(List(dialog, "Vertex")), QStringList({"None", "Stop", "Depot"}));
    // The Vertex list is stored in alink, so 2 shows the node type Depot; the Owner list is read
    // from anode.
    EXPECT_EQ(List(dialog, "Vertex")->currentText(), "Depot");
    EXPECT_EQ(List(dialog, "Owner")->currentText(), "Stop");
    EXPECT_EQ(Find<QGroupBox>(dialog, "EndA")->title(), "Owner Node Attribute/Variable/Parameter");
    // This dialog has only end A, so there is no ParameterB.
    EXPECT_EQ(dialog.findChild<QComboBox*>("ParameterB"), nullptr);
    EXPECT_EQ(List(dialog, "LookupA")->currentText(), "Size");
    Choose(dialog, "ParameterA", "Pa");
    Choose(dialog, "LookupA", "Roof");
    dialog.accept();
    connectionrecord expected = records[1];
    // "Pa" is parameter 10, and Roof is lookup 2.
    expected.px[0] = 10;
    expected.lookup[0] = 2;
    EXPECT_EQ(dialog.Records()[1], expected); // the B entries are kept
}

TEST_F(CalcDialogsConnections, ANumericAttributeDisablesTheLookupList) {
    for (const TConnectionKind& kind : ConnectionKinds()) {
        SCOPED_TRACE(kind.caption);
        auto dialog = kind.open(net, records);
        EXPECT_EQ(dialog->windowTitle(), kind.caption);
        // With no node type chosen both the attribute and lookup lists are disabled.
        EXPECT_FALSE(List(*dialog, "AttributeA")->isEnabled());
        EXPECT_FALSE(List(*dialog, "LookupA")->isEnabled());
        Choose(*dialog, kind.nodeType, "Stop");
        Choose(*dialog, "AttributeA", "Kind");
        ASSERT_TRUE(List(*dialog, "LookupA")->isEnabled());
        Choose(*dialog, "LookupA", "Roof");
        // Moving from a category to a real attribute sets the lookup back to None and disables it.
        Choose(*dialog, "AttributeA", "Boardings");
        EXPECT_FALSE(List(*dialog, "LookupA")->isEnabled());
        EXPECT_EQ(List(*dialog, "LookupA")->currentText(), "None");
        // A category without a worksheet has no code positions to choose.
        Choose(*dialog, "AttributeA", "Zone");
        EXPECT_EQ(Entries(List(*dialog, "LookupA")), QStringList({"None"}));
        Choose(*dialog, "AttributeA", "Boardings");
        dialog->accept();
        // Boardings is attribute 2, the lookup is stored as 0, and the node type Stop as 1.
        EXPECT_EQ(dialog->Records()[1].attribute[0], 2);
        EXPECT_EQ(dialog->Records()[1].lookup[0], 0);
        EXPECT_EQ(dialog->Records()[1].anode, 1);
    }
}

TEST_F(CalcDialogsConnections, ANewNodeTypeResetsTheAttributesAndLookups) {
    records[1].alink = 1;
    records[1].anode = 1;
    records[1].px = {1, 2};
    records[1].attribute = {1, 1};
    records[1].lookup = {1, 2};
    TLinkEndsDB dialog(net, records);
    // A new node type sets both ends' attribute and lookup to None; Depot's only attribute, Bays,
    // is an integer, so the lookups stay disabled.
    Choose(dialog, "NodeType", "Depot");
    for (const char* end : {"A", "B"}) {
        SCOPED_TRACE(end);
        EXPECT_EQ(Entries(List(dialog, QStringLiteral("Attribute") + end)), QStringList({"None", "Bays"}));
        EXPECT_EQ(List(dialog, QStringLiteral("Attribute") + end)->currentIndex(), 0);
        EXPECT_EQ(List(dialog, QStringLiteral("Lookup") + end)->currentIndex(), 0);
        EXPECT_FALSE(List(dialog, QStringLiteral("Lookup") + end)->isEnabled());
    }
    Choose(dialog, "NodeType", "None");
    EXPECT_FALSE(List(dialog, "AttributeA")->isEnabled());
    dialog.accept();
    const connectionrecord& c = dialog.Records()[1];
    EXPECT_EQ(c.anode, 0);
    EXPECT_EQ(c.attribute, (std::array<std::int32_t, 2>{0, 0}));
    EXPECT_EQ(c.lookup, (std::array<std::int32_t, 2>{0, 0}));
    // Only the parameters outlive the node type being cleared.
    EXPECT_EQ(c.px, records[1].px);
}

TEST_F(CalcDialogsConnections, SwitchingSetsKeepsTheEntriesOfTheFirstSet) {
    // Set 2 is preset with alink 1, anode 2 (Depot), parameter P5 and attribute 1 (Bays).
    records[2].alink = 1;
    records[2].anode = 2;
    records[2].px = {5, 0};
    records[2].attribute = {1, 0};
    for (const TConnectionKind& kind : ConnectionKinds()) {
        SCOPED_TRACE(kind.caption);
        auto dialog = kind.open(net, records);
        // Link Ends picks the link type Road and Polygon Owner the vertex type Stop; both sit at
        // index 1.
        Choose(*dialog, kind.firstType, kind.firstType[0] == 'L' ? "Road" : "Stop");
        Choose(*dialog, kind.nodeType, "Stop");
        Choose(*dialog, "ParameterA", "Pk");
        Choose(*dialog, "AttributeA", "Kind");
        Choose(*dialog, "LookupA", "Roof");
        auto* set = Find<QSpinBox>(*dialog, "ParameterSet");
        set->setValue(2);
        EXPECT_EQ(dialog->Shown(), 2);
        EXPECT_EQ(List(*dialog, kind.nodeType)->currentText(), "Depot");
        EXPECT_EQ(List(*dialog, "ParameterA")->currentText(), "P5");
        EXPECT_EQ(List(*dialog, "AttributeA")->currentText(), "Bays");
        set->setValue(1);
        // Back on set 1 the edits show again, though none of them has been handed out.
        EXPECT_EQ(List(*dialog, kind.firstType)->currentIndex(), 1);
        EXPECT_EQ(List(*dialog, kind.nodeType)->currentText(), "Stop");
        EXPECT_EQ(List(*dialog, "ParameterA")->currentText(), "Pk");
        EXPECT_EQ(List(*dialog, "AttributeA")->currentText(), "Kind");
        EXPECT_EQ(List(*dialog, "LookupA")->currentText(), "Roof");
        EXPECT_EQ(dialog->Records(), records); // nothing handed out before OK
        dialog->accept();
        const connectionrecord& c = dialog->Records()[1];
        EXPECT_EQ(c.alink, 1);
        EXPECT_EQ(c.anode, 1);
        // "Pk" is parameter 20, since a is 10 and k is the eleventh letter; Kind is attribute 1
        // and Roof lookup 2.
        EXPECT_EQ(c.px[0], 20);
        EXPECT_EQ(c.attribute[0], 1);
        EXPECT_EQ(c.lookup[0], 2);
        EXPECT_EQ(dialog->Records()[2], records[2]);
    }
}

TEST_F(CalcDialogsConnections, ReferencesThatNoLongerExistShowAsNoneAndCancelKeepsTheRecords) {
    records[1].alink = 4; // beyond the named link types
    records[1].anode = 4; // after the first unnamed node type
    // 40 is beyond the 36 parameters and shows as "---"; the -1 for end B is never shown.
    records[1].px = {40, -1};
    records[3].alink = 1;
    records[3].anode = 2;
    // Attribute 7 is beyond Depot's single attribute, and a lookup on the integer Bays has nothing
    // to refer to.
    records[3].attribute = {7, 1}; // Depot has one attribute
    records[3].lookup = {3, 1};    // Bays is an integer
    for (const TConnectionKind& kind : ConnectionKinds()) {
        SCOPED_TRACE(kind.caption);
        auto dialog = kind.open(net, records);
        EXPECT_EQ(List(*dialog, kind.firstType)->currentText(), "None");
        EXPECT_EQ(List(*dialog, kind.nodeType)->currentText(), "None");
        EXPECT_EQ(List(*dialog, "ParameterA")->currentText(), "---");
        Find<QSpinBox>(*dialog, "ParameterSet")->setValue(3);
        EXPECT_EQ(List(*dialog, kind.nodeType)->currentText(), "Depot");
        EXPECT_EQ(List(*dialog, "AttributeA")->currentText(), "None");
        EXPECT_EQ(List(*dialog, "LookupA")->currentText(), "None");
        Choose(*dialog, "ParameterA", "P7");
        Click(*dialog, "Cancel");
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_EQ(dialog->Records(), records);
    }
}

// ---- Network Wide Variables ----

class CalcDialogsVariables : public ::testing::Test {
protected:
    void SetUp() override {
        // Entries 0 and 36 lie outside V1..V35 and must come back untouched.
        values[0] = 7;   // V0 is not shown
        values[36] = -1; // nor the entry after V35
        values[1] = 0.1;
        values[2] = 2.5;
        values[35] = 1e20;
        names[1] = "Toll";
        names[2] = "Fare & fee";
        names[10] = "Tenth";
        // A 40-character name, to check that OK cuts names to kVariableNameLength.
        names[11] = std::string(40, 'x'); // longer than a name may be
    }

    std::unique_ptr<TVariablesDB> Open() {
        auto dialog = std::make_unique<TVariablesDB>(values, names);
        dialog->Services.Message = [this](const QString& caption, const QString& text, int, int icon) {
            asked.push_back({caption, text, icon});
            return 0;
        };
        // Nested dialogs such as Memo go to `nested` when a test sets it and are rejected
        // otherwise.
        dialog->Services.Run = [this](QDialog& d) { return nested ? nested(d) : int(QDialog::Rejected); };
        return dialog;
    }

    TVariablesDB::TValues values{};
    TVariablesDB::TNames names;
    std::vector<TAsked> asked;
    std::function<int(QDialog&)> nested;
};

TEST_F(CalcDialogsVariables, OpeningShowsNamesAndValuesAndSelectsTheFirst) {
    auto dialog = Open();
    EXPECT_EQ(dialog->windowTitle(), "Network Wide Variables");
    // Groups of ten: V1..Va is 1 to 10, Vb..Vk 11 to 20, Vl..Vu 21 to 30, and Vv..Vz the last
    // five, 31 to 35.
    for (const char* group : {"V1-Va", "Vb-Vk", "Vl-Vu", "Vv-Vz"})
        EXPECT_EQ(Find<QGroupBox>(*dialog, group)->title(), group);
    EXPECT_EQ(dialog->Selected(), 1);
    EXPECT_TRUE(dialog->Selector(1)->isChecked());
    EXPECT_EQ(Field(*dialog, "Description")->text(), "Toll");
    EXPECT_EQ(dialog->Selector(1)->text(), "Toll");
    EXPECT_EQ(dialog->Selector(2)->text(), "Fare && fee"); // the ampersand is shown, not a shortcut
    EXPECT_EQ(dialog->Field(1)->text(), "0.1");
    EXPECT_EQ(dialog->Field(2)->text(), "2.5");
    EXPECT_EQ(dialog->Field(3)->text(), "0");
    EXPECT_EQ(dialog->Field(35)->text(), "1e+20");
    EXPECT_EQ(dialog->Field(1)->parentWidget(), Find<QGroupBox>(*dialog, "V1-Va"));
    EXPECT_EQ(dialog->Field(10)->parentWidget(), Find<QGroupBox>(*dialog, "V1-Va"));
    EXPECT_EQ(dialog->Field(11)->parentWidget(), Find<QGroupBox>(*dialog, "Vb-Vk"));
    EXPECT_EQ(dialog->Field(35)->parentWidget(), Find<QGroupBox>(*dialog, "Vv-Vz"));
    // There is no field for entry 36.
    EXPECT_EQ(dialog->Field(36), nullptr);

    // OK untouched: the values come back as they were, the long name cut to 30 characters.
    dialog->accept();
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->Values(), values);
    TVariablesDB::TNames expected = names;
    // The long name is cut to kVariableNameLength characters; every other name comes back
    // unchanged.
    expected[11].resize(kVariableNameLength);
    EXPECT_EQ(dialog->Names(), expected);
}

TEST_F(CalcDialogsVariables, SelectingARowShowsItsNameAndTheDescriptionRenamesIt) {
    auto dialog = Open();
    dialog->Selector(10)->click();
    EXPECT_EQ(dialog->Selected(), 10);
    EXPECT_EQ(Field(*dialog, "Description")->text(), "Tenth");
    // Typing into the description renames the selected variable's button at once, with the
    // ampersand doubled so it shows.
    Type(Field(*dialog, "Description"), "Ten & more");
    EXPECT_EQ(dialog->Selector(10)->text(), "Ten && more");

    // Entering a value field selects its variable.
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    // A focus-in event on a value field is enough to select its row and uncheck the one before.
    QApplication::sendEvent(dialog->Field(2), &focus);
    EXPECT_EQ(dialog->Selected(), 2);
    EXPECT_TRUE(dialog->Selector(2)->isChecked());
    EXPECT_FALSE(dialog->Selector(10)->isChecked());
    EXPECT_EQ(Field(*dialog, "Description")->text(), "Fare & fee");
    // An empty name is allowed and is stored as empty.
    Type(Field(*dialog, "Description"), "");
    // Values take expressions: "3/4" is stored as 0.75.
    Type(dialog->Field(2), "3/4");

    dialog->SelectRow(30);
    Type(Field(*dialog, "Description"), "Thirty");
    Click(*dialog, "OK");
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->Names()[10], "Ten & more");
    EXPECT_EQ(dialog->Names()[2], "");
    EXPECT_EQ(dialog->Names()[30], "Thirty");
    EXPECT_EQ(dialog->Values()[2], 0.75);
}

TEST_F(CalcDialogsVariables, InvalidValuesAreEachReportedAndStayRedUntilCorrected) {
    auto dialog = Open();
    Type(dialog->Field(3), "abc");
    // A comma is not taken as a decimal point, so "1,5" is refused.
    Type(dialog->Field(20), "1,5");
    Type(dialog->Field(1), "4");
    Click(*dialog, "OK");
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    // Each bad field brings its own message, so two bad fields give two Warning boxes captioned
    // "Calculate".
    ASSERT_EQ(asked.size(), 2u);
    for (const TAsked& a : asked) {
        EXPECT_EQ(a.caption, "Calculate");
        EXPECT_EQ(a.text, "Error in a variable.");
        EXPECT_EQ(a.icon, int(QMessageBox::Warning));
    }
    EXPECT_TRUE(IsRed(dialog->Field(3)));
    EXPECT_TRUE(IsRed(dialog->Field(20)));
    EXPECT_FALSE(IsRed(dialog->Field(1)));
    // Nothing is stored while any field is bad, not even the valid 4 typed into V1.
    EXPECT_EQ(dialog->Values(), values); // nothing stored, not even the valid V1

    // One corrected: still one box, and the corrected field turns black.
    Type(dialog->Field(3), "5");
    dialog->accept();
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    // With one field still bad, OK brings one more message, for three in all.
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_FALSE(IsRed(dialog->Field(3)));
    EXPECT_TRUE(IsRed(dialog->Field(20)));

    Type(dialog->Field(20), "1.5");
    dialog->accept();
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_EQ(dialog->Values()[1], 4);
    EXPECT_EQ(dialog->Values()[3], 5);
    EXPECT_EQ(dialog->Values()[20], 1.5);
}

TEST_F(CalcDialogsVariables, ZeroClearsEveryFieldAndMemoListsTheNamedVariables) {
    auto dialog = Open();
    Type(dialog->Field(10), "12");
    QString memoText;
    nested = [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Memo");
        auto* text = d.findChild<QPlainTextEdit*>(QStringLiteral("MemoText"));
        EXPECT_NE(text, nullptr);
        if (text != nullptr)
            memoText = text->toPlainText();
        return int(QDialog::Accepted);
    };
    Click(*dialog, "Memo");
    // Memo lists only the named variables, one per line as name, tab and value; it reads the value
    // as typed (Tenth's 12) and shows the long name in full.
    EXPECT_EQ(memoText, QStringLiteral("Toll\t0.1\nFare & fee\t2.5\nTenth\t12\n") +
                            QString(40, QLatin1Char('x')) + QStringLiteral("\t0\n"));

    // Zero writes "0." into every field, and OK stores 0 for each of V1..V35.
    Click(*dialog, "Zero");
    for (int i = 1; i <= kProgramVariables; ++i)
        EXPECT_EQ(dialog->Field(i)->text(), "0.") << i;
    dialog->accept();
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(asked.empty());
    for (int i = 1; i <= kProgramVariables; ++i)
        EXPECT_EQ(dialog->Values()[static_cast<std::size_t>(i)], 0) << i;
    // Zero leaves the entries outside V1..V35 as they were.
    EXPECT_EQ(dialog->Values()[0], 7);
    EXPECT_EQ(dialog->Values()[36], -1);
}

TEST_F(CalcDialogsVariables, CancelHandsOutNothing) {
    auto dialog = Open();
    Type(dialog->Field(5), "99");
    Type(Field(*dialog, "Description"), "Changed");
    // Neither the typed edits nor Zero reach the caller after Cancel.
    Click(*dialog, "Zero");
    Click(*dialog, "Cancel");
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(dialog->Values(), values);
    EXPECT_EQ(dialog->Names(), names);
}

// ---- all four ----

TEST(CalcDialogsLayout, EveryDialogFitsAScreenOf1024By720) {
    TNetwork net;
    BuildSchema(net);
    TTables tables{};
    TRecords records{};
    TVariablesDB::TValues values{};
    TVariablesDB::TNames names;
    // Every name is filled to the full length with a wide letter, so the variables dialog is sized
    // for its widest possible labels.
    names.fill(std::string(kVariableNameLength, 'W'));
    std::vector<std::unique_ptr<QDialog>> dialogs;
    dialogs.push_back(std::make_unique<TLookupTablesDB>(net, tables));
    dialogs.push_back(std::make_unique<TLinkEndsDB>(net, records));
    dialogs.push_back(std::make_unique<TPolygonOwnerDB>(net, records));
    dialogs.push_back(std::make_unique<TVariablesDB>(values, names));
    for (const auto& dialog : dialogs) {
        SCOPED_TRACE(dialog->windowTitle().toStdString());
        // The size hint is what the dialog asks for, and it must fit within 1024 by 720.
        const QSize size = dialog->sizeHint();
        EXPECT_LE(size.width(), 1024);
        EXPECT_LE(size.height(), 720);
    }
}

} // namespace
} // namespace zan
