/*
 * Renders a network as a PNG image, an SVG or a PDF, and runs the plot command. The local Draw
 * fills the area white, computes worst sizes and label extents, builds a renderer with a label
 * painter and the background pictures, fits the whole sketch pad to the requested size and redraws
 * it. PlotToFile checks the name, the size and the application object, then writes through a
 * QSaveFile, so the target changes only when every step has worked. PlotCommand opens the network
 * and applies the edits, loads the bitmaps and background pictures, and then plots either one
 * picture of a given size or pages of a named paper as a PDF.
 */
#include "render/PlotImage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>

#include <memory>

#include "display/Widths.h"
#include "files/NetworkCommands.h"
#include "model/Network.h"
#include "model/WindowSettings.h"
#include "render/BackgroundPictures.h"
#include "render/BitmapStore.h"
#include "render/PlotPage.h"
#include "display/Labels.h"
#include "render/LabelPainter.h"
#include "render/Renderer.h"

namespace zan {

namespace {

void Draw(QPainter& painter, TNetwork& net, TWindowSettings& window, const TBitmapStore& bitmaps, QSize size,
          const TBackgroundPictures* pictures) {
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    ComputeWorstSizes(net, window, bitmaps);
    ComputeLabelExtents(net, window);
    TNetworkRenderer renderer(net, window, bitmaps, Qt::white);
    TNetworkLabelPainter labels(net, window);
    renderer.SetLabelPainter(&labels);
    renderer.SetBackgrounds(pictures);
    const TRedrawOptions options = renderer.FitOptions(size);
    // Every unit of the picture, in logical units (the whole sketch pad).
    TRect rect{0, 0, ClampToInt32(static_cast<std::int64_t>(size.width() / options.factor) + 1),
               ClampToInt32(static_cast<std::int64_t>(size.height() / options.factor) + 1)};
    net.Hash.Touch(rect, false, window);
    renderer.RedrawNetwork(painter, rect, options);
}

QString Extension(const QString& path) {
    // The suffix is taken after the last dot and lower-cased, so "plot.PNG" is accepted.
    return QFileInfo(path).suffix().toLower();
}

} // namespace

bool IsPlotExtension(const QString& path) {
    const QString e = Extension(path);
    return e == QLatin1String("png") || e == QLatin1String("svg") || e == QLatin1String("pdf");
}

QImage PlotToImage(TNetwork& net, TWindowSettings& window, const TBitmapStore& bitmaps, QSize size,
                   const TBackgroundPictures* pictures) {
    // RGB32 has no alpha channel; Draw fills the whole image white first.
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    Draw(painter, net, window, bitmaps, size, pictures);
    return image;
}

std::string PlotToFile(TNetwork& net, TWindowSettings& window, const TBitmapStore& bitmaps,
                       const QString& path, QSize size, const TBackgroundPictures* pictures) {
    if (!IsPlotExtension(path))
        return "the picture's name must end in .png, .svg or .pdf";
    if (size.width() < 1 || size.height() < 1)
        return "the picture size must be at least 1 by 1";
    // Hatched and bitmap brushes, fonts and the vector generators need the graphics of a
    // QGuiApplication; without one they would crash.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr)
        return "drawing a picture needs a graphical application object";
    // QSaveFile writes to a separate file and replaces `path` only on commit; cancelWriting
    // discards what was written.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return "cannot create " + path.toLocal8Bit().toStdString() + ": " + file.errorString().toStdString();
    const QString e = Extension(path);
    bool drawn = true;
    if (e == QLatin1String("png")) {
        drawn = PlotToImage(net, window, bitmaps, size, pictures).save(&file, "PNG");
    } else if (e == QLatin1String("svg")) {
        QSvgGenerator svg;
        svg.setOutputDevice(&file);
        svg.setSize(size);
        // At 96 dots per inch, 96 pixels are written as one inch (25.4 mm).
        svg.setResolution(96); // sizes in millimetres that readers turn back into these pixels
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(QStringLiteral("Network"));
        QPainter painter;
        drawn = painter.begin(&svg);
        if (drawn) {
            Draw(painter, net, window, bitmaps, size, pictures);
            drawn = painter.end();
        }
    } else {
        QPdfWriter pdf(&file);
        pdf.setResolution(96);
        // The page is the pixel size at 96 per inch: 960 by 480 pixels give a 10 by 5 inch page
        // with no margins.
        pdf.setPageSize(QPageSize(QSizeF(size.width() / 96.0, size.height() / 96.0), QPageSize::Inch));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter;
        drawn = painter.begin(&pdf);
        if (drawn) {
            Draw(painter, net, window, bitmaps, size, pictures);
            drawn = painter.end();
        }
    }
    // A failed save, begin or end cancels the file, so the target keeps its old contents.
    if (!drawn) {
        file.cancelWriting();
        return "cannot write the picture " + path.toLocal8Bit().toStdString();
    }
    if (!file.commit())
        return "cannot write " + path.toLocal8Bit().toStdString() + ": " + file.errorString().toStdString();
    // An empty string means success; any other string is the message to show.
    return {};
}

int PlotCommand(const QString& out, const QString& file, QSize size, std::ostream& err, TWhenDone whenDone,
                const TDisplayEdits& edits, const TPlotPageOptions& page) {
    const TCommandNetwork net(whenDone);
    TWindowSettings window;
    if (!OpenForCommand(file.toLocal8Bit().toStdString(), *net, window, err))
        return 1;
    if (!ApplyDisplayEdits(*net, window, edits, err))
        return 1;
    TBitmapStore bitmaps;
    // Bitmaps are loaded from the program's folder only when an application object exists.
    if (QCoreApplication::instance() != nullptr)
        bitmaps.Load(QCoreApplication::applicationDirPath());
    TBackgroundPictures pictures;
    const std::vector<std::string> missing =
        pictures.LoadAll(window.Backgrounds, QFileInfo(file).absolutePath().toLocal8Bit().toStdString());
    if (!missing.empty())
        err << MissingPicturesText(missing) << "\n";
    std::string failure;
    // Without a paper name one picture of `size` is written, its format chosen by the extension.
    // With a paper name PlotPageToPdf writes the pages, and `size` is not used.
    if (page.paper.empty()) {
        failure = PlotToFile(*net, window, bitmaps, out, size, &pictures);
    } else {
        QSizeF paper;
        if (!PaperSizeNamed(page.paper, paper)) {
            err << "unknown paper '" << page.paper << "' (A3, A4 or letter)\n";
            return 1;
        }
        if (!PageSetupIsValid(window)) {
            err << "Illegal page setup.\n";
            return 1;
        }
        // The paper branch repeats Draw's setup because PlotPageToPdf is handed a renderer that is
        // already configured.
        ComputeWorstSizes(*net, window, bitmaps);
        ComputeLabelExtents(*net, window);
        TNetworkRenderer renderer(*net, window, bitmaps, Qt::white);
        TNetworkLabelPainter labels(*net, window);
        renderer.SetLabelPainter(&labels);
        renderer.SetBackgrounds(&pictures);
        failure = PlotPageToPdf(renderer, *net, window, out, paper, page.dpi);
    }
    if (!failure.empty()) {
        err << failure << "\n";
        return 1;
    }
    // The command returns 0 on success and 1 on any failure, after writing the message to `err`.
    return 0;
}

} // namespace zan
