/*
 * Provides the style and display-settings dialogs of a sketch window: entity styles, global
 * shapes, polygon styles, colour palettes, node polygons and layers, plus the small pickers they
 * open. The larger dialogs copy their settings from the window or network when constructed, let
 * the user edit those copies, and write them back in Apply. The Run entry points show a dialog
 * through TDialogServices and call Apply only when it is accepted. Picker dialogs for shapes,
 * colours, bitmaps, fill pattern, border line and pie are opened by a parent dialog, which reads
 * their getters after an accepted run and redraws its samples. Samples are drawn into pixmaps,
 * either with plain Qt painting or with the network renderer through TSampleDrawer.
 */
#include "app/StyleDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

#include "display/Styles.h"
#include "model/Network.h"
#include "render/BitmapStore.h"
#include "render/Renderer.h"
#include "render/TextCodec.h"
#include "schema/EntityClass.h"

namespace zan {

// Draws the symbol and line samples of the style rows with the renderer, in a scratch window that
// shows entity symbols as they are and colours as the edited window resolves them.
class TSampleDrawer {
public:
    // Copies only the colour settings of the edited window into a default scratch window. It then
    // forces entity symbols, no width scaling and no a-end dot, so a sample shows just the symbol
    // in the resolved colour. The renderer is created last, after the scratch settings are in
    // place.
    TSampleDrawer(const TWindowSettings& window, const TBitmapStore& bitmaps) : bitmaps_(bitmaps) {
        window_.wd.UsePolygonColors = window.wd.UsePolygonColors;
        window_.Display.customcolors = window.Display.customcolors;
        window_.wd.GlobalShape = TGlobalShape::entity;
        window_.wd.nodewidthstatus = TWidthStatus::nonee;
        window_.wd.linkwidthstatus = TWidthStatus::nonee;
        window_.wd.showaend = TAEndDotShape::nodot;
        renderer_ = std::make_unique<TNetworkRenderer>(net_, window_, bitmaps_);
    }

    // Draws node symbol `code` in colour `colorIndex`, centred in a kSide-pixel white square.
    QPixmap Node(int code, int colorIndex) {
        QPixmap pixmap(kSide, kSide);
        pixmap.fill(Qt::white);
        QPainter painter(&pixmap);
        renderer_->DrawNodeSymbol(painter, TRedrawOptions{}, kSide / 2, kSide / 2, colorIndex, code, 7, false,
                                  false, true, true, nullptr, nullptr);
        return pixmap;
    }

    // Draws link symbol `code` as a horizontal line from x 4 to x 68, across the middle of a 72 by
    // 24 white pixmap.
    QPixmap Link(int code, int colorIndex) {
        QPixmap pixmap(3 * kSide, kSide);
        pixmap.fill(Qt::white);
        QPainter painter(&pixmap);
        renderer_->DrawLinkSymbol(painter, TRedrawOptions{}, 4, kSide / 2, 3 * kSide - 4, kSide / 2,
                                  colorIndex, code, 0, false, false, true, nullptr, false);
        return pixmap;
    }

private:
    // Node samples are kSide pixels square; link samples are three times as wide.
    static constexpr int kSide = 24;
    const TBitmapStore& bitmaps_;
    // An empty network that exists only so the renderer has one to work with.
    TNetwork net_;
    TWindowSettings window_;
    // Declared last, so it is destroyed before the network and settings it was built from.
    std::unique_ptr<TNetworkRenderer> renderer_;
};

namespace {

constexpr int kLastType = kLastEntityType;
// Shape and brush codes 11..250 stand for bitmaps numbered code - 10.
constexpr int kHighestBitmapCode = 250;
// Range of custom node shape codes offered beside the ten stock shapes.
constexpr int kCustomLow = 11;
constexpr int kCustomHigh = 240;
// Number of named pie colours; PieColor resolves each index 0..15.
constexpr int kPieColorCount = 16;
// Largest pie size the Size box accepts.
constexpr int kMaxPieSize = 240;
// Zoom states run from 1 to this value; ZoomRatioText has one ratio per state.
constexpr int kLastZoomState = 18;
// Longest layer name, in characters of the edit and in elements of the stored string.
constexpr int kMaxLayerName = 30;

// Builds object names such as "Shape3" from a prefix and a number.
QString Numbered(const char* name, int i) {
    return QString::fromLatin1(name) + QString::number(i);
}

// Converts a packed 24-bit colour to QColor through its red, green and blue parts; FromColor packs
// the parts back.
QColor ToColor(std::int32_t c) {
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

std::int32_t FromColor(const QColor& c) {
    return RGB24(c.red(), c.green(), c.blue());
}

// Fills the swatch with the colour and frames it in grey, so light colours stay visible against
// white.
QPixmap SwatchPixmap(QColor color, int width = 24, int height = 16) {
    QPixmap pixmap(width, height);
    pixmap.fill(color);
    QPainter painter(&pixmap);
    painter.setPen(Qt::gray);
    painter.drawRect(0, 0, width - 1, height - 1);
    return pixmap;
}

// The number of entity types with a name, counted from type 1 up to the first without one.
int DefinedTypes(const TEntityClass& schema) {
    int k = 0;
    // Stops at kLastType or at the first empty name. With names on types 1 and 2 and none on type
    // 3, the result is 2, and the styles dialog lists types 0..2.
    while (k < kLastType && !schema.TypeOf(k + 1).ename.empty())
        ++k;
    return k;
}

// Drops '&' so the name is not shown with an accelerator underline; an empty name falls back to
// the type number.
QString TypeCaption(const TEntityType& type, int t) {
    QString name = ToQString(type.ename);
    name.remove(QLatin1Char('&'));
    return name.isEmpty() ? QString::number(t) : name;
}

// A double click on one of `rows` checks it and closes the dialog with OK.
bool DoubleClickChooses(QDialog& dialog, const std::vector<QRadioButton*>& rows, QObject* watched,
                        QEvent* event) {
    // Only double clicks are handled here; every other event goes on to the caller's default
    // filtering.
    if (event->type() != QEvent::MouseButtonDblClick)
        return false;
    for (QRadioButton* row : rows) {
        if (row != nullptr && row == watched) {
            row->setChecked(true);
            dialog.accept();
            // Returning true consumes the double click after the dialog has been accepted.
            return true;
        }
    }
    return false;
}

// Returns the index of the first checked button, skipping null placeholders, or -1 when none is
// checked; callers choose their own default for -1.
int CheckedRow(const std::vector<QRadioButton*>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i] != nullptr && rows[i]->isChecked())
            return static_cast<int>(i);
    return -1;
}

// The stock brushes in dialog order and the brush style code each one stores.
constexpr std::array<int, 9> kPatternCodes{1, 0, 5, 6, 7, 4, 2, 3, 8};
// The names line up with kPatternCodes. Row 0, "Clear", stores code 1, which QtBrushStyle turns
// into Qt::NoBrush. "Not Closed" stores code 8, which PolygonSample draws as an open line.
const char* const kPatternNames[9] = {
    "Clear",      "Solid",    "Backward Diagonal", "Cross-Hatch", "Diagonal Cross-Hatch", "Forward Diagonal",
    "Horizontal", "Vertical", "Not Closed"};

// The stock pens in dialog order: pen style code and width.
struct TStockPen {
    int style;
    int width;
};
// Row 0 is pen style 5 (no pen), rows 1..6 are solid pens of widths 1..6, and rows 7..10 are
// styles 1..4 at width 1. TBorderStyleDB relies on this layout to find the preset row.
constexpr std::array<TStockPen, 11> kStockPens{
    {{5, 1}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}};

// Maps pen codes 0..5 to Qt styles, with 5 meaning no pen; any other code draws solid.
Qt::PenStyle QtPenStyle(int code) {
    static constexpr std::array<Qt::PenStyle, 6> styles{Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                                        Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen};
    return code >= 0 && code < 6 ? styles[static_cast<std::size_t>(code)] : Qt::SolidLine;
}

// Maps brush codes 0..7 to Qt patterns; other codes, including 8 and bitmap codes, give no brush.
Qt::BrushStyle QtBrushStyle(int code) {
    static constexpr std::array<Qt::BrushStyle, 8> styles{
        Qt::SolidPattern, Qt::NoBrush,      Qt::HorPattern,   Qt::VerPattern,
        Qt::FDiagPattern, Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    return code >= 0 && code < 8 ? styles[static_cast<std::size_t>(code)] : Qt::NoBrush;
}

// A polygon style drawn as a filled diamond-like sample; code 8 as an open chain.
QPixmap PolygonSample(const TPolygonStyle& style, const TBitmapStore* bitmaps, int width = 40,
                      int height = 24) {
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    // Four corners form an irregular quadrilateral, inset 3 pixels from the edges of the sample.
    const QPolygon shape(
        {QPoint(3, height - 3), QPoint(width / 3, 3), QPoint(width - 3, 5), QPoint(width - 8, height - 3)});
    QPen pen(ToColor(style.pencolor));
    pen.setStyle(QtPenStyle(style.penstyle));
    // Width is kept to 1..6 so a large stored width still fits the small sample.
    pen.setWidth(std::clamp(style.penwidth, 1, 6));
    painter.setPen(pen);
    // Code 8 draws the outline as an open polyline, without closing or filling it.
    if (style.brushstyle == 8) {
        painter.drawPolyline(shape);
        return pixmap;
    }
    QBrush brush(ToColor(style.brushcolor), QtBrushStyle(style.brushstyle));
    // A bitmap code uses its fill bitmap as a texture when a store is given and the bitmap exists.
    // Otherwise the brush from QtBrushStyle is kept, and it is empty for such codes. For example,
    // code 13 uses fill bitmap 3.
    if (style.brushstyle >= 11 && style.brushstyle <= kHighestBitmapCode && bitmaps != nullptr &&
        bitmaps->Exists(TBitmapFamily::fill, style.brushstyle - 10))
        brush = QBrush(bitmaps->Image(TBitmapFamily::fill, style.brushstyle - 10));
    painter.setBrush(brush);
    painter.drawPolygon(shape);
    return pixmap;
}

// Draws a 56-pixel horizontal line in the stock pen, as the icon of one Border Line row.
QPixmap PenSample(const TStockPen& stock) {
    QPixmap pixmap(60, 12);
    pixmap.fill(Qt::white);
    QPainter painter(&pixmap);
    QPen pen(Qt::black);
    pen.setStyle(QtPenStyle(stock.style));
    pen.setWidth(stock.width);
    painter.setPen(pen);
    painter.drawLine(2, 6, 58, 6);
    return pixmap;
}

} // namespace

// Returns the text for zoom states 1..18; for example, state 13 gives "1:1". Other states give an
// empty string. The Layers dialog puts these after a "Never" item, so the combo index equals the
// zoom state.
QString ZoomRatioText(int zoomState) {
    static const char* const kRatios[kLastZoomState] = {"1:72", "1:48", "1:36", "1:24", "1:18", "1:12",
                                                        "1:9",  "1:6",  "1:4",  "1:3",  "1:2",  "3:4",
                                                        "1:1",  "3:2",  "2:1",  "3:1",  "4:1",  "6:1"};
    if (zoomState < 1 || zoomState > kLastZoomState)
        return QString();
    return QString::fromLatin1(kRatios[zoomState - 1]);
}

// ---- Node Shapes / Link Shapes ----

TLinkShapesDB::TLinkShapesDB(bool nodes, int code, const TBitmapStore& bitmaps, QWidget* parent)
    : QDialog(parent), nodes_(nodes) {
    setObjectName(QStringLiteral("TLinkShapesDB"));
    setWindowTitle(nodes ? QStringLiteral("Node Shapes") : QStringLiteral("Link Shapes"));
    // A default window, not the edited one, resolves the sample colour index 1.
    TSampleDrawer drawer(TWindowSettings{}, bitmaps);
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    auto* group = new QButtonGroup(this);
    // Slot 0 stays null so that rows_[c] is the button for shape code c; CheckedRow and
    // DoubleClickChooses skip the null.
    rows_.assign(1, nullptr);
    for (int c = 1; c <= 10; ++c) {
        auto* row = new QRadioButton(QString::number(c), this);
        row->setObjectName(Numbered("Shape", c));
        row->setIcon(QIcon(nodes ? drawer.Node(c, 1) : drawer.Link(c, 1)));
        row->setIconSize(nodes ? QSize(24, 24) : QSize(72, 24));
        row->installEventFilter(this);
        group->addButton(row);
        // Two columns of five: codes 1..5 go down the first column and 6..10 down the second.
        grid->addWidget(row, (c - 1) % 5, (c - 1) / 5);
        rows_.push_back(row);
    }
    outer->addLayout(grid);
    // Only node shapes get the custom code field; for links, custom_ and number_ stay null.
    if (nodes) {
        auto* line = new QHBoxLayout;
        custom_ = new QRadioButton(QStringLiteral("Custom"), this);
        custom_->setObjectName(QStringLiteral("Custom"));
        custom_->installEventFilter(this);
        group->addButton(custom_);
        number_ = new QSpinBox(this);
        number_->setObjectName(QStringLiteral("CustomNumber"));
        number_->setRange(kCustomLow, kCustomHigh);
        line->addWidget(custom_);
        line->addWidget(number_);
        line->addStretch();
        outer->addLayout(line);
        // Editing the number selects Custom, so a typed code is what Code returns.
        connect(number_, &QSpinBox::valueChanged, custom_, [this] { custom_->setChecked(true); });
    }
    // Node codes above 10 preset Custom, clamped to 11..240, so 300 shows 240. setChecked is still
    // needed because setValue emits nothing when the value equals the spin box's starting minimum.
    // Other codes, including every link code, check the stock row clamped to 1..10.
    if (nodes && code > 10) {
        number_->setValue(std::clamp(code, kCustomLow, kCustomHigh));
        custom_->setChecked(true);
    } else {
        rows_[static_cast<std::size_t>(std::clamp(code, 1, 10))]->setChecked(true);
    }
    AddOkCancel(*this, *outer);
}

TLinkShapesDB::~TLinkShapesDB() = default;

// Custom wins when it is checked. Otherwise Code returns the checked stock row, or 1 if none is
// checked.
int TLinkShapesDB::Code() const {
    if (nodes_ && custom_->isChecked())
        return number_->value();
    return std::max(1, CheckedRow(rows_));
}

bool TLinkShapesDB::eventFilter(QObject* watched, QEvent* event) {
    // custom_ is added even when it is null; DoubleClickChooses ignores null entries.
    std::vector<QRadioButton*> all = rows_;
    all.push_back(custom_);
    return DoubleClickChooses(*this, all, watched, event) || QDialog::eventFilter(watched, event);
}

// ---- Node Colors / Link Colors ----

TLinkColorsDB::TLinkColorsDB(bool nodes, int colorIndex, const TWindowSettings& window, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TLinkColorsDB"));
    setWindowTitle(nodes ? QStringLiteral("Node Colors") : QStringLiteral("Link Colors"));
    // Colours are resolved through the edited window against the standard table, so the swatches
    // match how that window draws.
    const TColorTable standard = StandardColors();
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    auto* group = new QButtonGroup(this);
    // Rows cover indexes 0..kUserColorIndex, in columns of six.
    for (int c = 0; c <= kUserColorIndex; ++c) {
        auto* row = new QRadioButton(QString::number(c), this);
        row->setObjectName(Numbered("Color", c));
        row->setIcon(QIcon(SwatchPixmap(ToColor(ResolveColor(window, standard, c)))));
        row->installEventFilter(this);
        group->addButton(row);
        grid->addWidget(row, c % 6, c / 6);
        rows_.push_back(row);
    }
    outer->addLayout(grid);
    // The preset passes through CheckedColorIndex and is capped at kUserColorIndex, the index of
    // the last row.
    const int shown = std::min(CheckedColorIndex(colorIndex), kUserColorIndex);
    rows_[static_cast<std::size_t>(shown)]->setChecked(true);
    AddOkCancel(*this, *outer);
}

int TLinkColorsDB::ColorIndex() const {
    // Falls back to 0 when no row is checked.
    return std::max(0, CheckedRow(rows_));
}

bool TLinkColorsDB::eventFilter(QObject* watched, QEvent* event) {
    return DoubleClickChooses(*this, rows_, watched, event) || QDialog::eventFilter(watched, event);
}

// ---- View Bitmaps ----

TViewBitmapsDB::TViewBitmapsDB(bool nodes, int number, const TBitmapStore& bitmaps, QWidget* parent)
    : QDialog(parent), nodes_(nodes), bitmaps_(bitmaps) {
    setObjectName(QStringLiteral("TViewBitmapsDB"));
    setWindowTitle(nodes ? QStringLiteral("View Node Bitmaps") : QStringLiteral("View Link Bitmaps"));
    auto* outer = new QVBoxLayout(this);
    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(QStringLiteral("Bitmap Number:"), this));
    number_ = new QSpinBox(this);
    number_->setObjectName(QStringLiteral("BitmapNumber"));
    // kBitmapNumbers bounds both the spin box and the preset number clamped below.
    number_->setRange(1, kBitmapNumbers);
    line->addWidget(number_);
    line->addStretch();
    outer->addLayout(line);
    view_ = new QLabel(this);
    view_->setObjectName(QStringLiteral("BitmapView"));
    view_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    outer->addWidget(view_);
    number_->setValue(std::clamp(number, 1, kBitmapNumbers));
    // Shown once by hand before the signal is connected, so the preset value set above does not
    // call Show twice.
    Show(number_->value());
    connect(number_, &QSpinBox::valueChanged, this, &TViewBitmapsDB::Show);
    AddOkCancel(*this, *outer);
}

int TViewBitmapsDB::Number() const {
    return number_->value();
}

// Looks up the node or link family chosen at construction. A number with no bitmap shows a blank
// 10-pixel white square instead.
void TViewBitmapsDB::Show(int n) {
    const TBitmapFamily family = nodes_ ? TBitmapFamily::node : TBitmapFamily::link;
    QPixmap pixmap;
    if (bitmaps_.Exists(family, n)) {
        pixmap = QPixmap::fromImage(bitmaps_.Image(family, n));
    } else {
        pixmap = QPixmap(10, 10);
        pixmap.fill(Qt::white);
    }
    view_->setPixmap(pixmap);
    // Fixing the label to the picture size and then adjusting the dialog lets the dialog grow or
    // shrink with each bitmap.
    view_->setFixedSize(pixmap.size());
    adjustSize();
}

// ---- Pie Chart ----

TPIeDB::TPIeDB(const TEntityType& type, const TPieList& pielist, const TPieColors& colors, int size,
               QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TPIeDB"));
    // TypeCaption is given 0, so the title shows "0" when the type has no name.
    setWindowTitle(QStringLiteral("Pie Chart: ") + TypeCaption(type, 0));
    static const char* const kPieColorNames[kPieColorCount] = {
        "Black",  "Maroon", "Green", "Olive",  "Navy", "Purple",  "Teal", "Gray",
        "Silver", "Red",    "Lime",  "Yellow", "Blue", "Fuchsia", "Aqua", "White"};
    auto* outer = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Slice"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Attribute"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Color"), this), 0, 2);
    // Placeholders at index 0 make slices_[i] and colors_[i] the controls of slice i, matching the
    // 1-based pie list and colour arrays.
    slices_.assign(1, nullptr);
    colors_.assign(1, nullptr);
    for (int i = 1; i <= 10; ++i) {
        grid->addWidget(new QLabel(QString::number(i), this), i, 0);
        auto* slice = new QComboBox(this);
        slice->setObjectName(Numbered("Slice", i));
        // Item 0 is None and item a is attribute a, so the combo index is the stored attribute
        // number.
        slice->addItem(QStringLiteral("None"));
        for (int a = 1; a <= type.atcount; ++a) {
            const TAttrib* attribute = type.Attribute(a);
            slice->addItem(attribute != nullptr ? ToQString(attribute->atname) : QString::number(a));
        }
        // An attribute number beyond the type's attributes gives no slice.
        const int chosen = pielist[static_cast<std::size_t>(i)];
        slice->setCurrentIndex(chosen <= type.atcount ? chosen : 0);
        auto* color = new QComboBox(this);
        color->setObjectName(Numbered("SliceColor", i));
        for (int c = 0; c < kPieColorCount; ++c)
            color->addItem(QIcon(SwatchPixmap(ToColor(PieColor(c)))), QString::fromLatin1(kPieColorNames[c]));
        const std::int32_t index = colors[static_cast<std::size_t>(i)];
        // Colour indexes outside the sixteen named colours show Black.
        color->setCurrentIndex(index >= 0 && index < kPieColorCount ? index : 0);
        grid->addWidget(slice, i, 1);
        grid->addWidget(color, i, 2);
        slices_.push_back(slice);
        colors_.push_back(color);
        // Connected only after this row's presets, so no preview is drawn until UpdatePreview runs
        // at the end of the constructor, when all ten rows and preview_ exist.
        connect(slice, &QComboBox::currentIndexChanged, this, &TPIeDB::UpdatePreview);
        connect(color, &QComboBox::currentIndexChanged, this, &TPIeDB::UpdatePreview);
    }
    left->addLayout(grid);
    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(QStringLiteral("Size:"), this));
    size_ = new QSpinBox(this);
    size_->setObjectName(QStringLiteral("PieSize"));
    size_->setRange(1, kMaxPieSize);
    // The size preset is clamped to 1..kMaxPieSize.
    size_->setValue(std::clamp(size, 1, kMaxPieSize));
    line->addWidget(size_);
    line->addStretch();
    left->addLayout(line);
    AddOkCancel(*this, *left);
    outer->addLayout(left);
    preview_ = new QLabel(this);
    preview_->setObjectName(QStringLiteral("PiePreview"));
    preview_->setFixedSize(80, 80);
    outer->addWidget(preview_, 0, Qt::AlignTop);
    UpdatePreview();
}

TPieList TPIeDB::PieList() const {
    // Entry 0 is left zero; entries 1..10 get each slice's combo index, where 0 means no slice.
    TPieList list{};
    for (int i = 1; i <= 10; ++i)
        list[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(slices_[static_cast<std::size_t>(i)]->currentIndex());
    return list;
}

TPieColors TPIeDB::PieColors() const {
    TPieColors list{};
    for (int i = 1; i <= 10; ++i)
        list[static_cast<std::size_t>(i)] = colors_[static_cast<std::size_t>(i)]->currentIndex();
    return list;
}

int TPIeDB::Size() const {
    return size_->value();
}

// Equal slices in the chosen colours, or a white circle when no slice is chosen.
void TPIeDB::UpdatePreview() {
    constexpr int kRadius = 36;
    QPixmap pixmap(80, 80);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect circle(40 - kRadius, 40 - kRadius, 2 * kRadius, 2 * kRadius);
    std::vector<int> chosen;
    // Slices set to None are skipped, so the pie divides equally among the slices in use, whatever
    // attributes they name.
    for (int i = 1; i <= 10; ++i)
        if (slices_[static_cast<std::size_t>(i)]->currentIndex() > 0)
            chosen.push_back(colors_[static_cast<std::size_t>(i)]->currentIndex());
    painter.setPen(Qt::black);
    if (chosen.empty()) {
        painter.setBrush(Qt::white);
        painter.drawEllipse(circle);
    } else {
        // Angles are in sixteenths of a degree. Three chosen slices get 5760 / 3 = 1920 each,
        // starting at 0, 1920 and 3840.
        const int span = 360 * 16 / static_cast<int>(chosen.size());
        for (std::size_t k = 0; k < chosen.size(); ++k) {
            painter.setBrush(ToColor(PieColor(chosen[k])));
            painter.drawPie(circle, static_cast<int>(k) * span, span);
        }
    }
    // The painter is ended before the pixmap is handed to the label.
    painter.end();
    preview_->setPixmap(pixmap);
}

// ---- Node Styles / Link Styles ----

TEntityStylesDB::TEntityStylesDB(bool nodes, TDialogServices& services, TNetwork& net,
                                 const TWindowSettings& window, const TBitmapStore& bitmaps, QWidget* parent)
    : QDialog(parent), nodes_(nodes), services_(services), net_(net), window_(window), bitmaps_(bitmaps),
      drawer_(std::make_unique<TSampleDrawer>(window, bitmaps)), pieColors_(window.Display.PieColorList) {
    // Rows keep pending copies of each type's shape code, colour and pie list. The pie colours are
    // one list for the whole window, copied into pieColors_ and shared by all node types.
    setObjectName(nodes ? QStringLiteral("TNodeStylesDB") : QStringLiteral("TLinkStylesDB"));
    setWindowTitle(nodes ? QStringLiteral("Node Styles") : QStringLiteral("Link Styles"));
    const TEntityClass& schema = nodes ? net.NodeDef : net.LinkDef;
    const auto& legend = nodes ? window.wd.nodeentitylegend : window.wd.linkentitylegend;
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Type"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Style"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Legend"), this), 0, 2);
    if (!nodes)
        grid->addWidget(new QLabel(QStringLiteral("Arrow"), this), 0, 3);
    auto* group = new QButtonGroup(this);
    // Rows cover type 0 plus the named types 1..last, so rows_[t] holds type t.
    const int last = DefinedTypes(schema);
    for (int t = 0; t <= last; ++t) {
        const TEntityType& type = schema.TypeOf(t);
        TRow row;
        row.code = type.shape;
        row.color = type.ecolor;
        row.pielist = type.pielist;
        // Radio buttons in one QButtonGroup are exclusive, so exactly one type is current once a
        // row is checked.
        row.pick = new QRadioButton(TypeCaption(type, t), this);
        row.pick->setObjectName(Numbered("Row", t));
        group->addButton(row.pick);
        grid->addWidget(row.pick, t + 1, 0);
        row.sample = new QLabel(this);
        row.sample->setObjectName(Numbered("Sample", t));
        row.sample->setMinimumSize(nodes ? 24 : 72, 24);
        row.sample->setAlignment(Qt::AlignCenter);
        grid->addWidget(row.sample, t + 1, 1);
        // Type 0 gets no legend box; its row.legend stays null, so Apply leaves legend[0] alone.
        if (t >= 1) {
            row.legend = new QCheckBox(this);
            row.legend->setObjectName(Numbered("Legend", t));
            row.legend->setChecked(legend[static_cast<std::size_t>(t)]);
            grid->addWidget(row.legend, t + 1, 2);
        }
        // Arrow boxes exist only in the link dialog.
        if (!nodes) {
            row.arrow = new QCheckBox(this);
            row.arrow->setObjectName(Numbered("Arrow", t));
            row.arrow->setChecked(type.hasarrow);
            grid->addWidget(row.arrow, t + 1, 3);
        }
        rows_.push_back(row);
        // Called after push_back because ShowSample looks the row up in rows_.
        ShowSample(t);
    }
    // Row 0 starts checked, so the choose buttons act on type 0 until another row is picked.
    rows_.front().pick->setChecked(true);
    outer->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    QPushButton* color = AddDialogButton(*buttons, QStringLiteral("&Color"), "ColorButton");
    QPushButton* shape =
        AddDialogButton(*buttons, nodes ? QStringLiteral("&Shape") : QStringLiteral("&Width"), "ShapeButton");
    QPushButton* bitmap = AddDialogButton(
        *buttons, nodes ? QStringLiteral("&Bitmap") : QStringLiteral("Bitmap"), "BitmapButton");
    connect(color, &QPushButton::clicked, this, &TEntityStylesDB::ChooseColor);
    connect(shape, &QPushButton::clicked, this, &TEntityStylesDB::ChooseShape);
    connect(bitmap, &QPushButton::clicked, this, &TEntityStylesDB::ChooseBitmap);
    if (nodes) {
        QPushButton* pie = AddDialogButton(*buttons, QStringLiteral("&Pie"), "PieButton");
        connect(pie, &QPushButton::clicked, this, &TEntityStylesDB::ChoosePie);
        // Type 0 has no pie.
        connect(group, &QButtonGroup::buttonToggled, pie, [this, pie] { pie->setEnabled(Current() >= 1); });
        // Set explicitly because row 0 was checked before the toggle handler was connected.
        pie->setEnabled(false);
    }
    buttons->addStretch();
    outer->addLayout(buttons);
    AddOkCancel(*this, *outer);
    // A fixed size constraint keeps the dialog at its layout's size hint as the samples change.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

TEntityStylesDB::~TEntityStylesDB() = default;

// Returns the type of the checked row, or 0 if none is checked.
int TEntityStylesDB::Current() const {
    for (std::size_t t = 0; t < rows_.size(); ++t)
        if (rows_[t].pick->isChecked())
            return static_cast<int>(t);
    return 0;
}

// A bitmap code shows its bitmap number (also when that bitmap does not exist); other codes show
// the symbol or line drawn in the row's colour.
void TEntityStylesDB::ShowSample(int type) {
    TRow& row = rows_[static_cast<std::size_t>(type)];
    // For example, code 17 shows the text "7".
    if (row.code > 10 && row.code <= kHighestBitmapCode) {
        row.sample->setPixmap(QPixmap());
        row.sample->setText(QString::number(row.code - 10));
        return;
    }
    row.sample->setText(QString());
    row.sample->setPixmap(nodes_ ? drawer_->Node(row.code, row.color) : drawer_->Link(row.code, row.color));
}

void TEntityStylesDB::ChooseColor() {
    const int t = Current();
    TRow& row = rows_[static_cast<std::size_t>(t)];
    // The picker starts on this row's colour; on Cancel the row keeps its old colour.
    TLinkColorsDB dialog(nodes_, row.color, window_, this);
    if (services_.Run(dialog) != QDialog::Accepted)
        return;
    row.color = dialog.ColorIndex();
    ShowSample(t);
}

void TEntityStylesDB::ChooseShape() {
    const int t = Current();
    TRow& row = rows_[static_cast<std::size_t>(t)];
    TLinkShapesDB dialog(nodes_, row.code, bitmaps_, this);
    if (services_.Run(dialog) != QDialog::Accepted)
        return;
    // Accepting replaces the row's code, including a bitmap code, with the shape the picker
    // returns.
    row.code = dialog.Code();
    ShowSample(t);
}

void TEntityStylesDB::ChooseBitmap() {
    const int t = Current();
    TRow& row = rows_[static_cast<std::size_t>(t)];
    // Starts at the row's bitmap number when its code is a bitmap code, otherwise at 1. Accepting
    // stores number + 10, so choosing 7 gives code 17.
    const int start = row.code > 10 && row.code <= kHighestBitmapCode ? row.code - 10 : 1;
    TViewBitmapsDB dialog(nodes_, start, bitmaps_, this);
    if (services_.Run(dialog) != QDialog::Accepted)
        return;
    row.code = dialog.Number() + 10;
    ShowSample(t);
}

void TEntityStylesDB::ChoosePie() {
    const int t = Current();
    // Guards type 0 and the link dialog, which have no pie.
    if (!nodes_ || t < 1)
        return;
    TRow& row = rows_[static_cast<std::size_t>(t)];
    // The current code is turned into a pie size, with codes below 1 treated as 1. On OK, the new
    // size is turned back into a shape code.
    TPIeDB dialog(net_.NodeDef.TypeOf(t), row.pielist, pieColors_, CodeToPieSize(std::max(row.code, 1)),
                  this);
    if (services_.Run(dialog) != QDialog::Accepted)
        return;
    row.pielist = dialog.PieList();
    // Colours chosen here replace the shared list for every node type.
    pieColors_ = dialog.PieColors();
    row.code = PieSizeToCode(dialog.Size());
    ShowSample(t);
}

// Copies each row's shape code and colour into the type with the same index. Legend flags are
// written only where a box exists, and arrows only for links. The entry points call this only
// after OK.
void TEntityStylesDB::Apply(TNetwork& net, TWindowSettings& window) const {
    TEntityClass& schema = nodes_ ? net.NodeDef : net.LinkDef;
    auto& legend = nodes_ ? window.wd.nodeentitylegend : window.wd.linkentitylegend;
    for (std::size_t t = 0; t < rows_.size(); ++t) {
        TEntityType& type = schema.TypeOf(static_cast<int>(t));
        const TRow& row = rows_[t];
        type.shape = row.code;
        type.ecolor = row.color;
        if (row.legend != nullptr)
            legend[t] = row.legend->isChecked();
        if (row.arrow != nullptr)
            type.hasarrow = row.arrow->isChecked();
        if (nodes_ && t >= 1)
            type.pielist = row.pielist;
    }
    // The shared pie colour list goes back to the window only from the node dialog.
    if (nodes_)
        window.Display.PieColorList = pieColors_;
}

// ---- Shapes ----

TShapesDB::TShapesDB(const TWindowSettings& window, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TShapesDB"));
    setWindowTitle(QStringLiteral("Shapes"));
    auto* outer = new QVBoxLayout(this);
    auto* groups = new QHBoxLayout;
    // Adds a titled column of radio buttons and appends them to `rows` in the given order, which
    // the presets and Apply use as indexes. The buttons are exclusive because they share the group
    // box as their parent.
    auto makeGroup = [&](const QString& title, const std::vector<std::pair<const char*, const char*>>& items,
                         std::vector<QRadioButton*>& rows) {
        auto* box = new QGroupBox(title, this);
        auto* column = new QVBoxLayout(box);
        for (const auto& [text, name] : items) {
            auto* row = new QRadioButton(QString::fromLatin1(text), box);
            row->setObjectName(QString::fromLatin1(name));
            column->addWidget(row);
            rows.push_back(row);
        }
        groups->addWidget(box);
    };
    makeGroup(QStringLiteral("Standard Size"),
              {{"&Tiny", "SizeTiny"},
               {"&Small", "SizeSmall"},
               {"&Medium", "SizeMedium"},
               {"&Large", "SizeLarge"},
               {"E&xtra", "SizeExtra"},
               {"&Jumbo", "SizeJumbo"}},
              sizes_);
    // In the order of the shape codes nodraw .. piegraph.
    makeGroup(QStringLiteral("Global Shape"),
              {{"&Entity/Bitmap", "ShapeEntity"},
               {"&Box", "ShapeBox"},
               {"&Circle", "ShapeCircle"},
               {"&Dot", "ShapeDot"},
               {"&Pie", "ShapePie"},
               {"&None", "ShapeNone"}},
              shapes_);
    makeGroup(QStringLiteral("Link Style"),
              {{"N&ormal", "LinkNormal"},
               {"Sm&all Dot", "LinkSmallDot"},
               {"Arrow &1", "LinkArrow1"},
               {"Arrow &2", "LinkArrow2"},
               {"Arrow &3", "LinkArrow3"},
               {"&Bitmap", "LinkBitmap"}},
              ends_);
    outer->addLayout(groups);
    suppress_ = new QCheckBox(QStringLiteral("Suppress all shape points"), this);
    suppress_->setObjectName(QStringLiteral("SuppressShapes"));
    suppress_->setChecked(window.wd.SuppressShapes);
    outer->addWidget(suppress_);
    AddOkCancel(*this, *outer);

    // The extent is looked up in kStandardSizes; a size that is not in the list checks Small (row
    // 1).
    const int size = StandardSizeShown(window.NodeExtent);
    const auto found = std::find(kStandardSizes.begin(), kStandardSizes.end(), size);
    sizes_[static_cast<std::size_t>(found != kStandardSizes.end() ? found - kStandardSizes.begin() : 1)]
        ->setChecked(true);
    // Items listed entity, box, circle, dot, pie, none.
    const int shape = static_cast<int>(window.wd.GlobalShape);
    // For example, shape 3 checks item 2 (Circle), and shape 0 checks None. A value outside 0..5
    // checks Entity/Bitmap.
    const int shapeItem = shape >= 1 && shape <= 5 ? shape - 1 : (shape == 0 ? 5 : 0);
    shapes_[static_cast<std::size_t>(shapeItem)]->setChecked(true);
    const int end = static_cast<int>(window.wd.showaend);
    // End codes 0..5 index the Link Style rows directly; other codes check Normal.
    ends_[static_cast<std::size_t>(end >= 0 && end <= 5 ? end : 0)]->setChecked(true);
}

void TShapesDB::Apply(TWindowSettings& window) const {
    // Each group writes only when one of its rows is checked.
    const int size = CheckedRow(sizes_);
    if (size >= 0)
        window.NodeExtent = kStandardSizes[static_cast<std::size_t>(size)];
    const int shape = CheckedRow(shapes_);
    if (shape >= 0)
        window.wd.GlobalShape = static_cast<TGlobalShape>(shape == 5 ? 0 : shape + 1);
    const int end = CheckedRow(ends_);
    if (end >= 0)
        window.wd.showaend = static_cast<TAEndDotShape>(end);
    window.wd.SuppressShapes = suppress_->isChecked();
}

// ---- Fill Pattern ----

TFillPatternDB::TFillPatternDB(int brushstyle, const TBitmapStore& bitmaps, QWidget* parent)
    : QDialog(parent), original_(brushstyle) {
    // original_ keeps the preset code, which is returned when no row or bitmap is picked.
    setObjectName(QStringLiteral("TFillPatternDB"));
    setWindowTitle(QStringLiteral("Fill Pattern"));
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 9; ++i) {
        auto* row = new QRadioButton(QString::fromLatin1(kPatternNames[i]), this);
        row->setObjectName(Numbered("Pattern", i));
        // Samples use only the pattern code, with default colours and no bitmap store.
        TPolygonStyle sample;
        sample.brushstyle = kPatternCodes[static_cast<std::size_t>(i)];
        row->setIcon(QIcon(PolygonSample(sample, nullptr)));
        row->setIconSize(QSize(40, 24));
        row->installEventFilter(this);
        group->addButton(row);
        grid->addWidget(row, i % 5, i / 5);
        rows_.push_back(row);
    }
    outer->addLayout(grid);
    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(QStringLiteral("Bitmaps"), this));
    bitmaps_ = new QComboBox(this);
    bitmaps_->setObjectName(QStringLiteral("Bitmaps"));
    // Item data holds the fill bitmap number, with 0 for Stock; only bitmaps that exist are
    // listed.
    bitmaps_->addItem(QStringLiteral("Stock"), 0);
    for (int n = 1; n <= kBitmapNumbers; ++n)
        if (bitmaps.Exists(TBitmapFamily::fill, n))
            bitmaps_->addItem(QIcon(QPixmap::fromImage(bitmaps.Image(TBitmapFamily::fill, n))),
                              QString::number(n), n);
    line->addWidget(bitmaps_);
    line->addStretch();
    outer->addLayout(line);
    AddOkCancel(*this, *outer);

    // A stock code checks its row; for example, code 5 checks Backward Diagonal.
    const auto stock = std::find(kPatternCodes.begin(), kPatternCodes.end(), brushstyle);
    if (stock != kPatternCodes.end()) {
        rows_[static_cast<std::size_t>(stock - kPatternCodes.begin())]->setChecked(true);
    } else {
        // A fill bitmap shows in the list; a code naming no existing bitmap checks no row and is
        // kept unless another is chosen.
        const int item = bitmaps_->findData(brushstyle - 10);
        if (brushstyle > 10 && item > 0)
            bitmaps_->setCurrentIndex(item);
    }
    // Choosing a stock brush leaves the bitmap list on "Stock".
    for (QRadioButton* row : rows_) {
        // clicked also covers re-clicking a row that is already checked, which emits no toggled.
        connect(row, &QRadioButton::clicked, bitmaps_, [this] { bitmaps_->setCurrentIndex(0); });
        connect(row, &QRadioButton::toggled, bitmaps_, [this](bool on) {
            if (on)
                bitmaps_->setCurrentIndex(0);
        });
    }
}

// A listed bitmap takes precedence over any checked row, and bitmap n returns n + 10. Otherwise
// the checked row's stock code is returned, and failing that the preset code.
int TFillPatternDB::BrushStyle() const {
    const int bitmap = bitmaps_->currentData().toInt();
    if (bitmap > 0)
        return bitmap + 10;
    const int row = CheckedRow(rows_);
    return row >= 0 ? kPatternCodes[static_cast<std::size_t>(row)] : original_;
}

bool TFillPatternDB::eventFilter(QObject* watched, QEvent* event) {
    // The list is reset first, so the row a double click accepts is what BrushStyle returns.
    if (event->type() == QEvent::MouseButtonDblClick)
        bitmaps_->setCurrentIndex(0);
    return DoubleClickChooses(*this, rows_, watched, event) || QDialog::eventFilter(watched, event);
}

// ---- Border Line ----

TBorderStyleDB::TBorderStyleDB(int penstyle, int penwidth, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TBorderStyleDB"));
    setWindowTitle(QStringLiteral("Border Line"));
    auto* outer = new QVBoxLayout(this);
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < static_cast<int>(kStockPens.size()); ++i) {
        auto* row = new QRadioButton(this);
        row->setObjectName(Numbered("Pen", i));
        row->setIcon(QIcon(PenSample(kStockPens[static_cast<std::size_t>(i)])));
        row->setIconSize(QSize(60, 12));
        row->installEventFilter(this);
        group->addButton(row);
        outer->addWidget(row);
        rows_.push_back(row);
    }
    // Maps the stored pen to a kStockPens row. Style 5 is row 0, solid pens pick rows 1..6 by
    // width clamped to 1..6, and styles 1..4 pick rows 7..10; anything else falls back to row 1.
    // For example, style 0 with width 9 checks row 6.
    int chosen = 1;
    if (penstyle == 5)
        chosen = 0;
    else if (penstyle == 0)
        chosen = std::clamp(penwidth, 1, 6);
    else if (penstyle >= 1 && penstyle <= 4)
        chosen = 6 + penstyle;
    rows_[static_cast<std::size_t>(chosen)]->setChecked(true);
    AddOkCancel(*this, *outer);
}

int TBorderStyleDB::Chosen() const {
    // Falls back to row 0 if no row is checked.
    return std::max(0, CheckedRow(rows_));
}

// Style and width both come from the same chosen stock pen, so they always form one of the listed
// pairs.
int TBorderStyleDB::PenStyle() const {
    return kStockPens[static_cast<std::size_t>(Chosen())].style;
}

int TBorderStyleDB::PenWidth() const {
    return kStockPens[static_cast<std::size_t>(Chosen())].width;
}

bool TBorderStyleDB::eventFilter(QObject* watched, QEvent* event) {
    return DoubleClickChooses(*this, rows_, watched, event) || QDialog::eventFilter(watched, event);
}

// ---- Polygon Styles ----

TPolygonStylesDB::TPolygonStylesDB(TDialogServices& services, const TWindowSettings& window,
                                   const TBitmapStore& bitmaps, QWidget* parent)
    : QDialog(parent), services_(services), window_(window), bitmaps_(bitmaps),
      styles_(window.Display.polygonstyles) {
    // styles_ is a copy of the window's polygon styles; only this copy changes until Apply.
    setObjectName(QStringLiteral("TPolygonStylesDB"));
    setWindowTitle(QStringLiteral("Polygon Styles"));
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < kUserPolygonStyles; ++i) {
        auto* row = new QRadioButton(QString::number(i), this);
        row->setObjectName(Numbered("Style", i));
        row->setIconSize(QSize(40, 24));
        group->addButton(row);
        // The styles are laid out in columns of nine.
        grid->addWidget(row, i % 9, i / 9);
        rows_.push_back(row);
        // Refresh runs after push_back because it indexes rows_.
        Refresh(i);
    }
    // Style 0 starts checked, so the buttons act on it until another row is picked.
    rows_.front()->setChecked(true);
    outer->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    QPushButton* fill = AddDialogButton(*buttons, QStringLiteral("&Fill Color"), "FillColorButton");
    QPushButton* border = AddDialogButton(*buttons, QStringLiteral("&Border Color"), "BorderColorButton");
    QPushButton* pattern = AddDialogButton(*buttons, QStringLiteral("Fill &Pattern"), "FillPatternButton");
    QPushButton* line = AddDialogButton(*buttons, QStringLiteral("Border &Line"), "BorderLineButton");
    buttons->addStretch();
    connect(fill, &QPushButton::clicked, this, [this] { ChooseColor(true); });
    connect(border, &QPushButton::clicked, this, [this] { ChooseColor(false); });
    connect(pattern, &QPushButton::clicked, this, &TPolygonStylesDB::ChoosePattern);
    connect(line, &QPushButton::clicked, this, &TPolygonStylesDB::ChooseLine);
    outer->addLayout(buttons);
    AddOkCancel(*this, *outer);
}

int TPolygonStylesDB::Current() const {
    return std::max(0, CheckedRow(rows_));
}

void TPolygonStylesDB::Refresh(int i) {
    rows_[static_cast<std::size_t>(i)]->setIcon(
        QIcon(PolygonSample(styles_[static_cast<std::size_t>(i)], &bitmaps_)));
}

void TPolygonStylesDB::ChooseColor(bool fill) {
    const int i = Current();
    TPolygonStyle& style = styles_[static_cast<std::size_t>(i)];
    // The chooser's custom colours are the window's palette entries 1..16, placed at positions
    // 0..15.
    std::array<QColor, 16> custom;
    for (int k = 1; k <= 16; ++k)
        custom[static_cast<std::size_t>(k - 1)] =
            ToColor(window_.Display.customcolors[static_cast<std::size_t>(k)]);
    const std::optional<QColor> chosen =
        services_.ChooseColor(ToColor(fill ? style.brushcolor : style.pencolor), custom,
                              fill ? QStringLiteral("Fill Color") : QStringLiteral("Border Color"));
    // An empty result leaves the style unchanged.
    if (!chosen)
        return;
    (fill ? style.brushcolor : style.pencolor) = FromColor(*chosen);
    Refresh(i);
}

void TPolygonStylesDB::ChoosePattern() {
    const int i = Current();
    TPolygonStyle& style = styles_[static_cast<std::size_t>(i)];
    TFillPatternDB dialog(style.brushstyle, bitmaps_, this);
    if (services_.Run(dialog) != QDialog::Accepted)
        return;
    // Stores the picker's code, which can be a stock code, a bitmap code, or the preset code kept
    // as it was.
    style.brushstyle = dialog.BrushStyle();
    Refresh(i);
}

void TPolygonStylesDB::ChooseLine() {
    const int i = Current();
    TPolygonStyle& style = styles_[static_cast<std::size_t>(i)];
    TBorderStyleDB dialog(style.penstyle, style.penwidth, this);
    if (services_.Run(dialog) != QDialog::Accepted)
        return;
    // Pen style and width are replaced together from the chosen stock pen.
    style.penstyle = dialog.PenStyle();
    style.penwidth = dialog.PenWidth();
    Refresh(i);
}

void TPolygonStylesDB::Apply(TWindowSettings& window) const {
    // Style 41 (the highlight of the polygon being edited) is not edited here.
    for (int i = 0; i < kUserPolygonStyles; ++i)
        window.Display.polygonstyles[static_cast<std::size_t>(i)] = styles_[static_cast<std::size_t>(i)];
}

// ---- Color Palettes ----

TPolygonColorsDB::TPolygonColorsDB(TDialogServices& services, const TWindowSettings& window, QWidget* parent)
    : QDialog(parent), services_(services) {
    setObjectName(QStringLiteral("TPolygonColorsDB"));
    setWindowTitle(QStringLiteral("Color Palettes"));
    // swatches_ is used from index 1, matching the window's 1-based palette; index 0 is not read
    // or written here.
    for (int i = 1; i <= 16; ++i)
        swatches_[static_cast<std::size_t>(i)] = window.Display.customcolors[static_cast<std::size_t>(i)];
    auto* outer = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* grid = new QGridLayout;
    // A null at index 0 makes buttons_[i] the button for swatch i.
    buttons_.assign(1, nullptr);
    for (int i = 1; i <= 16; ++i) {
        auto* swatch = new QPushButton(this);
        swatch->setObjectName(Numbered("Swatch", i));
        swatch->setToolTip(QString::number(i));
        swatch->setIconSize(QSize(32, 20));
        // Not auto-default, so a focused swatch does not take the Enter key as the default button.
        swatch->setAutoDefault(false);
        // Four swatches per row.
        grid->addWidget(swatch, (i - 1) / 4, (i - 1) % 4);
        buttons_.push_back(swatch);
        connect(swatch, &QPushButton::clicked, this, [this, i] { Pick(i); });
        Paint(i);
    }
    top->addLayout(grid);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Color Schemes"), this));
    schemes_ = new QListWidget(this);
    schemes_->setObjectName(QStringLiteral("ColorSchemes"));
    for (int s = 0; s < kColorSchemes; ++s) {
        const std::string_view name = ColorSchemeName(s);
        schemes_->addItem(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    }
    // Opens on "Default" without applying it: the swatches keep the window's colours.
    schemes_->setCurrentRow(0);
    connect(schemes_, &QListWidget::currentRowChanged, this, &TPolygonColorsDB::ApplyScheme);
    // itemClicked reapplies a scheme when its row is already current, because currentRowChanged
    // would not fire then.
    connect(schemes_, &QListWidget::itemClicked, this, [this] { ApplyScheme(schemes_->currentRow()); });
    right->addWidget(schemes_);
    top->addLayout(right);
    outer->addLayout(top);
    // "&&" shows a literal ampersand rather than an accelerator.
    use_ = new QCheckBox(QStringLiteral("Use for Links && Nodes"), this);
    use_->setObjectName(QStringLiteral("UsePolygonColors"));
    use_->setChecked(window.wd.UsePolygonColors);
    outer->addWidget(use_);
    AddOkCancel(*this, *outer);
}

void TPolygonColorsDB::Paint(int i) {
    buttons_[static_cast<std::size_t>(i)]->setIcon(
        QIcon(SwatchPixmap(ToColor(swatches_[static_cast<std::size_t>(i)]), 32, 20)));
}

void TPolygonColorsDB::Pick(int i) {
    std::array<QColor, 16> custom;
    for (int k = 1; k <= 16; ++k)
        custom[static_cast<std::size_t>(k - 1)] = ToColor(swatches_[static_cast<std::size_t>(k)]);
    const std::optional<QColor> chosen =
        services_.ChooseColor(ToColor(swatches_[static_cast<std::size_t>(i)]), custom, windowTitle());
    if (!chosen)
        return;
    swatches_[static_cast<std::size_t>(i)] = FromColor(*chosen);
    Paint(i);
}

// Replaces all sixteen swatches with scheme entries 1..16. Out-of-range rows, such as -1 from a
// list with no current row, are ignored.
void TPolygonColorsDB::ApplyScheme(int scheme) {
    if (scheme < 0 || scheme >= kColorSchemes)
        return;
    const std::array<TColor24, 17> colors = ColorSchemeSwatches(scheme);
    for (int i = 1; i <= 16; ++i) {
        swatches_[static_cast<std::size_t>(i)] = colors[static_cast<std::size_t>(i)];
        Paint(i);
    }
}

// Nothing reaches the window until this runs, so a scheme applied in the dialog is dropped on
// Cancel.
void TPolygonColorsDB::Apply(TWindowSettings& window) const {
    for (int i = 1; i <= 16; ++i)
        window.Display.customcolors[static_cast<std::size_t>(i)] = swatches_[static_cast<std::size_t>(i)];
    window.wd.UsePolygonColors = use_->isChecked();
}

// ---- Node Polygons ----

TNodePolygonDB::TNodePolygonDB(const TNetwork& net, const TWindowSettings& window, QWidget* parent)
    : QDialog(parent), styles_(window.Display.entitypolygonstyles) {
    // styles_ copies the per-type polygon styles; only types that get a combo can change in Apply.
    setObjectName(QStringLiteral("TNodePolygonDB"));
    setWindowTitle(QStringLiteral("Node Polygons"));
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // Samples are drawn once from the window's polygon styles and reused in every combo. No bitmap
    // store is passed, so bitmap fills show no brush.
    std::vector<QPixmap> samples;
    for (int s = 0; s < kUserPolygonStyles; ++s)
        samples.push_back(PolygonSample(window.Display.polygonstyles[static_cast<std::size_t>(s)], nullptr));
    // Indexed by type; the entries for type 0 and for types past the named ones stay null.
    combos_.assign(kLastType + 1, nullptr);
    const int last = DefinedTypes(net.NodeDef);
    for (int t = 1; t <= last; ++t) {
        grid->addWidget(new QLabel(TypeCaption(net.NodeDef.TypeOf(t), t), this), t - 1, 0);
        auto* combo = new QComboBox(this);
        combo->setObjectName(Numbered("PolygonStyle", t));
        combo->setIconSize(QSize(40, 24));
        for (int s = 0; s < kUserPolygonStyles; ++s)
            combo->addItem(QIcon(samples[static_cast<std::size_t>(s)]), QString::number(s));
        // A negative style (hidden polygons) shows no item and is kept unless another is chosen.
        const std::int32_t style = styles_[static_cast<std::size_t>(t)];
        // A style below 0 leaves index -1; otherwise CheckedPolygonStyle picks the item shown.
        combo->setCurrentIndex(style < 0 ? -1 : CheckedPolygonStyle(style));
        grid->addWidget(combo, t - 1, 1);
        combos_[static_cast<std::size_t>(t)] = combo;
    }
    outer->addLayout(grid);
    AddOkCancel(*this, *outer);
}

void TNodePolygonDB::Apply(TWindowSettings& window) const {
    for (int t = 1; t <= kLastType; ++t) {
        const QComboBox* combo = combos_[static_cast<std::size_t>(t)];
        // Skipping null combos and index -1 keeps the stored style unless the user picked an item.
        if (combo != nullptr && combo->currentIndex() >= 0)
            window.Display.entitypolygonstyles[static_cast<std::size_t>(t)] = combo->currentIndex();
    }
}

// ---- Layers ----

TLayerDB::TLayerDB(const TWindowSettings& window, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TLayerDB"));
    setWindowTitle(QStringLiteral("Layers"));
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Layer"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Name"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Minimum Zoom"), this), 0, 2);
    // Nulls at index 0 make names_[i] and zooms_[i] the controls of layer i.
    names_.assign(1, nullptr);
    zooms_.assign(1, nullptr);
    for (int i = 1; i <= kLayers; ++i) {
        grid->addWidget(new QLabel(QString::number(i), this), i, 0);
        auto* name = new QLineEdit(ToQString(window.layernames[static_cast<std::size_t>(i)]), this);
        name->setObjectName(Numbered("LayerName", i));
        name->setMaxLength(kMaxLayerName);
        auto* zoom = new QComboBox(this);
        zoom->setObjectName(Numbered("MinZoom", i));
        zoom->addItem(QStringLiteral("Never"));
        for (int z = 1; z <= kLastZoomState; ++z)
            zoom->addItem(ZoomRatioText(z));
        // The combo index is the zoom state, with 0 meaning Never; stored values are clamped to
        // 0..kLastZoomState.
        zoom->setCurrentIndex(
            std::clamp(window.selectedlayers[static_cast<std::size_t>(i)], 0, kLastZoomState));
        grid->addWidget(name, i, 1);
        grid->addWidget(zoom, i, 2);
        names_.push_back(name);
        zooms_.push_back(zoom);
    }
    outer->addLayout(grid);
    AddOkCancel(*this, *outer);
}

void TLayerDB::Apply(TWindowSettings& window) const {
    for (int i = 1; i <= kLayers; ++i) {
        std::string name = FromQString(names_[static_cast<std::size_t>(i)]->text());
        // Limits the converted string to kMaxLayerName elements, in addition to the edit's own
        // character limit.
        if (name.size() > static_cast<std::size_t>(kMaxLayerName))
            name.resize(static_cast<std::size_t>(kMaxLayerName));
        window.layernames[static_cast<std::size_t>(i)] = std::move(name);
        // Stores the combo index directly as the layer's minimum zoom state.
        window.selectedlayers[static_cast<std::size_t>(i)] =
            zooms_[static_cast<std::size_t>(i)]->currentIndex();
    }
}

// ---- Entry points ----

bool RunNodeStyles(TDialogServices& services, QWidget* parent, TNetwork& net, TWindowSettings& window,
                   const TBitmapStore& bitmaps) {
    // The dialog edits its own copies. Apply writes them to the network and window only after OK,
    // and the return value tells whether it did.
    TNodeStylesDB dialog(services, net, window, bitmaps, parent);
    if (services.Run(dialog) != QDialog::Accepted)
        return false;
    dialog.Apply(net, window);
    return true;
}

bool RunLinkStyles(TDialogServices& services, QWidget* parent, TNetwork& net, TWindowSettings& window,
                   const TBitmapStore& bitmaps) {
    // Same flow as the node styles, for link types.
    TLinkStylesDB dialog(services, net, window, bitmaps, parent);
    if (services.Run(dialog) != QDialog::Accepted)
        return false;
    dialog.Apply(net, window);
    return true;
}

bool RunShapes(TDialogServices& services, QWidget* parent, TWindowSettings& window) {
    // The dialog reads the window only once, at construction; Apply writes back only if the dialog
    // is accepted.
    TShapesDB dialog(window, parent);
    if (services.Run(dialog) != QDialog::Accepted)
        return false;
    dialog.Apply(window);
    return true;
}

bool RunPolygonStyles(TDialogServices& services, QWidget* parent, TWindowSettings& window,
                      const TBitmapStore& bitmaps) {
    TPolygonStylesDB dialog(services, window, bitmaps, parent);
    if (services.Run(dialog) != QDialog::Accepted)
        return false;
    dialog.Apply(window);
    return true;
}

bool RunColorPalettes(TDialogServices& services, QWidget* parent, TWindowSettings& window) {
    TPolygonColorsDB dialog(services, window, parent);
    if (services.Run(dialog) != QDialog::Accepted)
        return false;
    dialog.Apply(window);
    return true;
}

bool RunNodePolygons(TDialogServices& services, QWidget* parent, const TNetwork& net,
                     TWindowSettings& window) {
    TNodePolygonDB dialog(net, window, parent);
    if (services.Run(dialog) != QDialog::Accepted)
        return false;
    dialog.Apply(window);
    return true;
}

bool RunLayers(TDialogServices& services, QWidget* parent, TWindowSettings& window) {
    TLayerDB dialog(window, parent);
    if (services.Run(dialog) != QDialog::Accepted)
        return false;
    dialog.Apply(window);
    return true;
}

// Opens on bitmap 1 for browsing only; neither the result nor the chosen number is used.
void ViewBitmaps(TDialogServices& services, QWidget* parent, const TBitmapStore& bitmaps, bool nodes) {
    TViewBitmapsDB dialog(nodes, 1, bitmaps, parent);
    services.Run(dialog);
}

} // namespace zan
