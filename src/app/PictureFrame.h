// The selection frame of a background picture in a sketch window: a rectangle outline one pixel
// outside the picture's box and eight square handles on its corners and edge midpoints. Dragging a
// handle stretches the picture (past the opposite edge it mirrors), dragging the frame's body moves
// it, the arrow keys nudge it. The window owns one frame, forwards the pointer and keys to it and
// paints it over the network; the frame reaches the window only through the two mappings between
// plane points and client pixels it is given.
#pragma once

#include <QPoint>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <optional>

#include "display/BackgroundFrame.h"
#include "model/WindowSettings.h"

class QPainter;

namespace zan {

class TPictureFrame {
public:
    // The parts of the frame a pointer can grab. The handles run clockwise from the top-left corner.
    enum class TFramePart {
        none,
        body,
        topLeft,
        top,
        topRight,
        right,
        bottomRight,
        bottom,
        bottomLeft,
        left
    };

    // Side of a square handle, in pixels.
    static constexpr int kHandleSize = 7;

    // Plane point to client pixel, and back. Both must be set before Select.
    std::function<QPointF(QPointF plane)> PlaneToPixel;
    std::function<QPointF(QPointF pixel)> PixelToPlane;

    // Shows the frame around `box` (a plane box) for the picture in `slot`.
    void Select(TPictureSlot slot, const TPlaneBox& box);
    // Hides the frame, drops the selection and ends any drag.
    void Hide();
    bool Visible() const { return visible_; }
    // The selected picture's slot; nothing while hidden.
    std::optional<TPictureSlot> Slot() const;
    // The frame in client pixels (normalised), the box the outline surrounds.
    QRectF FrameRect() const { return frameRect_; }
    // The selected picture's plane box, as last placed.
    TPlaneBox SketchRect() const { return sketchRect_; }
    // The centre of one handle in client pixels (a handle part, not none or body).
    QPointF HandleCentre(TFramePart part) const;

    // Which part of the visible frame a client pixel lies on: a handle before the body (anywhere
    // inside the outline).
    TFramePart HitPart(QPoint pixel) const;
    // Starts a drag when the pixel grabs part of the frame; returns whether it did. `b` holds the
    // placement the drag starts from.
    bool Press(QPoint pixel, const TBackgrounds& b);
    // Whether a drag is under way.
    bool Dragging() const { return grabbed_ != TFramePart::none; }
    TFramePart Grabbed() const { return grabbed_; }
    // Follows the pointer during a drag: the grabbed edges (or the whole frame) move by the pointer's
    // displacement since Press, and the selected slot in `b` is placed into the new box at once.
    // `size` is the picture's size in pixels. Returns whether a drag is under way.
    bool Move(QPoint pixel, TBackgrounds& b, TPictureSize size);
    // Ends a drag at `pixel` (placing the picture once more); returns whether the slot's placement
    // differs from the one at Press, so that the caller marks the network modified.
    bool Release(QPoint pixel, TBackgrounds& b, TPictureSize size);
    // Moves the visible frame by (dx, dy) pixels without changing its size (the arrow keys) and places
    // the picture there; returns whether the placement changed.
    bool Nudge(int dx, int dy, TBackgrounds& b, TPictureSize size);

    // Draws the outline one pixel outside FrameRect and the eight handles (black outline, white
    // fill). Nothing while hidden.
    void Paint(QPainter& painter) const;

private:
    // Places the frame on the slot's current picture box.
    void Follow(const TBackgrounds& b, TPictureSize size);
    // The box the drag reaches with the pointer at `pixel`, edges possibly crossed.
    TPlaneBox DraggedBox(QPoint pixel) const;

    bool visible_ = false;
    TPictureSlot slot_;
    TPlaneBox sketchRect_;
    QRectF frameRect_;
    // Drag state: the part grabbed, the pointer and the picture's box and placement at Press.
    TFramePart grabbed_ = TFramePart::none;
    QPoint pressPixel_;
    TPlaneBox pressBox_;
    TPicturePlacement pressPlacement_;
};

} // namespace zan
