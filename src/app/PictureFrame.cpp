/*
 * Keeps a background picture's selection frame in step with the picture while it is dragged or
 * nudged. Select stores the plane box and its pixel rectangle. HitPart finds the handle or body
 * under the pointer, and Press records that part with the pointer position, box and placement at
 * that moment. Each Move derives a box from the pointer's displacement since Press, places the
 * picture through ApplyFrameBox, then re-selects the frame on the box the picture actually got.
 * Release reports whether the placement differs from the one at Press. Nudge does a rigid shift,
 * and only when no drag is under way.
 */
#include "app/PictureFrame.h"

#include <QPainter>
#include <QPen>
#include <QRect>

#include <array>

namespace zan {

namespace {

using TFramePart = TPictureFrame::TFramePart;

// HitPart tests the handles in this order, so where handles overlap on a tiny frame the earlier
// one wins, e.g. topLeft before top.
constexpr std::array<TFramePart, 8> kHandles{
    TFramePart::topLeft,     TFramePart::top,    TFramePart::topRight,   TFramePart::right,
    TFramePart::bottomRight, TFramePart::bottom, TFramePart::bottomLeft, TFramePart::left};

// Each corner satisfies two of these four tests, each edge midpoint one, and none and body none.
bool MovesLeft(TFramePart p) {
    return p == TFramePart::topLeft || p == TFramePart::left || p == TFramePart::bottomLeft;
}
bool MovesRight(TFramePart p) {
    return p == TFramePart::topRight || p == TFramePart::right || p == TFramePart::bottomRight;
}
bool MovesTop(TFramePart p) {
    return p == TFramePart::topLeft || p == TFramePart::top || p == TFramePart::topRight;
}
bool MovesBottom(TFramePart p) {
    return p == TFramePart::bottomLeft || p == TFramePart::bottom || p == TFramePart::bottomRight;
}

// A handle's square around its centre.
QRectF HandleSquare(QPointF centre) {
    // With kHandleSize 7, half is 3.5: a centre at (10, 10) gives a square from 6.5 to 13.5 on
    // both axes.
    const double half = TPictureFrame::kHandleSize / 2.0;
    return {centre.x() - half, centre.y() - half, double(TPictureFrame::kHandleSize),
            double(TPictureFrame::kHandleSize)};
}

} // namespace

void TPictureFrame::Select(TPictureSlot slot, const TPlaneBox& box) {
    slot_ = slot;
    visible_ = true;
    grabbed_ = TFramePart::none;
    sketchRect_ = box;
    const QPointF a = PlaneToPixel(QPointF(box.left, box.top));
    const QPointF c = PlaneToPixel(QPointF(box.right, box.bottom));
    // Normalised because PlaneToPixel may flip an axis, which would otherwise give a rectangle of
    // negative height.
    frameRect_ = QRectF(a, c).normalized();
}

void TPictureFrame::Hide() {
    visible_ = false;
    grabbed_ = TFramePart::none;
}

std::optional<TPictureSlot> TPictureFrame::Slot() const {
    if (!visible_)
        return std::nullopt;
    // slot_ is kept after Hide, but is reported only while the frame is visible.
    return slot_;
}

QPointF TPictureFrame::HandleCentre(TFramePart part) const {
    const QRectF& r = frameRect_;
    // A corner takes an edge on both axes; a midpoint takes the centre on the other axis, e.g. top
    // gives (centre x, top).
    const double x = MovesLeft(part) ? r.left() : MovesRight(part) ? r.right() : r.center().x();
    const double y = MovesTop(part) ? r.top() : MovesBottom(part) ? r.bottom() : r.center().y();
    return {x, y};
}

TPictureFrame::TFramePart TPictureFrame::HitPart(QPoint pixel) const {
    if (!visible_)
        return TFramePart::none;
    const QPointF p(pixel);
    for (const TFramePart part : kHandles) {
        // One pixel of slack around a handle makes it easier to catch.
        if (HandleSquare(HandleCentre(part)).adjusted(-1, -1, 1, 1).contains(p))
            return part;
    }
    // The outline lies one pixel outside the frame and belongs to the body.
    if (frameRect_.adjusted(-1, -1, 1, 1).contains(p))
        return TFramePart::body;
    return TFramePart::none;
}

bool TPictureFrame::Press(QPoint pixel, const TBackgrounds& b) {
    const TFramePart part = HitPart(pixel);
    if (part == TFramePart::none)
        return false;
    grabbed_ = part;
    pressPixel_ = pixel;
    // The box and placement at Press are kept so that every Move measures from the same start, not
    // from the last Move, and so that Release can compare.
    pressBox_ = sketchRect_;
    pressPlacement_ = Placement(b, slot_);
    return true;
}

TPlaneBox TPictureFrame::DraggedBox(QPoint pixel) const {
    // The pointer's displacement in plane units, so that a picture at a fractional position keeps
    // its fraction while it moves.
    const QPointF delta = PixelToPlane(QPointF(pixel)) - PixelToPlane(QPointF(pressPixel_));
    TPlaneBox box = pressBox_;
    const bool body = grabbed_ == TFramePart::body;
    // The body moves all four edges, a corner two and a midpoint one. Dragging the top handle by 5
    // plane units changes box.top alone, and past the bottom edge the box is left crossed.
    if (body || MovesLeft(grabbed_))
        box.left += delta.x();
    if (body || MovesRight(grabbed_))
        box.right += delta.x();
    if (body || MovesTop(grabbed_))
        box.top += delta.y();
    if (body || MovesBottom(grabbed_))
        box.bottom += delta.y();
    return box;
}

void TPictureFrame::Follow(const TBackgrounds& b, TPictureSize size) {
    const TPlaneBox box = PictureBox(b, slot_, size);
    // Select resets grabbed_ to none, so the grabbed part is saved and restored to keep the drag
    // alive.
    const TFramePart grabbed = grabbed_;
    Select(slot_, box);
    grabbed_ = grabbed;
}

bool TPictureFrame::Move(QPoint pixel, TBackgrounds& b, TPictureSize size) {
    if (!visible_ || grabbed_ == TFramePart::none)
        return false;
    // A body drag gives false for both flags, the same as Nudge.
    const bool adjustH = MovesLeft(grabbed_) || MovesRight(grabbed_);
    const bool adjustV = MovesTop(grabbed_) || MovesBottom(grabbed_);
    ApplyFrameBox(b, slot_, size, DraggedBox(pixel), adjustH, adjustV);
    // The frame follows the box the picture actually got, which may differ from the raw dragged
    // box.
    Follow(b, size);
    return true;
}

bool TPictureFrame::Release(QPoint pixel, TBackgrounds& b, TPictureSize size) {
    // Move refuses when no drag is under way, so a Release without a Press changes nothing and
    // returns false.
    if (!Move(pixel, b, size))
        return false;
    grabbed_ = TFramePart::none;
    // A drag that ends where it started reports no change.
    return !(Placement(b, slot_) == pressPlacement_);
}

bool TPictureFrame::Nudge(int dx, int dy, TBackgrounds& b, TPictureSize size) {
    // Nudges are refused during a drag, so pressBox_ and the placement at Press stay intact.
    if (!visible_ || grabbed_ != TFramePart::none)
        return false;
    const QPointF from = frameRect_.topLeft();
    // The pixel step is converted at the frame's top-left corner, so one pixel moves the picture
    // by one pixel's worth of plane at the current mapping.
    const QPointF delta = PixelToPlane(from + QPointF(dx, dy)) - PixelToPlane(from);
    const TPicturePlacement before = Placement(b, slot_);
    const TPlaneBox box{sketchRect_.left + delta.x(), sketchRect_.top + delta.y(),
                        sketchRect_.right + delta.x(), sketchRect_.bottom + delta.y()};
    ApplyFrameBox(b, slot_, size, box, false, false);
    Follow(b, size);
    return !(Placement(b, slot_) == before);
}

void TPictureFrame::Paint(QPainter& painter) const {
    if (!visible_)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(Qt::black);
    pen.setWidth(0); // one pixel whatever the painter's transform
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A 1-pixel pen draws a QRect(x, y, w, h) on columns x and x + w, so this outline runs on the
    // first pixels outside the frame.
    const QRect frame = frameRect_.toAlignedRect();
    painter.drawRect(QRect(frame.left() - 1, frame.top() - 1, frame.width() + 1, frame.height() + 1));
    painter.setBrush(Qt::white);
    for (const TFramePart part : kHandles) {
        const QPoint centre = HandleCentre(part).toPoint();
        const int half = kHandleSize / 2;
        // A width of kHandleSize - 1 with a 1-pixel pen covers kHandleSize columns: for 7, centre
        // - 3 to centre + 3.
        painter.drawRect(QRect(centre.x() - half, centre.y() - half, kHandleSize - 1, kHandleSize - 1));
    }
    // Restoring undoes the pen, brush and antialiasing changes for the caller's later painting.
    painter.restore();
}

} // namespace zan
