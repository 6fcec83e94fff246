// Plots of a window's picture by its page set-up: a printer page (or a PDF page) with the title and
// the network at the set-up's scale and image shift, and the clipboard or vector-file picture of the
// printable area or of the whole sketch pad at screen resolution. The plot's placement is passed to
// the renderer as its offsets; no window's own offsets change.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "display/PageSetup.h"
#include "files/NetworkCommands.h"

namespace zan {

class TNetwork;
struct TWindowSettings;
class TNetworkRenderer;
class TBitmapStore;

// The device a page is drawn on.
struct TPageDevice {
    double dpiX = 96, dpiY = 96;
    // The printable area's origin measured from the sheet's top-left corner, in device units.
    double offX = 0, offY = 0;
    // The printable area's size in device units.
    int width = 0, height = 0;
};

// Draws one page: the title (font slot 11) and the network clipped to the printable area. `stop`,
// when given, is asked before each cell and ends the page early when it returns true; returns
// false then. The renderer must belong to `window`'s network and carry the labels, pictures and
// underlay the picture shows.
bool PlotPage(QPainter& painter, TNetworkRenderer& renderer, TNetwork& net, TWindowSettings& window,
              const TPageDevice& page, const std::function<bool()>& stop = {});

// The picture of a clipboard or vector-file plot: the printable area when the margins are shown,
// else the whole sketch pad with its border of 10 units, at `screenDpi` / plotterscale pixels per
// plane unit.
struct TClipPlot {
    QSize pixels;                          // the picture's size
    double factor = 1;                     // pixels per plane unit
    std::int64_t originX = 0, originY = 0; // the offset coordinates at the picture's top-left corner
};
// Nothing when the area or the picture would be empty (an empty network, inverted extents, a title
// taller than the page).
std::optional<TClipPlot> ClipPlotGeometry(const TWindowSettings& window, bool showMargins, double screenDpi);
// Draws the picture (no title) onto a painter of at least `plot.pixels`.
void DrawClipPlot(QPainter& painter, TNetworkRenderer& renderer, TNetwork& net, TWindowSettings& window,
                  const TClipPlot& plot);
// The picture as SVG text with "ZAN" as its title and `description` as its description.
QByteArray ClipPlotSvg(TNetworkRenderer& renderer, TNetwork& net, TWindowSettings& window,
                       const TClipPlot& plot, const QString& description);
// The picture as an image (null when it would be larger than the program accepts).
QImage ClipPlotImage(TNetworkRenderer& renderer, TNetwork& net, TWindowSettings& window,
                     const TClipPlot& plot);

// The paper sizes a print-ready PDF takes: "A3", "A4", "letter" (any case); false for others.
bool PaperSizeNamed(const std::string& name, QSizeF& inches);

// Networks with more nodes than this are printed into a PDF page as a picture at the page's
// resolution: millions of vector strokes take a PDF writer, and every reader after it, far longer.
inline constexpr std::size_t kVectorPlotNodes = 100000;

// Writes a print-ready PDF of one page of `paper` inches at `dpi` by the window's page set-up (the
// renderer set up as for PlotPage): in vectors, or as a picture for networks of more than
// `vectorNodes` nodes. The file is replaced only when the whole page was written. Returns an empty
// text or what failed.
std::string PlotPageToPdf(TNetworkRenderer& renderer, TNetwork& net, TWindowSettings& window,
                          const QString& path, QSizeF paper, int dpi,
                          std::size_t vectorNodes = kVectorPlotNodes);

} // namespace zan
