// The display style dialogs driven headless: each one through OK with a change that survives writing
// and reading the network file, Cancel leaving everything as it was, the pickers nested in the style
// rows, double clicks choosing, and settings out of range opening the dialogs safely.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <tuple>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/DialogServices.h"
#include "app/StyleDialogs.h"
#include "display/Styles.h"
#include "files/NetworkFile.h"
#include "model/Network.h"
#include "model/WindowSettings.h"
#include "render/BitmapStore.h"

namespace zan {
namespace {

// findChild with a failed expectation when the widget is missing; it still returns nullptr, so
// Click and Check skip it and other callers use the result directly.
template <class W> W* Child(QObject& parent, const QString& name) {
    W* w = parent.findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
}

// A missing button is reported once by Child and then ignored instead of clicked.
void Click(QObject& parent, const QString& name) {
    if (auto* b = Child<QAbstractButton>(parent, name))
        b->click();
}

void Check(QObject& parent, const QString& name) {
    if (auto* b = Child<QAbstractButton>(parent, name))
        b->setChecked(true);
}

// Closes the dialog and returns its code, as a real run of the dialog would, for use as an answer.
int Accept(QDialog& d) {
    d.accept();
    return int(QDialog::Accepted);
}

int Reject(QDialog& d) {
    d.reject();
    return int(QDialog::Rejected);
}

// Names type `t` and gives it `count` real attributes named after it: "Stop" with 3 gives Stop1 to
// Stop3, the names the pie slice lists show. atcount is set once the attributes exist, and the
// string position list is reset after the schema changes.
void DefineType(TEntityClass& schema, int t, const char* name, int count) {
    TEntityType& type = schema.Classs[static_cast<std::size_t>(t)];
    type.ename = name;
    for (int i = 1; i <= count; ++i) {
        TAttrib& a = type.EnsureAttribute(i);
        a.atname = std::string(name) + std::to_string(i);
        a.aformat = 'R';
    }
    type.atcount = count;
    schema.ResetStringPosList();
}

// Everything the style dialogs may change, to compare before and after.
struct TStyleState {
    // Copies of every window field the dialogs may write, taken by value so later edits do not
    // reach the snapshot.
    TWidthData wd;
    TDisplaySettings display;
    std::array<std::string, kLayers + 1> layernames;
    std::array<std::int32_t, kLayers + 1> selectedlayers;
    std::int32_t nodeExtent;
    // For each node and link type from 0 to kLastEntityType: shape code, colour index, arrow flag
    // and pie list.
    std::vector<std::tuple<int, int, bool, TPieList>> nodeTypes, linkTypes;

    TStyleState(const TNetwork& net, const TWindowSettings& w)
        : wd(w.wd), display(w.Display), layernames(w.layernames), selectedlayers(w.selectedlayers),
          nodeExtent(w.NodeExtent) {
        for (int t = 0; t <= kLastEntityType; ++t) {
            const TEntityType& n = net.NodeDef.TypeOf(t);
            nodeTypes.emplace_back(n.shape, n.ecolor, n.hasarrow, n.pielist);
            const TEntityType& l = net.LinkDef.TypeOf(t);
            linkTypes.emplace_back(l.shape, l.ecolor, l.hasarrow, l.pielist);
        }
    }
    // The defaulted comparison checks each member in turn, so any change a cancelled dialog left
    // behind fails it.
    bool operator==(const TStyleState&) const = default;
};

// Node types 1 "Stop" (3 attributes) and 2 "Hub" (2); link types 1 "Road" and 2 "Rail". Every
// dialog the services run is answered by the entry of `answers` named like the dialog's class.
class StyleDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        DefineType(net.NodeDef, 1, "Stop", 3);
        DefineType(net.NodeDef, 2, "Hub", 2);
        DefineType(net.LinkDef, 1, "Road", 1);
        DefineType(net.LinkDef, 2, "Rail", 1);
        // The default services are kept and only Run and ChooseColor are replaced, so no dialog or
        // colour picker is ever shown.
        services = DefaultDialogServices(nullptr);
        // Each dialog is counted and its title recorded under its object name, then answered by
        // the matching entry; a dialog with no entry fails the test and is rejected.
        services.Run = [this](QDialog& d) {
            ++runs[d.objectName()];
            titles[d.objectName()] = d.windowTitle();
            const auto it = answers.find(d.objectName());
            EXPECT_NE(it, answers.end()) << "unexpected dialog " << d.objectName().toStdString();
            return it != answers.end() ? it->second(d) : Reject(d);
        };
        // The picker records the sixteen custom colours it was offered and returns chosenColor,
        // which stays unset unless a test sets it.
        services.ChooseColor = [this](const QColor&, const std::array<QColor, 16>& custom,
                                      const QString&) -> std::optional<QColor> {
            offeredCustom = custom;
            return chosenColor;
        };
    }

    // Writes the network with the window's settings and reads both back into `readNet`, `readWindow`.
    void RoundTrip() {
        // Saved at the current file version; the network and window settings are replaced by empty
        // ones before the read, so every value checked afterwards came from the file.
        const std::string path = dir.filePath(QStringLiteral("styles.dta")).toStdString();
        ASSERT_EQ(SaveNetworkFile(path, net, window, kCurrentVersion).code, kFileOK);
        readNet = std::make_unique<TNetwork>();
        readWindow = TWindowSettings{};
        ASSERT_EQ(OpenNetworkFile(path, *readNet, readWindow).code, kFileOK);
    }

    QTemporaryDir dir;
    TNetwork net;
    TWindowSettings window;
    // The bitmaps the dialogs show and list; tests add pictures with Set.
    TBitmapStore bitmaps;
    TDialogServices services;
    // Keyed by the dialog's object name, which is its class name.
    std::map<QString, std::function<int(QDialog&)>> answers;
    std::map<QString, int> runs;
    std::map<QString, QString> titles;
    std::optional<QColor> chosenColor;
    std::array<QColor, 16> offeredCustom;
    std::unique_ptr<TNetwork> readNet;
    TWindowSettings readWindow;
};

TEST_F(StyleDialogs, NodeStylesWriteCodesColoursLegendAndPie) {
    // The nested pickers' answers, used by whichever row is current when its button is clicked.
    answers["TLinkColorsDB"] = [](QDialog& d) {
        Check(d, "Color4");
        return Accept(d);
    };
    answers["TLinkShapesDB"] = [](QDialog& d) {
        Check(d, "Shape3");
        return Accept(d);
    };
    answers["TViewBitmapsDB"] = [](QDialog& d) {
        Child<QSpinBox>(d, "BitmapNumber")->setValue(7);
        return Accept(d);
    };
    answers["TPIeDB"] = [](QDialog& d) {
        Child<QComboBox>(d, "Slice1")->setCurrentIndex(2);
        Child<QComboBox>(d, "SliceColor1")->setCurrentIndex(9);
        Child<QComboBox>(d, "Slice2")->setCurrentIndex(1);
        Child<QSpinBox>(d, "PieSize")->setValue(15);
        return Accept(d);
    };
    // Row1 (Stop) gets colour 4, shape 3 and the legend. On Row0 the pie button is disabled, and
    // the bitmap button stores bitmap 7, shown as "7" in the sample. Row2 (Hub) then gets the pie
    // chart.
    answers["TNodeStylesDB"] = [](QDialog& d) {
        // The rows stop at type 2, the last defined type, and type 0 has no legend box.
        EXPECT_EQ(d.findChild<QWidget*>("Row3"), nullptr); // only the defined types 0..2
        EXPECT_EQ(d.findChild<QWidget*>("Legend0"), nullptr);
        Check(d, "Row1");
        Click(d, "ColorButton");
        Click(d, "ShapeButton");
        Check(d, "Legend1");
        Check(d, "Row0");
        EXPECT_FALSE(Child<QPushButton>(d, "PieButton")->isEnabled());
        Click(d, "BitmapButton");
        EXPECT_EQ(Child<QLabel>(d, "Sample0")->text(), "7");
        Check(d, "Row2");
        Click(d, "PieButton");
        return Accept(d);
    };
    ASSERT_TRUE(RunNodeStyles(services, nullptr, net, window, bitmaps));
    EXPECT_EQ(titles["TNodeStylesDB"], "Node Styles");
    // The node dialog reuses the link colour and shape pickers under node titles.
    EXPECT_EQ(titles["TLinkColorsDB"], "Node Colors");
    EXPECT_EQ(titles["TLinkShapesDB"], "Node Shapes");
    EXPECT_EQ(titles["TViewBitmapsDB"], "View Node Bitmaps");
    // The pie chart title names the type of the current row, Hub.
    EXPECT_EQ(titles["TPIeDB"], "Pie Chart: Hub");

    RoundTrip();
    // Each check runs on the edited network and on the one read back from the file.
    for (const auto& pair : {std::make_pair(&net, &window), std::make_pair(readNet.get(), &readWindow)}) {
        const TNetwork& n = *pair.first;
        const TWindowSettings& w = *pair.second;
        EXPECT_EQ(n.NodeDef.TypeOf(1).shape, 3);
        EXPECT_EQ(n.NodeDef.TypeOf(1).ecolor, 4);
        EXPECT_TRUE(w.wd.nodeentitylegend[1]);
        EXPECT_FALSE(w.wd.nodeentitylegend[2]);
        EXPECT_EQ(n.NodeDef.TypeOf(0).shape, 17);
        EXPECT_EQ(n.NodeDef.TypeOf(2).shape, PieSizeToCode(15));
        // Slice1 at index 2 and Slice2 at index 1 give pie entries 2 and 1; the third slice was
        // never set and stays 0.
        EXPECT_EQ(n.NodeDef.TypeOf(2).pielist[1], 2);
        EXPECT_EQ(n.NodeDef.TypeOf(2).pielist[2], 1);
        EXPECT_EQ(n.NodeDef.TypeOf(2).pielist[3], 0);
        // SliceColor1 at index 9 is kept in the window's pie colour list, not in the type.
        EXPECT_EQ(w.Display.PieColorList[1], 9);
    }
}

TEST_F(StyleDialogs, LinkStylesWriteWidthColourArrowAndLegend) {
    answers["TLinkColorsDB"] = [](QDialog& d) {
        Check(d, "Color0");
        return Accept(d);
    };
    answers["TLinkShapesDB"] = [](QDialog& d) {
        // The link shape picker has no custom shape box.
        EXPECT_EQ(d.findChild<QWidget*>("Custom"), nullptr); // links offer only widths 1..10
        Check(d, "Shape6");
        return Accept(d);
    };
    // Row2 is Rail: width 6, colour 0, an arrow and a legend entry; Road stays as it was.
    answers["TLinkStylesDB"] = [](QDialog& d) {
        EXPECT_EQ(d.findChild<QWidget*>("PieButton"), nullptr);
        Check(d, "Row2");
        Click(d, "ShapeButton");
        Click(d, "ColorButton");
        Check(d, "Arrow2");
        Check(d, "Legend2");
        return Accept(d);
    };
    ASSERT_TRUE(RunLinkStyles(services, nullptr, net, window, bitmaps));
    EXPECT_EQ(titles["TLinkStylesDB"], "Link Styles");
    EXPECT_EQ(titles["TLinkShapesDB"], "Link Shapes");
    RoundTrip();
    for (const auto& pair : {std::make_pair(&net, &window), std::make_pair(readNet.get(), &readWindow)}) {
        const TEntityType& rail = pair.first->LinkDef.TypeOf(2);
        EXPECT_EQ(rail.shape, 6);
        EXPECT_EQ(rail.ecolor, 0);
        EXPECT_TRUE(rail.hasarrow);
        EXPECT_FALSE(pair.first->LinkDef.TypeOf(1).hasarrow);
        EXPECT_TRUE(pair.second->wd.linkentitylegend[2]);
        EXPECT_FALSE(pair.second->wd.linkentitylegend[1]);
    }
}

// Every dialog with changes made and then cancelled, and nested pickers cancelled under OK, leave the
// network's styles and the window's settings as they were.
TEST_F(StyleDialogs, CancelChangesNothing) {
    // Values other than the defaults, so a cancelled dialog that reset them would change the
    // snapshot.
    window.NodeExtent = 6;
    window.Display.customcolors[5] = RGB24(1, 2, 3);
    // A colour is offered, so any colour button whose result was kept despite a cancel would show
    // up.
    chosenColor = QColor(10, 20, 30);
    answers["TLinkColorsDB"] = [](QDialog& d) {
        Check(d, "Color9");
        return Reject(d);
    };
    answers["TLinkShapesDB"] = [](QDialog& d) {
        Check(d, "Shape9");
        return Reject(d);
    };
    answers["TViewBitmapsDB"] = [](QDialog& d) { return Reject(d); };
    answers["TPIeDB"] = [](QDialog& d) {
        Child<QComboBox>(d, "Slice1")->setCurrentIndex(1);
        return Reject(d);
    };
    answers["TFillPatternDB"] = [](QDialog& d) {
        Check(d, "Pattern1");
        return Reject(d);
    };
    answers["TBorderStyleDB"] = [](QDialog& d) {
        Check(d, "Pen9");
        return Reject(d);
    };
    // Selects row 1 and clicks every picker button in it; the pie button only when it exists, as
    // it does in the node dialog.
    const auto rows = [](QDialog& d) {
        Check(d, "Row1");
        Click(d, "ColorButton");
        Click(d, "ShapeButton");
        Click(d, "BitmapButton");
        if (d.findChild<QWidget*>("PieButton") != nullptr)
            Click(d, "PieButton");
    };
    answers["TNodeStylesDB"] = [&](QDialog& d) {
        rows(d);
        Check(d, "Legend2");
        return Reject(d);
    };
    answers["TLinkStylesDB"] = [&](QDialog& d) {
        rows(d);
        Check(d, "Arrow1");
        return Reject(d);
    };
    answers["TShapesDB"] = [](QDialog& d) {
        Check(d, "SizeJumbo");
        Check(d, "ShapeDot");
        Check(d, "LinkArrow3");
        Check(d, "SuppressShapes");
        return Reject(d);
    };
    answers["TPolygonStylesDB"] = [](QDialog& d) {
        Check(d, "Style3");
        Click(d, "FillPatternButton");
        Click(d, "BorderLineButton");
        Click(d, "FillColorButton");
        return Reject(d);
    };
    answers["TPolygonColorsDB"] = [](QDialog& d) {
        Child<QListWidget>(d, "ColorSchemes")->setCurrentRow(4);
        Check(d, "UsePolygonColors");
        return Reject(d);
    };
    answers["TNodePolygonDB"] = [](QDialog& d) {
        Child<QComboBox>(d, "PolygonStyle1")->setCurrentIndex(8);
        return Reject(d);
    };
    answers["TLayerDB"] = [](QDialog& d) {
        Child<QLineEdit>(d, "LayerName1")->setText("Roads");
        Child<QComboBox>(d, "MinZoom1")->setCurrentIndex(0);
        return Reject(d);
    };
    // The snapshot every cancelled dialog must leave unchanged.
    const TStyleState before(net, window);
    const std::vector<std::pair<const char*, std::function<bool()>>> runs_ = {
        {"node styles", [&] { return RunNodeStyles(services, nullptr, net, window, bitmaps); }},
        {"link styles", [&] { return RunLinkStyles(services, nullptr, net, window, bitmaps); }},
        {"shapes", [&] { return RunShapes(services, nullptr, window); }},
        {"polygon styles", [&] { return RunPolygonStyles(services, nullptr, window, bitmaps); }},
        {"palettes", [&] { return RunColorPalettes(services, nullptr, window); }},
        {"node polygons", [&] { return RunNodePolygons(services, nullptr, net, window); }},
        {"layers", [&] { return RunLayers(services, nullptr, window); }},
    };
    // Each run must report false for a cancel and leave the snapshot equal.
    for (const auto& [name, run] : runs_) {
        EXPECT_FALSE(run()) << name;
        EXPECT_TRUE(TStyleState(net, window) == before) << name;
    }
    // The pie picker ran once, from the node dialog only, and the border picker once, from the
    // polygon dialog.
    EXPECT_EQ(runs["TPIeDB"], 1);
    EXPECT_EQ(runs["TBorderStyleDB"], 1);

    // Nested pickers cancelled under an OK of their row dialog change nothing either.
    answers["TNodeStylesDB"] = [&](QDialog& d) {
        rows(d);
        return Accept(d);
    };
    // The fill colour button is left out here, so chosenColor is never taken under this OK.
    answers["TPolygonStylesDB"] = [](QDialog& d) {
        Check(d, "Style3");
        Click(d, "FillPatternButton");
        Click(d, "BorderLineButton");
        return Accept(d);
    };
    EXPECT_TRUE(RunNodeStyles(services, nullptr, net, window, bitmaps));
    EXPECT_TRUE(RunPolygonStyles(services, nullptr, window, bitmaps));
    EXPECT_TRUE(TStyleState(net, window) == before);
}

TEST_F(StyleDialogs, ShapesShowExtraForSixAndWriteBackTheChoices) {
    // An extent of 6 opens the dialog on "Extra", and OK on that choice stores 7.
    window.NodeExtent = 6;
    answers["TShapesDB"] = [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Shapes");
        EXPECT_TRUE(Child<QRadioButton>(d, "SizeExtra")->isChecked());
        EXPECT_EQ(Child<QRadioButton>(d, "SizeExtra")->text(), "E&xtra");
        EXPECT_TRUE(Child<QRadioButton>(d, "ShapeEntity")->isChecked());
        EXPECT_TRUE(Child<QRadioButton>(d, "LinkNormal")->isChecked());
        return Accept(d);
    };
    ASSERT_TRUE(RunShapes(services, nullptr, window));
    EXPECT_EQ(window.NodeExtent, 7);

    // Each choice and the value it stores.
    struct TCase {
        const char* size;
        int extent;
        const char* shape;
        TGlobalShape global;
        const char* end;
        TAEndDotShape aend;
        bool suppress;
    };
    // Each row checks one size, one node shape and one link end together with the suppress box;
    // the size stores the extent shown.
    const TCase cases[] = {
        {"SizeTiny", 2, "ShapeNone", TGlobalShape::nodraw, "LinkBitmap", TAEndDotShape::linkbitmap, true},
        {"SizeJumbo", 10, "ShapePie", TGlobalShape::piegraph, "LinkArrow2", TAEndDotShape::closedarrow,
         false},
        {"SizeMedium", 4, "ShapeBox", TGlobalShape::box, "LinkSmallDot", TAEndDotShape::smalldot, true},
    };
    for (const TCase& c : cases) {
        // The answer captures the row by reference, which holds because RunShapes returns within
        // the same loop pass.
        answers["TShapesDB"] = [&](QDialog& d) {
            Check(d, c.size);
            Check(d, c.shape);
            Check(d, c.end);
            Child<QCheckBox>(d, "SuppressShapes")->setChecked(c.suppress);
            return Accept(d);
        };
        ASSERT_TRUE(RunShapes(services, nullptr, window));
        RoundTrip();
        for (const TWindowSettings* w : {&window, &readWindow}) {
            EXPECT_EQ(w->NodeExtent, c.extent) << c.size;
            EXPECT_EQ(w->wd.GlobalShape, c.global) << c.shape;
            EXPECT_EQ(w->wd.showaend, c.aend) << c.end;
            EXPECT_EQ(w->wd.SuppressShapes, c.suppress);
        }
        // The dialog opens on what was stored.
        answers["TShapesDB"] = [&](QDialog& d) {
            EXPECT_TRUE(Child<QRadioButton>(d, c.size)->isChecked());
            EXPECT_TRUE(Child<QRadioButton>(d, c.shape)->isChecked());
            EXPECT_TRUE(Child<QRadioButton>(d, c.end)->isChecked());
            return Reject(d);
        };
        EXPECT_FALSE(RunShapes(services, nullptr, readWindow));
    }
}

TEST_F(StyleDialogs, PalettesApplyASchemeAndPickSwatches) {
    // Swatch 3 is set to something no scheme gives it, to show whether a scheme was applied.
    window.Display.customcolors[3] = RGB24(9, 8, 7);
    // Opening on "Default" does not apply it: OK keeps the window's swatches.
    answers["TPolygonColorsDB"] = [](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Color Palettes");
        auto* list = Child<QListWidget>(d, "ColorSchemes");
        EXPECT_EQ(list->count(), kColorSchemes);
        EXPECT_EQ(list->currentItem()->text(), "Default");
        // In Qt button text "&&" shows a single ampersand, so the box reads "Use for Links &
        // Nodes".
        EXPECT_EQ(Child<QCheckBox>(d, "UsePolygonColors")->text(), "Use for Links && Nodes");
        return Accept(d);
    };
    ASSERT_TRUE(RunColorPalettes(services, nullptr, window));
    EXPECT_EQ(window.Display.customcolors[3], RGB24(9, 8, 7));

    chosenColor = QColor(200, 100, 50);
    // Grays is selected and then Swatch8 opens the picker; the picked colour goes into custom
    // colour 8.
    answers["TPolygonColorsDB"] = [](QDialog& d) {
        Child<QListWidget>(d, "ColorSchemes")->setCurrentRow(1); // "Grays"
        Click(d, "Swatch8");
        Check(d, "UsePolygonColors");
        return Accept(d);
    };
    ASSERT_TRUE(RunColorPalettes(services, nullptr, window));
    // The picker was preset with the swatches as they were then: the grays.
    EXPECT_EQ(offeredCustom[0], QColor(255, 255, 255));
    EXPECT_EQ(offeredCustom[15], QColor(0, 0, 0));
    RoundTrip();
    const TColorTable standard = StandardColors();
    // The scheme gives 17 entries; slot 9 was not picked and keeps the gray.
    const std::array<TColor24, 17> grays = ColorSchemeSwatches(1);
    for (const TWindowSettings* w : {&window, &readWindow}) {
        EXPECT_TRUE(w->wd.UsePolygonColors);
        // With the palette in use, colour index 1 resolves to white and 16 to black, the ends of
        // the grays.
        EXPECT_EQ(ResolveColor(*w, standard, 1), kWhite);
        EXPECT_EQ(ResolveColor(*w, standard, 16), RGB24(0, 0, 0));
        EXPECT_EQ(w->Display.customcolors[8], RGB24(200, 100, 50));
        EXPECT_EQ(w->Display.customcolors[9], grays[9]);
    }
}

TEST_F(StyleDialogs, PolygonStylesEditColoursPatternAndBorder) {
    window.Display.customcolors[2] = RGB24(11, 22, 33);
    QImage fill(4, 4, QImage::Format_RGB32);
    fill.fill(Qt::green);
    // Fill bitmap 12 exists, so the bitmap list holds "Stock" and this one only.
    bitmaps.Set(TBitmapFamily::fill, 12, fill);
    int choice = 0;
    chosenColor = QColor(255, 0, 0);
    answers["TFillPatternDB"] = [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Fill Pattern");
        auto* list = Child<QComboBox>(d, "Bitmaps");
        EXPECT_EQ(list->itemText(0), "Stock");
        EXPECT_EQ(list->count(), 2); // only the fill bitmap that exists
        if (choice == 0)
            Check(d, "Pattern7"); // vertical
        else
            list->setCurrentIndex(1);
        return Accept(d);
    };
    answers["TBorderStyleDB"] = [](QDialog& d) {
        Check(d, "Pen4");
        return Accept(d);
    };
    // Style5 gets a red fill, the vertical stock pattern (code 3) and Pen4 (style 0, width 4).
    // Style40 then gets fill bitmap 12, stored as code 22, the bitmap number plus 10.
    answers["TPolygonStylesDB"] = [&](QDialog& d) {
        // The styles end at 40.
        EXPECT_EQ(d.findChild<QWidget*>("Style41"), nullptr);
        Check(d, "Style5");
        Click(d, "FillColorButton");
        Click(d, "FillPatternButton");
        Click(d, "BorderLineButton");
        Check(d, "Style40");
        choice = 1;
        Click(d, "FillPatternButton");
        return Accept(d);
    };
    ASSERT_TRUE(RunPolygonStyles(services, nullptr, window, bitmaps));
    // Custom colour 2 was offered at picker position 1: the window's custom colours are counted
    // from 1, the picker's from 0.
    EXPECT_EQ(offeredCustom[1], QColor(11, 22, 33));
    RoundTrip();
    for (const TWindowSettings* w : {&window, &readWindow}) {
        const TPolygonStyle& s = w->Display.polygonstyles[5];
        EXPECT_EQ(s.brushcolor, RGB24(255, 0, 0));
        EXPECT_EQ(s.pencolor, 0);
        EXPECT_EQ(s.brushstyle, 3);
        EXPECT_EQ(s.penstyle, 0);
        EXPECT_EQ(s.penwidth, 4);
        EXPECT_EQ(w->Display.polygonstyles[40].brushstyle, 22);
        // Style 4 was never touched and equals a default style.
        EXPECT_EQ(w->Display.polygonstyles[4], TPolygonStyle{});
    }
}

TEST_F(StyleDialogs, StockPatternsAndPensStoreTheirCodes) {
    // The code each stock pattern radio stores, by position: Pattern2 stores 5 and Pattern7 stores
    // 3.
    const int patternCodes[] = {1, 0, 5, 6, 7, 4, 2, 3, 8};
    for (int i = 0; i < 9; ++i) {
        // Each dialog starts on code 99 and then has one radio checked; opening a second on that
        // radio's code must check it.
        TFillPatternDB d(99, bitmaps);
        Check(d, QString("Pattern%1").arg(i));
        EXPECT_EQ(d.BrushStyle(), patternCodes[i]) << i;
        TFillPatternDB again(patternCodes[i], bitmaps);
        EXPECT_TRUE(Child<QRadioButton>(again, QString("Pattern%1").arg(i))->isChecked());
    }
    // A bitmap code whose bitmap is missing is kept until another pattern is chosen.
    TFillPatternDB missing(15, bitmaps);
    EXPECT_EQ(missing.BrushStyle(), 15);
    Check(missing, "Pattern2");
    EXPECT_EQ(missing.BrushStyle(), 5);
    // Style and width each pen radio stores: Pen0 is style 5 width 1, Pen1 to Pen6 style 0 widths
    // 1 to 6, Pen7 to Pen10 styles 1 to 4 width 1.
    const std::pair<int, int> pens[] = {{5, 1}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5},
                                        {0, 6}, {1, 1}, {2, 1}, {3, 1}, {4, 1}};
    for (int i = 0; i < 11; ++i) {
        TBorderStyleDB d(0, 1);
        Check(d, QString("Pen%1").arg(i));
        EXPECT_EQ(std::make_pair(d.PenStyle(), d.PenWidth()), pens[i]) << i;
        TBorderStyleDB again(pens[i].first, pens[i].second);
        EXPECT_TRUE(Child<QRadioButton>(again, QString("Pen%1").arg(i))->isChecked());
    }
}

TEST_F(StyleDialogs, NodePolygonsStoreTheStyleOfEachDefinedType) {
    answers["TNodePolygonDB"] = [](QDialog& d) {
        // Only types 1 and 2 are defined, so there is no combo for type 3.
        EXPECT_EQ(d.findChild<QWidget*>("PolygonStyle3"), nullptr);
        auto* hub = Child<QComboBox>(d, "PolygonStyle2");
        EXPECT_EQ(hub->count(), kUserPolygonStyles);
        // Index 12 is stored as style 12 for Hub; Stop keeps 0.
        hub->setCurrentIndex(12);
        return Accept(d);
    };
    ASSERT_TRUE(RunNodePolygons(services, nullptr, net, window));
    RoundTrip();
    for (const TWindowSettings* w : {&window, &readWindow}) {
        EXPECT_EQ(w->Display.entitypolygonstyles[2], 12);
        EXPECT_EQ(w->Display.entitypolygonstyles[1], 0);
    }
}

TEST_F(StyleDialogs, LayersOfANewNetworkAndTheirChanges) {
    answers["TLayerDB"] = [](QDialog& d) {
        // A new window names its layers "1" to "9" and "A"; names[i - 1] holds layer i.
        const char* names[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "A"};
        for (int i = 1; i <= kLayers; ++i) {
            EXPECT_EQ(Child<QLineEdit>(d, QString("LayerName%1").arg(i))->text(), names[i - 1]);
            auto* zoom = Child<QComboBox>(d, QString("MinZoom%1").arg(i));
            EXPECT_EQ(zoom->currentText(), "1:72");
            // Each minimum zoom list has 19 entries, "Never" first, and starts on "1:72".
            EXPECT_EQ(zoom->count(), 19);
            EXPECT_EQ(zoom->itemText(0), "Never");
        }
        auto* name = Child<QLineEdit>(d, "LayerName3");
        // The name field keeps at most 30 of the 40 characters typed.
        name->setText(QString(40, QChar('x')));
        EXPECT_EQ(name->text().size(), 30);
        name->setText("Rivers");
        auto* zoom = Child<QComboBox>(d, "MinZoom3");
        // "1:1" is stored as 13 and "Never" as 0; untouched layer 5 keeps 1.
        zoom->setCurrentIndex(zoom->findText("1:1"));
        Child<QComboBox>(d, "MinZoom4")->setCurrentIndex(0);
        return Accept(d);
    };
    ASSERT_TRUE(RunLayers(services, nullptr, window));
    RoundTrip();
    for (const TWindowSettings* w : {&window, &readWindow}) {
        EXPECT_EQ(w->layernames[3], "Rivers");
        EXPECT_EQ(w->selectedlayers[3], 13);
        EXPECT_EQ(w->selectedlayers[4], 0);
        EXPECT_EQ(w->selectedlayers[5], 1);
    }
    // Shown at 1:1, hidden at 1:2.
    window.ZoomState = 13;
    EXPECT_TRUE(LayerVisible(window, 3));
    window.ZoomState = 11;
    EXPECT_FALSE(LayerVisible(window, 3));
}

TEST_F(StyleDialogs, BitmapCodesShowTheirNumberAndBitmapsTheirSize) {
    net.NodeDef.TypeOf(1).shape = 15; // bitmap 5, which does not exist
    QImage picture(20, 12, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    bitmaps.Set(TBitmapFamily::node, 3, picture);
    answers["TNodeStylesDB"] = [](QDialog& d) {
        // A bitmap code whose picture is missing shows its number as text; Sample2 shows a picture
        // and no text.
        EXPECT_EQ(Child<QLabel>(d, "Sample1")->text(), "5");
        EXPECT_TRUE(Child<QLabel>(d, "Sample2")->text().isEmpty());
        EXPECT_FALSE(Child<QLabel>(d, "Sample2")->pixmap().isNull());
        return Reject(d);
    };
    EXPECT_FALSE(RunNodeStyles(services, nullptr, net, window, bitmaps));

    int viewed = 0;
    answers["TViewBitmapsDB"] = [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "View Node Bitmaps");
        auto* view = Child<QLabel>(d, "BitmapView");
        // Bitmap 1 is absent and shows as a 10 by 10 picture; bitmap 3 shows at its own 20 by 12
        // size.
        EXPECT_EQ(view->pixmap().size(), QSize(10, 10)); // bitmap 1 is absent
        Child<QSpinBox>(d, "BitmapNumber")->setValue(3);
        EXPECT_EQ(view->pixmap().size(), QSize(20, 12));
        ++viewed;
        return Accept(d);
    };
    // Called with true the viewer shows node bitmaps, as the title checked above says.
    ViewBitmaps(services, nullptr, bitmaps, true);
    EXPECT_EQ(viewed, 1);
}

// A double click on a row of a picker is the same as OK with that row.
TEST_F(StyleDialogs, DoubleClickOnAPickerRowChoosesIt) {
    const TWindowSettings settings;
    {
        // The first argument true gives the node shape picker, the one with the custom shape box.
        TLinkShapesDB d(true, 1, bitmaps);
        QTest::mouseDClick(Child<QRadioButton>(d, "Shape4"), Qt::LeftButton);
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.Code(), 4);
    }
    {
        TLinkColorsDB d(true, 1, settings);
        QTest::mouseDClick(Child<QRadioButton>(d, "Color12"), Qt::LeftButton);
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.ColorIndex(), 12);
    }
    {
        TFillPatternDB d(1, bitmaps);
        QTest::mouseDClick(Child<QRadioButton>(d, "Pattern6"), Qt::LeftButton);
        EXPECT_EQ(d.result(), QDialog::Accepted);
        // Pattern6 stores code 2, as in the table of stock patterns above.
        EXPECT_EQ(d.BrushStyle(), 2);
    }
    {
        TLinkShapesDB d(true, 1, bitmaps);
        // Typing a custom number checks the custom radio, and the code is the number itself.
        Child<QSpinBox>(d, "CustomNumber")->setValue(42);
        EXPECT_TRUE(Child<QRadioButton>(d, "Custom")->isChecked());
        EXPECT_EQ(d.Code(), 42);
    }
}

TEST_F(StyleDialogs, PiePreviewDrawsTheChosenSlicesOrAWhiteCircle) {
    const TEntityType& stop = net.NodeDef.TypeOf(1);
    TPieColors colors = DefaultPieColors();
    colors[1] = 9; // red
    // With an empty pie list the preview is a white circle.
    TPIeDB d(stop, TPieList{}, colors, 4);
    auto* preview = Child<QLabel>(d, "PiePreview");
    // The pixel at (40, 50) of the preview is taken as its centre.
    const auto centre = [&] { return preview->pixmap().toImage().pixelColor(40, 50); };
    EXPECT_EQ(centre(), QColor(Qt::white));
    // Index 3 picks Stop3 for slice 1, drawn in the colour set for slice 1 above.
    Child<QComboBox>(d, "Slice1")->setCurrentIndex(3);
    EXPECT_EQ(centre(), QColor(255, 0, 0));
    EXPECT_EQ(d.PieList()[1], 3);
    EXPECT_EQ(Child<QComboBox>(d, "Slice1")->currentText(), "Stop3");
}

// Values beyond their tables (from an old file or an expression) open the dialogs on the nearest
// safe choice.
TEST_F(StyleDialogs, OutOfRangeSettingsOpenSafely) {
    TEntityType& stop = net.NodeDef.TypeOf(1);
    stop.ecolor = 99;
    stop.shape = 300;
    stop.pielist[1] = 50; // beyond its 3 attributes
    stop.pielist[2] = 2;
    net.LinkDef.TypeOf(1).ecolor = -4;
    net.LinkDef.TypeOf(1).shape = 77;
    window.Display.PieColorList[1] = 40;
    window.Display.PieColorList[2] = -3;
    window.Display.entitypolygonstyles[1] = 77;
    // A polygon style with out-of-range values, reached through its pattern and border pickers
    // below.
    window.Display.polygonstyles[0] = TPolygonStyle{0, 9, 50, 0, 300};
    window.selectedlayers[2] = 99;
    window.NodeExtent = 1000;

    std::map<QString, int> shownColor;
    answers["TLinkColorsDB"] = [&](QDialog& d) {
        shownColor[d.windowTitle()] = static_cast<TLinkColorsDB&>(d).ColorIndex();
        return Reject(d);
    };
    answers["TLinkShapesDB"] = [](QDialog& d) { return Reject(d); };
    answers["TPIeDB"] = [](QDialog& d) {
        // Slice 1's attribute 50 is beyond Stop's three and shows as "None"; slice colours 40 and
        // -3 both open on index 0.
        EXPECT_EQ(Child<QComboBox>(d, "Slice1")->currentText(), "None");
        EXPECT_EQ(Child<QComboBox>(d, "Slice2")->currentIndex(), 2);
        EXPECT_EQ(Child<QComboBox>(d, "SliceColor1")->currentIndex(), 0);
        EXPECT_EQ(Child<QComboBox>(d, "SliceColor2")->currentIndex(), 0);
        return Reject(d);
    };
    const auto rows = [](QDialog& d) {
        Check(d, "Row1");
        Click(d, "ColorButton");
        Click(d, "ShapeButton");
        if (d.findChild<QWidget*>("PieButton") != nullptr)
            Click(d, "PieButton");
        return Accept(d);
    };
    answers["TNodeStylesDB"] = rows;
    answers["TLinkStylesDB"] = rows;
    EXPECT_TRUE(RunNodeStyles(services, nullptr, net, window, bitmaps));
    EXPECT_TRUE(RunLinkStyles(services, nullptr, net, window, bitmaps));
    // Node colour 99 opens the picker on 1, link colour -4 on 0.
    EXPECT_EQ(shownColor["Node Colors"], 1);
    EXPECT_EQ(shownColor["Link Colors"], 0);

    answers["TNodePolygonDB"] = [](QDialog& d) {
        // Node polygon style 77 opens on index 40.
        EXPECT_EQ(Child<QComboBox>(d, "PolygonStyle1")->currentIndex(), 40);
        return Reject(d);
    };
    EXPECT_FALSE(RunNodePolygons(services, nullptr, net, window));
    answers["TFillPatternDB"] = [](QDialog& d) { return Reject(d); };
    answers["TBorderStyleDB"] = [](QDialog& d) { return Reject(d); };
    answers["TPolygonStylesDB"] = [](QDialog& d) {
        Click(d, "FillPatternButton");
        Click(d, "BorderLineButton");
        return Reject(d);
    };
    EXPECT_FALSE(RunPolygonStyles(services, nullptr, window, bitmaps));
    answers["TLayerDB"] = [](QDialog& d) {
        // Layer 2's minimum zoom of 99 opens on "6:1".
        EXPECT_EQ(Child<QComboBox>(d, "MinZoom2")->currentText(), "6:1");
        return Reject(d);
    };
    EXPECT_FALSE(RunLayers(services, nullptr, window));
    answers["TShapesDB"] = [](QDialog& d) {
        // An extent of 1000 opens on "Jumbo", the size that stores the largest extent, 10.
        EXPECT_TRUE(Child<QRadioButton>(d, "SizeJumbo")->isChecked());
        return Reject(d);
    };
    EXPECT_FALSE(RunShapes(services, nullptr, window));
}

} // namespace
} // namespace zan
