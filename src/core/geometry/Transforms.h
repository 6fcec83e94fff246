// Transforms of a whole network: translation, scaling (each axis on its own) and rotation about the
// plane's origin. They work on the points' exact positions (THashTable::RealPosition), so that a
// transform followed by its undo puts every point back where it was, rebuild the table's cells in
// place, and carry each window's background pictures and plot cursor along. Every transform goes on
// the network's stack and can be undone, newest first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/Network.h"
#include "model/WindowSettings.h"

namespace zan {

// The checks of the dialogs' values. A scale factor below 0.01, other than exactly -1, becomes 0.01
// and one above 100 becomes 100; a translation is held within the plane (-512000..512000); a rotation
// must lie within -360..360 degrees.
double ClampScaleFactor(double factor);
double ClampTranslation(double offset);
bool RotationAngleAllowed(double degrees);

// A transform as it was carried out: for an undo, the inverse of the item taken off the stack.
struct TAppliedTransform {
    TransformAction Action = TransformAction::DoNothing; // TranslateIt, ReScaleIt, RotateIt or DoNothing
    double X = 0;                                        // offset, factor or angle in degrees
    double Y = 0;
};

// Carries out a transform on the network shown in window `w`:
// - TranslateIt, ReScaleIt, RotateIt with (x, y) (the angle in x) go on the stack, with `exempt`
//   (nodes on layers the window does not show at its zoom stay in place) and the window's layer
//   thresholds and zoom state; the values are expected checked (see above);
// - TakeStack undoes the newest item, leaving in place exactly the nodes it left in place;
// - DoNothing moves no point but puts every point into the cell of its position again.
// The cells are rebuilt in place (a scaling may choose new cell sizes), the sums of the transforms
// updated, the window's extents recomputed and trimmed, its backgrounds and plot cursor carried along
// and its scroll positions set to 0. Returns what was carried out, or nothing for an undo with an
// empty stack. The network is marked modified when a point moved.
std::optional<TAppliedTransform> Transform(TNetwork& net, TWindowSettings& w, TransformAction action,
                                           double x = 0, double y = 0, bool exempt = false);

// Another window showing the same network follows a transform made in `source`: its backgrounds and
// plot cursor move in the same way, and it takes the source's extents and scroll offsets with its
// scroll positions at 0.
void FollowTransform(const TAppliedTransform& t, const TWindowSettings& source, TWindowSettings& view);

// The sums shown by the dialogs as the current state, with 8 decimals: "X: 1.00000000  Y: ...".
std::string FormatTransformValue(double v);

} // namespace zan
