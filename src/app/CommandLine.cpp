/*
 * Turns the program's argument list into one TCommandLine: an action, at most one network file,
 * and the values that action uses, or the Error action with a message. ParseCommandLine works in
 * two stages. First a loop reads each argument, checks and stores its value, and returns at the
 * first bad one. Then a chain of checks turns --calc, --coverage, --shortest-path and the import
 * options, which need --save-as, into their own actions, and rejects options given without the
 * action they belong to. DisplayEditsOf takes the display and geometry edits out of a parsed
 * command line, and the text functions supply --help and --version.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <array>

#include "calc/NumberText.h"
#include "files/SearchCommand.h"
#include "geometry/ZoomTable.h"
#include "render/PlotPage.h"

namespace zan {

namespace {

// Options QGuiApplication and QApplication take out of argv themselves. Qt accepts each with one
// or two leading dashes.
constexpr std::array kQtOptionsWithValue = {
    "platform",        "platformpluginpath", "platformtheme", "plugin", "display",    "geometry",
    "qwindowgeometry", "qwindowicon",        "qwindowtitle",  "style",  "stylesheet", "session"};
// Qt options that take no value; the parser passes over each one alone, without consuming a
// following argument.
constexpr std::array kQtFlags = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// Exact, case-sensitive match of the option name (dashes already removed) against each Latin-1
// name in the table, so "-Style" or "-styles" are not Qt options and fall through to "unknown
// option".
template <std::size_t N> bool Contains(const std::array<const char*, N>& names, const QString& name) {
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == QLatin1String(n); });
}

// The largest picture side --size accepts: a 16384 x 16384 image already takes a gigabyte.
constexpr int kMaxPlotSide = 16384;

// The file versions --version accepts after --save-as: 1 and 3 through 9. For example 2, 0 and 10
// all give false, and the caller reports the list of valid versions.
bool IsNetworkVersion(int v) {
    return v == 1 || (v >= 3 && v <= 9);
}

// An option's name without its one or two leading dashes.
QString QtOptionName(const QString& arg) {
    // Two dashes are tested first so that "--style" and "-style" both give "style"; with a
    // single-dash test first, "--style" would keep one dash and match nothing.
    if (arg.startsWith(QLatin1String("--"))) {
        return arg.mid(2);
    }
    return arg.mid(1);
}

} // namespace

// Copies the edits field by field, converting Qt strings to std::string. The width file name goes
// through the local 8-bit encoding as a file name does, while the width words go through
// toStdString.
TDisplayEdits DisplayEditsOf(const TCommandLine& commandLine) {
    TDisplayEdits edits;
    edits.ClearWidths = commandLine.ClearWidths;
    edits.WidthFile = commandLine.WidthFile.toLocal8Bit().toStdString();
    // An empty word leaves the link or node status unset. ParseCommandLine stores only words that
    // WidthStatusNamed accepts. The second argument picks the word list, false for links and true
    // for nodes, as the parser does.
    if (!commandLine.LinkWidths.isEmpty())
        edits.LinkWidthStatus = WidthStatusNamed(commandLine.LinkWidths.toStdString(), false);
    if (!commandLine.NodeSizes.isEmpty())
        edits.NodeWidthStatus = WidthStatusNamed(commandLine.NodeSizes.toStdString(), true);
    edits.ClearLabels = commandLine.ClearLabels;
    edits.ResetEntityLabels = commandLine.ResetEntityLabels;
    edits.ProjectionMethod = commandLine.ProjectionMethod;
    edits.PivotNodeName = commandLine.PivotNodeName;
    edits.PixelsPerDegree = commandLine.PixelsPerDegree;
    edits.Geometry = commandLine.Geometry;
    return edits;
}

// The loop stops at the first error. After the loop the checks run in a fixed order, and that
// order matters: converting SaveAs into Calculate, Coverage or ShortestPath comes before the
// display-edit and file checks. Those later checks then see the converted action.
TCommandLine ParseCommandLine(const QStringList& args) {
    // Only receives PaperSizeNamed's output so that a --page name can be checked; the size itself
    // is never used, and only the name is kept.
    QSizeF paperInches;
    TCommandLine result;
    // Set by a bare "--". After it every argument is a file name, even one starting with '-'.
    bool optionsEnded = false;
    bool shortestPath = false;
    bool coverage = false;
    bool coverageOptions = false; // --element, --buffer, --radius, --intersect or --zone given
    // --to is recorded in result.HasPathTo, but --from is tracked only here. The after-loop check
    // needs both to reject them without --shortest-path.
    bool hasFrom = false;
    QString importOption; // --update, --import-shapefile, --import-census or --import-script
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // A lone "-" has size 1, so it counts as a file name. Option values are consumed by their
        // option through ++i and never reach this test, so a value like "-5" after --rotate is
        // read as a number.
        const bool isOption = !optionsEnded && arg.size() > 1 && arg.startsWith(QLatin1Char('-'));
        if (!isOption) {
            // A second non-option argument is an error naming both, e.g. "a.net b.net" gives "only
            // one file can be opened, got 'a.net' and 'b.net'".
            if (!result.File.isEmpty()) {
                result.Action = TCommandLine::EAction::Error;
                result.ErrorMessage =
                    QStringLiteral("only one file can be opened, got '%1' and '%2'").arg(result.File, arg);
                return result;
            }
            result.File = arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            // Returns at once, so later arguments are never examined; only errors found before it
            // win.
            result.Action = TCommandLine::EAction::ShowHelp;
            return result;
        } else if (arg == QLatin1String("--version") && result.Action == TCommandLine::EAction::SaveAs) {
            // After --save-as, --version names the network file version to write.
            bool ok = false;
            // A missing value yields 0 with ok false; text such as "abc" fails toInt. Either way
            // the branch reports the error.
            const int version = i + 1 < args.size() ? args.at(i + 1).toInt(&ok) : 0;
            if (!ok || !IsNetworkVersion(version)) {
                result.Action = TCommandLine::EAction::Error;
                result.ErrorMessage =
                    QStringLiteral("--version needs a network file version: 1, 3, 4, 5, 6, 7, 8 or 9");
                return result;
            }
            result.Version = version;
            // Steps past the value just read so that the loop does not take it as a file or an
            // option.
            ++i;
        } else if (arg == QLatin1String("--version")) {
            result.Action = TCommandLine::EAction::ShowVersion;
            return result;
        } else if (arg == QLatin1String("--info")) {
            result.Action = TCommandLine::EAction::Info;
        } else if (arg == QLatin1String("--save-as")) {
            // Only the presence of a following argument is checked; whatever follows is taken as
            // the output name, even one starting with '-'.
            if (i + 1 >= args.size()) {
                result.Action = TCommandLine::EAction::Error;
                result.ErrorMessage = QStringLiteral("option '--save-as' needs the file to write");
                return result;
            }
            result.Action = TCommandLine::EAction::SaveAs;
            result.Output = args.at(++i);
        } else if (arg == QLatin1String("--plot")) {
            if (i + 1 >= args.size()) {
                result.Action = TCommandLine::EAction::Error;
                result.ErrorMessage = QStringLiteral("option '--plot' needs the picture to write");
                return result;
            }
            result.Action = TCommandLine::EAction::Plot;
            result.Output = args.at(++i);
        } else if (arg == QLatin1String("--screenshot")) {
            if (i + 1 >= args.size()) {
                result.Action = TCommandLine::EAction::Error;
                result.ErrorMessage = QStringLiteral("option '--screenshot' needs the picture to write");
                return result;
            }
            result.Action = TCommandLine::EAction::Screenshot;
            result.Output = args.at(++i);
        } else if (arg == QLatin1String("--export-shapefile")) {
            if (i + 1 >= args.size()) {
                result.Action = TCommandLine::EAction::Error;
                result.ErrorMessage =
                    QStringLiteral("option '--export-shapefile' needs the .shp file to write");
                return result;
            }
            result.Action = TCommandLine::EAction::ExportShapefile;
            result.Output = args.at(++i);
        } else if (arg == QLatin1String("--extract")) {
            if (i + 1 >= args.size()) {
                result.Action = TCommandLine::EAction::Error;
                result.ErrorMessage = QStringLiteral("option '--extract' needs the file to write");
                return result;
            }
            result.Action = TCommandLine::EAction::Extract;
            result.Output = args.at(++i);
        } else if (arg == QLatin1String("--search")) {
            // A missing value becomes an empty string; SearchKindNamed alone decides which words
            // are accepted.
            const QString kind = i + 1 < args.size() ? args.at(i + 1) : QString();
            if (!SearchKindNamed(kind.toStdString())) {
                result.Action = TCommandLine::EAction::Error;
                result.ErrorMessage = QStringLiteral("--search needs nodes or links");
                return result;
            }
            result.Action = TCommandLine::EAction::Search;
            result.SearchKind = kind;
            ++i;
        } else if (arg == QLatin1String("--kind")) {
            // --kind is only recorded here. KindGiven lets the import checks tell a given kind
            // from the default, and those checks allow it only with --update.
            const QString kind = i + 1 < args.size() ? args.at(i + 1) : QString();
            if (kind != QLatin1String("nodes") && kind != QLatin1String("links") &&
                kind != QLatin1String("polygons") && kind != QLatin1String("everything")) {
                result.Action = TCommandLine::EAction::Error;
                result.ErrorMessage = QStringLiteral("--kind needs nodes, links, polygons or everything");
                return result;
            }
            result.ShapeKind = kind;
            result.KindGiven = true;
            ++i;
        } else if (arg == QLatin1String("--form")) {
            // Only the word is checked and stored; which actions may carry --form is decided in
            // the import checks.
            const QString form = i + 1 < args.size() ? args.at(i + 1) : QString();
            if (form != QLatin1String("columnar") && form != QLatin1String("comma") &&
                form != QLatin1String("tab") && form != QLatin1String("dbase")) {
                result.Action = TCommandLine::EAction::Error;
                result.ErrorMessage = QStringLiteral("--form needs columnar, comma, tab or dbase");
                return result;
            }
            result.ExtractForm = form;
            ++i;
        } else if (arg == QLatin1String("--put-widths")) {
            if (i + 1 >= args.size()) {
                result.Action = TCommandLine::EAction::Error;
                result.ErrorMessage = QStringLiteral("option '--put-widths' needs the width file to write");
                return result;
            }
            result.Action = TCommandLine::EAction::PutWidths;
            result.Output = args.at(++i);
        } else if (arg == QLatin1String("--get-widths")) {
            // Leaves the action alone and only records the width file to read. It is one of the
            // display edits that the later checks tie to --save-as or --plot.
            if (i + 1 >= args.size()) {
                result.Action = TCommandLine::EAction::Error;
                result.ErrorMessage = QStringLiteral("option '--get-widths' needs the width file to read");
                return result;
            }
            result.WidthFile = args.at(++i);
        } else if (arg == QLatin1String("--link-widths") || arg == QLatin1String("--node-sizes")) {
            // Both options share one check: the nodes flag picks the node word list and also
            // selects which field receives the word.
            const bool nodes = arg == QLatin1String("--node-sizes");
            const QString word = i + 1 < args.size() ? args.at(i + 1) : QString();
            if (!WidthStatusNamed(word.toStdString(), nodes)) {
                result.Action = TCommandLine::EAction::Error;
                result.ErrorMessage = nodes
                                          ? QStringLiteral("--node-sizes needs none, size, color or polygon")
                                          : QStringLiteral("--link-widths needs none, width, color or arrow");
                return result;
            }
            (nodes ? result.NodeSizes : result.LinkWidths) = word;
            ++i;
        } else if (arg == QLatin1String("--clear-widths")) {
            result.ClearWidths = true;
        } else if (arg == QLatin1String("--clear-labels")) {
            result.ClearLabels = true;
        } else if (arg == QLatin1String("--reset-entity-labels")) {
            result.ResetEntityLabels = true;
        } else if (arg == QLatin1String("--scale") || arg == QLatin1String("--translate") ||
                   arg == QLatin1String("--rotate") || arg == QLatin1String("--pixels-per-degree")) {
            // Numbers as typed into the dialogs: X,Y (a single scale factor serves both axes).
            const QString text = i + 1 < args.size() ? args.at(i + 1) : QString();
            // "2" gives one part and "2,3" gives two. The part count is then checked per option.
            const QStringList parts = text.split(QLatin1Char(','));
            const bool pair = arg == QLatin1String("--scale") || arg == QLatin1String("--translate");
            std::array<double, 2> v{};
            // Allowed counts: --scale takes one or two numbers, --translate exactly two, --rotate
            // and --pixels-per-degree exactly one. So "--translate 5" and "--rotate 10,20" are
            // both rejected.
            bool ok = !parts.isEmpty() && parts.size() <= (pair ? 2 : 1) &&
                      !(arg == QLatin1String("--translate") && parts.size() != 2);
            for (qsizetype k = 0; ok && k < parts.size(); ++k)
                ok = ParseReal(parts[k].trimmed().toStdString(), v[static_cast<std::size_t>(k)]);
            if (!ok) {
                result.Action = TCommandLine::EAction::Error;
                result.ErrorMessage =
                    arg == QLatin1String("--scale")
                        ? QStringLiteral("--scale needs FACTOR or XFACTOR,YFACTOR")
                    : arg == QLatin1String("--translate") ? QStringLiteral("--translate needs DX,DY")
                    : arg == QLatin1String("--rotate") ? QStringLiteral("--rotate needs an angle in degrees")
                                                       : QStringLiteral("--pixels-per-degree needs a number");
                return result;
            }
            // A single value serves both axes, e.g. "--scale 2" gives X 2 and Y 2.
            if (parts.size() == 1)
                v[1] = v[0];
            using K = TGeometryStep::TKind;
            // --pixels-per-degree is a setting, and a repeat keeps the last value. The other three
            // append a step to Geometry, so the steps keep the order they were typed in.
            if (arg == QLatin1String("--pixels-per-degree"))
                result.PixelsPerDegree = v[0];
            else
                result.Geometry.push_back({arg == QLatin1String("--scale")       ? K::scale
                                           : arg == QLatin1String("--translate") ? K::translate
                                                                                 : K::rotate,
                                           v[0], v[1], 0});
            ++i;
        } else if (arg == QLatin1String("--projection")) {
            const QString method = i + 1 < args.size() ? args.at(i + 1) : QString();
            // Exactly one character, '0' to '3'. "4", "03" and an empty value are rejected.
            if (method.size() != 1 || method[0] < QLatin1Char('0') || method[0] > QLatin1Char('3')) {
                result.Action = TCommandLine::EAction::Error;
                result.ErrorMessage = QStringLiteral("--projection needs 0, 1, 2 or 3");
                return result;
            }
            // Turns the digit character into its number, e.g. '2' gives 2.
            result.ProjectionMethod = method[0].unicode() - '0';
            ++i;
        } else if (arg == QLatin1String("--pivot")) {
            if (i + 1 >= args.size()) {
                result.Action = TCommandLine::EAction::Error;
                result.ErrorMessage = QStringLiteral("option '--pivot' needs a node name");
                return result;
            }
            // The node name is kept in the local 8-bit encoding, as the --element and --zone names
            // are.
            result.PivotNodeName = args.at(++i).toLocal8Bit().toStdString();
        } else if (arg == QLatin1String("--compute-longlat") || arg == QLatin1String("--compute-xy")) {
            // These steps take no value, so no argument is consumed.
            result.Geometry.push_back({arg == QLatin1String("--compute-longlat")
                                           ? TGeometryStep::TKind::longlat
                                           : TGeometryStep::TKind::xy,
                                       0, 0, 0});
        } else if (arg == QLatin1String("--elevations")) {
            const QString word = i + 1 < args.size() ? args.at(i + 1) : QString();
            // Method starts at -1 so that a word matching no branch leaves it negative. The
            // branches map none to 0, constant to 1, shape to 2 and triangulation to 3.
            TGeometryStep step{TGeometryStep::TKind::elevations, 0, 0, -1};
            if (word == QLatin1String("none"))
                step.Method = 0;
            else if (word == QLatin1String("shape"))
                step.Method = 2;
            else if (word == QLatin1String("triangulation"))
                step.Method = 3;
            else if (word.startsWith(QLatin1String("constant:")) &&
                     ParseReal(word.mid(9).toStdString(), step.X))
                step.Method = 1;
            // "constant:12.5" parses the text after the nine-character "constant:" prefix into X
            // and sets Method 1. If that text does not parse, Method stays -1 and this error is
            // given.
            if (step.Method < 0) {
                result.Action = TCommandLine::EAction::Error;
                result.ErrorMessage =
                    QStringLiteral("--elevations needs none, constant:VALUE, shape or triangulation");
                return result;
            }
            result.Geometry.push_back(step);
            ++i;
        } else if (arg == QLatin1String("--zoom")) {
            const QString ratio = i + 1 < args.size() ? args.at(i + 1) : QString();
            // Compares the value exactly with each zoom row's caption from 1 to kZoomStates. The
            // last match wins, and 0 stays as "no match". 0 also means "not given" in the
            // after-loop zoom check.
            int state = 0;
            for (int z = 1; z <= kZoomStates; ++z)
                if (ratio == QString::fromLatin1(ZoomRow(z).caption))
                    state = z;
            if (state == 0) {
                result.Action = TCommandLine::EAction::Error;
                result.ErrorMessage =
                    QStringLiteral("--zoom needs a zoom ratio: 1:72, 1:48, ... 1:1, ... 6:1");
                return result;
            }
            result.ZoomState = state;
            ++i;
        } else if (arg == QLatin1String("--calc")) {
            if (i + 1 >= args.size()) {
                result.Action = TCommandLine::EAction::Error;
                result.ErrorMessage = QStringLiteral("option '--calc' needs the program file to run");
                return result;
            }
            // Only the program file is recorded; --calc becomes the Calculate action after the
            // loop, once --save-as is known.
            result.Program = args.at(++i);
        } else if (arg == QLatin1String("--update") || arg == QLatin1String("--import-shapefile") ||
                   arg == QLatin1String("--import-census") || arg == QLatin1String("--import-script")) {
            if (i + 1 >= args.size()) {
                result.Action = TCommandLine::EAction::Error;
                result.ErrorMessage = arg == QLatin1String("--update")
                                          ? QStringLiteral("option '--update' needs the table to read")
                                          : QStringLiteral("option '%1' needs the file to import").arg(arg);
                return result;
            }
            // Only one import option is allowed per command line. Even the same one repeated, e.g.
            // "--update t --update u", is reported as a combination that cannot be made.
            if (!importOption.isEmpty()) {
                result.Action = TCommandLine::EAction::Error;
                result.ErrorMessage =
                    QStringLiteral("options '%1' and '%2' cannot be combined").arg(importOption, arg);
                return result;
            }
            importOption = arg;
            (arg == QLatin1String("--update") ? result.Table : result.Import) = args.at(++i);
        } else if (arg == QLatin1String("--suggest")) {
            result.Suggest = true;
        } else if (arg == QLatin1String("--shortest-path")) {
            shortestPath = true;
        } else if (arg == QLatin1String("--coverage")) {
            coverage = true;
        } else if (arg == QLatin1String("--intersect")) {
            // One assignment marks both the coverage setting and the fact that a coverage option
            // was given.
            result.Coverage.intersect = coverageOptions = true;
        } else if (arg == QLatin1String("--element") || arg == QLatin1String("--buffer") ||
                   arg == QLatin1String("--radius") || arg == QLatin1String("--zone")) {
            if (i + 1 >= args.size()) {
                result.Action = TCommandLine::EAction::Error;
                result.ErrorMessage = QStringLiteral("option '%1' needs a value").arg(arg);
                return result;
            }
            coverageOptions = true;
            const QString value = args.at(++i);
            if (arg == QLatin1String("--element")) {
                // --element and --zone add to lists on each use, so they may be repeated; --buffer
                // and --radius keep their last value.
                result.Coverage.elements.push_back(value.toLocal8Bit().toStdString());
            } else if (arg == QLatin1String("--zone")) {
                result.Coverage.zones.push_back(value.toLocal8Bit().toStdString());
            } else if (arg == QLatin1String("--buffer")) {
                // The result is stored first and then tested, so an unknown buffer word both fails
                // here and leaves the kind empty.
                result.Coverage.kind = BufferKindNamed(value.toStdString());
                if (!result.Coverage.kind) {
                    result.Action = TCommandLine::EAction::Error;
                    result.ErrorMessage =
                        QStringLiteral("--buffer needs polygon, circle, pearls, sausage or blunt");
                    return result;
                }
            } else {
                bool ok = false;
                const int radius = value.toInt(&ok);
                // Accepts whole numbers from 1 to 32000; toInt rejects fractions such as "2.5".
                if (!ok || radius < 1 || radius > 32000) {
                    result.Action = TCommandLine::EAction::Error;
                    result.ErrorMessage = QStringLiteral("--radius needs a whole number from 1 to 32000");
                    return result;
                }
                result.Coverage.radius = radius;
            }
        } else if (arg == QLatin1String("--from") || arg == QLatin1String("--to")) {
            if (i + 1 >= args.size()) {
                result.Action = TCommandLine::EAction::Error;
                result.ErrorMessage = QStringLiteral("option '%1' needs a node name").arg(arg);
                return result;
            }
            if (arg == QLatin1String("--from")) {
                result.PathFrom = args.at(++i);
                hasFrom = true;
            } else {
                result.PathTo = args.at(++i);
                result.HasPathTo = true;
            }
        } else if (arg == QLatin1String("--page")) {
            // PaperSizeNamed only checks the name; the text itself is stored, and the size it
            // fills in is discarded.
            if (i + 1 >= args.size() || !zan::PaperSizeNamed(args.at(i + 1).toStdString(), paperInches)) {
                result.Action = TCommandLine::EAction::Error;
                result.ErrorMessage = QStringLiteral("--page needs A3, A4 or letter");
                return result;
            }
            result.PlotPaper = args.at(++i);
        } else if (arg == QLatin1String("--dpi")) {
            bool ok = false;
            const int dpi = i + 1 < args.size() ? args.at(i + 1).toInt(&ok) : 0;
            // The resolution must be 72 to 2400. DpiGiven records that --dpi was typed, so the PDF
            // check can reject it without --page.
            if (!ok || dpi < 72 || dpi > 2400) {
                result.Action = TCommandLine::EAction::Error;
                result.ErrorMessage = QStringLiteral("--dpi needs a resolution of 72 to 2400 dots per inch");
                return result;
            }
            result.PlotDpi = dpi;
            result.DpiGiven = true;
            ++i;
        } else if (arg == QLatin1String("--size")) {
            // Splits on a lowercase 'x' only. "800x600" gives 800 by 600, but "800X600" stays one
            // part and "800x600x2" has three, and both are rejected.
            const QStringList parts =
                i + 1 < args.size() ? args.at(i + 1).split(QLatin1Char('x')) : QStringList();
            bool okW = false, okH = false;
            const int w = parts.size() == 2 ? parts[0].toInt(&okW) : 0;
            const int h = parts.size() == 2 ? parts[1].toInt(&okH) : 0;
            if (!okW || !okH || w < 1 || h < 1 || w > kMaxPlotSide || h > kMaxPlotSide) {
                result.Action = TCommandLine::EAction::Error;
                result.ErrorMessage =
                    QStringLiteral("--size needs WIDTHxHEIGHT in pixels, each 1 to %1").arg(kMaxPlotSide);
                return result;
            }
            result.PlotSize = QSize(w, h);
            ++i;
        } else if (Contains(kQtOptionsWithValue, QtOptionName(arg))) {
            // The Qt option and its value are passed over unchecked. The only error is a missing
            // value, which would otherwise make the loop end silently.
            if (i + 1 >= args.size()) {
                result.Action = TCommandLine::EAction::Error;
                result.ErrorMessage = QStringLiteral("option '%1' needs a value").arg(arg);
                return result;
            }
            ++i;
        } else if (Contains(kQtFlags, QtOptionName(arg))) {
            // Left to Qt.
        } else {
            // Any other argument starting with '-' is an error, including misspelled options and a
            // negative number given where a file is expected.
            result.Action = TCommandLine::EAction::Error;
            result.ErrorMessage = QStringLiteral("unknown option '%1'").arg(arg);
            return result;
        }
    }
    // From here on the options that only change another action are checked and combined with
    // --save-as. --from and --to without --shortest-path are rejected first.
    if ((hasFrom || result.HasPathTo) && !shortestPath) {
        result.Action = TCommandLine::EAction::Error;
        result.ErrorMessage = QStringLiteral("options '--from' and '--to' belong to '--shortest-path'");
        return result;
    }
    if (!result.Program.isEmpty()) {
        // --calc needs the SaveAs action and no --shortest-path. The action then becomes
        // Calculate, so every later check sees Calculate rather than SaveAs.
        if (result.Action != TCommandLine::EAction::SaveAs || shortestPath) {
            result.Action = TCommandLine::EAction::Error;
            result.ErrorMessage = QStringLiteral("option '--calc' needs '--save-as OUT'");
            return result;
        }
        result.Action = TCommandLine::EAction::Calculate;
    }
    if (coverageOptions && !coverage) {
        result.Action = TCommandLine::EAction::Error;
        result.ErrorMessage = QStringLiteral(
            "options '--element', '--buffer', '--radius', '--intersect' and '--zone' belong to '--coverage'");
        return result;
    }
    // Coverage must stand alone with --save-as. Because --calc has already changed the action to
    // Calculate, "--calc p --coverage" fails this test.
    if (coverage) {
        if (result.Action != TCommandLine::EAction::SaveAs || shortestPath || !result.Program.isEmpty() ||
            result.HasDisplayEdits()) {
            result.Action = TCommandLine::EAction::Error;
            result.ErrorMessage =
                QStringLiteral("option '--coverage' needs '--save-as OUT' and no other action");
            return result;
        }
        result.Action = TCommandLine::EAction::Coverage;
    }
    if (shortestPath) {
        // --coverage has already turned the action into Coverage, so --shortest-path cannot
        // combine with it and fails here if the coverage check let it through.
        if (result.Action != TCommandLine::EAction::SaveAs) {
            result.Action = TCommandLine::EAction::Error;
            result.ErrorMessage = QStringLiteral("option '--shortest-path' needs '--save-as OUT'");
            return result;
        }
        result.Action = TCommandLine::EAction::ShortestPath;
    }
    if (!importOption.isEmpty()) {
        const bool script = importOption == QLatin1String("--import-script");
        // --import-script needs an action still at Run and no FILE, so it refuses --save-as and
        // every other action option. The other three imports need SaveAs and neither
        // --shortest-path nor --calc.
        if (script ? (result.Action != TCommandLine::EAction::Run || !result.File.isEmpty())
                   : (result.Action != TCommandLine::EAction::SaveAs || shortestPath ||
                      !result.Program.isEmpty())) {
            result.Action = TCommandLine::EAction::Error;
            result.ErrorMessage =
                script ? QStringLiteral("option '--import-script' takes no other file or action")
                       : QStringLiteral("option '%1' needs '--save-as OUT'").arg(importOption);
            return result;
        }
        // An import's own settings: the projection method and the Y scale; nothing else of the
        // display or geometry edits goes with it.
        TCommandLine edits = result;
        edits.ProjectionMethod.reset();
        edits.PixelsPerDegree.reset();
        const bool settings = result.ProjectionMethod || result.PixelsPerDegree;
        // --kind with --update may name only nodes or links. For the other imports --kind is
        // rejected by the last clause of the next test.
        const bool kindOk = importOption != QLatin1String("--update") || !result.KindGiven ||
                            result.ShapeKind == QLatin1String("nodes") ||
                            result.ShapeKind == QLatin1String("links");
        // Rejects other display edits; projection or Y scale with --import-script or --update;
        // --suggest with anything but --import-shapefile; a bad kind; and --kind or --form with
        // anything but --update.
        if (edits.HasDisplayEdits() || (settings && (script || importOption == QLatin1String("--update"))) ||
            (result.Suggest && importOption != QLatin1String("--import-shapefile")) || !kindOk ||
            ((result.KindGiven || !result.ExtractForm.isEmpty()) &&
             importOption != QLatin1String("--update"))) {
            result.Action = TCommandLine::EAction::Error;
            result.ErrorMessage =
                QStringLiteral("option '%1' takes only the options its help names").arg(importOption);
            return result;
        }
        if (importOption == QLatin1String("--update")) {
            // --update needs a network to change. The shapefile and census imports may start a new
            // one, so they accept no FILE.
            if (result.File.isEmpty()) {
                result.Action = TCommandLine::EAction::Error;
                result.ErrorMessage = QStringLiteral("no network file given");
                return result;
            }
            result.Action = TCommandLine::EAction::Update;
        } else if (importOption == QLatin1String("--import-shapefile")) {
            result.Action = TCommandLine::EAction::ImportShapefile;
        } else if (importOption == QLatin1String("--import-census")) {
            result.Action = TCommandLine::EAction::ImportCensus;
        } else {
            result.Action = TCommandLine::EAction::ImportScript;
        }
        // Import actions return here and skip the checks below, including the final missing-file
        // check, which is why --update tests FILE itself above.
        return result;
    }
    // Any import with --suggest has already returned, so reaching here means --suggest came
    // without --import-shapefile.
    if (result.Suggest) {
        result.Action = TCommandLine::EAction::Error;
        result.ErrorMessage = QStringLiteral("option '--suggest' belongs to '--import-shapefile'");
        return result;
    }
    // --page or --dpi needs --plot with a --page name and an output ending in .pdf, in any case.
    // So "--plot out.PDF --page A4" passes, while "--dpi 600" without --page fails.
    if ((!result.PlotPaper.isEmpty() || result.DpiGiven) &&
        (result.Action != TCommandLine::EAction::Plot || result.PlotPaper.isEmpty() ||
         !result.Output.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))) {
        result.Action = TCommandLine::EAction::Error;
        result.ErrorMessage =
            QStringLiteral("options '--page' and '--dpi' make a PDF page: '--plot OUT.pdf --page "
                           "A3|A4|letter [--dpi N]'");
        return result;
    }
    // Display edits are allowed only with SaveAs or Plot. Since --calc and --shortest-path have
    // already replaced SaveAs, "--calc p --save-as o --scale 2" is rejected here.
    if (result.HasDisplayEdits() && result.Action != TCommandLine::EAction::SaveAs &&
        result.Action != TCommandLine::EAction::Plot) {
        result.Action = TCommandLine::EAction::Error;
        result.ErrorMessage = QStringLiteral("options '--clear-widths', '--get-widths', '--link-widths', "
                                             "'--node-sizes', '--clear-labels', '--reset-entity-labels', "
                                             "'--scale', '--translate', '--rotate', '--projection', "
                                             "'--pivot', '--pixels-per-degree', '--compute-longlat', "
                                             "'--compute-xy' and '--elevations' belong to '--save-as' or "
                                             "'--plot'");
        return result;
    }
    // ZoomState 0 means --zoom was not given; otherwise only the editor (Run) or --screenshot may
    // take it.
    if (result.ZoomState != 0 && result.Action != TCommandLine::EAction::Run &&
        result.Action != TCommandLine::EAction::Screenshot) {
        result.Action = TCommandLine::EAction::Error;
        result.ErrorMessage = QStringLiteral("option '--zoom' belongs to the editor or '--screenshot'");
        return result;
    }
    // These actions read a network file and have no use without one. Run and Screenshot may start
    // without a file, and Help and Version have already returned. This check does not return, but
    // it is the last one, so the error stands.
    if ((result.Action == TCommandLine::EAction::Info || result.Action == TCommandLine::EAction::SaveAs ||
         result.Action == TCommandLine::EAction::PutWidths ||
         result.Action == TCommandLine::EAction::ShortestPath ||
         result.Action == TCommandLine::EAction::Coverage ||
         result.Action == TCommandLine::EAction::Calculate ||
         result.Action == TCommandLine::EAction::ExportShapefile ||
         result.Action == TCommandLine::EAction::Extract || result.Action == TCommandLine::EAction::Plot ||
         result.Action == TCommandLine::EAction::Search) &&
        result.File.isEmpty()) {
        result.Action = TCommandLine::EAction::Error;
        result.ErrorMessage = QStringLiteral("no network file given");
    }
    return result;
}

// The help text lists the same options, value words and ranges that ParseCommandLine checks. A
// change to one needs the same change in the other.
QString UsageText() {
    return QStringLiteral("Usage: zanwin [OPTIONS] [FILE]\n"
                          "Editor for planar transportation networks.\n"
                          "\n"
                          "  FILE                    network file to open\n"
                          "  --info FILE             print a summary of the network file and exit\n"
                          "  --save-as OUT [--version V] FILE\n"
                          "                          write FILE to OUT in network file version V\n"
                          "                          (1, 3, 4, 5, 6, 7, 8 or 9; default 9) and exit\n"
                          "  --plot OUT [--size WxH] FILE\n"
                          "                          draw FILE's network with its background pictures,\n"
                          "                          description box and legends into the picture OUT\n"
                          "                          (.png, .svg or .pdf) of W by H pixels (default\n"
                          "                          1920x1080) and exit\n"
                          "  --plot OUT.pdf --page A3|A4|letter [--dpi N] FILE\n"
                          "                          print FILE's network by its page set-up (title,\n"
                          "                          scale, margins, image shift) onto one PDF page of\n"
                          "                          that paper at N dots per inch (default 300)\n"
                          "  --clear-widths, --get-widths W.wdt, --link-widths none|width|color|arrow,\n"
                          "  --node-sizes none|size|color|polygon, --clear-labels, --reset-entity-labels\n"
                          "                          with --save-as or --plot, in this order: clear the\n"
                          "                          link widths and node sizes, read the width file\n"
                          "                          W.wdt, set what the link and node width\n"
                          "                          expressions mean, clear the labels, remove every\n"
                          "                          element's own label settings\n"
                          "  --scale FX[,FY], --translate DX,DY, --rotate DEGREES, --projection 0|1|2|3,\n"
                          "  --pivot NAME, --pixels-per-degree S, --compute-longlat, --compute-xy,\n"
                          "  --elevations none|constant:VALUE|shape|triangulation\n"
                          "                          with --save-as or --plot, after the above and in\n"
                          "                          the order given: scale, translate or rotate the\n"
                          "                          whole network as the Transform menu does; set the\n"
                          "                          projection method (0 linear statistical\n"
                          "                          interpolation, 1 linear/cosine, 2 transverse\n"
                          "                          Mercator, 3 Lambert conformal), the pivot node and\n"
                          "                          the plane units per degree of latitude; compute\n"
                          "                          every point's longitude and latitude from its\n"
                          "                          position, or positions from longitude and\n"
                          "                          latitude; fill in missing elevations by a\n"
                          "                          constant, along links, or by triangulation of the\n"
                          "                          known ones. Each step prints its status line\n"
                          "  --put-widths OUT.wdt FILE\n"
                          "                          write FILE's width settings to the width file\n"
                          "                          OUT.wdt and exit\n"
                          "  --screenshot OUT [FILE]  start the editor (opening FILE), save a picture of\n"
                          "                          its window to OUT (.png) and exit\n"
                          "  --zoom RATIO            with the editor or --screenshot: show the network\n"
                          "                          at RATIO (1:72 ... 1:1 ... 6:1), centred, instead\n"
                          "                          of fitting it into the window\n"
                          "  --export-shapefile OUT.shp [--kind nodes|links|polygons|everything] FILE\n"
                          "                          write FILE's nodes, links (default) or zone\n"
                          "                          polygons, as its saved window shows them, to the\n"
                          "                          shapefile OUT.shp (.shx, .prj beside it) and exit;\n"
                          "                          everything writes one set with its .dbf table\n"
                          "                          per entity type, named after OUT and the type\n"
                          "  --extract OUT [--kind nodes|links] [--form columnar|comma|tab|dbase] FILE\n"
                          "                          write the nodes and links (or only those of the\n"
                          "                          kind) of FILE by its saved report formats to OUT\n"
                          "                          in the form given (default: the saved form) and\n"
                          "                          exit\n"
                          "  --search nodes|links FILE\n"
                          "                          print the names of the nodes or links that FILE's\n"
                          "                          saved search (ranges and polygon search) shows,\n"
                          "                          one a line in the order of their serial numbers,\n"
                          "                          and exit\n"
                          "  --shortest-path [--from NAME] [--to NAME] --save-as OUT [--version V] FILE\n"
                          "                          mark shortest paths with the settings saved in\n"
                          "                          FILE, from node NAME (default: the saved starting\n"
                          "                          nodes) to node NAME (default: the saved ending\n"
                          "                          node), write the result to OUT and exit\n"
                          "  --coverage [--element NAME]... [--buffer polygon|circle|pearls|sausage|blunt]\n"
                          "             [--radius R] [--intersect] [--zone TYPE:INPUT[:OUTPUT]]...\n"
                          "             --save-as OUT [--version V] FILE\n"
                          "                          polygon coverage: how much of each zone the named\n"
                          "                          elements (default: the names saved in FILE) cover;\n"
                          "                          INPUT is an attribute or size1, size2, area,\n"
                          "                          touched, majority, whole; OUTPUT the attribute\n"
                          "                          that receives the zone's value; print the total,\n"
                          "                          write the result to OUT and exit\n"
                          "  --calc PROGRAM.pgm --save-as OUT [--version V] FILE\n"
                          "                          run the calculate program over FILE (with the\n"
                          "                          search saved in it) as the Calculate dialog's\n"
                          "                          Start does, write the result to OUT and exit;\n"
                          "                          statement errors are printed with their line and\n"
                          "                          nothing is written\n"
                          "  --update TABLE [--kind nodes|links] [--form columnar|comma|tab|dbase]\n"
                          "      --save-as OUT [--version V] FILE\n"
                          "                          update FILE's elements from the table as FILE's\n"
                          "                          saved formats and update options say (only the\n"
                          "                          node or link formats with --kind; the table's\n"
                          "                          form when not the saved one), write the result\n"
                          "                          to OUT and exit\n"
                          "  --import-shapefile SHP [--projection 0|1|2|3] [--pixels-per-degree S]\n"
                          "      [--suggest] --save-as OUT [--version V] [FILE]\n"
                          "                          import the shapefile's points, lines and polygons\n"
                          "                          into FILE's network (or a new one) with FILE's\n"
                          "                          import settings (0 linear, 1 equidistant, 2\n"
                          "                          transverse Mercator, 3 Lambert conformal; S the Y\n"
                          "                          scale; --suggest takes scales and translations\n"
                          "                          from the file's box), write OUT and exit\n"
                          "  --import-census FILE.RT1 [--projection 0|2|3] [--pixels-per-degree S]\n"
                          "      --save-as OUT [--version V] [FILE]\n"
                          "                          import a TIGER/Line 2000 file set (RT1, RT2, RTP,\n"
                          "                          RTI) into FILE's network (or a new one), write\n"
                          "                          OUT and exit\n"
                          "  --import-script SCRIPT.sfs\n"
                          "                          run a multiple-import script (open, append,\n"
                          "                          import, calculate, formats, update, save) without\n"
                          "                          windows and exit\n"
                          "  -h, --help              show this help and exit\n"
                          "  --version               show the version and exit\n"
                          "\n"
                          "Qt's own options, such as -platform NAME or -style NAME, are accepted too.\n");
}

// The help's program name followed by the version and a line break.
QString VersionText() {
    return QStringLiteral("zanwin %1\n").arg(ProgramVersion());
}

// ZAN_VERSION must expand to a string literal, because QStringLiteral builds its string from a
// literal at compile time.
QString ProgramVersion() {
    return QStringLiteral(ZAN_VERSION);
}

} // namespace zan
