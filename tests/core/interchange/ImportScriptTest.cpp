// The multiple-import script: its file, the runner's stopping and skipping rules with a recording
// host, and the command line's host working on networks in memory.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "files/FileText.h"
#include "files/NetworkFile.h"
#include "interchange/ImportScript.h"
#include "interchange/ReportFormats.h"
#include "interchange/ShapefileExport.h"
#include "interchange/ShapefileImport.h"
#include "interchange/Update.h"
#include "model/Network.h"

namespace zan {
namespace {

namespace fs = std::filesystem;

class ImportScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("zan_importscript_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    std::string Touch(const std::string& name, const std::string& text = "x") const {
        std::ofstream(Path(name), std::ios::binary) << text;
        return Path(name);
    }
    fs::path dir_;
};

// Records what it was asked to do; fails the actions named in `failing`.
class TRecordingHost : public TImportHost {
public:
    bool network = true;
    TImportAction failing = TImportAction::NoAction;
    std::vector<std::pair<TImportAction, std::string>> performed;
    bool HasNetwork() const override { return network; }
    TImportStepResult Perform(TImportAction action, const std::string& file) override {
        performed.emplace_back(action, file);
        if (action == TImportAction::OpenNetwork)
            network = true;
        if (action == TImportAction::SaveAsClose)
            network = false;
        TImportStepResult result;
        if (action == failing) {
            result.ok = false;
            result.message = "failed";
            result.caption = "Caption";
        }
        return result;
    }
};

TEST_F(ImportScriptTest, FileKeepsEveryLineAndReadsBadNumbersAsNoAction) {
    TImportScript script;
    script[0] = {TImportAction::OpenNetwork, "/data/a network.dta"};
    script[1] = {TImportAction::ShapefileImport, "roads.shp"};
    script[2] = {TImportAction::SaveAsClose, "out\r\nx.dta"};
    script[99] = {TImportAction::Calculate, "last.pgm"};
    const std::string path = Path("script.sfs");
    ASSERT_TRUE(WriteImportScript(path, script));
    std::string text;
    ASSERT_TRUE(LoadFile(path, text));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), kImportLines);
    EXPECT_EQ(text.substr(0, 25), "1 /data/a network.dta\r\n3 ");

    TImportScript read;
    ASSERT_TRUE(ReadImportScript(path, read));
    script[2].File = "out  x.dta"; // a line break cannot stay inside a line
    EXPECT_EQ(read, script);

    // Numbers outside 0..8 or not numbers at all are "No Action"; a short file leaves the rest empty.
    Touch("odd.sfs", "9 a.shp\n-1 b.shp\nabc c.shp\n 6 d.txt\r\n4\n");
    ASSERT_TRUE(ReadImportScript(Path("odd.sfs"), read));
    const std::vector<TImportLine> expected{
        {TImportAction::NoAction, "a.shp"}, {TImportAction::NoAction, "b.shp"},
        {TImportAction::NoAction, "c.shp"}, {TImportAction::DoUpdate, "d.txt"},
        {TImportAction::Calculate, ""},     {TImportAction::NoAction, ""}};
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(read[i], expected[i]) << "line " << i + 1;

    const TImportScript before = read;
    EXPECT_FALSE(ReadImportScript(Path("missing.sfs"), read));
    EXPECT_EQ(read, before);
    EXPECT_EQ(ImportActionName(TImportAction::SaveAsClose), "Save As, Close");
    EXPECT_EQ(ImportActionName(TImportAction::ShapefileImport), "Single Shapefile Import");
}

TEST_F(ImportScriptTest, RunnerStopsAtTheFirstEmptyLineAndSkipsMissingFiles) {
    const std::string shp = Touch("a.shp");
    TImportScript script;
    script[0] = {TImportAction::ShapefileImport, shp};
    script[1] = {TImportAction::Calculate, Path("missing.pgm")};
    script[2] = {TImportAction::SaveAs, Path("new.dta")}; // saves run though their file is new
    script[3] = {TImportAction::ShapefileImport, ""};     // stops here
    script[4] = {TImportAction::ShapefileImport, shp};

    TRecordingHost host;
    std::vector<int> started, skipped;
    TImportScriptEvents events;
    events.Started = [&](int line) { started.push_back(line); };
    events.Skipped = [&](int line) { skipped.push_back(line); };
    const TImportScriptRun run = RunImportScript(script, host, events);
    EXPECT_TRUE(run.ok);
    EXPECT_EQ(run.linesRun, 2);
    EXPECT_EQ(started, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(skipped, (std::vector<int>{2}));
    EXPECT_EQ(run.skipped, skipped);
    ASSERT_EQ(host.performed.size(), 2u);
    EXPECT_EQ(host.performed[0].first, TImportAction::ShapefileImport);
    EXPECT_EQ(host.performed[1].first, TImportAction::SaveAs);

    // "No Action" stops as an empty name does.
    script[3] = {TImportAction::NoAction, shp};
    host.performed.clear();
    EXPECT_EQ(RunImportScript(script, host).linesRun, 2);
}

TEST_F(ImportScriptTest, RunnerStopsAtAFailureOrWhenNoNetworkIsOpen) {
    const std::string shp = Touch("a.shp");
    const std::string dta = Touch("a.dta");
    TImportScript script;
    script[0] = {TImportAction::ShapefileImport, shp};
    script[1] = {TImportAction::SaveAsClose, Path("out.dta")};
    script[2] = {TImportAction::ShapefileImport, shp}; // no network after the close
    script[3] = {TImportAction::OpenNetwork, dta};

    TRecordingHost host;
    TImportScriptRun run = RunImportScript(script, host);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.failedLine, 3);
    EXPECT_EQ(run.message, kImportNoNetwork);
    EXPECT_EQ(host.performed.size(), 2u);

    host.network = true;
    host.failing = TImportAction::ShapefileImport;
    host.performed.clear();
    run = RunImportScript(script, host);
    EXPECT_FALSE(run.ok);
    EXPECT_EQ(run.failedLine, 1);
    EXPECT_EQ(run.message, "failed");
    EXPECT_EQ(run.caption, "Caption");
    EXPECT_EQ(host.performed.size(), 1u);

    // Opening needs no network; a stop asked for between lines ends the run.
    script[0] = {TImportAction::OpenNetwork, dta};
    host.network = false;
    host.failing = TImportAction::NoAction;
    host.performed.clear();
    int asked = 0;
    TImportScriptEvents events;
    events.KeepGoing = [&] { return ++asked < 2; };
    run = RunImportScript(script, host, events);
    EXPECT_TRUE(run.ok);
    EXPECT_EQ(host.performed.size(), 1u);
}

TEST_F(ImportScriptTest, MemoryHostOpensSavesAndClosesNetworks) {
    const std::string sample = fs::path(ZAN_EXAMPLES_DIR "/sample.dta").string();
    TExtractSettings formats;
    formats.reports[0][1] = "NNAME";
    formats.extractform = TExtractFormat::commas;
    ASSERT_TRUE(WriteFormatsFile(Path("f.xup"), formats));
    TImportScript script;
    script[0] = {TImportAction::OpenNetwork, sample};
    script[1] = {TImportAction::GetUpdateFormats, Path("f.xup")};
    script[2] = {TImportAction::SaveAs, Path("copy.dt7")};
    script[3] = {TImportAction::OpenNetwork, sample};
    script[4] = {TImportAction::SaveAsClose, Path("second.dta")};
    script[5] = {TImportAction::SaveAsClose, Path("first.dta")};
    script[6] = {TImportAction::GetUpdateFormats, Touch("broken.xup", "1\n")};

    std::ostringstream report;
    TMemoryImportHost host(report);
    const TImportScriptRun run = RunImportScript(script, host);
    EXPECT_FALSE(run.ok) << report.str();
    EXPECT_EQ(run.failedLine, 7);
    EXPECT_EQ(run.message, kImportNoNetwork);
    EXPECT_EQ(host.OpenNetworks(), 0u);
    EXPECT_NE(report.str().find("copy.dt7: saved"), std::string::npos) << report.str();

    // The first network was saved in version 8 (".dt7"), then with the formats it got in the current
    // version.
    for (const auto& [name, version] : {std::pair{"copy.dt7", 8}, {"first.dta", kCurrentVersion}}) {
        TNetwork net;
        TWindowSettings window;
        const TReadReport read = OpenNetworkFile(Path(name), net, window);
        ASSERT_EQ(read.code, kFileOK) << name;
        EXPECT_EQ(read.version, version) << name;
        if (version == kCurrentVersion) {
            EXPECT_EQ(window.Extract.reports[0][1], "NNAME") << name;
            EXPECT_EQ(window.Extract.extractform, TExtractFormat::commas) << name;
        }
    }
    TNetwork second;
    TWindowSettings window;
    ASSERT_EQ(OpenNetworkFile(Path("second.dta"), second, window).code, kFileOK);
    EXPECT_NE(window.Extract.reports[0][1], "NNAME");

    // A formats file that cannot be read stops the script with the update's message.
    script[6] = {TImportAction::GetUpdateFormats, Path("broken.xup")};
    script[5] = {TImportAction::OpenNetwork, sample};
    TMemoryImportHost again(report);
    const TImportScriptRun failed = RunImportScript(script, again);
    EXPECT_EQ(failed.failedLine, 7);
    EXPECT_EQ(failed.message, kFormatsReadFailure);
    EXPECT_EQ(failed.caption, kFormatsCaption);
}

// The town's local streets out as a shapefile with its attribute table, then in again as a script
// does it: the geometry by the import, the names and values by an update of the table with assumed
// names. Every street comes back with its name and values.
TEST_F(ImportScriptTest, ShapefileAndTableBringBackNamesAndValues) {
    const std::string sample = fs::path(ZAN_EXAMPLES_DIR "/sample.dta").string();
    TNetwork town;
    TWindowSettings townWindow;
    ASSERT_EQ(OpenNetworkFile(sample, town, townWindow).code, kFileOK);
    const int type = town.InitialLink.LType;
    const TEntityType& schema = town.LinkDef.Classs[static_cast<std::size_t>(type)];
    ASSERT_GT(schema.atcount, 0);
    const std::string stem = Path("local");
    const TShapeWriteResult written =
        WriteShapeSet(town, townWindow, TShapeKind::links, type, stem, false, true);
    ASSERT_TRUE(written.ok) << written.failedFile;
    ASSERT_GT(written.records, 5);

    // What each street carries: its name and values, as a sorted list over the type's links (those
    // there before the import, or those made by it).
    std::set<const TLinkValues*> old;
    town.Hash.ForEachLink([&](const TLinkValues& l) { old.insert(&l); });
    using TStreet = std::pair<std::string, std::vector<double>>;
    const auto streets = [&](bool imported) {
        std::vector<TStreet> list;
        town.Hash.ForEachLink([&](const TLinkValues& l) {
            if (!l.IsDrawnL || l.LType != type || (old.count(&l) == 0) != imported)
                return;
            TStreet s{l.alabel.str(), {}};
            for (int i = 0; i < schema.atcount; ++i)
                s.second.push_back(l.LValue[static_cast<std::size_t>(i)]);
            list.push_back(std::move(s));
        });
        std::sort(list.begin(), list.end());
        return list;
    };
    const std::vector<TStreet> before = streets(false);
    ASSERT_EQ(static_cast<std::int64_t>(before.size()), written.records);

    // Into the town itself, whose schema and template have the type: the name first, then the
    // attributes in the table's order.
    TWindowSettings window = townWindow;
    window.Geo.ProjectionMethod = 1;
    ASSERT_TRUE(SuggestShapeSettings(stem + ".shp", window));
    const TShapeImportResult imported = ImportShapefile(town, window, stem + ".shp");
    ASSERT_TRUE(imported.ok);
    EXPECT_EQ(imported.linksMade, written.records);
    std::string format = "LNAME";
    for (int i = 1; i <= schema.atcount; ++i)
        format += "," + schema.Attribute(i)->Alias;
    window.Extract.reports = {};
    window.Extract.reports[1][static_cast<std::size_t>(type)] = format;
    window.Extract.extractform = TExtractFormat::dbf;
    window.Extract.UpdateAssumeNames = true;
    window.Extract.updatetype = 0;
    const TUpdateResult updated = UpdateAction(town, window, stem + ".dbf");
    ASSERT_TRUE(updated.ok);
    EXPECT_EQ(updated.applied, written.records);
    EXPECT_EQ(UpdateErrorText(updated), "");
    EXPECT_EQ(streets(true), before);
}

} // namespace
} // namespace zan
