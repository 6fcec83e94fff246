// Runs the built zanwin program. The options that only print must work on a machine without a
// display, so these cases run it with the X11 platform and no DISPLAY: had it created its
// application object, it would have aborted.

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QProcessEnvironment>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "TestNetworks.h"
#include "render/SampleAnnotations.h"
#include "files/NetworkFile.h"
#include "model/Network.h"
#include "model/WindowSettings.h"
#include "schema/AttributeValues.h"

namespace {

// Starts the built zanwin program as a separate process and checks its exit code, standard output
// and standard error, and the files it writes. Each test builds or copies its input in its own
// temporary directory, often saving a small network with SaveNetworkFile. It then runs the program
// through RunZanwin or a QProcess of its own, and reads the results back with OpenNetworkFile,
// Qt's image and SVG readers, or outside tools: ogrinfo, pdfinfo, rsvg-convert, pdftoppm and
// python3. The batch and print options run under the environment WithoutDisplay builds, so any of
// them that needed a display would fail there. The screenshot and editor-start tests use the
// offscreen platform instead.
QProcessEnvironment WithoutDisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both variables go, so neither an X11 nor a Wayland connection can be found from the
    // inherited environment.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Forcing xcb, rather than leaving the platform to the system, makes creating the application
    // object fail with no DISPLAY. The offscreen platform needs no display server, so under it a
    // GUI start would succeed and go unnoticed.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return env;
}

// One row of the table: the arguments, the exit code wanted, the text stdout must begin with, and
// a piece stderr must contain.
struct TRunCase {
    const char* Name;
    QStringList Args;
    int ExitCode;
    // Matched as a prefix only. An empty value also demands that stdout be entirely empty.
    std::string StdoutStartsWith;
    std::string StderrContains; // empty: stderr must be empty
};

// gtest finds this overload by argument-dependent lookup and uses it to print a parameter in
// failure messages and test listings. Printing only Name keeps the QStringList out of that output.
void PrintTo(const TRunCase& c, std::ostream* os) {
    *os << c.Name;
}

// The fixture has no state of its own; every input and expectation comes from the TRunCase
// parameter.
class ZanwinWithoutDisplay : public ::testing::TestWithParam<TRunCase> {};

TEST_P(ZanwinWithoutDisplay, PrintsAndExits) {
    const TRunCase& c = GetParam();
    QProcess process;
    process.setProcessEnvironment(WithoutDisplay());
    // ZANWIN_PROGRAM holds the path of the program under test. The arguments go to it as they are,
    // with no shell in between.
    process.start(QStringLiteral(ZANWIN_PROGRAM), c.Args);
    // ASSERT ends this case if the program does not finish within 60 seconds. It also ends the
    // case if the program never started, for example when the path is wrong, and errorString
    // reports why.
    ASSERT_TRUE(process.waitForFinished(60000)) << process.errorString().toStdString();
    const std::string out = process.readAllStandardOutput().toStdString();
    const std::string err = process.readAllStandardError().toStdString();
    // A program that aborts reports CrashExit rather than NormalExit. This check catches a run
    // that tried to open a display despite the option only printing.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), c.ExitCode) << err;
    // substr(0, n) returns the whole output when it is shorter than the expected prefix, so a
    // short output fails the comparison instead of throwing. With an empty prefix the comparison
    // always passes, which is why the next check exists.
    EXPECT_EQ(out.substr(0, c.StdoutStartsWith.size()), c.StdoutStartsWith);
    if (c.StdoutStartsWith.empty()) {
        EXPECT_EQ(out, "");
    }
    if (c.StderrContains.empty()) {
        EXPECT_EQ(err, "");
    } else {
        // With a non-empty StderrContains, only a piece of stderr is compared, so the rest of the
        // message may change freely.
        EXPECT_NE(err.find(c.StderrContains), std::string::npos) << err;
        // Every rejected command line must also print the usage text on stderr, after or around
        // the specific message.
        EXPECT_NE(err.find("Usage: zanwin"), std::string::npos) << err;
    }
}

// Version and help print to stdout and exit 0; every rejected combination exits 1 with an empty
// stdout. The test never creates the files these rows name. The expected messages are about the
// options, not read errors, so the options are judged before any file is opened. The Version
// prefix joins ZAN_VERSION into one literal, e.g. "zanwin 1.2\n" if that macro were "1.2".
const std::vector<TRunCase> kRuns = {
    {"Version", {"--version"}, 0, "zanwin " ZAN_VERSION "\n", ""},
    {"Help", {"--help"}, 0, "Usage: zanwin [OPTIONS] [FILE]\n", ""},
    {"HelpWithFile", {"net.dt", "-h"}, 0, "Usage: zanwin", ""},
    {"UnknownOption", {"--frobnicate"}, 1, "", "zanwin: unknown option '--frobnicate'"},
    {"TwoFiles", {"a.dt", "b.dt"}, 1, "", "zanwin: only one file"},
    {"PathWithoutOutput", {"--shortest-path", "net.dta"}, 1, "", "'--shortest-path' needs '--save-as OUT'"},
    {"FromWithoutPath",
     {"--from", "A", "--save-as", "o.dta", "net.dta"},
     1,
     "",
     "belong to '--shortest-path'"},
    {"FromWithoutName", {"--shortest-path", "--from"}, 1, "", "'--from' needs a node name"},
    {"UnknownShapeKind",
     {"--export-shapefile", "o.shp", "--kind", "zones", "net.dta"},
     1,
     "",
     "--kind needs nodes, links, polygons or everything"},
    {"UpdateWithoutSaveAs", {"--update", "t.csv", "net.dta"}, 1, "", "'--update' needs '--save-as OUT'"},
    {"UpdateWithoutNetwork", {"--update", "t.csv", "--save-as", "o.dta"}, 1, "", "no network file given"},
    {"ImportWithATransform",
     {"--import-shapefile", "a.shp", "--rotate", "5", "--save-as", "o.dta"},
     1,
     "",
     "'--import-shapefile' takes only the options its help names"},
    {"TwoImports",
     {"--import-shapefile", "a.shp", "--import-census", "b.RT1", "--save-as", "o.dta"},
     1,
     "",
     "options '--import-shapefile' and '--import-census' cannot be combined"},
    {"ScriptWithAFile",
     {"--import-script", "s.sfs", "net.dta"},
     1,
     "",
     "'--import-script' takes no other file"},
    {"SuggestAlone", {"--suggest", "--save-as", "o.dta", "net.dta"}, 1, "", "'--suggest' belongs to"},
    {"SearchUnknownKind", {"--search", "zones", "net.dta"}, 1, "", "--search needs nodes or links"},
    {"SearchWithoutNetwork", {"--search", "links"}, 1, "", "no network file given"},
    {"CoverageWithoutSaveAs", {"--coverage", "net.dta"}, 1, "", "'--coverage' needs '--save-as OUT'"},
    {"ElementWithoutCoverage",
     {"--element", "A", "--save-as", "o.dta", "net.dta"},
     1,
     "",
     "belong to '--coverage'"},
    {"UnknownBuffer", {"--coverage", "--buffer", "square"}, 1, "", "--buffer needs polygon, circle"},
    {"RadiusOutOfRange",
     {"--coverage", "--radius", "0"},
     1,
     "",
     "--radius needs a whole number from 1 to 32000"},
    {"PageOfAPicture",
     {"--plot", "o.png", "--page", "A4", "net.dta"},
     1,
     "",
     "'--page' and '--dpi' make a PDF page"},
    {"DpiAlone",
     {"--plot", "o.pdf", "--dpi", "300", "net.dta"},
     1,
     "",
     "'--page' and '--dpi' make a PDF page"},
    {"UnknownPaper", {"--plot", "o.pdf", "--page", "B5", "net.dta"}, 1, "", "--page needs A3, A4 or letter"},
    {"DpiOutOfRange",
     {"--plot", "o.pdf", "--page", "A4", "--dpi", "10", "net.dta"},
     1,
     "",
     "--dpi needs a resolution of 72 to 2400"},
};

// gtest builds each test name from Name, so every Name must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, ZanwinWithoutDisplay, ::testing::ValuesIn(kRuns),
                         [](const ::testing::TestParamInfo<TRunCase>& info) {
                             return std::string(info.param.Name);
                         });

// What RunZanwin hands back: the exit code and both output streams as text.
struct TRun {
    int exitCode;
    std::string out, err;
};

// Runs the program with the same display-less environment as the table. It uses EXPECT rather than
// ASSERT because gtest's ASSERT macros only work in functions returning void. On a timeout it
// still returns whatever the process reported, so callers' own checks then fail.
TRun RunZanwin(const QStringList& args) {
    QProcess process;
    process.setProcessEnvironment(WithoutDisplay());
    process.start(QStringLiteral(ZANWIN_PROGRAM), args);
    EXPECT_TRUE(process.waitForFinished(60000)) << process.errorString().toStdString();
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

// What GDAL's ogrinfo shows of a file (-so: the summary only).
std::string Ogrinfo(const QString& file, bool summary = true) {
    QProcess ogr;
    // -ro opens the data read-only and -al lists all layers. With summary set, -so limits each
    // layer to its header: feature count, extent and field types.
    QStringList args{QStringLiteral("-ro"), QStringLiteral("-al")};
    if (summary)
        args << QStringLiteral("-so");
    // The file is appended to the arguments in the same expression that starts the tool.
    ogr.start(QStringLiteral("ogrinfo"), args << file);
    EXPECT_TRUE(ogr.waitForFinished(30000)) << "ogrinfo (gdal-bin) must be installed";
    // Only stdout is returned. If the tool is missing, this is empty and each caller's find()
    // check fails with the output shown.
    return ogr.readAllStandardOutput().toStdString();
}

// --info and --save-as work on network files without a display.
TEST(Zanwin, SummarisesAndConvertsNetworkFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The network is written in format version 9; the later conversion reads this file.
    const std::string net9 = dir.filePath(QStringLiteral("net.dta")).toStdString();
    {
        zan::TNetwork net;
        zan::TWindowSettings window;
        // Node type 1 gets a name and an attribute count, which --info reports as "node type 1:
        // Zone, 2 attributes".
        net.NodeDef.Classs[1].ename = "Zone";
        net.NodeDef.Classs[1].atcount = 2;
        net.InitialNode.NType = 1;
        zan::THashEntry* cell = nullptr;
        // Nodes at (0,0) and (300,-40) give the extents printed below as "0 -40 300 0", i.e.
        // minimum x, minimum y, maximum x, maximum y.
        zan::TNode* a = net.Hash.InsertNode(0, 0, 2, true, cell);
        zan::TNode* b = net.Hash.InsertNode(300, -40, 2, true, cell);
        zan::TLink* l1 = nullptr;
        zan::TLink* l2 = nullptr;
        zan::TLinkValues* link = net.Hash.InsertLink(*a, *b, l1, l2, 0, true);
        // One shape point at (150,20) is counted by --info as "shape points: 1". The expected
        // extents still stop at y = 0, so this point does not widen them.
        net.Hash.InsertShapePoint(150, 20, *link, 0);
        net.Hash.fixrectangles(window);
        ASSERT_EQ(zan::SaveNetworkFile(net9, net, window, 9).code, zan::kFileOK);
    }

    // --info output is compared whole, so any change in its wording or line order breaks this
    // test.
    const TRun info = RunZanwin({QStringLiteral("--info"), QString::fromStdString(net9)});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_EQ(info.out, "version: 9\nnodes: 2\nlinks: 1\nshape points: 1\npolygons: 0\n"
                        "node type 1: Zone, 2 attributes\nextents: 0 -40 300 0\n");

    // The file is named .dt4 but must come out as version 5. The version is taken from the option
    // below, not from the extension.
    const QString net5 = dir.filePath(QStringLiteral("net.dt4"));
    // --version followed by a number, together with --save-as, chooses the format written. It does
    // not print the program's version here; the exit code 0 and the version-5 summary show that.
    const TRun saved = RunZanwin({QStringLiteral("--save-as"), net5, QStringLiteral("--version"),
                                  QStringLiteral("5"), QString::fromStdString(net9)});
    EXPECT_EQ(saved.exitCode, 0) << saved.err;
    const TRun info5 = RunZanwin({QStringLiteral("--info"), net5});
    // Version 5 has no shape points.
    const std::string head5 = "version: 5\nnodes: 2\nlinks: 1\nshape points: 0\npolygons: 0\n";
    // Only the head is compared; the type and extents lines that follow are not checked for the
    // converted file.
    EXPECT_EQ(info5.out.substr(0, head5.size()), head5);

    // A file that does not exist gives the network read error on stderr, exit 1 and nothing on
    // stdout.
    const TRun bad = RunZanwin({QStringLiteral("--info"), dir.filePath(QStringLiteral("missing.dta"))});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err, "Network will be closed. (Network Read Error 1)\n");
}

// --coverage writes each zone's value into the attribute named and prints the total: a zone covers
// itself whole and none of the others, whose outlines lie across the streets from it.
TEST(Zanwin, CoverageFromTheCommandLine) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // ZAN_EXAMPLES names the directory of the bundled example files; sample.dta is read but never
    // written.
    const QString sample = QStringLiteral(ZAN_EXAMPLES "/sample.dta");
    const QString out = dir.filePath(QStringLiteral("covered.dta"));
    // Reads a saved network and maps each zone's label to its NValue[4]. A zone here is a node of
    // type 5 with an outline of at least three points. Both runs below must write into that same
    // slot, once naming the type "Zone Centroid" with attribute AREA, once naming it 5 with "Area
    // (sq mi)".
    auto areas = [](const QString& path) {
        zan::TNetwork net;
        zan::TWindowSettings window;
        EXPECT_EQ(zan::OpenNetworkFile(path.toStdString(), net, window).code, zan::kFileOK);
        std::map<std::string, double> a;
        net.Hash.ForEachNode([&](const zan::TNode& n) {
            // The outline test keeps only the 13 zones with polygons; other type-5 nodes, if any,
            // are left out of the map.
            if (n.NType == 5 && n.MyPolygonList.Count() >= 3)
                a[n.alabel.str()] = n.NValue[4]; // "Area (sq mi)"
        });
        return a;
    };
    TRun run =
        RunZanwin({QStringLiteral("--coverage"), QStringLiteral("--element"), QStringLiteral("Old Town"),
                   QStringLiteral("--zone"), QStringLiteral("Zone Centroid:whole:AREA"),
                   QStringLiteral("--save-as"), out, sample});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::map<std::string, double> whole = areas(out);
    // The 13 entries match the "over 13 zones" the program reports.
    ASSERT_EQ(whole.size(), 13u);
    // In whole mode the element's own zone gets 1 and every other zone 0, so the total printed is
    // 1.
    EXPECT_EQ(whole["Old Town"], 1);
    EXPECT_EQ(whole["Heron Park"], 0);
    EXPECT_EQ(run.out, "total 1 over 13 zones, 13 values written\n");

    // Old Town's outline as a chain buffered by 100 reaches the neighbours across its streets.
    run = RunZanwin({QStringLiteral("--coverage"), QStringLiteral("--element"), QStringLiteral("Old Town"),
                     QStringLiteral("--buffer"), QStringLiteral("sausage"), QStringLiteral("--radius"),
                     QStringLiteral("100"), QStringLiteral("--zone"),
                     QStringLiteral("5:touched:Area (sq mi)"), QStringLiteral("--save-as"), out, sample});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The total is the sum of the values written over all 13 zones.
    EXPECT_EQ(run.out, "total 8 over 13 zones, 13 values written\n");
    std::map<std::string, double> touched = areas(out);
    EXPECT_EQ(touched["Old Town"], 1);
    EXPECT_EQ(touched["Old Town South"], 1);
    EXPECT_EQ(touched["Orchard Hill"], 0);

    // Errors: the program's message with its caption, or what was wrong, exit 1, nothing written.
    QFile::remove(out);
    run = RunZanwin({QStringLiteral("--coverage"), QStringLiteral("--element"), QStringLiteral("Nowhere"),
                     QStringLiteral("--zone"), QStringLiteral("5:whole:AREA"), QStringLiteral("--save-as"),
                     out, sample});
    EXPECT_EQ(run.exitCode, 1);
    // A missing element fails with the program's own message followed by its caption in
    // parentheses.
    EXPECT_EQ(run.err, "Polygon not found (Polygon Coverage)\n");
    run = RunZanwin({QStringLiteral("--coverage"), QStringLiteral("--element"), QStringLiteral("Old Town"),
                     QStringLiteral("--zone"), QStringLiteral("5:Land use"), QStringLiteral("--save-as"), out,
                     sample});
    EXPECT_EQ(run.exitCode, 1);
    // Only part of the message is matched, so the run also fails when the attribute exists but is
    // not numeric.
    EXPECT_NE(run.err.find("'Land use' is not an Integer or Real attribute of node type 5"),
              std::string::npos)
        << run.err;
    // Without any --element the run is refused before any computation.
    run = RunZanwin({QStringLiteral("--coverage"), QStringLiteral("--save-as"), out, sample});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("no coverage element names"), std::string::npos) << run.err;
    EXPECT_FALSE(QFile::exists(out));
}

// --shortest-path marks the distances of a saved network's nodes with its saved settings.
TEST(Zanwin, MarksShortestPathsFromTheCommandLine) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The saved network is the input for all three runs; each run writes to the same output path.
    const std::string in = dir.filePath(QStringLiteral("roads.dta")).toStdString();
    {
        // A -2- B -3- C, and A -9- C; links of type 1 cost their attribute LEN, nodes receive their
        // distance in attribute 1 and links the mark in attribute 2.
        zan::TNetwork net;
        zan::TWindowSettings window;
        net.NodeDef.Classs[1].ename = "Stop";
        net.NodeDef.Classs[1].atcount = 1;
        // Node attribute 1 is created so that there is a slot for the distances.
        // MarkedAttributesN[1] = 1 below points at it, and it is read back as NValue[0].
        net.NodeDef.Classs[1].EnsureAttribute(1);
        net.LinkDef.Classs[1].ename = "Road";
        net.LinkDef.Classs[1].atcount = 2;
        // Link attribute 1 has the alias "len" while the criterion below says "LEN". The expected
        // distances, e.g. A = 2 + 3 = 5, show the program still finds it.
        net.LinkDef.Classs[1].EnsureAttribute(1).SetAlias("len");
        // Link attribute 2 is an integer; it receives the mark, read back as LValue[1].
        net.LinkDef.Classs[1].EnsureAttribute(2).aformat = 'I';
        // The settings are indexed by link type, so entry 1 applies to the Road links inserted
        // below.
        window.wd.linkcriterion[1] = "LEN";
        window.Display.MarkedAttributesN[1] = 1;
        window.Display.MarkedAttributesL[1] = 2;
        // The saved start node for type 1; the first run relies on it because it passes no --from.
        window.Display.ShortestPathNameList[1] = {"C"};
        // The value written into the mark attribute of links on a shortest path; the expected
        // marks of 4 come from here.
        window.Display.LinkMark[1] = 4;
        net.InitialNode.NType = 1;
        net.InitialLink.LType = 1;
        zan::THashEntry* cell = nullptr;
        std::vector<zan::TNode*> nodes;
        for (const char* name : {"A", "B", "C"}) {
            // The nodes sit at x = 0, 100 and 200 on y = 0. Their order in the vector is A, B, C,
            // which the road() calls rely on.
            zan::TNode* n = net.Hash.InsertNode(static_cast<int>(nodes.size()) * 100, 0, 1, true, cell);
            n->alabel = name;
            nodes.push_back(n);
        }
        auto road = [&](zan::TNode* a, zan::TNode* b, double len) {
            zan::TLink* l1 = nullptr;
            zan::TLink* l2 = nullptr;
            zan::TLinkValues* link = net.Hash.InsertLink(*a, *b, l1, l2, 2, true);
            // LValue[0] is link attribute 1, the length the criterion uses as the cost.
            link->LValue[0] = len;
        };
        road(nodes[0], nodes[1], 2);
        road(nodes[1], nodes[2], 3);
        road(nodes[0], nodes[2], 9);
        net.Hash.fixrectangles(window);
        ASSERT_EQ(zan::SaveNetworkFile(in, net, window, 9).code, zan::kFileOK);
    }
    const QString out = dir.filePath(QStringLiteral("marked.dta"));
    // Returns each node's distance by label, and each link's mark keyed by its end labels in
    // A-to-B order, e.g. "AB".
    auto distances = [](const QString& path) {
        zan::TNetwork net;
        zan::TWindowSettings window;
        EXPECT_EQ(zan::OpenNetworkFile(path.toStdString(), net, window).code, zan::kFileOK);
        std::map<std::string, double> d;
        net.Hash.ForEachNode([&](const zan::TNode& n) { d[n.alabel.str()] = n.NValue[0]; });
        std::map<std::string, double> marks;
        net.Hash.ForEachLink([&](const zan::TLinkValues& l) {
            marks[l.AEnd->alabel.str() + l.BEnd->alabel.str()] = l.LValue[1];
        });
        return std::pair{d, marks};
    };

    // From the saved start C; then from A to C, marking only that path.
    TRun run = RunZanwin(
        {QStringLiteral("--shortest-path"), QStringLiteral("--save-as"), out, QString::fromStdString(in)});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // All three nodes are reachable from C.
    EXPECT_EQ(run.out, "reached 3 nodes\n");
    auto [d, marks] = distances(out);
    // From C: B costs 3; A costs min(9, 3 + 2) = 5.
    EXPECT_EQ(d, (std::map<std::string, double>{{"A", 5}, {"B", 3}, {"C", 0}}));
    // The paths from C use BC and AB, so both carry the mark 4. AC (cost 9) is on no shortest path
    // and keeps 0.
    EXPECT_EQ(marks, (std::map<std::string, double>{{"AB", 4}, {"BC", 4}, {"AC", 0}}));

    // --from overrides the saved start and --to limits the marking to the single path from A to B.
    run = RunZanwin({QStringLiteral("--shortest-path"), QStringLiteral("--from"), QStringLiteral("A"),
                     QStringLiteral("--to"), QStringLiteral("B"), QStringLiteral("--save-as"), out,
                     QString::fromStdString(in)});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::tie(d, marks) = distances(out);
    // Distances are still computed for every node: from A, B = 2 and C = min(9, 2 + 3) = 5.
    EXPECT_EQ(d, (std::map<std::string, double>{{"A", 0}, {"B", 2}, {"C", 5}}));
    // Only AB lies on the path from A to B, so BC loses its mark even though it is on the route
    // from A to C.
    EXPECT_EQ(marks, (std::map<std::string, double>{{"AB", 4}, {"BC", 0}, {"AC", 0}}));

    // A start that does not exist: the program's message, exit 1, nothing written.
    QFile::remove(out);
    run = RunZanwin({QStringLiteral("--shortest-path"), QStringLiteral("--from"), QStringLiteral("NOWHERE"),
                     QStringLiteral("--save-as"), out, QString::fromStdString(in)});
    EXPECT_EQ(run.exitCode, 1);
    // An unknown start name fails with the program's message and caption, and the output file must
    // not appear.
    EXPECT_EQ(run.err, "Starting node not found. (Mark Shortest Paths)\n");
    EXPECT_FALSE(QFile::exists(out));
}

// --export-shapefile writes what a GIS reads, and refuses points without a longitude and latitude.
TEST(Zanwin, ExportsShapefilesFromTheCommandLine) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Builds a three-node, two-link network and returns its path. placed decides whether the nodes
    // get longitudes; without them every long_ is 0.
    auto save = [&](const char* name, bool placed) {
        const std::string path = dir.filePath(QString::fromLatin1(name)).toStdString();
        zan::TNetwork net;
        zan::TWindowSettings window;
        net.NodeDef.Classs[1].ename = "Stop";
        net.LinkDef.Classs[1].ename = "Road";
        net.InitialNode.NType = 1;
        net.InitialLink.LType = 1;
        zan::THashEntry* cell = nullptr;
        std::vector<zan::TNode*> nodes;
        for (int i = 0; i < 3; ++i) {
            // Plane positions (0,0), (100,-50), (200,-100); the shapefile is written from the
            // longitudes and latitudes, not from these.
            zan::TNode* n = net.Hash.InsertNode(i * 100, -i * 50, 0, true, cell);
            n->long_ = placed ? -750000000 + i * 1000000 : 0; // -75.0, -74.9, -74.8 degrees
            n->lat = 400000000 + i * 500000;                  // 40.0, 40.05, 40.1
            nodes.push_back(n);
        }
        for (int i = 0; i < 2; ++i) {
            zan::TLink* l1 = nullptr;
            zan::TLink* l2 = nullptr;
            // Links join nodes 0-1 and 1-2, giving the two links the export reports.
            net.Hash.InsertLink(*nodes[static_cast<std::size_t>(i)], *nodes[static_cast<std::size_t>(i) + 1],
                                l1, l2, 0, true);
        }
        net.Hash.fixrectangles(window);
        EXPECT_EQ(zan::SaveNetworkFile(path, net, window, 9).code, zan::kFileOK);
        return QString::fromStdString(path);
    };
    const QString in = save("placed.dta", true);
    const QString out = dir.filePath(QStringLiteral("roads"));
    // Without --kind the export writes links, as the "2 links written" report shows. The name
    // given has no extension; the .shp is added, as the path ogrinfo reads shows.
    const TRun run = RunZanwin({QStringLiteral("--export-shapefile"), out, in});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The count report goes to stderr, not stdout.
    EXPECT_EQ(run.err, "2 links written\n");
    const std::string info = Ogrinfo(out + QStringLiteral(".shp"));
    EXPECT_NE(info.find("Feature Count: 2"), std::string::npos) << info;
    // The extent is the bounding box of the three points in degrees: longitude -75 to -74.8,
    // latitude 40 to 40.1.
    EXPECT_NE(info.find("Extent: (-75.000000, 40.000000) - (-74.800000, 40.100000)"), std::string::npos)
        << info;

    // Without longitudes: nothing is written.
    const QString refusedShp = dir.filePath(QStringLiteral("refused.shp"));
    const TRun refused =
        RunZanwin({QStringLiteral("--export-shapefile"), refusedShp, QStringLiteral("--kind"),
                   QStringLiteral("nodes"), save("unplaced.dta", false)});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "Illegal long/lat values\n");
    EXPECT_FALSE(QFile::exists(refusedShp));

    // The sample town in every kind.
    const QString sample = QStringLiteral(ZAN_EXAMPLES "/sample.dta");
    // One export kind: its --kind value, the report it must print, the .shp file to inspect, and
    // ogrinfo's count for that file.
    struct Kind {
        const char* kind;
        const char* report;
        const char* shp;
        const char* count;
    };
    // The counts are the sample's 140 nodes, 238 links and 13 polygons. "everything" writes 13
    // separate shapefiles from the base name e.shp, one of them eZONEP.shp, which is the one
    // inspected.
    const Kind kinds[] = {{"nodes", "140 nodes written\n", "n.shp", "Feature Count: 140"},
                          {"links", "238 links written\n", "l.shp", "Feature Count: 238"},
                          {"polygons", "13 polygons written\n", "p.shp", "Feature Count: 13"},
                          {"everything", "13 shapefiles written\n", "eZONEP.shp", "Feature Count: 13"}};
    for (const Kind& k : kinds) {
        // For "everything" the target is e.shp while the file checked is eZONEP.shp; the other
        // kinds write and check the same name.
        const QString target = dir.filePath(QString::fromLatin1(k.kind[0] == 'e' ? "e.shp" : k.shp));
        const TRun r = RunZanwin({QStringLiteral("--export-shapefile"), target, QStringLiteral("--kind"),
                                  QString::fromLatin1(k.kind), sample});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.err.find(k.report), std::string::npos) << r.err;
        const std::string shown = Ogrinfo(dir.filePath(QString::fromLatin1(k.shp)));
        EXPECT_NE(shown.find(k.count), std::string::npos) << k.kind << shown;
    }
    // The zones' table holds their names and data.
    const std::string zones = Ogrinfo(dir.filePath(QStringLiteral("eZONEP.shp")), false);
    EXPECT_NE(zones.find("NAME (String) = Old Town"), std::string::npos) << zones;
    // POP is written as an integer field; ogrinfo shows it as Integer64.
    EXPECT_NE(zones.find("POP (Integer64) = 2960"), std::string::npos) << zones;
}

// --extract writes the saved report formats of a network in every form.
TEST(Zanwin, ExtractsFromTheCommandLine) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString sample = QStringLiteral(ZAN_EXAMPLES "/sample.dta");
    const QString csv = dir.filePath(QStringLiteral("all.csv"));
    // Without --kind or --form every saved report is extracted. The count, 251, equals the 13 node
    // records of the dBase run below plus the sample's 238 links.
    const TRun all = RunZanwin({QStringLiteral("--extract"), csv, sample});
    ASSERT_EQ(all.exitCode, 0) << all.err;
    EXPECT_EQ(all.err, "251 Records written\n");
    QProcess python;
    // Python's csv reader checks that the file parses as CSV. It prints the number of rows, the
    // first cell of the first row and the first cell of the last row, joined by "|".
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv,sys\nrows=list(csv.reader(open(sys.argv[1],newline='')))\n"
                                 "print(len(rows), rows[0][0], rows[-1][0], sep='|')"),
                  csv});
    ASSERT_TRUE(python.waitForFinished(30000));
    // 251 rows for 251 records means no header row. The zones come first (Summit Heights) and a
    // link last (Arterial).
    EXPECT_EQ(python.readAllStandardOutput().toStdString(), "251|Summit Heights|Arterial\n");

    const QString dbf = dir.filePath(QStringLiteral("zones.dbf"));
    const TRun zones =
        RunZanwin({QStringLiteral("--extract"), dbf, QStringLiteral("--kind"), QStringLiteral("nodes"),
                   QStringLiteral("--form"), QStringLiteral("dbase"), sample});
    ASSERT_EQ(zones.exitCode, 0) << zones.err;
    EXPECT_EQ(zones.err, "13 Records written\n");
    const std::string info = Ogrinfo(dbf);
    EXPECT_NE(info.find("Feature Count: 13"), std::string::npos) << info;
    // ogrinfo's summary lists the HH column as an integer field.
    EXPECT_NE(info.find("HH: Integer"), std::string::npos) << info;

    const TRun badForm = RunZanwin(
        {QStringLiteral("--extract"), csv, QStringLiteral("--form"), QStringLiteral("xml"), sample});
    EXPECT_EQ(badForm.exitCode, 1);
    EXPECT_NE(badForm.err.find("--form needs columnar, comma, tab or dbase"), std::string::npos);
    const TRun unwritable =
        RunZanwin({QStringLiteral("--extract"), dir.filePath(QStringLiteral("no/such.csv")), sample});
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_EQ(unwritable.err, "0 Records written\nCannot create extract file. (Extract)\n");
}

// --search prints the names of what a network file's saved search shows: a range on the stops'
// riders, and a polygon search keeping the roads with both ends in a zone.
TEST(Zanwin, PrintsWhatASavedSearchFinds) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath(QStringLiteral("search.dta")).toStdString();
    {
        zan::TNetwork net;
        zan::TWindowSettings window;
        // Stop is node type 1 with one attribute. andor is set on both node types; the searches
        // below depend on these saved settings.
        zan::TEntityType& stop = net.NodeDef.Classs[1];
        stop.ename = "Stop";
        stop.atcount = 1;
        stop.andor = true;
        zan::TAttrib& riders = stop.EnsureAttribute(1);
        // The range 0 to 10 on riders selects A (5) and C (7) but not B (50). The unnamed stop (1)
        // is also in range, yet nothing is printed for it, as the expected "A\nC\n" shows.
        riders.rangeset = true;
        riders.brange = 0;
        riders.trange = 10;
        net.NodeDef.Classs[2].ename = "Zone";
        net.NodeDef.Classs[2].andor = true; // no attributes: the zone nodes never show
        net.LinkDef.Classs[1].ename = "Road";
        zan::THashEntry* cell = nullptr;
        std::vector<zan::TNode*> stops;
        // Labels and riders in order; the empty label is the fourth stop at x = 300.
        const std::vector<std::pair<const char*, double>> named = {{"A", 5}, {"B", 50}, {"C", 7}, {"", 1}};
        net.InitialNode.NType = 1;
        for (std::size_t i = 0; i < named.size(); ++i) {
            // Stops at x = 0, 100, 200, 300 on y = 0.
            zan::TNode* n = net.Hash.InsertNode(static_cast<std::int32_t>(i) * 100, 0, 1, true, cell);
            n->alabel = named[i].first;
            n->NValue[0] = named[i].second;
            stops.push_back(n);
        }
        // A triangle around A and B, not C.
        net.InitialNode.NType = 2;
        zan::TNode* zone = net.Hash.InsertNode(50, 20, 0, true, cell);
        zone->alabel = "Z";
        // The triangle (-50,-50), (150,-50), (50,100) holds A at (0,0) and B at (100,0). Its right
        // edge crosses y = 0 at x about 116.7, so C at 200 and the unnamed stop at 300 lie
        // outside.
        for (const zan::TPoint p : {zan::TPoint{-50, -50}, zan::TPoint{150, -50}, zan::TPoint{50, 100}}) {
            zan::TNode* v = net.Hash.InsertNode(p.x, p.y, 0, true, cell);
            // Each vertex is added to the zone's outline and the zone to the vertex's list; both
            // directions are filled by hand here.
            zone->MyPolygonList.Add(v);
            v->YourPolygonList.Add(zone);
        }
        // The zone's rectangle is recomputed after its vertices are in place.
        zone->UpdateRectangle(net.Hash);
        net.InitialLink.LType = 1;
        // Roads AB, BC, and an unnamed road from C to the fourth stop.
        const std::vector<std::tuple<int, int, const char*>> roads = {{0, 1, "AB"}, {1, 2, "BC"}, {2, 3, ""}};
        for (const auto& [from, to, name] : roads) {
            zan::TLink* l1 = nullptr;
            zan::TLink* l2 = nullptr;
            zan::TLinkValues* link =
                net.Hash.InsertLink(*stops[static_cast<std::size_t>(from)],
                                    *stops[static_cast<std::size_t>(to)], l1, l2, 0, true);
            link->alabel = name;
        }
        // The saved polygon search uses zone Z, searches by link and needs both ends inside. Only
        // AB qualifies, since BC has C outside the triangle.
        window.PolygonSearchString = "Z";
        window.PolygonSearchNode = zone;
        window.PolygonSearchbyLink = true;
        window.PolygonSearch2Ends = true;
        net.Hash.fixrectangles(window);
        ASSERT_EQ(zan::SaveNetworkFile(path, net, window, 9).code, zan::kFileOK);
    }
    const QString file = QString::fromStdString(path);
    struct Row {
        const char* kind;
        int exitCode;
        std::string out;
    };
    // Each kind prints one name per line and exits 0 with an empty stderr.
    const Row rows[] = {{"nodes", 0, "A\nC\n"}, {"links", 0, "AB\n"}};
    for (const Row& r : rows) {
        const TRun run = RunZanwin({QStringLiteral("--search"), QString::fromLatin1(r.kind), file});
        EXPECT_EQ(run.exitCode, r.exitCode) << r.kind << run.err;
        EXPECT_EQ(run.out, r.out) << r.kind;
        EXPECT_EQ(run.err, "") << r.kind;
    }
    const TRun missing = RunZanwin(
        {QStringLiteral("--search"), QStringLiteral("nodes"), dir.filePath(QStringLiteral("no.dta"))});
    // A missing file gives the same read error as --info and prints no names.
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "Network will be closed. (Network Read Error 1)\n");
}

// --plot draws a network file into a picture without a display.
TEST(Zanwin, PlotsANetworkFileIntoAPicture) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string file = dir.filePath(QStringLiteral("plot.dta")).toStdString();
    // A helper writes a two-node network; the pixel checks below take its nodes at (0,0) and
    // (600,400), joined by one link.
    ASSERT_TRUE(zan::testing::SaveTwoNodeNetwork(file, 600, 400));
    zan::TNetwork read;
    zan::TWindowSettings window;
    ASSERT_EQ(zan::OpenNetworkFile(file, read, window).code, zan::kFileOK);
    // The sketch pad (extents plus 10 on every side) fitted into 200 x 150.
    const double f =
        std::min(200.0 / (window.XMax - window.XMin + 20), 150.0 / (window.YMax - window.YMin + 20));
    // Maps a plane point to a pixel with the same margin and scale, without flipping y. For
    // example, (600,400) gives (round(610 × 0.3226), round(410 × 0.3226)) = (197, 132) with the
    // extents above.
    const auto pixel = [&](int x, int y) {
        return QPoint(static_cast<int>(std::nearbyint((x - window.XMin + 10) * f)),
                      static_cast<int>(std::nearbyint((y - window.YMin + 10) * f)));
    };

    const QString png = dir.filePath(QStringLiteral("plot.png"));
    const TRun run = RunZanwin({QStringLiteral("--plot"), png, QStringLiteral("--size"),
                                QStringLiteral("200x150"), QString::fromStdString(file)});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const QImage image(png);
    ASSERT_EQ(image.size(), QSize(200, 150));
    const QRgb white = qRgb(255, 255, 255);
    EXPECT_NE(image.pixel(pixel(0, 0)), white);     // node A
    EXPECT_NE(image.pixel(pixel(600, 400)), white); // node B
    EXPECT_NE(image.pixel(pixel(300, 200)), white); // the middle of the link
    // The two corners off the diagonal link must be left blank.
    EXPECT_EQ(image.pixel(pixel(600, 0)), white);   // nothing at the other corners
    EXPECT_EQ(image.pixel(pixel(0, 400)), white);

    for (const char* ext : {"svg", "pdf"}) {
        const QString out = dir.filePath(QStringLiteral("plot.") + QLatin1String(ext));
        // Vector output needs no --size; only the first 64 bytes are checked for the format's
        // signature.
        const TRun vector = RunZanwin({QStringLiteral("--plot"), out, QString::fromStdString(file)});
        EXPECT_EQ(vector.exitCode, 0) << ext << ": " << vector.err;
        QFile written(out);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << ext;
        const QByteArray head = written.read(64);
        // SVG starts with an XML declaration and PDF with "%PDF".
        EXPECT_TRUE(head.contains(std::string(ext) == "svg" ? "<?xml" : "%PDF")) << head.toStdString();
    }

    // The failing run must leave the PNG written earlier untouched, which the size check shows.
    const TRun missing =
        RunZanwin({QStringLiteral("--plot"), png, dir.filePath(QStringLiteral("missing.dta"))});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "Network will be closed. (Network Read Error 1)\n");
    EXPECT_EQ(QImage(png).size(), QSize(200, 150)); // the earlier picture stays

    // The format comes from the extension, and .bmp is not one of the three accepted.
    const TRun badName = RunZanwin(
        {QStringLiteral("--plot"), dir.filePath(QStringLiteral("plot.bmp")), QString::fromStdString(file)});
    EXPECT_EQ(badName.exitCode, 1);
    EXPECT_NE(badName.err.find(".png, .svg or .pdf"), std::string::npos) << badName.err;
}

// The bundled sample, with hatched and filled zones, plots into every format; what is written
// opens in other programs' readers.
TEST(Zanwin, PlotsTheSampleInEveryFormat) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString sample = QStringLiteral(ZAN_EXAMPLES "/sample.dta");
    const QSize size(800, 600);
    const QString sizeText = QStringLiteral("800x600");
    const QRgb white = qRgb(255, 255, 255);
    // Counts pixels that differ from opaque white. Callers convert to RGB32 first so that pixel()
    // values compare exactly with qRgb.
    auto drawnPixels = [&](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) != white ? 1 : 0;
        return n;
    };

    const QString png = dir.filePath(QStringLiteral("town.png"));
    const TRun pngRun =
        RunZanwin({QStringLiteral("--plot"), png, QStringLiteral("--size"), sizeText, sample});
    ASSERT_EQ(pngRun.exitCode, 0) << pngRun.err;
    const QImage raster(png);
    ASSERT_EQ(raster.size(), size);
    const int drawn = drawnPixels(raster.convertToFormat(QImage::Format_RGB32));
    // More than a tenth of 800 × 600, i.e. more than 48,000 pixels, must be drawn.
    EXPECT_GT(drawn, size.width() * size.height() / 10); // roads and zones cover the picture

    const QString svg = dir.filePath(QStringLiteral("town.svg"));
    const TRun svgRun =
        RunZanwin({QStringLiteral("--plot"), svg, QStringLiteral("--size"), sizeText, sample});
    ASSERT_EQ(svgRun.exitCode, 0) << svgRun.err;
    {
        // Well-formed XML whose every url(#id) names an element the file defines.
        QFile file(svg);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        // ids collects every element id and used every id referred to as url(#id), so each
        // reference can be checked against a definition.
        QSet<QString> ids, used;
        const QRegularExpression url(QStringLiteral("url\\(#([^)]+)\\)"));
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            for (const QXmlStreamAttribute& a : xml.attributes()) {
                if (a.name() == QLatin1String("id"))
                    ids.insert(a.value().toString());
                // Every attribute value is scanned, so references inside fill, stroke or style
                // attributes are all found.
                for (auto m = url.globalMatch(a.value().toString()); m.hasNext();)
                    used.insert(m.next().captured(1));
            }
        }
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
        EXPECT_FALSE(used.isEmpty()); // the hatched zones refer to their patterns
        for (const QString& id : used)
            EXPECT_TRUE(ids.contains(id)) << id.toStdString();
    }
    QSvgRenderer reader(svg);
    ASSERT_TRUE(reader.isValid());
    // The SVG's view box must match the requested 800 x 600 exactly.
    EXPECT_EQ(reader.viewBox(), QRect(QPoint(0, 0), size));
    // RGB32 has no alpha, and the white fill stands in for the background before the SVG is
    // rendered on top.
    QImage vector(size, QImage::Format_RGB32);
    vector.fill(white);
    {
        // The painter lives in its own block so painting has ended before the pixels are counted.
        QPainter painter(&vector);
        reader.render(&painter);
    }
    // The same picture, up to antialiasing at the edges of lines and the hatches this renderer
    // leaves out.
    EXPECT_NEAR(drawnPixels(vector), drawn, drawn / 5);

    const QString pdf = dir.filePath(QStringLiteral("town.pdf"));
    const TRun pdfRun =
        RunZanwin({QStringLiteral("--plot"), pdf, QStringLiteral("--size"), sizeText, sample});
    ASSERT_EQ(pdfRun.exitCode, 0) << pdfRun.err;
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    // pdfinfo must finish within 30 seconds; otherwise the tool is missing or stuck, and the case
    // stops.
    ASSERT_TRUE(info.waitForFinished(30000)) << "pdfinfo (poppler-utils) must be installed";
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_EQ(info.exitCode(), 0) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << text.toStdString();
    // 800 x 600 pixels at 96 per inch: 600 x 450 points.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Page size:\\s+600 x 450 pts"))))
        << text.toStdString();
}

// The sample with its map under it, a description box and both legends: the PNG as the reference,
// the SVG and the PDF as other programs show them, and a print-ready page.
TEST(Zanwin, PlotsTheAnnotatedSampleInEveryFormat) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The annotations name the map image beside the network file, so it is copied into the same
    // temporary directory as annotated.dta.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZAN_EXAMPLES "/sample-map.jpg"),
                            dir.filePath(QStringLiteral("sample-map.jpg"))));
    const QString file = dir.filePath(QStringLiteral("annotated.dta"));
    {
        zan::TNetwork net;
        zan::TWindowSettings window;
        ASSERT_EQ(zan::OpenNetworkFile(ZAN_EXAMPLES "/sample.dta", net, window).code, zan::kFileOK);
        zan::SetSampleAnnotations(window); // the map by its name beside the network file
        // The annotated settings are saved in the current format version, which holds them.
        ASSERT_EQ(zan::SaveNetworkFile(file.toStdString(), net, window, zan::kCurrentVersion).code, zan::kFileOK);
    }
    // Each plot must exit 0 with nothing at all on stderr, so a missing picture or any warning
    // fails it.
    const auto plot = [&](const QString& out, QStringList extra = {}) {
        const TRun run = RunZanwin(QStringList{QStringLiteral("--plot"), out} + extra + QStringList{file});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
    };
    const QStringList size{QStringLiteral("--size"), QStringLiteral("900x650")};
    const QString png = dir.filePath(QStringLiteral("annotated.png"));
    plot(png, size);
    const QImage raster = QImage(png).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(raster.size(), QSize(900, 650));
    // The PNG is the reference the SVG and PDF renderings are then measured against.
    zan::CompareWithReference(raster, "plot-annotated");

    // Both images are smoothed down to 450 x 325 to damp differences at line edges. A pixel counts
    // as differing when any channel differs by more than 64. The result is the fraction differing:
    // 0.03 allows about 4,387 of the 146,250 pixels.
    const auto differing = [](QImage a, QImage b) {
        a = a.convertToFormat(QImage::Format_RGB32)
                .scaled(450, 325, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        b = b.convertToFormat(QImage::Format_RGB32)
                .scaled(450, 325, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        long n = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                n += std::abs(qRed(p) - qRed(q)) > 64 || std::abs(qGreen(p) - qGreen(q)) > 64 ||
                     std::abs(qBlue(p) - qBlue(q)) > 64;
            }
        return static_cast<double>(n) / (a.width() * a.height());
    };
    // Runs an outside program and returns its stdout. It expects the program to finish within 60
    // seconds and exit 0.
    const auto tool = [](const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString() << " must be installed";
        EXPECT_EQ(p.exitCode(), 0) << program.toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString svg = dir.filePath(QStringLiteral("annotated.svg"));
    plot(svg, size);
    const QString svgPng = dir.filePath(QStringLiteral("svg.png"));
    // rsvg-convert renders the SVG at its own size into svgPng.
    tool(QStringLiteral("rsvg-convert"), {QStringLiteral("-o"), svgPng, svg});
    EXPECT_LT(differing(QImage(svgPng), raster), 0.03);

    const QString pdf = dir.filePath(QStringLiteral("annotated.pdf"));
    plot(pdf, size);
    // pdftoppm at 96 pixels per inch turns the page back into 900 x 650 pixels. -singlefile writes
    // the output prefix plus .png, i.e. pdf.png.
    tool(QStringLiteral("pdftoppm"),
         {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
          pdf, dir.filePath(QStringLiteral("pdf"))});
    EXPECT_LT(differing(QImage(dir.filePath(QStringLiteral("pdf.png"))), raster), 0.03);

    // A print-ready A4 page by the page set-up.
    const QString page = dir.filePath(QStringLiteral("page.pdf"));
    // --page and --dpi together make a print page instead of a page sized by --size.
    plot(page,
         {QStringLiteral("--page"), QStringLiteral("A4"), QStringLiteral("--dpi"), QStringLiteral("150")});
    const QString info = tool(QStringLiteral("pdfinfo"), {page});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << info.toStdString();
    // pdfinfo names the paper size in parentheses when it matches A4.
    EXPECT_TRUE(info.contains(QStringLiteral("(A4)"))) << info.toStdString();

    // Without its picture the plot goes on, and says which one is missing.
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("sample-map.jpg"))));
    const TRun missing = RunZanwin({QStringLiteral("--plot"), png, file});
    EXPECT_EQ(missing.exitCode, 0);
    EXPECT_NE(missing.err.find("sample-map.jpg"), std::string::npos) << missing.err;
}

// --screenshot starts the editor with a network and saves a picture of its window.
TEST(Zanwin, TakesAScreenshotOfTheEditorWithANetwork) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string file = dir.filePath(QStringLiteral("shot.dta")).toStdString();
    ASSERT_TRUE(zan::testing::SaveTwoNodeNetwork(file, 400, 300));
    const QString shot = dir.filePath(QStringLiteral("shot.png"));
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the editor create its window without a display server; the rest
    // of the environment is inherited.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(ZANWIN_PROGRAM),
                  {QStringLiteral("--screenshot"), shot, QString::fromStdString(file)});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QImage image(shot);
    ASSERT_FALSE(image.isNull());
    // The saved picture is at least 640 pixels wide.
    EXPECT_GE(image.width(), 640);
    // The blue link of the network is in the picture.
    int blue = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            blue += image.pixel(x, y) == qRgb(0, 0, 255) ? 1 : 0;
    EXPECT_GT(blue, 100);
}

// With a display (here the offscreen one) and a file name, the editor starts and keeps running.
TEST(Zanwin, StartsWithAFileArgument) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(ZANWIN_PROGRAM), {QStringLiteral("no-such-network.dt")});
    // waitForStarted only shows that the process was launched, not that the editor came up.
    ASSERT_TRUE(process.waitForStarted(10000)) << process.errorString().toStdString();
    // Still running after two seconds counts as success. The network file does not exist, and the
    // program must not exit because of that.
    EXPECT_FALSE(process.waitForFinished(2000))
        << "exited with " << process.exitCode() << ": " << process.readAllStandardError().toStdString();
    // The editor never quits by itself, so it is killed and then waited for so the process is
    // reaped.
    process.kill();
    process.waitForFinished(10000);
}

} // namespace

namespace calcexamples {

// Holds a network together with its window settings, as OpenNetworkFile fills both.
struct TOpened {
    zan::TNetwork net;
    zan::TWindowSettings window;
};

// Open reports a failed read through EXPECT but still returns the object, so the caller's later
// checks run on whatever was read.
std::unique_ptr<TOpened> Open(const QString& path) {
    auto opened = std::make_unique<TOpened>();
    EXPECT_EQ(zan::OpenNetworkFile(path.toStdString(), opened->net, opened->window).code, zan::kFileOK);
    return opened;
}

// The link's drawn length in plane units, along its shape points.
double Length(const zan::TLinkValues& l) {
    // The path runs from AEnd through every shape point in order to BEnd. The length is the sum of
    // straight segments: from (0,0) via (3,4) to (3,0) gives 5 + 4 = 9.
    std::vector<const zan::TNetworkPoint*> points{l.AEnd};
    for (const zan::TShapePoint* sp : l.ShapePoints)
        points.push_back(sp);
    points.push_back(l.BEnd);
    double sum = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        sum += std::hypot(double(points[i]->x_cent) - points[i - 1]->x_cent,
                          double(points[i]->y_cent) - points[i - 1]->y_cent);
    return sum;
}

} // namespace calcexamples

// --calc runs the example programs over the sample network as the Calculate dialog's Start does.
TEST(Zanwin, RunsTheExampleCalculatePrograms) {
    using namespace calcexamples;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString sample = QStringLiteral(ZAN_EXAMPLES "/sample.dta");

    // Link lengths in miles (the network's scale, units a mile) and capacities from lanes and the
    // functional class.
    const QString capacity = dir.filePath(QStringLiteral("capacity.dta"));
    // --calc runs the program file over the network, and --save-as writes the result; the sample
    // itself is left as it was.
    TRun run = RunZanwin({QStringLiteral("--calc"), QStringLiteral(ZAN_EXAMPLES "/linkcapacity.pgm"),
                          QStringLiteral("--save-as"), capacity, sample});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The program's summary line reports 238 links, no nodes, one system pass and no errors.
    EXPECT_EQ(run.out, "Processed: 238 Links; 0 Nodes; 1 Systems; 0 Errors.\n");
    {
        const auto result = Open(capacity);
        const std::map<char, double> perLane{{'F', 1900}, {'R', 1500}, {'A', 800}, {'C', 700}, {'Z', 9999}};
        int links = 0;
        // Only drawn links are checked; there must be exactly 238 of them.
        result->net.Hash.ForEachLink([&](zan::TLinkValues& l) {
            if (!l.IsDrawnL)
                return;
            ++links;
            // A failing ASSERT here only leaves the lambda for this link; the loop goes on with
            // the next one.
            ASSERT_GE(l.ValueCount(), 6);
            const double scale = result->window.NetworkScale;
            // Attribute 6 (LValue[5]) must be the drawn length divided by NetworkScale, within
            // 1e-9.
            EXPECT_NEAR(l.LValue[5], Length(l) / scale, 1e-9) << l.alabel.view();
            const std::string funclass = zan::CodeToText(l.LValue[4]);
            // The first letter of the decoded functional class picks the per-lane capacity; an
            // empty class or a letter not in the map gives 500.
            const auto it = perLane.find(funclass.empty() ? ' ' : funclass[0]);
            // Attribute 4 (LValue[3]) must equal lanes (LValue[1]) times that figure, e.g. 2 lanes
            // of class A give 2 × 800 = 1600.
            EXPECT_EQ(l.LValue[3], l.LValue[1] * (it != perLane.end() ? it->second : 500.0)) << funclass;
        });
        EXPECT_EQ(links, 238);
    }

    // A first pass merges intersections within 30 units; a second counts every intersection's links
    // and flips the one-way streets.
    const QString merged = dir.filePath(QStringLiteral("merged.dta"));
    run = RunZanwin({QStringLiteral("--calc"), QStringLiteral(ZAN_EXAMPLES "/mergeflip.pgm"),
                     QStringLiteral("--save-as"), merged, sample});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // Each pass visits the 111 intersections left after the merges (the 3 merged ones are skipped
    // once merged), the 16 one-way streets, and phase 4 runs in both passes.
    EXPECT_EQ(run.out, "Processed: 32 Links; 222 Nodes; 3 Systems; 0 Errors.\n");
    {
        const auto before = Open(sample);
        const auto after = Open(merged);
        auto drawnNodes = [](zan::TNetwork& net) {
            int n = 0;
            net.Hash.ForEachNode([&](zan::TNode& node) { n += node.IsDrawnN ? 1 : 0; });
            return n;
        };
        // Merging removes one node of each of the three close pairs from the drawing.
        EXPECT_EQ(drawnNodes(after->net), drawnNodes(before->net) - 3) << "three pairs lie within 30 units";
        // For drawn nodes of types 1 and 2, attribute 2 (NValue[1]) must equal the number of drawn
        // links among the node's half-links.
        after->net.Hash.ForEachNode([&](zan::TNode& n) {
            if (!n.IsDrawnN || (n.NType != 1 && n.NType != 2))
                return;
            int drawn = 0;
            for (const zan::TLink* half : n.LinkList)
                drawn += half->LinkData->IsDrawnL ? 1 : 0;
            ASSERT_GE(n.ValueCount(), 2);
            EXPECT_EQ(n.NValue[1], drawn) << n.alabel.view();
        });
        // Every one-way street of the result runs against a one-way street of the sample.
        std::set<std::tuple<int, int, int, int>> oneWay;
        before->net.Hash.ForEachLink([&](zan::TLinkValues& l) {
            if (l.IsDrawnL && l.LType == 6)
                oneWay.insert({l.AEnd->x_cent, l.AEnd->y_cent, l.BEnd->x_cent, l.BEnd->y_cent});
        });
        int flipped = 0;
        after->net.Hash.ForEachLink([&](zan::TLinkValues& l) {
            if (!l.IsDrawnL || l.LType != 6)
                return;
            ++flipped;
            // Each one-way link of the result must match a sample link with its ends swapped.
            EXPECT_EQ(oneWay.count({l.BEnd->x_cent, l.BEnd->y_cent, l.AEnd->x_cent, l.AEnd->y_cent}), 1u);
        });
        // Equal counts and at least one flip mean that every one-way street was flipped and none
        // was lost.
        EXPECT_EQ(flipped, static_cast<int>(oneWay.size()));
        EXPECT_GT(flipped, 0);
    }

    // A file that is not a program, and a program with a statement that fails: nothing is written.
    const QString bad = dir.filePath(QStringLiteral("bad.pgm"));
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A single line that is not a program must be rejected before anything runs.
        f.write("not a program\r\n");
    }
    const QString out = dir.filePath(QStringLiteral("out.dta"));
    run = RunZanwin({QStringLiteral("--calc"), bad, QStringLiteral("--save-as"), out, sample});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("Valid program file not found."), std::string::npos) << run.err;
    QFile program(QStringLiteral(ZAN_EXAMPLES "/linkcapacity.pgm"));
    ASSERT_TRUE(program.open(QIODevice::ReadOnly));
    QByteArray text = program.readAll();
    text.replace("LENGTH = P1", "LENGTH = P1 : CAPACITY = NAME + 1");
    {
        QFile f(bad);
        // Truncate drops the earlier content so the file holds only the edited program.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    run = RunZanwin({QStringLiteral("--calc"), bad, QStringLiteral("--save-as"), out, sample});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("line 1: Error in expression"), std::string::npos) << run.err;
    EXPECT_FALSE(QFile::exists(out));
    // --calc without --save-as is refused as an option error.
    run = RunZanwin({QStringLiteral("--calc"), bad, sample});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("option '--calc' needs '--save-as OUT'"), std::string::npos) << run.err;
}

// The display edits of --save-as and --plot, and --put-widths: a width file of link widths by lanes
// thickens the sample's roads, clearing the labels removes the zone names, and the settings written
// and read back are the ones the window had.
TEST(Zanwin, EditsWidthsAndLabelsFromTheCommandLine) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString sample = QStringLiteral(ZAN_EXAMPLES "/sample.dta");
    const QString lanes = QStringLiteral(ZAN_EXAMPLES "/lanes.wdt");
    // Plots the sample at 3000 x 2000 with the given edits and returns it as RGB32. The large size
    // makes width changes show up in many pixels.
    auto plot = [&](const char* name, QStringList edits) {
        const QString out = dir.filePath(QString::fromLatin1(name));
        QStringList args{QStringLiteral("--plot"), out, QStringLiteral("--size"),
                         QStringLiteral("3000x2000")};
        args << edits << sample;
        const TRun r = RunZanwin(args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return QImage(out).convertToFormat(QImage::Format_RGB32);
    };
    // Counts the non-white pixels of an image.
    auto inked = [](const QImage& image) {
        long n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
        return n;
    };
    const QImage plain = plot("plain.png", {});
    const QImage wide = plot("wide.png", {QStringLiteral("--get-widths"), lanes,
                                          QStringLiteral("--link-widths"), QStringLiteral("width")});
    const QImage unlabelled = plot("unlabelled.png", {QStringLiteral("--clear-labels")});
    // Roads drawn by lane count must add over 10,000 inked pixels.
    EXPECT_GT(inked(wide), inked(plain) + 10000) << "roads drawn by their lanes";
    EXPECT_LT(inked(unlabelled), inked(plain)) << "the zone names are gone";
    // Clearing labels must change the picture, not just reduce the count by chance.
    EXPECT_NE(unlabelled, plain);

    // --save-as keeps the edits; --put-widths writes them out again.
    const QString saved = dir.filePath(QStringLiteral("wide.dta"));
    // The same edits with --save-as must be kept in the saved settings.
    TRun r = RunZanwin({QStringLiteral("--save-as"), saved, QStringLiteral("--get-widths"), lanes,
                        QStringLiteral("--link-widths"), QStringLiteral("width"),
                        QStringLiteral("--clear-labels"), sample});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    zan::TNetwork net;
    zan::TWindowSettings window;
    // The path is passed in the local 8-bit encoding.
    ASSERT_EQ(zan::OpenNetworkFile(saved.toLocal8Bit().toStdString(), net, window).code, zan::kFileOK);
    // The saved settings read back: widths by criterion, LANES for link type 1, a width of 4 for
    // entry 3, and the default node-label setting.
    EXPECT_EQ(window.wd.linkwidthstatus, zan::TWidthStatus::widthh);
    EXPECT_EQ(window.wd.linkcriterion[1], "LANES");
    EXPECT_EQ(window.wd.linkactual[3], 4);
    EXPECT_EQ(window.Labels.labelnodes, zan::TLabelSettings{}.labelnodes);
    const QString written = dir.filePath(QStringLiteral("again.wdt"));
    r = RunZanwin({QStringLiteral("--put-widths"), written, saved});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    QFile again(written), original(lanes);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    // Bounds, expressions and values agree; the legend flags that follow are the window's own.
    const QList<QByteArray> a = again.readAll().split('\n'), b = original.readAll().split('\n');
    ASSERT_GE(a.size(), 141);
    ASSERT_GE(b.size(), 141);
    EXPECT_EQ(a.mid(0, 141), b.mid(0, 141));

    // A width file that cannot be read: the program's message, exit status 1, nothing written.
    const QString refused = dir.filePath(QStringLiteral("refused.dta"));
    // --get-widths is given the sample network, which is not a width file, so the run fails and
    // writes nothing.
    r = RunZanwin({QStringLiteral("--save-as"), refused, QStringLiteral("--get-widths"), sample, sample});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Valid widths file not found. (Get Widths)"), std::string::npos) << r.err;
    EXPECT_FALSE(QFile::exists(refused));
}

namespace {

// The node positions of a network file by serial number, and its geography.
struct TNodeAt {
    // A node's plane position and its longitude, latitude and elevation as stored.
    zan::TPoint at;
    std::int32_t long_, lat, elev;
};
// Opens a network and maps each node's serial number to its position and geography.
std::map<std::int32_t, TNodeAt> NodesOf(const QString& path) {
    zan::TNetwork net;
    zan::TWindowSettings window;
    std::map<std::int32_t, TNodeAt> out;
    EXPECT_EQ(zan::OpenNetworkFile(path.toLocal8Bit().toStdString(), net, window).code, zan::kFileOK);
    // Duplicate serial numbers would overwrite one another in the map.
    net.Hash.ForEachNode([&](const zan::TNode& n) { out[n.snumb] = {n.Position(), n.long_, n.lat, n.elev}; });
    return out;
}

} // namespace

TEST(Zanwin, TransformsAndGeographyFromTheCommandLine) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString sample = QStringLiteral(ZAN_EXAMPLES "/sample.dta");
    const QString moved = dir.filePath(QStringLiteral("moved.dta"));
    // The edits run in the order given: scale, then translate, then rotate. Each prints one line,
    // as the expected output shows.
    TRun r = RunZanwin({QStringLiteral("--save-as"), moved, QStringLiteral("--scale"), QStringLiteral("2"),
                        QStringLiteral("--translate"), QStringLiteral("100,-50"), QStringLiteral("--rotate"),
                        QStringLiteral("90"), sample});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Scale: 2 2\nTranslate: 100 -50\nRotate: 90\n");
    // Serial numbers are given afresh when a file is read: the positions are compared as a whole.
    std::multiset<std::pair<std::int32_t, std::int32_t>> want, got;
    // For example, (10,20) → (120,-10) → (10,120).
    for (const auto& [serial, node] : NodesOf(sample)) {
        // (x, y) -> (2x + 100, 2y - 50) -> a quarter turn: (-(2y - 50), 2x + 100).
        want.insert({-(2 * node.at.y - 50), 2 * node.at.x + 100});
    }
    for (const auto& [serial, node] : NodesOf(moved))
        got.insert({node.at.x, node.at.y});
    ASSERT_FALSE(want.empty());
    EXPECT_EQ(got, want);

    // Geography: a pivot with a longitude and latitude, then every point's by linear/cosine; a
    // pivot that does not exist fails with the status line and writes nothing.
    zan::TNetwork net;
    zan::TWindowSettings window;
    zan::THashEntry* cell = nullptr;
    net.InitialNode.NType = 1;
    // The pivot sits at the origin with a longitude of -750000000 and a latitude of 400000000,
    // units that the export test reads as 1e-7 degrees.
    zan::TNode* pivot = net.Hash.InsertNode(0, 0, 0, true, cell);
    pivot->alabel = zan::TText("PIVOT");
    pivot->long_ = -750000000;
    pivot->lat = 400000000;
    // The second node is 10,000 units from the pivot along y, with no geography of its own.
    net.Hash.InsertNode(0, -10000, 0, true, cell);
    net.Hash.fixrectangles(window);
    const QString plain = dir.filePath(QStringLiteral("plain.dta"));
    ASSERT_EQ(zan::SaveNetworkFile(plain.toLocal8Bit().toStdString(), net, window, 9).code, zan::kFileOK);
    const QString placed = dir.filePath(QStringLiteral("placed.dta"));
    // Linear/cosine projection, the pivot by name, -10,000 plane units per degree, then
    // longitudes, latitudes and a constant elevation of 12.5 for every node.
    r = RunZanwin({QStringLiteral("--save-as"), placed, QStringLiteral("--projection"), QStringLiteral("1"),
                   QStringLiteral("--pivot"), QStringLiteral("PIVOT"), QStringLiteral("--pixels-per-degree"),
                   QStringLiteral("-10000"), QStringLiteral("--compute-longlat"),
                   QStringLiteral("--elevations"), QStringLiteral("constant:12.5"), plain});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Compute Long/Lat from XY: Finished\nCompute Elevations: Done\n");
    const auto geo = NodesOf(placed);
    ASSERT_EQ(geo.size(), 2u);
    const auto north =
        std::find_if(geo.begin(), geo.end(), [](const auto& n) { return n.second.at.y == -10000; });
    ASSERT_NE(north, geo.end());
    // The negative scale turns y = -10000 into +1 degree: 400000000 + 10000000 = 410000000.
    EXPECT_EQ(north->second.lat, 410000000) << "10000 plane units north of the pivot is one degree";
    EXPECT_EQ(north->second.long_, -750000000);
    // An elevation of 12.5 is stored as 125000.
    EXPECT_EQ(north->second.elev, 125000);
    const QString refused = dir.filePath(QStringLiteral("refused.dta"));
    // A pivot name that matches no node fails the geography step, and no output is written.
    r = RunZanwin({QStringLiteral("--save-as"), refused, QStringLiteral("--projection"), QStringLiteral("1"),
                   QStringLiteral("--pivot"), QStringLiteral("NOWHERE"), QStringLiteral("--compute-longlat"),
                   plain});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Compute Long/Lat from XY: "), std::string::npos) << r.err;
    EXPECT_FALSE(QFile::exists(refused));
}

namespace imports {

// Places fields at their 1-based columns of a fixed-width census record.
std::string Record(std::size_t length, std::initializer_list<std::pair<std::size_t, std::string>> fields) {
    // The line starts as length spaces and each field overwrites from its column. A field running
    // past the end lengthens the line, and a column beyond length + 1 throws out_of_range.
    std::string line(length, ' ');
    for (const auto& [column, text] : fields)
        line.replace(column - 1, text.size(), text);
    return line;
}

// A number right-aligned in `width` columns.
std::string Right(long long value, int width) {
    // Pads on the left to the width; a number longer than the width is returned unpadded. For
    // example, Right(7, 10) is nine spaces followed by "7".
    std::string text = std::to_string(value);
    return std::string(static_cast<std::size_t>(std::max(0, width - static_cast<int>(text.size()))), ' ') +
           text;
}

// Reads the number after the first "name: " in --info output, e.g. 238 from "links: 238", and
// returns -1 when the name is absent. stoi stops at the newline.
int Count(const std::string& info, const std::string& name) {
    const std::size_t at = info.find(name + ": ");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + name.size() + 2));
}

// ASSERT here returns from this function only; the caller goes on. The result of write() is not
// checked.
void Write(const QString& path, const std::string& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.data(), static_cast<qint64>(text.size()));
}

} // namespace imports

// Shapefiles, tables, census files and scripts come in on the command line.
TEST(Zanwin, ImportsAndUpdatesFromTheCommandLine) {
    using namespace imports;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString sample = QStringLiteral(ZAN_EXAMPLES "/sample.dta");
    const TRun sampleInfo = RunZanwin({QStringLiteral("--info"), sample});
    // The sample's link count, used to check the script's result at the end.
    const int sampleLinks = Count(sampleInfo.out, "links");
    ASSERT_GT(sampleLinks, 0) << sampleInfo.out;

    // The town's roads out as a shapefile and into a new network.
    const QString roads = dir.filePath(QStringLiteral("roads.shp"));
    const TRun exported = RunZanwin({QStringLiteral("--export-shapefile"), roads, sample});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    // The export reports "N links written" on stderr, and stoi reads the N.
    const int records = std::stoi(exported.err);
    ASSERT_GT(records, 10);
    const QString imported = dir.filePath(QStringLiteral("imported.dta"));
    // The import builds a new network from the shapefile alone, so no network file is given;
    // --suggest goes with the import.
    const TRun import =
        RunZanwin({QStringLiteral("--import-shapefile"), roads, QStringLiteral("--projection"),
                   QStringLiteral("1"), QStringLiteral("--suggest"), QStringLiteral("--save-as"), imported});
    ASSERT_EQ(import.exitCode, 0) << import.err;
    EXPECT_EQ(import.err, "");
    EXPECT_NE(import.out.find(std::to_string(records)), std::string::npos) << import.out;
    const TRun importedInfo = RunZanwin({QStringLiteral("--info"), imported});
    // Each shapefile record becomes one link of the new network.
    EXPECT_EQ(Count(importedInfo.out, "links"), records) << importedInfo.out;

    // What is not a shapefile stops the import and writes nothing.
    const QString notShp = dir.filePath(QStringLiteral("not.shp"));
    // Three hundred bytes of 'x' cannot pass as a shapefile, so the import is refused.
    Write(notShp, std::string(300, 'x'));
    const QString none = dir.filePath(QStringLiteral("none.dta"));
    const TRun refused =
        RunZanwin({QStringLiteral("--import-shapefile"), notShp, QStringLiteral("--save-as"), none});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("Valid update file not found. (Shape File)"), std::string::npos)
        << refused.err;
    EXPECT_FALSE(QFile::exists(none));

    // An extract of the zones edited elsewhere comes back through the update.
    const QString zones = dir.filePath(QStringLiteral("zones.csv"));
    ASSERT_EQ(RunZanwin({QStringLiteral("--extract"), zones, QStringLiteral("--kind"),
                         QStringLiteral("nodes"), QStringLiteral("--form"), QStringLiteral("comma"), sample})
                  .exitCode,
              0);
    QProcess python;
    // Python sets the fourth column of the first row to 4321, rewrites the file and prints that
    // row's first cell, the zone's name.
    python.start(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import csv,sys\nrows=list(csv.reader(open(sys.argv[1],newline='')))\n"
                        "rows[0][3]='4321'\n"
                        "csv.writer(open(sys.argv[1],'w',newline='')).writerows(rows)\nprint(rows[0][0])"),
         zones});
    ASSERT_TRUE(python.waitForFinished(30000));
    const std::string zone = python.readAllStandardOutput().trimmed().toStdString();
    ASSERT_FALSE(zone.empty());
    const QString updated = dir.filePath(QStringLiteral("updated.dta"));
    const TRun update = RunZanwin({QStringLiteral("--update"), zones, QStringLiteral("--kind"),
                                   QStringLiteral("nodes"), QStringLiteral("--save-as"), updated, sample});
    ASSERT_EQ(update.exitCode, 0) << update.err;
    // All 13 zone rows are matched to existing nodes, so nothing new is made.
    EXPECT_EQ(update.out, "13 rows read, 13 applied, 0 nodes made, 0 links made\n");
    const QString again = dir.filePath(QStringLiteral("again.csv"));
    ASSERT_EQ(RunZanwin({QStringLiteral("--extract"), again, QStringLiteral("--kind"),
                         QStringLiteral("nodes"), QStringLiteral("--form"), QStringLiteral("comma"), updated})
                  .exitCode,
              0);
    QFile back(again);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    const QList<QByteArray> first = back.readLine().split(',');
    ASSERT_GT(first.size(), 3);
    // In the comma form the name column is written in double quotes.
    EXPECT_EQ(first[0].toStdString(), "\"" + zone + "\"");
    EXPECT_EQ(first[3].trimmed().toStdString(), "4321");
    // A missing table is refused, and the output path stays absent.
    const TRun missingTable = RunZanwin({QStringLiteral("--update"), dir.filePath(QStringLiteral("no.csv")),
                                         QStringLiteral("--save-as"), none, sample});
    EXPECT_EQ(missingTable.exitCode, 1);
    EXPECT_NE(missingTable.err.find("Valid update file not found. (Update)"), std::string::npos)
        << missingTable.err;
    EXPECT_FALSE(QFile::exists(none));

    // A script opens the town, imports its own roads again, skips a missing file and saves.
    const QString out = dir.filePath(QStringLiteral("script.dta"));
    const QString script = dir.filePath(QStringLiteral("s.sfs"));
    Write(script, "1 " + sample.toStdString() + "\r\n3 " +
                      dir.filePath(QStringLiteral("gone.shp")).toStdString() + "\r\n3 " +
                      roads.toStdString() + "\r\n7 " + out.toStdString() + "\r\n");
    const TRun scripted = RunZanwin({QStringLiteral("--import-script"), script});
    ASSERT_EQ(scripted.exitCode, 0) << scripted.err;
    EXPECT_NE(scripted.err.find("line 2 skipped"), std::string::npos) << scripted.err;
    EXPECT_NE(scripted.out.find("3 lines run, 1 skipped"), std::string::npos) << scripted.out;
    // The saved network holds the sample's links plus one per imported record.
    EXPECT_EQ(Count(RunZanwin({QStringLiteral("--info"), out}).out, "links"), sampleLinks + records);

    // Three chains around one polygon, from hand-written census records.
    const QString base = dir.filePath(QStringLiteral("TGR99999"));
    struct Chain {
        long long tlid, fromLon, fromLat, toLon, toLat;
    };
    // Each chain ends where the next begins, so 101, 102 and 103 close a loop.
    const Chain chains[] = {{101, -75000000, 40000000, -74990000, 40000000},
                            {102, -74990000, 40000000, -74995000, 40010000},
                            {103, -74995000, 40010000, -75000000, 40000000}};
    std::string rt1, rti;
    for (const Chain& c : chains) {
        // A 228-column record: type 1 in column 1, the chain id in 6 to 15, the name at 20, the
        // code at 56, and the start and end coordinates in 191 to 228.
        rt1 += Record(228, {{1, "1"},
                            {6, Right(c.tlid, 10)},
                            {20, "Main St"},
                            {56, "A41"},
                            {191, Right(c.fromLon, 10)},
                            {201, Right(c.fromLat, 9)},
                            {210, Right(c.toLon, 10)},
                            {220, Right(c.toLat, 9)}}) +
               "\r\n";
        rti += Record(52, {{1, "I"},
                           {6, Right(c.tlid, 10)},
                           {22, "12345"},
                           {27, Right(7, 10)},
                           {37, "12345"},
                           {42, Right(0, 10)}}) +
               "\r\n";
    }
    Write(base + QStringLiteral(".RT1"), rt1);
    // An empty .RT2 still has to exist; the chains then have no points between their ends.
    Write(base + QStringLiteral(".RT2"), "");
    // The P record carries the same 12345 and 7 with the point (-74995000, 40003000), inside the
    // loop the three chains close.
    Write(base + QStringLiteral(".RTP"), Record(45, {{1, "P"},
                                                     {11, "12345"},
                                                     {16, Right(7, 10)},
                                                     {26, Right(-74995000, 10)},
                                                     {36, Right(40003000, 9)}}) +
                                             "\r\n");
    Write(base + QStringLiteral(".RTI"), rti);
    const QString census = dir.filePath(QStringLiteral("census.dta"));
    // Only the .RT1 path is given; the other record files are found beside it by the shared base
    // name.
    const TRun tiger = RunZanwin({QStringLiteral("--import-census"), base + QStringLiteral(".RT1"),
                                  QStringLiteral("--save-as"), census});
    ASSERT_EQ(tiger.exitCode, 0) << tiger.err;
    const std::string censusInfo = RunZanwin({QStringLiteral("--info"), census}).out;
    EXPECT_EQ(Count(censusInfo, "links"), 3) << censusInfo;
    // The three chains become three links and one polygon.
    EXPECT_EQ(Count(censusInfo, "polygons"), 1) << censusInfo;
    // Without the .RTI file the set is incomplete, and the import fails as a missing update file.
    QFile::remove(base + QStringLiteral(".RTI"));
    const TRun missingSet = RunZanwin({QStringLiteral("--import-census"), base + QStringLiteral(".RT1"),
                                       QStringLiteral("--save-as"), none});
    EXPECT_EQ(missingSet.exitCode, 1);
    EXPECT_NE(missingSet.err.find("Valid update file not found. (Tiger 2000)"), std::string::npos)
        << missingSet.err;
}
