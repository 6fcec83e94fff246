// The label dialogs driven headless: "Entity Labels" with its nested "Select Label" and "Label Font",
// "Label Font" on its own and "Labels Format" with the font picker. Every change made through OK is
// written to a network file and read back; Cancel leaves the window's labels alone; settings a file
// or an older window left out of range open at something valid.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/LabelDialogs.h"
#include "display/Labels.h"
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

// Turns an int index into std::size_t so int counters can index the label arrays.
std::size_t At(int i) {
    return static_cast<std::size_t>(i);
}

// Gives type `t` of a schema a name and `count` real attributes named "<prefix>1", "<prefix>2", ...
void DefineType(TEntityClass& schema, int t, const char* name, int count, const char* prefix) {
    // Attributes are numbered from 1, so count 3 with prefix "S" gives S1, S2 and S3, all of
    // format 'R'; the count and the string position list are updated after the names are set.
    TEntityType& type = schema.TypeOf(t);
    type.ename = name;
    for (int i = 1; i <= count; ++i) {
        TAttrib& a = type.EnsureAttribute(i);
        a.atname = prefix + std::to_string(i);
        a.aformat = 'R';
    }
    type.atcount = count;
    schema.ResetStringPosList();
}

template <class T> T* Child(QObject& dialog, const char* name) {
    // A missing child fails the test with its object name but still returns null, so callers that
    // need the widget must check it themselves.
    T* child = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// The row of a list whose text is `text`, or null.
QListWidgetItem* ItemNamed(QListWidget& list, const QString& text) {
    // Only an exact, unique match counts; no match or a duplicated text both give null.
    const QList<QListWidgetItem*> found = list.findItems(text, Qt::MatchExactly);
    return found.size() == 1 ? found.front() : nullptr;
}

// A network with node types 0 "Undefined", 1 "&Stop" (three attributes), 2 "Hub" (two) and 4 "Far"
// (one; type 3 has no name), and link type 1 "Road" (two attributes). Message boxes are recorded and
// answered OK; dialogs are answered by the handlers a test sets, and cancelled without one.
class LabelDialogs : public ::testing::Test {
protected:
    // Type 3 is left without a name so the dialogs' treatment of nameless types can be checked;
    // two nodes are inserted so the network is not empty.
    void SetUp() override {
        net.NodeDef.TypeOf(0).ename = "Undefined";
        DefineType(net.NodeDef, 1, "&Stop", 3, "S");
        DefineType(net.NodeDef, 2, "Hub", 2, "H");
        DefineType(net.NodeDef, 4, "Far", 1, "F");
        net.LinkDef.TypeOf(0).ename = "Undefined";
        DefineType(net.LinkDef, 1, "Road", 2, "R");
        THashEntry* cell = nullptr;
        ASSERT_NE(net.Hash.InsertNode(0, 0, 0, true, cell), nullptr);
        ASSERT_NE(net.Hash.InsertNode(300, 100, 0, true, cell), nullptr);
        net.Hash.fixrectangles(window);

        // Starts from the default services and replaces the message box, the dialog runner and the
        // font picker so that nothing modal is shown.
        services = DefaultDialogServices(nullptr);
        services.Message = [this](const QString& caption, const QString& text, int, int) {
            messages.push_back(caption + QStringLiteral(": ") + text);
            return int(QMessageBox::Ok);
        };
        // Dispatches on the dialog's class and calls the matching handler; a dialog with no
        // handler set is rejected. runs counts every dialog run, nested ones included, and the
        // dialog's result is returned the way exec would return it.
        services.Run = [this](QDialog& d) {
            std::function<void(QDialog&)> handler;
            if (qobject_cast<TEntityLabelsDB*>(&d) != nullptr)
                handler = onEntity;
            else if (qobject_cast<TSelectLabelDB*>(&d) != nullptr)
                handler = onSelect;
            else if (qobject_cast<TLabelFontDB*>(&d) != nullptr)
                handler = onFont;
            else if (qobject_cast<TLabelsFormatDB*>(&d) != nullptr)
                handler = onFormat;
            ++runs;
            if (handler)
                handler(d);
            else
                d.reject();
            return d.result();
        };
        // By default the font picker returns nothing, as if the user cancelled it.
        services.ChooseFont = [](const QFont&, const QString&) -> std::optional<QFont> {
            return std::nullopt;
        };
    }

    // The window's settings after writing the network with them and reading the file back.
    TWindowSettings ReadBack() {
        // The file is saved at the current version and opened into a fresh network and settings;
        // only the settings are returned, and the temporary directory is removed once the file has
        // been read.
        QTemporaryDir dir;
        const std::string path = dir.filePath(QStringLiteral("labels.dta")).toStdString();
        EXPECT_EQ(SaveNetworkFile(path, net, window, kCurrentVersion).code, kFileOK);
        TNetwork read;
        TWindowSettings settings;
        EXPECT_EQ(OpenNetworkFile(path, read, settings).code, kFileOK);
        return settings;
    }

    TNetwork net;
    TWindowSettings window;
    TDialogServices services;
    // Empty by default, so any dialog a test does not program is cancelled by the runner.
    std::function<void(QDialog&)> onEntity, onSelect, onFont, onFormat;
    // Each message box as "caption: text", in the order raised.
    std::vector<QString> messages;
    // Reset by tests that check how many dialogs were opened.
    int runs = 0;
};

// ---- Entity Labels ----

TEST_F(LabelDialogs, EntityRowsShowTheNamedTypesWithTheirCodesAndFonts) {
    // Node type 1 labels attribute 2 and the name, so its row reads S2 and Name; type 4 has a
    // blank first line, elevation second and font slot 3, whose name the row shows.
    window.Labels.labelnodes[1] = {2, kLabelName};
    window.Labels.labelnodes[4] = {kLabelBlank, kLabelElevation};
    window.Labels.NodeLabelFonts[4] = 3;
    window.Labels.FontNames[3] = "3. Mine";
    // Link type 1 pairs a width expression with attribute 1; link font slot 10 shows under its
    // default name "a. Free".
    window.Labels.labellinks[1] = {kLabelWidth2, 1};
    window.Labels.LinkLabelFonts[1] = 10;

    struct Row {
        int type;
        const char *name, *first, *second, *font;
    };
    // "&Stop" is shown as "Stop" and type 3, having no name, has no row, so four node rows list
    // types 0, 1, 2 and 4.
    const std::vector<Row> nodeRows = {{0, "Undefined", "Blank", "Blank", "0. Arial"},
                                       {1, "Stop", "S2", "Name", "0. Arial"},
                                       {2, "Hub", "Blank", "Blank", "0. Arial"},
                                       {4, "Far", "Blank", "Elevation", "3. Mine"}};
    const std::vector<Row> linkRows = {{0, "Undefined", "Blank", "Blank", "0. Arial"},
                                       {1, "Road", "Link Width Expression 2", "R1", "a. Free"}};
    for (const bool nodes : {true, false}) {
        SCOPED_TRACE(nodes ? "nodes" : "links");
        // One dialog class serves both kinds; the bool picks node or link schema and codes.
        TEntityLabelsDB dialog(nodes ? net.NodeDef : net.LinkDef, window.Labels, nodes);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Entity Labels"));
        QTreeWidget* list = Child<QTreeWidget>(dialog, "EntityList");
        ASSERT_NE(list, nullptr);
        const std::vector<Row>& rows = nodes ? nodeRows : linkRows;
        ASSERT_EQ(list->topLevelItemCount(), static_cast<int>(rows.size()));
        EXPECT_EQ(dialog.SelectedType(), 0); // type 0 first, and selected
        for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
            const QTreeWidgetItem* item = list->topLevelItem(r);
            EXPECT_EQ(item->text(0), QString::fromLatin1(rows[At(r)].name));
            EXPECT_EQ(item->text(1), QString::fromLatin1(rows[At(r)].first));
            EXPECT_EQ(item->text(2), QString::fromLatin1(rows[At(r)].second));
            EXPECT_EQ(item->text(3), QString::fromLatin1(rows[At(r)].font));
            // Each type can be selected by number and then becomes the list's current row.
            ASSERT_TRUE(dialog.SelectType(rows[At(r)].type));
            EXPECT_EQ(list->currentItem(), item);
        }
        // Type 3 has no row, so selecting it fails.
        EXPECT_FALSE(dialog.SelectType(3)); // no name, no row
    }
}

TEST_F(LabelDialogs, EntityCodesChosenThroughSelectLabelAreStoredAndSurviveTheFile) {
    struct Case {
        bool nodes;
        int type;
        const char* button;
        const char* item; // the Select Label row chosen
        int code;
        bool doubleClick; // choose by a double click instead of OK
    };
    // Attribute labels are stored as their attribute number, so choosing F1 stores 1 and R2 stores
    // 2; two cases choose by double click to show that it commits like OK.
    const Case cases[] = {
        {true, 1, "FirstButton", "Name", kLabelName, false},
        {true, 2, "SecondButton", "Elevation", kLabelElevation, true},
        {true, 4, "FirstButton", "F1", 1, false},
        {false, 1, "SecondButton", "Link Width Expression 2", kLabelWidth2, true},
        {false, 1, "FirstButton", "R2", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // Each case starts from fresh settings, so Select Label always opens on the blank code and
        // the other line stays blank.
        window = TWindowSettings{};
        const TLabelSettings before = window.Labels;
        QStringList shown; // the Select Label rows
        int opened = -1;   // the code Select Label opened with
        onEntity = [&](QDialog& d) {
            auto& e = static_cast<TEntityLabelsDB&>(d);
            ASSERT_TRUE(e.SelectType(c.type));
            QPushButton* button = Child<QPushButton>(e, c.button);
            ASSERT_NE(button, nullptr);
            button->click();
            // The row shows the new code by name before OK.
            const int column = QString::fromLatin1(c.button) == QStringLiteral("FirstButton") ? 1 : 2;
            EXPECT_EQ(e.List()->currentItem()->text(column), QString::fromLatin1(c.item));
            e.accept();
        };
        onSelect = [&](QDialog& d) {
            auto& s = static_cast<TSelectLabelDB&>(d);
            EXPECT_EQ(s.windowTitle(), QStringLiteral("Select Label"));
            opened = s.Code();
            for (int i = 0; i < s.List()->count(); ++i)
                shown << s.List()->item(i)->text();
            QListWidgetItem* item = ItemNamed(*s.List(), QString::fromLatin1(c.item));
            ASSERT_NE(item, nullptr);
            if (c.doubleClick) {
                // Double-clicking a row picks it and closes the dialog without pressing OK.
                emit s.List()->itemDoubleClicked(item);
            } else {
                s.List()->setCurrentItem(item);
                Child<QPushButton>(s, "OK")->click();
            }
        };
        ASSERT_TRUE(RunEntityLabels(services, nullptr, net, window, c.nodes));
        EXPECT_EQ(opened, kLabelBlank);
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown.front(), QStringLiteral("Blank"));
        EXPECT_TRUE(shown.contains(QStringLiteral("Name")));
        // "Serial" is offered only for nodes, while "Blank" heads both lists and "Name" is in
        // both.
        EXPECT_EQ(shown.contains(QStringLiteral("Serial")), c.nodes);

        const int line = QString::fromLatin1(c.button) == QStringLiteral("FirstButton") ? 0 : 1;
        // Each check runs on the settings in memory and again on those read back from a saved
        // file.
        for (const TWindowSettings& w : {window, ReadBack()}) {
            const TLabelSettings& l = w.Labels;
            const auto& codes = c.nodes ? l.labelnodes : l.labellinks;
            const auto& there = c.nodes ? l.NodeLabelsThere : l.LinkLabelsThere;
            const auto& otherThere = c.nodes ? l.LinkLabelsThere : l.NodeLabelsThere;
            EXPECT_EQ(codes[At(c.type)][At(line)], c.code);
            EXPECT_EQ(codes[At(c.type)][At(1 - line)], kLabelBlank);
            for (int t = 1; t <= kLastEntityType; ++t) {
                // Only the edited type is flagged as having labels, and the other kind of entity
                // gains no flags.
                EXPECT_EQ(there[At(t)], t == c.type) << t;
                EXPECT_FALSE(otherThere[At(t)]) << t;
            }
            // The entry past the last type holds the node label length, as the format tests show,
            // and choosing codes must leave it alone.
            EXPECT_EQ(l.labelnodes[At(kLastEntityType + 1)], before.labelnodes[At(kLastEntityType + 1)]);
        }
    }
}

TEST_F(LabelDialogs, EntityFontChosenThroughLabelFontIsStoredAndSurvivesTheFile) {
    // Node type 2 starts on slot 4, so Label Font must open there; the double click on row 7 then
    // picks slot 7.
    window.Labels.NodeLabelFonts[2] = 4;
    window.Labels.FontNames[7] = "7. Seven";
    int opened = -1;
    onEntity = [&](QDialog& d) {
        auto& e = static_cast<TEntityLabelsDB&>(d);
        ASSERT_TRUE(e.SelectType(2));
        Child<QPushButton>(e, "FontButton")->click();
        EXPECT_EQ(e.List()->currentItem()->text(3), QStringLiteral("7. Seven"));
        e.accept();
    };
    onFont = [&](QDialog& d) {
        auto& f = static_cast<TLabelFontDB&>(d);
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Label Font"));
        opened = f.Slot();
        emit f.List()->itemDoubleClicked(f.List()->item(7));
    };
    ASSERT_TRUE(RunEntityLabels(services, nullptr, net, window, true));
    EXPECT_EQ(opened, 4);
    for (const TWindowSettings& w : {window, ReadBack()}) {
        EXPECT_EQ(w.Labels.NodeLabelFonts[2], 7);
        EXPECT_EQ(w.Labels.LinkLabelFonts[2], 0);
        // Choosing a font without any label code does not flag the type as labelled.
        EXPECT_FALSE(w.Labels.NodeLabelsThere[2]); // a font alone is no label
    }
}

TEST_F(LabelDialogs, EntityCancelChangesNothing) {
    // The flags are recomputed so that before holds the same There values the dialog would
    // produce.
    window.Labels.labelnodes[1] = {1, 0};
    RecomputeLabelsThere(window.Labels);
    const TLabelSettings before = window.Labels;
    // Changes in the nested dialogs, then Cancel.
    onEntity = [&](QDialog& d) {
        auto& e = static_cast<TEntityLabelsDB&>(d);
        ASSERT_TRUE(e.SelectType(1));
        Child<QPushButton>(e, "SecondButton")->click();
        Child<QPushButton>(e, "FontButton")->click();
        EXPECT_EQ(e.List()->currentItem()->text(2), QStringLiteral("Name"));
        Child<QPushButton>(e, "Cancel")->click();
    };
    onSelect = [&](QDialog& d) {
        auto& s = static_cast<TSelectLabelDB&>(d);
        ASSERT_TRUE(s.SelectCode(kLabelName));
        s.accept();
    };
    onFont = [&](QDialog& d) {
        static_cast<TLabelFontDB&>(d).List()->setCurrentRow(6);
        d.accept();
    };
    EXPECT_FALSE(RunEntityLabels(services, nullptr, net, window, true));
    EXPECT_EQ(window.Labels, before);

    // Cancel in the nested dialogs keeps the row's code and slot; OK then changes nothing.
    onEntity = [&](QDialog& d) {
        auto& e = static_cast<TEntityLabelsDB&>(d);
        ASSERT_TRUE(e.SelectType(1));
        Child<QPushButton>(e, "FirstButton")->click();
        Child<QPushButton>(e, "FontButton")->click();
        EXPECT_EQ(e.List()->currentItem()->text(1), QStringLiteral("S1"));
        e.accept();
    };
    onSelect = [&](QDialog& d) {
        static_cast<TSelectLabelDB&>(d).SelectCode(kLabelName);
        d.reject();
    };
    onFont = [&](QDialog& d) {
        static_cast<TLabelFontDB&>(d).List()->setCurrentRow(6);
        d.reject();
    };
    runs = 0;
    EXPECT_TRUE(RunEntityLabels(services, nullptr, net, window, true));
    // Three runs: Entity Labels, Select Label and Label Font, one each.
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(window.Labels, before);
}

TEST_F(LabelDialogs, EntityCodesAndSlotsOutOfRangeOpenAsBlankAndSlotZero) {
    // Codes the types do not offer survive the file: an attribute beyond the type's count, a node
    // value for links. Out-of-range slots and codes come back from it cleared.
    window.Labels.labelnodes[1] = {50, 3};
    window.Labels.labellinks[1] = {kLabelVertices, kLabelElevation};
    window.Labels.NodeLabelFonts[1] = 42;
    window.Labels.labelnodes[2] = {999, -4};
    // After the round trip, attribute 50 and the vertices code stay as set, while font slot 42 and
    // code 999 come back as 0.
    window = ReadBack();
    EXPECT_EQ(window.Labels.labelnodes[1][0], 50);
    EXPECT_EQ(window.Labels.labellinks[1][0], kLabelVertices);
    EXPECT_EQ(window.Labels.NodeLabelFonts[1], 0);
    EXPECT_EQ(window.Labels.labelnodes[2][0], 0);
    // Values no file gives, straight in the settings.
    window.Labels.LinkLabelFonts[1] = -7;
    window.Labels.labellinks[0] = {-1, 12345};

    for (const bool nodes : {true, false}) {
        SCOPED_TRACE(nodes ? "nodes" : "links");
        // Codes a type does not offer are shown as Blank and an out-of-range link slot shows no
        // font name; node type 1's second code, attribute 3, still shows as S3.
        TEntityLabelsDB dialog(nodes ? net.NodeDef : net.LinkDef, window.Labels, nodes);
        dialog.Services = services;
        ASSERT_TRUE(dialog.SelectType(1));
        const QTreeWidgetItem* row = dialog.List()->currentItem();
        EXPECT_EQ(row->text(1), QStringLiteral("Blank"));
        EXPECT_EQ(row->text(2), nodes ? QStringLiteral("S3") : QStringLiteral("Blank"));
        EXPECT_EQ(row->text(3), nodes ? QStringLiteral("0. Arial") : QString());
        EXPECT_EQ(dialog.List()->topLevelItem(0)->text(1), QStringLiteral("Blank"));
        EXPECT_EQ(dialog.List()->topLevelItem(0)->text(2), QStringLiteral("Blank"));

        int selectRow = -2, fontRow = -2;
        onSelect = [&](QDialog& d) {
            selectRow = static_cast<TSelectLabelDB&>(d).List()->currentRow();
            d.reject();
        };
        onFont = [&](QDialog& d) {
            fontRow = static_cast<TLabelFontDB&>(d).List()->currentRow();
            d.reject();
        };
        // Select Label opens on its Blank row and Label Font on slot 0 for values out of range.
        dialog.ChooseCode(0);
        dialog.ChooseFont();
        EXPECT_EQ(selectRow, 0); // "Blank"
        EXPECT_EQ(fontRow, 0);
        // Unopened or cancelled, the codes and slots stay as they were.
        dialog.accept();
        EXPECT_EQ(dialog.Result().labelnodes, window.Labels.labelnodes);
        EXPECT_EQ(dialog.Result().labellinks, window.Labels.labellinks);
        EXPECT_EQ(dialog.Result().LinkLabelFonts, window.Labels.LinkLabelFonts);
    }
}

// ---- Label Font ----

TEST_F(LabelDialogs, LabelFontShowsEachSlotInItsFontAndReturnsTheChoice) {
    TLabelSettings labels;
    // Slot 2 gets a 20-pixel bold face with italic and underline set, so its row can be checked
    // against each of those.
    labels.LogFontArray[2] = TLogFont{"DejaVu Serif", -20, 700, true, false, true};
    labels.FontNames[2] = "2. Serif";
    {
        TLabelFontDB dialog(labels, 2);
        // Eleven slots, 0 to 10, each row showing the slot's name.
        ASSERT_EQ(dialog.List()->count(), 11);
        for (int slot = 0; slot <= 10; ++slot)
            EXPECT_EQ(dialog.List()->item(slot)->text().toStdString(), labels.FontNames[At(slot)]);
        const QFont two = dialog.List()->item(2)->font();
        EXPECT_EQ(two.family(), QStringLiteral("DejaVu Serif"));
        // A negative height gives the pixel size by its magnitude, so -20 shows at 20 pixels; the
        // untouched slot 0 shows at 17.
        EXPECT_EQ(two.pixelSize(), 20);
        EXPECT_TRUE(two.bold());
        EXPECT_TRUE(two.italic());
        EXPECT_TRUE(two.underline());
        const QFont zero = dialog.List()->item(0)->font();
        EXPECT_EQ(zero.pixelSize(), 17);
        EXPECT_FALSE(zero.bold());
        EXPECT_EQ(dialog.Slot(), 2);
    }

    struct Case {
        int current;
        int opened;
        int chosen; // -1: Cancel
        std::optional<int> result;
    };
    // Slots 11 and -3 are out of range and open on slot 0; a chosen slot is returned as is and
    // Cancel returns nothing, even after row 8 was selected.
    const Case cases[] = {
        {5, 5, 9, 9}, {0, 0, 10, 10}, {3, 3, -1, std::nullopt}, {11, 0, 4, 4}, {-3, 0, -1, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        int opened = -1;
        onFont = [&](QDialog& d) {
            auto& f = static_cast<TLabelFontDB&>(d);
            opened = f.Slot();
            if (c.chosen < 0) {
                f.List()->setCurrentRow(8);
                Child<QPushButton>(f, "Cancel")->click();
            } else {
                f.List()->setCurrentRow(c.chosen);
                Child<QPushButton>(f, "OK")->click();
            }
        };
        EXPECT_EQ(ChooseLabelFont(services, nullptr, labels, c.current), c.result);
        EXPECT_EQ(opened, c.opened);
    }
}

// ---- Labels Format ----

TEST_F(LabelDialogs, FormatOkStoresEveryFieldAndItSurvivesTheFile) {
    onFormat = [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Labels Format"));
        // Presets of a new window.
        EXPECT_EQ(Child<QComboBox>(d, "NodePositionList")->currentText(), QStringLiteral("Top, Right"));
        EXPECT_EQ(Child<QLineEdit>(d, "NodeLengthEdit")->text(), QStringLiteral("30"));
        EXPECT_EQ(Child<QSpinBox>(d, "PrecisionSpin")->value(), 15);
        EXPECT_TRUE(Child<QRadioButton>(d, "OnTopRB")->isChecked());

        // Position lists are stored one higher than their index, so index 6 becomes 7 and index 2
        // becomes 3; the link length "2*20" is evaluated to 40.
        Child<QComboBox>(d, "NodePositionList")->setCurrentIndex(6);
        Child<QComboBox>(d, "LinkPositionList")->setCurrentIndex(2);
        Child<QLineEdit>(d, "NodeLengthEdit")->setText(QStringLiteral("12"));
        Child<QLineEdit>(d, "LinkLengthEdit")->setText(QStringLiteral("2*20"));
        Child<QSpinBox>(d, "PrecisionSpin")->setValue(4);
        Child<QRadioButton>(d, "OnLeftRB")->setChecked(true);
        // Each check box is flipped from its preset, so every stored flag must differ from before.
        for (const char* box : {"OpaqueCB", "RotateCB", "RoundedCB", "SuppressAllCB", "HideOverlapsCB"})
            Child<QCheckBox>(d, box)->toggle();
        Child<QPushButton>(d, "OK")->click();
    };
    const TLabelSettings before = window.Labels;
    ASSERT_TRUE(RunLabelsFormat(services, nullptr, window));
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(window.Labels.HideOverlaps); // kept with the window, not in the file
    for (const TWindowSettings& w : {window, ReadBack()}) {
        const TLabelSettings& l = w.Labels;
        EXPECT_EQ(l.NodeLabelPosition, 7);
        EXPECT_EQ(l.LinkLabelPosition, 3);
        EXPECT_EQ(l.MaxNodeLabelLength(), 12);
        EXPECT_EQ(l.MaxLinkLabelLength(), 40);
        EXPECT_EQ(l.RealPrecision, 4);
        EXPECT_EQ(l.firstlabel, TFirstLabelPosition::onleft);
        EXPECT_NE(l.LabelOpaque, before.LabelOpaque);
        EXPECT_NE(l.rotatelinklabels, before.rotatelinklabels);
        EXPECT_NE(l.RoundedNumbers, before.RoundedNumbers);
        EXPECT_NE(l.SuppressAllLabels, before.SuppressAllLabels);
        // Format leaves the label codes and font names alone.
        EXPECT_EQ(l.labelnodes[1], before.labelnodes[1]);
        EXPECT_EQ(l.FontNames, before.FontNames);
    }
}

TEST_F(LabelDialogs, FormatSetFontNamesTheSlotFromTheChosenFont) {
    struct Case {
        int slot;
        const char* family;
        int points;
        bool italic, bold;
        const char* name;
        std::int32_t height;
    };
    const Case cases[] = {
        {3, "DejaVu Sans", 12, true, true, "3. DejaVu Sans, 12, Italics, Bold", -16},
        {10, "DejaVu Serif", 9, false, false, "a. DejaVu Serif, 9", -12},
        {0, "Liberation Mono", 20, false, true, "0. Liberation Mono, 20, Bold", -27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window = TWindowSettings{};
        // A height of -24 makes the picker open at 24 pixels, which is 18 points.
        window.Labels.LogFontArray[At(c.slot)].Height = -24;
        QFont preset;
        services.ChooseFont = [&](const QFont& initial, const QString&) -> std::optional<QFont> {
            preset = initial;
            QFont f(QString::fromLatin1(c.family));
            f.setPointSize(c.points);
            f.setItalic(c.italic);
            f.setBold(c.bold);
            return f;
        };
        onFormat = [&](QDialog& d) {
            auto& f = static_cast<TLabelsFormatDB&>(d);
            f.FontList()->setCurrentRow(c.slot);
            Child<QPushButton>(f, "SetFontButton")->click();
            EXPECT_EQ(f.FontList()->item(c.slot)->text(), QString::fromLatin1(c.name));
            EXPECT_EQ(f.FontList()->item(c.slot)->font().family(), QString::fromLatin1(c.family));
            f.accept();
        };
        ASSERT_TRUE(RunLabelsFormat(services, nullptr, window));
        // The picker opened on the slot's font: Arial at 24 pixels is 18 points.
        EXPECT_EQ(preset.family(), QStringLiteral("Arial"));
        EXPECT_EQ(preset.pointSize(), 18);
        for (const TWindowSettings& w : {window, ReadBack()}) {
            const TLabelSettings& l = w.Labels;
            EXPECT_EQ(l.FontNames[At(c.slot)], c.name);
            const TLogFont& font = l.LogFontArray[At(c.slot)];
            EXPECT_EQ(font.FaceName, c.family);
            EXPECT_EQ(font.Height, c.height);
            EXPECT_EQ(font.Weight, c.bold ? 700 : 400);
            EXPECT_EQ(font.Italic, c.italic);
            for (int other = 0; other <= 10; ++other) {
                // Every other slot keeps its default name.
                if (other != c.slot) {
                    EXPECT_EQ(l.FontNames[At(other)], TLabelSettings{}.FontNames[At(other)]) << other;
                }
            }
        }
    }
}

TEST_F(LabelDialogs, FormatRefusesANegativeOrNonNumericLength) {
    struct Case {
        const char* field;
        const char* typed;
        bool accepted;
        std::int32_t length; // stored when accepted
    };
    // Negative or non-numeric lengths are refused; 7.4 is stored as 7, 0 is accepted and 60 is
    // stored as 50.
    const Case cases[] = {
        {"NodeLengthEdit", "-1", false, 0},  {"LinkLengthEdit", "-0.5", false, 0},
        {"NodeLengthEdit", "abc", false, 0}, {"LinkLengthEdit", "7.4", true, 7},
        {"NodeLengthEdit", "0", true, 0},    {"NodeLengthEdit", "60", true, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        messages.clear();
        const TLabelSettings labels;
        TLabelsFormatDB dialog(labels);
        dialog.Services = services;
        QLineEdit* field = Child<QLineEdit>(dialog, c.field);
        field->setText(QString::fromLatin1(c.typed));
        dialog.accept();
        const bool node = QString::fromLatin1(c.field) == QStringLiteral("NodeLengthEdit");
        if (c.accepted) {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_TRUE(messages.empty());
            EXPECT_EQ(node ? dialog.Result().MaxNodeLabelLength() : dialog.Result().MaxLinkLabelLength(),
                      c.length);
        } else {
            EXPECT_EQ(dialog.result(), QDialog::Rejected);
            EXPECT_EQ(messages.size(), 1u);
            // A refused OK keeps every setting, and the same dialog accepts once the field is
            // mended.
            EXPECT_EQ(dialog.Result(), labels);
            // Mended, the same dialog accepts.
            field->setText(QStringLiteral("25"));
            dialog.accept();
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(node ? dialog.Result().MaxNodeLabelLength() : dialog.Result().MaxLinkLabelLength(), 25);
        }
    }
}

TEST_F(LabelDialogs, FormatCancelChangesNothing) {
    window.Labels.RealPrecision = 3;
    const TLabelSettings before = window.Labels;
    services.ChooseFont = [](const QFont&, const QString&) -> std::optional<QFont> {
        return QFont(QStringLiteral("DejaVu Sans"), 30);
    };
    onFormat = [&](QDialog& d) {
        // A font is set on slot 5 and several fields changed, and Cancel must drop all of it, font
        // included.
        auto& f = static_cast<TLabelsFormatDB&>(d);
        f.FontList()->setCurrentRow(5);
        f.SetFont();
        EXPECT_EQ(f.FontList()->item(5)->text(), QStringLiteral("5. DejaVu Sans, 30"));
        Child<QComboBox>(d, "LinkPositionList")->setCurrentIndex(5);
        Child<QLineEdit>(d, "NodeLengthEdit")->setText(QStringLiteral("5"));
        Child<QSpinBox>(d, "PrecisionSpin")->setValue(9);
        Child<QCheckBox>(d, "SuppressAllCB")->toggle();
        Child<QPushButton>(d, "Cancel")->click();
    };
    EXPECT_FALSE(RunLabelsFormat(services, nullptr, window));
    EXPECT_EQ(window.Labels, before);

    // A refused OK followed by Cancel changes nothing either.
    onFormat = [&](QDialog& d) {
        Child<QCheckBox>(d, "OpaqueCB")->toggle();
        Child<QLineEdit>(d, "LinkLengthEdit")->setText(QStringLiteral("-3"));
        d.accept();
        EXPECT_EQ(d.result(), QDialog::Rejected);
        d.reject();
    };
    EXPECT_FALSE(RunLabelsFormat(services, nullptr, window));
    EXPECT_EQ(window.Labels, before);
}

TEST_F(LabelDialogs, FormatOpensOutOfRangeSettingsAtValidOnes) {
    // A file may hold a precision up to 30 and any non-negative length; a huge font height too.
    window.Labels.RealPrecision = 30;
    window.Labels.labelnodes[At(kLastEntityType + 1)][0] = 80;
    window.Labels.LogFontArray[4].Height = -32000;
    window = ReadBack();
    ASSERT_EQ(window.Labels.RealPrecision, 30);
    ASSERT_EQ(window.Labels.MaxNodeLabelLength(), 80);
    // Values no file gives, straight in the settings.
    window.Labels.NodeLabelPosition = 0;
    window.Labels.LinkLabelPosition = 9;
    window.Labels.firstlabel = static_cast<TFirstLabelPosition>(7);

    TLabelsFormatDB dialog(window.Labels);
    dialog.Services = services;
    // The precision opens at 15 while the length field shows 80 as stored; the 400-pixel check
    // covers slot 4's huge font height.
    EXPECT_EQ(Child<QSpinBox>(dialog, "PrecisionSpin")->value(), 15);
    EXPECT_EQ(Child<QLineEdit>(dialog, "NodeLengthEdit")->text(), QStringLiteral("80"));
    EXPECT_EQ(Child<QComboBox>(dialog, "NodePositionList")->currentIndex(), 0);
    EXPECT_EQ(Child<QComboBox>(dialog, "LinkPositionList")->currentIndex(), 0);
    EXPECT_TRUE(Child<QRadioButton>(dialog, "OnTopRB")->isChecked());
    EXPECT_LE(dialog.FontList()->item(4)->font().pixelSize(), 400);
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    const TLabelSettings& l = dialog.Result();
    // OK stores the precision shown, caps the length at 50, turns both positions into 1 and the
    // first label into on top.
    EXPECT_EQ(l.RealPrecision, 15);
    EXPECT_EQ(l.MaxNodeLabelLength(), 50);
    EXPECT_EQ(l.NodeLabelPosition, 1);
    EXPECT_EQ(l.LinkLabelPosition, 1);
    EXPECT_EQ(l.firstlabel, TFirstLabelPosition::ontop);
}

} // namespace
} // namespace zan
