/*
 * Draws a window's network onto a printer or PDF page, into SVG text or into an image, through a
 * TNetworkRenderer. The plot's placement is handed to the renderer as bar positions and a zoom
 * factor, so the window's own scroll stays as it was. PlotPage places the title and clips the
 * network to the printable area taken from the page set-up's inches. ClipPlotGeometry sizes a
 * screen-resolution picture, and DrawClipPlot draws it for the SVG and image outputs. Every
 * drawing touches the hash cells of its rectangle before RedrawNetwork and sets window.Plotting
 * only while the renderer runs, which makes the window's own Paint return at once.
 */
#include "render/PlotPage.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>

#include "model/HashTable.h"
#include "model/Network.h"
#include "model/WindowSettings.h"
#include "render/LabelFonts.h"
#include "render/Renderer.h"
#include "render/TextCodec.h"

namespace zan {

namespace {

// std::nearbyint follows the current rounding mode, so under the default mode halves go to even:
// 2.5 gives 2 and 3.5 gives 4.
std::int64_t Round(double v) {
    return static_cast<std::int64_t>(std::nearbyint(v));
}

std::int32_t Clamp32(std::int64_t v) {
    return ClampToInt32(v);
}

// The largest logical coordinate a picture at `factor` pixels per unit hands to the device, so that
// device coordinates stay well inside int.
std::int64_t LimitFor(double factor) {
    // The limit is 2^29 device units divided by the factor, so a drawable coordinate times the
    // factor stays near 2^29, well below int's 2^31. For example, factor 4 allows 2^27 logical
    // units. The max with 1e-9 keeps a zero factor from dividing by zero, and a tiny factor is
    // capped at 2^30.
    const double limit = static_cast<double>(std::int64_t{1} << 29) / std::max(factor, 1e-9);
    return static_cast<std::int64_t>(std::min(limit, static_cast<double>(std::int64_t{1} << 30)));
}

// Plane units covered by `pixels` device pixels at `factor`, rounded outwards.
std::int32_t Units(double pixels, double factor, bool up) {
    // Left and top edges round down and right and bottom edges round up, so a plane unit that is
    // only partly on the page is still included. For example, 301 pixels at factor 3 give 100
    // units rounded down and 101 rounded up.
    const double v = pixels / factor;
    return Clamp32(static_cast<std::int64_t>(up ? std::ceil(v) : std::floor(v)));
}

} // namespace

bool PlotPage(QPainter& painter, TNetworkRenderer& renderer, TNetwork& net, TWindowSettings& window,
              const TPageDevice& page, const std::function<bool()>& stop) {
    const TDisplaySettings& d = window.Display;
    // A plotterscale below 1, or NaN, is taken as 1.
    const double ps = d.plotterscale >= 1 ? d.plotterscale : 1;
    const double dpiX = page.dpiX > 0 ? page.dpiX : 96;
    const double dpiY = page.dpiY > 0 ? page.dpiY : dpiX;
    // For example, 300 dpi with plotterscale 100 gives 3 device units per plane unit. The y axis
    // uses this same factor, and dpiY only converts the set-up's inches on that axis.
    const double factor = dpiX / ps; // device units per plane unit (one mapping on both axes)

    // The printable area, in device units from the printable origin.
    std::int64_t cl = Round(dpiX * d.ClipLeft) - Round(page.offX);
    std::int64_t ct = Round(dpiY * d.ClipTop) - Round(page.offY);
    std::int64_t cr = std::min<std::int64_t>(Round(dpiX * d.ClipRight) - Round(page.offX), page.width);
    std::int64_t cb = std::min<std::int64_t>(Round(dpiY * d.ClipBottom) - Round(page.offY), page.height);
    cl = std::max<std::int64_t>(cl, 0);
    ct = std::max<std::int64_t>(ct, 0);
    cr = std::max<std::int64_t>(cr, 0);
    cb = std::max<std::int64_t>(cb, 0);

    // The clip, font and pen set below are undone by the restore before the return.
    painter.save();
    // QRect's corner constructor includes its bottom-right point, hence the - 1 on the exclusive
    // right and bottom edges.
    painter.setClipRect(QRect(QPoint(static_cast<int>(cl), static_cast<int>(ct)),
                              QPoint(static_cast<int>(cr) - 1, static_cast<int>(cb) - 1)));
    if (!d.plotlabel.empty()) {
        const TLogFont& lf = window.Labels.LogFontArray[kFontSlots - 1];
        const double height = std::fabs(static_cast<double>(lf.Height));
        // The title font's height is in plane units; times the factor it becomes pixels, capped at
        // 20000.
        const double pixels = std::min(height * factor, 20000.0);
        const std::int32_t c = window.Labels.FontColorArray[kFontSlots - 1];
        // A title under one pixel is not drawn, but it still pushes the network below it at ct.
        if (pixels >= 1) {
            const QFont font = SlotQFont(lf, static_cast<int>(std::nearbyint(pixels)));
            painter.setFont(font);
            // The colour is stored with red in the low byte, then green, then blue.
            painter.setPen(QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
            const QString title = ToQString(d.plotlabel);
            const double x = d.CenterTitle ? (d.ClipLeft + d.ClipRight) / 2 : d.ClipLeft;
            // The inches from the printable origin, times plotterscale, give plane units; these
            // are rounded and then times the factor give device units. For example, x = 1 in, offX
            // 0, ps 100 and factor 3 give 300.
            const double lx = static_cast<double>(Round((x - page.offX / dpiX) * ps)) * factor;
            const double ly = static_cast<double>(Round((d.ClipTop - page.offY / dpiY) * ps)) * factor;
            const QFontMetricsF m(font, painter.device());
            const double shift = d.CenterTitle ? m.horizontalAdvance(title) / 2 : 0;
            // drawText places the baseline at the point, so the ascent is added to put the text's
            // top at ly.
            painter.drawText(QPointF(lx - shift, ly + m.ascent()), title);
        }
        // The network starts below the title: the title's height in inches (height / ps), plus
        // ClipTop, plus a third of an inch gap. For example, height 50 and ps 100 give a top of
        // ClipTop + 0.833 in.
        ct = std::max<std::int64_t>(ct, Round((height / ps + d.ClipTop + 0.333) * dpiY) - Round(page.offY));
    }
    // With no room left for the network, the page counts as finished.
    bool finished = true;
    if (ct < cb && cl < cr) {
        // The sketch pad's corner lands ImageLeft, ImageDown inches from the sheet's corner.
        const std::int64_t v = Round((d.ImageLeft - page.offX / dpiX) * ps);
        const std::int64_t w = Round((d.ImageDown - page.offY / dpiY) * ps);
        TRedrawOptions options;
        options.IsPenPlot = true;
        // Only a call that passes stop can end early; without it, RedrawNetwork never aborts.
        options.IsInterruptable = static_cast<bool>(stop);
        options.ProcessEvents = stop;
        options.factor = factor;
        options.horzbarpos = Clamp32(-v);
        options.vertbarpos = Clamp32(-w);
        options.drawableLimit = LimitFor(factor);
        // The printable area in the window's offset coordinates.
        const TRect rect{Clamp32(Units(static_cast<double>(cl), factor, false) - v),
                         Clamp32(Units(static_cast<double>(ct), factor, false) - w),
                         Clamp32(Units(static_cast<double>(cr), factor, true) - v),
                         Clamp32(Units(static_cast<double>(cb), factor, true) - w)};
        // The clip is set again because ct may have moved below the title.
        painter.setClipRect(QRect(QPoint(static_cast<int>(cl), static_cast<int>(ct)),
                                  QPoint(static_cast<int>(cr) - 1, static_cast<int>(cb) - 1)));
        // The passes only walk the cells touched here, so this call must come before
        // RedrawNetwork.
        net.Hash.Touch(rect, true, window);
        // The previous value is restored afterwards, so a plot started during another plot leaves
        // Plotting set.
        const bool wasPlotting = window.Plotting;
        window.Plotting = true;
        finished = renderer.RedrawNetwork(painter, rect, options);
        window.Plotting = wasPlotting;
    }
    painter.restore();
    return finished;
}

std::optional<TClipPlot> ClipPlotGeometry(const TWindowSettings& window, bool showMargins, double screenDpi) {
    const double ps = window.Display.plotterscale;
    // A plotterscale below 1 or NaN, or a non-positive screen dpi, gives no picture.
    if (!(ps >= 1) || !(screenDpi > 0))
        return std::nullopt;
    std::int64_t left = 0, top = 0, W = 0, H = 0;
    if (showMargins) {
        const TPlotArea a = PrintableArea(window);
        left = a.left;
        top = a.top;
        W = a.right - a.left;
        H = a.bottom - a.top;
    } else {
        // The sketch pad is the extents plus 10 units on each side. The sum is taken in 64 bits so
        // that wide extents do not overflow.
        W = std::int64_t{window.XMax} - window.XMin + 20;
        H = std::int64_t{window.YMax} - window.YMin + 20;
    }
    if (W <= 0 || H <= 0)
        return std::nullopt;
    // For example, W = 2000 units at plotterscale 100 and 96 dpi gives 1920 pixels.
    const double pw = std::nearbyint(screenDpi * static_cast<double>(W) / ps);
    const double ph = std::nearbyint(screenDpi * static_cast<double>(H) / ps);
    // Either side must be between 1 and 10^7 pixels.
    if (!(pw >= 1) || !(ph >= 1) || pw > 1e7 || ph > 1e7)
        return std::nullopt;
    TClipPlot plot;
    plot.pixels = QSize(static_cast<int>(pw), static_cast<int>(ph));
    plot.factor = screenDpi / ps;
    plot.originX = left;
    plot.originY = top;
    return plot;
}

void DrawClipPlot(QPainter& painter, TNetworkRenderer& renderer, TNetwork& net, TWindowSettings& window,
                  const TClipPlot& plot) {
    TRedrawOptions options;
    options.IsPenPlot = true;
    options.factor = plot.factor;
    // As bar positions, the origin maps to pixel 0 of the picture.
    options.horzbarpos = Clamp32(plot.originX);
    options.vertbarpos = Clamp32(plot.originY);
    options.drawableLimit = LimitFor(plot.factor);
    // The rectangle covers the picture from its origin, rounded outwards in plane units.
    const TRect rect{Clamp32(plot.originX), Clamp32(plot.originY),
                     Clamp32(plot.originX + Units(plot.pixels.width(), plot.factor, true)),
                     Clamp32(plot.originY + Units(plot.pixels.height(), plot.factor, true))};
    painter.save();
    painter.setClipRect(QRect(QPoint(0, 0), plot.pixels));
    net.Hash.Touch(rect, true, window);
    const bool wasPlotting = window.Plotting;
    window.Plotting = true;
    // No stop is passed, so the result is always true and is ignored.
    renderer.RedrawNetwork(painter, rect, options);
    window.Plotting = wasPlotting;
    painter.restore();
}

QByteArray ClipPlotSvg(TNetworkRenderer& renderer, TNetwork& net, TWindowSettings& window,
                       const TClipPlot& plot, const QString& description) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(plot.pixels);
    svg.setResolution(96); // sizes in millimetres that readers turn back into these pixels
    svg.setViewBox(QRect(QPoint(0, 0), plot.pixels));
    svg.setTitle(QStringLiteral("ZAN"));
    svg.setDescription(description);
    QPainter painter;
    // A failed begin or end gives an empty array instead of partial SVG.
    if (!painter.begin(&svg))
        return {};
    painter.fillRect(QRect(QPoint(0, 0), plot.pixels), Qt::white);
    DrawClipPlot(painter, renderer, net, window, plot);
    if (!painter.end())
        return {};
    return bytes;
}

QImage ClipPlotImage(TNetworkRenderer& renderer, TNetwork& net, TWindowSettings& window,
                     const TClipPlot& plot) {
    // At most 2^27 pixels: 16384 x 8192 is accepted, and one more row is not.
    if (std::int64_t{plot.pixels.width()} * plot.pixels.height() > (std::int64_t{1} << 27))
        return {};
    QImage image(plot.pixels, QImage::Format_RGB32);
    // A null image means the pixels could not be allocated.
    if (image.isNull())
        return {};
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawClipPlot(painter, renderer, net, window, plot);
    return image;
}

// On false, inches is left untouched.
bool PaperSizeNamed(const std::string& name, QSizeF& inches) {
    std::string n;
    for (const char c : name)
        n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    QPageSize::PageSizeId id;
    if (n == "a3")
        id = QPageSize::A3;
    else if (n == "a4")
        id = QPageSize::A4;
    else if (n == "letter")
        id = QPageSize::Letter;
    else
        return false;
    inches = QPageSize(id).size(QPageSize::Inch);
    return true;
}

std::string PlotPageToPdf(TNetworkRenderer& renderer, TNetwork& net, TWindowSettings& window,
                          const QString& path, QSizeF paper, int dpi, std::size_t vectorNodes) {
    // QSaveFile writes to a temporary file; commit replaces path, and cancelWriting leaves any old
    // file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return "cannot create " + path.toLocal8Bit().toStdString() + ": " + file.errorString().toStdString();
    bool drawn = false;
    {
        // This scope destroys the writer before the file is committed or cancelled.
        QPdfWriter pdf(&file);
        pdf.setResolution(dpi);
        pdf.setCreator(QStringLiteral("zanwin"));
        pdf.setTitle(ToQString(window.Display.plotlabel));
        pdf.setPageSize(QPageSize(paper, QPageSize::Inch));
        // With zero margins, the page's origin is the sheet's corner, which is why TPageDevice's
        // offsets stay 0.
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter;
        if (painter.begin(&pdf)) {
            TPageDevice page;
            page.dpiX = page.dpiY = dpi;
            // The dot counts are rounded down. For example, A4 (8.27 x 11.69 in) at 300 dpi gives
            // 2480 x 3507.
            page.width = static_cast<int>(std::floor(paper.width() * dpi));
            page.height = static_cast<int>(std::floor(paper.height() * dpi));
            // Networks with at most vectorNodes live nodes are drawn in vectors.
            if (net.Hash.LiveNodes() <= vectorNodes) {
                PlotPage(painter, renderer, net, window, page);
            } else {
                // A page of a large network is drawn as a picture at the page's resolution: millions
                // of vector strokes take a PDF writer, and every reader after it, far longer.
                QImage image(page.width, page.height, QImage::Format_RGB32);
                // The painter is ended before cancelling, so that the writer stops using the file.
                if (image.isNull()) {
                    painter.end();
                    file.cancelWriting();
                    return "not enough memory for a page of " + std::to_string(page.width) + " x " +
                           std::to_string(page.height) + " dots";
                }
                image.fill(Qt::white);
                {
                    QPainter onImage(&image);
                    PlotPage(onImage, renderer, net, window, page);
                }
                painter.drawImage(QRect(0, 0, page.width, page.height), image);
            }
            // drawn is true only when the painter ended cleanly; a failed begin leaves it false.
            drawn = painter.end();
        }
    }
    if (!drawn) {
        file.cancelWriting();
        return "cannot write the picture " + path.toLocal8Bit().toStdString();
    }
    if (!file.commit())
        return "cannot write " + path.toLocal8Bit().toStdString() + ": " + file.errorString().toStdString();
    return {};
}

} // namespace zan
