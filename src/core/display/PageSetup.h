// Page set-up arithmetic shared by the plot commands, the Page Setup dialog, the printable-area
// outline and the command line: the title's space, which fields of a set-up are out of range, and
// where the printable area lies in the window's offset coordinates.
#pragma once

#include <cstdint>

namespace zan {

struct TWindowSettings;
struct TLogFont;

// The title's space in inches: |title character height| / plotterscale + 0.333 when there is a
// title, else 0.
double TitleSpace(const TWindowSettings& w);

// The page set-up fields a check looks at (inches; plotterscale in plane units per inch).
struct TPageFields {
    double ClipTop = 0, ClipBottom = 0, ClipLeft = 0, ClipRight = 0, plotterscale = 0;
};

// Which fields a check marks as out of range; `ok` when none.
struct TPageCheck {
    bool ok = true;
    bool top = false, bottom = false, left = false, right = false, scale = false;
};

// Range checks of a set-up: Top < Bottom, Left < Right, no margin below 0, a scale of at least 1,
// and a page that spans fewer than 2^29 plane units on each axis ((Bottom - Top) * scale, else Top
// and Bottom are marked; (Right - Left) * scale, else Left and Right), so that a plot's logical
// coordinates stay within the renderer's range however large the network is. Non-finite values
// count as out of range.
TPageCheck CheckPageSetup(const TPageFields& f, const TWindowSettings& w);

// The window's stored set-up passes CheckPageSetup.
bool PageSetupIsValid(const TWindowSettings& w);

// The printable area of a page in the window's offset coordinates (plane + XScroll, YScroll): the
// part of the network a printed page shows below the title space.
struct TPlotArea {
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;
};
TPlotArea PrintableArea(const TWindowSettings& w);

} // namespace zan
