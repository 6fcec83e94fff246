/*
 * Draws a network with a QPainter for one redraw rectangle given in logical units. RedrawNetwork
 * builds a TCanvas and a width evaluator for the call, then runs fixed passes in order: underlay
 * and backgrounds, polygons (first or last by PolygonLayerIsFirst), links, nodes, the picked shape
 * point, a label pass over links and nodes, the description, the legends and the desire lines. The
 * first link and node passes record which links, nodes and cells have labels, and the label passes
 * read those flags. Culling walks only the hash cells touched before the redraw, growing each
 * element's rectangle by how far its symbol or label may reach; pen plots skip the rectangle
 * tests. The symbol functions also work outside a redraw by making their own canvas for the
 * painter.
 */
#include "render/Renderer.h"

#include <QBrush>
#include <QPen>
#include <QPolygon>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "display/TripTable.h"
#include "geometry/Viewport.h"
#include "model/HashTable.h"
#include "model/Network.h"
#include "model/NetworkElements.h"
#include "model/WindowSettings.h"
#include "render/BitmapStore.h"
#include "render/RasterTarget.h"
#include "render/RenderCanvas.h"
#include "render/BackgroundPictures.h"
#include "schema/RangeFilter.h"

namespace zan {

namespace {

QColor ToQColor(TColor24 c) {
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

// Nearest integer, halves to even (the default rounding mode).
std::int64_t Round(double v) {
    return static_cast<std::int64_t>(std::nearbyint(v));
}

bool Meets(std::int64_t l, std::int64_t t, std::int64_t r, std::int64_t b, const TRect& rect) {
    return !rect.IsEmpty() && l <= rect.right && r >= rect.left && t <= rect.bottom && b >= rect.top;
}

// Colour 0 and the three highlight colours draw a bitmap as a silhouette in that colour, and they
// draw a pie node as a plain disc.
bool IsHighlight(int colorIndex) {
    return colorIndex == 0 || colorIndex == kActiveCornerColor || colorIndex == kMultipleColor ||
           colorIndex == kPickColor;
}

// How far a node's symbol may reach from its point, in logical units. A plain symbol reaches the
// node extent, or 10 for the circles of the circle, dot and pie styles. No symbol is larger than
// NodeWorstSize (the largest radius, half-size or bitmap side the window's styles and widths give)
// plus the outline's pen: 1, or for the circle style a pen of an eighth of the radius plus 1.
// Culling by less would leave the part of a large symbol that reaches into a partial repaint
// undrawn whenever its point lies outside.
std::int64_t NodeSymbolReach(const TWindowSettings& w) {
    const TGlobalShape gs = w.wd.GlobalShape;
    const bool circles =
        gs == TGlobalShape::circle || gs == TGlobalShape::dot || gs == TGlobalShape::piegraph;
    const std::int64_t plain = circles ? 10 : w.NodeExtent;
    // For example, the circle style with NodeWorstSize 40 and NodeExtent 5 gives plain 10, pen 40
    // / 16 + 2 = 4 and a reach of 44.
    const std::int64_t worst = std::max<std::int64_t>(w.NodeWorstSize, w.NodeExtent);
    const std::int64_t pen = gs == TGlobalShape::circle ? worst / 16 + 2 : 1;
    return std::max(plain, worst + pen);
}

// How far a link's drawing may reach beyond its rectangle (which holds A, B and the shape points),
// in logical units. The crosses on its shape points reach the node extent. A link of width w draws
// two bands up to w + 1 off its centre line, or an arrow head whose back corners lie up to
// (w + 3) x 1.42 away on each axis, outlined with a pen of width w; 2w + 6 covers them all. The
// widest link is LinkWorstSize, and at least 10: widths up to 10 are not counted there.
std::int64_t LinkSymbolReach(const TWindowSettings& w) {
    // For example, LinkWorstSize 4 counts as 10, giving 2 x 10 + 6 = 26; with NodeExtent 30 the
    // reach is 31.
    const std::int64_t widest = std::max<std::int64_t>(w.LinkWorstSize, 10);
    return std::max<std::int64_t>(std::int64_t{w.NodeExtent} + 1, 2 * widest + 6);
}

// How far a polygon's border may reach beyond its rectangle, in logical units: half the widest pen
// of the polygon styles, and at least 3.
std::int64_t PolygonBorderReach(const TWindowSettings& w) {
    // For example, a widest pen of 9 gives 9 / 2 + 1 = 5, and pens up to 3 give 3.
    std::int64_t pen = 1;
    for (const TPolygonStyle& style : w.Display.polygonstyles)
        pen = std::max<std::int64_t>(pen, style.penwidth);
    return std::max<std::int64_t>(3, pen / 2 + 1);
}

} // namespace

TNetworkRenderer::TNetworkRenderer(TNetwork& net, TWindowSettings& window, const TBitmapStore& bitmaps,
                                   QColor windowColor)
    : net_(net), window_(window), bitmaps_(bitmaps) {
    // The standard colour table is built from the window's background colour, and its entry 0
    // serves as the background in symbols and polygons.
    SetWindowColor(windowColor);
}

TNetworkRenderer::~TNetworkRenderer() = default;

void TNetworkRenderer::SetWindowColor(QColor color) {
    standard_ = StandardColors(RGB24(color.red(), color.green(), color.blue()));
}

QColor TNetworkRenderer::ColorOf(int colorIndex) const {
    // The index is resolved through the window's settings and the standard table.
    return ToQColor(ResolveColor(window_, standard_, colorIndex));
}

// ---------------------------------------------------------------------------------------------
// Whole pictures

bool TNetworkRenderer::RedrawNetwork(QPainter& painter, const TRect& rect, const TRedrawOptions& options) {
    // The canvas lives only for this call. canvas_ lets the symbol functions drawing on this same
    // painter share its batches, and it is cleared before the canvas is destroyed.
    TCanvas canvas(painter, options);
    canvas_ = &canvas;
    // A new width evaluator is built for each redraw, so the widths follow the network's current
    // values.
    widths_ = std::make_unique<TWidthEvaluator>(net_, window_);
    const TRangeFilter filter(net_, window_);
    // Monochrome applies only to pen plots; on screen, the colours stay.
    TPass pass{canvas,
               options,
               rect,
               filter,
               filter.NotAnyNodeRanges,
               filter.NotAnyLinkRanges,
               options.IsPenPlot && window_.Display.Monochrome};

    // drawing_ is true only while the passes run.
    drawing_ = true;
    DrawUnderlayAndBackgrounds(pass);
    // The polygons go under the links and nodes when their layer is first, and over them otherwise
    // (the second PolygonPass call below).
    if (window_.Display.PolygonLayerIsFirst && net_.Hash.HasPolygons)
        PolygonPass(pass);
    // Once a pass is interrupted, every later pass is skipped and the function returns false.
    if (!pass.aborted)
        LinkPass(pass, false);
    if (!pass.aborted && window_.wd.GlobalShape != TGlobalShape::nodraw)
        NodePass(pass, false);
    if (!pass.aborted)
        PickedShapePoint(pass);
    if (!pass.aborted && !window_.Display.PolygonLayerIsFirst && net_.Hash.HasPolygons)
        PolygonPass(pass);
    drewLabels_ = false;
    // The label passes run only when the first passes found a label and a label drawer is set.
    if (!pass.aborted && pass.anyLabels && labels_ != nullptr) {
        TLabelPass labelPass;
        labelPass.options = options;
        labelPass.widths = widths_.get();
        labelPass.windowColor = ToQColor(standard_[0]);
        labelPass.monochrome = pass.monochrome;
        // Painter() flushes the pending lines and rectangles, so the labels go on top of them.
        QPainter& target = canvas.Painter();
        labels_->BeginLabels(target, labelPass);
        LinkPass(pass, true);
        if (!pass.aborted)
            NodePass(pass, true);
        labels_->EndLabels(target);
        drewLabels_ = true;
    }
    if (!pass.aborted) {
        DrawDescription(pass);
        DrawLegendBox(pass, true);
        DrawLegendBox(pass, false);
    }
    // The desire lines reach the same canvas through canvas_, because the painter is the same.
    if (!pass.aborted && window_.Display.ShowDesireLines)
        DrawDesireLines(painter, options);
    // Flushed before canvas_ is cleared, so that nothing batched is drawn after the redraw's state
    // is gone.
    canvas.Flush();
    canvas_ = nullptr;
    drawing_ = false;
    return !pass.aborted;
}

void TNetworkRenderer::Paint(QPainter& painter, const QRect& clip) {
    // While a plot is drawn with this window's settings, screen paints draw nothing.
    if (window_.Plotting)
        return;
    UpdateBarPositions(window_);
    TRedrawOptions options;
    options.factor = window_.ViewportFactor();
    options.horzbarpos = window_.horzbarpos;
    options.vertbarpos = window_.vertbarpos;
    // The paint's clip in pixels becomes the plane area it shows; its cells are touched because
    // the passes walk only touched cells.
    const TRect rect = VisiblePlaneArea(window_, TRect{clip.left(), clip.top(), clip.right(), clip.bottom()});
    net_.Hash.Touch(rect, false, window_);
    painter.save();
    RedrawNetwork(painter, rect, options);
    painter.restore();
}

TRedrawOptions TNetworkRenderer::FitOptions(QSize size) const {
    TRedrawOptions options;
    options.IsPenPlot = false;
    // The sketch pad's size in plane units: the extents plus 10 on each side.
    const std::int64_t w = std::int64_t{window_.XMax} - window_.XMin + 20;
    const std::int64_t h = std::int64_t{window_.YMax} - window_.YMin + 20;
    // Empty extents or an empty size give factor 1 with the default offsets.
    if (w <= 0 || h <= 0 || size.width() <= 0 || size.height() <= 0) {
        options.factor = 1.0;
        return options;
    }
    // The smaller ratio fits both axes. For example, a pad of 2000 x 1000 into 800 x 600 gives
    // min(0.4, 0.6) = 0.4.
    options.factor = std::min(static_cast<double>(size.width()) / static_cast<double>(w),
                              static_cast<double>(size.height()) / static_cast<double>(h));
    // The sketch pad starts 10 units before the extents; logical 0 is XMin - 10, so no scrolling.
    options.horzbarpos = 0;
    options.vertbarpos = 0;
    // The whole sketch pad is in the picture, however far its logical units reach.
    options.drawableLimit = std::int64_t{1} << 30;
    return options;
}

// ---------------------------------------------------------------------------------------------
// Passes

void TNetworkRenderer::PolygonPass(TPass& pass) {
    const TRedrawOptions& o = pass.options;
    // XScroll and YScroll move plane coordinates into logical ones, hence their subtraction when
    // cells are looked up in the plane.
    const std::int64_t dx = window_.XScroll;
    const std::int64_t dy = window_.YScroll;
    const std::int64_t g = PolygonBorderReach(window_);
    // A pen plot takes every cell, because the polygons are drawn whole whatever the rectangle.
    if (o.IsPenPlot) {
        cells_.assign(net_.Hash.begin(), net_.Hash.end());
    } else {
        net_.Hash.CellsNear(std::int64_t{pass.rect.left} - dx - g, std::int64_t{pass.rect.top} - dy - g,
                            std::int64_t{pass.rect.right} - dx + g, std::int64_t{pass.rect.bottom} - dy + g,
                            cells_);
    }
    for (THashEntry* cell : cells_) {
        if (!cell->HasPolygons)
            continue;
        const TRect& c = cell->compositerectangle;
        // A cell is skipped when its composite rectangle, grown by the border reach, misses the
        // redraw rectangle.
        if (!o.IsPenPlot && (c.IsEmpty() || !Meets(c.left + dx - g, c.top + dy - g, c.right + dx + g,
                                                   c.bottom + dy + g, pass.rect)))
            continue;
        // The interruption is checked once per cell that has polygons, before any of its polygons
        // is drawn.
        if (pass.Interrupted())
            return;
        for (TNetworkPoint* p : cell->NodeList) {
            const TNode* n = p->AsNode();
            // An owner needs at least two polygon points, to be drawn, and to be on a valid layer.
            if (n == nullptr || !n->IsDrawnN || n->MyPolygonList.Count() < 2 || !n->ValidLayer(window_))
                continue;
            if (!pass.notAnyNodeRanges && !pass.filter.PassesNode(*n))
                continue;
            const TRect& r = n->PolygonRectangle;
            if (!o.IsPenPlot && (r.IsEmpty() || !Meets(r.left + dx - g, r.top + dy - g, r.right + dx + g,
                                                       r.bottom + dy + g, pass.rect)))
                continue;
            // The painter is the canvas's, so drawpolygon reuses the redraw's canvas.
            drawpolygon(pass.canvas.Target(), o, *n, true, true);
        }
    }
}

void TNetworkRenderer::LinkPass(TPass& pass, bool labelPass) {
    const TRedrawOptions& o = pass.options;
    const TWindowSettings& w = window_;
    const std::int64_t dx = w.XScroll;
    const std::int64_t dy = w.YScroll;
    // How far a link's symbol or label may reach beyond its rectangle.
    const std::int64_t grow = w.BigLinks ? w.LinkWorstSize : 0;
    const std::int64_t reach = LinkSymbolReach(w);
    // Each side takes the larger of the symbol reach and the label's offset on that side, so a
    // label that reaches into the rectangle keeps its link in the pass.
    const std::int64_t gl = std::max<std::int64_t>(reach, std::int64_t{w.linklabelxleft} + grow);
    const std::int64_t gr = std::max<std::int64_t>(reach, std::int64_t{w.linklabelxright} + grow);
    const std::int64_t gt = std::max<std::int64_t>(reach, std::int64_t{w.linklabelytop} + grow);
    const std::int64_t gb = std::max<std::int64_t>(reach, std::int64_t{w.linklabelybot} + grow);
    const std::int64_t symbolReach = std::max(reach, grow);
    const auto& types = net_.LinkDef;
    for (THashEntry* cell : net_.Hash.TouchedCells()) {
        // The first pass clears each touched cell's label flag. Links with labels set it below,
        // and the node pass sets it for nodes without clearing it.
        if (!labelPass)
            cell->HasLabels = false;
        // Cells no link touches are skipped, and in the label pass so are cells with no label
        // recorded.
        if (!cell->LinkTouch || (labelPass && !cell->HasLabels))
            continue;
        if (pass.Interrupted())
            return;
        for (TNetworkPoint* p : cell->NodeList) {
            TNode* n = p->AsNode();
            if (n == nullptr)
                continue;
            for (TLink* half : n->LinkList) {
                // Only halves at the A end are handled.
                if (!half->IsAEnd())
                    continue;
                TLinkValues& link = *half->LinkData;
                // The label pass draws only links the first pass flagged as having a label.
                if (!link.IsDrawnL || (labelPass && !link.HasALabel))
                    continue;
                // Whether the link (grown by what its symbol and label may reach) meets the
                // rectangle; tested first as it is the cheapest way to skip a link.
                const TRect& r = link.LinkRect;
                // The cheapest test comes first. Pen plots keep every link.
                const bool meets =
                    o.IsPenPlot || (!r.IsEmpty() && Meets(r.left + dx - gl, r.top + dy - gt,
                                                          r.right + dx + gr, r.bottom + dy + gb, pass.rect));
                if (!meets || !link.AEnd->ValidLayer(w) || !link.BEnd->ValidLayer(w))
                    continue;
                // A link that only its label brings near the rectangle is not drawn itself.
                const bool symbolMeets =
                    o.IsPenPlot || labelPass ||
                    Meets(r.left + dx - symbolReach, r.top + dy - symbolReach, r.right + dx + symbolReach,
                          r.bottom + dy + symbolReach, pass.rect);
                if (pass.notAnyLinkRanges || pass.filter.PassesLink(link)) {
                    const TLinkShape shape = widths_->linkshape(link);
                    // A bitmap override replaces the code unless the width mode shows no link
                    // bitmaps. Under the no-width mode it is shifted by 10, because there bitmaps
                    // are codes 11 to 250. For example, override 3 becomes 13, which LinkBitmapOf
                    // maps back to bitmap 3.
                    int code = shape.code;
                    if (link.BitmapOverride != 0 && (w.wd.linkwidthstatus != TWidthStatus::widthh ||
                                                     w.wd.showaend == TAEndDotShape::linkbitmap))
                        code = link.BitmapOverride + (w.wd.linkwidthstatus == TWidthStatus::nonee ? 10 : 0);
                    if (!labelPass) {
                        // A link of colour 0 is not drawn, but its label is.
                        if (shape.color > 0 && symbolMeets) {
                            // A monochrome plot draws every link in colour 1.
                            const int color = pass.monochrome ? 1 : shape.color;
                            const bool hasArrow = types.TypeOf(link.LType).hasarrow;
                            DrawLinkSymbol(pass.canvas.Target(), o, link.AEnd->x_cent, link.AEnd->y_cent,
                                           link.BEnd->x_cent, link.BEnd->y_cent, color, code,
                                           shape.secondwidth, true, true, true, &link, hasArrow);
                        }
                        // The label flag is computed again on every first pass, so a changed label
                        // setting shows at the next redraw.
                        link.HasALabel = labels_ != nullptr && labels_->LinkHasLabel(link);
                        if (link.HasALabel) {
                            cell->HasLabels = true;
                            pass.anyLabels = true;
                        }
                    } else {
                        // The label sits beside the line the link is drawn with: its width, or the
                        // width of its bitmap.
                        const int bitmap = LinkBitmapOf(code);
                        TLabelSymbol symbol;
                        symbol.size = bitmap != 0 ? bitmaps_.Size(TBitmapFamily::link, bitmap)->width
                                                  : std::max(code, 0);
                        labels_->DrawLinkLabel(pass.canvas.Painter(), link, symbol);
                    }
                } else if (!labelPass && w.Display.GhostDrawLinks) {
                    // Logical coordinates: plane coordinates plus the scroll, minus the bar
                    // positions.
                    const std::int64_t ax = link.AEnd->x_cent + dx - o.horzbarpos;
                    const std::int64_t ay = link.AEnd->y_cent + dy - o.vertbarpos;
                    const std::int64_t bx = link.BEnd->x_cent + dx - o.horzbarpos;
                    const std::int64_t by = link.BEnd->y_cent + dy - o.vertbarpos;
                    // The ghost line is drawn only when both of its ends are drawable.
                    if (pass.canvas.Drawable(ax, ay) && pass.canvas.Drawable(bx, by)) {
                        const QColor ghost = ToQColor(
                            standard_[static_cast<std::size_t>(CheckedColorIndex(w.Display.GhostColor))]);
                        pass.canvas.Line(ghost, 1, pass.canvas.Device(ax, ay), pass.canvas.Device(bx, by));
                    }
                }
            }
        }
    }
}

void TNetworkRenderer::NodePass(TPass& pass, bool labelPass) {
    const TRedrawOptions& o = pass.options;
    const TWindowSettings& w = window_;
    const std::int64_t dx = w.XScroll;
    const std::int64_t dy = w.YScroll;
    // A node is drawn when its symbol or its label may reach into the rectangle.
    const std::int64_t reach = NodeSymbolReach(w);
    // Coincident nodes are found by comparing each drawn node with the node drawn just before it
    // in the walk. Only the later one of two nodes at the same point takes the multiple colour.
    bool havePrevious = false;
    std::int32_t px = 0, py = 0;
    for (THashEntry* cell : net_.Hash.TouchedCells()) {
        if (!cell->NodeTouch || (labelPass && !cell->HasLabels))
            continue;
        if (pass.Interrupted())
            return;
        for (TNetworkPoint* p : cell->NodeList) {
            TNode* n = p->AsNode();
            if (n == nullptr || !n->IsDrawnN || !n->ValidLayer(w))
                continue;
            if (labelPass && !n->HasALabel)
                continue;
            if (!pass.notAnyNodeRanges && !pass.filter.PassesNode(*n))
                continue;
            const std::int64_t x = n->x_cent + dx;
            const std::int64_t y = n->y_cent + dy;
            // A node that only its label brings near the rectangle is not drawn itself.
            const bool symbolMeets =
                o.IsPenPlot || Meets(x - reach, y - reach, x + reach, y + reach, pass.rect);
            bool meets = o.IsPenPlot;
            if (!meets) {
                // A type number beyond kLastEntityType uses the label settings of slot 0.
                const std::size_t t = n->NType <= kLastEntityType ? n->NType : 0;
                if (w.Labels.NodeLabelsThere[t] && labels_ != nullptr) {
                    // Each label offset counts only where it is larger than the symbol's reach.
                    const std::int64_t l = std::max<std::int64_t>(w.nodelabelxleft, reach);
                    const std::int64_t r = std::max<std::int64_t>(w.nodelabelxright, reach);
                    const std::int64_t tp = std::max<std::int64_t>(w.nodelabelytop, reach);
                    const std::int64_t b = std::max<std::int64_t>(w.nodelabelybot, reach);
                    meets = Meets(x - l, y - tp, x + r, y + b, pass.rect);
                } else {
                    meets = Meets(x - reach, y - reach, x + reach, y + reach, pass.rect);
                }
            }
            if (!meets)
                continue;
            if (!labelPass) {
                const bool multiple = havePrevious && px == n->x_cent && py == n->y_cent;
                // A node kept only for its label still updates the coincidence check and its label
                // flag.
                if (symbolMeets)
                    drawthenode(pass.canvas.Target(), o, *n, multiple, pass.monochrome);
                havePrevious = true;
                px = n->x_cent;
                py = n->y_cent;
                // The label flag is recomputed here, so the label pass sees the current label
                // settings.
                n->HasALabel = labels_ != nullptr && labels_->NodeHasLabel(*n);
                if (n->HasALabel) {
                    cell->HasLabels = true;
                    pass.anyLabels = true;
                }
            } else {
                // Painter() flushes any pending batch first, so each label is drawn over the
                // symbols.
                labels_->DrawNodeLabel(pass.canvas.Painter(), *n, NodeLabelSymbol(*n));
            }
        }
    }
}

int TNetworkRenderer::LinkBitmapOf(int code) const {
    const TWidthStatus lstat = window_.wd.linkwidthstatus;
    // In width mode with link bitmaps, the code is the bitmap number (1 to kBitmapNumbers). In the
    // no-width mode, codes 11 to 250 stand for bitmap code - 10: code 15 gives bitmap 5 when it
    // exists. Otherwise the result is 0, meaning no bitmap.
    if (window_.wd.showaend == TAEndDotShape::linkbitmap && lstat == TWidthStatus::widthh && code >= 1 &&
        code <= kBitmapNumbers && bitmaps_.Exists(TBitmapFamily::link, code))
        return code;
    if (lstat == TWidthStatus::nonee && code >= 11 && code <= 250 &&
        bitmaps_.Exists(TBitmapFamily::link, code - 10))
        return code - 10;
    return 0;
}

TLabelSymbol TNetworkRenderer::NodeLabelSymbol(const TNode& node) const {
    TLabelSymbol symbol;
    const TGlobalShape gs = window_.wd.GlobalShape;
    // The circle styles give the symbol's radius code, marked as scaled. An entity bitmap in width
    // mode gives the height of bitmap code - 10 for codes above 10. Any other style leaves a size
    // of 0.
    if (gs == TGlobalShape::circle || gs == TGlobalShape::dot || gs == TGlobalShape::piegraph) {
        symbol.size = std::max(widths_->finalnodeshape(node).code, 0);
        symbol.scaled = true;
    } else if (gs == TGlobalShape::entity && window_.wd.nodewidthstatus == TWidthStatus::widthh) {
        const int code = widths_->finalnodeshape(node).code;
        if (const auto size = bitmaps_.Size(TBitmapFamily::node, code - 10); code > 10 && size)
            symbol.size = size->height;
    }
    return symbol;
}

void TNetworkRenderer::PickedShapePoint(TPass& pass) {
    // The link pass draws shape points in their link's colour (or not at all under colour 0): the
    // picked one is drawn again on top, in the pick colour, like a picked node.
    const TShapePoint* sp = window_.LastSp;
    // The picked shape point is drawn only on screen, and only when its link passes the same tests
    // as in the link pass.
    if (!pass.options.OnScreen() || sp == nullptr || !sp->IsDrawnN || sp->MyLink == nullptr)
        return;
    const TLinkValues& link = *sp->MyLink;
    if (!link.IsDrawnL || !link.AEnd->ValidLayer(window_) || !link.BEnd->ValidLayer(window_))
        return;
    if (!pass.notAnyLinkRanges && !pass.filter.PassesLink(link))
        return;
    const std::int64_t x = std::int64_t{sp->x_cent} + window_.XScroll;
    const std::int64_t y = std::int64_t{sp->y_cent} + window_.YScroll;
    // The cross reaches NodeExtent from its point, plus 1 for the pen.
    const std::int64_t reach = std::int64_t{window_.NodeExtent} + 1;
    if (Meets(x - reach, y - reach, x + reach, y + reach, pass.rect))
        drawthenode(pass.canvas.Target(), pass.options, *sp, false, pass.monochrome);
}

// ---------------------------------------------------------------------------------------------
// Nodes

void TNetworkRenderer::drawthenode(QPainter& painter, const TRedrawOptions& options,
                                   const TNetworkPoint& point, bool multiple, bool monochrome) {
    // Outside a redraw there is no canvas, so a new width evaluator is made on each call.
    if (canvas_ == nullptr || !widths_)
        widths_ = std::make_unique<TWidthEvaluator>(net_, window_);
    int code = 0;
    int color = 0;
    TSliceValues slices{};
    const TNode* node = point.AsNode();
    // A shape point is drawn as cross 251 in its link's colour.
    if (const TShapePoint* sp = point.AsShapePoint()) {
        if (sp->MyLink == nullptr)
            return;
        color = widths_->linkshape(*sp->MyLink).color;
        code = 251;
    } else {
        const TFinalNodeShape s = widths_->finalnodeshape(*node);
        code = s.code;
        color = s.color;
        slices = s.slices;
    }
    // The highlights come first: a picked, coincident or active point shows even when its own
    // colour is 0 (not drawn), and so does every point of a monochrome plot.
    if (options.OnScreen() && (&point == window_.LastNode || &point == window_.LastSp))
        color = kPickColor;
    if (multiple)
        color = kMultipleColor;
    if (monochrome)
        color = 1;
    if (point.IsActivePolygonCorner)
        color = kActiveCornerColor;
    // Colour 0 or less means the point is not drawn.
    if (color <= 0)
        return;
    if (node == nullptr) {
        DrawNodeSymbol(painter, options, point.x_cent, point.y_cent, color, 251, window_.NodeExtent, true,
                       true, true, true, nullptr, nullptr);
        return;
    }
    // Under the entity style, a node's bitmap override replaces its code, shifted by 10 under the
    // no-width mode as for links.
    if (node->BitmapOverride != 0 && window_.wd.GlobalShape == TGlobalShape::entity)
        code = node->BitmapOverride + (window_.wd.nodewidthstatus == TWidthStatus::nonee ? 10 : 0);
    DrawNodeSymbol(painter, options, node->x_cent, node->y_cent, color, code, window_.NodeExtent, true, true,
                   true, false, node, &slices);
}

TExtent TNetworkRenderer::DrawNodeSymbol(QPainter& painter, const TRedrawOptions& o, std::int32_t x,
                                         std::int32_t y, int colorIndex, int code, int halfSize,
                                         bool addOffsets, bool subtractScroll, bool draw, bool forceEntity,
                                         const TNode* node, const TSliceValues* slices) {
    // A canvas for another painter, or a call outside a redraw, gets a local canvas that flushes
    // when the function returns.
    std::optional<TCanvas> local;
    TCanvas& canvas =
        canvas_ != nullptr && &canvas_->Target() == &painter ? *canvas_ : local.emplace(painter, o);
    const TWindowSettings& w = window_;
    const TGlobalShape gs = w.wd.GlobalShape;
    const TWidthStatus nstat = w.wd.nodewidthstatus;
    const QColor color = ColorOf(colorIndex);
    // The offsets are optional, so callers can pass points already in window or logical units.
    const std::int64_t lx =
        std::int64_t{x} + (addOffsets ? w.XScroll : 0) - (subtractScroll ? o.horzbarpos : 0);
    const std::int64_t ly =
        std::int64_t{y} + (addOffsets ? w.YScroll : 0) - (subtractScroll ? o.vertbarpos : 0);
    // An undrawable point still gets its extent computed; only the drawing is skipped.
    draw = draw && canvas.Drawable(lx, ly);
    const std::int64_t u = halfSize;
    TExtent extent;

    // A numbered bitmap in place of the symbol.
    int bitmap = 0;
    // In width mode, entity codes 1 to 250 are bitmaps when one exists; in the no-width mode,
    // codes 11 to 250 stand for bitmap code - 10. The circle styles in the no-width mode take 10
    // off the code, which then serves as the radius.
    if (gs == TGlobalShape::entity || forceEntity) {
        if (nstat == TWidthStatus::widthh && code >= 1 && code <= 250 &&
            bitmaps_.Exists(TBitmapFamily::node, code))
            bitmap = code;
        else if (nstat == TWidthStatus::nonee && code >= 11 && code <= 250 &&
                 bitmaps_.Exists(TBitmapFamily::node, code - 10))
            bitmap = code - 10;
    } else if ((gs == TGlobalShape::circle || gs == TGlobalShape::dot || gs == TGlobalShape::piegraph) &&
               nstat == TWidthStatus::nonee && code >= 11 && code <= 250) {
        code -= 10;
    }
    // A bitmap's extent is its own size, and it is centred on the point.
    if (bitmap != 0) {
        const QImage& image = bitmaps_.Image(TBitmapFamily::node, bitmap);
        extent = {image.width(), image.height()};
        if (draw) {
            const std::int64_t left = lx - image.width() / 2;
            const std::int64_t top = ly - image.height() / 2;
            const QPoint tl = canvas.Device(left, top);
            const QPoint br = canvas.Device(left + image.width(), top + image.height());
            // The target is at least one pixel on each side, so a tiny zoom still shows the
            // bitmap.
            const QRect target(tl, QSize(std::max(1, br.x() - tl.x()), std::max(1, br.y() - tl.y())));
            QPainter& p = canvas.Painter();
            // Highlight colours draw the bitmap's silhouette in that standard colour; other
            // colours draw the bitmap itself with its transparency.
            if (IsHighlight(colorIndex))
                p.drawImage(target, bitmaps_.Silhouette(
                                        TBitmapFamily::node, bitmap,
                                        ToQColor(standard_[static_cast<std::size_t>(colorIndex)]).rgb()));
            else
                p.drawImage(target, bitmaps_.Transparent(TBitmapFamily::node, bitmap));
        }
        return extent;
    }

    // Each helper calls Painter(), which flushes the canvas batch, so the drawing order is kept.
    auto device = [&](std::int64_t px, std::int64_t py) { return canvas.Device(px, py); };
    auto polygon = [&](std::initializer_list<std::pair<std::int64_t, std::int64_t>> points, QColor fill) {
        QPolygon poly;
        poly.reserve(static_cast<int>(points.size()));
        for (const auto& [px, py] : points)
            poly << device(px, py);
        QPainter& p = canvas.Painter();
        p.setPen(TCanvas::LinePen(color, 1));
        p.setBrush(fill);
        p.drawPolygon(poly);
    };
    auto outlinedSquare = [&](QColor fill, bool filled) {
        const QPoint tl = device(lx - u, ly - u);
        const QPoint br = device(lx + u, ly + u);
        QPainter& p = canvas.Painter();
        p.setPen(TCanvas::LinePen(color, 1));
        if (filled)
            p.setBrush(fill);
        else
            p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(tl.x(), tl.y(), br.x() - tl.x(), br.y() - tl.y()));
    };
    auto ellipse = [&](std::int64_t r, QPen pen, QBrush brush) {
        const QPoint tl = device(lx - r, ly - r);
        const QPoint br = device(lx + r, ly + r);
        QPainter& p = canvas.Painter();
        p.setPen(pen);
        p.setBrush(brush);
        p.drawEllipse(QRect(tl.x(), tl.y(), br.x() - tl.x(), br.y() - tl.y()));
    };

    if (gs == TGlobalShape::entity || forceEntity) {
        // An entity symbol spans 2u + 2 units, one more on each side than its square.
        extent = {static_cast<std::int32_t>(2 * u + 2), static_cast<std::int32_t>(2 * u + 2)};
        if (!draw)
            return extent;
        const QColor background = ToQColor(standard_[0]);
        switch (code) {
        // Code 0 is drawn as a filled square, except under the entity style in width mode, where
        // it draws nothing.
        case 0:
            if (gs == TGlobalShape::entity && nstat == TWidthStatus::widthh)
                break;
            [[fallthrough]];
        case 1:
            canvas.Fill(color, device(lx - u, ly - u), device(lx + u, ly + u));
            break;
        case 7:
            outlinedSquare(background, true);
            break;
        case 9: {
            outlinedSquare(background, true);
            // Code 9 is the outlined square with a cross through it.
            canvas.Line(color, 1, device(lx - u, ly), device(lx + u, ly));
            canvas.Line(color, 1, device(lx, ly + u), device(lx, ly - u));
            break;
        }
        case 2:
            polygon({{lx, ly - u}, {lx - u, ly + u}, {lx + u, ly + u}}, color);
            break;
        case 3:
            polygon({{lx, ly - u}, {lx - u, ly}, {lx, ly + u}, {lx + u, ly}}, color);
            break;
        case 4: {
            // The star's inner corners lie a third of the half-size out. For example, u = 6 gives
            // s = 2.
            const std::int64_t s = Round(static_cast<double>(u) / 3.0);
            polygon({{lx, ly - u},
                     {lx + s, ly - s},
                     {lx + u, ly},
                     {lx + s, ly + s},
                     {lx, ly + u},
                     {lx - s, ly + s},
                     {lx - u, ly},
                     {lx - s, ly - s}},
                    color);
            break;
        }
        case 5:
            polygon({{lx - u, ly - u}, {lx, ly + u}, {lx + u, ly - u}}, color);
            break;
        case 6:
            polygon({{lx, ly - u}, {lx - u, ly}, {lx - u, ly + u}, {lx + u, ly + u}, {lx + u, ly}}, color);
            break;
        case 8: {
            // The inner corners lie half the half-size in: u = 7 gives b = 3.
            const std::int64_t b = u / 2;
            polygon({{lx - u, ly - u},
                     {lx, ly - b},
                     {lx + u, ly - u},
                     {lx + b, ly},
                     {lx + u, ly + u},
                     {lx, ly + b},
                     {lx - u, ly + u},
                     {lx - b, ly}},
                    color);
            break;
        }
        case 10:
            ellipse(u, TCanvas::LinePen(color, 1), QBrush(color));
            break;
        default:
            // Codes 251 to 255 draw an X (unless shapes are suppressed), other codes from 11 draw
            // an outlined square, and the rest draw nothing.
            if (code >= 251 && code <= 255) {
                if (!w.wd.SuppressShapes) {
                    canvas.Line(color, 1, device(lx - u, ly - u), device(lx + u, ly + u));
                    canvas.Line(color, 1, device(lx + u, ly - u), device(lx - u, ly + u));
                }
            } else if (code >= 11) {
                outlinedSquare(color, false);
            }
            break;
        }
        return extent;
    }

    switch (gs) {
    case TGlobalShape::box:
        // A box spans 2u + 1 units.
        extent = {static_cast<std::int32_t>(2 * u + 1), static_cast<std::int32_t>(2 * u + 1)};
        if (draw)
            outlinedSquare(color, false);
        break;
    case TGlobalShape::circle:
    case TGlobalShape::dot:
    case TGlobalShape::piegraph: {
        // Under the circle styles, the code is the radius in logical units, and a circle spans 2r
        // - 1 units.
        const std::int64_t r = code;
        extent = {static_cast<std::int32_t>(std::max<std::int64_t>(0, 2 * r - 1)),
                  static_cast<std::int32_t>(std::max<std::int64_t>(0, 2 * r - 1))};
        // A negative radius draws nothing, and so does radius 0 while links are in width mode.
        if (!draw || r < 0 || (r == 0 && w.wd.linkwidthstatus == TWidthStatus::widthh))
            break;
        if (gs == TGlobalShape::circle) {
            // The ring's pen is an eighth of the radius plus 1 logical unit: r = 16 gives a pen of
            // 3.
            ellipse(r, TCanvas::LinePen(color, canvas.PenWidth(Round(static_cast<double>(r) * 0.125 + 1.0))),
                    Qt::NoBrush);
            break;
        }
        // Pie slices: the node's attribute values named by its type's pie list, or the positive
        // values of the width expressions.
        std::array<double, 11> values{};
        double total = 0;
        int count = 0;
        // Only nodes with a non-highlight colour get pie slices; others fall through to a plain
        // disc below.
        if (gs == TGlobalShape::piegraph && node != nullptr && !IsHighlight(colorIndex)) {
            bool fromWidths = false;
            // The width expressions give the slices when any of slices 1 to 10 is positive.
            // Otherwise the type's pie list names the attributes, numbered from 1.
            if (nstat == TWidthStatus::widthh && slices != nullptr) {
                for (int i = 1; i <= 10; ++i)
                    fromWidths = fromWidths || (*slices)[static_cast<std::size_t>(i)] > 0;
            }
            const TEntityType& type = net_.NodeDef.TypeOf(node->NType);
            for (int i = 1; i <= 10; ++i) {
                double v = 0;
                if (fromWidths) {
                    v = (*slices)[static_cast<std::size_t>(i)];
                    if (!(v > 0))
                        v = 0;
                } else {
                    const int attribute = type.pielist[static_cast<std::size_t>(i)];
                    if (attribute >= 1 && attribute <= node->ValueCount())
                        v = node->NValue[static_cast<std::size_t>(attribute - 1)];
                }
                values[static_cast<std::size_t>(i)] = v;
                if (v != 0)
                    ++count;
                total += v;
            }
        }
        // A dot, or a pie with nothing to show, is drawn as a filled disc.
        if (gs == TGlobalShape::dot || count == 0 || !(total > 0)) {
            ellipse(r, TCanvas::LinePen(color, 1), QBrush(color));
            break;
        }
        const QPoint tl = device(lx - r, ly - r);
        const QPoint br = device(lx + r, ly + r);
        const QRect box(tl.x(), tl.y(), br.x() - tl.x(), br.y() - tl.y());
        QPainter& p = canvas.Painter();
        // The first slice starts at the top (90 degrees).
        double start = std::numbers::pi / 2;
        for (int i = 1; i <= 10; ++i) {
            const double v = values[static_cast<std::size_t>(i)];
            if (v == 0)
                continue;
            // For example, values 1, 1 and 2 (total 4) give spans of 90, 90 and 180 degrees.
            const double span = 2 * std::numbers::pi * v / total;
            const QColor slice = ToQColor(SliceColor(w, i));
            p.setPen(TCanvas::LinePen(slice, 1));
            p.setBrush(slice);
            // Angles in sixteenths of a degree, counter-clockwise positive: slices run clockwise.
            p.drawPie(box, static_cast<int>(Round(start * 180 / std::numbers::pi * 16)),
                      -static_cast<int>(Round(span * 180 / std::numbers::pi * 16)));
            start -= span;
            if (start < 0)
                start += 2 * std::numbers::pi;
        }
        break;
    }
    default:
        break;
    }
    return extent;
}

int TNetworkRenderer::NodeSymbolHalfSize(int code, bool isBitmap) const {
    const TGlobalShape gs = window_.wd.GlobalShape;
    if (gs == TGlobalShape::entity) {
        if ((code >= 11 && code <= 250) || isBitmap) {
            const int n = window_.wd.nodewidthstatus == TWidthStatus::nonee ? code - 10 : code;
            const int side = bitmaps_.LargerSide(TBitmapFamily::node, n);
            // For example, a bitmap whose larger side is 21 gives 21 / 2 + 1 = 11. A missing
            // bitmap (side 0) gives NodeExtent.
            return side > 0 ? side / 2 + 1 : window_.NodeExtent;
        }
        return window_.NodeExtent;
    }
    // Under the circle styles, the code itself is the radius.
    if (gs == TGlobalShape::circle || gs == TGlobalShape::dot || gs == TGlobalShape::piegraph)
        return code;
    return window_.NodeExtent;
}

// ---------------------------------------------------------------------------------------------
// Links

TExtent TNetworkRenderer::DrawLinkSymbol(QPainter& painter, const TRedrawOptions& o, std::int32_t x1,
                                         std::int32_t y1, std::int32_t x2, std::int32_t y2, int colorIndex,
                                         int code, int secondWidth, bool addOffsets, bool subtractScroll,
                                         bool draw, const TLinkValues* link, bool hasArrow) {
    std::optional<TCanvas> local;
    TCanvas& canvas =
        canvas_ != nullptr && &canvas_->Target() == &painter ? *canvas_ : local.emplace(painter, o);
    const TWindowSettings& w = window_;
    const TWidthStatus lstat = w.wd.linkwidthstatus;
    const TAEndDotShape aend = w.wd.showaend;
    // The same optional offsets as in DrawNodeSymbol, added to all the link's points.
    const std::int64_t ox = (addOffsets ? w.XScroll : 0) - (subtractScroll ? o.horzbarpos : 0);
    const std::int64_t oy = (addOffsets ? w.YScroll : 0) - (subtractScroll ? o.vertbarpos : 0);
    const std::int64_t ax = x1 + ox, ay = y1 + oy, bx = x2 + ox, by = y2 + oy;

    const int bitmap = LinkBitmapOf(code);
    // LinkBitmapOf returns a number only for a bitmap that exists, so Size is asked only then.
    const int bitmapWidth = bitmap != 0 ? bitmaps_.Size(TBitmapFamily::link, bitmap)->width : 0;

    TExtent extent;
    // The extent is the bitmap's width or the band's width, and 0 for a negative code.
    extent.width = extent.height = bitmap != 0 ? bitmapWidth : std::max(code, 0);
    const QColor color = ColorOf(colorIndex);

    static const TCompactVector<TShapePoint*> kNoShape;
    const auto& shape = link != nullptr ? link->ShapePoints : kNoShape;
    const bool hasShape = !shape.empty();
    // Two bands only in width mode and only when both widths are positive.
    const bool twoBands = lstat == TWidthStatus::widthh &&
                          (hasShape ? (code >= 1 && secondWidth >= 1) : (code > 0 && secondWidth > 0));
    // One band for any non-negative code, except code 0 in width mode, which draws nothing.
    const bool oneBand = !twoBands && code >= 0 && (lstat != TWidthStatus::widthh || code != 0);
    if (!twoBands && !oneBand)
        return extent;

    // The points of the link in logical units: A, the shape points, B.
    std::vector<QPoint>& points = linkPoints_;
    points.clear();
    bool allDrawable = canvas.Drawable(ax, ay) && canvas.Drawable(bx, by);
    points.emplace_back(static_cast<int>(ax), static_cast<int>(ay));
    for (const TShapePoint* sp : shape) {
        const std::int64_t sx = sp->x_cent + ox, sy = sp->y_cent + oy;
        allDrawable = allDrawable && canvas.Drawable(sx, sy);
        // Undrawable points are held just outside the range; allDrawable then keeps the bands from
        // being drawn.
        points.emplace_back(canvas.Hold(sx), canvas.Hold(sy));
    }
    points.emplace_back(canvas.Hold(bx), canvas.Hold(by));
    if (!canvas.Drawable(ax, ay))
        points.front() = QPoint(canvas.Hold(ax), canvas.Hold(ay));

    // Crosses on the shape points: all but the first, and the first too in some modes.
    auto crosses = [&]() {
        if (!draw)
            return;
        // The first shape point's cross is drawn only when no A-end dot is shown, with link
        // bitmaps, or for an arrow-mode link of code 0.
        const bool first = aend == TAEndDotShape::nodot || aend == TAEndDotShape::linkbitmap ||
                           (lstat == TWidthStatus::arrow && code == 0);
        for (std::size_t i = 0; i < shape.size(); ++i) {
            if (i == 0 && !first)
                continue;
            const TShapePoint* sp = shape[i];
            const int c = sp->IsActivePolygonCorner ? kActiveCornerColor : colorIndex;
            DrawNodeSymbol(painter, o, sp->x_cent, sp->y_cent, c, 251, w.NodeExtent, addOffsets,
                           subtractScroll, true, true, nullptr, nullptr);
        }
    };

    if (oneBand) {
        // In arrow mode the band is as wide as the second width, and the code sets the arrow's
        // size.
        const int width = std::max(1, lstat == TWidthStatus::arrow ? secondWidth : code);
        if (hasShape)
            crosses();
        if (draw && allDrawable)
            DrawBand(canvas, o, points, width, color, bitmap);
        // A marker is drawn for every A-end style but the plain one, except link bitmaps on a
        // shaped link. Under the plain style, only arrow types of width 10 or less in the no-width
        // mode get one.
        const bool marker =
            (aend != TAEndDotShape::nodot && !(hasShape && aend == TAEndDotShape::linkbitmap)) ||
            (aend == TAEndDotShape::nodot && lstat == TWidthStatus::nonee && code <= 10 && hasArrow);
        if (marker) {
            std::int64_t px, py;
            // The marker's point is the first shape point, or a third of the way from A to B:
            // A(0,0) and B(30,60) give (10,20).
            if (hasShape) {
                px = points[1].x();
                py = points[1].y();
            } else {
                px = ax + Round(static_cast<double>(bx - ax) / 3.0);
                py = ay + Round(static_cast<double>(by - ay) / 3.0);
            }
            // The marker's pen is the band's.
            TExtent markerExtent{width, width};
            // EndMarker reads the pen width from the extent it is given and widens that extent to
            // its own size.
            EndMarker(canvas, draw, ax, ay, bx, by, px, py, code, color, markerExtent);
            extent.width = std::max(extent.width, markerExtent.width);
            extent.height = std::max(extent.height, markerExtent.height);
        }
        return extent;
    }

    // Two bands side by side: band 1 (the second width) and band 2 (the code), each moved off the
    // centre line by half its width plus one.
    crosses();
    // The bands are moved across the A-to-B direction. For example, A(0,0), B(10,0) and s = 3 give
    // a shift of (0, -3).
    const double length = std::hypot(static_cast<double>(bx - ax), static_cast<double>(by - ay));
    auto shifted = [&](double s) {
        std::vector<QPoint> out = points;
        if (length == 0)
            return out;
        const int sx = static_cast<int>(Round(s * static_cast<double>(by - ay) / length));
        const int sy = static_cast<int>(-Round(s * static_cast<double>(bx - ax) / length));
        for (QPoint& p : out)
            p += QPoint(sx, sy);
        return out;
    };
    // Each band is moved off the centre by half its width plus 1, or half the bitmap's width.
    const double s1 = (bitmap != 0 ? bitmapWidth : secondWidth) / 2.0 + 1;
    const double s2 = (bitmap != 0 ? bitmapWidth : code) / 2.0 + 1;
    // PrimaryOnRight decides which side of the line each band takes.
    const double sign = w.Display.PrimaryOnRight ? 1.0 : -1.0;
    if (draw && allDrawable) {
        DrawBand(canvas, o, shifted(sign * s1), secondWidth, color, bitmap);
        DrawBand(canvas, o, shifted(-sign * s2), code, color, bitmap);
    }
    return extent;
}

void TNetworkRenderer::DrawBand(TCanvas& canvas, const TRedrawOptions& o, const std::vector<QPoint>& logical,
                                int width, QColor color, int bitmap) {
    // The pen is the band's width in pixels, at least 1.
    const int pen = canvas.PenWidth(std::max(1, width));
    for (std::size_t i = 1; i < logical.size(); ++i) {
        const QPoint a = logical[i - 1];
        const QPoint b = logical[i];
        // Repeated logical points are skipped, as a segment of no length draws nothing.
        if (a == b)
            continue;
        const QPoint da = canvas.Device(a.x(), a.y());
        const QPoint db = canvas.Device(b.x(), b.y());
        if (bitmap != 0)
            StampLinkBitmap(canvas, o, da, db, bitmap, color, false);
        else
            canvas.Line(color, pen, da, db);
    }
}

void TNetworkRenderer::EndMarker(TCanvas& canvas, bool draw, std::int64_t x1, std::int64_t y1,
                                 std::int64_t x2, std::int64_t y2, std::int64_t px, std::int64_t py, int code,
                                 QColor color, TExtent& extent) {
    const TWindowSettings& w = window_;
    TAEndDotShape kind = w.wd.showaend;
    // The plain style reaches here only for arrow types, and draws them as closed arrows.
    if (kind == TAEndDotShape::nodot)
        kind = TAEndDotShape::closedarrow; // a type with an arrow under the plain style
    const int penWidth = extent.width;
    // The small dot sits a quarter of the way from the first point, with a radius of 2 logical
    // units.
    if (kind == TAEndDotShape::smalldot) {
        extent.width = std::max(extent.width, penWidth + 4);
        extent.height = extent.width;
        if (!draw || !canvas.Drawable(x1, y1))
            return;
        const double cx = static_cast<double>(x1) + static_cast<double>(x2 - x1) / 4.0;
        const double cy = static_cast<double>(y1) + static_cast<double>(y2 - y1) / 4.0;
        const QPoint tl = canvas.Device(Round(cx - 2), Round(cy - 2));
        const QPoint br = canvas.Device(Round(cx + 2), Round(cy + 2));
        QPainter& p = canvas.Painter();
        p.setPen(TCanvas::LinePen(color, canvas.PenWidth(penWidth)));
        p.setBrush(color);
        p.drawEllipse(QRect(tl.x(), tl.y(), br.x() - tl.x(), br.y() - tl.y()));
        return;
    }
    if (kind != TAEndDotShape::openarrow && kind != TAEndDotShape::closedarrow &&
        kind != TAEndDotShape::biggerclosedarrow)
        return;
    std::int64_t a = 0;
    // For example, code 5 gives an arrow size of 4 for the open arrow, 6 for the closed arrow and
    // 8 for the bigger one; in arrow mode the size is the code itself.
    if (w.wd.linkwidthstatus == TWidthStatus::arrow)
        a = code;
    else if (kind == TAEndDotShape::openarrow)
        a = Round(0.6 * code) + 1;
    else if (kind == TAEndDotShape::closedarrow)
        a = Round(0.8 * code) + 2;
    else
        a = std::int64_t{code} + 3;
    // The extent covers the pen and the arrow's size on both sides.
    extent.width = std::max<std::int32_t>(extent.width, static_cast<std::int32_t>(penWidth + 2 * a));
    extent.height = extent.width;
    const double length = std::hypot(static_cast<double>(x2 - x1), static_cast<double>(y2 - y1));
    if (!draw || length == 0)
        return;
    const double ux = static_cast<double>(x2 - x1) / length;
    const double uy = static_cast<double>(y2 - y1) / length;
    const auto ad = static_cast<double>(a);
    // The back corners lie a x 1.41 behind the tip, 45 degrees to each side. For example, the
    // direction (1,0), a = 6 and tip (30,0) give (24,-6) and (24,6).
    const std::int64_t c1x = px - Round(ad * (ux - uy)), c1y = py - Round(ad * (uy + ux));
    const std::int64_t c2x = px - Round(ad * (ux + uy)), c2y = py - Round(ad * (uy - ux));
    // The arrow is skipped unless the tip and both corners are drawable.
    if (!canvas.Drawable(c1x, c1y) || !canvas.Drawable(c2x, c2y) || !canvas.Drawable(px, py))
        return;
    QPolygon triangle;
    triangle << canvas.Device(px, py) << canvas.Device(c1x, c1y) << canvas.Device(c2x, c2y);
    QPainter& p = canvas.Painter();
    p.setPen(TCanvas::LinePen(color, canvas.PenWidth(penWidth)));
    p.setBrush(color);
    p.drawPolygon(triangle);
}

void TNetworkRenderer::StampLinkBitmap(TCanvas& canvas, const TRedrawOptions&, QPoint a, QPoint b, int bitmap,
                                       QColor color, bool erase) {
    // Erasing stamps the bitmap's own image; drawing stamps it with its transparency.
    const QImage& source = erase ? bitmaps_.Image(TBitmapFamily::link, bitmap)
                                 : bitmaps_.Transparent(TBitmapFamily::link, bitmap);
    if (source.isNull())
        return;
    (void)color;
    const double f = canvas.Factor();
    // The stamp at the zoom: its logical size scaled to pixels.
    const int sw = std::max(1, static_cast<int>(Round(source.width() * f)));
    const int sh = std::max(1, static_cast<int>(Round(source.height() * f)));
    QImage stamp = source.scaled(sw, sh, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double length = std::hypot(dx, dy);
    if (length == 0)
        return;
    // The angle is taken with y negated, because device y grows downwards.
    const double angle = std::atan2(-dy, dx);
    if (angle != 0) {
        QTransform rotation;
        rotation.rotate(-angle * 180 / std::numbers::pi);
        stamp = stamp.transformed(rotation, Qt::FastTransformation);
    }
    // One stamp every `k` steps of the digital line, so that the stamps follow each other at the
    // bitmap's height.
    const int steps = static_cast<int>(std::max(std::abs(dx), std::abs(dy)));
    // k is the number of major-axis steps that cover the stamp's height along the line. For
    // example, a horizontal line of 100 pixels with a stamp 4 pixels high gives k = 4 and 25
    // stamps.
    const int k = std::max<int>(
        1, static_cast<int>(std::max(Round(std::abs(dx) * sh / length), Round(std::abs(dy) * sh / length))));
    QPainter& p = canvas.Painter();
    // Stamps are centred on points from a onwards; b itself is not stamped.
    for (int i = 0; i < steps; i += k) {
        const int x = a.x() + static_cast<int>(Round(dx * i / steps));
        const int y = a.y() + static_cast<int>(Round(dy * i / steps));
        p.drawImage(QPoint(x - stamp.width() / 2, y - stamp.height() / 2), stamp);
    }
}

// ---------------------------------------------------------------------------------------------
// Polygons

void TNetworkRenderer::drawpolygon(QPainter& painter, const TRedrawOptions& o, const TNode& owner,
                                   bool addOffsets, bool subtractScroll) {
    std::optional<TCanvas> local;
    TCanvas& canvas =
        canvas_ != nullptr && &canvas_->Target() == &painter ? *canvas_ : local.emplace(painter, o);
    if (canvas_ == nullptr || !widths_)
        widths_ = std::make_unique<TWidthEvaluator>(net_, window_);
    const TWindowSettings& w = window_;
    // In traverse mode, the width evaluator chooses the polygon style; otherwise traverse is 0.
    const int traverse =
        w.wd.nodewidthstatus == TWidthStatus::traverse ? widths_->nodeshape(owner).polygonstyle : 0;
    const int index = PolygonStyleIndex(owner, w, traverse);
    // A negative style index means the polygon is not drawn.
    if (index < 0)
        return;
    const TPolygonStyle& style = w.Display.polygonstyles[static_cast<std::size_t>(index)];

    const std::int64_t ox = (addOffsets ? w.XScroll : 0) - (subtractScroll ? o.horzbarpos : 0);
    const std::int64_t oy = (addOffsets ? w.YScroll : 0) - (subtractScroll ? o.vertbarpos : 0);
    const std::vector<TPoint> vertices = owner.MyPolygonList.GetPolygonPoints();
    if (vertices.size() < 2)
        return;
    QPolygon poly;
    poly.reserve(static_cast<int>(vertices.size()));
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const std::int64_t lx = vertices[i].x + ox, ly = vertices[i].y + oy;
        // A vertex after the first that is not drawable abandons the whole polygon; the first
        // vertex is held at the range's edge instead.
        if (i > 0 && !canvas.Drawable(lx, ly))
            return;
        poly << canvas.Device(canvas.Hold(lx), canvas.Hold(ly));
    }

    ApplyPolygonStyle(canvas, style);
    QPainter& p = canvas.Painter();
    // Brush style 8 draws an open outline without a fill.
    if (style.brushstyle == 8) {
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(poly);
    } else {
        p.drawPolygon(poly);
    }
    // The background mode set by ApplyPolygonStyle is reset, so later hatched drawing stays
    // transparent.
    p.setBackgroundMode(Qt::TransparentMode);
}

void TNetworkRenderer::ApplyPolygonStyle(TCanvas& canvas, const TPolygonStyle& style) {
    const TWindowSettings& w = window_;
    QPainter& p = canvas.Painter();
    const int bs = style.brushstyle;
    // Styles above 10 take fill bitmap bs - 10. A missing bitmap, or styles 9 and 10 or below 0,
    // keep lastBrush_ from an earlier polygon.
    if (bs > 10) {
        const QImage& fill = bitmaps_.Image(TBitmapFamily::fill, bs - 10);
        if (!fill.isNull())
            lastBrush_ = QBrush(fill);
    } else if (bs >= 0 && bs <= 8) {
        static constexpr Qt::BrushStyle kStyles[] = {Qt::SolidPattern, Qt::NoBrush,          Qt::HorPattern,
                                                     Qt::VerPattern,   Qt::FDiagPattern,     Qt::BDiagPattern,
                                                     Qt::CrossPattern, Qt::DiagCrossPattern, Qt::NoBrush};
        lastBrush_ = QBrush(ToQColor(style.brushcolor), kStyles[bs]);
    }
    static constexpr Qt::PenStyle kPens[] = {Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                             Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen};
    // Pen styles outside 0 to 5 draw solid.
    const Qt::PenStyle penStyle =
        style.penstyle >= 0 && style.penstyle <= 5 ? kPens[style.penstyle] : Qt::SolidLine;
    p.setPen(penStyle == Qt::NoPen
                 ? QPen(Qt::NoPen)
                 : TCanvas::LinePen(ToQColor(style.pencolor), canvas.PenWidth(style.penwidth), penStyle));
    // In opaque mode, the gaps of hatched brushes and dashed pens are filled with the window's
    // background, standard colour 0.
    p.setBackgroundMode(w.Display.PolygonsAreOpaque ? Qt::OpaqueMode : Qt::TransparentMode);
    p.setBackground(ToQColor(standard_[0]));
    p.setBrush(bs == 8 ? QBrush(Qt::NoBrush) : lastBrush_);
}

// ---------------------------------------------------------------------------------------------
// Desire lines and the plot cursor

void TNetworkRenderer::DrawDesireLines(QPainter& painter, const TRedrawOptions& o) {
    std::optional<TCanvas> local;
    TCanvas& canvas =
        canvas_ != nullptr && &canvas_->Target() == &painter ? *canvas_ : local.emplace(painter, o);
    const TWindowSettings& w = window_;
    for (const TDesireLine& line : DesireLineGeometry(net_, w)) {
        // Desire lines are in plane units and are moved into logical ones like every other
        // element.
        const std::int64_t ax = std::int64_t{line.from.x} + w.XScroll - o.horzbarpos;
        const std::int64_t ay = std::int64_t{line.from.y} + w.YScroll - o.vertbarpos;
        const std::int64_t bx = std::int64_t{line.to.x} + w.XScroll - o.horzbarpos;
        const std::int64_t by = std::int64_t{line.to.y} + w.YScroll - o.vertbarpos;
        // A line with an undrawable end is skipped.
        if (!canvas.Drawable(ax, ay) || !canvas.Drawable(bx, by))
            continue;
        const QColor color = ToQColor(standard_[static_cast<std::size_t>(CheckedColorIndex(line.color))]);
        canvas.Line(color, canvas.PenWidth(line.width), canvas.Device(ax, ay), canvas.Device(bx, by));
    }
}

void TNetworkRenderer::DrawPlotCursor(QPainter& painter, const TRedrawOptions& o) {
    // The redraw's pending batch is drawn first, so the XOR cursor goes over the finished picture.
    if (canvas_ != nullptr)
        canvas_->Flush();
    // The cursor of the window's own view: its lines are in logical units on the screen.
    TWindowSettings view = window_;
    view.horzbarpos = o.horzbarpos;
    view.vertbarpos = o.vertbarpos;
    const TPlotCursorLines lines = PlotCursorLines(view);
    // This canvas only maps logical points to pixels.
    TCanvas canvas(painter, o);
    painter.save();
    // XOR drawing lets a second call with the same lines remove the cursor again.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(TCanvas::LinePen(ToQColor(PlotCursorColor(window_)), 1));
    for (const auto& line : {lines.horizontal, lines.vertical}) {
        if (line)
            painter.drawLine(canvas.Device(line->from.x, line->from.y),
                             canvas.Device(line->to.x, line->to.y));
    }
    painter.restore();
}

} // namespace zan
