// The "Calculate" dialog and the "Calculate Status" window driven headless: the program's fields
// as the dialog shows and edits them, rows, pages and buttons that follow the schema, program files
// read and written, moving and clearing lines, the "Expression Edit" box, the inserters of the
// relation lines' menu, the parameter dialogs, and runs started, refused while one goes on, and
// stopped.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/CalcDialogs.h"
#include "app/CalculateDialog.h"
#include "calc/CalcRun.h"
#include "calc/ProgramFile.h"
#include "model/Network.h"
#include "model/WindowSettings.h"
#include "schema/EntityClass.h"

// QStrings in failure messages as their text.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace zan {
namespace {

namespace fs = std::filesystem;

// One message box call as the dialog's Message service received it. The icon is kept as the int it
// was passed, so tests compare it with QMessageBox values, and the stub always answers Ok.
struct TAsked {
    QString caption, text;
    int icon = 0;
};

// Captions of the dialog's four pages. TabIndex looks them up by caption, so no test depends on
// where a page sits; the schema test expects indexes 0 and 3 to be visible whatever the network
// holds.
const char* const kTabs[] = {"Relations", "Node Lines", "Link Lines", "System Lines"};

// Returns the index of the tab whose caption equals `text`. When no tab matches, it records a
// non-fatal failure naming the caption and returns -1, so the test goes on and reports what else
// is wrong.
int TabIndex(const QTabWidget& pages, const char* text) {
    for (int i = 0; i < pages.count(); ++i) {
        if (pages.tabText(i) == QString::fromLatin1(text))
            return i;
    }
    ADD_FAILURE() << "no tab " << text;
    return -1;
}

// Names node types 1..nodes and link types 1..links; a gap (an unnamed type) ends what a program
// can reach, so `stray` names a type after the gap.
void NameTypes(TNetwork& net, int nodes, int links, int stray = 0) {
    // With a count of 0 the loop does not run, so that kind is left without any named type.
    for (int t = 1; t <= nodes; ++t)
        net.NodeDef.TypeOf(t).ename = "Node type " + std::to_string(t);
    for (int t = 1; t <= links; ++t)
        net.LinkDef.TypeOf(t).ename = "Link type " + std::to_string(t);
    // Only a positive `stray` names a type. For example, nodes 1 and stray 3 leave node type 2
    // unnamed, and type 3 lies beyond that gap.
    if (stray > 0)
        net.NodeDef.TypeOf(stray).ename = "Stray";
}

// A program with something in every part the dialog shows.
TCalcProgram SampleProgram() {
    TCalcProgram p;
    for (int i = 1; i <= kProgramLines; ++i)
        p.functions[static_cast<std::size_t>(i)] = "V" + std::to_string(i) + " = " + std::to_string(i * 3);
    p.functionlines[kCalcNode][0][1] = 1;
    p.functionlines[kCalcNode][1][1] = 2;
    p.functionlines[kCalcNode][0][2] = 3;
    p.functionlines[kCalcNode][1][2] = 3;
    p.defaults[kCalcNode][1] = "XY0E";
    p.functionlines[kCalcLink][0][1] = 4;
    p.functionlines[kCalcLink][1][1] = 6;
    p.defaults[kCalcLink][1] = "LGH";
    p.functionlines[kCalcSystem][0][2] = 7;
    p.functionlines[kCalcSystem][1][2] = 8;
    p.defaults[kCalcSystem][5] = "12";
    // Constants, parameters and connections have no fields on the main pages. They appear here so
    // that comparing the whole program shows the dialog leaves them untouched.
    p.constants[4] = 2.5;
    p.constantnames[4] = "Fare";
    p.parameter[3].name = "Capacity";
    p.parameter[3].px = 2;
    p.connection[2].alink = 1;
    p.connection[2].anode = 1;
    // The dialog shows this path in its "ProgramFile" line edit.
    p.ProgramFileName = "/somewhere/fares.pgm";
    p.LastPGMName = "fares.pgm";
    return p;
}

// Node types "Stop" (Boardings: real, Kind: category) and "Depot" (Bays); link types "Road"
// (37 attributes: Lanes, ..., attribute 10 "Speed", attribute 36 "Toll") and "Rail".
class CalculateDialogs : public ::testing::Test {
protected:
    // The folder is named after the process id and the test, so concurrent runs and separate tests
    // never share files. Removing it first clears anything an earlier process with the same id
    // left behind.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("zan-calculatedb-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The node type Stop gets two attributes, and the second, Kind, uses format 'C'.
        TEntityType& stop = net.NodeDef.TypeOf(1);
        stop.ename = "Stop";
        stop.atcount = 2;
        stop.EnsureAttribute(1).atname = "Boardings";
        stop.EnsureAttribute(2).atname = "Kind";
        stop.Attribute(2)->aformat = 'C';
        TEntityType& depot = net.NodeDef.TypeOf(2);
        depot.ename = "Depot";
        depot.atcount = 1;
        depot.EnsureAttribute(1).atname = "Bays";
        // Road has 37 attributes, each named R1..R37 before three are renamed. The inserter test
        // expects attributes 10 and 36 to get the codes "aa" and "b1".
        TEntityType& road = net.LinkDef.TypeOf(1);
        road.ename = "Road";
        road.atcount = 37;
        for (int i = 1; i <= 37; ++i)
            road.EnsureAttribute(i).atname = "R" + std::to_string(i);
        road.Attribute(1)->atname = "Lanes";
        road.Attribute(10)->atname = "Speed";
        road.Attribute(36)->atname = "Toll";
        // Rail has no attributes. It gives link type 2 a name, so the link combo boxes and the
        // attribute tree list two link types.
        net.LinkDef.TypeOf(2).ename = "Rail";
    }
    // Removes the per-test folder along with every program file written into it.
    void TearDown() override { fs::remove_all(dir); }

    // A dialog whose message boxes are recorded, whose file dialogs answer `path` and whose nested
    // dialogs go to `run` (Rejected when unset).
    std::unique_ptr<TCalculateDB> Dialog(const TCalcProgram& program, TNetwork* network = nullptr) {
        // Uses the fixture's network unless a test passes its own. Tests that pass one declare it
        // before `db`, so that network is destroyed after the dialog.
        auto db = std::make_unique<TCalculateDB>(network != nullptr ? *network : net, window, program);
        // Message boxes are recorded and answered Ok without any window opening, so nothing modal
        // blocks a headless run. The two unnamed int arguments are ignored.
        db->Services.Message = [this](const QString& caption, const QString& text, int, int icon) {
            asked.push_back({caption, text, icon});
            return static_cast<int>(QMessageBox::Ok);
        };
        // Every file request is recorded and answered with `path`. The open test shows that an
        // empty `path` counts as no file chosen.
        db->Services.ChooseFile = [this](const TFileRequest& request) {
            requests.push_back(request);
            return path;
        };
        // Nested dialogs are never executed. A test sets `run` to work the dialog's widgets and
        // return its result. When `run` is unset, each nested dialog counts as cancelled.
        db->Services.Run = [this](QDialog& dialog) { return run ? run(dialog) : int(QDialog::Rejected); };
        return db;
    }

    // Finds a button by its object name. A missing button produces a non-fatal failure that names
    // it.
    static QPushButton* Button(QWidget& dialog, const char* name) {
        auto* button = dialog.findChild<QPushButton*>(QString::fromLatin1(name));
        EXPECT_NE(button, nullptr) << name;
        return button;
    }

    // A temporary folder for program files, removed in both SetUp and TearDown.
    fs::path dir;
    // The fixture network with the Stop, Depot, Road and Rail types that SetUp builds.
    TNetwork net;
    // Window settings handed to every dialog and run.
    TWindowSettings window;
    // Message boxes in the order they were raised. Tests clear this list before the step they
    // check.
    std::vector<TAsked> asked;
    // File requests in the order they were made; `back()` is the latest one.
    std::vector<TFileRequest> requests;
    // The answer every file request gets.
    QString path;
    // The handler for nested dialogs. It is replaced per test or per case, and captures locals by
    // reference.
    std::function<int(QDialog&)> run;
};

// ---- fields ----

TEST_F(CalculateDialogs, ShowsTheProgramAndCopiesEveryFieldIntoIt) {
    // A const copy, so the comparisons show the dialog worked on its own copy and `given` stayed
    // as built.
    const TCalcProgram given = SampleProgram();
    auto db = Dialog(given);
    EXPECT_EQ(db->windowTitle(), QStringLiteral("Calculate"));
    // The comparison comes before any edit, to show that filling the widgets writes nothing back
    // into the program.
    EXPECT_EQ(db->Program(), given) << "showing the program changes nothing in it";
    for (int i = 1; i <= kProgramLines; ++i)
        EXPECT_EQ(db->RelationLine(i)->text().toStdString(), given.functions[static_cast<std::size_t>(i)]);
    for (int kind = kCalcNode; kind <= kCalcSystem; ++kind) {
        const auto k = static_cast<std::size_t>(kind);
        // Node and link fields are checked for types 1 and 2, where SampleProgram sets values.
        // System fields are checked for every phase.
        for (int t = 1; t <= (kind == kCalcSystem ? kSystemPhases : 2); ++t) {
            const auto at = static_cast<std::size_t>(t);
            EXPECT_EQ(db->BeginField(kind, t)->value(), given.functionlines[k][0][at]) << kind << "/" << t;
            EXPECT_EQ(db->EndField(kind, t)->value(), given.functionlines[k][1][at]) << kind << "/" << t;
            EXPECT_EQ(db->DefaultField(kind, t)->text().toStdString(), given.defaults[k][at])
                << kind << "/" << t;
        }
    }
    // Each system phase row is labelled "SystemN" with the matching entry of kSystemPhaseNames.
    for (int t = 1; t <= kSystemPhases; ++t) {
        const auto* name = db->findChild<QLabel*>(QStringLiteral("SystemName%1").arg(t));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), QString::fromLatin1(kSystemPhaseNames[static_cast<std::size_t>(t)]));
    }
    // Row labels take their text from the network's type names; row 2 is the fixture's Depot.
    EXPECT_EQ(db->findChild<QLabel*>(QStringLiteral("NodeName2"))->text(), QStringLiteral("Depot"));
    EXPECT_EQ(db->findChild<QLineEdit*>(QStringLiteral("ProgramFile"))->text(),
              QStringLiteral("/somewhere/fares.pgm"));

    // Edits of every kind of field, each checked against the program right after it.
    struct Edit {
        int kind, t, begin, end;
        const char* defaults;
    };
    // The last edit sets phase 5 to 0..0 with an empty default, clearing the "12" SampleProgram
    // put there.
    const Edit edits[] = {
        {kCalcNode, 2, 5, 9, "FXY"},
        {kCalcLink, 2, 10, 10, "@"},
        {kCalcSystem, 1, 1, 3, "0A"},
        {kCalcSystem, 5, 0, 0, ""},
    };
    // `expected` builds up across the edits, so each check also shows that earlier edits are kept.
    TCalcProgram expected = given;
    for (const Edit& e : edits) {
        // Each spin box and default edit is copied into the program at the moment it changes.
        db->BeginField(e.kind, e.t)->setValue(e.begin);
        db->EndField(e.kind, e.t)->setValue(e.end);
        db->DefaultField(e.kind, e.t)->setText(QString::fromLatin1(e.defaults));
        const auto k = static_cast<std::size_t>(e.kind);
        const auto at = static_cast<std::size_t>(e.t);
        expected.functionlines[k][0][at] = e.begin;
        expected.functionlines[k][1][at] = e.end;
        expected.defaults[k][at] = e.defaults;
        EXPECT_EQ(db->Program(), expected) << e.kind << "/" << e.t;
    }
    // The keys are typed at the cursor, which setText left at the end, so "V6 = 18" becomes "V6 =
    // 18 + 1". This covers typed input as well as the setText path used below.
    QTest::keyClicks(db->RelationLine(6), QStringLiteral(" + 1"));
    expected.functions[6] += " + 1";
    db->RelationLine(9)->setText(QStringLiteral("REDO"));
    expected.functions[9] = "REDO";
    EXPECT_EQ(db->Program(), expected);

    // The fields hold no more than a program does.
    EXPECT_EQ(db->BeginField(kCalcNode, 1)->maximum(), 10);
    EXPECT_EQ(db->EndField(kCalcNode, 1)->minimum(), 0);
    // Defaults are cut to 35 characters and relation lines to 255, as the next checks show. For
    // example, 40 X's keep 35 and 300 ones keep 255.
    db->DefaultField(kCalcNode, 1)->setText(QString(40, QLatin1Char('X')));
    EXPECT_EQ(db->Program().defaults[kCalcNode][1], std::string(35, 'X'));
    db->RelationLine(1)->setText(QString(300, QLatin1Char('1')));
    EXPECT_EQ(db->Program().functions[1], std::string(255, '1'));
}

TEST_F(CalculateDialogs, RowsOfTypesThatCannotBeReachedAreHiddenButKeepTheirValues) {
    // Node type 5 has lines in the program but no name: its row is hidden and its values stay.
    TCalcProgram given = SampleProgram();
    // Node type 5 has no name in the fixture, since only types 1 and 2 are named, so no program
    // can reach it.
    given.functionlines[kCalcNode][0][5] = 2;
    given.functionlines[kCalcNode][1][5] = 4;
    given.defaults[kCalcNode][5] = "XY";
    auto db = Dialog(given);
    EXPECT_TRUE(db->BeginField(kCalcNode, 5)->isHidden());
    // Editing a visible row copies the fields back into the program. The checks below show the
    // hidden row's values come through unchanged.
    db->BeginField(kCalcNode, 1)->setValue(9);
    EXPECT_EQ(db->Program().functionlines[kCalcNode][0][5], 2);
    EXPECT_EQ(db->Program().functionlines[kCalcNode][1][5], 4);
    EXPECT_EQ(db->Program().defaults[kCalcNode][5], "XY");
}

// One network shape: how many node and link types to name, plus an optional stray type after a
// gap, together with the rows and buttons expected for it.
struct SchemaCase {
    const char* name;
    int nodes, links, stray;
    int nodeRows, linkRows; // rows shown
    // The expected enabled state of the Lookup, LinkEnds and PolyOwner buttons.
    bool lookup, linkEnds, polyOwner;
};
// Lets gtest name a failing case by its `name`.
void PrintTo(const SchemaCase& c, std::ostream* os) {
    *os << c.name;
}

// Reuses the dialog fixture, with a SchemaCase as the parameter.
class CalculateDialogSchema : public CalculateDialogs, public ::testing::WithParamInterface<SchemaCase> {};

TEST_P(CalculateDialogSchema, RowsPagesAndButtonsFollowTheNamedTypes) {
    const SchemaCase& c = GetParam();
    // A network holding only the names NameTypes gives it, with no attributes.
    TNetwork bare;
    NameTypes(bare, c.nodes, c.links, c.stray);
    auto db = Dialog(SampleProgram(), &bare);
    QTabWidget* pages = db->Pages();
    // Relations and System Lines are always shown. Each type page is shown only when at least one
    // of its rows is.
    EXPECT_TRUE(pages->isTabVisible(TabIndex(*pages, kTabs[0])));
    EXPECT_EQ(pages->isTabVisible(TabIndex(*pages, kTabs[1])), c.nodeRows > 0);
    EXPECT_EQ(pages->isTabVisible(TabIndex(*pages, kTabs[2])), c.linkRows > 0);
    EXPECT_TRUE(pages->isTabVisible(TabIndex(*pages, kTabs[3])));
    // Rows 1..10 are checked. A row is hidden when its type number is past the reachable count, so
    // in TypeAfterAGap node row 3 stays hidden although it is named.
    for (int t = 1; t <= 10; ++t) {
        for (QWidget* field : {static_cast<QWidget*>(db->BeginField(kCalcNode, t)),
                               static_cast<QWidget*>(db->EndField(kCalcNode, t)),
                               static_cast<QWidget*>(db->DefaultField(kCalcNode, t))})
            EXPECT_EQ(field->isHidden(), t > c.nodeRows) << "node type " << t;
        EXPECT_EQ(db->DefaultField(kCalcLink, t)->isHidden(), t > c.linkRows) << "link type " << t;
        EXPECT_EQ(db->findChild<QLabel*>(QStringLiteral("LinkName%1").arg(t))->isHidden(), t > c.linkRows);
    }
    // System phases do not depend on the network, so every phase row stays visible.
    for (int t = 1; t <= kSystemPhases; ++t)
        EXPECT_FALSE(db->BeginField(kCalcSystem, t)->isHidden());
    // Going by the cases, Lookup needs any reachable type, LinkEnds needs both node and link
    // types, and PolyOwner needs node types.
    EXPECT_EQ(Button(*db, "Lookup")->isEnabled(), c.lookup);
    EXPECT_EQ(Button(*db, "LinkEnds")->isEnabled(), c.linkEnds);
    EXPECT_EQ(Button(*db, "PolyOwner")->isEnabled(), c.polyOwner);
    for (const char* always : {"Open", "Save", "Variables", "Start", "Close"})
        EXPECT_TRUE(Button(*db, always)->isEnabled()) << always;
    // A disabled button's action does nothing either.
    int runs = 0;
    run = [&runs](QDialog&) {
        ++runs;
        return int(QDialog::Rejected);
    };
    db->LookupTables();
    db->LinkEnds();
    db->PolygonOwner();
    // For example, NodesOnly expects 1 + 0 + 1 = 2 dialogs opened.
    EXPECT_EQ(runs, int(c.lookup) + int(c.linkEnds) + int(c.polyOwner));
}

// The last argument names each generated test after its case. OnlyATypeAfterAGap names only a node
// type beyond a gap, so it should behave like LinksOnly.
INSTANTIATE_TEST_SUITE_P(CalculateDialogSchemas, CalculateDialogSchema,
                         ::testing::Values(SchemaCase{"NoTypes", 0, 0, 0, 0, 0, false, false, false},
                                           SchemaCase{"NodesOnly", 3, 0, 0, 3, 0, true, false, true},
                                           SchemaCase{"LinksOnly", 0, 2, 0, 0, 2, true, false, false},
                                           SchemaCase{"Both", 2, 10, 0, 2, 10, true, true, true},
                                           SchemaCase{"TypeAfterAGap", 1, 1, 3, 1, 1, true, true, true},
                                           SchemaCase{"OnlyATypeAfterAGap", 0, 1, 2, 0, 1, true, false,
                                                      false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- program files ----

TEST_F(CalculateDialogs, OpeningAnUnreadableFileLeavesTheDialogAsItWas) {
    // A file that is a program up to its variable names and then stops.
    TCalcProgram other = SampleProgram();
    // Every line of the other program differs from SampleProgram, so any part of it read in by
    // mistake would show in the lines.
    for (auto& line : other.functions)
        line = "V1 = 99";
    // Writes the other program out in the file format, to get text that can be cut short.
    const std::string text = ProgramText(other);
    std::size_t cut = 0;
    // Each pass moves `cut` just past the next newline, so it ends right after the 40th line.
    for (int lines = 0; lines < 40; ++lines)
        cut = text.find('\n', cut) + 1;
    // A bad file to open. Empty contents mean the file is never written.
    struct Bad {
        const char* name;
        std::string contents; // empty: no file at all
    };
    // Three ways a file can fail: it is absent, it is not a program at all, or it is a program cut
    // short.
    const Bad bad[] = {
        {"missing.pgm", ""},
        {"notes.pgm", "NOT A PROGRAM\r\n1 2 3 4\r\n"},
        {"cut.pgm", text.substr(0, cut)},
    };
    const TCalcProgram given = SampleProgram();
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        const fs::path file = dir / b.name;
        // Only files with contents are created, so "missing.pgm" really does not exist.
        if (!b.contents.empty())
            std::ofstream(file, std::ios::binary) << b.contents;
        auto db = Dialog(given);
        // This unsaved edit must survive the failed open, which shows that nothing read from the
        // file reaches the fields.
        db->RelationLine(2)->setText(QStringLiteral("V2 = 0"));
        const TCalcProgram before = db->Program();
        // Drops messages left over from the previous case, so exactly one warning can be counted.
        asked.clear();
        path = QString::fromStdString(file.string());
        // Every failure gives one warning, "Read Program".
        EXPECT_FALSE(db->OpenProgram());
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].caption, QStringLiteral("Read Program"));
        EXPECT_EQ(asked[0].text, QStringLiteral("Valid program file not found."));
        EXPECT_EQ(asked[0].icon, int(QMessageBox::Warning));
        EXPECT_EQ(db->Program(), before);
        EXPECT_EQ(db->RelationLine(1)->text().toStdString(), given.functions[1]);
        EXPECT_EQ(db->RelationLine(2)->text(), QStringLiteral("V2 = 0"));
    }
    // No file chosen: nothing is read and nothing is said.
    asked.clear();
    // An empty answer counts as no file chosen.
    path.clear();
    auto db = Dialog(given);
    EXPECT_FALSE(db->OpenProgram());
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(db->Program(), given);
}

TEST_F(CalculateDialogs, SavedProgramOpensAgainAsItWas) {
    auto writer = Dialog(SampleProgram());
    // The edits are made before saving, so the round trip covers changes made in the dialog and
    // not just the sample.
    writer->RelationLine(3)->setText(QStringLiteral("A1 = P1 * 2"));
    writer->BeginField(kCalcSystem, 4)->setValue(3);
    writer->EndField(kCalcSystem, 4)->setValue(5);
    const fs::path file = dir / "round.pgm";
    path = QString::fromStdString(file.string());
    // Save asks for a path through ChooseFile, which answers `path`.
    Button(*writer, "Save")->click();
    EXPECT_TRUE(asked.empty());
    ASSERT_TRUE(fs::exists(file));
    // The save request must be marked `save`, list program and all-file filters, and add "pgm"
    // when no suffix is typed.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].save);
    EXPECT_TRUE(requests[0].filters.contains(QStringLiteral("ZAN program files (*.pgm)")));
    EXPECT_TRUE(requests[0].filters.contains(QStringLiteral("All files (*)")));
    EXPECT_EQ(requests[0].defaultSuffix, QStringLiteral("pgm"));
    // After a save, the program's file name and the "ProgramFile" field both hold the chosen path.
    EXPECT_EQ(writer->Program().ProgramFileName, file.string());
    EXPECT_EQ(writer->findChild<QLineEdit*>(QStringLiteral("ProgramFile"))->text(), path);

    // The reader starts from an empty program, so every matching value had to come from the file.
    auto reader = Dialog(TCalcProgram());
    Button(*reader, "Open")->click();
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(reader->Program(), writer->Program());
    EXPECT_EQ(reader->RelationLine(3)->text(), QStringLiteral("A1 = P1 * 2"));
    EXPECT_EQ(reader->BeginField(kCalcSystem, 4)->value(), 3);
    EXPECT_EQ(reader->EndField(kCalcSystem, 4)->value(), 5);
    EXPECT_EQ(reader->DefaultField(kCalcNode, 1)->text(), QStringLiteral("XY0E"));
    // `back()` is the reader's open request, made after the writer's save request.
    EXPECT_FALSE(requests.back().save);
    EXPECT_TRUE(requests.back().filters.contains(QStringLiteral("ZAN program files (*.pgm)")));
}

TEST_F(CalculateDialogs, ProgramThatCannotBeWrittenIsReported) {
    auto db = Dialog(SampleProgram());
    const TCalcProgram before = db->Program();
    // The parent folder does not exist, so the file cannot be created.
    path = QString::fromStdString((dir / "no such folder" / "x.pgm").string());
    EXPECT_FALSE(db->SaveProgram());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, QStringLiteral("Write Program"));
    EXPECT_EQ(asked[0].text, QStringLiteral("Cannot create program file."));
    EXPECT_EQ(asked[0].icon, int(QMessageBox::Warning));
    // A failed save leaves the whole program unchanged, file name included.
    EXPECT_EQ(db->Program(), before);
}

// ---- relation lines ----

TEST_F(CalculateDialogs, MoveUpAndDownExchangeTheCurrentLineWithItsNeighbour) {
    // Lines "L1".."L10" make any swap visible as a comma-joined string.
    TCalcProgram given;
    for (int i = 1; i <= kProgramLines; ++i)
        given.functions[static_cast<std::size_t>(i)] = "L" + std::to_string(i);
    auto db = Dialog(given);
    // Joins every relation line of the program with commas, with no comma after the last.
    auto lines = [&db] {
        std::string all;
        for (int i = 1; i <= kProgramLines; ++i)
            all += db->Program().functions[static_cast<std::size_t>(i)] + (i < kProgramLines ? "," : "");
        return all;
    };
    // One press of LineUp or LineDown, with the order and current line expected afterwards.
    struct Step {
        int current;        // 0: keep the current line
        const char* button; // LineUp or LineDown
        const char* lines;  // afterwards
        int currentAfter;
    };
    const Step steps[] = {
        {3, "LineUp", "L1,L3,L2,L4,L5,L6,L7,L8,L9,L10", 2},
        {0, "LineUp", "L3,L1,L2,L4,L5,L6,L7,L8,L9,L10", 1},
        {0, "LineUp", "L3,L1,L2,L4,L5,L6,L7,L8,L9,L10", 1}, // the first line stays first
        {0, "LineDown", "L1,L3,L2,L4,L5,L6,L7,L8,L9,L10", 2},
        {9, "LineDown", "L1,L3,L2,L4,L5,L6,L7,L8,L10,L9", 10},
        {0, "LineDown", "L1,L3,L2,L4,L5,L6,L7,L8,L10,L9", 10}, // the last line stays last
    };
    for (const Step& s : steps) {
        // Each step after the first keeps the current line left by the previous one, so the
        // current line is seen to follow the moved text.
        if (s.current > 0)
            db->SetCurrentLine(s.current);
        Button(*db, s.button)->click();
        EXPECT_EQ(lines(), s.lines) << s.button << " from " << s.current;
        EXPECT_EQ(db->CurrentLine(), s.currentAfter);
        // The widget at the new position shows the same text as the program, so swapping updates
        // the display too.
        EXPECT_EQ(db->RelationLine(s.currentAfter)->text().toStdString(),
                  db->Program().functions[static_cast<std::size_t>(s.currentAfter)]);
    }
}

TEST_F(CalculateDialogs, TheCurrentLineIsTheOneLastFocused) {
    TCalcProgram given;
    given.functions[6] = "six";
    given.functions[7] = "seven";
    auto db = Dialog(given);
    // The line gets focus only in an active, visible window, so the test waits for activation
    // before clicking.
    db->show();
    db->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(db.get()));
    QTest::mouseClick(db->RelationLine(7), Qt::LeftButton);
    EXPECT_EQ(db->CurrentLine(), 7);
    Button(*db, "LineUp")->click(); // the button takes the focus; the line stays current
    EXPECT_EQ(db->Program().functions[6], "seven");
    EXPECT_EQ(db->Program().functions[7], "six");
    // After the move, the current line follows the text to position 6.
    EXPECT_EQ(db->CurrentLine(), 6);
}

TEST_F(CalculateDialogs, ClearEmptiesTheProgramAndTheDialog) {
    auto db = Dialog(SampleProgram());
    Button(*db, "ClearProgram")->click();
    // The dialog's Clear must match DoCalcClear applied to the same program, without the test
    // listing what gets cleared.
    TCalcProgram cleared = SampleProgram();
    DoCalcClear(cleared);
    EXPECT_EQ(db->Program(), cleared);
    // A cleared program marks lookup row 1 with '?'. Clear must write that mark, not just empty
    // the fields.
    EXPECT_EQ(db->Program().parameter[1].bcode[1], '?') << "the lookup rows as a cleared program has them";
    for (int i = 1; i <= kProgramLines; ++i)
        EXPECT_TRUE(db->RelationLine(i)->text().isEmpty()) << i;
    // Begin, end and default fields of every kind are emptied along with the lines.
    for (int kind = kCalcNode; kind <= kCalcSystem; ++kind) {
        EXPECT_EQ(db->BeginField(kind, 1)->value(), 0);
        EXPECT_EQ(db->EndField(kind, 2)->value(), 0);
        EXPECT_TRUE(db->DefaultField(kind, 1)->text().isEmpty());
    }
    // The file name is cleared as well, so a later save asks for a new path.
    EXPECT_TRUE(db->findChild<QLineEdit*>(QStringLiteral("ProgramFile"))->text().isEmpty());
}

TEST_F(CalculateDialogs, ExpressionEditJoinsTheLinesAndCutsTheText) {
    // 250 ones, a line break, then "+ 22222". Once the break is removed the text runs past 255
    // characters and gets cut.
    const QString longText = QString(250, QLatin1Char('1')) + QStringLiteral("\n+ 22222");
    struct Case {
        const char* name;
        QString typed;
        bool ok;
        QString expected; // the line afterwards
    };
    // Line breaks are removed without adding spaces, as "V1 = V1 + 1 : REDO" shows, since the
    // spaces come from the typed text. The long case keeps 250 ones plus "+ 222", 255 characters.
    // Cancel leaves "V4 = 0".
    const Case cases[] = {
        {"breaks", QStringLiteral("V1 = V1\n + 1\r\n : REDO\n"), true, QStringLiteral("V1 = V1 + 1 : REDO")},
        {"too long", longText, true, QString(250, QLatin1Char('1')) + QStringLiteral("+ 222")},
        {"cancel", QStringLiteral("V9 = 9"), false, QStringLiteral("V4 = 0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCalcProgram given;
        given.functions[4] = "V4 = 0";
        auto db = Dialog(given);
        // The double-click needs a shown window to reach the line edit.
        db->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(db.get()));
        QString title, shown;
        // Records the box's title and the text it opened with, replaces that text with the case's
        // input, and answers OK or Cancel.
        run = [&](QDialog& dialog) {
            title = dialog.windowTitle();
            auto* editor = dialog.findChild<QPlainTextEdit*>(QStringLiteral("ExpressionText"));
            EXPECT_NE(editor, nullptr);
            if (editor == nullptr)
                return int(QDialog::Rejected);
            shown = editor->toPlainText();
            editor->setPlainText(c.typed);
            return int(c.ok ? QDialog::Accepted : QDialog::Rejected);
        };
        // Double-clicking a relation line opens the "Edit Line N" box for that line.
        QTest::mouseDClick(db->RelationLine(4), Qt::LeftButton);
        EXPECT_EQ(title, QStringLiteral("Edit Line 4"));
        EXPECT_EQ(shown, QStringLiteral("V4 = 0"));
        EXPECT_EQ(db->RelationLine(4)->text(), c.expected);
        EXPECT_EQ(db->Program().functions[4], c.expected.toStdString());
        // Whatever is typed, the line stored never exceeds 255 characters.
        EXPECT_LE(db->Program().functions[4].size(), 255u);
    }
}

TEST_F(CalculateDialogs, ExpressionEditBoxGivesOneLineOfAtMost255Characters) {
    struct Case {
        QString typed, expected;
    };
    // In the third case 254 sevens plus "89" joins to 256 characters and is cut to 255, leaving
    // the "8". The fourth case cuts 400 x's to 255.
    const Case cases[] = {
        {QStringLiteral("A1 = 1"), QStringLiteral("A1 = 1")},
        {QStringLiteral("A1 =\n1\r\n+ 2\n"), QStringLiteral("A1 =1+ 2")},
        {QString(254, QLatin1Char('7')) + QStringLiteral("\n89"),
         QString(254, QLatin1Char('7')) + QStringLiteral("8")},
        {QString(400, QLatin1Char('x')), QString(255, QLatin1Char('x'))},
    };
    for (const Case& c : cases) {
        TExpressionEditDB box(7, QStringLiteral("old"));
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Edit Line 7"));
        EXPECT_EQ(box.Editor()->toPlainText(), QStringLiteral("old"));
        box.Editor()->setPlainText(c.typed);
        // Text() gives the joined and cut text straight from the editor, without the box being
        // run.
        EXPECT_EQ(box.Text(), c.expected);
    }
}

// The entries of the relation lines' menu, and their inserters.
TEST_F(CalculateDialogs, LineMenuOffersTheEditCommandsAndTheInserters) {
    auto db = Dialog(TCalcProgram());
    db->RelationLine(2)->setText(QStringLiteral("V1 = "));
    const std::unique_ptr<QMenu> menu = db->RelationMenu(2);
    QStringList entries;
    // Only named entries are compared; separators are skipped.
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator())
            entries << action->text();
    }
    // The usual line-edit commands come first, then four inserters.
    EXPECT_EQ(entries,
              (QStringList{"&Undo", "Cu&t", "&Paste", "&Copy", "&Delete", "Select &All", "Node Attributes...",
                           "Link Attributes...", "Node Properties...", "Link Properties..."}));
    // The menu's inserter goes through the same picker.
    QString caption;
    // Top-level items are types in type-number order, and their children are attributes. Item 1,
    // child 0 is Depot's Bays.
    run = [&caption](QDialog& dialog) {
        caption = dialog.windowTitle();
        auto* tree = dialog.findChild<QTreeWidget*>(QStringLiteral("AttributeTree"));
        EXPECT_NE(tree, nullptr);
        if (tree == nullptr)
            return int(QDialog::Rejected);
        tree->setCurrentItem(tree->topLevelItem(1)->child(0)); // Depot, Bays
        dialog.accept();
        return dialog.result();
    };
    // Triggering the menu entry opens the same attribute picker as the inserter.
    for (QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral("Node Attributes..."))
            action->trigger();
    }
    EXPECT_EQ(caption, QStringLiteral("Node Attributes"));
    // The cursor was at the end after setText, so "a1" is appended to "V1 = ".
    EXPECT_EQ(db->RelationLine(2)->text(), QStringLiteral("V1 = a1"));

    // Without link types there is nothing to pick from.
    TNetwork nodesOnly;
    // One named node type and no link types.
    NameTypes(nodesOnly, 1, 0);
    auto bare = Dialog(TCalcProgram(), &nodesOnly);
    const std::unique_ptr<QMenu> bareMenu = bare->RelationMenu(1);
    QStringList enabled;
    for (const QAction* action : bareMenu->actions()) {
        // Only the inserters are collected, since their texts end in "...". Of those, Link
        // Attributes is the one expected to be disabled, while Link Properties stays enabled.
        if (action->text().endsWith(QStringLiteral("...")) && action->isEnabled())
            enabled << action->text();
    }
    EXPECT_EQ(enabled, (QStringList{"Node Attributes...", "Node Properties...", "Link Properties..."}));
}

TEST_F(CalculateDialogs, AttributeInserterPutsTheLowerCaseCodeAtTheCursor) {
    struct Case {
        int kind;
        const char* type;
        const char* attribute;
        const char* expected;
    };
    // Codes are lowercase: Stop's Kind gives "a2", Depot's Bays "a1", Road's Speed (attribute 10)
    // "aa" and Road's Toll (attribute 36) "b1".
    const Case cases[] = {
        {kCalcNode, "Stop", "Kind", "V1 = a2 + 1"},
        {kCalcNode, "Depot", "Bays", "V1 = a1 + 1"},
        {kCalcLink, "Road", "Speed", "V1 = aa + 1"},
        {kCalcLink, "Road", "Toll", "V1 = b1 + 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        auto db = Dialog(TCalcProgram());
        QLineEdit* line = db->RelationLine(5);
        // "V1 = " is five characters, so position 5 falls between the two spaces and the code
        // fills the gap: "V1 = a2 + 1".
        line->setText(QStringLiteral("V1 =  + 1"));
        line->setCursorPosition(5);
        QStringList types;
        // Records every type listed in the tree and selects the attribute that matches the case.
        run = [&](QDialog& dialog) {
            auto* tree = dialog.findChild<QTreeWidget*>(QStringLiteral("AttributeTree"));
            EXPECT_NE(tree, nullptr);
            if (tree == nullptr)
                return int(QDialog::Rejected);
            for (int t = 0; t < tree->topLevelItemCount(); ++t) {
                QTreeWidgetItem* type = tree->topLevelItem(t);
                types << type->text(0);
                for (int a = 0; a < type->childCount(); ++a) {
                    if (type->text(0) == QString::fromLatin1(c.type) &&
                        type->child(a)->text(0) == QString::fromLatin1(c.attribute))
                        tree->setCurrentItem(type->child(a));
                }
            }
            dialog.accept();
            return dialog.result();
        };
        // InsertAttribute returns true when a code was inserted.
        EXPECT_TRUE(db->InsertAttribute(5, c.kind));
        EXPECT_EQ(line->text(), QString::fromLatin1(c.expected));
        EXPECT_EQ(db->Program().functions[5], c.expected);
        // The tree lists only types of the asked kind, in type-number order.
        EXPECT_EQ(types,
                  c.kind == kCalcNode ? QStringList({"Stop", "Depot"}) : QStringList({"Road", "Rail"}));
    }

    // OK on an entity type chooses nothing; the tree stays open. Cancel inserts nothing.
    auto db = Dialog(TCalcProgram());
    // With a type row current, accept() leaves the result Rejected, so the picker refuses a type
    // as a choice. Returning Rejected then stands for Cancel.
    run = [](QDialog& dialog) {
        auto* tree = dialog.findChild<QTreeWidget*>(QStringLiteral("AttributeTree"));
        tree->setCurrentItem(tree->topLevelItem(0));
        dialog.accept();
        EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
        return int(QDialog::Rejected);
    };
    // Nothing is inserted and the call returns false.
    EXPECT_FALSE(db->InsertAttribute(1, kCalcNode));
    EXPECT_TRUE(db->RelationLine(1)->text().isEmpty());
}

TEST_F(CalculateDialogs, PropertyInserterPutsThePrefixAndThePropertyCodeAtTheCursor) {
    struct Case {
        int kind;
        const char* description;
        const char* expected;
    };
    // Each property goes in as a prefix, "n" for nodes or "l" for links, followed by the
    // property's code character.
    const Case cases[] = {
        {kCalcNode, "X coordinate", "P1 = nX"},
        {kCalcNode, "Layer", "P1 = n["},
        {kCalcNode, "Polygon perimeter", "P1 = n@"},
        {kCalcLink, "Link length", "P1 = lL"},
        {kCalcLink, "Internal serial number, B end", "P1 = lH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        auto db = Dialog(TCalcProgram());
        db->RelationLine(8)->setText(QStringLiteral("P1 = "));
        QString caption;
        // Selects the item whose description matches exactly and answers Accepted without calling
        // accept(). The insert therefore goes by what Run returns and by the current item.
        run = [&](QDialog& dialog) {
            caption = dialog.windowTitle();
            auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("PickList"));
            EXPECT_NE(list, nullptr);
            if (list == nullptr)
                return int(QDialog::Rejected);
            const auto found = list->findItems(QString::fromLatin1(c.description), Qt::MatchExactly);
            EXPECT_EQ(found.size(), 1);
            if (found.size() != 1)
                return int(QDialog::Rejected);
            list->setCurrentItem(found.front());
            return int(QDialog::Accepted);
        };
        // The code is inserted at the cursor, which setText left at the end of "P1 = ".
        EXPECT_TRUE(db->InsertProperty(8, c.kind));
        EXPECT_EQ(caption, QStringLiteral("Select Property"));
        EXPECT_EQ(db->Program().functions[8], c.expected);
    }
}

// ---- parameter dialogs ----

TEST_F(CalculateDialogs, ParameterDialogsChangeTheProgramOnlyOnOK) {
    // One parameter dialog: the button that opens it, its expected title, the edit to make, and a
    // check that the edit reached the program.
    struct Case {
        const char* button;
        const char* title;
        std::function<void(QDialog&)> edit;
        std::function<bool(const TCalcProgram&)> edited;
    };
    const Case cases[] = {
        {"Lookup", "Lookup Table Parameters",
         [](QDialog& d) {
             d.findChild<QLineEdit*>(QStringLiteral("Description"))->setText(QStringLiteral("Fare zone"));
         },
         [](const TCalcProgram& p) { return p.parameter[1].name == "Fare zone"; }},
        {"LinkEnds", "Link Ends Parameters",
         [](QDialog& d) {
             // Combo index 2 turns into `alink` 2 and index 1 into `anode` 1, in connection row 1.
             d.findChild<QComboBox*>(QStringLiteral("LinkType"))->setCurrentIndex(2);
             d.findChild<QComboBox*>(QStringLiteral("NodeType"))->setCurrentIndex(1);
         },
         [](const TCalcProgram& p) { return p.connection[1].alink == 2 && p.connection[1].anode == 1; }},
        {"PolyOwner", "Polygon Owner Parameters",
         [](QDialog& d) {
             // Vertex index 1 turns into `alink` 1 and Owner index 2 into `anode` 2, in polygon
             // connection row 1.
             d.findChild<QComboBox*>(QStringLiteral("Vertex"))->setCurrentIndex(1);
             d.findChild<QComboBox*>(QStringLiteral("Owner"))->setCurrentIndex(2);
         },
         [](const TCalcProgram& p) {
             return p.polygonconnection[1].alink == 1 && p.polygonconnection[1].anode == 2;
         }},
        {"Variables", "Network Wide Variables",
         [](QDialog& d) {
             // The "Value3" field turns into constant 3.
             d.findChild<QLineEdit*>(QStringLiteral("Value3"))->setText(QStringLiteral("4.5"));
         },
         [](const TCalcProgram& p) { return p.constants[3] == 4.5; }},
    };
    for (const Case& c : cases) {
        // Each dialog is tried with Cancel and with OK, every time on a fresh dialog and program.
        for (const bool ok : {false, true}) {
            SCOPED_TRACE(std::string(c.button) + (ok ? " OK" : " Cancel"));
            const TCalcProgram given = SampleProgram();
            auto db = Dialog(given);
            QString title;
            // Applies the case's edit, then accepts or rejects, and returns the dialog's own
            // result.
            run = [&](QDialog& dialog) {
                title = dialog.windowTitle();
                c.edit(dialog);
                if (ok)
                    dialog.accept();
                else
                    dialog.reject();
                return dialog.result();
            };
            Button(*db, c.button)->click();
            EXPECT_EQ(title, QString::fromLatin1(c.title));
            // The edit must appear only after OK. After Cancel the whole program must equal
            // `given`, so nothing was copied early.
            EXPECT_EQ(c.edited(db->Program()), ok);
            if (!ok) {
                EXPECT_EQ(db->Program(), given);
            }
            // Neither outcome raises a message box.
            EXPECT_TRUE(asked.empty());
        }
    }
}

// ---- runs ----

TEST_F(CalculateDialogs, StartHandsTheProgramAsShownToTheRun) {
    auto db = Dialog(SampleProgram());
    db->RelationLine(1)->setText(QStringLiteral("V1 = V1 + 1"));
    db->BeginField(kCalcSystem, 1)->setValue(1);
    db->EndField(kCalcSystem, 1)->setValue(1);
    int calls = 0;
    // RunRequested gets the dialog's own program by reference, not a copy, so whatever the run
    // changes stays in the dialog.
    db->RunRequested = [&](TCalcProgram& program) {
        ++calls;
        EXPECT_EQ(&program, &db->Program()) << "the dialog's own program runs";
        EXPECT_EQ(program.functions[1], "V1 = V1 + 1");
        EXPECT_EQ(program.functionlines[kCalcSystem][0][1], 1);
        EXPECT_EQ(program.functionlines[kCalcSystem][1][1], 1);
        EXPECT_EQ(program.defaults[kCalcNode][1], "XY0E");
        // A second start while this one runs is refused.
        EXPECT_TRUE(db->Running());
        EXPECT_FALSE(Button(*db, "Start")->isEnabled());
        EXPECT_FALSE(db->Start());
        // A value the run leaves behind must still be in the dialog's program afterwards.
        program.constants[7] = 42; // as a run leaves its variables
    };
    Button(*db, "Start")->click();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(db->Program().constants[7], 42);
    // Once the callback returns, running is cleared and Start is enabled again.
    EXPECT_FALSE(db->Running());
    EXPECT_TRUE(Button(*db, "Start")->isEnabled());
}

TEST_F(CalculateDialogs, WhileRunningStartOpenAndCloseAreRefused) {
    auto db = Dialog(SampleProgram());
    // The dialog is shown so that close() and Escape have a visible window to act on.
    db->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(db.get()));
    int calls = 0;
    db->RunRequested = [&calls](TCalcProgram&) { ++calls; };
    // Marks a run as going on without starting one, so the refusals can be checked directly.
    db->SetRunning(true);
    for (const char* name : {"Start", "Open", "Close", "Save", "Lookup", "LineUp", "ClearProgram"})
        EXPECT_FALSE(Button(*db, name)->isEnabled()) << name;
    EXPECT_FALSE(db->RelationLine(1)->isEnabled());
    // Start() returns false without calling RunRequested.
    EXPECT_FALSE(db->Start());
    EXPECT_EQ(calls, 0);
    path = QString::fromStdString((dir / "x.pgm").string());
    // Open is refused before any file request is made.
    EXPECT_FALSE(db->OpenProgram());
    EXPECT_TRUE(requests.empty());
    // Neither close() nor Escape closes the dialog while a run goes on.
    db->close();
    QTest::keyClick(db.get(), Qt::Key_Escape);
    EXPECT_TRUE(db->isVisible()) << "the dialog stays while the run goes on";

    // Clearing the running state enables the buttons again.
    db->SetRunning(false);
    for (const char* name : {"Start", "Open", "Close", "Save", "Lookup", "LineUp", "ClearProgram"})
        EXPECT_TRUE(Button(*db, name)->isEnabled()) << name;
    EXPECT_TRUE(db->Start());
    EXPECT_EQ(calls, 1);
    // Close accepts the dialog, so its result is Accepted.
    Button(*db, "Close")->click();
    EXPECT_FALSE(db->isVisible());
    EXPECT_EQ(db->result(), int(QDialog::Accepted));
}

// An endless program: system phase 2 runs "REDO" on every pass.
TCalcProgram EndlessProgram() {
    TCalcProgram p;
    p.functions[1] = "REDO";
    p.functionlines[kCalcSystem][0][2] = 1;
    p.functionlines[kCalcSystem][1][2] = 1;
    return p;
}

TEST_F(CalculateDialogs, StopEndsAnEndlessRunAndTurnsIntoOK) {
    // The status window is created as a child of `host`, so findChild can reach it.
    QWidget host;
    TCalcProgram program = EndlessProgram();
    TCalcRunState state;
    // The QPointer becomes null once the window is deleted, and the last check relies on that.
    QPointer<TCalcStatusDB> status;
    QString buttonDuringRun;
    // Pressed through the event loop the run keeps turning.
    QTimer::singleShot(50, &host, [&] {
        status = host.findChild<TCalcStatusDB*>();
        ASSERT_FALSE(status.isNull());
        buttonDuringRun = status->Button()->text();
        EXPECT_TRUE(status->isVisible());
        EXPECT_EQ(status->windowTitle(), QStringLiteral("Calculate Status"));
        EXPECT_TRUE(status->Text().startsWith(QStringLiteral("Processing"))) << status->Text().toStdString();
        status->Button()->click();
        EXPECT_EQ(status->Button()->text(), QStringLiteral("OK"));
    });
    // Should the press never arrive, the run is ended after a while and the test fails below.
    QElapsedTimer clock;
    clock.start();
    TCalcCallbacks extra;
    bool endedByTest = false;
    extra.ProcessEvents = [&] {
        if (clock.elapsed() > 5000) {
            endedByTest = true;
            state.Abort = true;
        }
    };
    // An aborted run makes RunCalculate return false.
    EXPECT_FALSE(RunCalculate(net, window, program, state, &host, extra));
    EXPECT_FALSE(endedByTest) << "Stop did not end the run";
    // After a stop, Abort stays set, the run is no longer in progress, and at least one pass was
    // made.
    EXPECT_TRUE(state.Abort);
    EXPECT_FALSE(state.InProgress);
    EXPECT_GE(state.Passes, 1);
    ASSERT_FALSE(status.isNull());
    EXPECT_EQ(buttonDuringRun, QStringLiteral("Stop"));
    EXPECT_EQ(status->Button()->text(), QStringLiteral("OK"));
    // The window's final text is the status line for the ended run.
    EXPECT_EQ(status->Text().toStdString(), CalcStatusText(state));
    EXPECT_TRUE(status->isVisible()) << "the last line stays until OK";

    // OK closes the window (which goes away).
    status->Button()->click();
    // Deferred deletions are carried out now, so a window that went away through deleteLater is
    // gone and the QPointer is null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(status.isNull());
}

// Stop is clicked synchronously from inside the run's event hook rather than through the event
// loop.
TEST_F(CalculateDialogs, StopPressedFromTheRunsOwnEventHandling) {
    QWidget host;
    TCalcProgram program = EndlessProgram();
    TCalcRunState state;
    int calls = 0;
    bool endedByTest = false;
    std::vector<std::string> lines;
    TCalcCallbacks extra;
    // Collects every status line the run reports.
    extra.Status = [&lines](const std::string& text) { lines.push_back(text); };
    extra.ProcessEvents = [&] {
        // The check comes before the count goes up, so after 1000 calls the guard ends the run and
        // flags a failure.
        if (calls > 1000) {
            endedByTest = true; // the press did not stop the run: end it, the test fails below
            state.Abort = true;
        }
        // On the 25th call the status window's button is clicked, which is Stop at that point.
        if (++calls == 25) {
            auto* status = host.findChild<TCalcStatusDB*>();
            ASSERT_NE(status, nullptr);
            status->Button()->click();
        }
    };
    EXPECT_FALSE(RunCalculate(net, window, program, state, &host, extra));
    EXPECT_TRUE(state.Abort);
    EXPECT_GE(calls, 25);
    EXPECT_FALSE(endedByTest) << "Stop did not end the run";
    // Twenty-four earlier calls give REDO time to start more than one pass.
    EXPECT_GT(state.Passes, 1) << "REDO made more passes before the stop";
    ASSERT_FALSE(lines.empty());
    // The last status line reported is the final status text.
    EXPECT_EQ(lines.back(), CalcStatusText(state));
    auto* status = host.findChild<TCalcStatusDB*>();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->Button()->text(), QStringLiteral("OK"));
    // Closing the window once the run is over just closes it.
    EXPECT_TRUE(status->Finished());
    status->reject();
    EXPECT_FALSE(status->isVisible());
}

TEST_F(CalculateDialogs, StartWithoutACallerRunsTheProgramItself) {
    TCalcProgram given;
    // "V1 = V1 + 1" runs in phases 1 and 5, and constant 1 starts at 10.
    given.functions[1] = "V1 = V1 + 1";
    given.functionlines[kCalcSystem][0][1] = 1;
    given.functionlines[kCalcSystem][1][1] = 1;
    given.functionlines[kCalcSystem][0][5] = 1;
    given.functionlines[kCalcSystem][1][5] = 1;
    given.constants[1] = 10;
    auto db = Dialog(given);
    // With no RunRequested set, Start runs the program itself and returns true.
    EXPECT_TRUE(db->Start());
    // Two phases ran once each: 10 + 1 + 1 = 12.
    EXPECT_EQ(db->Program().constants[1], 12) << "phases 1 and 5 ran once each";
    // Systems counts the system phases that ran: here 2.
    EXPECT_EQ(db->RunState().Systems, 2);
    EXPECT_FALSE(db->RunState().Abort);
    // The status window is created as a child of the dialog and stays with OK and the final text.
    auto* status = db->findChild<TCalcStatusDB*>();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->Button()->text(), QStringLiteral("OK"));
    EXPECT_EQ(status->Text().toStdString(), CalcStatusText(db->RunState()));
    // After the run, Start is enabled again and no message was raised.
    EXPECT_TRUE(Button(*db, "Start")->isEnabled());
    EXPECT_TRUE(asked.empty());
}

} // namespace
} // namespace zan
