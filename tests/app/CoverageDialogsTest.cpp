// "Polygon Coverage" and "Overlay Area" driven headless: the lists of each node type and their change
// rules, OK storing and Cancel not, the names dialog, runs with "&Go" disabled meanwhile, a stopped
// run writing nothing, the counted points drawn on the sketch window until it is refreshed, the
// overlay's scale entry and result, and "Close" during a scan.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SketchWindowTest.h"
#include "app/CoverageDialogs.h"
#include "display/Styles.h"
#include "editing/EditResult.h"
#include "editing/PolygonOperations.h"
#include "geometry/Viewport.h"
#include "model/Network.h"

namespace zan {
namespace {

// Zones of type "Zone" (attributes Pop real, Label string, Share real, Flag integer) whose polygons
// run through corner nodes of type "Corner".
class Coverage : public SketchWindowTest {
protected:
    // Sets up node type 1 "Zone" with four attributes in formats R, S, R, I, and type 2 "Corner".
    // The dialog's lists are built from these attributes.
    void SetUp() override {
        SketchWindowTest::SetUp();
        TNetwork& net = w->Network();
        TEntityType& zone = net.NodeDef.TypeOf(1);
        zone.ename = "Zone";
        // atcount is set to 4, matching the four attributes EnsureAttribute fills below.
        zone.atcount = 4;
        const char* names[] = {"Pop", "Label", "Share", "Flag"};
        const char formats[] = {'R', 'S', 'R', 'I'};
        // Attributes are numbered from 1, so attribute i takes names[i - 1] and formats[i - 1].
        for (int i = 1; i <= 4; ++i) {
            zone.EnsureAttribute(i).atname = names[i - 1];
            zone.EnsureAttribute(i).aformat = formats[i - 1];
        }
        net.NodeDef.TypeOf(2).ename = "Corner";
        // The dialog's area entry is labelled with this unit, giving "Area in Sq Miles".
        w->Settings().Geo.ScaleString = "Miles";
    }

    // Inserts one node through the hash and names and layers it. InsertNode takes no type
    // argument, so the type is set on InitialNode first. Type 1 passes 4 where other types pass 0,
    // the same as the Zone attribute count.
    TNode* Node(std::int32_t x, std::int32_t y, std::uint8_t type, const char* name = "",
                std::uint8_t layer = 1) {
        TNetwork& net = w->Network();
        net.InitialNode.NType = type;
        THashEntry* cell = nullptr;
        TNode* n = net.Hash.InsertNode(x, y, type == 1 ? 4 : 0, true, cell);
        EXPECT_NE(n, nullptr);
        n->alabel = name;
        n->Layer = layer;
        return n;
    }
    // A node named `name` owning the square (x0, y0)-(x1, y1), at its centre.
    TNode* Square(const char* name, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                  std::uint8_t type = 1, std::uint8_t layer = 1) {
        // The owner sits at the integer centre, e.g. (0 + 10) / 2 = 5. Its corners go in as
        // polygon vertices 0 to 3, walking around the square.
        TNode* owner = Node((x0 + x1) / 2, (y0 + y1) / 2, type, name, layer);
        const TPoint corners[] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        std::int32_t at = 0;
        for (const TPoint& c : corners) {
            TEditResult result;
            // Each corner is a fresh type-2 node on the owner's layer.
            EXPECT_TRUE(InsertPolygonVertex(w->Network(), w->Settings(), *owner,
                                            *Node(c.x, c.y, 2, "", layer), at++, result));
        }
        return owner;
    }
    // Collects the item texts in order, so a whole list can be compared at once.
    static QStringList Texts(const QComboBox& list) {
        QStringList texts;
        for (int i = 0; i < list.count(); ++i)
            texts << list.itemText(i);
        return texts;
    }
};

TEST_F(Coverage, RowsFollowTheSchemaAndTheChangeRules) {
    TPolygonCoverageDB dialog(w->Network(), w->Settings());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Polygon Coverage"));
    // Two types have names here, and the test expects that many rows. Rows 3 to 10 must be hidden.
    EXPECT_EQ(dialog.NumberEntities(), 2);
    for (int t = 1; t <= 10; ++t) {
        EXPECT_EQ(dialog.Input(t)->isHidden(), t > 2) << t;
        EXPECT_EQ(dialog.TypeName(t)->isHidden(), t > 2) << t;
    }
    EXPECT_EQ(dialog.TypeName(1)->text(), QStringLiteral("Zone"));
    // The input list has eleven entries: "None", the four attributes, two node size expressions,
    // the area in the set unit, and three counts. The output list offers only "None" and the
    // attributes.
    EXPECT_EQ(Texts(*dialog.Input(1)),
              (QStringList{"None", "Pop", "Label", "Share", "Flag", "Node Size Expression 1",
                           "Node Size Expression 2", "Area in Sq Miles", "Number Touched", "Number Majority",
                           "Number Whole"}));
    EXPECT_EQ(Texts(*dialog.Output(1)), (QStringList{"None", "Pop", "Label", "Share", "Flag"}));
    EXPECT_EQ(dialog.Status(), QStringLiteral("Just one element has been entered."));
    // While the input is "None" the output list stays disabled.
    EXPECT_FALSE(dialog.Output(1)->isEnabled());

    // Each step: which list, the position chosen, then the input and output shown and whether the
    // output list is enabled.
    struct Step {
        bool input;
        int position;
        int input_after, output_after;
        bool output_enabled;
    };
    // Steps run in order on the same dialog, so each one starts from the state the previous one
    // left. Label (position 2, a string) is refused on both lists.
    const Step steps[] = {
        {true, 2, 0, 0, false}, // a string attribute goes back to "None"
        {true, 1, 1, 0, true},  // a real one stays; the output list comes on
        {false, 2, 1, 0, true}, // a string output goes back to "None"
        {false, 4, 1, 4, true}, // an integer output stays
        {true, 9, 9, 4, true},  // "Number Touched"
        {true, 0, 0, 0, false}, // "None" clears and disables the output
    };
    for (const Step& step : steps) {
        (step.input ? dialog.Input(1) : dialog.Output(1))->setCurrentIndex(step.position);
        EXPECT_EQ(dialog.Input(1)->currentIndex(), step.input_after) << step.position;
        EXPECT_EQ(dialog.Output(1)->currentIndex(), step.output_after) << step.position;
        EXPECT_EQ(dialog.Output(1)->isEnabled(), step.output_enabled) << step.position;
    }
    // The buffer radius is for the four buffer kinds only.
    for (int kind = 0; kind < kCoverageKinds; ++kind) {
        // Kind 0 is the plain polygon. The others buffer, so the radius is enabled only for them.
        dialog.KindButton(kind)->setChecked(true);
        EXPECT_EQ(dialog.Radius()->isEnabled(), kind != 0) << kind;
    }
}

TEST_F(Coverage, OkStoresTheControlsAndCancelNothing) {
    TWindowSettings& settings = w->Settings();
    // Row t's input is stored at index t and its output at index 10 + t. So [1] = 1 selects Pop on
    // Input(1), and [11] = 3 selects Share on Output(1).
    settings.Coverage.PolygonCoverageList[1] = 1;
    settings.Coverage.PolygonCoverageList[11] = 3;
    settings.Coverage.PolygonBuffer = 40;
    settings.Coverage.BufferType = 2;
    settings.Coverage.OnlyIntersectingBuffers = true;
    // The empty middle name is dropped: the name box shows "Big" and Names() holds "Big" and
    // "Other".
    settings.Display.CoverageNameList = {"Big", "", "Other"};
    // Snapshot for the comparison after Cancel.
    const TCoverageSettings before = settings.Coverage;
    w->Network().Modified = false;

    // The same edits serve both dialogs, so Cancel and OK differ only in how the dialog ends.
    auto edit = [](TPolygonCoverageDB& dialog) {
        dialog.NameBox()->setText(QStringLiteral("Huge"));
        dialog.KindButton(3)->setChecked(true);
        dialog.Radius()->setValue(77);
        dialog.Intersection()->setChecked(false);
        dialog.Input(1)->setCurrentIndex(10); // "Number Whole"
        dialog.Output(1)->setCurrentIndex(4); // Flag
    };
    {
        TPolygonCoverageDB dialog(w->Network(), settings);
        EXPECT_EQ(dialog.NameBox()->text(), QStringLiteral("Big"));
        EXPECT_EQ(dialog.Names(), (std::vector<std::string>{"Big", "Other"}));
        EXPECT_EQ(dialog.Status(), QStringLiteral("Multiple elements have been entered."));
        EXPECT_TRUE(dialog.KindButton(2)->isChecked());
        EXPECT_EQ(dialog.Radius()->value(), 40);
        EXPECT_TRUE(dialog.Intersection()->isChecked());
        EXPECT_EQ(dialog.Input(1)->currentIndex(), 1);
        EXPECT_EQ(dialog.Output(1)->currentIndex(), 3);
        edit(dialog);
        // Cancel must leave the settings, the names and the network's Modified flag untouched.
        dialog.reject();
    }
    EXPECT_EQ(settings.Coverage, before);
    EXPECT_EQ(settings.Display.CoverageNameList, (std::vector<std::string>{"Big", "", "Other"}));
    EXPECT_FALSE(w->Network().Modified);
    {
        TPolygonCoverageDB dialog(w->Network(), settings);
        edit(dialog);
        // OK stores every control. The name box replaces the first name and the empty entry
        // disappears, giving "Huge", "Other".
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(settings.Coverage.BufferType, 3);
    EXPECT_EQ(settings.Coverage.PolygonBuffer, 77);
    EXPECT_FALSE(settings.Coverage.OnlyIntersectingBuffers);
    EXPECT_EQ(settings.Coverage.PolygonCoverageList[1], 10);
    EXPECT_EQ(settings.Coverage.PolygonCoverageList[11], 4);
    EXPECT_EQ(settings.Display.CoverageNameList, (std::vector<std::string>{"Huge", "Other"}));
    EXPECT_TRUE(w->Network().Modified); // the names are saved with the network

    // OK with the names as they were leaves the network unmodified.
    w->Network().Modified = false;
    {
        // Only the buffer kind changes. The kind lives in the settings, not the network, so
        // Modified stays false.
        TPolygonCoverageDB dialog(w->Network(), settings);
        dialog.KindButton(4)->setChecked(true);
        dialog.accept();
    }
    EXPECT_EQ(settings.Coverage.BufferType, 4);
    EXPECT_FALSE(w->Network().Modified);
}

// Double-clicking the name box opens the names dialog. Its title depends on the buffer kind
// checked.
TEST_F(Coverage, DoubleClickEditsTheAdditionalNames) {
    w->Settings().Display.CoverageNameList = {"Big", "Other"};
    const struct {
        int kind;
        const char* title;
    } kinds[] = {
        {0, "Additional Nodes with Polygons"}, {1, "Additional Nodes"}, {3, "Additional Links or Chains"}};
    for (const auto& k : kinds) {
        TPolygonCoverageDB dialog(w->Network(), w->Settings());
        dialog.KindButton(k.kind)->setChecked(true);
        QString title, shown;
        // Services.Run stands in for running the names dialog, returning the result code in place
        // of the user. The hook finds the text box by its object name "MoreNames", records what it
        // shows and types new lines.
        dialog.Services.Run = [&](QDialog& names) {
            title = names.windowTitle();
            auto* text = names.findChild<QPlainTextEdit*>(QStringLiteral("MoreNames"));
            EXPECT_NE(text, nullptr);
            if (text == nullptr)
                return int(QDialog::Rejected);
            shown = text->toPlainText();
            // The blank line and the trailing newline are dropped. The first line goes to the name
            // box and the rest become further names.
            text->setPlainText(QStringLiteral("First\n\nSecond\nThird\n"));
            return int(QDialog::Accepted);
        };
        QTest::mouseDClick(dialog.NameBox(), Qt::LeftButton);
        EXPECT_EQ(title, QString::fromLatin1(k.title));
        // The current names are shown one per line, with no trailing newline.
        EXPECT_EQ(shown, QStringLiteral("Big\nOther"));
        EXPECT_EQ(dialog.NameBox()->text(), QStringLiteral("First"));
        EXPECT_EQ(dialog.Names(), (std::vector<std::string>{"First", "Second", "Third"}));
        EXPECT_EQ(dialog.Status(), QStringLiteral("Multiple elements have been entered."));

        // Cancel keeps the names; one line is one element.
        dialog.Services.Run = [](QDialog&) { return int(QDialog::Rejected); };
        // EditMoreNames reports false on Cancel and keeps the three names.
        EXPECT_FALSE(dialog.EditMoreNames());
        EXPECT_EQ(dialog.Names().size(), 3u);
        dialog.Services.Run = [](QDialog& names) {
            names.findChild<QPlainTextEdit*>(QStringLiteral("MoreNames"))
                ->setPlainText(QStringLiteral("Only"));
            return int(QDialog::Accepted);
        };
        EXPECT_TRUE(dialog.EditMoreNames());
        EXPECT_EQ(dialog.Names(), (std::vector<std::string>{"Only"}));
        EXPECT_EQ(dialog.Status(), QStringLiteral("Just one element has been entered."));
    }
}

// A 10 x 10 zone with Pop 50 under a larger covering square named "Big" (covered whole), and a zone
// of Pop 20 away from it.
class CoverageRun : public Coverage {
protected:
    // Zone A (0..10, Pop 50) lies inside "Big" (-5..17) and Zone B (100..110, Pop 20) lies outside
    // it. "Big" is a Corner node, so it has no row of its own. "Lonely" has a name but no polygon.
    // Modified is reset so tests see only the run's own changes.
    void SetUp() override {
        Coverage::SetUp();
        zone = Square("Zone A", 0, 0, 10, 10);
        // NValue[0] holds Pop, the first attribute; NValue[2] holds Share, where the runs write.
        zone->NValue[0] = 50;
        second = Square("Zone B", 100, 0, 110, 10);
        second->NValue[0] = 20;
        Square("Big", -5, -5, 17, 17, 2);
        Node(200, 200, 2, "Lonely"); // a named node without a polygon
        w->Network().Modified = false;
    }
    // Input Pop, output Share, the main name `name`.
    void Choose(TPolygonCoverageDB& dialog, const char* name) {
        dialog.NameBox()->setText(QString::fromLatin1(name));
        dialog.Input(1)->setCurrentIndex(1);
        dialog.Output(1)->setCurrentIndex(3);
    }
    TNode* zone = nullptr;
    TNode* second = nullptr;
};

TEST_F(CoverageRun, GoRunsWithTheControlsAndStoresNothing) {
    // A full copy, to show afterwards that Go stored none of the dialog's controls.
    const TWindowSettings before = w->Settings();
    TPolygonCoverageDB dialog(w->Network(), w->Settings());
    Choose(dialog, "Big");
    std::vector<bool> running;
    dialog.Running = [&](bool r) { running.push_back(r); };
    int changed = 0;
    dialog.NetworkChanged = [&] { ++changed; };
    std::int64_t points = 0;
    bool goEnabledInRun = false, stopDisabledInRun = false;
    int nested = 0;
    // Draw gets a row and an inclusive span x0..x1, hence x1 - x0 + 1 points. Zone A spans 0..10
    // on both axes, giving 11 × 11 = 121. The hook also records whether Go was ever enabled or
    // Stop ever disabled during the run.
    dialog.Draw = [&](std::int32_t, std::int32_t x0, std::int32_t x1) {
        points += x1 - x0 + 1;
        goEnabledInRun = goEnabledInRun || dialog.GoButton()->isEnabled();
        stopDisabledInRun = stopDisabledInRun || !dialog.StopButton()->isEnabled();
    };
    std::vector<QString> statuses;
    // Events is called while the run polls. Each call tries a nested Go. nested equalling the
    // number of calls shows every nested Go was refused with noName.
    dialog.Events = [&] {
        statuses.push_back(dialog.Status());
        // A second "&Go" from inside the run does nothing.
        if (dialog.Go().outcome == TCoverageOutcome::noName)
            ++nested;
    };
    // total is Zone A's whole Pop of 50. written is 2 because Zone B is also written, with 0.
    const TCoverageResult result = dialog.Go();
    EXPECT_EQ(result.outcome, TCoverageOutcome::done);
    EXPECT_DOUBLE_EQ(result.total, 50);
    EXPECT_EQ(result.written, 2);
    EXPECT_EQ(points, 121); // every point of the covered zone counts
    EXPECT_FALSE(goEnabledInRun);
    EXPECT_FALSE(stopDisabledInRun);
    ASSERT_FALSE(statuses.empty());
    EXPECT_TRUE(statuses.front().startsWith(QStringLiteral("Working... "))) << statuses.front().toStdString();
    EXPECT_EQ(nested, static_cast<int>(statuses.size()));
    // Running is told true once at the start and false once at the end.
    EXPECT_EQ(running, (std::vector<bool>{true, false}));
    EXPECT_EQ(dialog.Status(), QStringLiteral("50"));
    EXPECT_TRUE(dialog.GoButton()->isEnabled());
    EXPECT_DOUBLE_EQ(zone->NValue[2], 50);
    EXPECT_DOUBLE_EQ(second->NValue[2], 0); // outside the coverage
    // NetworkChanged fires exactly once, after a completed run.
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(w->Network().Modified);
    // Nothing of the dialog was stored.
    EXPECT_EQ(w->Settings().Coverage, before.Coverage);
    EXPECT_EQ(w->Settings().Display.CoverageNameList, before.Display.CoverageNameList);
}

TEST_F(CoverageRun, StopLeavesNothingWritten) {
    TPolygonCoverageDB dialog(w->Network(), w->Settings());
    Choose(dialog, "Big");
    int changed = 0;
    dialog.NetworkChanged = [&] { ++changed; };
    // The first poll presses Stop. The run must then end with no value written, no change reported
    // and both buttons restored.
    dialog.Events = [&] { dialog.StopButton()->click(); };
    const TCoverageResult result = dialog.Go();
    EXPECT_EQ(result.outcome, TCoverageOutcome::stopped);
    EXPECT_EQ(dialog.Status(), QStringLiteral("Inactive"));
    EXPECT_DOUBLE_EQ(zone->NValue[2], 0);
    EXPECT_DOUBLE_EQ(second->NValue[2], 0);
    EXPECT_EQ(changed, 0);
    EXPECT_FALSE(w->Network().Modified);
    EXPECT_TRUE(dialog.GoButton()->isEnabled());
    EXPECT_FALSE(dialog.StopButton()->isEnabled());
}

// Kind 0 looks for a polygon, kind 1 for a node to buffer, kinds 2 and 4 for a link buffer.
// "Lonely" exists but owns no polygon, so it reads as not found too. With an empty name Running is
// never called.
TEST_F(CoverageRun, MissingElementsAreReported) {
    const struct {
        int kind;
        const char* name;
        const char* status;
    } cases[] = {
        {0, "Nobody", "Polygon not found"},
        {0, "Lonely", "Polygon not found"},
        {1, "Nobody", "Node for buffering not found"},
        {2, "Nobody", "Link buffer not found"},
        {4, "Nobody", "Link buffer not found"},
        {0, "", "Working..."}, // no name: nothing is computed
    };
    for (const auto& c : cases) {
        TPolygonCoverageDB dialog(w->Network(), w->Settings());
        Choose(dialog, c.name);
        dialog.KindButton(c.kind)->setChecked(true);
        int runs = 0;
        dialog.Running = [&](bool r) { runs += r ? 1 : 0; };
        dialog.Go();
        EXPECT_EQ(dialog.Status(), QString::fromLatin1(c.status)) << c.kind << " " << c.name;
        // runs counts only Running(true), so it is 1 when a name was given and 0 otherwise.
        EXPECT_EQ(runs, *c.name != '\0' ? 1 : 0) << c.name;
        EXPECT_DOUBLE_EQ(zone->NValue[2], 0);
    }
    EXPECT_FALSE(w->Network().Modified);
}

TEST_F(Coverage, DrawnPointsStayUntilTheWindowIsRefreshed) {
    const TColor24 c = StandardColors()[20];
    const QRgb colour = qRgb(RedOf(c), GreenOf(c), BlueOf(c));
    ASSERT_EQ(w->Settings().ViewportFactor(), 1.0);
    const QPoint at = Pixel(40, 30);
    // Row 30, x 40..49 is 10 points; row 31, x 40 is 1 more. The redraw of 45..47 overlaps the
    // first span, so 11 distinct pixels are expected.
    w->DrawCoverageSpan(30, 40, 49);
    w->DrawCoverageSpan(31, 40, 40);
    w->DrawCoverageSpan(30, 45, 47); // drawn again
    const QImage& marks = w->CoverageMarks();
    ASSERT_FALSE(marks.isNull());
    int drawn = 0;
    for (int y = 0; y < marks.height(); ++y) {
        for (int x = 0; x < marks.width(); ++x)
            drawn += qAlpha(marks.pixel(x, y)) != 0 ? 1 : 0;
    }
    EXPECT_EQ(drawn, 11);
    for (int dx = 0; dx < 10; ++dx)
        EXPECT_EQ(marks.pixel(at + QPoint(dx, 0)), colour) << dx;
    // The single point of row 31 is expected one pixel below `at`.
    EXPECT_EQ(marks.pixel(at + QPoint(0, 1)), colour);

    // The repaint the drawing asks for shows them over the picture.
    QApplication::processEvents();
    w->viewport()->repaint();
    EXPECT_EQ(w->viewport()->grab().toImage().pixel(at + QPoint(3, 0)), colour);
    EXPECT_NE(w->Picture().pixel(at + QPoint(3, 0)), colour);

    // RefreshNetwork discards the marks image, and the next repaint no longer shows the colour.
    w->RefreshNetwork();
    EXPECT_TRUE(w->CoverageMarks().isNull());
    w->viewport()->repaint();
    EXPECT_NE(w->viewport()->grab().toImage().pixel(at + QPoint(3, 0)), colour);
}

TEST_F(Coverage, MenuCommandOpensTheDialogsAndKeepsWindowsOpenDuringARun) {
    std::vector<QString> titles;
    // DialogHook stands in for showing each dialog. Inside it, Running(true) must set main.Busy
    // and Running(false) must clear it again. Returning Rejected stores nothing.
    main.DialogHook = [&](QDialog& dialog) {
        titles.push_back(dialog.windowTitle());
        if (auto* coverage = dynamic_cast<TPolygonCoverageDB*>(&dialog)) {
            EXPECT_FALSE(main.Busy);
            coverage->Running(true);
            EXPECT_TRUE(main.Busy);
            coverage->Running(false);
            EXPECT_FALSE(main.Busy);
        }
        if (auto* overlay = dynamic_cast<TOverlayAreaDB*>(&dialog)) {
            overlay->Running(true);
            EXPECT_TRUE(main.Busy);
            overlay->Running(false);
        }
        return int(QDialog::Rejected);
    };
    main.Command("tools.coverage")->trigger();
    main.Command("tools.overlay")->trigger();
    // Titles arrive in trigger order, and Busy is clear once both dialogs are gone.
    EXPECT_EQ(titles, (std::vector<QString>{"Polygon Coverage", "Overlay Area"}));
    EXPECT_FALSE(main.Busy);
}

// ---- Overlay Area ----

// Two 10 x 10 squares overlapping in a 5 x 10 strip, on layers 1 and 2, the only layers shown.
class Overlay : public Coverage {
protected:
    // "Left" (0..10) on layer 1 and "Right" (5..15) on layer 2 overlap in a 5 × 10 strip, 50
    // square units. selectedlayers is indexed by layer number, and layers 3 to kLayers are
    // switched off.
    void SetUp() override {
        Coverage::SetUp();
        Square("Left", 0, 0, 10, 10, 1, 1);
        Square("Right", 5, 0, 15, 10, 1, 2);
        for (int layer = 3; layer <= kLayers; ++layer)
            w->Settings().selectedlayers[static_cast<std::size_t>(layer)] = 0;
        w->Network().Modified = false;
    }
};

// Before each case NetworkScale is 4 and the entry shows "4". An entry that is not a positive
// number resets to "1.0" and a scale of 1, giving area 50. Scale "2" is stored in the settings and
// gives 50 / 2² = 12.5.
TEST_F(Overlay, MeasuresTheCommonAreaAndTakesTheScale) {
    const struct {
        const char* entry;
        const char* shown_after;
        double scale;
        const char* status;
    } cases[] = {
        {"abc", "1.0", 1, "Area = 50 Square Units"},
        {"-3", "1.0", 1, "Area = 50 Square Units"},
        {"0", "1.0", 1, "Area = 50 Square Units"},
        {"2", "2", 2, "Area = 12.5 Square Units"},
    };
    for (const auto& c : cases) {
        w->Settings().NetworkScale = 4;
        TOverlayAreaDB dialog(w->Network(), w->Settings());
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Overlay Area"));
        EXPECT_EQ(dialog.Scale()->text(), QStringLiteral("4"));
        EXPECT_EQ(dialog.Status(), QStringLiteral("Inactive"));
        EXPECT_TRUE(dialog.GoButton()->isDefault());
        dialog.Scale()->setText(QString::fromLatin1(c.entry));
        std::vector<QString> scanning;
        // Polled is called during the scan. Go must be disabled there, and a nested Go must return
        // false.
        dialog.Polled = [&](std::int32_t) {
            EXPECT_FALSE(dialog.GoButton()->isEnabled());
            EXPECT_FALSE(dialog.Go()); // no second scan inside the first
        };
        dialog.Events = [&] { scanning.push_back(dialog.Status()); };
        EXPECT_TRUE(dialog.Go()) << c.entry;
        EXPECT_EQ(dialog.Scale()->text(), QString::fromLatin1(c.shown_after)) << c.entry;
        EXPECT_DOUBLE_EQ(w->Settings().NetworkScale, c.scale) << c.entry;
        EXPECT_EQ(dialog.Status(), QString::fromLatin1(c.status)) << c.entry;
        ASSERT_FALSE(scanning.empty());
        // The first status shows the scan starting at x = 0.
        EXPECT_EQ(scanning.front(), QStringLiteral("Scanning, x = 0"));
        EXPECT_TRUE(dialog.GoButton()->isEnabled());
    }
    // Measuring the overlap never marks the network modified.
    EXPECT_FALSE(w->Network().Modified);
}

TEST_F(Overlay, ClosingDuringAScanStopsItWithoutAResult) {
    for (const bool byButton : {true, false}) {
        w->Settings().NetworkScale = 4;
        TOverlayAreaDB dialog(w->Network(), w->Settings());
        dialog.show();
        dialog.Scale()->setText(QStringLiteral("2"));
        int polls = 0;
        // The first poll closes the dialog, either by its Close button or by close(). polls
        // staying at 1 shows the scan stops at once. Go returns false, the new scale is not
        // stored, the entry keeps "2", and the dialog ends hidden and Rejected.
        dialog.Polled = [&](std::int32_t) {
            if (++polls == 1) {
                if (byButton)
                    dialog.CloseButton()->click();
                else
                    dialog.close();
            }
        };
        EXPECT_FALSE(dialog.Go());
        EXPECT_EQ(polls, 1) << byButton;
        EXPECT_EQ(dialog.Status(), QStringLiteral("Inactive"));
        EXPECT_DOUBLE_EQ(w->Settings().NetworkScale, 4);
        EXPECT_EQ(dialog.Scale()->text(), QStringLiteral("2"));
        EXPECT_FALSE(dialog.isVisible()) << byButton;
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
}

} // namespace
} // namespace zan
