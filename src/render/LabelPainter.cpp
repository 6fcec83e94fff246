/*
 * Draws node and link labels during one label pass of the renderer. BeginLabels must come first:
 * it sets up the composer, sizes each font slot for the pass's zoom and builds an empty grid of
 * 64-pixel buckets over the painter's device. DrawNodeLabel and DrawLinkLabel return early outside
 * a pass; inside one they work out an anchor in logical units and hand the composed lines to
 * Spill. Spill turns the anchor into pixels, drops far or hidden labels, reserves the box of each
 * label it draws in the grid and draws through QStaticText cached per slot and text. EndLabels
 * restores the painter and drops the composer and the grid, while fonts and cache stay for the
 * next pass.
 */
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

// Any type outside 0..kLastEntityType uses the entry of slot 0.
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
    const QPaintDevice* device = painter.device();
    // Without a device the area is 1 by 1, so the grid still has one bucket.
    device_ = device != nullptr ? QRect(0, 0, device->width(), device->height()) : QRect(0, 0, 1, 1);
    // The +1 covers the partial bucket at the right and bottom edges: a picture 1000 pixels wide
    // gives 1000/64 = 15, plus 1, so 16 columns covering pixels 0 to 1023.
    columns_ = device_.width() / kBucket + 1;
    rows_ = device_.height() / kBucket + 1;
    placed_.assign(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), {});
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
        // A slot Height of -13 at factor 0.5 gives 6.5, rounded to 6 pixels. At factor 0.05 it
        // gives 0.65, which makes the size 0 and the slot unusable. Sizes are capped at 4000
        // pixels.
        const int size = pixels >= 1 ? static_cast<int>(std::min(std::nearbyint(pixels), 4000.0)) : 0;
        f.usable = size >= 1;
        f.color = FontColor(l.FontColorArray[slot]);
        // A slot's font is rebuilt when its description or pixel size changed, or while its font
        // has no family yet. An unusable slot records the new size but keeps its old QFont.
        if (!(lf == cachedFonts_[slot]) || size != cachedSizes_[slot] || f.font.family().isEmpty()) {
            changed = changed || !(lf == cachedFonts_[slot]) || size != cachedSizes_[slot];
            cachedFonts_[slot] = lf;
            cachedSizes_[slot] = size;
            if (f.usable) {
                f.font = SlotQFont(lf, size);
                const QFontMetrics m(f.font);
                f.ascent = m.ascent();
                f.descent = m.descent();
                // `narrowest` is the smallest advance among the space and the printable ASCII
                // characters. Spill uses it as a lower bound on a line's width.
                f.narrowest = m.horizontalAdvance(QLatin1Char(' '));
                for (char c = '!'; c <= '~'; ++c)
                    f.narrowest = std::min<double>(f.narrowest, m.horizontalAdvance(QLatin1Char(c)));
            }
        }
    }
    std::size_t cached = 0;
    for (const auto& texts : cache_)
        cached += texts.size();
    // After any change of description or size, all slots' caches are emptied, because their texts
    // were laid out with the old fonts. More than 50000 entries in all also empties every slot,
    // which bounds the cache's memory.
    if (changed || cached > kCacheLimit)
        for (auto& texts : cache_)
            texts.clear();
    // This save is matched by the restore in EndLabels.
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing, true);
}

void TNetworkLabelPainter::EndLabels(QPainter& painter) {
    painter.restore();
    composer_.reset();
    placed_.clear();
}

const TNetworkLabelPainter::TLaidOut& TNetworkLabelPainter::LayOut(const std::string& text, int slot) {
    auto& texts = cache_[static_cast<std::size_t>(slot)];
    // The transparent hash and equal_to<> let a string_view find the entry, so a hit builds no key
    // string.
    const auto it = texts.find(std::string_view(text));
    if (it != texts.end())
        return it->second;
    TLaidOut laid;
    const QString shown = ToQString(text);
    const QFont& font = fonts_[static_cast<std::size_t>(slot)].font;
    laid.text = QStaticText(shown);
    laid.text.setTextFormat(Qt::PlainText);
    laid.text.setPerformanceHint(QStaticText::AggressiveCaching);
    // Preparing with the slot's font and an identity transform does the layout now, not at the
    // first draw.
    laid.text.prepare(QTransform(), font);
    laid.width = QFontMetrics(font).horizontalAdvance(shown);
    // The returned reference is kept by Spill; elements of an unordered_map keep their addresses
    // through rehashing, and only the clearing in BeginLabels drops them.
    return texts.emplace(text, std::move(laid)).first->second;
}

QRect TNetworkLabelPainter::Buckets(const QRect& r) const {
    // Integer division truncates toward zero, so coordinates from -63 to 63 fall in bucket 0.
    // Farther ones clamp to the border buckets: a left edge of -100 gives -1, clamped to 0.
    const int left = std::clamp(r.left() / kBucket, 0, columns_ - 1);
    const int right = std::clamp(r.right() / kBucket, 0, columns_ - 1);
    const int top = std::clamp(r.top() / kBucket, 0, rows_ - 1);
    const int bottom = std::clamp(r.bottom() / kBucket, 0, rows_ - 1);
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Only the rectangles stored in the buckets r touches are tested. A rectangle stored in several of
// those buckets may be tested more than once, which does not change the answer.
bool TNetworkLabelPainter::Collides(const QRect& r) const {
    const QRect b = Buckets(r);
    for (int by = b.top(); by <= b.bottom(); ++by)
        for (int bx = b.left(); bx <= b.right(); ++bx)
            for (const QRect& other : placed_[static_cast<std::size_t>(by * columns_ + bx)])
                if (other.intersects(r))
                    return true;
    return false;
}

void TNetworkLabelPainter::Reserve(const QRect& r) {
    const QRect b = Buckets(r);
    for (int by = b.top(); by <= b.bottom(); ++by)
        for (int bx = b.left(); bx <= b.right(); ++bx)
            placed_[static_cast<std::size_t>(by * columns_ + bx)].push_back(r);
}

bool TNetworkLabelPainter::SpotTaken(std::int64_t lx, std::int64_t ly, int slot, std::int64_t symbolSize,
                                     int placement) const {
    // The single line lies where the second line of a two-line label does, so a label whose text
    // is not known yet covers at least one pixel there, as high as its font.
    const TSlotFont& font = fonts_[static_cast<std::size_t>(slot)];
    const std::int64_t h =
        std::abs(std::int64_t{window_.Labels.LogFontArray[static_cast<std::size_t>(slot)].Height});
    // The layout is for a single unrotated line, matching the only case in which DrawLinkLabel
    // asks: rotation off.
    const TLabelLayout layout = LayoutLabel(placement, h, false, symbolSize, window_.NodeExtent, 0);
    const double f = pass_.options.factor;
    const double px = std::nearbyint(static_cast<double>(lx + layout.x1) * f);
    const double py = std::nearbyint(static_cast<double>(ly + layout.y1) * f);
    // A spot this far away counts as free, which leaves Spill's own bounds checks to reject the
    // label.
    if (std::fabs(px) > 1e9 || std::fabs(py) > 1e9)
        return false;
    // For right-aligned text (align < 0) the one-pixel spot sits just left of the anchor, inside
    // the text that would end there.
    const int x = static_cast<int>(px) - (layout.align < 0 ? 1 : 0);
    const QRect spot(x, static_cast<int>(py) - font.ascent, 1, font.ascent + font.descent);
    // A spot outside the picture is never taken.
    return spot.intersects(device_) && Collides(spot);
}

void TNetworkLabelPainter::DrawNodeLabel(QPainter& painter, const TNode& node, const TLabelSymbol& symbol) {
    // The node being dragged is not labelled.
    if (!composer_ || window_.Dragged == &node)
        return;
    const TLabelSettings& l = window_.Labels;
    // The slot comes from LabelFontSlot, given the node's own Font and its type's entry in
    // NodeLabelFonts.
    const int slot = LabelFontSlot(node.Font, l.NodeLabelFonts[TypeSlot(node.NType)]);
    if (!fonts_[static_cast<std::size_t>(slot)].usable)
        return;
    TLabelLines lines = composer_->Node(node);
    if (lines.Empty())
        return;
    const int placement = LabelPlacement(node.Place, l.NodeLabelPosition);
    std::int64_t d = symbol.size;
    // For scaled symbols the distance grows: placements 2 and 5 double it, so size 10 gives 20;
    // the others multiply it by 1.41, so 10 gives Round(14.1) = 14.
    if (symbol.scaled)
        d = (placement == 2 || placement == 5) ? d * 2 : Round(static_cast<double>(d) * 1.41);
    // The anchor is the centre plus the window scroll and the node's offset, minus the scrollbar
    // position, all in logical units. Working in 64 bits keeps sums of 32-bit values from
    // overflowing.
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
    const std::int64_t x1 = link.AEnd->x_cent, y1 = link.AEnd->y_cent;
    const std::int64_t x2 = link.BEnd->x_cent, y2 = link.BEnd->y_cent;
    // The midpoint is worked out in double and rounded: ends at x 3 and 6 give 4.5, rounded to 4.
    const std::int64_t mx = Round((static_cast<double>(x1) + static_cast<double>(x2)) / 2);
    const std::int64_t my = Round((static_cast<double>(y1) + static_cast<double>(y2)) / 2);
    const std::int64_t lx = mx + window_.XScroll + link.XOffset - pass_.options.horzbarpos;
    const std::int64_t ly = my + window_.YScroll + link.YOffset - pass_.options.vertbarpos;
    const int placement = LabelPlacement(link.Place, l.LinkLabelPosition);
    // This cheap test runs before the text is composed, so a label whose start spot is taken costs
    // no composing. It is only used without rotation, since SpotTaken assumes an unrotated line.
    if (l.HideOverlaps && !l.rotatelinklabels && SpotTaken(lx, ly, slot, symbol.size, placement)) {
        ++hidden_;
        return;
    }
    TLabelLines lines = composer_->Link(link);
    if (lines.Empty())
        return;
    double angle = 0;
    if (l.rotatelinklabels) {
        const TLinkLabelAngle a = LinkLabelAngle(x1, y1, x2, y2, l.firstlabel);
        angle = a.angle;
        // Lines are swapped only when LinkLabelAngle asks for it and there is a second line.
        if (a.swap && lines.HasSecond())
            std::swap(lines.first, lines.second);
    }
    Spill(painter, lines, lx, ly, angle, slot, symbol.size, placement);
}

void TNetworkLabelPainter::Spill(QPainter& painter, const TLabelLines& lines, std::int64_t lx,
                                 std::int64_t ly, double angle, int slot, std::int64_t symbolSize,
                                 int placement) {
    const TRedrawOptions& o = pass_.options;
    const std::int64_t limit = o.drawableLimit;
    // An anchor beyond drawableLimit on either axis is dropped.
    if (lx < -limit || lx > limit || ly < -limit || ly > limit)
        return;
    const TLabelSettings& l = window_.Labels;
    const TSlotFont& font = fonts_[static_cast<std::size_t>(slot)];
    const std::int64_t h = std::abs(std::int64_t{l.LogFontArray[static_cast<std::size_t>(slot)].Height});
    const bool two = lines.HasSecond();
    const TLabelLayout layout = LayoutLabel(placement, h, two, symbolSize, window_.NodeExtent, angle);
    const double f = o.factor;
    const std::int64_t offsets[2][2] = {{layout.x1, layout.y1}, {layout.x2, layout.y2}};
    const std::string* line[2] = {&lines.first, &lines.second};
    // Fonts and offsets from a file may put a line millions of pixels away: such a label is far
    // outside any picture, and its coordinates would not fit the painter's integers.
    for (const auto& offset : offsets) {
        const double px = static_cast<double>(lx + offset[0]) * f;
        const double py = static_cast<double>(ly + offset[1]) * f;
        // The test is written as !(x < 1e7) so that a NaN is rejected too.
        if (!(std::fabs(px) < 1e7 && std::fabs(py) < 1e7))
            return;
    }
    // The quick estimate is only used for unrotated labels; rotated ones are tested with their
    // full box further down.
    if (l.HideOverlaps && angle == 0) {
        // Most labels of a crowded picture give way: a box no wider than the narrowest characters
        // allow (with room for kerning) that collides already settles it before any layout.
        QRect least;
        for (int k = 0; k < 2; ++k) {
            if (line[k]->empty())
                continue;
            // The estimate is the byte count of the line times the narrowest advance times 0.8: 10
            // bytes with a narrowest advance of 3 pixels give 24 pixels.
            const int w = static_cast<int>(static_cast<double>(line[k]->size()) * font.narrowest * 0.8);
            // align > 0 starts the text at the anchor, 0 centres it and < 0 ends it there; a
            // 24-pixel centred line shifts by -12.
            const int shift = layout.align > 0 ? 0 : layout.align == 0 ? -w / 2 : -w;
            const double px = static_cast<double>(Round(static_cast<double>(lx + offsets[k][0]) * f));
            const double py = static_cast<double>(Round(static_cast<double>(ly + offsets[k][1]) * f));
            const QRect box(static_cast<int>(px) + shift, static_cast<int>(py) - font.ascent, std::max(w, 1),
                            font.ascent + font.descent);
            least = least.isNull() ? box : least.united(box);
        }
        // A hit here hides the label before any of its text is laid out.
        if (!least.isNull() && least.intersects(device_) && Collides(least)) {
            ++hidden_;
            return;
        }
    }
    // A line gets laid-out text only when it is not empty, or, for the second line, when HasSecond
    // says it is there.
    const TLaidOut* texts[2] = {lines.first.empty() ? nullptr : &LayOut(lines.first, slot),
                                two ? &LayOut(lines.second, slot) : nullptr};
    // Each line's baseline start and its box, in pixels of the picture.
    QPointF starts[2];
    QRect boxes[2];
    QRect whole;
    QTransform rotation;
    // The angle holds tenths of a degree and is negated for Qt: 450 becomes rotate(-45).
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
        // A rotated line's box is the axis-aligned bound mapRect gives for the turned local box,
        // so collisions of rotated labels are tested against that bound.
        boxes[k] = angle == 0
                       ? local.translated(static_cast<int>(px), static_cast<int>(py))
                       : rotation.mapRect(local).translated(static_cast<int>(px), static_cast<int>(py));
        whole = whole.isNull() ? boxes[k] : whole.united(boxes[k]);
    }
    // A label with no lines, or whose box misses the picture, is neither drawn nor reserved.
    if (whole.isNull() || !whole.intersects(device_))
        return;
    // The collision test and the reservation both use the box of the whole label, rotated labels
    // included.
    if (l.HideOverlaps) {
        if (Collides(whole)) {
            ++hidden_;
            return;
        }
        Reserve(whole);
    }
    ++drawn_;
    painter.setFont(font.font);
    // A monochrome pass draws every label in black, whatever the slot's colour.
    painter.setPen(pass_.monochrome ? QColor(Qt::black) : font.color);
    for (int k = 0; k < 2; ++k) {
        if (texts[k] == nullptr)
            continue;
        const int w = texts[k]->width;
        const int shift = layout.align > 0 ? 0 : layout.align == 0 ? -w / 2 : -w;
        // drawStaticText places the text's top-left corner: the baseline lies one ascent lower.
        const QPointF topLeft(shift, -font.ascent);
        if (angle == 0) {
            // An opaque label first fills its box with the window colour and then draws the text
            // on it.
            if (l.LabelOpaque)
                painter.fillRect(boxes[k], pass_.windowColor);
            painter.drawStaticText(starts[k] + topLeft, texts[k]->text);
        } else {
            // The painter is translated to the baseline start and then rotated, so the fill and
            // the text turn around that point. The save/restore pair keeps the pass's transform
            // for the next line.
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
