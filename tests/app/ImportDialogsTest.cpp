// The shapefile import dialog and the multiple-import script window in the editor: the settings
// checked and stored, "Suggest" from a file's box, an import through the Tools menu, and a script
// that opens, imports and saves with its lines marked as they run or are skipped.
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "SampleWindowTest.h"
#include "app/MultipleImportDialog.h"
#include "app/ShapefileImportDialog.h"
#include "calc/NumberText.h"
#include "files/NetworkFile.h"
#include "interchange/ShapefileExport.h"
#include "interchange/ShapefileImport.h"
#include "model/Network.h"

namespace zan {
namespace {

// Fixture on top of the sample-window test that records every message box the main window raises,
// so a test can compare the exact texts shown instead of blocking on a modal box.
class ImportDialogs : public SampleWindowTest {
protected:
    void SetUp() override {
        SampleWindowTest::SetUp();
        // Each box is stored as "caption: text" and answered Ok at once, which keeps the headless
        // run from waiting on a user.
        main.MessageHook = [this](const QString& caption, const QString& text, int) {
            messages.append(caption + QStringLiteral(": ") + text);
            return QMessageBox::Ok;
        };
    }
    // The sample town's links as a shapefile in longitude and latitude; their count.
    std::int64_t ExportLinks(const QString& name) {
        // The returned record count is what later checks compare against the links that arrive
        // after an import.
        const TShapeWriteResult written = WriteShapefile(w->Network(), w->Settings(), TShapeKind::links, {},
                                                         dir.filePath(name).toStdString(), true);
        EXPECT_TRUE(written.ok);
        return written.records;
    }
    // A field the dialog refuses is marked by red text, so the test reads the palette's Text
    // colour rather than parsing any message.
    static bool Red(const QLineEdit* field) {
        return field->palette().color(QPalette::Text) == QColor(Qt::red);
    }
    std::int64_t Links(const TNetwork& net) const {
        // Counts by visiting every link in the network's hash, since the tests only need the total
        // before and after an import.
        std::int64_t n = 0;
        net.Hash.ForEachLink([&](const TLinkValues&) { ++n; });
        return n;
    }
    QStringList messages;
};

// "0" for the X scale and "40 north" for the Y translation are both refused; 69.05 parses and the
// untouched Y scale keeps its value, so only the first two fields turn red and a single message
// covers both.
TEST_F(ImportDialogs, SettingsAreCheckedFieldByFieldAndStoredOnOk) {
    TShapeImportDB dialog(w->Network(), w->Settings(), &main);
    // The dialog reports through its own Services rather than the main window's hook, so its
    // message callback is replaced with one that writes to the same list.
    dialog.Services.Message = [this](const QString& caption, const QString& text, int, int) {
        messages.append(caption + QStringLiteral(": ") + text);
        return int(QMessageBox::Ok);
    };
    // The dialog opens with the radio button of the window's current projection method checked.
    EXPECT_TRUE(dialog.MethodButton(w->Settings().Geo.ProjectionMethod)->isChecked());
    dialog.Field(TShapeImportDB::XScale)->setText(QStringLiteral("0"));
    dialog.Field(TShapeImportDB::YTranslate)->setText(QStringLiteral("40 north"));
    dialog.Field(TShapeImportDB::MilesPerDegLat)->setText(QStringLiteral("69.05"));
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Shape File: Error in transform values.")});
    EXPECT_TRUE(Red(dialog.Field(TShapeImportDB::XScale)));
    EXPECT_TRUE(Red(dialog.Field(TShapeImportDB::YTranslate)));
    EXPECT_FALSE(Red(dialog.Field(TShapeImportDB::YScale)));
    // A refused OK must leave the network untouched, which the Modified flag shows.
    EXPECT_FALSE(w->Network().Modified);

    // With both fields mended and method 2 picked, OK is accepted and each value lands in its own
    // part of the window settings: the X scale under ShapeImport, the Y translation and method
    // under Geo.
    dialog.Field(TShapeImportDB::XScale)->setText(QStringLiteral("2500"));
    dialog.Field(TShapeImportDB::YTranslate)->setText(QStringLiteral("-40.5"));
    dialog.MethodButton(2)->setChecked(true);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(w->Settings().ShapeImport.ShapeXScale, 2500);
    EXPECT_EQ(w->Settings().Geo.ShapeYTranslate, -40.5);
    EXPECT_EQ(w->Settings().Geo.ProjectionMethod, 2);
    // The projection settings are saved with the network.
    EXPECT_TRUE(w->Network().Modified);
}

TEST_F(ImportDialogs, SuggestAndComputeFillTheFields) {
    ExportLinks(QStringLiteral("roads.shp"));
    TShapeImportDB dialog(w->Network(), w->Settings(), &main);
    // Suggest asks for a file through ChooseFile; here that returns the shapefile just exported.
    dialog.Services.ChooseFile = [this](const TFileRequest&) {
        return dir.filePath(QStringLiteral("roads.shp"));
    };
    dialog.Suggest();
    // The expected values come from running SuggestShapeSettings on a copy of the window settings,
    // so the dialog's fields can be compared without touching the window.
    TWindowSettings expected = w->Settings();
    ASSERT_TRUE(SuggestShapeSettings(dir.filePath(QStringLiteral("roads.shp")).toStdString(), expected));
    // Fields hold text, so each one is parsed back to a number; a field that fails to parse fails
    // the test.
    const auto value = [&](TShapeImportDB::TField f) {
        double v = 0;
        EXPECT_TRUE(ParseReal(dialog.Field(f)->text().toStdString(), v));
        return v;
    };
    EXPECT_DOUBLE_EQ(value(TShapeImportDB::XTranslate), expected.Geo.ShapeXTranslate);
    EXPECT_DOUBLE_EQ(value(TShapeImportDB::YTranslate), expected.Geo.ShapeYTranslate);
    EXPECT_DOUBLE_EQ(value(TShapeImportDB::YScale), expected.Geo.ShapeYScale);
    EXPECT_DOUBLE_EQ(value(TShapeImportDB::XScale), expected.ShapeImport.ShapeXScale);
    // The town lies in degrees: the centre's negative, a Y scale pointing north up.
    EXPECT_GT(value(TShapeImportDB::XTranslate), 0);
    EXPECT_LT(value(TShapeImportDB::YScale), 0);
    // Nothing reaches the window before OK.
    EXPECT_NE(w->Settings().Geo.ShapeXTranslate, expected.Geo.ShapeXTranslate);

    // Compute fills the miles-per-degree field from the two translation fields; for the sample
    // town that comes out near 69.
    dialog.Compute();
    const double miles = value(TShapeImportDB::MilesPerDegLat);
    EXPECT_NEAR(miles, 69.0, 0.2);
    EXPECT_DOUBLE_EQ(
        miles, ComputeMilesPerDegLat(value(TShapeImportDB::XTranslate), value(TShapeImportDB::YTranslate)));
}

TEST_F(ImportDialogs, TheToolsMenuImportsIntoTheActiveWindow) {
    const std::int64_t records = ExportLinks(QStringLiteral("roads.shp"));
    // More than ten records, so a partial import would show up in the link count.
    ASSERT_GT(records, 10);
    // A new, empty sketch window becomes the active one, so the import must land there and not in
    // the sample window.
    TSketchPadWindow* empty = main.NewSketchWindow();
    ASSERT_NE(empty, nullptr);
    // The menu command asks for the shapefile through this hook, which supplies the exported file.
    main.FileDialogHook = [this](const QString&) {
        return QStringList{dir.filePath(QStringLiteral("roads.shp"))};
    };
    int imports = 0;
    // Drives the modal dialog the command opens: picks method 1, suggests settings from the file,
    // runs the import and counts it only when the dialog's last result reports success.
    main.DialogHook = [&](QDialog& dialog) {
        auto* d = qobject_cast<TShapeImportDB*>(&dialog);
        EXPECT_NE(d, nullptr);
        if (d == nullptr)
            return int(QDialog::Rejected);
        d->MethodButton(1)->setChecked(true);
        d->Suggest();
        d->ImportButton()->click();
        imports += d->LastResult().ok ? 1 : 0;
        // The accepted result is returned to the menu command as the dialog's outcome.
        d->accept();
        return d->result();
    };
    main.Command("tools.import.shapefile")->trigger();
    EXPECT_EQ(imports, 1);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    // Every exported record arrives as a link in the empty window.
    EXPECT_EQ(Links(empty->Network()), records);
    EXPECT_TRUE(empty->Network().Modified);
    EXPECT_EQ(empty->Settings().Geo.ProjectionMethod, 1);
    // The window shows what came in: its extents hold every node.
    EXPECT_LT(empty->Settings().XMin, empty->Settings().XMax);

    // A file that is no shapefile changes nothing and says so.
    QFile bad(dir.filePath(QStringLiteral("bad.shp")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The text is longer than the hundred-byte shapefile header, so the file is refused for its
    // content rather than for its size.
    bad.write("not a shapefile at all, but long enough to hold a header of one hundred bytes......"
              "...................");
    bad.close();
    main.FileDialogHook = [this](const QString&) {
        return QStringList{dir.filePath(QStringLiteral("bad.shp"))};
    };
    main.DialogHook = [&](QDialog& dialog) {
        auto* d = qobject_cast<TShapeImportDB*>(&dialog);
        // The import is run directly and the dialog then rejected; the refused file must add one
        // message and no links.
        if (d != nullptr)
            d->SingleImport();
        return int(QDialog::Rejected);
    };
    main.Command("tools.import.shapefile")->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Shape File: Valid update file not found.")});
    EXPECT_EQ(Links(empty->Network()), records);
}

TEST_F(ImportDialogs, ScriptLinesAreEditedSavedAndOpened) {
    TMultipleImportDB* script = main.MultipleImport();
    ASSERT_NE(script, nullptr);
    EXPECT_TRUE(script->isVisible());
    script->ActionBox(1)->setCurrentIndex(static_cast<int>(TImportAction::OpenNetwork));
    script->FileField(1)->setText(QStringLiteral("a.dta"));
    script->ActionBox(2)->setCurrentIndex(static_cast<int>(TImportAction::SaveAs));
    script->FileField(2)->setText(QStringLiteral("b.dta"));
    script->SetCurrentLine(1);
    script->InsertLine();
    EXPECT_EQ(script->Script()[0], TImportLine{});
    EXPECT_EQ(script->Script()[1].File, "a.dta");
    script->SetCurrentLine(3);
    script->MoveUp();
    EXPECT_EQ(script->CurrentLine(), 2);
    EXPECT_EQ(script->Script()[1].File, "b.dta");
    EXPECT_EQ(script->Script()[2].File, "a.dta");
    script->SetCurrentLine(1);
    script->DeleteLine();
    const TImportScript edited = script->Script();
    EXPECT_EQ(edited[0].Action, TImportAction::SaveAs);
    EXPECT_EQ(edited[1].Action, TImportAction::OpenNetwork);

    // Line 95 is on the tenth page; Save and Open keep every line.
    script->SetCurrentLine(95);
    main.FileDialogHook = [this](const QString&) {
        return QStringList{dir.filePath(QStringLiteral("far.dta"))};
    };
    // SetFileName writes the chosen path into the current line's field, even for a line past the
    // first page.
    script->SetFileName();
    EXPECT_EQ(script->FileField(95)->text(), dir.filePath(QStringLiteral("far.dta")));
    main.FileDialogHook = [this](const QString&) {
        return QStringList{dir.filePath(QStringLiteral("s.sfs"))};
    };
    // Save and Open both take their path from the same file hook, so the script is written to and
    // read back from s.sfs.
    ASSERT_TRUE(script->SaveScript());
    const TImportScript saved = script->Script();
    script->Clear();
    EXPECT_EQ(script->Script(), TImportScript{});
    ASSERT_TRUE(script->OpenScript());
    EXPECT_EQ(script->Script(), saved);
    // Asking for the script window again gives back the same window rather than a second one.
    EXPECT_EQ(main.MultipleImport(), script) << "one script window";
}

TEST_F(ImportDialogs, ScriptOpensImportsAndSavesThroughTheWindows) {
    const std::int64_t records = ExportLinks(QStringLiteral("roads.shp"));
    const QString out = dir.filePath(QStringLiteral("imported.dta"));
    TImportScript lines;
    lines[0] = {TImportAction::OpenNetwork, dir.filePath(QStringLiteral("town.dta")).toStdString()};
    lines[1] = {TImportAction::ShapefileImport, dir.filePath(QStringLiteral("missing.shp")).toStdString()};
    lines[2] = {TImportAction::ShapefileImport, dir.filePath(QStringLiteral("roads.shp")).toStdString()};
    lines[3] = {TImportAction::SaveAsClose, out.toStdString()};
    TMultipleImportDB* script = main.MultipleImport();
    script->SetScript(lines);
    const qsizetype windows = main.SketchWindows().size();
    std::vector<bool> busy;
    // The original callback is kept so the wrapper still runs it; each call then records whether
    // Busy differed from the requested state before and matched it after.
    const auto running = script->Running;
    script->Running = [&](bool on) {
        busy.push_back(main.Busy != on);
        running(on);
        busy.push_back(main.Busy == on);
    };
    const TImportScriptRun run = script->Execute();
    EXPECT_TRUE(run.ok) << run.message;
    EXPECT_TRUE(messages.isEmpty()) << messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(run.linesRun, 3);
    EXPECT_EQ(run.skipped, std::vector<int>{2});
    EXPECT_TRUE(script->LineSkipped(2));
    EXPECT_FALSE(script->LineRunning(3));
    EXPECT_EQ(busy, (std::vector<bool>{true, true, true, true}));
    EXPECT_FALSE(main.Busy);
    // Gives the event loop time to carry out the pending close of the opened window before the
    // window count is checked.
    QTest::qWait(50);
    EXPECT_EQ(main.SketchWindows().size(), windows) << "the opened window was closed after saving";

    TNetwork net;
    TWindowSettings settings;
    ASSERT_EQ(OpenNetworkFile(out.toStdString(), net, settings).code, kFileOK);
    // The saved network holds the town's own links plus every imported record.
    EXPECT_EQ(Links(net), Links(w->Network()) + records) << "the town's links and the imported ones";

    // A line that fails stops the script with its message.
    QFile bad(dir.filePath(QStringLiteral("bad.shp")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray(200, 'x'));
    bad.close();
    // Assigning an empty script clears all lines before the failing case is set up.
    lines = {};
    lines[0] = {TImportAction::ShapefileImport, bad.fileName().toStdString()};
    lines[1] = {TImportAction::SaveAs, out.toStdString()};
    script->SetScript(lines);
    const TImportScriptRun failed = script->Execute();
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.failedLine, 1);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Shape File: Valid update file not found.")});
    EXPECT_EQ(script->StatusLabel()->text(), QStringLiteral("Stopped at line 1"));
}

} // namespace
} // namespace zan
