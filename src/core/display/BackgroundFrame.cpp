/*
 * Maps a background picture slot (family and number) onto the parallel arrays of TBackgrounds, the
 * W-prefixed ones for metafiles, and turns a slot's stored corner and scales into the plane box
 * its picture covers. Every read and write of a slot goes through Fields, and Placement,
 * SetPlacement and ApplyFrameBox check the slot number before calling it. HitPicture tests boxes
 * built by PictureBox in drawing order, and ApplyFrameBox runs ApplyAxis once per axis to turn a
 * dragged box back into a stored corner and scale. ClearSlot and SwapSlots are built on Placement
 * and SetPlacement.
 */
#include "display/BackgroundFrame.h"

#include <algorithm>
#include <type_traits>
#include <utility>

namespace zan {

namespace {

// References to one slot's five fields in its family's arrays (const or not, as B is).
template <class B> struct TSlotFields {
    // The references bind to the arrays of the TBackgrounds passed in and are valid only while it
    // lives.
    static constexpr bool kConst = std::is_const_v<B>;
    std::conditional_t<kConst, const std::string&, std::string&> name;
    std::conditional_t<kConst, const double&, double&> left, top, xscale, yscale;
};

// No range check here: the slot number indexes the arrays directly, so callers must have passed
// ValidPictureSlot.
template <class B> TSlotFields<B> Fields(B& b, TPictureSlot slot) {
    const auto k = static_cast<std::size_t>(slot.slot);
    if (slot.family == TPictureFamily::metafile)
        return {b.WBackgroundName[k], b.WBackLeft[k], b.WBackTop[k], b.WBackXScale[k], b.WBackYScale[k]};
    return {b.BackgroundName[k], b.BackLeft[k], b.BackTop[k], b.BackXScale[k], b.BackYScale[k]};
}

// One axis of a dragged frame: the edges as dragged (possibly crossed), the stored coordinate and
// scale, and the picture's pixels on that axis.
void ApplyAxis(double first, double second, double& stored, double& scale, int pixels, bool adjust) {
    // Example: first 10, second 4 (crossed), scale 2, pixels 3, adjusted: low 4, high 10, sign -1
    // because only the crossing differs, scale -6/3 = -2, stored 10. Without adjustment the scale
    // stays 2 and stored becomes 4.
    const bool crossed = first > second;
    double low = std::min(first, second);
    double high = std::max(first, second);
    if (adjust && pixels > 0) {
        // Keeps the side at least kMinFrameSide so the new scale cannot be zero.
        high = std::max(high, low + kMinFrameSide);
        const double sign = (scale < 0) != crossed ? -1.0 : 1.0;
        scale = sign * (high - low) / pixels;
    }
    // A negative scale mirrors the picture, so its reference corner is the high edge.
    stored = scale < 0 ? high : low;
}

} // namespace

bool ValidPictureSlot(TPictureSlot slot) {
    return slot.slot >= 1 && slot.slot <= kBackgroundSlots;
}

TPicturePlacement Placement(const TBackgrounds& b, TPictureSlot slot) {
    if (!ValidPictureSlot(slot))
        return {};
    const auto f = Fields(b, slot);
    return {f.name, f.left, f.top, f.xscale, f.yscale};
}

void SetPlacement(TBackgrounds& b, TPictureSlot slot, const TPicturePlacement& placement) {
    if (!ValidPictureSlot(slot))
        return;
    auto f = Fields(b, slot);
    f.name = placement.name;
    f.left = placement.left;
    f.top = placement.top;
    f.xscale = placement.xscale;
    f.yscale = placement.yscale;
}

TPlaneBox PictureBox(const TBackgrounds& b, TPictureSlot slot, TPictureSize size) {
    const TPicturePlacement p = Placement(b, slot);
    // Example: left 5, width 10, xscale -0.5 gives x2 0, so the box runs from 0 to 5.
    const double x2 = p.left + static_cast<double>(size.width) * p.xscale;
    const double y2 = p.top + static_cast<double>(size.height) * p.yscale;
    return {std::min(p.left, x2), std::min(p.top, y2), std::max(p.left, x2), std::max(p.top, y2)};
}

bool BoxContains(const TPlaneBox& box, double x, double y) {
    return x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
}

std::optional<TPictureSlot> HitPicture(const TBackgrounds& b, double x, double y,
                                       const TPictureSizeOf& sizeOf) {
    // An empty size function gives no hit at all.
    if (!sizeOf)
        return std::nullopt;
    // The family drawn last lies on top and is tested first.
    const TPictureFamily order[2] = {
        b.JpegFirst ? TPictureFamily::metafile : TPictureFamily::jpeg,
        b.JpegFirst ? TPictureFamily::jpeg : TPictureFamily::metafile,
    };
    for (const TPictureFamily family : order) {
        // Within a family the lowest slot number whose box holds the point wins.
        for (int k = 1; k <= kBackgroundSlots; ++k) {
            const TPictureSlot slot{family, k};
            const std::optional<TPictureSize> size = sizeOf(slot);
            if (size && BoxContains(PictureBox(b, slot, *size), x, y))
                return slot;
        }
    }
    return std::nullopt;
}

void ApplyFrameBox(TBackgrounds& b, TPictureSlot slot, TPictureSize size, TPlaneBox edited, bool adjustH,
                   bool adjustV) {
    if (!ValidPictureSlot(slot))
        return;
    auto f = Fields(b, slot);
    ApplyAxis(edited.left, edited.right, f.left, f.xscale, size.width, adjustH);
    ApplyAxis(edited.top, edited.bottom, f.top, f.yscale, size.height, adjustV);
}

void ClearSlot(TBackgrounds& b, TPictureSlot slot) {
    // The default placement: empty name, corner 0, 0, scales 1, 1.
    SetPlacement(b, slot, TPicturePlacement{});
}

void SwapSlots(TBackgrounds& b, TPictureFamily family, int i, int j) {
    const TPictureSlot a{family, i};
    const TPictureSlot c{family, j};
    // Swapping a slot with itself or with an invalid one does nothing.
    if (!ValidPictureSlot(a) || !ValidPictureSlot(c) || i == j)
        return;
    // The first slot is copied out before it is overwritten so both placements survive the
    // exchange.
    const TPicturePlacement first = Placement(b, a);
    SetPlacement(b, a, Placement(b, c));
    SetPlacement(b, c, first);
}

} // namespace zan
