// What a sketch window shows over its network besides the elements: the selection frame of a
// background picture, the object marker on the description box or a legend, and the outline of the
// printable area with its two handles; the pointer input that drags them; the pictures themselves
// and the network a loop shows.
#include <QFileInfo>
#include <QPainter>
#include <QToolTip>

#include <cmath>

#include "app/SketchPadWindow.h"
#include "display/PageSetup.h"
#include "display/Styles.h"
#include "geometry/ZoomTable.h"
#include "render/LabelPainter.h"
#include "render/TextCodec.h"

namespace zan {

namespace {

// Side of the margin handles and the object marker, in pixels.
constexpr int kBarSize = 8;

// Formats a value with exactly three decimals for the margin tooltips; for example, 2.5 becomes
// "2.500".
QString Fixed3(double v) {
    return QString::number(v, 'f', 3);
}

} // namespace

// The folder of the current network file goes to LoadAll together with the background settings, as
// local 8-bit text; whatever LoadAll returns is passed back unchanged.
std::vector<std::string> TSketchPadWindow::LoadPictures() {
    const QString folder = QFileInfo(CurrentName).absolutePath();
    return Pictures.LoadAll(settings_.Backgrounds, folder.toLocal8Bit().toStdString());
}

// Passing the window's own network counts the same as passing null. Either way shown_ is cleared,
// the label painter for a shown network is dropped, and the window draws its own network with
// labels_ again. Any other network gets a label painter of its own, bound to that network and this
// window's settings.
void TSketchPadWindow::ShowNetwork(std::shared_ptr<TNetwork> shown) {
    if (shown == network_)
        shown = nullptr;
    shown_ = std::move(shown);
    shownLabels_ = shown_ ? std::make_unique<TNetworkLabelPainter>(*shown_, settings_) : nullptr;
    RefreshNetwork();
}

// Maps plane to pixel: add the scroll offset, scale by the viewport factor, then subtract the
// scroll bar position. For example, x = 100, XScroll = 20, f = 0.5 and HorzPosition = 10 give (120
// × 0.5) − 10 = 50.
QPointF TSketchPadWindow::PlaneToPixelF(QPointF plane) const {
    const double f = settings_.ViewportFactor();
    return QPointF((plane.x() + settings_.XScroll) * f - settings_.HorzPosition,
                   (plane.y() + settings_.YScroll) * f - settings_.VertPosition);
}

// Exact inverse of PlaneToPixelF. Pixel 50 with the same numbers gives (50 + 10) / 0.5 − 20 = 100.
QPointF TSketchPadWindow::PixelToPlaneF(QPointF pixel) const {
    const double f = settings_.ViewportFactor();
    return QPointF((pixel.x() + settings_.HorzPosition) / f - settings_.XScroll,
                   (pixel.y() + settings_.VertPosition) / f - settings_.YScroll);
}

// Also cancels any margin or marker drag. The viewport repaints only when a picture frame or
// marker was actually showing, so calling this with nothing shown costs no repaint.
void TSketchPadWindow::HideFrames() {
    const bool shown = Frame.Visible() || ActiveObject != 0;
    Frame.Hide();
    ActiveObject = 0;
    frameDrag_ = TFrameDrag::none;
    if (shown)
        viewport()->update();
}

// Returns false, changing nothing, unless a visible frame holds a slot. Otherwise both the slot in
// the settings and the loaded picture are cleared, and the removal is reported as an edit.
bool TSketchPadWindow::RemoveSelectedPicture() {
    const std::optional<TPictureSlot> slot = Frame.Slot();
    if (!Frame.Visible() || !slot)
        return false;
    ClearSlot(settings_.Backgrounds, *slot);
    Pictures.Set(*slot, nullptr);
    HideFrames();
    RefreshNetwork();
    emit NetworkEdited(this);
    return true;
}

// ActiveObject numbers the objects 1, 2 and 3 in the order of the boxes array. MarkerRect and
// MoveFrames decode the same numbering.
void TSketchPadWindow::SelectObjectAt(QPoint pixel) {
    HideFrames();
    if (SuppressAll)
        return;
    // The description box and the legends are drawn over the pictures, so they are found first.
    const TAnnotationBox* boxes[] = {&annotations_.description, &annotations_.nodeLegend,
                                     &annotations_.linkLegend};
    const char* tips[] = {"Description", "Node Legend", "Link Legend"};
    // The box test uses whole plane coordinates and includes all four edges.
    const TPoint p = PixelToPlane(settings_, pixel.x(), pixel.y());
    for (int i = 0; i < 3; ++i) {
        const TRect& r = boxes[i]->bounds;
        if (boxes[i]->IsThere && p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom) {
            ActiveObject = i + 1;
            viewport()->setToolTip(QString::fromLatin1(tips[i]));
            viewport()->update();
            return;
        }
    }
    // The picture test uses the pixel's centre (+0.5), mapped without rounding, so it agrees with
    // where the frame is drawn.
    const QPointF at = PixelToPlaneF(QPointF(pixel) + QPointF(0.5, 0.5));
    const TPictureSizeOf sizeOf = [this](TPictureSlot slot) { return Pictures.SizeOf(slot); };
    if (const std::optional<TPictureSlot> slot = HitPicture(settings_.Backgrounds, at.x(), at.y(), sizeOf)) {
        Frame.Select(*slot, PictureBox(settings_.Backgrounds, *slot, *Pictures.SizeOf(*slot)));
        const TBackgrounds& b = settings_.Backgrounds;
        const auto k = static_cast<std::size_t>(slot->slot);
        viewport()->setToolTip(
            ToQString(slot->family == TPictureFamily::jpeg ? b.BackgroundName[k] : b.WBackgroundName[k]));
        viewport()->update();
        return;
    }
    // Nothing was hit, so the tooltip from an earlier selection is removed.
    viewport()->setToolTip(QString());
}

// The object marker: a square centred on the anchor of the description box or the legend.
QRect TSketchPadWindow::MarkerRect() const {
    // Returns an empty rectangle when no object is active; PaintFrames then draws no marker. For
    // example, an anchor mapping to (100.4, 50.6) gives an 8×8 square at (96, 47).
    if (ActiveObject < 1 || ActiveObject > 3)
        return QRect();
    const TWidthData& wd = settings_.wd;
    const QPoint anchor = ActiveObject == 1   ? QPoint(settings_.adescription.x, settings_.adescription.y)
                          : ActiveObject == 2 ? QPoint(wd.anodelegend.x, wd.anodelegend.y)
                                              : QPoint(wd.alinklegend.x, wd.alinklegend.y);
    const QPointF c = PlaneToPixelF(QPointF(anchor));
    return QRect(static_cast<int>(std::lround(c.x())) - kBarSize / 2,
                 static_cast<int>(std::lround(c.y())) - kBarSize / 2, kBarSize, kBarSize);
}

// The margin handles: the top one's top-left corner on the outline's top-left corner, the bottom
// one's bottom-right corner on the outline's bottom-right corner.
QRect TSketchPadWindow::MarginHandle(bool top) const {
    // Each edge is rounded, shifted by the scroll position and clamped to ±1e8. The clamp keeps
    // the int conversion in range when the printable area lies far outside the view.
    const TPlotArea a = PrintableArea(settings_);
    const double f = settings_.ViewportFactor();
    const auto px = [&](std::int64_t v, std::int32_t position) {
        const double p = std::nearbyint(static_cast<double>(v) * f) - position;
        return static_cast<int>(std::clamp(p, -1e8, 1e8));
    };
    if (top)
        return QRect(px(a.left, settings_.HorzPosition), px(a.top, settings_.VertPosition), kBarSize,
                     kBarSize);
    return QRect(px(a.right, settings_.HorzPosition) - kBarSize,
                 px(a.bottom, settings_.VertPosition) - kBarSize, kBarSize, kBarSize);
}

// Inverts the handle placement of MarginHandle. k converts pixels to page units. The top handle
// sets the image offsets from its top-left corner. The bottom handle sets the clip right and
// bottom from its bottom-right corner, which is why kBarSize is added back. The tooltip shows the
// values just written.
void TSketchPadWindow::ResetMargins(bool top, QPoint handleTopLeft) {
    TDisplaySettings& d = settings_.Display;
    const double k = d.plotterscale * settings_.ViewportFactor();
    const double hp = settings_.HorzPosition, vp = settings_.VertPosition;
    if (top) {
        d.ImageLeft = d.ClipLeft - (handleTopLeft.x() + hp) / k;
        d.ImageDown = d.ClipTop + TitleSpace(settings_) - (handleTopLeft.y() + vp) / k;
        viewport()->setToolTip(
            QStringLiteral("Image left = %1; Image down = %2").arg(Fixed3(d.ImageLeft), Fixed3(d.ImageDown)));
    } else {
        d.ClipBottom = d.ImageDown + (handleTopLeft.y() + kBarSize + vp) / k;
        d.ClipRight = d.ImageLeft + (handleTopLeft.x() + kBarSize + hp) / k;
        viewport()->setToolTip(QStringLiteral("Right margin = %1; Bottom margin = %2")
                                   .arg(Fixed3(d.ClipRight), Fixed3(d.ClipBottom)));
    }
}

// The margin handles are tested before the mode check, so they can be grabbed in any mode. A right
// press on a handle only asks for the page setup, through the callback when one is set. The return
// value is true whenever the press was used here.
bool TSketchPadWindow::PressFrames(QPoint pixel, Qt::MouseButton button) {
    if (ShowMargins && !PageSetupShowing) {
        for (const bool top : {true, false}) {
            const QRect bar = MarginHandle(top);
            if (!bar.contains(pixel))
                continue;
            if (button == Qt::RightButton) {
                if (PageSetupRequested)
                    PageSetupRequested(*this);
                return true;
            }
            frameDrag_ = top ? TFrameDrag::topBar : TFrameDrag::bottomBar;
            framePress_ = pixel;
            // The handle's top-left corner is remembered, so each move places the handle at this
            // corner plus the pointer's offset from the press.
            frameHandle_ = bar.topLeft();
            return true;
        }
    }
    if (button != Qt::LeftButton || Session.Mode() != sketchstates::noaction)
        return false;
    if (ActiveObject != 0 && MarkerRect().contains(pixel)) {
        frameDrag_ = TFrameDrag::marker;
        // Stores the press's offset from the marker centre. Moves subtract it, so the anchor keeps
        // its distance from the pointer instead of jumping onto it.
        framePress_ = pixel - MarkerRect().center();
        return true;
    }
    if (Frame.Visible() && Frame.HitPart(pixel) != TPictureFrame::TFramePart::none)
        return Frame.Press(pixel, settings_.Backgrounds);
    return false;
}

// Returns true when a frame drag used the move. For the marker, any ActiveObject other than 1 or 2
// selects the link legend's anchor.
bool TSketchPadWindow::MoveFrames(QPoint pixel) {
    switch (frameDrag_) {
    case TFrameDrag::topBar:
    case TFrameDrag::bottomBar:
        ResetMargins(frameDrag_ == TFrameDrag::topBar, frameHandle_ + (pixel - framePress_));
        viewport()->update();
        return true;
    case TFrameDrag::marker: {
        const TPoint at = PixelToPlane(settings_, pixel.x() - framePress_.x(), pixel.y() - framePress_.y());
        TWidthData& wd = settings_.wd;
        std::int32_t& x = ActiveObject == 1   ? settings_.adescription.x
                          : ActiveObject == 2 ? wd.anodelegend.x
                                              : wd.alinklegend.x;
        std::int32_t& y = ActiveObject == 1   ? settings_.adescription.y
                          : ActiveObject == 2 ? wd.anodelegend.y
                                              : wd.alinklegend.y;
        x = at.x;
        y = at.y;
        RefreshNetwork();
        return true;
    }
    case TFrameDrag::none:
        break;
    }
    // A picture drag uses the move even when the picture's size is unknown; it just moves nothing
    // then.
    if (Frame.Dragging()) {
        if (const auto slot = Frame.Slot(); slot && Pictures.SizeOf(*slot)) {
            Frame.Move(pixel, settings_.Backgrounds, *Pictures.SizeOf(*slot));
            RefreshNetwork();
        }
        return true;
    }
    return false;
}

// The final MoveFrames places the handle or marker at the release point. A margin or marker drag
// is reported as an edit even if it never moved. After a margin drag the new values stay on screen
// as a tooltip at the pointer.
bool TSketchPadWindow::ReleaseFrames(QPoint pixel) {
    if (frameDrag_ != TFrameDrag::none) {
        MoveFrames(pixel);
        const bool bar = frameDrag_ != TFrameDrag::marker;
        frameDrag_ = TFrameDrag::none;
        emit NetworkEdited(this);
        if (bar)
            QToolTip::showText(viewport()->mapToGlobal(pixel), viewport()->toolTip(), viewport());
        return true;
    }
    // A picture drag reports an edit only when Release says the frame changed, but it always
    // repaints.
    if (Frame.Dragging()) {
        const auto slot = Frame.Slot();
        if (slot && Pictures.SizeOf(*slot) &&
            Frame.Release(pixel, settings_.Backgrounds, *Pictures.SizeOf(*slot)))
            emit NetworkEdited(this);
        RefreshNetwork();
        return true;
    }
    return false;
}

// Drawing order: outline, margin handles, picture frame, object marker. Later items are drawn over
// earlier ones.
void TSketchPadWindow::PaintFrames(QPainter& painter) {
    if (ShowMargins && !PageSetupShowing) {
        // The printable area, in red; sides beyond the drawable range are left out.
        const TPlotArea a = PrintableArea(settings_);
        const double f = settings_.ViewportFactor();
        const auto logical = [](std::int64_t v) { return v >= -kDrawableLimit && v <= kDrawableLimit; };
        const auto px = [&](std::int64_t v, std::int32_t position) {
            // Clamped to ±1e7 so the line ends stay finite even for sides that are far out of
            // view.
            return std::clamp(std::nearbyint(static_cast<double>(v) * f) - position, -1e7, 1e7);
        };
        const double l = px(a.left, settings_.HorzPosition), r = px(a.right, settings_.HorzPosition);
        const double t = px(a.top, settings_.VertPosition), b = px(a.bottom, settings_.VertPosition);
        const TColor24 red = StandardColors()[4];
        painter.setPen(QPen(QColor(RedOf(red), GreenOf(red), BlueOf(red)), 0));
        if (logical(a.top))
            painter.drawLine(QPointF(l, t), QPointF(r, t));
        if (logical(a.right))
            painter.drawLine(QPointF(r, t), QPointF(r, b));
        if (logical(a.bottom))
            painter.drawLine(QPointF(r, b), QPointF(l, b));
        if (logical(a.left))
            painter.drawLine(QPointF(l, b), QPointF(l, t));
        painter.setBrush(Qt::lightGray);
        painter.setPen(Qt::black);
        for (const bool top : {true, false})
            painter.drawRect(MarginHandle(top).adjusted(0, 0, -1, -1));
    }
    Frame.Paint(painter);
    if (const QRect marker = MarkerRect(); !marker.isEmpty()) {
        painter.setPen(Qt::black);
        painter.setBrush(Qt::white);
        painter.drawRect(marker.adjusted(0, 0, -1, -1));
    }
}

} // namespace zan
