/*
 * Checks ParseCommandLine, which turns a list of argument strings into a TCommandLine holding the
 * action, the network file, an output path, a version, a plot size, a zoom state and an error
 * message. A parameterised table feeds each TArgsCase through one test that compares the action,
 * the file and the message. Braced rows fill the fields in declaration order: Name, Args, Action,
 * File, ErrorContains. Separate tests read the edits back through DisplayEditsOf, check that
 * geometry steps keep their command-line order, and check what --save-as and --plot fill in when
 * options are left out.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <tuple>

#include <ostream>
#include <string>

namespace zan {
namespace {

using EAction = TCommandLine::EAction;

// One table row: the arguments handed to the parser and what it must produce. For error rows File
// is what the parser is expected to hold at the error. In TwoFiles the first name stays. In
// ZoomNotARatio the bad ratio comes before n.dta, so File stays empty.
struct TArgsCase {
    const char* Name;
    QStringList Args;
    EAction Action;
    QString File;
    // Matched with QString::contains, so a fragment such as "belong to" is enough. Rows that are
    // not errors ignore it and must have an empty message instead.
    QString ErrorContains; // part of the error message, for the Error cases
};

// gtest calls this overload to print a parameter in failure output and test listings. Printing
// only the name avoids a raw byte dump of the QStringList.
void PrintTo(const TArgsCase& c, std::ostream* os) {
    *os << c.Name;
}

// Value-parameterised fixture with nothing of its own; it only gives the table a suite to run
// under.
class CommandLineCases : public ::testing::TestWithParam<TArgsCase> {};

TEST_P(CommandLineCases, Parses) {
    const TArgsCase& c = GetParam();
    const TCommandLine parsed = ParseCommandLine(c.Args);
    EXPECT_EQ(parsed.Action, c.Action);
    // Both sides go through toStdString so gtest can print them readably on failure.
    EXPECT_EQ(parsed.File.toStdString(), c.File.toStdString());
    // Error rows need a message holding the fragment. Every other row needs an empty message, so a
    // stray message on a successful parse also fails.
    if (c.Action == EAction::Error) {
        EXPECT_TRUE(parsed.ErrorMessage.contains(c.ErrorContains))
            << "message: " << parsed.ErrorMessage.toStdString();
    } else {
        EXPECT_TRUE(parsed.ErrorMessage.isEmpty()) << parsed.ErrorMessage.toStdString();
    }
}

// The last argument names each generated test after its row's Name, so names must be unique and
// usable as gtest names. Rows worth noting: "-" is a file name; "--" ends the options, so "--help"
// becomes the file; Qt's own options (-platform, --style, -reverse) are passed over, with the
// value of those that take one; -style with nothing after it is an error. Sizes 640, 0x10 and
// 99999x10 are all refused.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineCases,
    ::testing::Values(
        TArgsCase{"Nothing", {}, EAction::Run, {}, {}},
        TArgsCase{"LongHelp", {"--help"}, EAction::ShowHelp, {}, {}},
        TArgsCase{"ShortHelp", {"-h"}, EAction::ShowHelp, {}, {}},
        TArgsCase{"HelpAfterFile", {"net.dt", "--help"}, EAction::ShowHelp, "net.dt", {}},
        TArgsCase{"Version", {"--version"}, EAction::ShowVersion, {}, {}},
        TArgsCase{"File", {"city network.dt"}, EAction::Run, "city network.dt", {}},
        TArgsCase{"DashIsAFileName", {"-"}, EAction::Run, "-", {}},
        TArgsCase{"FileAfterDoubleDash", {"--", "--help"}, EAction::Run, "--help", {}},
        TArgsCase{"QtOptionWithValue", {"-platform", "offscreen", "net.dt"}, EAction::Run, "net.dt", {}},
        TArgsCase{"QtOptionTwoDashes", {"--style", "Fusion"}, EAction::Run, {}, {}},
        TArgsCase{"QtFlag", {"net.dt", "-reverse"}, EAction::Run, "net.dt", {}},
        TArgsCase{"UnknownLongOption", {"--frobnicate"}, EAction::Error, {}, "unknown option '--frobnicate'"},
        TArgsCase{"UnknownShortOption", {"net.dt", "-x"}, EAction::Error, "net.dt", "unknown option '-x'"},
        TArgsCase{"QtOptionWithoutValue", {"-style"}, EAction::Error, {}, "needs a value"},
        TArgsCase{"TwoFiles", {"a.dt", "b.dt"}, EAction::Error, "a.dt", "only one file"},
        TArgsCase{"Info", {"--info", "net.dta"}, EAction::Info, "net.dta", {}},
        TArgsCase{"InfoWithoutFile", {"--info"}, EAction::Error, {}, "no network file"},
        TArgsCase{"SaveAsWithoutOutput", {"--save-as"}, EAction::Error, {}, "needs the file to write"},
        TArgsCase{"SaveAsBadVersion",
                  {"--save-as", "o.dt1", "--version", "2", "n.dta"},
                  EAction::Error,
                  {},
                  "network file version"},
        TArgsCase{"PlotWithoutOutput", {"--plot"}, EAction::Error, {}, "needs the picture to write"},
        TArgsCase{"PlotWithoutFile", {"--plot", "a.png"}, EAction::Error, {}, "no network file"},
        TArgsCase{"PlotSizeNotAPair",
                  {"--plot", "a.png", "--size", "640", "n.dta"},
                  EAction::Error,
                  {},
                  "WIDTHxHEIGHT"},
        TArgsCase{"PlotSizeZero",
                  {"--plot", "a.png", "--size", "0x10", "n.dta"},
                  EAction::Error,
                  {},
                  "WIDTHxHEIGHT"},
        TArgsCase{"PlotSizeHuge",
                  {"--plot", "a.png", "--size", "99999x10", "n.dta"},
                  EAction::Error,
                  {},
                  "WIDTHxHEIGHT"},
        TArgsCase{"PutWidths", {"--put-widths", "w.wdt", "n.dta"}, EAction::PutWidths, "n.dta", {}},
        TArgsCase{"PutWidthsWithoutFile", {"--put-widths", "w.wdt"}, EAction::Error, {}, "no network file"},
        TArgsCase{"GetWidthsOnSaveAs",
                  {"--save-as", "o.dta", "--get-widths", "w.wdt", "--link-widths", "width", "n.dta"},
                  EAction::SaveAs,
                  "n.dta",
                  {}},
        TArgsCase{"LabelEditsOnPlot",
                  {"--plot", "a.png", "--clear-labels", "--reset-entity-labels", "--clear-widths", "n.dta"},
                  EAction::Plot,
                  "n.dta",
                  {}},
        TArgsCase{"DisplayEditAlone", {"--clear-labels", "n.dta"}, EAction::Error, "n.dta", "belong to"},
        TArgsCase{"BadLinkWidthStatus",
                  {"--save-as", "o.dta", "--link-widths", "size", "n.dta"},
                  EAction::Error,
                  {},
                  "--link-widths needs"},
        TArgsCase{"BadNodeSizeStatus",
                  {"--save-as", "o.dta", "--node-sizes", "arrow", "n.dta"},
                  EAction::Error,
                  {},
                  "--node-sizes needs"},
        TArgsCase{"GeometryStepsOnSaveAs",
                  {"--save-as", "o.dta", "--scale", "2", "--rotate", "90", "--projection", "1", "--pivot",
                   "N1", "--pixels-per-degree", "-5000", "--compute-longlat", "--elevations", "constant:3.5",
                   "n.dta"},
                  EAction::SaveAs,
                  "n.dta",
                  {}},
        TArgsCase{"GeometryStepsOnPlot",
                  {"--plot", "a.png", "--translate", "10,-2", "n.dta"},
                  EAction::Plot,
                  "n.dta",
                  {}},
        TArgsCase{"GeometryStepAlone", {"--scale", "2", "n.dta"}, EAction::Error, "n.dta", "belong to"},
        TArgsCase{"ScaleNotANumber",
                  {"--save-as", "o.dta", "--scale", "2x", "n.dta"},
                  EAction::Error,
                  {},
                  "--scale needs"},
        TArgsCase{"TranslateNeedsTwo",
                  {"--save-as", "o.dta", "--translate", "5", "n.dta"},
                  EAction::Error,
                  {},
                  "--translate needs"},
        TArgsCase{"RotateNeedsOne",
                  {"--save-as", "o.dta", "--rotate", "5,6", "n.dta"},
                  EAction::Error,
                  {},
                  "--rotate needs"},
        TArgsCase{"ProjectionOutOfRange",
                  {"--save-as", "o.dta", "--projection", "4", "n.dta"},
                  EAction::Error,
                  {},
                  "--projection needs"},
        TArgsCase{"ElevationsUnknown",
                  {"--save-as", "o.dta", "--elevations", "constant:", "n.dta"},
                  EAction::Error,
                  {},
                  "--elevations needs"},
        TArgsCase{"ZoomOnScreenshot",
                  {"--screenshot", "s.png", "--zoom", "3:4", "n.dta"},
                  EAction::Screenshot,
                  "n.dta",
                  {}},
        TArgsCase{"ZoomNotARatio", {"--zoom", "5:7", "n.dta"}, EAction::Error, {}, "zoom ratio"},
        TArgsCase{"ZoomOnSaveAs",
                  {"--save-as", "o.dta", "--zoom", "1:1", "n.dta"},
                  EAction::Error,
                  "n.dta",
                  "'--zoom'"}),
    [](const ::testing::TestParamInfo<TArgsCase>& info) { return std::string(info.param.Name); });

// --node-sizes polygon is expected to come back as TWidthStatus::traverse. Edits that were not
// given stay false.
TEST(CommandLine, DisplayEditsAndZoomAreKept) {
    const TCommandLine c = ParseCommandLine({"--save-as", "o.dta", "--get-widths", "w.wdt", "--link-widths",
                                             "arrow", "--node-sizes", "polygon", "--clear-labels", "n.dta"});
    // DisplayEditsOf gathers the display and geometry options out of the parsed line.
    const TDisplayEdits e = DisplayEditsOf(c);
    EXPECT_EQ(e.WidthFile, "w.wdt");
    EXPECT_EQ(e.LinkWidthStatus, TWidthStatus::arrow);
    EXPECT_EQ(e.NodeWidthStatus, TWidthStatus::traverse);
    EXPECT_TRUE(e.ClearLabels);
    EXPECT_FALSE(e.ClearWidths);
    EXPECT_FALSE(e.ResetEntityLabels);
    // Only ZoomState is read from these two parses. The second has no network file, yet ZoomState
    // is still expected to be set.
    EXPECT_EQ(ParseCommandLine({"--zoom", "1:72", "n.dta"}).ZoomState, 1);
    EXPECT_EQ(ParseCommandLine({"--zoom", "6:1"}).ZoomState, 18);
}

// Six geometry options give five steps because --projection is kept apart in ProjectionMethod.
// "1e3" must read as 1000. A single "--scale 0.5" fills both X and Y, while "2,3" sets them
// separately. "--elevations triangulation" is expected as Method 3.
TEST(CommandLine, GeometryStepsKeepTheirOrder) {
    const TCommandLine c =
        ParseCommandLine({"--save-as", "o.dta", "--translate", "1e3,-2.5", "--scale", "0.5", "--compute-xy",
                          "--scale", "2,3", "--elevations", "triangulation", "--projection", "2", "n.dta"});
    const TDisplayEdits e = DisplayEditsOf(c);
    using K = TGeometryStep::TKind;
    // ASSERT rather than EXPECT, so the loop below never indexes past the five expected rows.
    ASSERT_EQ(e.Geometry.size(), 5u);
    // Expected Kind, X, Y and Method for each step, in command-line order.
    const std::tuple<K, double, double, int> want[] = {{K::translate, 1000, -2.5, 0},
                                                       {K::scale, 0.5, 0.5, 0},
                                                       {K::xy, 0, 0, 0},
                                                       {K::scale, 2, 3, 0},
                                                       {K::elevations, 0, 0, 3}};
    for (std::size_t i = 0; i < e.Geometry.size(); ++i) {
        EXPECT_EQ(e.Geometry[i].Kind, std::get<0>(want[i])) << i;
        // Exact comparison of doubles holds because 1000, -2.5, 0.5, 2 and 3 are all exactly
        // representable.
        EXPECT_EQ(e.Geometry[i].X, std::get<1>(want[i])) << i;
        EXPECT_EQ(e.Geometry[i].Y, std::get<2>(want[i])) << i;
        EXPECT_EQ(e.Geometry[i].Method, std::get<3>(want[i])) << i;
    }
    EXPECT_EQ(e.ProjectionMethod, 2);
    // With no --pivot given, PivotNodeName tests false.
    EXPECT_FALSE(e.PivotNodeName);
    EXPECT_TRUE(e.Any());
}

// Here --version after --save-as is the file version to write, not the ShowVersion request of the
// table. The network file may come before or after the action.
TEST(CommandLine, SaveAsTakesOutputAndVersion) {
    struct Case {
        QStringList args;
        QString output;
        int version;
        QString file;
    };
    // The second row gives no --version, and 9 is expected as the default.
    const Case cases[] = {
        {{"--save-as", "out.dt5", "--version", "6", "in.dta"}, "out.dt5", 6, "in.dta"},
        {{"--save-as", "out.dta", "in.dta"}, "out.dta", 9, "in.dta"},
        {{"in.dta", "--save-as", "old.dt1", "--version", "1"}, "old.dt1", 1, "in.dta"},
    };
    for (const Case& c : cases) {
        const TCommandLine parsed = ParseCommandLine(c.args);
        // The parser's message is printed with the failure, which explains an unexpected action.
        EXPECT_EQ(parsed.Action, EAction::SaveAs) << parsed.ErrorMessage.toStdString();
        EXPECT_EQ(parsed.Output, c.output);
        EXPECT_EQ(parsed.Version, c.version);
        EXPECT_EQ(parsed.File, c.file);
    }
}

// --plot without --size is expected to give 1920x1080. "1x16384" is accepted here while "99999x10"
// in the table is refused. --size may come before --plot.
TEST(CommandLine, PlotTakesPictureSizeAndFile) {
    struct Case {
        QStringList args;
        QSize size;
    };
    const Case cases[] = {
        {{"--plot", "net.png", "in.dta"}, QSize(1920, 1080)},
        {{"--plot", "net.png", "--size", "640x480", "in.dta"}, QSize(640, 480)},
        {{"in.dta", "--size", "1x16384", "--plot", "net.png"}, QSize(1, 16384)},
    };
    for (const Case& c : cases) {
        const TCommandLine parsed = ParseCommandLine(c.args);
        EXPECT_EQ(parsed.Action, EAction::Plot) << parsed.ErrorMessage.toStdString();
        EXPECT_EQ(parsed.Output, QStringLiteral("net.png"));
        EXPECT_EQ(parsed.File, QStringLiteral("in.dta"));
        EXPECT_EQ(parsed.PlotSize, c.size);
    }
}

} // namespace
} // namespace zan
