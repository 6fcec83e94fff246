#include "render/LabelPainter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

#include "display/Styles.h"
#include "model/Network.h"
#include "render/LabelFonts.h"
#include "render/TextCodec.h"

namespace zan {

namespace {

constexpr int kBucket = 64;                // pixels per side of a collision bucket
constexpr std::size_t kCacheLimit = 50000; // laid-out texts kept between repaints

std::size_t TypeSlot(int type) {
    return static_cast<std::size_t>(type >= 0 && type <= kLastEntityType ? type : 0);
}

QColor FontColor(std::int32_t c) {
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

std::int64_t Round(double v) {
    return static_cast<std::int64_t>(std::nearbyint(v));
}

} // namespace

TNetworkLabelPainter::TNetworkLabelPainter(const TNetwork& net, const TWindowSettings& window)
    : net_(net), window_(window) {}

bool TNetworkLabelPainter::NodeHasLabel(const TNode& node) const {
    return NodeLabelCheck(window_.Labels, node);
}

bool TNetworkLabelPainter::LinkHasLabel(const TLinkValues& link) const {
    return LinkLabelCheck(window_.Labels, link);
}

void TNetworkLabelPainter::BeginLabels(QPainter& painter, const TLabelPass& pass) {
    pass_ = pass;
    composer_.emplace(net_, window_.Labels, pass.widths);
    placed_.clear();
    drawn_ = 0;
    hidden_ = 0;
    const TLabelSettings& l = window_.Labels;
    bool changed = false;
    for (std::size_t slot = 0; slot < fonts_.size(); ++slot) {
        const TLogFont& lf = l.LogFontArray[slot];
        TSlotFont& f = fonts_[slot];
        // Font heights are logical units, so labels grow and shrink with the zoom; a label smaller
        // than a pixel is not drawn.
        const double pixels = std::fabs(static_cast<double>(lf.Height)) * pass.options.factor;
        const int size = pixels >= 1 ? static_cast<int>(std::min(std::nearbyint(pixels), 4000.0)) : 0;
        f.usable = size >= 1;
        f.color = FontColor(l.FontColorArray[slot]);
        if (!(lf == cachedFonts_[slot]) || size != cachedSizes_[slot] || f.font.family().isEmpty()) {
            changed = changed || !(lf == cachedFonts_[slot]) || size != cachedSizes_[slot];
            cachedFonts_[slot] = lf;
            cachedSizes_[slot] = size;
            if (f.usable) {
                f.font = SlotQFont(lf, size);
                const QFontMetrics m(f.font);
                f.ascent = m.ascent();
                f.descent = m.descent();
            }
        }
    }
    if (changed || cache_.size() > kCacheLimit)
        cache_.clear();
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing, true);
}

void TNetworkLabelPainter::EndLabels(QPainter& painter) {
    painter.restore();
    composer_.reset();
    placed_.clear();
}

const TNetworkLabelPainter::TLaidOut& TNetworkLabelPainter::LayOut(const std::string& text, int slot) {
    std::string key;
    key.reserve(text.size() + 1);
    key.push_back(static_cast<char>('0' + slot));
    key += text;
    auto it = cache_.find(key);
    if (it != cache_.end())
        return it->second;
    TLaidOut laid;
    const QString shown = ToQString(text);
    const QFont& font = fonts_[static_cast<std::size_t>(slot)].font;
    laid.text = QStaticText(shown);
    laid.text.setTextFormat(Qt::PlainText);
    laid.text.setPerformanceHint(QStaticText::AggressiveCaching);
    laid.text.prepare(QTransform(), font);
    laid.width = QFontMetrics(font).horizontalAdvance(shown);
    return cache_.emplace(std::move(key), std::move(laid)).first->second;
}

bool TNetworkLabelPainter::Collides(const QRect& r) const {
    for (int by = r.top() / kBucket - (r.top() < 0 ? 1 : 0); by <= r.bottom() / kBucket; ++by) {
        for (int bx = r.left() / kBucket - (r.left() < 0 ? 1 : 0); bx <= r.right() / kBucket; ++bx) {
            const auto it = placed_.find((std::int64_t{by} << 32) ^ static_cast<std::uint32_t>(bx));
            if (it == placed_.end())
                continue;
            for (const QRect& other : it->second)
                if (other.intersects(r))
                    return true;
        }
    }
    return false;
}

void TNetworkLabelPainter::Reserve(const QRect& r) {
    for (int by = r.top() / kBucket - (r.top() < 0 ? 1 : 0); by <= r.bottom() / kBucket; ++by)
        for (int bx = r.left() / kBucket - (r.left() < 0 ? 1 : 0); bx <= r.right() / kBucket; ++bx)
            placed_[(std::int64_t{by} << 32) ^ static_cast<std::uint32_t>(bx)].push_back(r);
}

void TNetworkLabelPainter::DrawNodeLabel(QPainter& painter, const TNode& node, const TLabelSymbol& symbol) {
    if (!composer_ || window_.Dragged == &node)
        return;
    const TLabelSettings& l = window_.Labels;
    const int slot = LabelFontSlot(node.Font, l.NodeLabelFonts[TypeSlot(node.NType)]);
    if (!fonts_[static_cast<std::size_t>(slot)].usable)
        return;
    TLabelLines lines = composer_->Node(node);
    if (lines.Empty())
        return;
    const int placement = LabelPlacement(node.Place, l.NodeLabelPosition);
    std::int64_t d = symbol.size;
    if (symbol.scaled)
        d = (placement == 2 || placement == 5) ? d * 2 : Round(static_cast<double>(d) * 1.41);
    const std::int64_t lx =
        std::int64_t{node.x_cent} + window_.XScroll + node.XOffset - pass_.options.horzbarpos;
    const std::int64_t ly =
        std::int64_t{node.y_cent} + window_.YScroll + node.YOffset - pass_.options.vertbarpos;
    Spill(painter, std::move(lines), lx, ly, 0, slot, d, placement);
}

void TNetworkLabelPainter::DrawLinkLabel(QPainter& painter, const TLinkValues& link,
                                         const TLabelSymbol& symbol) {
    if (!composer_ || link.AEnd == nullptr || link.BEnd == nullptr)
        return;
    // The link being edited (one of its ends dragged) is labelled when the edit ends.
    if (window_.Dragged != nullptr && (window_.Dragged == link.AEnd || window_.Dragged == link.BEnd))
        return;
    const TLabelSettings& l = window_.Labels;
    const int slot = LabelFontSlot(link.Font, l.LinkLabelFonts[TypeSlot(link.LType)]);
    if (!fonts_[static_cast<std::size_t>(slot)].usable)
        return;
    TLabelLines lines = composer_->Link(link);
    if (lines.Empty())
        return;
    const std::int64_t x1 = link.AEnd->x_cent, y1 = link.AEnd->y_cent;
    const std::int64_t x2 = link.BEnd->x_cent, y2 = link.BEnd->y_cent;
    double angle = 0;
    if (l.rotatelinklabels) {
        const TLinkLabelAngle a = LinkLabelAngle(x1, y1, x2, y2, l.firstlabel);
        angle = a.angle;
        if (a.swap && lines.HasSecond())
            std::swap(lines.first, lines.second);
    }
    const std::int64_t mx = Round((static_cast<double>(x1) + static_cast<double>(x2)) / 2);
    const std::int64_t my = Round((static_cast<double>(y1) + static_cast<double>(y2)) / 2);
    const std::int64_t lx = mx + window_.XScroll + link.XOffset - pass_.options.horzbarpos;
    const std::int64_t ly = my + window_.YScroll + link.YOffset - pass_.options.vertbarpos;
    const int placement = LabelPlacement(link.Place, l.LinkLabelPosition);
    Spill(painter, std::move(lines), lx, ly, angle, slot, symbol.size, placement);
}

void TNetworkLabelPainter::Spill(QPainter& painter, TLabelLines lines, std::int64_t lx, std::int64_t ly,
                                 double angle, int slot, std::int64_t symbolSize, int placement) {
    const TRedrawOptions& o = pass_.options;
    const std::int64_t limit = o.drawableLimit;
    if (lx < -limit || lx > limit || ly < -limit || ly > limit)
        return;
    const TLabelSettings& l = window_.Labels;
    const TSlotFont& font = fonts_[static_cast<std::size_t>(slot)];
    const std::int64_t h = std::abs(std::int64_t{l.LogFontArray[static_cast<std::size_t>(slot)].Height});
    const bool two = lines.HasSecond();
    const TLabelLayout layout = LayoutLabel(placement, h, two, symbolSize, window_.NodeExtent, angle);
    const double f = o.factor;
    const TLaidOut* texts[2] = {lines.first.empty() ? nullptr : &LayOut(lines.first, slot),
                                two ? &LayOut(lines.second, slot) : nullptr};
    const std::int64_t offsets[2][2] = {{layout.x1, layout.y1}, {layout.x2, layout.y2}};
    // Each line's baseline start and its box, in pixels of the picture.
    QPointF starts[2];
    QRect boxes[2];
    QRect whole;
    QTransform rotation;
    rotation.rotate(-angle / 10.0);
    for (int k = 0; k < 2; ++k) {
        if (texts[k] == nullptr)
            continue;
        const double px = static_cast<double>(Round(static_cast<double>(lx + offsets[k][0]) * f));
        const double py = static_cast<double>(Round(static_cast<double>(ly + offsets[k][1]) * f));
        const int w = texts[k]->width;
        const int shift = layout.align > 0 ? 0 : layout.align == 0 ? -w / 2 : -w;
        starts[k] = QPointF(px, py);
        const QRect local(shift, -font.ascent, w, font.ascent + font.descent);
        boxes[k] = angle == 0
                       ? local.translated(static_cast<int>(px), static_cast<int>(py))
                       : rotation.mapRect(local).translated(static_cast<int>(px), static_cast<int>(py));
        whole = whole.isNull() ? boxes[k] : whole.united(boxes[k]);
    }
    if (whole.isNull())
        return;
    if (l.HideOverlaps) {
        if (Collides(whole)) {
            ++hidden_;
            return;
        }
        Reserve(whole);
    }
    ++drawn_;
    painter.setFont(font.font);
    painter.setPen(pass_.monochrome ? QColor(Qt::black) : font.color);
    for (int k = 0; k < 2; ++k) {
        if (texts[k] == nullptr)
            continue;
        const int w = texts[k]->width;
        const int shift = layout.align > 0 ? 0 : layout.align == 0 ? -w / 2 : -w;
        // drawStaticText places the text's top-left corner: the baseline lies one ascent lower.
        const QPointF topLeft(shift, -font.ascent);
        if (angle == 0) {
            if (l.LabelOpaque)
                painter.fillRect(boxes[k], pass_.windowColor);
            painter.drawStaticText(starts[k] + topLeft, texts[k]->text);
        } else {
            painter.save();
            painter.translate(starts[k]);
            painter.rotate(-angle / 10.0);
            if (l.LabelOpaque)
                painter.fillRect(QRectF(topLeft, QSizeF(w, font.ascent + font.descent)), pass_.windowColor);
            painter.drawStaticText(topLeft, texts[k]->text);
            painter.restore();
        }
    }
}

} // namespace zan
