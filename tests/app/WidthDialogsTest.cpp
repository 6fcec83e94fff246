// The width dialogs driven headless: "Width Status" (its three pages, the legend font callback and
// the trip table status), the width expression texts with their inserters and the large editor,
// the forty intervals (strict bounds, "&Nominal") and the width files of Get and Put Widths. Every
// dialog changes the window only on OK, and what OK wrote survives saving the network file.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/CalculateDialog.h"
#include "app/WidthDialogs.h"
#include "files/NetworkFile.h"
#include "model/Network.h"
#include "model/WindowSettings.h"
#include "schema/EntityClass.h"

// QStrings in failure messages as their text.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace zan {
namespace {

// One message seen by the services' Message hook, kept so a test can check how many were shown and
// what they said.
struct TAsked {
    QString caption, text;
};

// Fills slot t of the schema with a type of count attributes, each named after the type plus its
// 1-based index and given format 'R'. For example, "Stop" with 3 gives Stop1, Stop2 and Stop3, the
// rows the inserter test later picks by text.
void DefineType(TEntityClass& schema, int t, const char* name, int count) {
    TEntityType& type = schema.Classs[static_cast<std::size_t>(t)];
    type.ename = name;
    for (int i = 1; i <= count; ++i) {
        // EnsureAttribute is asked for each index from 1 up, so slot i exists before its name and
        // format are set.
        TAttrib& a = type.EnsureAttribute(i);
        a.atname = std::string(name) + std::to_string(i);
        a.aformat = 'R';
    }
    // The count is set only once attributes 1..count exist.
    type.atcount = count;
    // Called once, after the name and every attribute are set.
    schema.ResetStringPosList();
}

// A network of node types "Stop" (3 attributes) and "&Hub" (2), link type "Road" (2 attributes), and
// two nodes named ALPHA and BETA joined by a link. Messages are recorded and answered OK; nested
// dialogs and file names are answered by `run` and `file`.
class WidthDialogsTest : public ::testing::Test {
protected:
    // The directory is checked first because the saving, trip-table and width-file tests all write
    // into it.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Node type 2 keeps its ampersand in the schema; the expressions test expects its field
        // label to read "Hub".
        DefineType(net.NodeDef, 1, "Stop", 3);
        DefineType(net.NodeDef, 2, "&Hub", 2);
        DefineType(net.LinkDef, 1, "Road", 2);
        THashEntry* cell = nullptr;
        // The nodes sit at (0,0) and (300,0); their labels ALPHA and BETA are the names the
        // trip-table texts use for rows and columns.
        TNode* a = net.Hash.InsertNode(0, 0, 0, true, cell);
        TNode* b = net.Hash.InsertNode(300, 0, 0, true, cell);
        ASSERT_TRUE(a != nullptr && b != nullptr);
        a->alabel = "ALPHA";
        b->alabel = "BETA";
        TLink* l1 = nullptr;
        TLink* l2 = nullptr;
        // InsertLink reports the new link through l1 and l2; the tests never read them.
        net.Hash.InsertLink(*a, *b, l1, l2, 0, true);
        net.Hash.fixrectangles(window);

        // Every message is recorded and answered OK, so a test can assert the exact count and
        // text, and a dialog that asks a question always gets OK.
        services.Message = [this](const QString& caption, const QString& text, int, int) {
            asked.push_back({caption, text});
            return int(QMessageBox::Ok);
        };
        // This forwards to the member run rather than copying it, so a test that reassigns run
        // after SetUp still decides how each dialog ends.
        services.Run = [this](QDialog& d) { return run(d); };
        // Each request is kept for its caption, start name, filters and save flag. The returned
        // name is whatever file holds at call time, and an empty file stands for a cancelled
        // chooser.
        services.ChooseFile = [this](const TFileRequest& request) {
            requests.push_back(request);
            return file;
        };
    }

    // Writes the network with the window's settings and reads it into a new window.
    TWindowSettings SavedAndRead(const QString& name) {
        // The version passed is kCurrentVersion, so the round trip checks the format the program
        // writes now.
        const std::string path = dir.filePath(name).toStdString();
        EXPECT_EQ(SaveNetworkFile(path, net, window, kCurrentVersion).code, kFileOK);
        // A fresh network and fresh settings receive the file, so anything seen in read came from
        // the file and not from the live window.
        TNetwork other;
        TWindowSettings read;
        // EXPECT is used rather than ASSERT because this is a value-returning helper, and a
        // failure still lets the caller compare what came back.
        EXPECT_EQ(OpenNetworkFile(path, other, read).code, kFileOK);
        return read;
    }

    // Writes the bytes exactly as given, including any CRLF endings, and returns the full path for
    // file to hand to the chooser.
    QString WriteText(const QString& name, const QByteArray& text) {
        const QString path = dir.filePath(name);
        QFile out(path);
        // The QFile is closed by its destructor when the function returns, so the text is on disk
        // before the path is used.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
        return path;
    }

    QTemporaryDir dir;
    TNetwork net;
    TWindowSettings window;
    TDialogServices services;
    // By default any dialog ends as Rejected, so a test only changes run when it means to drive
    // the dialog.
    std::function<int(QDialog&)> run = [](QDialog&) { return int(QDialog::Rejected); };
    // Empty until a test sets it, which ChooseFile hands back as a cancel.
    QString file;
    std::vector<TAsked> asked;
    std::vector<TFileRequest> requests;
};

// Looks a widget up by object name anywhere under the dialog; a failed lookup reports the name in
// the failure message and returns nullptr.
template <typename T> T* Child(QDialog& d, const char* name) {
    T* w = d.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// ---- Width Status ----

TEST_F(WidthDialogsTest, StatusOkWritesEveryPageAndTheNetworkFileKeepsIt) {
    // Font 2 is set before the dialog opens, so the font callback must be asked with the current
    // font, 2, as the assertion after the run checks.
    window.wd.anodelegend.afont = 2;
    std::vector<int> fontAskedWith;
    std::vector<bool> bitmapsViewed;
    TWidthStatusCallbacks callbacks;
    // The chooser always answers font 7, which the legend font field must then show as "F7".
    callbacks.ChooseFont = [&](int current) -> std::optional<int> {
        fontAskedWith.push_back(current);
        return 7;
    };
    callbacks.ViewBitmaps = [&](bool nodes) { bitmapsViewed.push_back(nodes); };
    QString fontShown;
    // Stands in for running the dialog modally: it edits the widgets, accepts, and returns
    // result() as exec would.
    run = [&](QDialog& d) {
        auto& db = dynamic_cast<TWidthStatusDB&>(d);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Width Status"));
        QTabWidget* pages = db.Pages();
        EXPECT_EQ(pages->count(), 3);
        EXPECT_EQ(pages->tabText(0), QStringLiteral("Options"));
        EXPECT_EQ(pages->tabText(1), QStringLiteral("Legends"));
        EXPECT_EQ(pages->tabText(2), QStringLiteral("Desire"));
        // Combo entries are chosen by text; "Polygon:Size:Color" must end up as
        // TWidthStatus::traverse and "Arrow:Color" as TWidthStatus::arrow.
        Child<QComboBox>(d, "NodeStatus")->setCurrentText(QStringLiteral("Polygon:Size:Color"));
        Child<QComboBox>(d, "LinkStatus")->setCurrentText(QStringLiteral("Arrow:Color"));
        Child<QCheckBox>(d, "ShowNodesNotFound")->setChecked(false);
        Child<QCheckBox>(d, "PrimaryOnRight")->setChecked(false);
        // -120 is the node legend's x and 4500 the link legend's y, read back as the first and
        // second fields of their TLegendRecord.
        Child<QSpinBox>(d, "NodeLegendX")->setValue(-120);
        Child<QSpinBox>(d, "LinkLegendY")->setValue(4500);
        Child<QCheckBox>(d, "LinkLegendBox")->setChecked(true);
        // The Legends page is made current and the dialog shown, so that the double click below
        // reaches a visible field.
        pages->setCurrentIndex(1);
        d.show();
        auto* font = Child<QLineEdit>(d, "NodeLegendFont");
        // A double click on the font field is what calls ChooseFont; the field's text is read
        // right afterwards to see the answer shown.
        QTest::mouseDClick(font, Qt::LeftButton);
        fontShown = font->text();
        // The link side's View Bitmaps button must call ViewBitmaps with false, recorded once.
        Child<QPushButton>(d, "LinkViewBitmaps")->click();
        Child<QCheckBox>(d, "ShowDesireLines")->setChecked(true);
        // Choosing PlacementLeft must store 2 in DesirePlacement.
        Child<QRadioButton>(d, "PlacementLeft")->setChecked(true);
        d.accept();
        return d.result();
    };
    // The null parent is accepted; a true result means the dialog ended with OK.
    ASSERT_TRUE(RunWidthStatus(services, nullptr, net, window, callbacks));
    EXPECT_EQ(fontAskedWith, std::vector<int>{2});
    EXPECT_EQ(fontShown, QStringLiteral("F7"));
    EXPECT_EQ(bitmapsViewed, std::vector<bool>{false});

    const TWindowSettings read = SavedAndRead(QStringLiteral("status.dta"));
    // The same checks run on the live window and on the copy read back from the file, proving that
    // OK wrote the settings and that saving keeps them.
    for (const TWindowSettings* w : {static_cast<const TWindowSettings*>(&window), &read}) {
        SCOPED_TRACE(w == &window ? "window" : "read back");
        EXPECT_EQ(w->wd.nodewidthstatus, TWidthStatus::traverse);
        EXPECT_EQ(w->wd.linkwidthstatus, TWidthStatus::arrow);
        EXPECT_FALSE(w->wd.nodenotfoundaction);
        // Only the node box was unchecked, so the link box keeps its value.
        EXPECT_TRUE(w->wd.linknotfoundaction);
        EXPECT_FALSE(w->Display.PrimaryOnRight);
        // The node legend got x -120, font 7 from the chooser and no box; the link legend got y
        // 4500 and the box, with its font still 0.
        EXPECT_EQ(w->wd.anodelegend, (TLegendRecord{-120, 0, 7, false}));
        EXPECT_EQ(w->wd.alinklegend, (TLegendRecord{0, 4500, 0, true}));
        EXPECT_TRUE(w->Display.ShowDesireLines);
        EXPECT_EQ(w->Display.DesirePlacement, 2);
    }
}

TEST_F(WidthDialogsTest, StatusCancelChangesNothingEvenAfterATableWasLoaded) {
    // One row, ALPHA, one column, BETA, and the single value 12.
    file = WriteText(QStringLiteral("trips.txt"), "ALPHA\nEND OF ROWS\nBETA\nEND OF COLUMNS\n12\n");
    const TWidthData wdBefore = window.wd;
    const TDisplaySettings displayBefore = window.Display;
    TWidthStatusCallbacks callbacks;
    // The font chooser answers 5, so ChooseLegendFont below reports success; cancelling must still
    // leave the legend font unchanged.
    callbacks.ChooseFont = [](int) -> std::optional<int> { return 5; };
    run = [&](QDialog& d) {
        auto& db = dynamic_cast<TWidthStatusDB&>(d);
        Child<QComboBox>(d, "LinkStatus")->setCurrentText(QStringLiteral("Color:Width"));
        Child<QCheckBox>(d, "ShowLinksNotFound")->setChecked(false);
        Child<QSpinBox>(d, "LinkLegendX")->setValue(99);
        // false selects the link legend's font.
        EXPECT_TRUE(db.ChooseLegendFont(false));
        // The button loads through ChooseFile with the trip file above, and the dialog then holds
        // the one table.
        Child<QPushButton>(d, "LoadTable")->click();
        EXPECT_EQ(db.Tables().size(), 1u);
        Child<QRadioButton>(d, "PlacementRight")->setChecked(true);
        // Everything changed so far, the loaded table included, must be dropped on Cancel.
        d.reject();
        return d.result();
    };
    EXPECT_FALSE(RunWidthStatus(services, nullptr, net, window, callbacks));
    EXPECT_EQ(window.wd, wdBefore);
    EXPECT_EQ(window.Display, displayBefore);
    // The table loaded in the dialog never reached the window, so it is handed over only on OK.
    EXPECT_TRUE(window.DesireTables.empty());
}

TEST_F(WidthDialogsTest, StatusLoadsTripTablesAndShowsTheLoadStatus) {
    // Each text lists row names up to END OF ROWS, column names up to END OF COLUMNS, then the
    // values.
    struct Case {
        const char* name;
        QByteArray text;
        bool loads;
        QString status; // the beginning of the status line
    };
    // "good" has two rows and one column, so it needs two values; "unknown" names NOWHERE, which
    // is no node's label; "short" stops before any value.
    const Case cases[] = {
        {"good.txt", "ALPHA\nBETA\nEND OF ROWS\nBETA\nEND OF COLUMNS\n3.5 7\n", true,
         QStringLiteral("Table loaded.")},
        {"unknown.txt", "ALPHA\nEND OF ROWS\nNOWHERE\nEND OF COLUMNS\n1\n", false,
         QStringLiteral("Unknown name in user trip table!")},
        {"short.txt", "ALPHA\nEND OF ROWS\nBETA\nEND OF COLUMNS\n", false,
         QStringLiteral("Unexpected end of user trip table!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from fresh settings with no tables, so the first status line is always
        // "No table.".
        TWindowSettings w;
        file = WriteText(QString::fromLatin1(c.name), c.text);
        // Cleared per case so exactly one "Load Desire Table" request is expected each time.
        requests.clear();
        QString before, after, cleared;
        std::size_t tablesAfterLoad = 0;
        run = [&](QDialog& d) {
            auto& db = dynamic_cast<TWidthStatusDB&>(d);
            before = db.LoadStatus()->text();
            // LoadTable reports success directly; the status line is compared only by its start,
            // since more text may follow.
            EXPECT_EQ(db.LoadTable(), c.loads);
            after = db.LoadStatus()->text();
            tablesAfterLoad = db.Tables().size();
            d.accept();
            return d.result();
        };
        // Empty callbacks are enough here because nothing asks for a font or bitmaps.
        EXPECT_TRUE(RunWidthStatus(services, nullptr, net, w, {}));
        EXPECT_EQ(before, QStringLiteral("No table."));
        EXPECT_TRUE(after.startsWith(c.status)) << after.toStdString();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].caption, QStringLiteral("Load Desire Table"));
        EXPECT_EQ(tablesAfterLoad, c.loads ? 1u : 0u);
        // After OK the window holds exactly the tables the dialog held: one for good text, none
        // after a failed load.
        ASSERT_EQ(w.DesireTables.size(), c.loads ? 1u : 0u);
        if (c.loads) {
            // Two rows, ALPHA and BETA, one column, BETA, and the values 3.5 and 7 kept in order
            // as floats.
            EXPECT_EQ(w.DesireTables[0].DesireRows, 2);
            EXPECT_EQ(w.DesireTables[0].DesireColumns, 1);
            EXPECT_EQ(w.DesireTables[0].DesireLines, (std::vector<float>{3.5f, 7.0f}));
            // The window's tables are shown as loaded the next time.
            TWidthStatusDB again(net, w, {});
            EXPECT_EQ(again.LoadStatus()->text(), QStringLiteral("Table loaded."));
            // "Clear Table" then OK frees the tables.
            run = [&](QDialog& d) {
                Child<QPushButton>(d, "ClearTable")->click();
                cleared = dynamic_cast<TWidthStatusDB&>(d).LoadStatus()->text();
                d.accept();
                return d.result();
            };
            EXPECT_TRUE(RunWidthStatus(services, nullptr, net, w, {}));
            EXPECT_EQ(cleared, QStringLiteral("No table."));
            // Clearing and then pressing OK empties the window's tables.
            EXPECT_TRUE(w.DesireTables.empty());
        }
    }
}

// ---- width expressions ----

TEST_F(WidthDialogsTest, ExpressionsOkStoresTheTextsOfEachKindAndTheFileKeepsThem) {
    // labels are the field captions the dialog must show, one per type of the kind, or one for
    // desire lines.
    struct Case {
        TWidthExpressionKind kind;
        const char* title;
        QStringList labels;
    };
    const Case cases[] = {
        {TWidthExpressionKind::nodes,
         "Node Size Expressions",
         {QStringLiteral("Stop"), QStringLiteral("Hub")}},
        {TWidthExpressionKind::links, "Link Width Expressions", {QStringLiteral("Road")}},
        {TWidthExpressionKind::desire, "Desire Line Expressions", {QStringLiteral("Desire Line")}},
    };
    // 300 characters, which must come back cut to 255.
    const QString longText = QString(300, QLatin1Char('7'));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Reset before every case, so each kind starts from the same texts and the untouched kinds
        // can be checked against them.
        window.wd.nodecriterion[1] = "a1:a2";
        window.wd.linkcriterion[1] = "a2";
        window.wd.desirecriterion = "4";
        run = [&](QDialog& d) {
            auto& db = dynamic_cast<TWidthExpressionsDB&>(d);
            EXPECT_EQ(d.windowTitle(), QString::fromLatin1(c.title));
            EXPECT_EQ(db.FieldCount(), c.labels.size());
            QStringList labels;
            for (QLabel* label : d.findChildren<QLabel*>())
                labels << label->text();
            for (const QString& label : c.labels)
                EXPECT_TRUE(labels.contains(label)) << label.toStdString();
            // Fields are numbered from 1; field i gets "a<i>+1", so the nodes dialog's field 1
            // reads "a1+1".
            for (int i = 1; i <= db.FieldCount(); ++i)
                db.Field(i)->setText(QStringLiteral("a%1+1").arg(i));
            // The last field is then overwritten, which for links and desire is also the only
            // field.
            db.Field(db.FieldCount())->setText(longText);
            d.accept();
            return d.result();
        };
        ASSERT_TRUE(RunWidthExpressions(services, nullptr, net, window, c.kind));
        const TWindowSettings read = SavedAndRead(QStringLiteral("expressions.dta"));
        // Since read.wd must also equal window.wd, the cut to 255 characters already happens when
        // OK stores the texts, not only in the file.
        const std::string cut(255, '7');
        switch (c.kind) {
        case TWidthExpressionKind::nodes:
            EXPECT_EQ(read.wd.nodecriterion[1], "a1+1");
            EXPECT_EQ(read.wd.nodecriterion[2], cut);
            // The nodes dialog must leave the link texts as they were.
            EXPECT_EQ(read.wd.linkcriterion[1], "a2");
            break;
        case TWidthExpressionKind::links:
            EXPECT_EQ(read.wd.linkcriterion[1], cut);
            EXPECT_EQ(read.wd.nodecriterion[1], "a1:a2");
            break;
        case TWidthExpressionKind::desire:
            EXPECT_EQ(read.wd.desirecriterion, cut);
            EXPECT_EQ(read.wd.linkcriterion[1], "a2");
            break;
        }
        EXPECT_EQ(read.wd, window.wd);
    }
}

TEST_F(WidthDialogsTest, ExpressionsCancelChangesNothing) {
    // A link text is set so that "before" differs from the defaults.
    window.wd.linkcriterion[1] = "a1";
    const TWidthData before = window.wd;
    for (const TWidthExpressionKind kind :
         {TWidthExpressionKind::nodes, TWidthExpressionKind::links, TWidthExpressionKind::desire}) {
        run = [&](QDialog& d) {
            auto& db = dynamic_cast<TWidthExpressionsDB&>(d);
            // Field 1 is changed in every kind, then the dialog is cancelled.
            db.Field(1)->setText(QStringLiteral("99"));
            d.reject();
            return d.result();
        };
        EXPECT_FALSE(RunWidthExpressions(services, nullptr, net, window, kind));
        // Cancelling any of the three kinds changes nothing.
        EXPECT_EQ(window.wd, before);
    }
}

TEST_F(WidthDialogsTest, ExpressionInsertersPutTheCodeAtTheCaret) {
    // Chooses a row of the nested dialog by its text and reports the dialog's title.
    QString nestedTitle;
    // Builds a Run handler for the nested chooser. text is captured by value because the handler
    // is called after this call has returned.
    auto choose = [&](const QString& text) {
        return [&nestedTitle, text](QDialog& d) {
            nestedTitle = d.windowTitle();
            // Attribute lists are found as AttributeTree and property lists as PickList, so one
            // handler serves both inserters.
            QTreeWidget* tree = d.findChild<QTreeWidget*>(QStringLiteral("AttributeTree"));
            if (tree == nullptr)
                tree = d.findChild<QTreeWidget*>(QStringLiteral("PickList"));
            EXPECT_NE(tree, nullptr);
            if (tree == nullptr)
                return int(QDialog::Rejected);
            // The row must match exactly and be unique anywhere in the tree, children included, or
            // the chooser is rejected.
            const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
            EXPECT_EQ(found.size(), 1);
            if (found.size() != 1)
                return int(QDialog::Rejected);
            tree->setCurrentItem(found.front());
            d.accept();
            return d.result();
        };
    };
    struct Case {
        TWidthExpressionKind kind;
        const char* action;
        QString row;
        const char* title;
        const char* expected;
    };
    // Each row maps to the code inserted: attribute 3 of Stop gives a3, attribute 2 of Road gives
    // a2, X coordinate gives nX, Link length gives lL, and the desire line's origin node serial
    // number gives a2.
    const Case cases[] = {
        {TWidthExpressionKind::nodes, "Attributes...", QStringLiteral("Stop3"), "Node Attributes", "x*a3+y"},
        {TWidthExpressionKind::links, "Attributes...", QStringLiteral("Road2"), "Link Attributes", "x*a2+y"},
        {TWidthExpressionKind::nodes, "Properties...", QStringLiteral("X coordinate"), "Select Property",
         "x*nX+y"},
        {TWidthExpressionKind::links, "Properties...", QStringLiteral("Link length"), "Select Property",
         "x*lL+y"},
        {TWidthExpressionKind::desire, "Attributes...", QStringLiteral("Origin node serial number"),
         "Desire Line Attributes", "x*a2+y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + c.row.toStdString());
        // Built directly rather than through RunWidthExpressions, so the services are copied in by
        // hand and Run is replaced per case.
        TWidthExpressionsDB db(net, window.wd, c.kind);
        db.Services = services;
        db.Services.Run = choose(c.row);
        QLineEdit* field = db.Field(1);
        ASSERT_NE(field, nullptr);
        // The caret is put at 2, between "*" and "+", so inserting "a3" gives "x*a3+y".
        field->setText(QStringLiteral("x*+y"));
        field->setCursorPosition(2);
        // The field's context menu is owned by the caller through the unique_ptr and released at
        // the end of each case.
        const std::unique_ptr<QMenu> menu = db.FieldMenu(1);
        QAction* action = nullptr;
        QStringList texts;
        for (QAction* a : menu->actions()) {
            texts << a->text();
            if (a->text() == QString::fromLatin1(c.action))
                action = a;
        }
        // The inserters are added to the line edit's own edit entries, which must all still be
        // there.
        for (const char* edit : {"&Undo", "Cu&t", "&Paste", "&Copy", "&Delete", "Select &All"})
            EXPECT_TRUE(texts.contains(QString::fromLatin1(edit))) << edit;
        ASSERT_NE(action, nullptr);
        // Triggering opens the nested chooser through Services.Run, and its title is recorded for
        // the check.
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        EXPECT_EQ(nestedTitle, QString::fromLatin1(c.title));
        EXPECT_EQ(field->text(), QString::fromLatin1(c.expected));
    }

    // A desire line has no element whose properties it could read.
    TWidthExpressionsDB desire(net, window.wd, TWidthExpressionKind::desire);
    const std::unique_ptr<QMenu> menu = desire.FieldMenu(1);
    bool offered = false;
    for (QAction* a : menu->actions()) {
        if (a->text() == QStringLiteral("Properties...")) {
            offered = true;
            EXPECT_FALSE(a->isEnabled());
        }
    }
    EXPECT_TRUE(offered);
}

TEST_F(WidthDialogsTest, ExpressionDoubleClickEditsTheFieldInTheLargeEditor) {
    // The field starts as "a1", which the large editor must show.
    window.wd.linkcriterion[1] = "a1";
    TWidthExpressionsDB db(net, window.wd, TWidthExpressionKind::links);
    db.Services = services;
    QString shown, title;
    // This handler plays the large editor, which is found by its ExpressionText child and titled
    // with the link type's name.
    db.Services.Run = [&](QDialog& d) {
        auto* editor = d.findChild<QPlainTextEdit*>(QStringLiteral("ExpressionText"));
        EXPECT_NE(editor, nullptr);
        if (editor == nullptr)
            return int(QDialog::Rejected);
        title = d.windowTitle();
        shown = editor->toPlainText();
        // A line break is typed in; the field must get the text back on one line, "a1*2:{a2}".
        editor->setPlainText(QStringLiteral("a1*2:\n{a2}"));
        d.accept();
        return d.result();
    };
    // Shown so that the double click reaches the field.
    db.show();
    QTest::mouseDClick(db.Field(1), Qt::LeftButton);
    EXPECT_EQ(shown, QStringLiteral("a1"));
    EXPECT_EQ(title, QStringLiteral("Road"));
    EXPECT_EQ(db.Field(1)->text(), QStringLiteral("a1*2:{a2}"));
    TWidthData wd = window.wd;
    // Store writes the field texts into a copy of the settings, so the window itself is left as it
    // was.
    db.Store(wd);
    EXPECT_EQ(wd.linkcriterion[1], "a1*2:{a2}");
}

// ---- width intervals ----

TEST_F(WidthDialogsTest, IntervalsOkStoresTheRowsOfItsClassAndTheFileKeepsThem) {
    // wd refers to the window, so the links pass starts with the nodes pass's changes, and
    // "before" is taken anew for each pass.
    for (const bool nodes : {true, false}) {
        SCOPED_TRACE(nodes ? "nodes" : "links");
        TWidthData& wd = window.wd;
        (nodes ? wd.nodebottomf : wd.linkbottom)[3] = 1.5;
        const TWidthData before = wd;
        QString shown;
        run = [&](QDialog& d) {
            auto& db = dynamic_cast<TWidthIntervalsDB&>(d);
            EXPECT_EQ(d.windowTitle(),
                      nodes ? QStringLiteral("Node Size Intervals") : QStringLiteral("Link Width Intervals"));
            // Forty intervals on four pages of ten, titled "1-10" to "31-40".
            QTabWidget* pages = db.Pages();
            EXPECT_EQ(pages->count(), 4);
            EXPECT_EQ(pages->tabText(0), QStringLiteral("1-10"));
            EXPECT_EQ(pages->tabText(3), QStringLiteral("31-40"));
            // The stored 1.5 must be shown with fifteen decimals.
            shown = db.Bottom(3)->text();
            db.Bottom(5)->setText(QStringLiteral("-2.25"));
            // Surrounding spaces and an exponent are both accepted: " 1e3 " is stored as 1000.
            db.Top(5)->setText(QStringLiteral(" 1e3 "));
            db.Value(5)->setValue(17);
            db.Legend(5)->setChecked(true);
            // Fields of interval 40 are on the last page and are reached by object name without
            // changing page.
            Child<QLineEdit>(d, "Top40")->setText(QStringLiteral("123456.5"));
            // 255 is the top of the value field's range.
            Child<QSpinBox>(d, "Value40")->setValue(255);
            d.accept();
            return d.result();
        };
        ASSERT_TRUE(RunWidthIntervals(services, nullptr, window, nodes));
        EXPECT_EQ(shown, QStringLiteral("1.500000000000000"));
        const TWindowSettings read = SavedAndRead(QStringLiteral("intervals.dta"));
        const TWidthData& r = read.wd;
        // Everything OK stored survives the file round trip.
        EXPECT_EQ(r, wd);
        EXPECT_EQ((nodes ? r.nodebottomf : r.linkbottom)[5], -2.25);
        EXPECT_EQ((nodes ? r.nodetopf : r.linktop)[5], 1000.0);
        EXPECT_EQ((nodes ? r.nodeactual : r.linkactual)[5], 17);
        EXPECT_TRUE((nodes ? r.nodelegend : r.linklegend)[5]);
        EXPECT_EQ((nodes ? r.nodetopf : r.linktop)[40], 123456.5);
        EXPECT_EQ((nodes ? r.nodeactual : r.linkactual)[40], 255);
        EXPECT_EQ((nodes ? r.nodebottomf : r.linkbottom)[3], 1.5);
        // The other class is untouched.
        EXPECT_EQ(nodes ? r.linktop : r.nodetopf, nodes ? before.linktop : before.nodetopf);
        EXPECT_EQ(nodes ? r.linkactual : r.nodeactual, nodes ? before.linkactual : before.nodeactual);
    }
}

TEST_F(WidthDialogsTest, IntervalsKeepExactValuesTheFieldsCannotShow) {
    // The value is too small to show at fifteen decimals.
    window.wd.linktop[2] = 1e-20;   // shown as 0.000000000000000
    // The value lies outside the field's range.
    window.wd.linkactual[3] = 1000; // the field holds 0..255
    // OK with no edit must hand back these values exactly, not the rounded or clamped ones the
    // fields show.
    run = [](QDialog& d) {
        d.accept();
        return d.result();
    };
    ASSERT_TRUE(RunWidthIntervals(services, nullptr, window, false));
    EXPECT_EQ(window.wd.linktop[2], 1e-20);
    EXPECT_EQ(window.wd.linkactual[3], 1000);
}

TEST_F(WidthDialogsTest, IntervalsRefuseBadBoundsInRedAndStayOpen) {
    struct Case {
        bool nodes;
        const char* field;
        QString text;
        int page;
    };
    // Each text is refused: letters, a decimal comma, an empty field, trailing units, "inf" and
    // hex. page is the tab holding the field, for example Top12 on page 1, which covers intervals
    // 11-20.
    const Case cases[] = {
        {true, "Top12", QStringLiteral("abc"), 1},     {false, "Bottom33", QStringLiteral("1,5"), 3},
        {true, "Bottom1", QStringLiteral(""), 0},      {false, "Top40", QStringLiteral("25 ft"), 3},
        {false, "Bottom20", QStringLiteral("inf"), 1}, {true, "Top7", QStringLiteral("0x10"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.text.toStdString());
        const TWidthData before = window.wd;
        asked.clear();
        bool visibleAfterOk = false;
        int resultAfterOk = -1;
        int page = -1;
        QColor badColor, goodColor;
        run = [&](QDialog& d) {
            auto& db = dynamic_cast<TWidthIntervalsDB&>(d);
            // Shown so that the dialog's visibility after OK can be observed.
            d.show();
            Child<QLineEdit>(d, c.field)->setText(c.text);
            // A valid change beside the bad one, to prove that a refused OK stores nothing at all.
            db.Value(2)->setValue(9);
            // Clicking the dialog's own OK button runs the bound check; the dialog must stay open
            // with result Rejected.
            Child<QPushButton>(d, "OK")->click();
            visibleAfterOk = d.isVisible();
            resultAfterOk = d.result();
            // The dialog must turn to the page holding the bad field.
            page = db.Pages()->currentIndex();
            // The bad field's base colour turns red while a good field's stays another colour.
            badColor = Child<QLineEdit>(d, c.field)->palette().color(QPalette::Base);
            goodColor = db.Top(2)->palette().color(QPalette::Base);
            d.reject();
            return d.result();
        };
        EXPECT_FALSE(RunWidthIntervals(services, nullptr, window, c.nodes));
        EXPECT_TRUE(visibleAfterOk);
        EXPECT_EQ(resultAfterOk, int(QDialog::Rejected));
        EXPECT_EQ(page, c.page);
        EXPECT_EQ(badColor, QColor(Qt::red));
        EXPECT_NE(goodColor, QColor(Qt::red));
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].caption,
                  c.nodes ? QStringLiteral("Node Size Intervals") : QStringLiteral("Link Width Intervals"));
        // Exactly one message, titled with the dialog's caption.
        EXPECT_EQ(asked[0].text, QStringLiteral("Error in width/size range."));
        EXPECT_EQ(window.wd, before);
    }
}

TEST_F(WidthDialogsTest, IntervalsNominalGivesOneToFortyAndCancelChangesNothing) {
    // Every value of both classes starts away from its index, so the values Nominal sets can be
    // told apart.
    for (int k = 1; k <= kWidthIntervals; ++k) {
        window.wd.nodeactual[static_cast<std::size_t>(k)] = 200;
        window.wd.linkactual[static_cast<std::size_t>(k)] = 150;
    }
    const TWidthData before = window.wd;
    run = [](QDialog& d) {
        // Nominal changes only the dialog's fields; Cancel then discards them.
        Child<QPushButton>(d, "Nominal")->click();
        d.reject();
        return d.result();
    };
    EXPECT_FALSE(RunWidthIntervals(services, nullptr, window, true));
    EXPECT_EQ(window.wd, before);

    run = [](QDialog& d) {
        Child<QPushButton>(d, "Nominal")->click();
        d.accept();
        return d.result();
    };
    // With OK, node value k becomes k for k from 1 to kWidthIntervals, and the link values stay
    // 150 because the dialog edits nodes only.
    ASSERT_TRUE(RunWidthIntervals(services, nullptr, window, true));
    for (int k = 1; k <= kWidthIntervals; ++k) {
        EXPECT_EQ(window.wd.nodeactual[static_cast<std::size_t>(k)], k);
        EXPECT_EQ(window.wd.linkactual[static_cast<std::size_t>(k)], 150);
    }
}

// ---- width files ----

TEST_F(WidthDialogsTest, PutThenGetWidthsRoundTripsThroughAFile) {
    // This name must be offered as the start name of the save chooser.
    window.LastWDTName = "older.wdt";
    window.wd.linktop[40] = 2.5e7;
    window.wd.linkbottom[40] = -0.125;
    window.wd.nodetopf[1] = 9.75;
    window.wd.nodeactual[12] = 33;
    window.wd.linkactual[39] = 4;
    // Expressions holding quotes, colons and braces, to check that the file keeps such texts
    // whole.
    window.wd.nodecriterion[2] = "a1:'x:y'";
    window.wd.linkcriterion[10] = "{a2}";
    file = dir.filePath(QStringLiteral("saved.wdt"));
    // Put asks for a file name with the save flag set and writes without a message.
    ASSERT_TRUE(PutWidths(services, window));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].caption, QStringLiteral("Put Widths"));
    EXPECT_EQ(requests[0].start, QStringLiteral("older.wdt"));
    EXPECT_TRUE(requests[0].save);
    // Afterwards the window remembers the written file by its name alone, without its folder.
    EXPECT_EQ(window.LastWDTName, "saved.wdt");
    EXPECT_TRUE(asked.empty());

    // Fresh settings read the file, so every matching array proves a value went through the file.
    TWindowSettings other;
    // Get uses the same file name, since file is unchanged.
    ASSERT_TRUE(GetWidths(services, other));
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].caption, QStringLiteral("Get Widths"));
    EXPECT_EQ(requests[1].filters, QStringLiteral("ZAN Width Files (*.wdt)"));
    EXPECT_EQ(other.wd.linktop, window.wd.linktop);
    EXPECT_EQ(other.wd.linkbottom, window.wd.linkbottom);
    EXPECT_EQ(other.wd.nodetopf, window.wd.nodetopf);
    EXPECT_EQ(other.wd.nodeactual, window.wd.nodeactual);
    EXPECT_EQ(other.wd.linkactual, window.wd.linkactual);
    EXPECT_EQ(other.wd.nodecriterion, window.wd.nodecriterion);
    EXPECT_EQ(other.wd.linkcriterion, window.wd.linkcriterion);
    EXPECT_TRUE(asked.empty());
}

TEST_F(WidthDialogsTest, BadWidthFilesAndUnwritablePlacesSaySo) {
    window.wd.linktop[1] = 5;
    window.LastWDTName = "kept.wdt";
    const TWidthData before = window.wd;
    struct Case {
        const char* what;
        QString path;
    };
    // A wrong first line, a right header cut short after one value, and a file that does not
    // exist.
    const Case cases[] = {
        {"wrong header", WriteText(QStringLiteral("bad.wdt"), "WIDTHS\r\n1\r\n")},
        {"cut short", WriteText(QStringLiteral("short.wdt"), "LINK WIDTHS/NODE CIRCLES 6\r\n 1.0E+0000\r\n")},
        {"missing", dir.filePath(QStringLiteral("none.wdt"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        asked.clear();
        file = c.path;
        // Each failure gives the same single message and leaves the window's widths as they were.
        EXPECT_FALSE(GetWidths(services, window));
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].caption, QStringLiteral("Get Widths"));
        EXPECT_EQ(asked[0].text, QStringLiteral("Valid widths file not found."));
        EXPECT_EQ(window.wd, before);
    }

    asked.clear();
    // A folder that does not exist, so the file cannot be created.
    file = dir.filePath(QStringLiteral("no/such/folder/w.wdt"));
    EXPECT_FALSE(PutWidths(services, window));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].caption, QStringLiteral("Get Widths"));
    // The message is expected with the "Get Widths" caption.
    EXPECT_EQ(asked[0].text, QStringLiteral("Cannot create widths file."));
    // A failed Put keeps the last name.
    EXPECT_EQ(window.LastWDTName, "kept.wdt");

    // A cancelled file dialog does nothing and says nothing.
    asked.clear();
    // An empty name is how the chooser reports a cancel.
    file.clear();
    EXPECT_FALSE(GetWidths(services, window));
    EXPECT_FALSE(PutWidths(services, window));
    // Both report false and show no message.
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(window.wd, before);
}

} // namespace
} // namespace zan
