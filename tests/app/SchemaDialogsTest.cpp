// The schema definition dialogs, driven headless: the Entity Definition dialog through the Schema,
// Definitions commands with the Attribute Definition, worksheet and hints dialogs it opens; page
// captions, format limits, the parameter check, hints, Cancel and OK without changes, and string
// values that stay with their attributes when formats change.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ScriptedWindow.h"
#include "app/SchemaDialogs.h"
#include "app/SketchPadWindow.h"
#include "calc/NumberText.h"
#include "files/NetworkFile.h"
#include "model/Network.h"
#include "schema/AttributeValues.h"

// QStrings in failure messages as their text.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace zan {
namespace {

namespace fs = std::filesystem;
using Asked = std::pair<QString, QString>;
using Driver = std::function<void(QDialog&)>;

// Typing replaces what a field holds.
void Type(QLineEdit* field, const QString& text) {
    // Selecting everything first makes the typed keys replace the old text. Empty text types no
    // keys, so Backspace clears the selection instead. The check compares against
    // text.left(maxLength) because a line edit cuts off keys past its limit.
    ASSERT_NE(field, nullptr);
    field->selectAll();
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
    ASSERT_EQ(field->text(), text.left(field->maxLength()));
}
// The result is not checked here: a spin box may refuse a typed number. Tests read the value
// afterwards, for example 9 typed with a maximum of 8 leaves 0.
void Type(QSpinBox* box, int value) {
    ASSERT_NE(box, nullptr);
    box->selectAll();
    QTest::keyClicks(box, QString::number(value));
}
// Chooses an item of a list with the arrow keys.
void Choose(QComboBox* list, int index) {
    ASSERT_NE(list, nullptr);
    while (list->currentIndex() < index)
        QTest::keyClick(list, Qt::Key_Down);
    while (list->currentIndex() > index)
        QTest::keyClick(list, Qt::Key_Up);
    ASSERT_EQ(list->currentIndex(), index);
}
// The position of the letter in kFormatLetters is used as the item index of a Format list; the
// letter must occur in that string.
int FormatIndex(char letter) {
    return static_cast<int>(std::string(TAttributeDefinitionDB::kFormatLetters).find(letter));
}

// The enabled check comes before the click because clicking a disabled button does nothing and the
// test would go on silently.
void Click(QDialog& dialog, const char* button) {
    auto* b = dialog.findChild<QPushButton*>(QString::fromLatin1(button));
    ASSERT_NE(b, nullptr) << button;
    ASSERT_TRUE(b->isEnabled()) << button;
    b->click();
}

// Throws on a dialog of another type so the driver stops at once; Run catches the exception and
// rejects that dialog.
template <class T> T& As(QDialog& dialog) {
    auto* typed = dynamic_cast<T*>(&dialog);
    EXPECT_NE(typed, nullptr) << dialog.windowTitle().toStdString();
    if (typed == nullptr)
        throw std::runtime_error("another dialog");
    return *typed;
}

// Read in binary mode so the files are compared byte for byte with no line-ending translation.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> TextsOf(const TStringList& list) {
    std::vector<std::string> out;
    for (const TText& t : list)
        out.push_back(t.str());
    return out;
}

// The tab captions in page order, for comparison with the expected lists.
QStringList TabCaptions(const QTabWidget& pages) {
    QStringList captions;
    for (int i = 0; i < pages.count(); ++i)
        captions << pages.tabText(i);
    return captions;
}

// Each test gets a fresh scripted main window with one new sketch window and a scratch folder of
// its own.
class SchemaDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name go into the folder name, so test programs running in
        // parallel never share a folder.
        dir = fs::temp_directory_path() / ("zan-schemadb-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        w = s.window.NewSketchWindow();
        ASSERT_NE(w, nullptr);
    }
    void TearDown() override { fs::remove_all(dir); }

    TNetwork& Net() { return w->Network(); }

    // A node of a type at (x, 0), its values and strings sized by the schema.
    TNode* AddNode(int type, int x) {
        TNetwork& net = Net();
        // InsertNode takes no type, so the type is put on net.InitialNode first. It stays there
        // afterwards, and a later call sets its own.
        net.InitialNode.NType = static_cast<std::uint8_t>(type);
        THashEntry* cell = nullptr;
        // The node gets as many values as the schema gives its type, and as many strings as the
        // line after sets.
        TNode* n = net.Hash.InsertNode(x, 0, net.NodeDef.AttributeCount(type), true, cell);
        EXPECT_NE(n, nullptr);
        FitStrings(n->AttString, net.NodeDef.StringCount(type));
        return n;
    }

    // Runs a menu command; each dialog it runs (the command's own, then those opened from it) is
    // worked by the next driver instead of a user.
    void Run(const char* command, std::vector<Driver> drivers) {
        // next counts the dialogs run so far; the hook captures it and drivers by reference.
        std::size_t next = 0;
        s.window.DialogHook = [&](QDialog& dialog) {
            // Dialogs are matched to drivers in the order they run, so a dialog opened from inside
            // another takes the next driver while the outer one is still open.
            const std::size_t at = next++;
            EXPECT_LT(at, drivers.size()) << "an unexpected dialog " << dialog.windowTitle().toStdString();
            if (at < drivers.size()) {
                // Shown first so key clicks, focus and visibility behave as they would on screen.
                dialog.show();
                try {
                    drivers[at](dialog);
                } catch (const std::runtime_error&) {
                    // A driver stopped by As leaves its dialog rejected instead of hanging the
                    // command.
                    dialog.reject();
                }
            }
            // The driver has accepted or rejected the dialog by clicking its buttons; that result
            // goes back to the command as if the dialog had run modally.
            return dialog.result();
        };
        ASSERT_TRUE(s.window.Command(command)->isEnabled()) << command;
        s.window.Command(command)->trigger();
        // Cleared at once because the hook refers to locals of this call.
        s.window.DialogHook = nullptr;
        // Every driver must have been used: one dialog too few fails here, one too many fails in
        // the hook.
        EXPECT_EQ(next, drivers.size()) << command;
    }

    TWriteReport Save(const fs::path& path) {
        // Saved with the current file version; the tests compare the bytes of such saves.
        return SaveNetworkFile(path.string(), Net(), w->Settings(), kCurrentVersion);
    }

    testing::TScriptedWindow s;
    TSketchPadWindow* w = nullptr;
    fs::path dir;
};

TEST_F(SchemaDialogs, ATypeWithEveryFormatIsDefinedThroughTheDialogs) {
    // A node of type 1 made before the type has any attributes, to check that it is resized when
    // the definition is stored.
    TNode* before = AddNode(1, 0);
    struct Row {
        const char* name;
        char format;
        int variables;
        const char* alias;
    };
    // One row for each format letter. Only the real, category and integer rows get variables.
    // Spaces in an alias are dropped when stored, so "s p" becomes "sp" and "s t p" becomes "stp".
    const Row rows[] = {{"Speed", 'R', 2, "s p"}, {"Zone", 'C', 3, "zn"}, {"Lanes", 'I', 4, "ln"},
                        {"Opened", 'D', 0, "op"}, {"Day", 'X', 0, "dy"},  {"Hour", 'T', 0, "hr"},
                        {"Street", 'S', 0, "st"}};
    const int count = static_cast<int>(std::size(rows));
    Run("schema.definitions.nodes",
        {[&](QDialog& dialog) {
             auto& db = As<TEntityDefinitionDB>(dialog);
             EXPECT_EQ(db.windowTitle(), QStringLiteral("Node Entity Definition"));
             db.SelectRow(1);
             // Row 1 has no name or count yet, so its Attributes button stays disabled until they
             // are typed.
             EXPECT_FALSE(db.AttributesButton()->isEnabled());
             Type(db.Name(1), QStringLiteral("Stop"));
             Type(db.Count(1), count);
             Type(db.Alias(1), QStringLiteral("s t p"));
             EXPECT_TRUE(db.AttributesButton()->isEnabled());
             // The click runs the Attribute Definition dialog, which takes the next driver. The
             // worksheet and hints dialogs opened from it take the three drivers after that, all
             // before OK here is reached.
             Click(db, "Attributes");
             Click(db, "OK");
         },
         [&](QDialog& dialog) {
             auto& db = As<TAttributeDefinitionDB>(dialog);
             EXPECT_EQ(db.windowTitle(), QStringLiteral("Stop"));
             EXPECT_EQ(db.Rows(), count);
             for (int i = 1; i <= count; ++i) {
                 const Row& row = rows[i - 1];
                 db.SelectRow(i);
                 Type(db.Name(i), QString::fromLatin1(row.name));
                 Choose(db.Format(i), FormatIndex(row.format));
                 if (row.variables > 0)
                     Type(db.Variables(i), row.variables);
                 Type(db.Alias(i), QString::fromLatin1(row.alias));
                 // The Worksheet button follows the variable count: enabled only when it is above
                 // zero.
                 EXPECT_EQ(db.WorksheetButton()->isEnabled(), row.variables > 0) << row.name;
             }
             db.SelectRow(1);
             Click(db, "Worksheet"); // real
             db.SelectRow(2);
             Click(db, "Worksheet"); // category
             db.SelectRow(3);
             // The integer row has variables, but no dialog runs for its worksheet, so five
             // drivers cover the whole command.
             Click(db, "Worksheet"); // integer: no worksheet dialog
             Click(db, "OK");
         },
         [&](QDialog& dialog) {
             auto& db = As<TRealWorksheetDB>(dialog);
             EXPECT_EQ(db.windowTitle(), QStringLiteral("Speed"));
             // With two variables the rows are 0, 1 and 2. Row 0 has a fixed name, as the next
             // line checks.
             EXPECT_EQ(db.Parameter(3), nullptr); // rows 0..2
             EXPECT_TRUE(db.VariableName(0)->isReadOnly());
             Type(db.Expression(), QStringLiteral("B1*2"));
             Choose(db.Function(), 1);
             EXPECT_EQ(db.Function()->currentText(), QStringLiteral("Linear"));
             Type(db.VariableName(1), QStringLiteral("Width"));
             Type(db.VariableName(2), QStringLiteral("<L>"));
             Type(db.Parameter(0), QStringLiteral("1.5"));
             // "2e1" is stored as 20, and " -3 " with its spaces as -3, as the checks after the
             // command show.
             Type(db.Parameter(1), QStringLiteral("2e1"));
             Type(db.Parameter(2), QStringLiteral(" -3 "));
             Click(db, "OK");
         },
         [&](QDialog& dialog) {
             auto& db = As<TCategoryWorksheetDB>(dialog);
             EXPECT_EQ(db.windowTitle(), QStringLiteral("Category Worksheet"));
             // A category worksheet with three variables has rows 1 to 3 and no row 0.
             EXPECT_EQ(db.Codes(4), nullptr); // rows 1..3
             Type(db.VariableName(1), QStringLiteral("Area"));
             Type(db.Codes(1), QStringLiteral("UR"));
             Type(db.VariableName(2), QStringLiteral("Slope"));
             Type(db.Codes(2), QStringLiteral("FHS"));
             db.SelectRow(1);
             Click(db, "Hints");
             Click(db, "OK");
         },
         [&](QDialog& dialog) {
             auto& db = As<THintsDB>(dialog);
             EXPECT_EQ(db.windowTitle(), QStringLiteral("Categorical Variable Hints"));
             Type(db.Description(1), QStringLiteral("Urban"));
             Type(db.Description(2), QStringLiteral("Rural"));
             // "UR" has two codes, so the hints dialog has two descriptions and no third.
             EXPECT_EQ(db.Description(3), nullptr);
             Click(db, "OK");
         }});

    const TEntityType& type = Net().NodeDef.TypeOf(1);
    EXPECT_EQ(type.ename, "Stop");
    EXPECT_EQ(type.Alias, "stp");
    ASSERT_EQ(type.atcount, count);
    for (int i = 1; i <= count; ++i) {
        const Row& row = rows[i - 1];
        SCOPED_TRACE(row.name);
        const TAttrib* a = type.Attribute(i);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->atname, row.name);
        EXPECT_EQ(a->aformat, row.format);
        EXPECT_EQ(a->wcount, row.variables);
        EXPECT_EQ(a->WorkSheet != nullptr, row.variables > 0);
    }
    EXPECT_EQ(type.Attribute(1)->Alias, "sp");
    EXPECT_EQ(type.Attribute(1)->AliasUp, "SP");
    const TAttrib& speed = *type.Attribute(1);
    EXPECT_EQ(speed.funct, "B1*2");
    EXPECT_EQ(speed.wftype, wfLinear);
    EXPECT_EQ(speed.WorkSheet->WorkDef[0].param, 1.5);
    EXPECT_EQ(speed.WorkSheet->WorkDef[1].param, 20.0);
    EXPECT_EQ(speed.WorkSheet->WorkDef[2].param, -3.0);
    EXPECT_EQ(speed.WorkSheet->WorkDef[1].wname, "Width");
    EXPECT_EQ(speed.WorkSheet->WorkDef[2].wname, "<L>");
    const TWorkSheet& zone = *type.Attribute(2)->WorkSheet;
    EXPECT_EQ(zone.WorkDef[1].wname, "Area");
    EXPECT_EQ(zone.WorkDef[1].subset, "UR");
    // Each description is stored followed by "&&", in the order of the codes: U then R.
    EXPECT_EQ(zone.WorkDef[1].hint, "Urban&&Rural&&");
    EXPECT_EQ(zone.WorkDef[2].subset, "FHS");
    EXPECT_EQ(zone.WorkDef[2].hint, "");
    // The integer's worksheet was never opened: it is there, empty.
    EXPECT_EQ(type.Attribute(3)->WorkSheet->WorkDef[1].wname, "");
    // Street is the only string attribute, so the type holds one string and Street's string sits
    // at place 0.
    EXPECT_EQ(type.numstrings, 1);
    EXPECT_EQ(type.Attribute(7)->stringloc, 0);

    // The node made before the edit carries the new attributes.
    EXPECT_EQ(before->ValueCount(), count);
    EXPECT_EQ(before->AttString.size(), 1u);
    EXPECT_TRUE(Net().Modified);
    // No message box came up during the whole definition.
    EXPECT_TRUE(s.asked.empty());
}

TEST_F(SchemaDialogs, PagesOfTenRowsNameTheirAttributeCodes) {
    struct Case {
        int rows;
        QStringList captions;
    };
    // Attribute codes run 1 to 9, then a to z, under each letter: 35 codes. Ten rows make a page,
    // so rows 31 to 37 read Av-Az,B1-B2. For 100 rows, rows 71 to 105 are C codes, and the last
    // page, rows 91 to 100, is Cl-Cu.
    const Case cases[] = {
        {12, {QStringLiteral("A1-Aa"), QStringLiteral("Ab-Ac")}},
        {35,
         {QStringLiteral("A1-Aa"), QStringLiteral("Ab-Ak"), QStringLiteral("Al-Au"),
          QStringLiteral("Av-Az")}},
        {37,
         {QStringLiteral("A1-Aa"), QStringLiteral("Ab-Ak"), QStringLiteral("Al-Au"),
          QStringLiteral("Av-Az,B1-B2")}},
        {100,
         {QStringLiteral("A1-Aa"), QStringLiteral("Ab-Ak"), QStringLiteral("Al-Au"),
          QStringLiteral("Av-Az,B1-B5"), QStringLiteral("B6-Bf"), QStringLiteral("Bg-Bp"),
          QStringLiteral("Bq-Bz"), QStringLiteral("C1-Ca"), QStringLiteral("Cb-Ck"),
          QStringLiteral("Cl-Cu")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        TEntityType type;
        TAttributeDefinitionDB db(type, c.rows, QStringLiteral("Zone"));
        EXPECT_EQ(TabCaptions(*db.Pages()), c.captions);
        EXPECT_EQ(db.Rows(), c.rows);
        EXPECT_NE(db.Name(c.rows), nullptr);
        EXPECT_EQ(db.Name(c.rows + 1), nullptr);
        // Choosing a row shows its page.
        db.SelectRow(c.rows);
        // Row r is on page (r - 1) / 10, for example row 37 on page 3.
        EXPECT_EQ(db.Pages()->currentIndex(), (c.rows - 1) / 10);
        // Every page fits a 1280 x 800 screen.
        const QSize size = db.sizeHint();
        EXPECT_LE(size.width(), 1280);
        EXPECT_LE(size.height(), 760);
    }

    // The system definitions show all 35 system attributes under the type's name.
    Run("schema.definitions.system", {[&](QDialog& dialog) {
            auto& db = As<TAttributeDefinitionDB>(dialog);
            EXPECT_EQ(db.windowTitle(), QStringLiteral("System Attributes"));
            EXPECT_EQ(TabCaptions(*db.Pages()), cases[1].captions);
            // Rejected so the command stores nothing; only the captions are looked at.
            dialog.reject();
        }});
}

TEST_F(SchemaDialogs, TheFormatSetsTheLimitOfTheVariables) {
    TEntityType type;
    // Both attributes start with ten variables, so the limits below have something to cut down.
    for (int i = 1; i <= 2; ++i)
        type.EnsureAttribute(i).wcount = 10;
    type.atcount = 2;
    TAttributeDefinitionDB db(type, 2, QStringLiteral("Link"));
    db.show();
    QSpinBox* variables = db.Variables(1);
    QComboBox* format = db.Format(1);
    ASSERT_EQ(variables->value(), 10);
    db.SelectRow(1);
    EXPECT_TRUE(db.WorksheetButton()->isEnabled());
    struct Step {
        char format;
        int value; // shown after the choice
        int most;
        bool enabled;
        bool worksheet; // "&Worksheet" enabled
    };
    // Category caps the value at 8, so 10 becomes 8. Date, string, day and time force 0 and
    // disable the box. Real and integer keep 0 with a limit of 10. The Worksheet button is enabled
    // only while the value is above zero.
    const Step steps[] = {{'C', 8, 8, true, true},   {'D', 0, 0, false, false}, {'R', 0, 10, true, false},
                          {'I', 0, 10, true, false}, {'S', 0, 0, false, false}, {'X', 0, 0, false, false},
                          {'T', 0, 0, false, false}, {'C', 0, 8, true, false}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.format);
        Choose(format, FormatIndex(step.format));
        EXPECT_EQ(variables->value(), step.value);
        EXPECT_EQ(variables->maximum(), step.most);
        EXPECT_EQ(variables->isEnabled(), step.enabled);
        EXPECT_EQ(db.WorksheetButton()->isEnabled(), step.worksheet);
    }
    // Typing above the limit stays at the limit.
    Type(variables, 9);
    EXPECT_EQ(variables->value(), 0);
    Type(variables, 5);
    EXPECT_EQ(variables->value(), 5);
    EXPECT_TRUE(db.WorksheetButton()->isEnabled());
    // The second row kept its own value.
    EXPECT_EQ(db.Variables(2)->value(), 10);
    // Changed by setCurrentIndex instead of keys. The value of 10 still drops to the category
    // limit of 8, as the next line checks.
    db.Format(2)->setCurrentIndex(FormatIndex('C'));
    EXPECT_EQ(db.Variables(2)->value(), 8);
    Click(db, "OK");
    EXPECT_EQ(type.Attribute(1)->aformat, 'C');
    EXPECT_EQ(type.Attribute(1)->wcount, 5);
    EXPECT_EQ(type.Attribute(2)->wcount, 8);
}

TEST_F(SchemaDialogs, AParameterThatIsNotANumberKeepsTheRealWorksheetOpen) {
    // Each is refused as a parameter: letters, a decimal comma, infinity, empty text, a unit after
    // the number and hex notation.
    const char* wrong[] = {"abc", "1,5", "inf", "", "2 m", "0x10"};
    for (const char* text : wrong) {
        SCOPED_TRACE(text);
        TAttrib attribute;
        attribute.atname = "Speed";
        attribute.wcount = 2;
        attribute.WorkSheet = std::make_unique<TWorkSheet>();
        attribute.WorkSheet->WorkDef[1].param = 0.1;
        TRealWorksheetDB db(attribute);
        std::vector<Asked> asked;
        db.Services.Message = [&](const QString& caption, const QString& message, int, int) {
            asked.emplace_back(caption, message);
            return int(QMessageBox::Ok);
        };
        db.show();
        EXPECT_EQ(db.Parameter(1)->text(), QStringLiteral("0.1"));
        Type(db.Parameter(1), QString::fromLatin1(text));
        Type(db.Parameter(2), QStringLiteral("4"));
        Click(db, "OK");
        // OK with a wrong parameter reports the error and leaves the dialog open.
        EXPECT_TRUE(db.isVisible());
        EXPECT_EQ(asked, (std::vector<Asked>{{QStringLiteral("Real Worksheet"),
                                              QStringLiteral("Error in parameter value.")}}));
        for (int r = 0; r <= 2; ++r)
            EXPECT_EQ(db.Parameter(r)->styleSheet().contains(QStringLiteral("red")), r == 1) << r;
        EXPECT_EQ(attribute.WorkSheet->WorkDef[1].param, 0.1);
        // A refused OK stores no parameter: the old 0.1 remains, and the valid 4 in row 2 is not
        // stored yet either.
        EXPECT_EQ(attribute.WorkSheet->WorkDef[2].param, 0.0);

        // Put right, it is accepted and the red goes.
        Type(db.Parameter(1), QStringLiteral("1.25e2"));
        Click(db, "OK");
        EXPECT_EQ(db.result(), QDialog::Accepted);
        EXPECT_FALSE(db.Parameter(1)->styleSheet().contains(QStringLiteral("red")));
        EXPECT_EQ(attribute.WorkSheet->WorkDef[1].param, 125.0);
        EXPECT_EQ(attribute.WorkSheet->WorkDef[2].param, 4.0);
        // The accepted OK showed no second message.
        EXPECT_EQ(asked.size(), 1u);
    }
}

TEST_F(SchemaDialogs, ParametersShowFifteenSignificantDigitsAndAnUnlistedFunctionStays) {
    TAttrib attribute;
    attribute.atname = "Cost";
    attribute.wcount = 1;
    attribute.wftype = wfReciprocal;
    attribute.WorkSheet = std::make_unique<TWorkSheet>();
    attribute.WorkSheet->WorkDef[0].param = 1.0 / 3.0;
    attribute.WorkSheet->WorkDef[1].param = 2.5e-7;
    TRealWorksheetDB db(attribute);
    // One third is shown with fifteen significant digits.
    EXPECT_EQ(db.Parameter(0)->text(), QStringLiteral("0.333333333333333"));
    EXPECT_EQ(db.Parameter(1)->text(), QString::fromStdString(FormatReal(2.5e-7)));
    // The reciprocal function is not among the six listed, so no item is chosen, and OK keeps the
    // stored function as it was.
    EXPECT_EQ(db.Function()->currentIndex(), -1);
    EXPECT_EQ(db.Function()->count(), 6);
    EXPECT_EQ(db.Expression()->maxLength(), 50);
    Click(db, "OK");
    EXPECT_EQ(attribute.wftype, wfReciprocal);
}

TEST_F(SchemaDialogs, CategoryHintsAreJoinedAndShownAsTips) {
    TAttrib attribute;
    attribute.aformat = 'C';
    attribute.wcount = 2;
    attribute.WorkSheet = std::make_unique<TWorkSheet>();
    attribute.WorkSheet->WorkDef[2].subset = "AB";
    // Stored hints end each description with "&&", in code order: A then B.
    attribute.WorkSheet->WorkDef[2].hint = "Asphalt&&Brick&&";
    TCategoryWorksheetDB db(attribute);
    std::vector<Driver> hints;
    // Each nested dialog takes the oldest queued driver and removes it, so every push below serves
    // one hints dialog.
    db.Services.Run = [&](QDialog& dialog) {
        EXPECT_FALSE(hints.empty());
        if (!hints.empty()) {
            hints.front()(dialog);
            hints.erase(hints.begin());
        }
        return dialog.result();
    };
    db.show();
    EXPECT_EQ(db.Codes(2)->toolTip(), QStringLiteral("A=Asphalt\nB=Brick"));
    db.SelectRow(1);
    // Row 1 has no codes yet, so there is nothing to describe and Hints stays disabled.
    EXPECT_FALSE(db.HintsButton()->isEnabled()); // no codes yet
    Type(db.Codes(1), QStringLiteral("URSX"));
    EXPECT_TRUE(db.HintsButton()->isEnabled());
    EXPECT_EQ(db.Codes(1)->toolTip(), QStringLiteral("U=\nR=\nS=\nX="));

    hints.push_back([](QDialog& dialog) {
        auto& h = As<THintsDB>(dialog);
        Type(h.Description(1), QStringLiteral("Urban"));
        Type(h.Description(3), QStringLiteral("Suburb"));
        EXPECT_EQ(h.Description(4)->maxLength(), 30);
        Click(h, "OK");
    });
    EXPECT_TRUE(db.EditHints());
    // Traced by code: U gives "Urban&&", R gives "&&", S gives "Suburb&&". The empty X at the end
    // adds nothing.
    EXPECT_EQ(db.Hint(1), "Urban&&&&Suburb&&");
    EXPECT_EQ(db.Codes(1)->toolTip(), QStringLiteral("U=Urban\nR=\nS=Suburb\nX="));
    EXPECT_EQ(db.VariableName(1)->toolTip(), db.Codes(1)->toolTip());

    // The hints dialog shows them again; Cancel keeps them.
    hints.push_back([](QDialog& dialog) {
        auto& h = As<THintsDB>(dialog);
        EXPECT_EQ(h.Description(1)->text(), QStringLiteral("Urban"));
        EXPECT_EQ(h.Description(3)->text(), QStringLiteral("Suburb"));
        Type(h.Description(2), QStringLiteral("Rural"));
        Click(h, "Cancel");
    });
    db.SelectRow(1);
    // Cancel in the hints dialog makes EditHints return false and keeps the hint as it was.
    EXPECT_FALSE(db.EditHints());
    EXPECT_EQ(db.Hint(1), "Urban&&&&Suburb&&");
    // The hint lives only in the worksheet dialog until its own OK.
    EXPECT_TRUE(attribute.WorkSheet->WorkDef[1].hint.empty()); // stored only by OK

    Click(db, "OK");
    EXPECT_EQ(attribute.WorkSheet->WorkDef[1].subset, "URSX");
    EXPECT_EQ(attribute.WorkSheet->WorkDef[1].hint, "Urban&&&&Suburb&&");
    EXPECT_EQ(attribute.WorkSheet->WorkDef[2].hint, "Asphalt&&Brick&&");
    // Both queued drivers were used: each hints dialog ran once.
    EXPECT_TRUE(hints.empty());
}

TEST_F(SchemaDialogs, CancelLeavesTheSavedNetworkByteForByte) {
    TNetwork& net = Net();
    TEntityType& stop = net.NodeDef.TypeOf(1);
    // Type 1 becomes Stop with three attributes. Attribute 2 is a string and attribute 3 a
    // category with a one-code worksheet. The string positions are then reset to these formats.
    StoreEntityRow(stop, TEntityRow{"Stop", 3, "st"});
    stop.Attribute(2)->aformat = 'S';
    stop.Attribute(2)->trangestr = "M";
    stop.Attribute(3)->aformat = 'C';
    stop.Attribute(3)->wcount = 1;
    stop.Attribute(3)->WorkSheet = std::make_unique<TWorkSheet>();
    stop.Attribute(3)->WorkSheet->WorkDef[1].subset = "AB";
    net.NodeDef.ResetStringPosList();
    TNode* a = AddNode(1, 0);
    TNode* b = AddNode(1, 500);
    a->AttString[0] = "Main";
    a->NValue[0] = 4.5;
    TLink* l1 = nullptr;
    TLink* l2 = nullptr;
    net.Hash.InsertLink(*a, *b, l1, l2, 0, true);
    // Cleared so the test can see whether Cancel marks the network as changed.
    net.Modified = false;
    const fs::path first = dir / "before.dta";
    const fs::path second = dir / "after.dta";
    ASSERT_EQ(Save(first).code, kFileOK);

    Run("schema.definitions.nodes", {[&](QDialog& dialog) {
                                         auto& db = As<TEntityDefinitionDB>(dialog);
                                         Type(db.Name(1), QStringLiteral("Bus stop"));
                                         Type(db.Name(2), QStringLiteral("Depot"));
                                         Type(db.Count(2), 4);
                                         db.SelectRow(1);
                                         Click(db, "Attributes");
                                         // The attribute dialog has already run and closed inside
                                         // the click above. This last change and all the others
                                         // are then thrown away by Cancel.
                                         Type(db.Count(1), 1);
                                         Click(db, "Cancel");
                                     },
                                     [&](QDialog& dialog) {
                                         auto& db = As<TAttributeDefinitionDB>(dialog);
                                         EXPECT_EQ(db.windowTitle(), QStringLiteral("Bus stop"));
                                         Choose(db.Format(2), FormatIndex('R'));
                                         Type(db.Name(1), QStringLiteral("renamed"));
                                         Click(db, "OK"); // into the Entity Definition's copy only
                                     }});
    EXPECT_FALSE(net.Modified);
    EXPECT_EQ(stop.ename, "Stop");
    EXPECT_EQ(stop.numstrings, 1);
    EXPECT_EQ(TextsOf(a->AttString), (std::vector<std::string>{"Main"}));
    ASSERT_EQ(Save(second).code, kFileOK);
    const std::string saved = ReadBytes(first);
    EXPECT_FALSE(saved.empty());
    // Compared in full as bytes: a cancelled edit must leave the saved file exactly as it was
    // before.
    EXPECT_TRUE(saved == ReadBytes(second)) << "the file changed";

    // Cancel of the system definitions leaves it as well.
    Run("schema.definitions.system", {[&](QDialog& dialog) {
            auto& db = As<TAttributeDefinitionDB>(dialog);
            Type(db.Name(1), QStringLiteral("Title"));
            Click(db, "Cancel");
        }});
    EXPECT_FALSE(net.Modified);
    ASSERT_EQ(Save(second).code, kFileOK);
    // Saved again after the cancelled system dialog, and compared with the first save.
    EXPECT_TRUE(saved == ReadBytes(second)) << "the file changed";
}

TEST_F(SchemaDialogs, OkWithoutChangesLeavesTheNetworkUnmodified) {
    TNetwork& net = Net();
    StoreEntityRow(net.LinkDef.TypeOf(1), TEntityRow{"Road", 2, "rd"});
    net.LinkDef.TypeOf(1).Attribute(1)->SetAlias("len");
    // Two variables but no worksheet, so OK without changes has an attribute whose worksheet is
    // still missing.
    net.LinkDef.TypeOf(1).Attribute(2)->wcount = 2; // variables, no worksheet yet
    net.SystemDef.TypeOf(1).Attribute(1)->atname = "Title";
    net.SystemDef.TypeOf(1).atcount = 1;
    net.Modified = false;
    // Copies taken before the dialogs, for SameSchema to compare with afterwards.
    const TEntityClass links = net.LinkDef.Duplicate();
    const TEntityClass system = net.SystemDef.Duplicate();

    Run("schema.definitions.links", {[&](QDialog& dialog) {
                                         auto& db = As<TEntityDefinitionDB>(dialog);
                                         EXPECT_EQ(db.windowTitle(),
                                                   QStringLiteral("Link Entity Definition"));
                                         EXPECT_EQ(db.Name(1)->text(), QStringLiteral("Road"));
                                         EXPECT_EQ(db.Count(1)->value(), 2);
                                         EXPECT_EQ(db.Alias(1)->text(), QStringLiteral("rd"));
                                         // A double click on the name opens the attributes.
                                         QTest::mouseDClick(db.Name(1), Qt::LeftButton);
                                         Click(db, "OK");
                                     },
                                     [&](QDialog& dialog) {
                                         auto& db = As<TAttributeDefinitionDB>(dialog);
                                         EXPECT_EQ(db.Alias(1)->text(), QStringLiteral("len"));
                                         Click(db, "OK");
                                     }});
    EXPECT_FALSE(net.Modified);
    EXPECT_TRUE(SameSchema(net.LinkDef, links));

    // OK on the system definitions with nothing touched.
    Run("schema.definitions.system", {[&](QDialog& dialog) { Click(dialog, "OK"); }});
    EXPECT_FALSE(net.Modified);
    EXPECT_TRUE(SameSchema(net.SystemDef, system));

    // A real change does mark it.
    Run("schema.definitions.links", {[&](QDialog& dialog) {
            // Changing only the alias is a real change: the network is marked as changed and the
            // new alias is stored.
            Type(As<TEntityDefinitionDB>(dialog).Alias(1), QStringLiteral("road"));
            Click(dialog, "OK");
        }});
    EXPECT_TRUE(net.Modified);
    EXPECT_EQ(net.LinkDef.TypeOf(1).Alias, "road");
}

TEST_F(SchemaDialogs, StringValuesStayWithTheirAttributesWhenFormatsChange) {
    TNetwork& net = Net();
    TEntityType& stop = net.NodeDef.TypeOf(1);
    StoreEntityRow(stop, TEntityRow{"Stop", 3, ""});
    stop.Attribute(2)->aformat = 'S';
    stop.Attribute(3)->aformat = 'S';
    // Attributes 2 and 3 are strings, so each node keeps them at string places 0 and 1.
    net.NodeDef.ResetStringPosList();
    std::vector<TNode*> nodes;
    for (int k = 0; k < 3; ++k) {
        TNode* n = AddNode(1, 100 * k);
        n->AttString[0] = "second " + std::to_string(k);
        n->AttString[1] = "third " + std::to_string(k);
        nodes.push_back(n);
    }
    net.InitialNode.NType = 1;
    FitStrings(net.InitialNode.AttString, 2);
    // The template node gets two strings as well; only the one for the third attribute should
    // survive.
    net.InitialNode.AttString[1] = "template third";
    net.Modified = false;

    // R,S,S becomes R,R,S.
    Run("schema.definitions.nodes", {[&](QDialog& dialog) {
                                         auto& db = As<TEntityDefinitionDB>(dialog);
                                         db.SelectRow(1);
                                         Click(db, "Attributes");
                                         Click(db, "OK");
                                     },
                                     [&](QDialog& dialog) {
                                         auto& db = As<TAttributeDefinitionDB>(dialog);
                                         EXPECT_EQ(db.Format(2)->currentText(), QStringLiteral("String"));
                                         // Attribute 2 changes from string to real, so its strings
                                         // go and the third attribute's strings move to place 0.
                                         Choose(db.Format(2), FormatIndex('R'));
                                         Click(db, "OK");
                                     }});
    EXPECT_TRUE(net.Modified);
    EXPECT_EQ(stop.numstrings, 1);
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        // Each node keeps "third k" alone, now at place 0; "second k" went with attribute 2's old
        // format.
        EXPECT_EQ(TextsOf(nodes[static_cast<std::size_t>(k)]->AttString),
                  (std::vector<std::string>{"third " + std::to_string(k)}));
        stringsetarray set;
        // loadstrings lays the strings out by attribute number: attribute 3 has its string, and
        // attribute 2, now real, has none.
        loadstrings(net, TStringHolder{nodes[static_cast<std::size_t>(k)], nullptr}, set);
        EXPECT_EQ(set[3], "third " + std::to_string(k));
        EXPECT_EQ(set[2], "");
    }
    EXPECT_EQ(TextsOf(net.InitialNode.AttString), (std::vector<std::string>{"template third"}));
}

TEST_F(SchemaDialogs, SystemDefinitionsKeepTheLeadingNamedAttributes) {
    TNetwork& net = Net();
    Run("schema.definitions.system", {[&](QDialog& dialog) {
            auto& db = As<TAttributeDefinitionDB>(dialog);
            EXPECT_EQ(db.Rows(), kSystemAttributes);
            Type(db.Name(1), QStringLiteral("Title"));
            Choose(db.Format(1), FormatIndex('S'));
            Type(db.Name(2), QStringLiteral("Scale"));
            // Row 3 stays empty. The count stops at the gap and holds 2 named attributes, yet
            // attribute 4 is still stored.
            Type(db.Name(4), QStringLiteral("after the gap"));
            Click(db, "OK");
        }});
    const TEntityType& system = net.SystemDef.TypeOf(1);
    EXPECT_EQ(system.atcount, 2);
    // Title is a string attribute, so the system type holds one string and the network's system
    // strings grow to match.
    EXPECT_EQ(system.numstrings, 1);
    EXPECT_EQ(net.SystemStrings.size(), 1u);
    EXPECT_EQ(system.Attribute(4)->atname, "after the gap");
    EXPECT_TRUE(net.Modified);
}

TEST_F(SchemaDialogs, EnterIsOkEscapeIsCancelAndTabFollowsTheRows) {
    TNetwork& net = Net();
    {
        TEntityDefinitionDB db(net, TSchemaKind::Nodes);
        db.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&db));
        db.activateWindow();
        // Waits until the dialog is active so focus changes and key clicks reach it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&db));
        db.Name(1)->setFocus();
        // Tab goes across a row, name then count then alias, and on to the name of the next row.
        const std::vector<QWidget*> order{db.Count(1), db.Alias(1), db.Name(2), db.Count(2)};
        for (QWidget* expected : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), expected) << expected->objectName().toStdString();
        }
        // The current row follows the focused field, not a clicked row.
        EXPECT_EQ(db.CurrentRow(), 2); // the row of the focused field
        Type(db.Name(2), QStringLiteral("Depot"));
        // Return in a count field accepts the whole dialog, and the new name is stored.
        QTest::keyClick(db.Count(2), Qt::Key_Return);
        EXPECT_EQ(db.result(), QDialog::Accepted);
    }
    EXPECT_EQ(net.NodeDef.TypeOf(2).ename, "Depot");
    {
        TEntityType type;
        TAttributeDefinitionDB db(type, 3, QStringLiteral("Depot"));
        db.show();
        Type(db.Name(1), QStringLiteral("never stored"));
        // Escape rejects, and the typed name never makes it into the type: attribute 1 stays
        // absent.
        QTest::keyClick(db.Format(1), Qt::Key_Escape);
        EXPECT_EQ(db.result(), QDialog::Rejected);
        EXPECT_FALSE(db.isVisible());
        EXPECT_EQ(type.Attribute(1), nullptr);
    }
    {
        TEntityType type;
        TAttributeDefinitionDB db(type, 3, QStringLiteral("Depot"));
        db.show();
        Type(db.Name(3), QStringLiteral("Capacity"));
        // The keypad Enter key accepts like Return, and attribute 3 is stored.
        QTest::keyClick(db.Format(3), Qt::Key_Enter);
        EXPECT_EQ(db.result(), QDialog::Accepted);
        ASSERT_NE(type.Attribute(3), nullptr);
        EXPECT_EQ(type.Attribute(3)->atname, "Capacity");
    }
}

TEST_F(SchemaDialogs, DialogsFitTheScreen) {
    TNetwork& net = Net();
    TEntityDefinitionDB entities(net, TSchemaKind::Links);
    // Thirty codes with empty hints: the largest hints dialog is checked against the screen limit
    // too.
    THintsDB hints(std::string(30, 'A'), "", QStringLiteral("Thirty codes"));
    for (QDialog* dialog : {static_cast<QDialog*>(&entities), static_cast<QDialog*>(&hints)}) {
        const QSize size = dialog->sizeHint();
        EXPECT_LE(size.width(), 1280) << dialog->windowTitle().toStdString();
        EXPECT_LE(size.height(), 760) << dialog->windowTitle().toStdString();
    }
}

} // namespace
} // namespace zan
