// The search dialogs driven headless: the node search's rows, modes and double clicks; the range
// dialog's pages, its "&Set" and "&Clear", and every refused bound with its box and red field; the
// polygon search's warnings; and the View, Search menu commands marking the network modified and
// showing what is found.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptedWindow.h"
#include "app/NumberEntry.h"
#include "app/SearchDialogs.h"
#include "app/SketchPadWindow.h"
#include "model/Network.h"
#include "model/WindowSettings.h"
#include "schema/AttributeEdit.h"
#include "schema/AttributeValues.h"

namespace zan {
namespace {

// Drives the search dialogs headless and checks what they write back. The SearchDialogs fixture
// builds a node schema and routes every message box and nested dialog through TDialogServices
// callbacks, so a test reads the boxes from asked and answers nested dialogs by setting run. Range
// tests load a TSearchBuffer from the node schema, hand one type's entry to TAttributeSearchDB and
// inspect that buffer after accept, while the entity search writes its modes to the schema only on
// OK. SearchCommands instead builds a sketch window with three nodes and one link, triggers menu
// commands through the scripted window's DialogHook, and reads the outcome from the help line and
// the network's Modified flag.
struct TAsked {
    QString caption, text;
};

// Node type 1 "Stop" with a real, a two-variable category, a date and a string attribute and
// eight more reals (twelve in all, two pages); node type 2 "Depot" without attributes.
class SearchDialogs : public ::testing::Test {
protected:
    // Attributes 1 to 4 take the formats R, C, D and S with the names below, and 5 to 12 are reals
    // named "Extra 5" to "Extra 12", so type 1 has twelve rows, which the range test expects to
    // fill two pages.
    void SetUp() override {
        TEntityType& stop = net.NodeDef.TypeOf(1);
        // The ampersand is deliberate: the node search button and the range dialog title are
        // expected to read plain "Stop", so the dialogs must not show it as typed.
        stop.ename = "&Stop";
        stop.atcount = 12;
        const char formats[] = {'R', 'C', 'D', 'S'};
        const char* names[] = {"Riders", "Kind", "Opened", "Street"};
        for (int i = 1; i <= 12; ++i) {
            TAttrib& a = stop.EnsureAttribute(i);
            a.aformat = i <= 4 ? formats[i - 1] : 'R';
            a.atname = i <= 4 ? names[i - 1] : "Extra " + std::to_string(i);
        }
        // Attribute 2 gets two category variables: WorkDef[1] allows the codes S, M and L, and
        // WorkDef[2] allows y and n. A two-letter bound such as "Ly" takes one code from each, and
        // "Qy" is refused because Q is not in the first subset.
        TAttrib& kind = *stop.Attribute(2);
        kind.wcount = 2;
        kind.WorkSheet = std::make_unique<TWorkSheet>();
        kind.WorkSheet->WorkDef[1].subset = "SML";
        kind.WorkSheet->WorkDef[2].subset = "yn";
        net.NodeDef.TypeOf(2).ename = "Depot";
        net.NodeDef.ResetStringPosList();
        // Every message box is recorded with its caption and text and answered Ok. The two int
        // arguments are ignored.
        services.Message = [this](const QString& caption, const QString& text, int, int) {
            asked.push_back({caption, text});
            return static_cast<int>(QMessageBox::Ok);
        };
        // When a test has not set run, any nested dialog closes as Rejected, so an unexpected
        // prompt cannot accept anything.
        services.Run = [this](QDialog& dialog) {
            return run ? run(dialog) : static_cast<int>(QDialog::Rejected);
        };
    }
    // Returns attribute i of type 1. It relies on SetUp having created attributes 1 to 12.
    TAttrib& Attr(int i) { return *net.NodeDef.TypeOf(1).Attribute(i); }
    // A refused bound is marked by a pure red text colour in the field's palette. Any other colour
    // counts as not red.
    static bool IsRed(const QLineEdit* field) {
        return field->palette().color(QPalette::Text) == QColor(Qt::red);
    }

    TNetwork net;
    TWindowSettings window;
    TDialogServices services;
    std::function<int(QDialog&)> run; // answers the nested dialogs
    // Holds the caption and text of each message box in the order shown. Tests that reuse the
    // fixture clear it before each case.
    std::vector<TAsked> asked;
};

TEST_F(SearchDialogs, NodeSearchRowsModesAndDoubleClicks) {
    // Type 1 starts with andor set and is expected to show AND. Type 2 keeps the default and shows
    // OR.
    net.NodeDef.TypeOf(1).andor = true;
    TEntitySearchDB dialog(net, true);
    dialog.Services = services;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Node Search"));
    // Each row is one named node type, which here gives two rows.
    ASSERT_EQ(dialog.Rows(), 2);
    EXPECT_EQ(dialog.TypeButton(1)->text(), QStringLiteral("Stop"));
    EXPECT_EQ(dialog.ModeLabel(1)->text(), QStringLiteral("AND"));
    EXPECT_EQ(dialog.ModeLabel(2)->text(), QStringLiteral("OR"));
    // The attribute button is enabled while the selected type has attributes.
    EXPECT_TRUE(dialog.AttributesButton()->isEnabled());

    // A double click on the second mode selects that type and switches it; it has no attributes.
    QTest::mouseDClick(dialog.ModeLabel(2), Qt::LeftButton);
    EXPECT_EQ(dialog.Selected(), 2);
    EXPECT_EQ(dialog.ModeLabel(2)->text(), QStringLiteral("NOT"));
    EXPECT_FALSE(dialog.AttributesButton()->isEnabled());
    dialog.BooleanButton()->click();
    EXPECT_EQ(dialog.ModeLabel(2)->text(), QStringLiteral("OR"));
    // A second click switches type 2 back. After OK its andor is expected true, so this mode is
    // the one stored as true.
    dialog.BooleanButton()->click();
    // Nothing reaches the schema before OK.
    EXPECT_FALSE(net.NodeDef.TypeOf(2).andor);

    // A double click on a type opens its range dialog.
    int opened = 0;
    // Counts the range dialogs that are opened and rejects each one. A rejected range dialog must
    // not undo the row selection or the modes.
    run = [&](QDialog& d) {
        ++opened;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Stop"));
        return static_cast<int>(QDialog::Rejected);
    };
    QTest::mouseDClick(dialog.TypeButton(1), Qt::LeftButton);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(dialog.Selected(), 1);
    // Only accept copies the modes into the schema, so both types' andor flags are checked
    // afterwards.
    dialog.accept();
    EXPECT_TRUE(net.NodeDef.TypeOf(2).andor);
    EXPECT_TRUE(net.NodeDef.TypeOf(1).andor);
}

// No link type is named in the fixture. The link search (false) therefore returns false without
// running a dialog, and the node search runs its dialog once and returns true because run accepts
// it.
TEST_F(SearchDialogs, LinkSearchDoesNothingWithoutNamedTypes) {
    int runs = 0;
    run = [&](QDialog&) {
        ++runs;
        return static_cast<int>(QDialog::Accepted);
    };
    EXPECT_FALSE(RunEntitySearch(net, false, services, nullptr));
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(RunEntitySearch(net, true, services, nullptr));
    EXPECT_EQ(runs, 1);
}

TEST_F(SearchDialogs, RangeDialogPagesAndBoundTexts) {
    Attr(1).rangeset = true;
    Attr(1).brange = 2.5;
    // A very large real is shown in exponent form, so 1e20 is expected to appear as "1e+20".
    Attr(1).trange = 1e20;
    Attr(2).rangeset = true;
    // TextToCode packs the category text into a numeric bound. CodeToText gives it back padded to
    // eight characters, as "S?" followed by six blanks.
    Attr(2).brange = TextToCode("S?");
    Attr(2).trange = TextToCode("Ln");
    Attr(4).brangestr = "ELM"; // kept from an earlier search, not shown while the range is off
    TSearchBuffer buffer = LoadSearchBuffer(net.NodeDef);
    TAttributeSearchDB dialog(net, net.NodeDef.TypeOf(1), buffer.types[1]);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Stop"));
    ASSERT_EQ(dialog.Rows(), 12);
    ASSERT_EQ(dialog.Pages()->count(), 2);
    // Each tab label names the first and the last attribute on its page.
    EXPECT_EQ(dialog.Pages()->tabText(0), QStringLiteral("A1-Aa"));
    EXPECT_EQ(dialog.Pages()->tabText(1), QStringLiteral("Ab-Ac"));
    EXPECT_EQ(dialog.Bottom(1)->text(), QStringLiteral("2.5"));
    EXPECT_EQ(dialog.Top(1)->text(), QStringLiteral("1e+20"));
    EXPECT_EQ(dialog.Bottom(2)->text(), QStringLiteral("S?"));
    EXPECT_EQ(dialog.Top(2)->text(), QStringLiteral("Ln"));
    EXPECT_EQ(dialog.Bottom(4)->text(), QString());
    // Each bound field accepts at most 50 characters.
    EXPECT_EQ(dialog.Bottom(1)->maxLength(), 50);
    // A set row offers "&Clear", an empty real row "&Set", a string row neither.
    dialog.SelectRow(1);
    EXPECT_FALSE(dialog.SetButton()->isEnabled());
    EXPECT_TRUE(dialog.ClearButton()->isEnabled());
    // Selecting row 12 also switches to the second page, because the row lives there.
    dialog.SelectRow(12);
    EXPECT_EQ(dialog.Pages()->currentIndex(), 1);
    EXPECT_TRUE(dialog.SetButton()->isEnabled());
    dialog.SelectRow(4);
    EXPECT_FALSE(dialog.SetButton()->isEnabled());
    EXPECT_FALSE(dialog.ClearButton()->isEnabled());

    dialog.SelectRow(1);
    // Clear empties the row's fields and makes Set available again. The buffer changes only on
    // accept.
    dialog.ClearButton()->click();
    EXPECT_TRUE(dialog.Bottom(1)->text().isEmpty());
    EXPECT_TRUE(dialog.SetButton()->isEnabled());
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // After accept, the cleared real row is off with its top reset to 0. The untouched category
    // row keeps its code.
    EXPECT_FALSE(buffer.types[1].ranges[1].rangeset);
    EXPECT_EQ(buffer.types[1].ranges[1].trange, 0);
    EXPECT_TRUE(buffer.types[1].ranges[2].rangeset);
    EXPECT_EQ(CodeToText(buffer.types[1].ranges[2].brange), "S?      ");
}

TEST_F(SearchDialogs, SetAsksBottomThenTop) {
    TSearchBuffer buffer = LoadSearchBuffer(net.NodeDef);
    TAttributeSearchDB dialog(net, net.NodeDef.TypeOf(1), buffer.types[1]);
    dialog.Services = services;
    // Reals through the "Real Number Expression" entry, prompted with the attribute's name.
    std::vector<QString> typed{QStringLiteral("2*3"), QStringLiteral("40")};
    std::vector<QString> titles;
    // Each nested dialog is answered with the next typed text, because titles.size() - 1 is the
    // index of the current prompt. The first prompt gets "2*3", which is evaluated and stored as
    // bottom 6, and the second gets "40", which becomes the top.
    run = [&](QDialog& d) {
        titles.push_back(d.windowTitle());
        auto* entry = dynamic_cast<TRealNumberExpressionDB*>(&d);
        EXPECT_NE(entry, nullptr);
        if (entry == nullptr)
            return static_cast<int>(QDialog::Rejected);
        entry->Edit()->setText(typed[titles.size() - 1]);
        entry->accept();
        return entry->result();
    };
    dialog.SelectRow(1);
    EXPECT_TRUE(dialog.SetAction());
    EXPECT_EQ(dialog.Bottom(1)->text(), QStringLiteral("6"));
    EXPECT_EQ(dialog.Top(1)->text(), QStringLiteral("40"));
    // After both answers the row counts as set, so Set is disabled and only Clear remains.
    EXPECT_TRUE(dialog.RowSet(1));
    EXPECT_FALSE(dialog.SetButton()->isEnabled());

    // A category through the "Categorical Variables" entry; a double click on the row does it.
    std::vector<QString> codes{QStringLiteral("M?"), QStringLiteral("Ly")};
    int asks = 0;
    // The category prompt is a "Categorical Variables" dialog whose QLineEdit child is named
    // "Entry". asks counts the prompts, bottom first, so it should reach exactly 2.
    run = [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Categorical Variables"));
        auto* entry = d.findChild<QLineEdit*>(QStringLiteral("Entry"));
        EXPECT_NE(entry, nullptr);
        if (entry == nullptr)
            return static_cast<int>(QDialog::Rejected);
        entry->setText(codes[static_cast<std::size_t>(asks++)]);
        return static_cast<int>(QDialog::Accepted);
    };
    QTest::mouseDClick(dialog.Selector(2), Qt::LeftButton);
    EXPECT_EQ(asks, 2);
    EXPECT_EQ(dialog.Bottom(2)->text(), QStringLiteral("M?"));
    EXPECT_EQ(dialog.Top(2)->text(), QStringLiteral("Ly"));
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    // A valid accept shows no message box.
    EXPECT_TRUE(asked.empty());
    const TRangeBound& real = buffer.types[1].ranges[1];
    EXPECT_TRUE(real.rangeset);
    EXPECT_EQ(real.brange, 6);
    EXPECT_EQ(real.trange, 40);
    // The top code comes back as "Ly" padded with six blanks to eight characters.
    EXPECT_EQ(CodeToText(buffer.types[1].ranges[2].trange), "Ly      ");
}

TEST_F(SearchDialogs, RefusedBoundsKeepTheDialogOpen) {
    struct Case {
        int row;
        const char* bottom;
        const char* top;
        const char* message;
        bool topRed;
    };
    // In each case one row gets a bad bound. topRed tells whether the top field is blamed. In the
    // short code and the unit-bearing real, the bottom is the bad side, so the top stays black.
    const Case cases[] = {
        {2, "S?", "Qy", kCategoryError, true}, // Q is not a code of the first variable
        {2, "X", "Sn", kCategoryError, false}, // too short for two variables
        {2, "Sy", "", kCategoryError, true},   // one side given, the other empty
        {3, "1/1/2000", "soon", kDateError, true}, {1, "12 ft", "5", kRealError, false},
    };
    for (const Case& c : cases) {
        asked.clear();
        // A fresh buffer and dialog for every case keep a refusal from carrying over.
        TSearchBuffer buffer = LoadSearchBuffer(net.NodeDef);
        TAttributeSearchDB dialog(net, net.NodeDef.TypeOf(1), buffer.types[1]);
        dialog.Services = services;
        dialog.Bottom(c.row)->setText(QString::fromLatin1(c.bottom));
        dialog.Top(c.row)->setText(QString::fromLatin1(c.top));
        // A refused accept leaves the dialog open and shows one box captioned " Attributes", with
        // a leading blank. The buffer row stays off.
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << c.bottom;
        ASSERT_FALSE(asked.empty()) << c.bottom;
        EXPECT_EQ(asked.front().caption, QStringLiteral(" Attributes"));
        EXPECT_EQ(asked.front().text, QString::fromLatin1(c.message));
        EXPECT_EQ(IsRed(dialog.Top(c.row)), c.topRed) << c.bottom;
        EXPECT_FALSE(buffer.types[1].ranges[static_cast<std::size_t>(c.row)].rangeset) << c.bottom;
    }
    // Corrected, the same dialog closes: trailing blanks go, the field turns black again.
    TSearchBuffer buffer = LoadSearchBuffer(net.NodeDef);
    TAttributeSearchDB dialog(net, net.NodeDef.TypeOf(1), buffer.types[1]);
    dialog.Services = services;
    dialog.Bottom(4)->setText(QStringLiteral("MAIN  "));
    dialog.Top(4)->setText(QStringLiteral("ST"));
    // The string row is valid, but the bad date still blocks the accept and reddens its top field.
    dialog.Bottom(3)->setText(QStringLiteral("1/1/2000"));
    dialog.Top(3)->setText(QStringLiteral("soon"));
    dialog.accept();
    EXPECT_TRUE(IsRed(dialog.Top(3)));
    dialog.Top(3)->setText(QStringLiteral("12/31/2009"));
    asked.clear();
    // Once the date is corrected, the accept succeeds and the red mark is cleared.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(asked.empty());
    EXPECT_FALSE(IsRed(dialog.Top(3)));
    // Trailing blanks are trimmed from a string bound in both the field and the buffer, so "MAIN
    // " becomes "MAIN".
    EXPECT_EQ(dialog.Bottom(4)->text(), QStringLiteral("MAIN"));
    EXPECT_EQ(buffer.types[1].ranges[4].brangestr, "MAIN");
    EXPECT_TRUE(buffer.types[1].ranges[3].rangeset);
    // The stored top date converts back to the text that was typed.
    EXPECT_EQ(FormatDateText(buffer.types[1].ranges[3].trange, 0), "12/31/2009");
}

// Polygon search: a zone owner "Zone A" with a triangle, "Zone B" with two vertices.
TEST_F(SearchDialogs, PolygonSearchWarnings) {
    // The nodes inserted below take type 2.
    net.InitialNode.NType = 2;
    THashEntry* cell = nullptr;
    // Inserts a node at (x, y) and labels it. cell is the out parameter that InsertNode fills.
    auto node = [&](int x, int y, const char* name) {
        TNode* n = net.Hash.InsertNode(x, y, 0, true, cell);
        n->alabel = name;
        return n;
    };
    TNode* a = node(50, 30, "Zone A");
    TNode* b = node(500, 30, "Zone B");
    for (TNode* owner : {a, b}) {
        // Zone A gets three vertices and a closed triangle. Zone B gets only two, which the search
        // reports as "hasn't a polygon". For Zone A, with x_cent 50, the vertices are (50,0),
        // (150,0) and (50,100).
        const int corners = owner == a ? 3 : 2;
        for (int k = 0; k < corners; ++k) {
            TNode* v = node(owner->x_cent + (k == 1 ? 100 : 0), k == 2 ? 100 : 0, "");
            // Owner and vertex are linked both ways before UpdateRectangle recomputes the owner's
            // bounds from its vertex list.
            owner->MyPolygonList.Add(v);
            v->YourPolygonList.Add(owner);
        }
        owner->UpdateRectangle(net.Hash);
    }
    struct Case {
        const char* owner;
        TPolygonSearchOutcome outcome;
        const char* message; // null: no box
        TNode* node;
    };
    // node is the owner the window should remember. "Zone ?" matches both owners and is expected
    // to yield a, the first match. An empty owner turns the search off without a box.
    const Case cases[] = {
        {"Zone A", TPolygonSearchOutcome::Found, nullptr, a},
        {"Zone B", TPolygonSearchOutcome::NoPolygon, "Found node hasn't a polygon.", nullptr},
        {"Zone C", TPolygonSearchOutcome::NotFound, "Polygon not found.", nullptr},
        {"Zone ?", TPolygonSearchOutcome::Found, nullptr, a}, // the first match
        {"", TPolygonSearchOutcome::Off, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        asked.clear();
        TPolygonSearchDB dialog(net, window);
        dialog.Services = services;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Polygon Search"));
        // The owner field accepts at most 255 characters.
        EXPECT_EQ(dialog.Owner()->maxLength(), 255);
        dialog.Owner()->setText(QString::fromLatin1(c.owner));
        dialog.Links()->setChecked(true);
        dialog.TwoEnds()->setChecked(true);
        // Each accept, whatever the outcome, stores the owner text and the four check boxes in the
        // window settings.
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.Outcome(), c.outcome) << c.owner;
        EXPECT_EQ(window.PolygonSearchNode, c.node) << c.owner;
        EXPECT_EQ(window.PolygonSearchString, c.owner);
        EXPECT_TRUE(window.PolygonSearchbyLink && window.PolygonSearch2Ends);
        EXPECT_FALSE(window.PolygonSearchbyNode || window.PolygonSearchOutside);
        if (c.message == nullptr) {
            EXPECT_TRUE(asked.empty()) << c.owner;
        } else {
            ASSERT_EQ(asked.size(), 1u) << c.owner;
            EXPECT_EQ(asked[0].caption, QStringLiteral("Polygon Search"));
            EXPECT_EQ(asked[0].text, QString::fromLatin1(c.message));
        }
    }
    // The dialog opens with the window's settings.
    window.PolygonSearchString = "Zone A";
    window.PolygonSearchOutside = true;
    // A new dialog reads the window's settings when it is built, so it shows the saved owner and
    // Outside checked, with Nodes unchecked.
    TPolygonSearchDB shown(net, window);
    EXPECT_EQ(shown.Owner()->text(), QStringLiteral("Zone A"));
    EXPECT_TRUE(shown.Outside()->isChecked());
    EXPECT_FALSE(shown.Nodes()->isChecked());
}

// The menu commands on a window: a type switched to NOT hides its nodes, Clear brings them back,
// each marks the network modified and shows the count of what is found.
class SearchCommands : public ::testing::Test {
protected:
    // Builds three nodes at x 0, 100 and 200, of types 1, 1 and 2, and one "Road" link from the
    // first node to the third. Modified is reset afterwards so each test sees only what the
    // commands mark.
    void SetUp() override {
        w = s.window.NewSketchWindow();
        ASSERT_NE(w, nullptr);
        TNetwork& net = w->Network();
        net.NodeDef.TypeOf(1).ename = "Stop";
        net.NodeDef.TypeOf(1).atcount = 1;
        net.NodeDef.TypeOf(1).EnsureAttribute(1).aformat = 'S';
        net.NodeDef.TypeOf(2).ename = "Depot";
        net.NodeDef.ResetStringPosList();
        net.LinkDef.TypeOf(1).ename = "Road";
        THashEntry* cell = nullptr;
        for (int i = 0; i < 3; ++i) {
            // Only the third node is a Depot.
            net.InitialNode.NType = i == 2 ? 2 : 1;
            nodes.push_back(net.Hash.InsertNode(i * 100, 0, 1, true, cell));
        }
        net.InitialLink.LType = 1;
        TLink* l1 = nullptr;
        TLink* l2 = nullptr;
        net.Hash.InsertLink(*nodes[0], *nodes[2], l1, l2, 0, true);
        net.Modified = false;
    }
    QString Status() const { return s.window.HelpLine()->text(); }

    testing::TScriptedWindow s;
    TSketchPadWindow* w = nullptr;
    std::vector<TNode*> nodes;
};

TEST_F(SearchCommands, NotHidesATypeAndClearShowsItAgain) {
    // The hook switches Depot to NOT. The status then counts only the two Stop nodes, while the
    // link is still counted.
    s.window.DialogHook = [](QDialog& dialog) {
        auto* search = dynamic_cast<TEntitySearchDB*>(&dialog);
        EXPECT_NE(search, nullptr);
        if (search == nullptr)
            return static_cast<int>(QDialog::Rejected);
        search->SelectType(2);
        search->ToggleBoolean();
        search->accept();
        return search->result();
    };
    QAction* nodeSearch = s.window.Command("view.search.nodes");
    ASSERT_TRUE(nodeSearch->isEnabled());
    nodeSearch->trigger();
    EXPECT_TRUE(w->Network().NodeDef.TypeOf(2).andor);
    EXPECT_TRUE(w->Network().Modified);
    EXPECT_EQ(Status(), QStringLiteral("Found 2 nodes, 1 link"));

    // Clear keeps the string texts of the ranges.
    w->Network().NodeDef.TypeOf(1).Attribute(1)->brangestr = "MAIN";
    w->Network().Modified = false;
    // Clear turns Depot's andor off again, shows all three nodes and still marks the network
    // modified.
    s.window.Command("view.search.clear")->trigger();
    EXPECT_FALSE(w->Network().NodeDef.TypeOf(2).andor);
    EXPECT_EQ(w->Network().NodeDef.TypeOf(1).Attribute(1)->brangestr, "MAIN");
    EXPECT_TRUE(w->Network().Modified);
    EXPECT_EQ(Status(), QStringLiteral("Found 3 nodes, 1 link"));

    // Cancel changes nothing.
    s.window.DialogHook = [](QDialog&) { return static_cast<int>(QDialog::Rejected); };
    w->Network().Modified = false;
    s.window.Command("view.search.links")->trigger();
    EXPECT_FALSE(w->Network().Modified);
}

TEST_F(SearchCommands, PolygonSearchOnTheMenuWarnsThroughTheWindow) {
    // The polygon search dialog is answered with an owner that matches no node.
    s.window.DialogHook = [](QDialog& dialog) {
        auto* search = dynamic_cast<TPolygonSearchDB*>(&dialog);
        EXPECT_NE(search, nullptr);
        if (search == nullptr)
            return static_cast<int>(QDialog::Rejected);
        search->Owner()->setText(QStringLiteral("Nowhere"));
        search->accept();
        return search->result();
    };
    s.window.Command("view.search.polygon")->trigger();
    // The warning goes through the scripted window's own record. The owner text is still saved in
    // the window settings, and the network is marked modified even though nothing was found.
    ASSERT_EQ(s.asked.size(), 1u);
    EXPECT_EQ(s.asked[0].first, QStringLiteral("Polygon Search"));
    EXPECT_EQ(s.asked[0].second, QStringLiteral("Polygon not found."));
    EXPECT_EQ(w->Settings().PolygonSearchString, "Nowhere");
    EXPECT_TRUE(w->Network().Modified);
}

TEST_F(SearchCommands, NodeSearchDoesNothingWithoutNamedNodeTypes) {
    // Clearing both names leaves no named node type. The node search command then opens no dialog
    // and leaves the network unmodified.
    for (int t = 1; t <= 2; ++t)
        w->Network().NodeDef.TypeOf(t).ename.clear();
    int runs = 0;
    s.window.DialogHook = [&](QDialog&) {
        ++runs;
        return static_cast<int>(QDialog::Accepted);
    };
    s.window.Command("view.search.nodes")->trigger();
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(w->Network().Modified);
}

} // namespace
} // namespace zan
