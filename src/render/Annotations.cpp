// What a picture draws around the network: the underlay network and the background pictures
// under it, the description box and the two legend boxes over it.
#include <QFontMetrics>
#include <QPolygon>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "calc/NumberText.h"
#include "model/HashTable.h"
#include "model/Network.h"
#include "model/WindowSettings.h"
#include "render/BackgroundPictures.h"
#include "render/LabelFonts.h"
#include "render/RenderCanvas.h"
#include "render/Renderer.h"
#include "render/TextCodec.h"

namespace zan {

using render_detail::Round;

namespace {

// Draws the decorations around a network picture: first what lies under it (an underlay renderer's
// network, then the background pictures), then the description box and the node and link legend
// boxes over it. Box sizes are measured in logical units with fonts held at their logical height,
// so a box's extent does not change with zoom. Drawing positions are the same logical values
// scaled by the pass factor. Each box drawer stores its bounds, pen width and presence in
// annotations_ in window coordinates, without the scroll offsets used for drawing. Weekday names
// are indexed by tm_wday, where 0 is Sunday.
constexpr std::array<const char*, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> kMonths = {"January",   "February", "March",    "April",
                                                 "May",       "June",     "July",     "August",
                                                 "September", "October",  "November", "December"};

// Unpacks a colour stored with red in the low byte, green in the next and blue in the third; for
// example 0x0000FF gives pure red.
QColor FontColorOf(std::int32_t c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Description and legend font slots are 0..11; anything else reads as slot 0.
int AnnotationFontSlot(std::int32_t slot) {
    return slot >= 0 && slot < kFontSlots ? slot : 0;
}

// The current local time, using the POSIX localtime_r; the struct is zeroed first so fields stay
// defined if the conversion fails.
std::tm LocalNow() {
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm out{};
    localtime_r(&t, &out);
    return out;
}

} // namespace

// Builds "Weekday, Month day, year at hh:mm AM/PM". The 12-hour clock maps hour 0 to 12 AM and
// hour 13 with minute 7 to "01:07 PM". Weekday and month indices are wrapped into range, so a
// tm_wday of -1 reads as Saturday rather than indexing outside the arrays.
std::string DescriptionDateText(const std::tm& t) {
    const int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d %s", hour12, t.tm_min % 60, t.tm_hour < 12 ? "AM" : "PM");
    return std::string(kWeekdays[static_cast<std::size_t>(((t.tm_wday % 7) + 7) % 7)]) + ", " +
           kMonths[static_cast<std::size_t>(((t.tm_mon % 12) + 12) % 12)] + " " + std::to_string(t.tm_mday) +
           ", " + std::to_string(t.tm_year + 1900) + " at " + clock;
}

// ---------------------------------------------------------------------------------------------
// Under the network

void TNetworkRenderer::DrawUnderlayAndBackgrounds(TPass& pass) {
    // Nothing at all is drawn under the network while suppressAll_ is set.
    if (suppressAll_)
        return;
    const TRedrawOptions& o = pass.options;
    // Skips the underlay when it is this renderer or is already drawing, so renderers cannot
    // recurse into each other.
    if (underlay_ != nullptr && underlay_ != this && !underlay_->drawing_) {
        // Pending drawing on the canvas is flushed before the underlay renders into the same
        // target, which keeps the order of the layers.
        pass.canvas.Flush();
        underlay_->net_.Hash.Touch(pass.rect, o.IsPenPlot, underlay_->window_);
        TRedrawOptions under = o;
        // The underlay is drawn in full, without being interruptible, since this pass cannot
        // resume it later.
        under.IsInterruptable = false;
        underlay_->RedrawNetwork(pass.canvas.Target(), pass.rect, under);
        // A view of the same network shares the marks of the cells to draw.
        if (&underlay_->net_ == &net_)
            net_.Hash.Touch(pass.rect, o.IsPenPlot, window_);
    }
    if (pictures_ != nullptr) {
        QPainter& p = pass.canvas.Painter();
        const auto map = [&](std::int64_t l) {
            return static_cast<double>(Round(static_cast<double>(l) * o.factor));
        };
        // The device area being painted: the redraw rectangle, moved by the scroll positions.
        QRectF area(QPointF(map(std::int64_t{pass.rect.left} - o.horzbarpos),
                            map(std::int64_t{pass.rect.top} - o.vertbarpos)),
                    QPointF(map(std::int64_t{pass.rect.right} - o.horzbarpos + 1),
                            map(std::int64_t{pass.rect.bottom} - o.vertbarpos + 1)));
        // Bounds the area before toAlignedRect so that huge scroll or zoom values cannot overflow
        // the integer rectangle.
        area = area.intersected(QRectF(-1e9, -1e9, 2e9, 2e9));
        QRect clip = area.toAlignedRect();
        // When the painter already clips, the pictures are limited to both that clip and the
        // redraw area.
        if (p.hasClipping())
            clip = clip.intersected(p.clipBoundingRect().toAlignedRect());
        pictures_->Draw(p, window_, o, clip);
    }
}

// ---------------------------------------------------------------------------------------------
// Over the network

namespace {

// One annotation line's font: measured at its own height (logical units, so the box's size does not
// depend on the zoom), drawn at the picture's scale.
struct TAnnotationFont {
    // Font used for measuring, at the logical height, clamped to 1..4000.
    QFont measure;
    // Font used for drawing, at the logical height times the zoom factor; set only when drawable.
    QFont draw;
    bool drawable = false; // at least a pixel high in the picture
    int ascent = 0;        // of the drawn font, in device pixels
    QColor color;
    double height = 0; // |character height|, logical units

    // The slot number is normalised first, so any out-of-range slot reads font and colour from
    // slot 0. For example, a height of 10 with factor 0.05 gives 0.5 pixels: the line is still
    // measured and takes space in the box but is not drawn.
    TAnnotationFont(const TWindowSettings& w, std::int32_t slotNumber, double factor) {
        const int slot = AnnotationFontSlot(slotNumber);
        const TLogFont& lf = w.Labels.LogFontArray[static_cast<std::size_t>(slot)];
        height = std::fabs(static_cast<double>(lf.Height));
        measure = SlotQFont(lf, std::max(1, static_cast<int>(std::min(height, 4000.0))));
        const double pixels = height * factor;
        drawable = pixels >= 1;
        if (drawable) {
            draw = SlotQFont(lf, static_cast<int>(std::min(std::nearbyint(pixels), 4000.0)));
            ascent = QFontMetrics(draw).ascent();
        }
        color = FontColorOf(w.Labels.FontColorArray[static_cast<std::size_t>(slot)]);
    }
};

// Width and height of a text in logical units.
TExtent MeasureText(const TAnnotationFont& font, const QString& text) {
    const QFontMetrics m(font.measure);
    return {m.horizontalAdvance(text), m.height()};
}

// Writes a text with its top-left corner at logical (lx, ly).
void WriteText(QPainter& p, const TAnnotationFont& font, double factor, std::int64_t lx, std::int64_t ly,
               const QString& text) {
    // Text that is too small to show, or empty, is skipped; the caller still measures it.
    if (!font.drawable || text.isEmpty())
        return;
    const double dx = static_cast<double>(Round(static_cast<double>(lx) * factor));
    const double dy = static_cast<double>(Round(static_cast<double>(ly) * factor));
    // Positions beyond a billion device pixels are dropped rather than passed to the painter.
    if (std::fabs(dx) > 1e9 || std::fabs(dy) > 1e9)
        return;
    p.setFont(font.draw);
    p.setPen(font.color);
    // drawText places text on its baseline, so the ascent is added to make (lx, ly) the top-left
    // corner.
    p.drawText(QPointF(dx, dy + font.ascent), text);
}

// The lines of a text separated by CR LF; an empty text is one empty line.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find("\r\n", from);
        if (at == std::string_view::npos) {
            lines.push_back(text.substr(from));
            return lines;
        }
        lines.push_back(text.substr(from, at - from));
        from = at + 2;
    }
}

} // namespace

// Writes the enabled fields line by line from the box anchor and grows the box to the widest line.
// Each line advances by 1.1 times its font height, so a 20-unit font steps 22 units. y tracks the
// drawing position with scroll offsets, and bottom tracks the same edge in window coordinates for
// the stored bounds. The box colour is that of the tallest line.
void TNetworkRenderer::DrawDescription(TPass& pass) {
    const TRedrawOptions& o = pass.options;
    const TDescriptionBox& d = window_.adescription;
    TAnnotationBox& result = annotations_.description;
    QPainter& p = pass.canvas.Painter();
    p.save();
    p.setBackgroundMode(Qt::TransparentMode);
    const std::int64_t x0 = std::int64_t{d.x} + window_.XScroll - o.horzbarpos;
    const std::int64_t y0 = std::int64_t{d.y} + window_.YScroll - o.vertbarpos;
    std::int64_t y = y0;
    std::int64_t bottom = d.y;
    std::int64_t W = 0, H = 0;
    QColor boxColor = Qt::black;

    const auto line = [&](const TAnnotationFont& font, const QString& text) {
        const double L = 1.1 * font.height;
        WriteText(p, font, o.factor, x0, y, text);
        const TExtent e = MeasureText(font, text);
        W = std::max<std::int64_t>(W, e.width);
        if (e.height > H) {
            H = e.height;
            boxColor = font.color;
        }
        y += Round(L);
        bottom += Round(L);
    };
    // Fields are written in this fixed order, each with its own font slot, before the free
    // description text.
    const std::array<std::tuple<bool, const std::string*, std::int32_t>, 5> entries = {{
        {d.writeproject, &d.project, d.projectfont},
        {d.writejob, &d.job, d.jobfont},
        {d.writecustomer, &d.customer, d.customerfont},
        {d.writeauthor, &d.author, d.authorfont},
        {d.writeorganization, &d.organization, d.organizationfont},
    }};
    for (const auto& [write, text, slot] : entries)
        if (write)
            line(TAnnotationFont(window_, slot, o.factor), ToQString(*text));
    if (d.writedescription) {
        const TAnnotationFont font(window_, d.descriptionfont, o.factor);
        // The caption takes a line of its own above the description text.
        if (d.showcaptions)
            line(font, QStringLiteral("Description: "));
        std::string text = d.description;
        // The date goes on its own line: a CR LF is added unless the text is empty or already ends
        // with one. With an empty description the date is the only line.
        if (d.addtoday) {
            if (!text.empty() && !text.ends_with("\r\n"))
                text += "\r\n";
            // A Now hook, when set, replaces the system clock.
            text += DescriptionDateText(Now ? Now() : LocalNow());
        }
        for (const std::string_view l : SplitLines(text))
            line(font, ToQString(l));
    }
    result.bounds = TRect{d.x, d.y, ClampToInt32(std::int64_t{d.x} + W), ClampToInt32(bottom)};
    // Only a line with measured width makes the box present; empty lines still push bottom down.
    result.IsThere = W > 0;
    result.penwidth = 0;
    if (d.drawbox && W > 0) {
        // Pen and padding follow the tallest line: H = 40 gives a pen of 5 and a padding of 10,
        // and the pen is never thinner than 1.
        const std::int64_t pen = std::max<std::int64_t>(1, Round(static_cast<double>(H) / 8));
        const std::int64_t pad = Round(static_cast<double>(H) / 4);
        result.penwidth = static_cast<std::int32_t>(pen);
        result.bounds = TRect{ClampToInt32(std::int64_t{result.bounds.left} - pad),
                              ClampToInt32(std::int64_t{result.bounds.top} - pad),
                              ClampToInt32(std::int64_t{result.bounds.right} + pad),
                              ClampToInt32(std::int64_t{result.bounds.bottom} + pad)};
        // The bounds are in window coordinates; these offsets move them to the drawing coordinates
        // used for the outline.
        const std::int64_t dx = std::int64_t{window_.XScroll} - o.horzbarpos;
        const std::int64_t dy = std::int64_t{window_.YScroll} - o.vertbarpos;
        const TRect& b = result.bounds;
        // The outline is drawn only if both opposite corners can be converted to device points.
        if (pass.canvas.Drawable(b.left + dx, b.top + dy) &&
            pass.canvas.Drawable(b.right + dx, b.bottom + dy)) {
            QPolygon outline;
            outline << pass.canvas.Device(b.left + dx, b.top + dy)
                    << pass.canvas.Device(b.right + dx, b.top + dy)
                    << pass.canvas.Device(b.right + dx, b.bottom + dy)
                    << pass.canvas.Device(b.left + dx, b.bottom + dy);
            p.setPen(TCanvas::LinePen(boxColor, pass.canvas.PenWidth(static_cast<double>(pen))));
            p.setBrush(Qt::NoBrush);
            p.drawPolygon(outline);
        }
    }
    p.restore();
}

// Lists either entity types or width intervals, each with its symbol, in a column of text with the
// symbols aligned on its right. Two passes run over the entries. The first only measures, to find
// E, the widest entry. The second draws text at x0 and symbols against x0 + E; E only grows, so
// the second pass uses the final width. If no entry is listed, the box is cleared to its anchor
// and nothing is drawn.
void TNetworkRenderer::DrawLegendBox(TPass& pass, bool nodes) {
    const TRedrawOptions& o = pass.options;
    const TWidthData& wd = window_.wd;
    const TLegendRecord& legend = nodes ? wd.anodelegend : wd.alinklegend;
    TAnnotationBox& result = nodes ? annotations_.nodeLegend : annotations_.linkLegend;
    const TWidthStatus status = nodes ? wd.nodewidthstatus : wd.linkwidthstatus;

    // The colour of interval entries: with the polygon colours, the darkest custom colour.
    int defaultColor = 1;
    // Among custom colours 1..16, the one with the lowest sum of red, green and blue wins, and the
    // first wins a tie. Without polygon colours, colour index 1 is used.
    if (wd.UsePolygonColors) {
        std::int64_t darkest = -1;
        for (int i = 1; i <= 16; ++i) {
            const std::int32_t c = window_.Display.customcolors[static_cast<std::size_t>(i)];
            const std::int64_t sum = (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF);
            if (darkest < 0 || sum < darkest) {
                darkest = sum;
                defaultColor = i;
            }
        }
    }

    struct TEntry {
        int code = 0;
        int color = 1;
        QString text;
        bool arrow = false;
    };
    std::vector<TEntry> entries;
    // Entity legend: types are scanned from 1 and stop at the first type without a name or at
    // kLastEntityType. Only flagged types are listed. Only links can carry an arrow.
    if (status == TWidthStatus::nonee) {
        const TEntityClass& schema = nodes ? net_.NodeDef : net_.LinkDef;
        const auto& flags = nodes ? wd.nodeentitylegend : wd.linkentitylegend;
        for (int t = 1; t <= kLastEntityType && !schema.TypeOf(t).ename.empty(); ++t) {
            if (!flags[static_cast<std::size_t>(t)])
                continue;
            const TEntityType& type = schema.TypeOf(t);
            entries.push_back({type.shape, type.ecolor, ToQString(type.ename), !nodes && type.hasarrow});
        }
    } else {
        const auto& flags = nodes ? wd.nodelegend : wd.linklegend;
        // Interval legend: each flagged interval shows its symbol code and its range as "bottom -
        // top".
        for (int k = 1; k <= kWidthIntervals; ++k) {
            const auto i = static_cast<std::size_t>(k);
            if (!flags[i])
                continue;
            const double bottom = nodes ? wd.nodebottomf[i] : wd.linkbottom[i];
            const double top = nodes ? wd.nodetopf[i] : wd.linktop[i];
            entries.push_back({nodes ? wd.nodeactual[i] : wd.linkactual[i], defaultColor,
                               ToQString(FormatReal(bottom) + " - " + FormatReal(top)), false});
        }
    }

    if (entries.empty()) {
        // Nothing listed: no box, and the bounds shrink to the anchor.
        result = TAnnotationBox{TRect{legend.x, legend.y, legend.x, legend.y}, 0, false};
        return;
    }
    QPainter& p = pass.canvas.Painter();
    p.save();
    p.setBackgroundMode(Qt::TransparentMode);
    const TAnnotationFont font(window_, legend.afont, o.factor);
    const std::int64_t x0 = std::int64_t{legend.x} + window_.XScroll - o.horzbarpos;
    const std::int64_t y0 = std::int64_t{legend.y} + window_.YScroll - o.vertbarpos;
    const double t = 1.1 * font.height;
    std::int64_t E = 0, H = 0, total = 0;
    // The same layout is computed twice; only the second pass draws. total is reset each pass so
    // it holds one pass's height.
    for (const bool draw : {false, true}) {
        std::int64_t centre = y0;
        double previous = 0;
        total = 0;
        for (const TEntry& entry : entries) {
            // Nodes in the traverse state show a 20 by 20 polygon-style swatch instead of a node
            // symbol.
            const bool swatch = nodes && status == TWidthStatus::traverse;
            int code = entry.code;
            int color = entry.color;
            // In the colour state the entry code becomes the colour (at most 16) and the shape is
            // fixed: code 1 for nodes, 4 for links.
            if (status == TWidthStatus::colorr) {
                color = std::min(entry.code, 16);
                code = nodes ? 1 : 4;
            }
            std::int64_t sw = 20, sh = 20;
            const int half = static_cast<int>(Round(t / 2.5));
            if (nodes && !swatch) {
                // Called at the origin only to get the symbol's extent for sizing the row.
                const TExtent e = DrawNodeSymbol(p, o, 0, 0, color, code, half, false, false, false, false,
                                                 nullptr, nullptr);
                sw = e.width;
                sh = e.height;
            } else if (!nodes) {
                const TExtent e = DrawLinkSymbol(p, o, 0, 0, 40, 0, color, code, 0, false, false, false,
                                                 nullptr, entry.arrow);
                sh = e.height;
                // A link symbol is a 40-unit segment, and its width also allows half its height at
                // each end.
                sw = 40 + sh;
            }
            const double L = std::max(t, 1.1 * static_cast<double>(sh));
            const std::int64_t l = Round(L);
            // Rows stack edge to edge: each centre moves by half the previous row plus half this
            // one. The first centre is y0 + L/2; rows of 22 and 30 put the second centre 26 units
            // below the first.
            centre += Round((L + previous) / 2);
            previous = L;
            const TExtent te = MeasureText(font, entry.text);
            const std::int64_t top = centre - Round(L / 2);
            if (draw)
                WriteText(p, font, o.factor, x0, top, entry.text);
            std::int64_t width = 0;
            if (nodes && swatch) {
                if (draw && code >= 0) {
                    // The style index is capped at the last user polygon style.
                    const int style = std::min(code, kUserPolygonStyles - 1);
                    const TPolygonStyle& ps = window_.Display.polygonstyles[static_cast<std::size_t>(style)];
                    // The square is inset by half the pen width so its stroke stays inside the
                    // 20-unit cell ending at x0 + E.
                    const std::int64_t pw2 = ps.penwidth / 2;
                    const std::int64_t l0 = x0 + E - 20 + pw2, t0 = top + pw2;
                    const std::int64_t r0 = x0 + E - pw2, b0 = top + 20 - pw2;
                    if (pass.canvas.Drawable(l0, t0) && pass.canvas.Drawable(r0, b0)) {
                        ApplyPolygonStyle(pass.canvas, ps);
                        QPainter& sp = pass.canvas.Painter();
                        const QPoint tl = pass.canvas.Device(l0, t0), tr = pass.canvas.Device(r0, t0);
                        const QPoint br = pass.canvas.Device(r0, b0), bl = pass.canvas.Device(l0, b0);
                        // Brush style 8 draws an open line through the four corners: the top,
                        // right and bottom edges, without the left side.
                        if (ps.brushstyle == 8) {
                            const QPoint open[] = {tl, tr, br, bl};
                            sp.drawPolyline(open, 4);
                        } else {
                            sp.drawPolygon(QPolygon({tl, tr, br, bl}));
                        }
                        // The background mode is set back to transparent after the polygon style
                        // has been applied.
                        sp.setBackgroundMode(Qt::TransparentMode);
                    }
                }
                width = te.width + sw + 10;
            } else if (nodes) {
                if (draw) {
                    const std::int64_t sx = x0 + E - sw / 2;
                    if (pass.canvas.Drawable(sx, centre))
                        DrawNodeSymbol(p, o, static_cast<std::int32_t>(sx), static_cast<std::int32_t>(centre),
                                       color, code, half, false, false, true, false, nullptr, nullptr);
                }
                width = te.width + sw + 10;
            } else {
                // u is half the symbol height; the segment ends u units before the column edge,
                // and the row's width is the text plus sh + 50.
                const std::int64_t u = (sw - 40) / 2;
                if (draw) {
                    const std::int64_t a = x0 + E - u - 40, b = x0 + E - u;
                    if (pass.canvas.Drawable(a, centre) && pass.canvas.Drawable(b, centre))
                        DrawLinkSymbol(p, o, static_cast<std::int32_t>(a), static_cast<std::int32_t>(centre),
                                       static_cast<std::int32_t>(b), static_cast<std::int32_t>(centre), color,
                                       code, 0, false, false, true, nullptr, entry.arrow);
                }
                width = te.width + 2 * u + 50;
            }
            E = std::max(E, width);
            H = std::max<std::int64_t>(H, te.height);
            total += l;
        }
    }
    std::int64_t pad = 0;
    result.penwidth = 0;
    // The pen and padding scale with the tallest text line as in the description box, and the
    // outline uses the legend font's colour.
    if (E > 0 && legend.dobox) {
        const std::int64_t pen = std::max<std::int64_t>(1, Round(static_cast<double>(H) / 8));
        pad = Round(static_cast<double>(H) / 4);
        result.penwidth = static_cast<std::int32_t>(pen);
        const std::int64_t l = x0 - pad, tp = y0 - pad, r = x0 + E + pad, b = y0 + total + pad;
        if (pass.canvas.Drawable(l, tp) && pass.canvas.Drawable(r, b)) {
            QPainter& bp = pass.canvas.Painter();
            bp.setPen(TCanvas::LinePen(font.color, pass.canvas.PenWidth(static_cast<double>(pen))));
            bp.setBrush(Qt::NoBrush);
            bp.drawPolygon(QPolygon({pass.canvas.Device(l, tp), pass.canvas.Device(r, tp),
                                     pass.canvas.Device(r, b), pass.canvas.Device(l, b)}));
        }
    }
    // Stored bounds are in window coordinates and include the padding only when a box was drawn.
    result.bounds = TRect{
        ClampToInt32(std::int64_t{legend.x} - pad), ClampToInt32(std::int64_t{legend.y} - pad),
        ClampToInt32(std::int64_t{legend.x} + E + pad), ClampToInt32(std::int64_t{legend.y} + total + pad)};
    result.IsThere = E > 0;
    pass.canvas.Painter().restore();
}

} // namespace zan
