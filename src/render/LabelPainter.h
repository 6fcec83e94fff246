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
#include <string_view>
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
        double narrowest = 0; // the advance of the narrowest printable character, in pixels
        QColor color;
    };
    struct TLaidOut {
        QStaticText text;
        int width = 0;
    };
    // A line's laid-out text, from the cache or laid out now.
    const TLaidOut& LayOut(const std::string& text, int slot);
    // Draws the composed lines at the anchor (logical units, scroll already applied).
    void Spill(QPainter& painter, const TLabelLines& lines, std::int64_t lx, std::int64_t ly, double angle,
               int slot, std::int64_t symbolSize, int placement);
    // Whether a label placed at this anchor must give way whatever its text: the spot where its
    // single line (or its second line) would start is taken already.
    bool SpotTaken(std::int64_t lx, std::int64_t ly, int slot, std::int64_t symbolSize, int placement) const;
    bool Collides(const QRect& r) const;
    void Reserve(const QRect& r);
    // The buckets a rectangle of the picture touches, clamped to the grid.
    QRect Buckets(const QRect& r) const;

    const TNetwork& net_;
    const TWindowSettings& window_;
    TLabelPass pass_;
    std::optional<TLabelComposer> composer_;
    std::array<TSlotFont, 11> fonts_;
    // Laid-out texts per font slot (at the slot's pixel size); emptied when the fonts change or it
    // grows large. Looked up by the text itself, without making a key.
    struct THash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::array<std::unordered_map<std::string, TLaidOut, THash, std::equal_to<>>, 11> cache_;
    std::array<TLogFont, 11> cachedFonts_{};
    std::array<int, 11> cachedSizes_{};
    // The picture's area in pixels; labels entirely outside it are not drawn.
    QRect device_;
    // Rectangles of the labels drawn in this picture, in a grid of 64-pixel buckets over it.
    int columns_ = 0, rows_ = 0;
    std::vector<std::vector<QRect>> placed_;
    std::int64_t drawn_ = 0;
    std::int64_t hidden_ = 0;
};

} // namespace zan
