#include "geometry/Transforms.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <tuple>

#include "geometry/Viewport.h"
#include "model/HashTable.h"

namespace zan {

namespace {

constexpr double kDegrees = std::numbers::pi / 180.0;

// What a point undergoes, with the rotation's sine and cosine computed once.
struct TPointMove {
    TransformAction action = TransformAction::DoNothing;
    double x = 0, y = 0;
    double c = 1, s = 0;

    TRealPoint Apply(TRealPoint p) const {
        switch (action) {
        case TransformAction::TranslateIt:
            return {p.x + x, p.y + y};
        case TransformAction::ReScaleIt:
            return {p.x * x, p.y * y};
        case TransformAction::RotateIt:
            return {c * p.x - s * p.y, s * p.x + c * p.y};
        default:
            return p;
        }
    }
};

TPointMove MoveOf(const TAppliedTransform& t) {
    TPointMove m{t.Action, t.X, t.Y};
    if (t.Action == TransformAction::RotateIt) {
        m.c = std::cos(t.X * kDegrees);
        m.s = std::sin(t.X * kDegrees);
        // Quarter turns are exact, so that turning by 90 degrees and back moves nothing.
        for (double* v : {&m.c, &m.s}) {
            if (std::abs(*v) < 1e-15)
                *v = 0;
        }
    }
    return m;
}

// An undo computes the inverse in floating point; what it gives back differs from the position
// before the transform by rounding errors of the size of the point's larger coordinate times a few
// units in the last place. That would not matter, except where the position before was an exact
// half ("Scale by Half" makes them): there the error decides which integer the half rounds to. So a
// coordinate within that error of an integer or a half is put exactly on it.
TRealPoint SnapBack(TRealPoint p) {
    const double tolerance = 1e-12 * std::max({1.0, std::abs(p.x), std::abs(p.y)});
    for (double* v : {&p.x, &p.y}) {
        const double half = std::nearbyint(*v * 2) / 2;
        if (std::abs(*v - half) <= tolerance)
            *v = half;
    }
    return p;
}

double WrapTheta(double theta) {
    if (theta > 360)
        theta -= 360;
    if (theta < 0)
        theta += 360;
    return theta;
}

bool ExemptNode(const TNode& n, const std::array<std::int32_t, 11>& thresholds, std::int32_t zoom) {
    if (n.Layer < 1 || n.Layer > kLayers)
        return true;
    const std::int32_t threshold = thresholds[n.Layer];
    return threshold == 0 || threshold > zoom;
}

// The cell sizes for the table after a transform: the current ones, except for a scaling by two
// positive factors, which spreads the points so that the number of cells and the points in the
// fullest cell come out about even.
void ChooseCellSizes(const THashTable& hash, const TAppliedTransform& t, std::int32_t& cx, std::int32_t& cy) {
    cx = hash.MyXCellSize;
    cy = hash.MyYCellSize;
    if (t.Action != TransformAction::ReScaleIt || !(t.X > 0 && t.Y > 0))
        return;
    const double largest = hash.MaxNodeListSize();
    const double cells = hash.Count();
    if (largest <= 0 || cells <= 0)
        return;
    const double f = t.X * t.Y;
    if (!(largest / f > 6400 || f * cells > 6400))
        return;
    const double q = std::sqrt(largest * cells) / largest;
    const auto size = [](double v) {
        return static_cast<std::int32_t>(
            std::clamp(std::nearbyint(v), double{kMinCellSize}, double{kMaxCellSize}));
    };
    cx = size(std::sqrt(q) * cx * t.X);
    cy = size(std::sqrt(q) * cy * t.Y);
}

void MoveBackgrounds(const TPointMove& m, TBackgrounds& b) {
    for (int i = 1; i <= kBackgroundSlots; ++i) {
        const auto at = static_cast<std::size_t>(i);
        for (auto [left, top, xs, ys] :
             {std::tuple{&b.BackLeft[at], &b.BackTop[at], &b.BackXScale[at], &b.BackYScale[at]},
              std::tuple{&b.WBackLeft[at], &b.WBackTop[at], &b.WBackXScale[at], &b.WBackYScale[at]}}) {
            const TRealPoint p = m.Apply({*left, *top});
            *left = p.x;
            *top = p.y;
            if (m.action == TransformAction::ReScaleIt) {
                *xs *= m.x;
                *ys *= m.y;
            }
        }
    }
}

void MoveCursor(const TPointMove& m, TWindowSettings& w) {
    const TRealPoint p = m.Apply({static_cast<double>(w.CurPosX), static_cast<double>(w.CurPosY)});
    w.CurPosX = PlaneCoordinate(p.x);
    w.CurPosY = PlaneCoordinate(p.y);
}

void ResetScrolling(TWindowSettings& w) {
    SetScrollRange(w);
    SetScrollPositions(w, 0, 0);
}

} // namespace

double ClampScaleFactor(double factor) {
    if (factor == -1)
        return factor;
    if (!(factor >= 0.01))
        return 0.01;
    return std::min(factor, 100.0);
}

double ClampTranslation(double offset) {
    if (std::isnan(offset))
        return 0;
    return std::clamp(offset, -double{kPlaneLimit}, double{kPlaneLimit});
}

bool RotationAngleAllowed(double degrees) {
    return degrees >= -360 && degrees <= 360;
}

std::optional<TAppliedTransform> Transform(TNetwork& net, TWindowSettings& w, TransformAction action,
                                           double x, double y, bool exempt) {
    TAppliedTransform t{action, x, y};
    TTransformItem item;
    bool undo = false;
    if (action == TransformAction::TakeStack) {
        if (net.TransformStack.empty())
            return std::nullopt;
        item = net.TransformStack.back();
        net.TransformStack.pop_back();
        undo = true;
        t.Action = item.AnAction;
        switch (item.AnAction) {
        case TransformAction::TranslateIt:
            t.X = -item.XValue;
            t.Y = -item.YValue;
            break;
        case TransformAction::ReScaleIt:
            t.X = 1 / item.XValue;
            t.Y = 1 / item.YValue;
            break;
        case TransformAction::RotateIt:
            t.X = -item.XValue;
            t.Y = 0;
            break;
        default:
            break;
        }
    } else if (action != TransformAction::DoNothing) {
        item.AnAction = action;
        item.XValue = x;
        item.YValue = action == TransformAction::RotateIt ? 0 : y;
        item.ExemptState = exempt;
        item.selectedlayers = w.selectedlayers;
        item.ZoomState = w.ZoomState;
        t.Y = item.YValue;
        net.TransformStack.push_back(item);
    }

    TTransformTotals& sum = net.TransformTotals;
    switch (t.Action) {
    case TransformAction::TranslateIt:
        sum.tx += t.X;
        sum.ty += t.Y;
        break;
    case TransformAction::ReScaleIt:
        sum.sx *= t.X;
        sum.sy *= t.Y;
        break;
    case TransformAction::RotateIt:
        sum.theta = WrapTheta(sum.theta + t.X);
        break;
    default:
        break;
    }

    const TPointMove m = MoveOf(t);
    const bool exempting = item.ExemptState && t.Action != TransformAction::DoNothing;
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    ChooseCellSizes(net.Hash, t, cx, cy);
    const std::int64_t moved = net.Hash.Reposition(
        [&](TNetworkPoint& p, TRealPoint& at) {
            if (t.Action == TransformAction::DoNothing)
                return;
            if (exempting) {
                if (const TNode* n = p.AsNode();
                    n != nullptr && ExemptNode(*n, item.selectedlayers, item.ZoomState))
                    return;
            }
            at = m.Apply(at);
            if (undo)
                at = SnapBack(at);
        },
        cx, cy, w, true);
    if (moved > 0)
        net.Modified = true;

    Trim(w, net.Hash);
    MoveBackgrounds(m, w.Backgrounds);
    MoveCursor(m, w);
    ResetScrolling(w);
    return t;
}

void FollowTransform(const TAppliedTransform& t, const TWindowSettings& source, TWindowSettings& view) {
    const TPointMove m = MoveOf(t);
    MoveBackgrounds(m, view.Backgrounds);
    MoveCursor(m, view);
    view.XMin = source.XMin;
    view.YMin = source.YMin;
    view.XMax = source.XMax;
    view.YMax = source.YMax;
    view.XScroll = source.XScroll;
    view.YScroll = source.YScroll;
    ResetScrolling(view);
}

std::string FormatTransformValue(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.8f", v);
    return text;
}

} // namespace zan
