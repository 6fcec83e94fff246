/*
 * Entry point of the program. It reads the command line before any Qt application object exists,
 * then either runs a one-shot command without a window or opens the main window. Each one-shot
 * command gets its file names as local 8-bit strings, the standard streams for output and errors,
 * and kWhenDone, and the command's return value becomes the exit status. Only plotting builds a
 * QGuiApplication, on the offscreen platform. Run and Screenshot go on to a QApplication with a
 * splash and a first sketch window; Screenshot adds a timed grab that ends the event loop.
 */
#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/SketchPadWindow.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QSplashScreen>
#include <QTimer>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "files/ImportCommands.h"
#include "files/NetworkCommands.h"
#include "files/SearchCommand.h"
#include "render/PlotImage.h"

namespace {

// The command line's display and geometry edits, the geometry steps saying on standard output what
// they did.
zan::TDisplayEdits ReportingEdits(const zan::TCommandLine& commandLine) {
    // The edits come from the command line unchanged; only Report is set, so the steps that write
    // to it print to standard output.
    zan::TDisplayEdits edits = zan::DisplayEditsOf(commandLine);
    edits.Report = &std::cout;
    return edits;
}

// Writes the bytes with no newline added and no flush, so callers put the line ends into the text
// themselves.
void Print(std::FILE* stream, const QString& text) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
}

// A command's network is left to the process exit, except under AddressSanitizer, where the tests
// that run the program check its release.
#if defined(__SANITIZE_ADDRESS__)
#define ZAN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZAN_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef ZAN_ADDRESS_SANITIZER
constexpr zan::TWhenDone kWhenDone = zan::TWhenDone::Release;
#else
constexpr zan::TWhenDone kWhenDone = zan::TWhenDone::LeaveToExit;
#endif

// The handler that was in place before WithoutPathNotes was installed. It is set only on the Plot
// path, and kept messages are passed on to it.
QtMessageHandler QtHandler = nullptr;

// A command's standard error carries its own messages: Qt's notes about the session's folders (a
// missing runtime folder, say) are dropped, everything else Qt reports still goes through.
void WithoutPathNotes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Nothing is printed for a dropped path note, and nothing is printed for any message when no
    // earlier handler was returned.
    if (message.startsWith(QLatin1String("QStandardPaths: ")) || QtHandler == nullptr)
        return;
    QtHandler(type, context, message);
}

} // namespace

int main(int argc, char* argv[]) {
    // The command line is read before QApplication exists: QApplication needs a display, and
    // --help and --version must work without one.
    QStringList args;
    // argv[0] is skipped. Each argument is decoded with the local 8-bit codec, the inverse of the
    // toLocal8Bit calls that hand the names on to the commands.
    for (int i = 1; i < argc; ++i) {
        args.append(QString::fromLocal8Bit(argv[i]));
    }
    // One action comes back. Every case below either returns or, for Run and Screenshot, breaks
    // out to the window code.
    const zan::TCommandLine commandLine = zan::ParseCommandLine(args);
    switch (commandLine.Action) {
    case zan::TCommandLine::EAction::ShowHelp:
        Print(stdout, zan::UsageText());
        return 0;
    case zan::TCommandLine::EAction::ShowVersion:
        Print(stdout, zan::VersionText());
        return 0;
    case zan::TCommandLine::EAction::Error:
        // The error is printed as "zanwin: <message>", then a blank line, then the usage text, all
        // to standard error, and the exit status is 1.
        Print(stderr, QStringLiteral("zanwin: %1\n\n").arg(commandLine.ErrorMessage) + zan::UsageText());
        return 1;
    case zan::TCommandLine::EAction::Info:
        return zan::InfoCommand(commandLine.File.toLocal8Bit().toStdString(), std::cout, std::cerr,
                                kWhenDone);
    case zan::TCommandLine::EAction::SaveAs:
        return zan::SaveAsCommand(commandLine.File.toLocal8Bit().toStdString(),
                                  commandLine.Output.toLocal8Bit().toStdString(), commandLine.Version,
                                  std::cerr, kWhenDone, ReportingEdits(commandLine));
    case zan::TCommandLine::EAction::PutWidths:
        return zan::PutWidthsCommand(commandLine.File.toLocal8Bit().toStdString(),
                                     commandLine.Output.toLocal8Bit().toStdString(), std::cerr, kWhenDone);
    case zan::TCommandLine::EAction::ShortestPath:
        return zan::ShortestPathCommand(
            commandLine.File.toLocal8Bit().toStdString(), commandLine.Output.toLocal8Bit().toStdString(),
            commandLine.Version, commandLine.PathFrom.toLocal8Bit().toStdString(),
            commandLine.HasPathTo ? std::optional<std::string>(commandLine.PathTo.toLocal8Bit().toStdString())
                                  : std::nullopt,
            std::cout, std::cerr, kWhenDone);
    case zan::TCommandLine::EAction::Coverage:
        return zan::CoverageCommand(commandLine.File.toLocal8Bit().toStdString(),
                                    commandLine.Output.toLocal8Bit().toStdString(), commandLine.Version,
                                    commandLine.Coverage, std::cout, std::cerr, kWhenDone);
    case zan::TCommandLine::EAction::Calculate:
        return zan::CalculateCommand(commandLine.File.toLocal8Bit().toStdString(),
                                     commandLine.Program.toLocal8Bit().toStdString(),
                                     commandLine.Output.toLocal8Bit().toStdString(), commandLine.Version,
                                     std::cout, std::cerr, kWhenDone);
    case zan::TCommandLine::EAction::ExportShapefile:
        return zan::ExportShapefileCommand(commandLine.File.toLocal8Bit().toStdString(),
                                           commandLine.Output.toLocal8Bit().toStdString(),
                                           commandLine.ShapeKind.toStdString(), std::cerr, kWhenDone);
    case zan::TCommandLine::EAction::Extract:
        // When no shape kind was given on the line, an empty string is passed in place of
        // ShapeKind; Update below does the same.
        return zan::ExtractCommand(
            commandLine.File.toLocal8Bit().toStdString(), commandLine.Output.toLocal8Bit().toStdString(),
            commandLine.KindGiven ? commandLine.ShapeKind.toStdString() : std::string(),
            commandLine.ExtractForm.toStdString(), std::cerr, kWhenDone);
    case zan::TCommandLine::EAction::Search:
        return zan::SearchCommand(commandLine.File.toLocal8Bit().toStdString(),
                                  commandLine.SearchKind.toStdString(), std::cout, std::cerr, kWhenDone);
    case zan::TCommandLine::EAction::Update:
        return zan::UpdateCommand(
            commandLine.File.toLocal8Bit().toStdString(), commandLine.Table.toLocal8Bit().toStdString(),
            commandLine.KindGiven ? commandLine.ShapeKind.toStdString() : std::string(),
            commandLine.ExtractForm.toStdString(), commandLine.Output.toLocal8Bit().toStdString(),
            commandLine.Version, std::cout, std::cerr, kWhenDone);
    case zan::TCommandLine::EAction::ImportShapefile:
    case zan::TCommandLine::EAction::ImportCensus: {
        zan::TImportOptions options;
        options.ProjectionMethod = commandLine.ProjectionMethod;
        options.PixelsPerDegree = commandLine.PixelsPerDegree;
        options.Suggest = commandLine.Suggest;
        // Both import commands take the same arguments, so a single call serves either; only the
        // action decides which one runs.
        const auto command = commandLine.Action == zan::TCommandLine::EAction::ImportShapefile
                                 ? zan::ImportShapefileCommand
                                 : zan::ImportCensusCommand;
        return command(commandLine.Import.toLocal8Bit().toStdString(),
                       commandLine.File.toLocal8Bit().toStdString(),
                       commandLine.Output.toLocal8Bit().toStdString(), commandLine.Version, options,
                       std::cout, std::cerr, kWhenDone);
    }
    case zan::TCommandLine::EAction::ImportScript:
        return zan::ImportScriptCommand(commandLine.Import.toLocal8Bit().toStdString(), std::cout, std::cerr);
    case zan::TCommandLine::EAction::Plot: {
        // Drawing into an image, SVG or PDF needs no display, but brushes, fonts and bitmaps need a
        // QGuiApplication: it runs on the offscreen platform whatever the environment names.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Installed before the application object is built, so notes that Qt writes while starting
        // up are filtered too.
        QtHandler = qInstallMessageHandler(WithoutPathNotes);
        // The qputenv above must come first, because the platform plugin is chosen when this
        // object is constructed.
        QGuiApplication app(argc, argv);
        zan::TPlotPageOptions page;
        page.paper = commandLine.PlotPaper.toStdString();
        page.dpi = commandLine.PlotDpi;
        return zan::PlotCommand(commandLine.Output, commandLine.File, commandLine.PlotSize, std::cerr,
                                kWhenDone, ReportingEdits(commandLine), page);
    }
    case zan::TCommandLine::EAction::Run:
    case zan::TCommandLine::EAction::Screenshot:
        // Both go on to the window code below; Screenshot differs only by the timed grab.
        break;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zan"));
    QApplication::setApplicationVersion(zan::ProgramVersion());

    // The splash shows while the frame is built (colour tables, bitmaps, recent files).
    QPixmap picture(360, 160);
    picture.fill(QColor(0, 0, 127));
    QSplashScreen splash(picture);
    splash.showMessage(QStringLiteral("Zan %1").arg(zan::ProgramVersion()), Qt::AlignCenter, Qt::white);
    splash.show();
    // Lets the splash paint before building the window keeps the event loop busy.
    QApplication::processEvents();
    zan::TZanMainWindow window;
    window.ShowAtStart();
    // The splash closes once the window has been shown.
    splash.finish(&window);
    window.NewSketchWindow();
    if (!commandLine.File.isEmpty())
        window.OpenCommandLineFile(commandLine.File);
    // When there is no active sketch, maximising and zooming are skipped.
    if (zan::TSketchPadWindow* first = window.ActiveSketch()) {
        // The first window fills the frame; once laid out at that size it shows the whole network.
        first->parentWidget()->showMaximized();
        // Handles the pending resize, so the zoom below works from the maximised size rather than
        // the first one.
        QApplication::processEvents();
        // A nonzero ZoomState from the command line zooms about the centre; zero fits the whole
        // network into the window.
        if (commandLine.ZoomState != 0)
            first->ZoomCentred(commandLine.ZoomState);
        else
            first->ZoomToFit();
    }
    if (commandLine.Action == zan::TCommandLine::EAction::Screenshot) {
        // Once the window has been painted: its picture, then exit.
        QTimer::singleShot(1000, &window, [&window, out = commandLine.Output] {
            // grab renders the window into a pixmap, and save picks the image format from the file
            // name's suffix.
            const bool saved = window.grab().save(out);
            if (!saved)
                Print(stderr, QStringLiteral("zanwin: cannot write %1\n").arg(out));
            // Ends the event loop, so exec below returns 0 when the picture was saved and 1
            // otherwise.
            QApplication::exit(saved ? 0 : 1);
        });
    }
    return QApplication::exec();
}
