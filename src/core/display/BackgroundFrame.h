// Background picture slots as boxes on the network plane: the box a slot's picture covers, which
// picture a click hits, the placement a selection frame dragged to a new box gives the slot, and the
// slot edits of the picture dialogs (clear, exchange).
//
// A slot's stored left/top is its picture's reference corner, and its scales are plane units per
// picture pixel. A negative scale mirrors the picture on that axis, so the stored coordinate is then
// the box's opposite edge (the right or the bottom one). Plane y grows downward, as window pixels do,
// so a box's top is its smaller y. Everything is computed in double: a large scale or position never
// overflows, and the caller decides what is drawable.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "model/WindowSettings.h"

namespace zan {

// The two families of picture slots: JPEG (raster) pictures and metafile (vector) pictures.
enum class TPictureFamily { jpeg, metafile };

struct TPictureSlot {
    TPictureFamily family = TPictureFamily::jpeg;
    int slot = 0; // 1..kBackgroundSlots
    bool operator==(const TPictureSlot&) const = default;
};

// A plane box in real coordinates. Normalised (left <= right, top <= bottom) wherever a result is
// given; ApplyFrameBox also takes boxes whose edges crossed.
struct TPlaneBox {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const TPlaneBox&) const = default;
};

// The pixel size of a slot's loaded picture.
struct TPictureSize {
    int width = 0, height = 0;
    bool operator==(const TPictureSize&) const = default;
};

// The size of a slot's loaded picture, or nothing when the slot has no picture.
using TPictureSizeOf = std::function<std::optional<TPictureSize>(TPictureSlot slot)>;

// One slot's fields as the dialogs edit them: the file name (empty: no picture) and the placement.
struct TPicturePlacement {
    std::string name;
    double left = 0, top = 0, xscale = 1, yscale = 1;
    bool operator==(const TPicturePlacement&) const = default;
};

// A dragged frame keeps each side at least this long, in plane units, so that a scale never becomes
// zero (a picture of no size could never be selected again).
inline constexpr double kMinFrameSide = 1.0;

// Whether `slot` names one of the slots 1..kBackgroundSlots.
bool ValidPictureSlot(TPictureSlot slot);

// A slot's name and placement (the W* fields for metafiles). An invalid slot reads as an empty one
// and is never written.
TPicturePlacement Placement(const TBackgrounds& b, TPictureSlot slot);
void SetPlacement(TBackgrounds& b, TPictureSlot slot, const TPicturePlacement& placement);

// The plane box a slot's picture of `size` pixels covers: from the stored left to left + width x
// x scale, in either order, and likewise vertically. Normalised.
TPlaneBox PictureBox(const TBackgrounds& b, TPictureSlot slot, TPictureSize size);

// Whether the plane point lies inside the box (edges included).
bool BoxContains(const TPlaneBox& box, double x, double y);

// The slot whose picture the plane point (x, y) hits: the family drawn on top first (metafiles when
// JpegFirst, else the JPEGs), within a family slots 1 to 10. A slot for which `sizeOf` gives nothing
// has no picture and is never hit.
std::optional<TPictureSlot> HitPicture(const TBackgrounds& b, double x, double y,
                                       const TPictureSizeOf& sizeOf);

// Places a slot's picture into the box a selection frame was dragged to. The box's edges may have
// crossed: a crossing on an adjusted axis is a flip that reverses that scale's sign. On an adjusted
// axis the scale's size becomes the box side (at least kMinFrameSide) over the picture's pixels; on
// the other axis the scale stays. Then the stored left is the box's left edge when the x scale is
// positive, else its right edge, and likewise the top. A move (no adjustment) changes only the stored
// position. A picture of no pixels on an axis keeps that scale.
void ApplyFrameBox(TBackgrounds& b, TPictureSlot slot, TPictureSize size, TPlaneBox edited, bool adjustH,
                   bool adjustV);

// Empties a slot: no name, position 0, 0, scales 1, 1.
void ClearSlot(TBackgrounds& b, TPictureSlot slot);

// Exchanges the names and placements of slots i and j of one family (Promote and Demote).
void SwapSlots(TBackgrounds& b, TPictureFamily family, int i, int j);

} // namespace zan
