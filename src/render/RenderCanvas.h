// The drawing surface and the state of one RedrawNetwork call, shared by the renderer's source
// files (elements, annotations).
#pragma once

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "render/RasterTarget.h"
#include "render/Renderer.h"
#include "schema/RangeFilter.h"

namespace zan {

namespace render_detail {

// Nearest integer, halves to even (the default rounding mode).
inline std::int64_t Round(double v) {
    return static_cast<std::int64_t>(std::nearbyint(v));
}

} // namespace render_detail

// The drawing surface of one redraw: maps logical units to pixels. One-pixel lines and filled
// rectangles go straight into the pixels of an image where that gives the painter's result;
// elsewhere runs of them with the same colour and width are gathered into one painter call.
// Anything drawn through the painter first flushes the pending run, so the drawing order (and
// hence the picture) is unchanged.
class TNetworkRenderer::TCanvas {
public:
    TCanvas(QPainter& painter, const TRedrawOptions& options)
        : painter_(painter), factor_(options.factor),
          limit_(std::clamp<std::int64_t>(options.drawableLimit, 0, std::int64_t{1} << 30)) {
        const double factor = factor_;
        painter_.setRenderHint(QPainter::Antialiasing, false);
        // The zoom ladder's factors are whole multiples of 1/288: map with integers then, so that
        // halves round to even exactly as the click mapping does.
        const double scaled = factor * 288.0;
        if (scaled >= 1 && scaled <= 1 << 20 && scaled == std::floor(scaled))
            scaled_ = static_cast<std::int64_t>(scaled);
        raster_ = TRasterTarget::For(painter_);
        if (!raster_) {
            lines_.reserve(kBatch);
            rects_.reserve(kBatch);
        }
    }
    ~TCanvas() { Flush(); }
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    QPainter& Painter() {
        Flush();
        return painter_;
    }
    QPainter& Target() const { return painter_; }
    double Factor() const { return factor_; }
    // Whether a logical point may be handed to the painter.
    bool Drawable(std::int64_t lx, std::int64_t ly) const {
        return lx >= -limit_ && lx <= limit_ && ly >= -limit_ && ly <= limit_;
    }
    // A logical coordinate held just outside the drawable range (for points that are not drawn).
    int Hold(std::int64_t l) const {
        return static_cast<int>(std::clamp<std::int64_t>(l, -limit_ - 1, limit_ + 1));
    }

    // Pixel of a logical point (drawable points only, so the products stay far inside int).
    QPoint Device(std::int64_t lx, std::int64_t ly) const { return QPoint(Map(lx), Map(ly)); }
    int Map(std::int64_t l) const {
        if (scaled_ == 0)
            return static_cast<int>(render_detail::Round(static_cast<double>(l) * factor_));
        // round(l * scaled / 288), halves to even.
        const std::int64_t n = l * scaled_;
        std::int64_t q = n / 288;
        std::int64_t r = n % 288;
        if (r < 0) {
            r += 288;
            --q;
        }
        if (2 * r > 288 || (2 * r == 288 && (q & 1) != 0))
            ++q;
        return static_cast<int>(q);
    }
    // A pen width of `w` logical units in pixels, at least 1.
    int PenWidth(double w) const {
        return static_cast<int>(std::max<std::int64_t>(1, render_detail::Round(w * factor_)));
    }

    // A solid line; lines whose ends fall on the same pixel draw nothing, as a line ends before its
    // last point.
    void Line(QColor color, int width, QPoint a, QPoint b) {
        if (a == b)
            return;
        if (raster_ && width <= 1) {
            Flush();
            raster_->Line(color.rgb(), a, b);
            return;
        }
        if (kind_ != Kind::lines || color != color_ || width != width_) {
            Flush();
            kind_ = Kind::lines;
            color_ = color;
            width_ = width;
        }
        lines_.emplace_back(a, b);
        if (lines_.size() >= kBatch)
            Flush();
    }
    // A filled rectangle from corner to corner, both included.
    void Fill(QColor color, QPoint tl, QPoint br) {
        if (raster_) {
            Flush();
            raster_->Fill(color.rgb(), tl, br);
            return;
        }
        if (kind_ != Kind::rects || color != color_) {
            Flush();
            kind_ = Kind::rects;
            color_ = color;
        }
        rects_.emplace_back(tl, br);
        if (rects_.size() >= kBatch)
            Flush();
    }
    void Flush() {
        if (kind_ == Kind::lines && !lines_.empty()) {
            painter_.setPen(LinePen(color_, width_));
            painter_.drawLines(lines_.data(), static_cast<int>(lines_.size()));
        } else if (kind_ == Kind::rects && !rects_.empty()) {
            painter_.setPen(Qt::NoPen);
            painter_.setBrush(color_);
            painter_.drawRects(rects_.data(), static_cast<int>(rects_.size()));
        }
        lines_.clear();
        rects_.clear();
        kind_ = Kind::none;
    }

    static QPen LinePen(QColor color, int width, Qt::PenStyle style = Qt::SolidLine) {
        if (width <= 1) {
            QPen pen(color, 0, style, Qt::FlatCap, Qt::MiterJoin);
            return pen;
        }
        return QPen(color, width, style, Qt::RoundCap, Qt::RoundJoin);
    }

private:
    static constexpr std::size_t kBatch = 8192;
    enum class Kind { none, lines, rects };
    QPainter& painter_;
    double factor_;
    std::int64_t limit_;
    std::int64_t scaled_ = 0; // factor * 288 when that is whole
    Kind kind_ = Kind::none;
    QColor color_;
    int width_ = 1;
    std::vector<QLine> lines_;
    std::vector<QRect> rects_;
    std::optional<TRasterTarget> raster_; // the image's pixels, when they can be written directly
};

// The state of one RedrawNetwork call.
struct TNetworkRenderer::TPass {
    TCanvas& canvas;
    const TRedrawOptions& options;
    const TRect& rect;
    const TElementFilter& filter;
    bool notAnyNodeRanges;
    bool notAnyLinkRanges;
    bool monochrome;
    bool anyLabels = false;
    bool aborted = false;

    // In an interruptible redraw, lets pending events run before a cell; true once the user
    // asked to stop.
    bool Interrupted() {
        if (options.IsInterruptable && options.ProcessEvents && options.ProcessEvents())
            aborted = true;
        return aborted;
    }
};

} // namespace zan
