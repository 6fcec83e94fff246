// The toolbar icons from the compiled-in resource: every caption has one, it draws at toolbar sizes
// and at high pixel ratios, stands out on light and dark toolbars, no two buttons look the same,
// and unknown captions get none. With
// ZAN_ICON_SHEET set, all icons are also drawn onto one sheet (/tmp/zanwin-icons.png) to look at.
#include <QApplication>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "app/ToolbarIcons.h"

namespace zan {
namespace {

// Draws at a device pixel ratio of 1 so the image is exactly size by size pixels. ARGB32 lets
// pixel() read plain alpha values and lets images of different icons be compared byte for byte.
QImage Draw(const QIcon& icon, int size, QIcon::Mode mode = QIcon::Normal) {
    return icon.pixmap(QSize(size, size), 1.0, mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The share of pixels that are clearly painted (not transparent or nearly so).
double PaintedShare(const QImage& image) {
    // Counts pixels with alpha 64 or more, about a quarter of full opacity, so faint anti-aliased
    // edges are left out; 100 such pixels in a 24-pixel icon give 100/576, about 0.17.
    int painted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            painted += qAlpha(image.pixel(x, y)) >= 64 ? 1 : 0;
    return double(painted) / double(image.width() * image.height());
}

// Sets the application's window colour while it lives, as a light or dark desktop theme would.
class TWindowColour {
public:
    // Keeps a copy of the whole application palette so the destructor can put it back unchanged
    // however the test in between ends.
    explicit TWindowColour(const QColor& colour) : Saved_(QApplication::palette()) {
        QPalette palette = Saved_;
        // Only the Window role changes; ToolbarIcon calls made while this object lives see the
        // changed palette through QApplication.
        palette.setColor(QPalette::Window, colour);
        QApplication::setPalette(palette);
    }
    // Restoring in the destructor undoes the change on every way out of the scope, including a
    // failed ASSERT that returns early.
    ~TWindowColour() { QApplication::setPalette(Saved_); }
    TWindowColour(const TWindowColour&) = delete;
    // Copying is deleted so that two objects never restore the same saved palette twice.
    TWindowColour& operator=(const TWindowColour&) = delete;

private:
    QPalette Saved_;
};

// The share of the painted pixels that stand out from the ground: laid over it, their grey differs
// from the ground's by a clearly visible step.
double StandsOut(const QImage& image, const QColor& ground) {
    int painted = 0;
    int visible = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Uses the same alpha cut as PaintedShare, so faint edge pixels do not pull the share
            // down.
            if (qAlpha(pixel) < 64)
                continue;
            const double a = qAlpha(pixel) / 255.0;
            // Blends one channel of the pixel over the ground by its alpha, as the toolbar would
            // show it; red 200 at alpha 0.5 over ground red 53 gives int(100 + 26.5) = 126.
            const auto over = [a](int top, int below) { return int(top * a + below * (1.0 - a)); };
            const int grey = qGray(over(qRed(pixel), ground.red()), over(qGreen(pixel), ground.green()),
                                   over(qBlue(pixel), ground.blue()));
            ++painted;
            // qGray folds red, green and blue into one brightness from 0 to 255; on the dark
            // ground 53,53,53, whose grey is 53, a blended pixel needs a grey of 101 or more to
            // count.
            visible += std::abs(grey - qGray(ground.rgb())) >= 48 ? 1 : 0;
        }
    }
    // An image with no painted pixel gives 0, so it fails the 0.4 threshold instead of dividing by
    // zero.
    return painted == 0 ? 0.0 : double(visible) / painted;
}

TEST(ToolbarIconsTest, CaptionsComeInToolbarOrder) {
    // The captions of each toolbar in order, one toolbar after another; they are matched character
    // for character.
    const std::vector<QStringList> toolbars = {
        {"Node Plot",
         "Link Plot",
         "Node Open",
         "Link Open",
         "Node Delete",
         "Link Delete",
         "Polygon Insert",
         "Polygon Delete",
         "Node Plot/Open",
         "Link Plot/Open",
         "Link Direction",
         "Shape Point Insert",
         "Shape Point Remove",
         "Convert Shape Point to a Node",
         "Convert Node to a Shape Point",
         "Node Merge",
         "Link Intersect",
         "Shape Point Open",
         "Node Reinitialize",
         "Link Reinitialize",
         "Node Move",
         "Link Split",
         "Link Splice",
         "Polygon Move",
         "Select Object"},
        {"East Space", "South Space", "North Space", "West Space", "Undelete Node/Link", "Refresh", "Zoom In",
         "Zoom Out", "Save Network", "Finish Node Plot"},
        {"Reset All Entity Labels", "Node Labels", "Link Labels", "Format", "Clear Labels"},
        {"Width Status", "Node Expressions", "Link Expressions", "Node Intervals", "Link Intervals",
         "Put Widths", "Clear Widths", "Get Widths", "Desire Line Expressions"},
        {"Move Cursor North", "Move Cursor South", "Move Cursor East", "Move Cursor West"},
        {"Loop Stop", "Loop though Networks Settings", "Loop Play"},
    };
    std::vector<QString> expected;
    for (const QStringList& toolbar : toolbars)
        expected.insert(expected.end(), toolbar.begin(), toolbar.end());
    // Comparing whole vectors checks order and count as well as each caption, so a caption that is
    // added, dropped or moved fails here.
    EXPECT_EQ(ToolbarIconHints(), expected);
}

TEST(ToolbarIconsTest, EveryIconDrawsAtToolbarSizes) {
    // Stops early on an empty list, since the loop below would then pass without checking
    // anything.
    ASSERT_FALSE(ToolbarIconHints().empty());
    for (const QString& hint : ToolbarIconHints()) {
        SCOPED_TRACE(hint.toStdString());
        const QIcon icon = ToolbarIcon(hint);
        ASSERT_FALSE(icon.isNull());
        for (int size : {16, 24, 48}) {
            SCOPED_TRACE(size);
            const QImage image = Draw(icon, size);
            // Confirms the drawing is square at the requested size, which the share below depends
            // on.
            ASSERT_EQ(image.size(), QSize(size, size));
            // A drawing, neither empty nor a filled block.
            const double share = PaintedShare(image);
            // At 24 pixels the bounds mean at least 47 and at most 460 of the 576 pixels are
            // painted.
            EXPECT_GT(share, 0.08);
            EXPECT_LT(share, 0.80);
        }
    }
}

TEST(ToolbarIconsTest, NoTwoButtonsLookTheSame) {
    // Maps each icon's raw pixel bytes to the first caption that drew them; a later caption with
    // the same bytes fails emplace and is reported next to the caption it matches.
    std::map<QByteArray, QString> seen;
    for (const QString& hint : ToolbarIconHints()) {
        const QImage image = Draw(ToolbarIcon(hint), 24);
        // The bytes include each line's padding; a 24-pixel ARGB32 line is 96 bytes, so there is
        // none.
        const QByteArray pixels(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
        const auto [it, added] = seen.emplace(pixels, hint);
        EXPECT_TRUE(added) << hint.toStdString() << " looks like " << it->second.toStdString();
    }
    // The map's size equals the caption count only if every caption added its own entry.
    EXPECT_EQ(seen.size(), ToolbarIconHints().size());
}

TEST(ToolbarIconsTest, HighPixelRatiosDrawAtDeviceResolution) {
    for (const QString& hint : ToolbarIconHints()) {
        SCOPED_TRACE(hint.toStdString());
        const QIcon icon = ToolbarIcon(hint);
        // Asks for 24 logical pixels at ratio 2.0, which must give 48 device pixels tagged with
        // that ratio.
        const QPixmap doubled = icon.pixmap(QSize(24, 24), 2.0);
        EXPECT_EQ(doubled.size(), QSize(48, 48));
        EXPECT_DOUBLE_EQ(doubled.devicePixelRatio(), 2.0);
        // Drawn afresh from the vector data at 48 pixels, not a 24-pixel picture enlarged.
        EXPECT_EQ(doubled.toImage().convertToFormat(QImage::Format_ARGB32), Draw(icon, 48));
        // Smooth enlargement softens edges, so it must not match the 48-pixel drawing; a match
        // would show a bitmap being scaled up.
        const QImage enlarged =
            Draw(icon, 24).scaled(48, 48, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_NE(enlarged, Draw(icon, 48));
    }
}

TEST(ToolbarIconsTest, DisabledButtonsAreGreyed) {
    for (const QString& hint : ToolbarIconHints()) {
        SCOPED_TRACE(hint.toStdString());
        const QIcon icon = ToolbarIcon(hint);
        const QImage normal = Draw(icon, 24);
        const QImage disabled = Draw(icon, 24, QIcon::Disabled);
        // A disabled mode that returned the normal pixels unchanged fails here.
        EXPECT_NE(disabled, normal);
        int coloured = 0;
        for (int y = 0; y < disabled.height(); ++y)
            for (int x = 0; x < disabled.width(); ++x) {
                const QColor c = QColor::fromRgba(disabled.pixel(x, y));
                // Counts pixels that are not fully transparent and have an HSV saturation above 80
                // of 255; a greyed drawing has none, while faint tints at or under 80 pass.
                coloured += c.alpha() > 0 && c.hsvSaturation() > 80 ? 1 : 0;
            }
        EXPECT_EQ(coloured, 0);
    }
}

TEST(ToolbarIconsTest, DrawingsStandOutOnLightAndDarkToolbars) {
    // A light and a dark window colour; each one is in effect for the icons drawn in its pass.
    for (const QColor& ground : {QColor(239, 239, 239), QColor(53, 53, 53)}) {
        SCOPED_TRACE(ground.name().toStdString());
        // Set before ToolbarIcon is called, so each icon in this pass is created under this window
        // colour.
        const TWindowColour theme(ground);
        for (const QString& hint : ToolbarIconHints()) {
            SCOPED_TRACE(hint.toStdString());
            // At least 40% of the painted pixels must differ visibly from the ground once blended
            // over it.
            EXPECT_GE(StandsOut(Draw(ToolbarIcon(hint), 24), ground), 0.4);
        }
    }
}

TEST(ToolbarIconsTest, UnknownCaptionsHaveNoIcon) {
    // Lookup is exact: other case, a trailing space, part of a caption, another spelling, another
    // separator and the empty string each give a null icon.
    for (const QString& hint :
         {QString(), QStringLiteral("Node plot"), QStringLiteral("Node Plot "), QStringLiteral("Zoom"),
          QStringLiteral("Loop through Networks Settings"), QStringLiteral("node-plot")}) {
        EXPECT_TRUE(ToolbarIcon(hint).isNull()) << hint.toStdString();
    }
    // The caption spelled as ToolbarIconHints lists it does have an icon, so the near-match above
    // fails only because of its spelling.
    EXPECT_FALSE(ToolbarIcon(QStringLiteral("Loop though Networks Settings")).isNull());
}

// All icons at 16, 24 and 48 pixels, their dark-theme drawings on dark ground, the disabled look, and
// their captions.
TEST(ToolbarIconsSheet, WritesContactSheetWhenAsked) {
    // Without the variable the test is skipped, so ordinary runs write no file.
    if (std::getenv("ZAN_ICON_SHEET") == nullptr)
        GTEST_SKIP() << "set ZAN_ICON_SHEET to write /tmp/zanwin-icons.png";
    const std::vector<QString>& hints = ToolbarIconHints();
    std::vector<QIcon> darkIcons;
    {
        // These icons are made under the dark window colour. The palette is restored at the
        // closing brace, before the icons for the light cells are made.
        const TWindowColour theme(QColor(48, 48, 52));
        for (const QString& hint : hints)
            darkIcons.push_back(ToolbarIcon(hint));
    }
    const int columns = 4;
    const int cellWidth = 250;
    const int cellHeight = 84;
    // Rounds up so a partly filled last row still gets space; 57 captions over 4 columns give (57
    // + 3) / 4 = 15 rows.
    const int rows = int(hints.size() + columns - 1) / columns;
    QImage sheet(columns * cellWidth, rows * cellHeight, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    {
        // The painter lives in its own scope so it finishes before the sheet is saved.
        QPainter painter(&sheet);
        for (std::size_t i = 0; i < hints.size(); ++i) {
            const QIcon icon = ToolbarIcon(hints[i]);
            // Caption i goes to column i % 4 and row i / 4; caption 5 sits at column 1, row 1, so
            // at x = 250, y = 84.
            const int x = int(i % columns) * cellWidth;
            const int y = int(i / columns) * cellHeight;
            painter.setPen(QColor(220, 220, 220));
            painter.drawRect(x, y, cellWidth - 1, cellHeight - 1);
            painter.drawImage(x + 6, y + 22, Draw(icon, 16));
            painter.drawImage(x + 28, y + 18, Draw(icon, 24));
            painter.drawImage(x + 58, y + 6, Draw(icon, 48));
            // Each cell holds, left to right, the icon at 16, 24 and 48, then the dark-theme icons
            // on a patch of the colour they were made under, then the normal and disabled looks on
            // a light patch.
            painter.fillRect(x + 112, y + 6, 60, 52, QColor(48, 48, 52));
            painter.drawImage(x + 116, y + 20, Draw(darkIcons[i], 24));
            painter.drawImage(x + 146, y + 24, Draw(darkIcons[i], 16));
            painter.fillRect(x + 180, y + 6, 64, 52, QColor(236, 236, 236));
            painter.drawImage(x + 184, y + 20, Draw(icon, 24));
            painter.drawImage(x + 214, y + 24, Draw(icon, 16, QIcon::Disabled));
            painter.setPen(Qt::black);
            painter.drawText(QRect(x + 4, y + 60, cellWidth - 8, 22), Qt::AlignLeft | Qt::AlignVCenter,
                             hints[i]);
        }
    }
    const QString path = QStringLiteral("/tmp/zanwin-icons.png");
    ASSERT_TRUE(sheet.save(path));
    // Reading the file back checks that a full image was written, not only that save reported
    // success.
    EXPECT_EQ(QImage(path).size(), sheet.size());
}

} // namespace
} // namespace zan
