#include "app/ToolbarIcons.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

#include <algorithm>
#include <memory>
#include <utility>

namespace zan {

namespace {

// The resource file of a caption: lower case, every run of other characters than letters and
// digits becomes one hyphen ("Node Plot/Open" -> "node-plot-open.svg").
QString IconFileName(const QString& hint) {
    QString name;
    bool gap = false;
    for (QChar ch : hint) {
        if (ch.isLetterOrNumber()) {
            if (gap && !name.isEmpty())
                name += u'-';
            name += ch.toLower();
            gap = false;
        } else {
            gap = true;
        }
    }
    return name + QStringLiteral(".svg");
}

// The drawings use one small palette made for light toolbars. Under a dark window colour each of its
// colours is swapped for a lighter partner, so that outlines and symbols keep their contrast.
bool DarkTheme() {
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

QByteArray ForDarkTheme(QByteArray svg) {
    static const std::pair<const char*, const char*> lighter[] = {
        {"#334155", "#cbd5e1"}, // outlines, lines, letters
        {"#64748b", "#a7b4c6"}, // secondary lines
        {"#1d6fd8", "#4f9cf9"}, // nodes and arrows
        {"#0b3d91", "#bfdbfe"}, // node rims
        {"#1e8e3e", "#34c759"}, // add, plot, confirm
        {"#d93025", "#f0544a"}, // delete, stop
        {"#1e3a8a", "#dbeafe"}, // the tallest interval bar
    };
    for (const auto& [light, dark] : lighter)
        svg.replace(light, dark);
    return svg;
}

// Draws one SVG drawing at any size. Normal, active and selected icons are drawn straight from the
// vector data; the disabled look is the style's greyed version of the drawn pixmap.
class TSvgIconEngine final : public QIconEngine {
public:
    TSvgIconEngine(QString name, const QByteArray& svg)
        : Name_(std::move(name)), Svg_(svg), Renderer_(std::make_unique<QSvgRenderer>(svg)) {}

    bool Valid() const { return Renderer_->isValid(); }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        if (mode != QIcon::Disabled) {
            Renderer_->render(painter, Square(rect));
            return;
        }
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap drawn = pixmap(rect.size() * ratio, mode, state);
        drawn.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect.topLeft(), drawn);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        if (size.isEmpty())
            return QPixmap();
        const QString key = QStringLiteral("zan-toolbar-icon/%1/%2x%3/%4")
                                .arg(Name_)
                                .arg(size.width())
                                .arg(size.height())
                                .arg(int(mode));
        QPixmap cached;
        if (QPixmapCache::find(key, &cached))
            return cached;
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            Renderer_->render(&painter, Square(QRect(QPoint(0, 0), size)));
        }
        QPixmap drawn = QPixmap::fromImage(image);
        if (mode == QIcon::Disabled)
            drawn = Disabled(drawn);
        QPixmapCache::insert(key, drawn);
        return drawn;
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QString key() const override { return QStringLiteral("zan-svg"); }
    bool isNull() override { return !Renderer_->isValid(); }

    // Qt takes ownership of the copy it asks for.
    QIconEngine* clone() const override { return std::make_unique<TSvgIconEngine>(Name_, Svg_).release(); }

private:
    // The drawings are square: a request for another shape gets the largest centred square.
    static QRectF Square(const QRect& rect) {
        const int side = std::min(rect.width(), rect.height());
        return QRectF(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0, side,
                      side);
    }

    // The greyed picture of a disabled button: the widget style's, as for every other icon.
    static QPixmap Disabled(const QPixmap& drawn) {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
            QStyleOption option;
            option.palette = QApplication::palette();
            return QApplication::style()->generatedIconPixmap(QIcon::Disabled, drawn, &option);
        }
        // Without a widget style: grey, half transparent.
        QImage image = drawn.toImage().convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                const int grey = qGray(pixel);
                image.setPixel(x, y, qRgba(grey, grey, grey, qAlpha(pixel) / 2));
            }
        }
        return QPixmap::fromImage(image);
    }

    QString Name_;
    QByteArray Svg_;
    std::unique_ptr<QSvgRenderer> Renderer_;
};

} // namespace

const std::vector<QString>& ToolbarIconHints() {
    static const std::vector<QString> hints = {
        // Sketch Modes
        QStringLiteral("Node Plot"),
        QStringLiteral("Link Plot"),
        QStringLiteral("Node Open"),
        QStringLiteral("Link Open"),
        QStringLiteral("Node Delete"),
        QStringLiteral("Link Delete"),
        QStringLiteral("Polygon Insert"),
        QStringLiteral("Polygon Delete"),
        QStringLiteral("Node Plot/Open"),
        QStringLiteral("Link Plot/Open"),
        QStringLiteral("Link Direction"),
        QStringLiteral("Shape Point Insert"),
        QStringLiteral("Shape Point Remove"),
        QStringLiteral("Convert Shape Point to a Node"),
        QStringLiteral("Convert Node to a Shape Point"),
        QStringLiteral("Node Merge"),
        QStringLiteral("Link Intersect"),
        QStringLiteral("Shape Point Open"),
        QStringLiteral("Node Reinitialize"),
        QStringLiteral("Link Reinitialize"),
        QStringLiteral("Node Move"),
        QStringLiteral("Link Split"),
        QStringLiteral("Link Splice"),
        QStringLiteral("Polygon Move"),
        QStringLiteral("Select Object"),
        // Sketch Operations
        QStringLiteral("East Space"),
        QStringLiteral("South Space"),
        QStringLiteral("North Space"),
        QStringLiteral("West Space"),
        QStringLiteral("Undelete Node/Link"),
        QStringLiteral("Refresh"),
        QStringLiteral("Zoom In"),
        QStringLiteral("Zoom Out"),
        QStringLiteral("Save Network"),
        QStringLiteral("Finish Node Plot"),
        // Labels
        QStringLiteral("Reset All Entity Labels"),
        QStringLiteral("Node Labels"),
        QStringLiteral("Link Labels"),
        QStringLiteral("Format"),
        QStringLiteral("Clear Labels"),
        // Widths and Sizes
        QStringLiteral("Width Status"),
        QStringLiteral("Node Expressions"),
        QStringLiteral("Link Expressions"),
        QStringLiteral("Node Intervals"),
        QStringLiteral("Link Intervals"),
        QStringLiteral("Put Widths"),
        QStringLiteral("Clear Widths"),
        QStringLiteral("Get Widths"),
        QStringLiteral("Desire Line Expressions"),
        // Snap Controls
        QStringLiteral("Move Cursor North"),
        QStringLiteral("Move Cursor South"),
        QStringLiteral("Move Cursor East"),
        QStringLiteral("Move Cursor West"),
        // Loop
        QStringLiteral("Loop Stop"),
        QStringLiteral("Loop though Networks Settings"),
        QStringLiteral("Loop Play"),
    };
    return hints;
}

QIcon ToolbarIcon(const QString& hint) {
    const std::vector<QString>& hints = ToolbarIconHints();
    if (std::find(hints.begin(), hints.end(), hint) == hints.end())
        return QIcon();
    const QString name = IconFileName(hint);
    QFile file(QStringLiteral(":/icons/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QIcon();
    const bool dark = DarkTheme();
    QByteArray svg = file.readAll();
    auto engine = std::make_unique<TSvgIconEngine>(dark ? name + QStringLiteral("/dark") : name,
                                                   dark ? ForDarkTheme(std::move(svg)) : svg);
    if (!engine->Valid())
        return QIcon();
    // QIcon owns its engine from here on.
    return QIcon(engine.release());
}

} // namespace zan
