/*
 * Works out the space a plot title takes, checks page set-up fields, and converts a window's clip
 * margins into a printable area in offset coordinates. CheckPageSetup marks each field that is out
 * of range, and PageSetupIsValid runs it on the window's stored display settings. PrintableArea
 * uses TitleSpace to push the area's top below the title.
 */
#include "display/PageSetup.h"

#include <cmath>
#include <cstdlib>

#include "model/WindowSettings.h"

namespace zan {

namespace {

// 2^29 = 536870912 plane units; a page spanning that many or more fails the check.
constexpr double kPageLimit = 1 << 29;

std::int64_t Round(double v) {
    return static_cast<std::int64_t>(std::nearbyint(v));
}

} // namespace

double TitleSpace(const TWindowSettings& w) {
    if (w.Display.plotlabel.empty())
        return 0;
    // Reads the last font slot's height. The sign is dropped because a negative height means
    // character height.
    const double height = std::abs(static_cast<double>(w.Labels.LogFontArray[kFontSlots - 1].Height));
    // A scale below 1, or NaN, counts as 1 here, so the division never uses a zero or tiny
    // divisor.
    const double scale = w.Display.plotterscale >= 1 ? w.Display.plotterscale : 1;
    return height / scale + 0.333;
}

TPageCheck CheckPageSetup(const TPageFields& f, const TWindowSettings&) {
    TPageCheck c;
    const auto bad = [](double v) { return !std::isfinite(v) || v < 0; };
    // The comparison is negated so that a NaN on either side also marks both fields.
    if (!(f.ClipTop < f.ClipBottom))
        c.top = c.bottom = true;
    if (!(f.ClipLeft < f.ClipRight))
        c.left = c.right = true;
    c.left = c.left || bad(f.ClipLeft);
    c.top = c.top || bad(f.ClipTop);
    c.bottom = c.bottom || bad(f.ClipBottom);
    c.right = c.right || bad(f.ClipRight);
    c.scale = !std::isfinite(f.plotterscale) || !(f.plotterscale >= 1);
    // Logical coordinates of a page stay within the renderer's range: a page whose printable width
    // or height spans more plane units than that is refused.
    if (!((f.ClipBottom - f.ClipTop) * f.plotterscale < kPageLimit))
        c.top = c.bottom = true;
    if (!((f.ClipRight - f.ClipLeft) * f.plotterscale < kPageLimit))
        c.left = c.right = true;
    c.ok = !(c.top || c.bottom || c.left || c.right || c.scale);
    return c;
}

bool PageSetupIsValid(const TWindowSettings& w) {
    const TDisplaySettings& d = w.Display;
    return CheckPageSetup({d.ClipTop, d.ClipBottom, d.ClipLeft, d.ClipRight, d.plotterscale}, w).ok;
}

TPlotArea PrintableArea(const TWindowSettings& w) {
    const TDisplaySettings& d = w.Display;
    const double s = d.plotterscale;
    // Example: ClipTop 1, ImageDown 0, title space 0.5 and scale 100 give top = 150.
    return {Round((d.ClipLeft - d.ImageLeft) * s), Round((d.ClipTop - d.ImageDown + TitleSpace(w)) * s),
            Round((d.ClipRight - d.ImageLeft) * s), Round((d.ClipBottom - d.ImageDown) * s)};
}

} // namespace zan
