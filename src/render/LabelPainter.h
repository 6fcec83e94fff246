// Draws the labels of nodes and links for the renderer's label pass: composes the two lines, places
// them around the element, rotates link labels along their link when asked, leaves out labels that
// would overlap one already drawn (when the window hides overlaps) and keeps the laid-out text of
// every label text and font between repaints, so a repaint only lays out labels it has not seen.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QStaticText>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "display/Labels.h"
#include "render/Renderer.h"

namespace zan {

class TNetworkLabelPainter final : public TLabelPainter {
public:
    TNetworkLabelPainter(const TNetwork& net, const TWindowSettings& window);

    bool NodeHasLabel(const TNode& node) const override;
    bool LinkHasLabel(const TLinkValues& link) const override;
    void BeginLabels(QPainter& painter, const TLabelPass& pass) override;
    void DrawNodeLabel(QPainter& painter, const TNode& node, const TLabelSymbol& symbol) override;
    void DrawLinkLabel(QPainter& painter, const TLinkValues& link, const TLabelSymbol& symbol) override;
    void EndLabels(QPainter& painter) override;

    // Labels drawn, and left out for overlapping, in the last picture.
    std::int64_t Drawn() const { return drawn_; }
    std::int64_t Hidden() const { return hidden_; }

private:
    struct TSlotFont {
        bool usable = false; // at least one pixel high at the picture's scale
        QFont font;
        int ascent = 0, descent = 0;
        QColor color;
    };
    struct TLaidOut {
        QStaticText text;
        int width = 0;
    };
    // A line's laid-out text, from the cache or laid out now.
    const TLaidOut& LayOut(const std::string& text, int slot);
    // Draws the composed lines at the anchor (logical units, scroll already applied).
    void Spill(QPainter& painter, TLabelLines lines, std::int64_t lx, std::int64_t ly, double angle, int slot,
               std::int64_t symbolSize, int placement);
    bool Collides(const QRect& r) const;
    void Reserve(const QRect& r);

    const TNetwork& net_;
    const TWindowSettings& window_;
    TLabelPass pass_;
    std::optional<TLabelComposer> composer_;
    std::array<TSlotFont, 11> fonts_;
    // Laid-out texts, per font slot and pixel size; emptied when the fonts change or it grows large.
    std::unordered_map<std::string, TLaidOut> cache_;
    std::array<TLogFont, 11> cachedFonts_{};
    std::array<int, 11> cachedSizes_{};
    std::size_t cached_ = 0;
    // Rectangles of the labels drawn in this picture, bucketed by 64-pixel cells.
    std::unordered_map<std::int64_t, std::vector<QRect>> placed_;
    std::int64_t drawn_ = 0;
    std::int64_t hidden_ = 0;
};

} // namespace zan
