// The "Extract and Update" and "ArcGIS Shapefile Export" dialogs, driven headless through the main
// window's menu commands and hooks: format pages by the schema, the separation items, the transform
// check, Clear, formats files, the pickers of the format lines, an extract, and the shapefile
// export's choices, runs and its way into the extract dialog.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "ScriptedWindow.h"
#include "app/ExtractDialog.h"
#include "app/ShapefileExportDialog.h"
#include "app/SketchPadWindow.h"
#include "interchange/ReportFormats.h"
#include "model/Network.h"

// QStrings in failure messages as their text.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace zan {
namespace {

namespace fs = std::filesystem;
using Asked = std::pair<QString, QString>;

// Looks up a child of type T by object name, searching the whole widget tree under the dialog.
// When no child matches, it records a non-fatal failure that names the object and returns null, so
// the test goes on running.
template <class T> T* Field(QWidget& dialog, const QString& name) {
    T* field = dialog.findChild<T*>(name);
    EXPECT_NE(field, nullptr) << name.toStdString();
    return field;
}

// Buttons are found by object name, not by their shown caption. "OK", "Clear", "Extract" and
// "ExportUpdate"-style names in the tests are object names.
QPushButton* Button(QWidget& dialog, const char* name) {
    return Field<QPushButton>(dialog, QString::fromLatin1(name));
}

// The radio button with this text inside the group box with this title.
QRadioButton* Radio(QWidget& dialog, const QString& group, const QString& text) {
    // findChildren searches nested group boxes too. The first group whose title matches exactly
    // and holds a radio with exactly this text wins, in the order Qt lists the children.
    for (QGroupBox* box : dialog.findChildren<QGroupBox*>()) {
        if (box->title() != group)
            continue;
        for (QRadioButton* radio : box->findChildren<QRadioButton*>()) {
            if (radio->text() == text)
                return radio;
        }
    }
    // Non-fatal, so the test continues; the caller gets null back.
    ADD_FAILURE() << "no radio " << text.toStdString() << " in " << group.toStdString();
    return nullptr;
}

// Only the menu's top-level actions are searched. QAction::text() keeps the ampersand of a
// mnemonic, so entries such as "&Delete" must be asked for with it.
QAction* MenuAction(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    ADD_FAILURE() << "no menu entry " << text.toStdString();
    return nullptr;
}

// Binary mode keeps each CR LF pair intact, which the extract test checks. A file that cannot be
// opened yields an empty string.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Uses the native narrow form of the path, the same text the file hooks hand back to the dialogs.
QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// Stops (node type 1, attribute "Time" with alias TM) and a depot (node type 2, no attributes);
// node type 3 has no name, so type 4 "Yard" gets no format line; one link type "Road".
class ExtractDialogs : public ::testing::Test {
protected:
    // The folder name carries the process id and the test name, so runs in parallel or tests in
    // sequence never share or inherit files.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("zan-extractdb-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removed before it is created, so files left by an earlier crashed run do not show up in
        // directory listings.
        fs::remove_all(dir);
        fs::create_directories(dir);
        w = s.window.NewSketchWindow();
        ASSERT_NE(w, nullptr);
        TNetwork& net = w->Network();
        // Every node and link type's name is cleared first, so only the types named below exist.
        // Type 3 stays unnamed, and the format pages stop there.
        for (int t = 1; t <= kLastEntityType; ++t) {
            net.NodeDef.TypeOf(t).ename.clear();
            net.LinkDef.TypeOf(t).ename.clear();
        }
        TEntityType& stop = net.NodeDef.TypeOf(1);
        stop.ename = "Stop";
        stop.atcount = 1;
        stop.EnsureAttribute(1).atname = "Time";
        stop.EnsureAttribute(1).SetAlias("TM");
        net.NodeDef.TypeOf(2).ename = "Depot";
        net.NodeDef.TypeOf(4).ename = "Yard";
        net.LinkDef.TypeOf(1).ename = "Road";
        // Set-up edits must not count, so tests can tell whether a dialog itself marked the
        // network modified.
        net.Modified = false;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Adds a node of the given type with a name, a Time value (used only for stops) and a
    // position. The hash key uses hundredths of longitude and negated latitude: -75.5, 40.25 gives
    // (-7550, -4025).
    TNode* AddNode(int type, const char* name, double time, double lon, double lat) {
        TNetwork& net = w->Network();
        // The type goes on InitialNode before the insert. The attribute count passed to InsertNode
        // comes from that same type.
        net.InitialNode.NType = static_cast<std::uint8_t>(type);
        THashEntry* cell = nullptr;
        // Passing true and an empty cell pointer are the arguments this insert takes here; the
        // returned node is then filled in.
        TNode* n = net.Hash.InsertNode(static_cast<int>(lon * 100), static_cast<int>(-lat * 100),
                                       net.NodeDef.AttributeCount(type), true, cell);
        n->alabel = name;
        if (type == 1)
            n->NValue[0] = time;
        // Coordinates are stored in units of 1e-7 degrees: -75.5 becomes -755000000, the value the
        // shapefile test writes back as A's valid longitude.
        n->long_ = static_cast<std::int32_t>(lon * 1e7);
        n->lat = static_cast<std::int32_t>(lat * 1e7);
        return n;
    }

    // Runs a menu command whose dialog (and the dialogs it opens) `drive` works instead of a user.
    void Run(const char* command, std::function<void(QDialog&)> drive) {
        // Counts how many dialogs reached the hook. A command that never opened one fails at the
        // end.
        int runs = 0;
        // The hook sees every dialog the command shows, nested ones included. It hands back
        // whatever result drive's clicks or reject left on the dialog.
        s.window.DialogHook = [&](QDialog& dialog) {
            ++runs;
            drive(dialog);
            return dialog.result();
        };
        // A disabled command would silently do nothing, so this is checked first. ASSERT here only
        // leaves Run, not the test.
        ASSERT_TRUE(s.window.Command(command)->isEnabled()) << command;
        s.window.Command(command)->trigger();
        // Cleared right after the command so later code in the test does not run the old drive.
        s.window.DialogHook = nullptr;
        // Fails when the command never showed a dialog at all.
        EXPECT_GT(runs, 0) << command;
    }

    // The scripted main window. It records messages in asked and offers the dialog and file hooks.
    testing::TScriptedWindow s;
    // The sketch window whose network and settings the dialogs work on; set in SetUp.
    TSketchPadWindow* w = nullptr;
    // Per-test scratch folder for extract, format and shapefile files.
    fs::path dir;
};

// Format lines exist only for named types up to the first unnamed one. Yard is named but comes
// after unnamed type 3, so it gets no line even though its stored format survives.
TEST_F(ExtractDialogs, FormatPagesListTheNamedTypesUpToTheFirstWithoutAName) {
    TExtractSettings& extract = w->Settings().Extract;
    extract.reports[0][1] = "NName,TM";
    extract.reports[0][4] = "NName";
    extract.reports[1][1] = "LName";
    // The dialog shown by tools.extract is a TExtractDB, so the cast gives access to its format
    // lines.
    Run("tools.extract", [&](QDialog& dialog) {
        auto& db = dynamic_cast<TExtractDB&>(dialog);
        struct Row {
            int kind, type;
            const char* label; // null: no line
            const char* text;
        };
        // kind 0 is node types and kind 1 is link types. A null label means no line may exist for
        // that type.
        const Row rows[] = {{0, 1, "Stop", "NName,TM"}, {0, 2, "Depot", ""},     {0, 3, nullptr, nullptr},
                            {0, 4, nullptr, nullptr},   {1, 1, "Road", "LName"}, {1, 2, nullptr, nullptr}};
        for (const Row& row : rows) {
            // The trace value packs both numbers, e.g. 104 is node type 4, so a failure shows
            // which row it came from.
            SCOPED_TRACE(row.kind * 100 + row.type);
            QLineEdit* line = db.FormatLine(row.kind, row.type);
            if (row.label == nullptr) {
                EXPECT_EQ(line, nullptr);
                continue;
            }
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->text(), QString::fromLatin1(row.text));
            // Every format line accepts at most 500 characters.
            EXPECT_EQ(line->maxLength(), 500);
            auto* form = qobject_cast<QFormLayout*>(line->parentWidget()->layout());
            ASSERT_NE(form, nullptr);
            auto* label = qobject_cast<QLabel*>(form->labelForField(line));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), QString::fromLatin1(row.label));
        }
        // With named types present, every tab of the dialog is shown.
        auto* pages = db.findChild<QTabWidget*>();
        for (int i = 0; i < pages->count(); ++i)
            EXPECT_TRUE(pages->isTabVisible(i)) << i;
        // OK with nothing edited.
        Button(db, "OK")->click();
    });
    // Nothing changed: the type without a line keeps its format and the network is not modified.
    EXPECT_EQ(w->Settings().Extract.reports[0][4], "NName");
    // An unchanged OK must not mark the network modified.
    EXPECT_FALSE(w->Network().Modified);

    // Without named types both format pages are hidden; the others stay.
    TNetwork empty;
    // Default window settings with an empty network, built directly without the menu command.
    TWindowSettings window;
    TExtractDB db(empty, window);
    auto* pages = db.findChild<QTabWidget*>();
    // Five tabs; the first two are the node and link format pages.
    ASSERT_EQ(pages->count(), 5);
    EXPECT_FALSE(pages->isTabVisible(0));
    EXPECT_FALSE(pages->isTabVisible(1));
    for (int i = 2; i < 5; ++i)
        EXPECT_TRUE(pages->isTabVisible(i)) << pages->tabText(i).toStdString();
}

// Each "Data Field Separation" radio selects one TExtractFormat. Reopening the dialog checks the
// same radio again.
TEST_F(ExtractDialogs, SeparationItemsMapToTheirFormatsBothWays) {
    struct Case {
        const char* item;
        TExtractFormat format;
    };
    // Text of each radio and the format it stands for; dBase is TExtractFormat::dbf.
    const Case cases[] = {{"Columnar", TExtractFormat::fixed},
                          {"Tabs", TExtractFormat::tabs},
                          {"Commas", TExtractFormat::commas},
                          {"dBase", TExtractFormat::dbf}};
    const QString group = QStringLiteral("Data Field Separation");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const QString item = QString::fromLatin1(c.item);
        // Another format first, then the item chosen and OK.
        w->Settings().Extract.extractform =
            c.format == TExtractFormat::fixed ? TExtractFormat::dbf : TExtractFormat::fixed;
        // Starting from a different format makes the click a real change. That change must mark
        // the network modified.
        w->Network().Modified = false;
        // First run: choose the item and accept.
        Run("tools.extract", [&](QDialog& dialog) {
            Radio(dialog, group, item)->click();
            Button(dialog, "OK")->click();
        });
        EXPECT_EQ(w->Settings().Extract.extractform, c.format);
        EXPECT_TRUE(w->Network().Modified);
        // Shown again as that item.
        Run("tools.extract", [&](QDialog& dialog) {
            EXPECT_TRUE(Radio(dialog, group, item)->isChecked());
            // Rejecting leaves the settings as the first run stored them.
            dialog.reject();
        });
    }
}

// OK stores every option. Only options kept in the saved extract settings mark the network
// modified; the Update options belong to the window alone.
TEST_F(ExtractDialogs, OkStoresTheOptionsAndMarksTheNetworkOnlyForSavedSettings) {
    // Options kept by the window only: stored, the network is not modified.
    Run("tools.extract", [&](QDialog& dialog) {
        Field<QLineEdit>(dialog, QStringLiteral("NameSearch"))->setText(QStringLiteral("N"));
        Field<QLineEdit>(dialog, QStringLiteral("NameReplace"))->setText(QStringLiteral("S"));
        Field<QLineEdit>(dialog, QStringLiteral("NewLinks"))->setText(QStringLiteral("LName,Length"));
        // Spaces around the number are accepted and exponent notation is read: " 2.5e1 " is stored
        // as 25.
        Field<QLineEdit>(dialog, QStringLiteral("XScale"))->setText(QStringLiteral(" 2.5e1 "));
        Field<QLineEdit>(dialog, QStringLiteral("YTranslate"))->setText(QStringLiteral("-3"));
        Button(dialog, "OK")->click();
    });
    const TUpdateOptions& update = w->Settings().Update;
    EXPECT_EQ(update.updatesearch, "N");
    EXPECT_EQ(update.updatereplace, "S");
    EXPECT_EQ(update.NewLinks, "LName,Length");
    // The stored scale shows again as "25" on the next run.
    EXPECT_EQ(update.ExtractXScale, 25);
    EXPECT_EQ(update.ExtractYTranslate, -3);
    // Only Update options changed, so the network stays unmodified.
    EXPECT_FALSE(w->Network().Modified);

    // Saved settings: stored and the network modified.
    Run("tools.extract", [&](QDialog& dialog) {
        // The transform field shows the stored number, not the text that was typed.
        EXPECT_EQ(Field<QLineEdit>(dialog, QStringLiteral("XScale"))->text(), QStringLiteral("25"));
        dynamic_cast<TExtractDB&>(dialog).FormatLine(1, 1)->setText(QStringLiteral("LName"));
        // "New Nodes" stores updatetype 1.
        Radio(dialog, QStringLiteral("Update Old/New"), QStringLiteral("New Nodes"))->click();
        Field<QCheckBox>(dialog, QStringLiteral("UpdateAssumeNames"))->setChecked(true);
        Field<QCheckBox>(dialog, QStringLiteral("PolygonsOnly"))->setChecked(true);
        Field<QCheckBox>(dialog, QStringLiteral("FilterNodes"))->setChecked(true);
        Button(dialog, "OK")->click();
    });
    const TExtractSettings& extract = w->Settings().Extract;
    EXPECT_EQ(extract.reports[1][1], "LName");
    // Matches the "New Nodes" choice made above.
    EXPECT_EQ(extract.updatetype, 1);
    EXPECT_TRUE(extract.UpdateAssumeNames);
    EXPECT_TRUE(extract.ExtractPolygonsOnly);
    EXPECT_TRUE(extract.filternodes);
    // Extract settings changed this time, so the network is marked.
    EXPECT_TRUE(w->Network().Modified);
}

// A scale of zero (negative zero included) or any transform field that does not read as a whole
// number is refused. The dialog stays open with an error, nothing is stored, and only the bad
// field is marked red.
TEST_F(ExtractDialogs, OkRefusesATransformThatIsNotANumberOrAZeroScale) {
    struct Case {
        const char* field;
        const char* text;
    };
    // Covered inputs: zero, negative zero, letters, a comma decimal, a trailing unit and an empty
    // field.
    const Case cases[] = {{"XScale", "0"},       {"YScale", "-0.0"}, {"XTranslate", "abc"},
                          {"YTranslate", "1,5"}, {"XScale", "2 m"},  {"YTranslate", ""}};
    const QStringList fields{QStringLiteral("XScale"), QStringLiteral("YScale"), QStringLiteral("XTranslate"),
                             QStringLiteral("YTranslate")};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.text);
        // Messages from earlier cases are dropped so the single expected error can be compared.
        s.asked.clear();
        // Kept to show a refused OK stores nothing, and to restore the options after each case.
        const TUpdateOptions before = w->Settings().Update;
        Run("tools.extract", [&](QDialog& dialog) {
            // Shown so isVisible can tell whether OK closed the dialog.
            dialog.show();
            Field<QLineEdit>(dialog, QString::fromLatin1(c.field))->setText(QString::fromLatin1(c.text));
            // A valid change elsewhere must not be stored while the transform is refused.
            Field<QLineEdit>(dialog, QStringLiteral("NameSearch"))->setText(QStringLiteral("changed"));
            Button(dialog, "OK")->click();
            // The refused OK left the dialog open.
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(s.asked, (std::vector<Asked>{{QStringLiteral("Extract/Update"),
                                                    QStringLiteral("Error in transform values.")}}));
            // Exactly the failing field carries a red style sheet; the other three stay unmarked.
            for (const QString& name : fields) {
                EXPECT_EQ(Field<QLineEdit>(dialog, name)->styleSheet().contains(QStringLiteral("red")),
                          name == QString::fromLatin1(c.field))
                    << name.toStdString();
            }
            // Needs operator== on TUpdateOptions: all options, including NameSearch, are
            // unchanged.
            EXPECT_EQ(w->Settings().Update, before);
            // Put right, OK closes the dialog and clears the mark.
            Field<QLineEdit>(dialog, QString::fromLatin1(c.field))->setText(QStringLiteral("4"));
            Button(dialog, "OK")->click();
            // With the field put right, OK closes the dialog and clears that field's style sheet
            // to empty.
            EXPECT_FALSE(dialog.isVisible());
            EXPECT_EQ(Field<QLineEdit>(dialog, QString::fromLatin1(c.field))->styleSheet(), QString());
        });
        // The second OK stored the whole dialog, including the earlier NameSearch edit.
        EXPECT_EQ(w->Settings().Update.updatesearch, "changed");
        // Restored so the next case starts from the same options.
        w->Settings().Update = before;
    }
}

// Clear empties every format line and sets separation, update type, polygon option, transform and
// name options back to defaults. The OK that follows stores those defaults and marks the network.
TEST_F(ExtractDialogs, ClearEmptiesTheFormatsAndResetsTheOptions) {
    TWindowSettings& window = w->Settings();
    window.Extract.reports[0][1] = "NName,TM";
    window.Extract.reports[0][4] = "NName";
    window.Extract.reports[1][1] = "LName";
    window.Extract.extractform = TExtractFormat::tabs;
    window.Extract.updatetype = 2;
    window.Extract.UpdateAssumeNames = true;
    window.Extract.ExtractPolygonsOnly = true;
    window.Extract.filternodes = true;
    // Every Update field is set to a value other than its default, so the comparison after the run
    // catches any option Clear leaves alone.
    window.Update = TUpdateOptions{"a", "b", "NName", "LName", 2, 3, 4, 5, "last.txt"};
    Run("tools.extract", [&](QDialog& dialog) {
        Button(dialog, "Clear")->click();
        auto& db = dynamic_cast<TExtractDB&>(dialog);
        EXPECT_EQ(db.FormatLine(0, 1)->text(), QString());
        EXPECT_EQ(db.FormatLine(1, 1)->text(), QString());
        // Clear selects Columnar, the fixed format.
        EXPECT_TRUE(
            Radio(dialog, QStringLiteral("Data Field Separation"), QStringLiteral("Columnar"))->isChecked());
        EXPECT_TRUE(
            Radio(dialog, QStringLiteral("Update Old/New"), QStringLiteral("Old Links/Nodes"))->isChecked());
        EXPECT_EQ(Field<QLineEdit>(dialog, QStringLiteral("XScale"))->text(), QStringLiteral("1"));
        EXPECT_EQ(Field<QLineEdit>(dialog, QStringLiteral("YTranslate"))->text(), QStringLiteral("0"));
        Button(dialog, "OK")->click();
    });
    // Default-built settings are the expected result of Clear.
    TExtractSettings cleared;
    cleared.filternodes = true; // not one of the options Clear resets
    EXPECT_EQ(window.Extract, cleared);
    // LastTXTName is the one Update field Clear keeps.
    TUpdateOptions reset;
    reset.LastTXTName = "last.txt";
    EXPECT_EQ(window.Update, reset);
    // The stored extract settings changed, so the network is marked.
    EXPECT_TRUE(w->Network().Modified);
}

// Save Formats stores the dialog into the settings and then writes the file. Open Formats reads it
// back into both settings and dialog. A file that cannot be read or written gets one message each,
// and a cancelled chooser does nothing.
TEST_F(ExtractDialogs, SavedFormatsOpenAgainAndFailuresAreReported) {
    std::vector<Asked> asked;
    std::vector<TFileRequest> requests;
    QString chosen;
    // Installs capture functions on a dialog's services. Messages go into asked, and the file
    // chooser returns chosen, where an empty string stands for a cancelled chooser.
    const auto serve = [&](TExtractDB& db) {
        db.Services.Message = [&](const QString& caption, const QString& text, int, int) {
            asked.emplace_back(caption, text);
            return 0;
        };
        db.Services.ChooseFile = [&](const TFileRequest& request) {
            requests.push_back(request);
            return chosen;
        };
    };
    // The file name carries the .xup extension, matching the chooser filter.
    const QString file = Q(dir / "formats.xup");
    TExtractSettings saved;
    {
        // Scoped, so this dialog is destroyed before the second dialog reads the file.
        TExtractDB db(w->Network(), w->Settings());
        serve(db);
        db.FormatLine(0, 1)->setText(QStringLiteral("NName,TM"));
        db.FormatLine(1, 1)->setText(QStringLiteral("LName,Length"));
        Radio(db, QStringLiteral("Data Field Separation"), QStringLiteral("Commas"))->click();
        Radio(db, QStringLiteral("Update Old/New"), QStringLiteral("New Links"))->click();
        Field<QCheckBox>(db, QStringLiteral("UpdateAssumeNames"))->setChecked(true);
        chosen = file;
        // SaveFormats asks for a file once through the chooser, as a save request, before writing.
        ASSERT_TRUE(db.SaveFormats());
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].caption, QStringLiteral("Save Extract/Update Formats"));
        EXPECT_EQ(requests[0].filters, QStringLiteral("Extract/Update formats (*.xup);;All files (*)"));
        EXPECT_TRUE(requests[0].save);
        // Saving stored the settings first.
        saved = w->Settings().Extract;
        // The settings were stored from the dialog before the file was written.
        EXPECT_EQ(saved.reports[0][1], "NName,TM");
        EXPECT_EQ(saved.extractform, TExtractFormat::commas);
        EXPECT_TRUE(w->Network().Modified);
        EXPECT_TRUE(fs::exists(dir / "formats.xup"));
    }
    // Settings are reset to defaults, so the values seen next can only come from the file.
    w->Settings().Extract = TExtractSettings{};
    TExtractDB db(w->Network(), w->Settings());
    serve(db);
    // chosen still names the saved file.
    ASSERT_TRUE(db.OpenFormats());
    EXPECT_EQ(requests.back().caption, QStringLiteral("Open Extract/Update Formats"));
    // Reading restores every saved setting.
    EXPECT_EQ(w->Settings().Extract, saved);
    EXPECT_EQ(db.FormatLine(0, 1)->text(), QStringLiteral("NName,TM"));
    EXPECT_EQ(db.FormatLine(1, 1)->text(), QStringLiteral("LName,Length"));
    EXPECT_TRUE(Radio(db, QStringLiteral("Data Field Separation"), QStringLiteral("Commas"))->isChecked());
    EXPECT_TRUE(Radio(db, QStringLiteral("Update Old/New"), QStringLiteral("New Links"))->isChecked());
    EXPECT_TRUE(asked.empty());

    // A file that cannot be read leaves the settings; one that cannot be written says so.
    chosen = Q(dir / "missing.xup");
    // A missing file fails with a message and leaves the settings as they were.
    EXPECT_FALSE(db.OpenFormats());
    EXPECT_EQ(w->Settings().Extract, saved);
    // The parent folder does not exist, so writing fails.
    chosen = Q(dir / "no-folder" / "formats.xup");
    // Fails with a message, after asking for the file.
    EXPECT_FALSE(db.SaveFormats());
    // Both failures report under the caption "Update", in the order they happened.
    EXPECT_EQ(asked,
              (std::vector<Asked>{
                  {QStringLiteral("Update"), QStringLiteral("Cannot read Extract/Update formats file.")},
                  {QStringLiteral("Update"), QStringLiteral("Cannot write Extract/Update formats file.")}}));
    // A cancelled file dialog does nothing.
    chosen.clear();
    // A cancelled chooser fails with no message: asked stays at two entries.
    EXPECT_FALSE(db.OpenFormats());
    // No third message was added.
    EXPECT_EQ(asked.size(), 2u);
}

// Each picker opens a pick list. Its chosen item's name followed by a comma is inserted at the
// caret, and a cancel inserts nothing. The attribute picker lists the attribute name but inserts
// its alias.
TEST_F(ExtractDialogs, PickersInsertTheChosenItemAtTheCaret) {
    // Builds the rows a pick list should show from an item table. Other items show name and
    // description in two columns; the property lists show only the description.
    auto rowsOf = [](std::span<const TNamedDescription> items, bool withName) {
        std::vector<QStringList> rows;
        for (const TNamedDescription& item : items) {
            const QString description =
                QString::fromLatin1(item.description.data(), static_cast<qsizetype>(item.description.size()));
            const QString name =
                QString::fromLatin1(item.name.data(), static_cast<qsizetype>(item.name.size()));
            rows.push_back(withName ? QStringList{name, description} : QStringList{description});
        }
        return rows;
    };
    // Name of the table's last item, which the test chooses and expects inserted.
    auto lastName = [](std::span<const TNamedDescription> items) {
        return QString::fromLatin1(items.back().name.data(),
                                   static_cast<qsizetype>(items.back().name.size()));
    };
    // rows is what the list must show; inserted is what choosing the last row puts before the
    // caret.
    struct Case {
        const char* action;
        const char* caption;
        std::vector<QStringList> rows;
        QString inserted; // by the last row
    };
    // The Attributes list shows "Time" but choosing it inserts the alias, giving "TM,".
    const Case cases[] = {
        {"Attributes...", "Select Attribute", {{QStringLiteral("Time")}}, QStringLiteral("TM,")},
        {"Node Properties...", "Select Property", rowsOf(NodePropertyItems(), false),
         lastName(NodePropertyItems()) + QStringLiteral(",")},
        {"Link Properties...", "Select Property", rowsOf(LinkPropertyItems(), false),
         lastName(LinkPropertyItems()) + QStringLiteral(",")},
        {"Other Items...", "Select Other Item", rowsOf(OtherReportItems(), true),
         lastName(OtherReportItems()) + QStringLiteral(",")},
    };
    // The other-items table holds 21 entries.
    EXPECT_EQ(OtherReportItems().size(), 21u);

    // Built directly; Services.Run stands in for showing the pick list.
    TExtractDB db(w->Network(), w->Settings());
    QLineEdit* line = db.FormatLine(0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        line->setText(QStringLiteral("NName"));
        // Caret at 0, so the insertion lands before "NName".
        line->setCursorPosition(0);
        // The list shows the rows; the last one is chosen with OK.
        db.Services.Run = [&](QDialog& dialog) {
            auto* pick = qobject_cast<TPickListDB*>(&dialog);
            EXPECT_NE(pick, nullptr);
            if (pick == nullptr)
                return 0;
            // The caption names the kind of item being picked.
            EXPECT_EQ(pick->windowTitle(), QString::fromLatin1(c.caption));
            QTreeWidget* list = pick->List();
            std::vector<QStringList> shown;
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                QStringList columns;
                for (int col = 0; col < list->columnCount(); ++col)
                    columns << list->topLevelItem(i)->text(col);
                shown.push_back(columns);
            }
            EXPECT_EQ(shown, c.rows);
            // The current item is what OK takes as the choice.
            list->setCurrentItem(list->topLevelItem(list->topLevelItemCount() - 1));
            Button(*pick, "OK")->click();
            return pick->result();
        };
        // A fresh menu for node type 1, owned here and freed at the end of the loop body.
        const std::unique_ptr<QMenu> menu = db.FormatMenu(0, 1);
        MenuAction(*menu, QString::fromLatin1(c.action))->trigger();
        // The name and comma went in at position 0, ahead of the existing text.
        EXPECT_EQ(line->text(), c.inserted + QStringLiteral("NName"));

        // Cancelled: nothing is inserted.
        db.Services.Run = [](QDialog& dialog) {
            dialog.reject();
            return dialog.result();
        };
        // A second menu, because the first one was already used for the accepted pick.
        const std::unique_ptr<QMenu> again = db.FormatMenu(0, 1);
        MenuAction(*again, QString::fromLatin1(c.action))->trigger();
        // Unchanged by the cancel.
        EXPECT_EQ(line->text(), c.inserted + QStringLiteral("NName"));
    }

    // A double click chooses as OK does, here the second property inserted at the end.
    db.Services.Run = [](QDialog& dialog) {
        // The list is shown for real and clicked with the mouse on the viewport, so its actual
        // signal path is exercised.
        auto* pick = qobject_cast<TPickListDB*>(&dialog);
        // Shown for real so mouse events land on the list.
        pick->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(pick));
        QTreeWidget* list = pick->List();
        // Row 1 is the second property.
        const QRect row = list->visualItemRect(list->topLevelItem(1));
        // A click on the row first, as a hand does: the double click's press lands on it again.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        // A single click only selects; the dialog has not been accepted yet.
        EXPECT_EQ(pick->result(), 0);
        // The double click accepts with the clicked row as the choice.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
        return pick->result();
    };
    // Caret at the end, after the comma, so the new item is appended.
    line->setText(QStringLiteral("NName,"));
    // Position 6 is right after "NName,".
    line->setCursorPosition(6);
    // The menu returned by FormatMenu is a temporary that lives until the end of this full
    // expression, so it is still alive while its action runs.
    MenuAction(*db.FormatMenu(0, 1), QStringLiteral("Node Properties..."))->trigger();
    // Index 1, matching the second row double-clicked above.
    const TNamedDescription second = NodePropertyItems()[1];
    // The property name and its comma follow the existing text.
    EXPECT_EQ(line->text().toStdString(), "NName," + std::string(second.name) + ",");

    // A type without attributes has nothing to pick; the edit commands work on the line.
    EXPECT_FALSE(MenuAction(*db.FormatMenu(0, 2), QStringLiteral("Attributes..."))->isEnabled());
    // The whole line is selected, so Delete removes all of it.
    line->selectAll();
    // The edit command works on the format line.
    MenuAction(*db.FormatMenu(0, 1), QStringLiteral("&Delete"))->trigger();
    // Nothing is left after deleting the selection.
    EXPECT_EQ(line->text(), QString());
}

// Extract writes one record per node that has a format, using the dialog's current lines without
// storing them. It reports the count, keeps the file's bare name, and enables Update.
TEST_F(ExtractDialogs, ExtractWritesTheDialogsLinesAndRemembersTheFile) {
    AddNode(1, "A", 5, -75.5, 40.25);
    AddNode(1, "B", 7.5, -75, 40.75);
    AddNode(2, "D", 0, -74.5, 40.5); // a depot: no format, not written
    // Adding nodes is not a settings change the test cares about.
    w->Network().Modified = false;
    QStringList captions;
    QStringList files;
    // The hook records each file dialog caption and answers with the current files list.
    s.window.FileDialogHook = [&](const QString& caption) {
        captions << caption;
        return files;
    };
    // The file the extract should write.
    files = {Q(dir / "stops.txt")};
    // Writes with commas; cancelled afterwards so nothing is stored.
    Run("tools.extract", [&](QDialog& dialog) {
        dynamic_cast<TExtractDB&>(dialog).FormatLine(0, 1)->setText(QStringLiteral("NName,TM"));
        Radio(dialog, QStringLiteral("Data Field Separation"), QStringLiteral("Commas"))->click();
        Button(dialog, "Extract")->click();
        // Update becomes available once an extract has been written.
        EXPECT_TRUE(Button(dialog, "Update")->isEnabled());
        dialog.reject();
    });
    // Exactly one file dialog was asked for, captioned "Extract".
    EXPECT_EQ(captions, QStringList{QStringLiteral("Extract")});
    std::vector<std::string> lines;
    std::string text = ReadText(dir / "stops.txt");
    // Cuts the text at each CR LF. Whatever is left after the last one is checked to be empty.
    for (std::size_t end; (end = text.find("\r\n")) != std::string::npos; text.erase(0, end + 2))
        lines.push_back(text.substr(0, end));
    // Anything left over would be a final line without CR LF.
    EXPECT_EQ(text, ""); // every line ends with CR LF
    // Sorted, so the check does not depend on the order nodes are written in.
    std::sort(lines.begin(), lines.end());
    // With commas, the name is quoted and Time is written as 5 and 7.5.
    EXPECT_EQ(lines, (std::vector<std::string>{"\"A\",5", "\"B\",7.5"}));
    EXPECT_EQ(s.asked,
              (std::vector<Asked>{{QStringLiteral("Extract"), QStringLiteral("2 Records written")}}));
    // Only the file name is remembered, not its folder.
    EXPECT_EQ(w->Settings().Update.LastTXTName, "stops.txt");
    // The lines were used, not stored: the dialog was cancelled.
    EXPECT_EQ(w->Settings().Extract.reports[0][1], "");
    EXPECT_FALSE(w->Network().Modified);

    // A file that cannot be created: both messages, and the remembered name stays.
    s.asked.clear();
    // The folder does not exist, so the extract file cannot be created.
    files = {Q(dir / "no-folder" / "stops.txt")};
    // Extract is called directly here, so its return value can be checked.
    Run("tools.extract", [&](QDialog& dialog) {
        dynamic_cast<TExtractDB&>(dialog).FormatLine(0, 1)->setText(QStringLiteral("NName"));
        // Returns false when the file cannot be created.
        EXPECT_FALSE(dynamic_cast<TExtractDB&>(dialog).Extract());
        dialog.reject();
    });
    // Two messages: first the record count, then the failure.
    ASSERT_EQ(s.asked.size(), 2u);
    EXPECT_EQ(s.asked[0].first, QStringLiteral("Extract"));
    // Only the ending of the count message is fixed here.
    EXPECT_TRUE(s.asked[0].second.endsWith(QStringLiteral(" Records written")));
    EXPECT_EQ(s.asked[1], Asked(QStringLiteral("Extract"), QStringLiteral("Cannot create extract file.")));
    // A failed extract keeps the earlier remembered name.
    EXPECT_EQ(w->Settings().Update.LastTXTName, "stops.txt");
}

// Checks OK then Cancel. Both show the stored method and filter option on opening. Only OK stores
// the new choices.
TEST_F(ExtractDialogs, ShapefileDialogOkStoresTheChoicesCancelKeepsThem) {
    // ok true presses OK, ok false presses Cancel.
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        // Method 2 shows as the Links > Polylines radio.
        w->Settings().ShapefileExportMethod = 2;
        w->Settings().FilterNodesNoLinks = true;
        // Each pass starts from method 2 with the filter option on.
        Run("tools.exportshapefile", [&](QDialog& dialog) {
            EXPECT_TRUE(
                Radio(dialog, QStringLiteral("Network Elements"), QStringLiteral("Links > Polylines (shp)"))
                    ->isChecked());
            // The checkbox shows the stored FilterNodesNoLinks value.
            EXPECT_TRUE(Field<QCheckBox>(dialog, QStringLiteral("FilterNodesNoLinks"))->isChecked());
            // The status line starts empty.
            EXPECT_EQ(Field<QLineEdit>(dialog, QStringLiteral("Status"))->text(), QString());
            Radio(dialog, QStringLiteral("Network Elements"), QStringLiteral("Nodes > Points (shp)"))
                ->click();
            Field<QCheckBox>(dialog, QStringLiteral("FilterNodesNoLinks"))->setChecked(false);
            Button(dialog, ok ? "OK" : "Cancel")->click();
        });
        // Nodes > Points stores method 1.
        EXPECT_EQ(w->Settings().ShapefileExportMethod, ok ? 1 : 2);
        // The checkbox was cleared, so OK stores false; Cancel keeps true.
        EXPECT_EQ(w->Settings().FilterNodesNoLinks, !ok);
    }
}

// Each export ends with " (done)" in the status line. Files are named from the chosen path: a
// missing .shp extension is added, and "Everything" writes one set of files per node type. A bad
// coordinate stops the export before any file is asked for.
TEST_F(ExtractDialogs, ShapefileExportWritesReportsAndEndsDone) {
    TNode* a = AddNode(1, "A", 5, -75.5, 40.25);
    AddNode(1, "B", 7.5, -75, 40.75);
    AddNode(2, "D", 0, -74.5, 40.5);
    w->Network().Modified = false;
    // chosen empty means the file dialog was cancelled. written lists the files expected, .prj
    // files aside. fails means one "Shape File" message is expected.
    struct Case {
        const char* item;
        bool validCoordinates;
        std::vector<fs::path> chosen; // empty: cancelled
        const char* status;
        std::vector<std::string> written;
        bool asksForFile;
        bool fails;
    };
    // Case one: the path has no extension and still gives stops.shp and stops.shx.
    const Case cases[] = {
        {"Nodes > Points (shp)",
         true,
         {dir / "stops"},
         "3 nodes written (done)",
         {"stops.shp", "stops.shx"},
         true,
         false},
        {"Nodes > Points (shp)",
         false,
         {dir / "stops.shp"},
         "Illegal long/lat values (done)",
         {},
         false,
         false},
        {"Nodes > Points (shp)", true, {}, " (done)", {}, true, false},
        {"Everything (shp + dbf)",
         true,
         {dir / "all.shp"},
         "1 nodes written (done)",
         {"allNode1.dbf", "allNode1.shp", "allNode1.shx", "allNode2.dbf", "allNode2.shp", "allNode2.shx"},
         true,
         false},
        {"Links > Polylines (shp)", true, {dir / "no-folder" / "roads.shp"}, " (done)", {}, true, true},
    };
    // Each case runs on a freshly emptied folder, so the listing shows only that case's files.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + c.status);
        // Emptied so earlier cases' files do not appear in this case's listing.
        fs::remove_all(dir);
        fs::create_directories(dir);
        s.asked.clear();
        // 0 makes A's longitude invalid. -755000000 is A's value from AddNode (-75.5 in units of
        // 1e-7).
        a->long_ = c.validCoordinates ? -755000000 : 0;
        int asks = 0;
        // Runs while the export is underway, which lets it check the button and cursor mid-run.
        s.window.FileDialogHook = [&](const QString& caption) {
            ++asks;
            EXPECT_EQ(caption, QStringLiteral("Export Shapefile"));
            // While the export runs its button is disabled and the wait cursor shows.
            auto* dialog = s.window.findChild<TShapefileExportDB*>();
            // The export dialog must exist while its file is being asked for.
            EXPECT_NE(dialog, nullptr);
            if (dialog != nullptr) {
                EXPECT_FALSE(Button(*dialog, "Export")->isEnabled());
            }
            // A wait cursor is pushed for the duration of the export.
            EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
            QStringList paths;
            for (const fs::path& p : c.chosen)
                paths << Q(p);
            return paths;
        };
        // Selects the item, exports, and reads the status before cancelling.
        Run("tools.exportshapefile", [&](QDialog& dialog) {
            Radio(dialog, QStringLiteral("Network Elements"), QString::fromLatin1(c.item))->click();
            Button(dialog, "Export")->click();
            // The status line ends each run with " (done)", after any count or error text.
            EXPECT_EQ(Field<QLineEdit>(dialog, QStringLiteral("Status"))->text(),
                      QString::fromLatin1(c.status));
            // The Export button is enabled again once the run ends.
            EXPECT_TRUE(Button(dialog, "Export")->isEnabled());
            dialog.reject();
        });
        // The override cursor is removed again after the run.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
        // The invalid-coordinate case fails before any file is asked for.
        EXPECT_EQ(asks, c.asksForFile ? 1 : 0);
        std::vector<std::string> written;
        // Lists what the export left in the folder.
        for (const auto& entry : fs::directory_iterator(dir)) {
            // .prj files are left out of the comparison.
            if (entry.path().extension() != ".prj")
                written.push_back(entry.path().filename().string());
        }
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, c.written);
        // Failure cases expect exactly one message, captioned "Shape File", whose text starts with
        // "Cannot create".
        if (c.fails) {
            ASSERT_EQ(s.asked.size(), 1u);
            EXPECT_EQ(s.asked[0].first, QStringLiteral("Shape File"));
            EXPECT_TRUE(s.asked[0].second.startsWith(QStringLiteral("Cannot create ")))
                << s.asked[0].second.toStdString();
        } else {
            EXPECT_TRUE(s.asked.empty());
        }
        // Exporting never marks the network modified.
        EXPECT_FALSE(w->Network().Modified);
    }
}

// Extract/Update from the shapefile dialog opens the extract dialog nested inside the same run.
// That dialog has dBase fixed and disabled, polygons-only set just for the polygon export, and
// node filtering taken from the shapefile dialog's checkbox.
TEST_F(ExtractDialogs, ShapefileExtractUpdateOpensTheExtractForADbaseTable) {
    struct Case {
        const char* item;
        bool polygonsOnly;
    };
    // Polygons checks PolygonsOnly; Nodes leaves it unchecked.
    const Case cases[] = {{"Polygons > Polygons (shp)", true}, {"Nodes > Points (shp)", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        TExtractSettings& extract = w->Settings().Extract;
        // Commas and both options off, so the checks below show what the nested run changed and
        // what it kept.
        extract.extractform = TExtractFormat::commas;
        extract.ExtractPolygonsOnly = false;
        extract.filternodes = false;
        w->Network().Modified = false;
        int extractRuns = 0;
        // The one hook sees both dialogs: the nested extract dialog first, then the shapefile
        // dialog once control returns.
        Run("tools.exportshapefile", [&](QDialog& dialog) {
            // Only the nested extract dialog casts to TExtractDB; the shapefile dialog falls
            // through below.
            if (auto* db = qobject_cast<TExtractDB*>(&dialog)) {
                ++extractRuns;
                QRadioButton* dbase =
                    Radio(dialog, QStringLiteral("Data Field Separation"), QStringLiteral("dBase"));
                EXPECT_TRUE(dbase->isChecked());
                // Disabled, so the user cannot leave dBase.
                EXPECT_FALSE(dbase->isEnabled());
                EXPECT_EQ(Field<QCheckBox>(dialog, QStringLiteral("PolygonsOnly"))->isChecked(),
                          c.polygonsOnly);
                // Set from the shapefile dialog's FilterNodesNoLinks checkbox.
                EXPECT_TRUE(Field<QCheckBox>(dialog, QStringLiteral("FilterNodes"))->isChecked());
                db->FormatLine(0, 1)->setText(QStringLiteral("NName"));
                Button(dialog, "OK")->click();
                return;
            }
            // The shapefile dialog: pick the item and turn on the filter before opening the
            // extract.
            Radio(dialog, QStringLiteral("Network Elements"), QString::fromLatin1(c.item))->click();
            Field<QCheckBox>(dialog, QStringLiteral("FilterNodesNoLinks"))->setChecked(true);
            // Opens the nested extract dialog through the same hook.
            Button(dialog, "ExtractUpdate")->click();
            dialog.reject();
        });
        // The extract dialog was shown exactly once.
        EXPECT_EQ(extractRuns, 1);
        // The window keeps its separation and polygon option; the rest is stored.
        EXPECT_EQ(extract.extractform, TExtractFormat::commas);
        EXPECT_FALSE(extract.ExtractPolygonsOnly);
        // filternodes is stored from the extract dialog's checkbox.
        EXPECT_TRUE(extract.filternodes);
        // The format line typed in the nested dialog was stored.
        EXPECT_EQ(extract.reports[0][1], "NName");
        // The stored extract changes mark the network.
        EXPECT_TRUE(w->Network().Modified);
        // The shapefile dialog was cancelled: its choices are not stored.
        EXPECT_FALSE(w->Settings().FilterNodesNoLinks);
    }
}

} // namespace
} // namespace zan
