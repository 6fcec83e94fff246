// The "Attributes" dialog driven headless: values of every format typed, checked, stored on a node,
// saved in every file version that keeps them and read back as typed; refused entries with their
// message and red field; the category tooltip following the typing; "&Value", "&Worksheet" and
// "Memo" through their nested dialogs.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/AttributesDialog.h"
#include "app/NumberEntry.h"
#include "files/NetworkFile.h"
#include "model/Network.h"
#include "model/WindowSettings.h"
#include "schema/AttributeEdit.h"

namespace zan {
namespace {

namespace fs = std::filesystem;

// One message box the dialog asked for, recorded with its caption and text instead of being shown,
// so a test can check what was refused and why.
struct TAsked {
    QString caption, text;
};

// A node type "Stop" with one attribute of each format: R, C (two variables), I, D, X, T, S.
class AttributesDialog : public ::testing::Test {
protected:
    // Builds node type 1 with seven attributes, one per format, and gives them aliases "AL1" to
    // "AL7", which the expressions typed in later tests refer to.
    void SetUp() override {
        TEntityType& stop = net.NodeDef.TypeOf(1);
        stop.ename = "Stop";
        stop.atcount = 7;
        // The arrays are read at i - 1 because attributes are numbered from 1.
        const char formats[] = {'R', 'C', 'I', 'D', 'X', 'T', 'S'};
        const char* names[] = {"Boardings", "Kind", "Bays", "Opened", "Surveyed", "First bus", "Shelter"};
        for (int i = 1; i <= 7; ++i) {
            TAttrib& a = stop.EnsureAttribute(i);
            a.aformat = formats[i - 1];
            a.atname = names[i - 1];
            a.SetAlias(std::string("AL") + std::to_string(i));
        }
        // Kind is a category of two variables: each WorkDef row's subset lists the characters
        // allowed at that position of the code, and its hint names them in the same order, split
        // by "&&" ("L" shows as "large" and "y" as "roofed" in the tooltip test).
        TAttrib& kind = *stop.Attribute(2);
        kind.wcount = 2;
        kind.WorkSheet = std::make_unique<TWorkSheet>();
        kind.WorkSheet->WorkDef[1].wname = "Size";
        kind.WorkSheet->WorkDef[1].subset = "SML";
        kind.WorkSheet->WorkDef[1].hint = "small&&medium&&large&&";
        kind.WorkSheet->WorkDef[2].wname = "Roof";
        kind.WorkSheet->WorkDef[2].subset = "yn";
        kind.WorkSheet->WorkDef[2].hint = "roofed&&open&&";
        net.NodeDef.ResetStringPosList();
        net.InitialNode.NType = 1;
        THashEntry* cell = nullptr;
        node = net.Hash.InsertNode(100, 100, 7, true, cell);
        node->alabel = "Depot Gate";
        // The dialog edits this buffer, not the node; StoreValueBuffer copies the buffer onto the
        // node afterwards.
        buffer = LoadValueBuffer(stop, 7, node->NValue.get(), node->ValueCount(), node->AttString);
    }

    // A dialog whose boxes are recorded and whose nested dialogs are run by `nested`.
    std::unique_ptr<TAttributesDB> Open() {
        TAttributeOwner owner;
        owner.node = node;
        owner.name = std::string(node->alabel.view());
        auto dialog = std::make_unique<TAttributesDB>(net, net.NodeDef.TypeOf(1), 7, owner, buffer);
        // Every message box is recorded and answered with 0, so no test waits on a user.
        dialog->Services.Message = [this](const QString& caption, const QString& text, int, int) {
            asked.push_back({caption, text});
            return 0;
        };
        // Nested dialogs go to `nested` when a test has set one; otherwise they count as
        // cancelled.
        dialog->Services.Run = [this](QDialog& d) { return nested ? nested(d) : int(QDialog::Rejected); };
        return dialog;
    }

    // Selecting all first makes the keys replace the field's text rather than append to it;
    // keyClicks sends real key events, so the handlers that react to typing (such as the category
    // tooltip) run.
    static void Type(QLineEdit* field, const QString& text) {
        field->selectAll();
        QTest::keyClicks(field, text);
    }

    TNetwork net;
    TNode* node = nullptr;
    TValueBuffer buffer;
    std::vector<TAsked> asked;
    std::function<int(QDialog&)> nested;
};

TEST_F(AttributesDialog, ValuesOfEveryFormatReadBackAsTypedInEveryVersionThatKeepsThem) {
    // Typed and shown texts differ only for the integer Bays: "2.5" is shown as "2".
    const QStringList typed = {"1250.5",   "My",     "2.5",           "7/4/1999,13:5:0",
                               "3/5/2024", "6:45:0", "Glass, \"new\""};
    const QStringList shown = {"1250.5",        "My", "2", "7/4/1999,13:5:0", "3/5/2024", "6:45:0",
                               "Glass, \"new\""};
    {
        auto dialog = Open();
        for (int i = 1; i <= 7; ++i)
            Type(dialog->Field(i), typed[i - 1]);
        dialog->accept();
        ASSERT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_TRUE(asked.empty());
    }
    // values is indexed from 0, so values[2] is the third attribute, Bays.
    EXPECT_EQ(buffer.values[2], 2.5); // an integer keeps what it was given and shows it rounded
    // Saving reads the node, so the buffer must be stored on it first.
    StoreValueBuffer(net.NodeDef.TypeOf(1), 7, buffer, *node);

    // The process id keeps concurrent runs from sharing a directory.
    const fs::path dir = fs::temp_directory_path() / ("zan-attributes-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // Each version is saved and opened again into a fresh network and window, so nothing carries
    // over between versions.
    for (int version : {6, 7, 8, 9}) {
        SCOPED_TRACE(version);
        const std::string path = (dir / ("v" + std::to_string(version) + ".dta")).string();
        TWindowSettings window;
        ASSERT_EQ(SaveNetworkFile(path, net, window, version).code, kFileOK);
        TNetwork back;
        TWindowSettings backWindow;
        ASSERT_EQ(OpenNetworkFile(path, back, backWindow).code, kFileOK);
        TNode* read = nullptr;
        // The network holds only one node, so the last one visited is the node that was saved.
        back.Hash.ForEachNode([&](TNode& n) { read = &n; });
        ASSERT_NE(read, nullptr);
        TValueBuffer readBuffer = LoadValueBuffer(back.NodeDef.TypeOf(1), 7, read->NValue.get(),
                                                  read->ValueCount(), read->AttString);
        TAttributeOwner owner;
        owner.node = read;
        // Comparing the text a reopened dialog shows checks both the stored value and how its
        // format displays it.
        TAttributesDB reopened(back, back.NodeDef.TypeOf(1), 7, owner, readBuffer);
        // Files before version 8 keep no string values.
        for (int i = 1; i <= 7; ++i) {
            // Attribute 7 has the S format; below version 8 its typed text must not come back.
            if (i == 7 && version < 8)
                EXPECT_NE(reopened.Field(i)->text(), shown[i - 1]);
            else
                EXPECT_EQ(reopened.Field(i)->text(), shown[i - 1]) << i;
        }
    }
    fs::remove_all(dir);
}

// Each case types one bad entry; OK must be refused with exactly one message (caption "
// Attributes", with its leading space), a red field and an untouched buffer, and the same dialog
// must then accept once the entry is mended.
TEST_F(AttributesDialog, RefusedEntriesShowTheirMessageAndKeepTheDialogOpen) {
    struct Case {
        int row;
        const char* text;
        const char* message;
    };
    // Row 1 has an unbalanced parenthesis, row 2 an "x" outside Roof's subset "yn", row 3 a bare
    // word, and row 5 a month that is not a number.
    const Case cases[] = {
        {1, "2*)", kRealError},
        {2, "Mx", kCategoryError},
        {3, "Bays", kRealError},
        {5, "3/x/2024", kDateError},
    };
    for (const Case& c : cases) {
        asked.clear();
        // A copy taken before the refused OK, to show that a refusal writes nothing to the buffer.
        const TValueBuffer before = buffer;
        auto dialog = Open();
        Type(dialog->Field(c.row), QString::fromLatin1(c.text));
        dialog->accept();
        EXPECT_NE(dialog->result(), QDialog::Accepted) << c.text;
        ASSERT_EQ(asked.size(), 1u) << c.text;
        EXPECT_EQ(asked[0].caption, " Attributes");
        EXPECT_EQ(asked[0].text, QString::fromLatin1(c.message));
        EXPECT_EQ(dialog->Field(c.row)->palette().color(QPalette::Text), QColor(Qt::red)) << c.text;
        EXPECT_EQ(buffer.values, before.values) << c.text;
        // Mended, the same dialog closes with OK.
        Type(dialog->Field(c.row), c.row == 2   ? QStringLiteral("Sy")
                                   : c.row == 5 ? QStringLiteral("1/2/2003")
                                                : QStringLiteral("AL1+4"));
        // Rows 1 and 3 are mended with "AL1+4", row 2 with "Sy" and row 5 with a valid date.
        dialog->accept();
        EXPECT_EQ(dialog->result(), QDialog::Accepted) << c.text;
    }
    // An expression reads no values of the dialog: AL1 is 0 there.
    EXPECT_EQ(buffer.values[0], 4);
}

// The tooltip has one line per variable: with only "L" typed, the second position is blank and
// shows " =Invalid"; typing "y" turns it into "y=roofed". Cancel must leave the buffer as it was.
TEST_F(AttributesDialog, CategoryTooltipFollowsTheTypingAndCancelKeepsTheBuffer) {
    auto dialog = Open();
    QLineEdit* kind = dialog->Field(2);
    Type(kind, QStringLiteral("L"));
    EXPECT_EQ(kind->toolTip(), "L=large\n =Invalid");
    QTest::keyClicks(kind, QStringLiteral("y"));
    EXPECT_EQ(kind->toolTip(), "L=large\ny=roofed");
    EXPECT_EQ(dialog->Selector(2)->toolTip(), "Alias = AL2");
    const TValueBuffer before = buffer;
    dialog->reject();
    EXPECT_EQ(buffer.values, before.values);
}

// The steps share one dialog, so each step starts from the fields the previous one left.
TEST_F(AttributesDialog, ValueAndWorksheetHelpersFillTheField) {
    auto dialog = Open();
    // Bays is 4, so the expression AL3*2.5 below gives 4 * 2.5 = 10.
    Type(dialog->Field(3), QStringLiteral("4"));

    // "&Value" on a real: an expression over the values now in the dialog.
    dialog->SelectRow(1);
    // The nested dialog must be the real-number expression entry; its result is handed back to
    // ValueAction, which fills row 1 from the entry only when it was accepted.
    nested = [](QDialog& d) {
        auto* entry = dynamic_cast<TRealNumberExpressionDB*>(&d);
        EXPECT_NE(entry, nullptr);
        if (entry == nullptr)
            return int(QDialog::Rejected);
        entry->Edit()->setText(QStringLiteral("AL3*2.5"));
        entry->accept();
        return entry->result();
    };
    dialog->ValueAction();
    EXPECT_EQ(dialog->Field(1)->text(), "10");

    // "&Value" on a category: an entry keeps the old character where it types no code.
    Type(dialog->Field(2), QStringLiteral("Sn"));
    dialog->SelectRow(2);
    // "?" keeps the old character at its position: "Sn" with "?y" becomes "Sy".
    nested = [](QDialog& d) {
        auto* entry = d.findChild<QLineEdit*>(QStringLiteral("Entry"));
        entry->setText(QStringLiteral("?y"));
        d.accept();
        return d.result();
    };
    dialog->ValueAction();
    EXPECT_EQ(dialog->Field(2)->text(), "Sy");

    // "&Worksheet" on a category: one choice per variable rebuilds the code.
    nested = [](QDialog& d) {
        // The combo is preset from the current code "Sy"; index 1 is the second character of "yn".
        // activated is emitted by hand because setCurrentIndex called from code does not emit it,
        // and the code is rebuilt from that signal.
        auto* roof = d.findChild<QComboBox*>(QStringLiteral("Variable2"));
        EXPECT_EQ(roof->currentText(), "y = roofed");
        roof->setCurrentIndex(1);
        emit roof->activated(1);
        d.accept();
        return d.result();
    };
    dialog->WorksheetAction();
    EXPECT_EQ(dialog->Field(2)->text(), "Sn");

    // "&Worksheet" on a date: 2/29/2001 is refused, 2/29/2004 taken.
    dialog->SelectRow(5);
    // 2001 is not a leap year, so the first OK is refused with a message and the dialog stays
    // open; the second OK with 2004 is taken.
    nested = [this](QDialog& d) {
        auto part = [&d](const char* name) { return d.findChild<QLineEdit*>(QString::fromLatin1(name)); };
        EXPECT_FALSE(part("Hour (0..23)")->isEnabled()); // a date has no time
        part("Month (1..12)")->setText(QStringLiteral("2"));
        part("Day (1..31)")->setText(QStringLiteral("29"));
        part("Year")->setText(QStringLiteral("2001"));
        d.accept();
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_EQ(asked.back().caption, "Date/Time Worksheet");
        EXPECT_EQ(asked.back().text, "Error in a variable.");
        part("Year")->setText(QStringLiteral("2004"));
        d.accept();
        return d.result();
    };
    dialog->WorksheetAction();
    EXPECT_EQ(dialog->Field(5)->text(), "2/29/2004");

    // "Memo": every row's name and text.
    nested = [](QDialog& d) {
        // One line per row, name and shown text separated by a tab, taken from the fields as they
        // stand: 10, Sn and 4.
        const QString text = d.findChild<QPlainTextEdit*>(QStringLiteral("MemoText"))->toPlainText();
        EXPECT_TRUE(text.startsWith(QStringLiteral("Boardings\t10\nKind\tSn\nBays\t4\n")))
            << text.toStdString();
        return int(QDialog::Accepted);
    };
    dialog->MemoAction();
    // Memo changes no field; only OK writes row 1's value of 10 into the buffer.
    dialog->accept();
    EXPECT_EQ(buffer.values[0], 10);
}

// Boardings gets a linear worksheet whose constant is WorkDef[0].param; WorkDef[1] takes its value
// from attribute 3 (Bays, 4) and WorkDef[2] stores 7, so the result is 10 + 2 * 4 + 3 * 7 = 39.
TEST_F(AttributesDialog, RealWorksheetPresetsFromTheElementAndRemembersItsValues) {
    TAttrib& boardings = *net.NodeDef.TypeOf(1).Attribute(1);
    boardings.wcount = 2;
    boardings.wftype = wfLinear;
    boardings.WorkSheet = std::make_unique<TWorkSheet>();
    boardings.WorkSheet->WorkDef[0].param = 10;
    boardings.WorkSheet->WorkDef[1] = {2, 0, "<3>", "", "", 254, 0}; // preset from Bays
    boardings.WorkSheet->WorkDef[2] = {3, 7, "Riders", "", "", 254, 0};
    auto dialog = Open();
    Type(dialog->Field(3), QStringLiteral("4"));
    dialog->SelectRow(1);
    nested = [](QDialog& d) {
        auto* result = d.findChild<QLineEdit*>(QStringLiteral("Result"));
        EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("Variable1"))->text(), "4");
        EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("Variable2"))->text(), "7");
        EXPECT_EQ(result->text(), "39"); // 10 + 2 * 4 + 3 * 7
        // Changing Variable2 after the result was computed does not change what the field
        // receives, but the worksheet keeps the new variable value (checked below).
        d.findChild<QLineEdit*>(QStringLiteral("Variable2"))->setText(QStringLiteral("1"));
        d.accept();
        return d.result();
    };
    dialog->WorksheetAction();
    EXPECT_EQ(dialog->Field(1)->text(), "39"); // the result field as it stood
    EXPECT_EQ(boardings.WorkSheet->WorkDef[2].varab, 1);
}

} // namespace
} // namespace zan
