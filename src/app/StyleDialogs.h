// The dialogs that edit how elements look: the node and link style rows with their shape, colour,
// bitmap and pie pickers, the global shapes, the polygon styles with their fill and border pickers,
// the colour palettes, the polygon styles of node types and the layers. Each works on copies and
// writes back only when its owner asks (on OK); the Run functions open them through the dialog
// services and write back on OK.
#pragma once

#include <QDialog>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/DialogServices.h"
#include "model/WindowSettings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace zan {

class TBitmapStore;
class TNetwork;
struct TEntityType;
class TSampleDrawer;

// The pie colour list and attribute choices of one node type.
using TPieList = std::array<std::uint8_t, 11>;
using TPieColors = std::array<std::int32_t, 11>;

// "Node Shapes" / "Link Shapes": codes 1..10 as radio rows "Shape1".."Shape10"; for nodes also
// "Custom" (objectName "Custom") with the code in "CustomNumber" (11..240). A double click on a row
// chooses it.
class TLinkShapesDB : public QDialog {
    Q_OBJECT

public:
    TLinkShapesDB(bool nodes, int code, const TBitmapStore& bitmaps, QWidget* parent = nullptr);
    ~TLinkShapesDB() override;
    int Code() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool nodes_;
    std::vector<QRadioButton*> rows_; // entries 1..10 (0 unused)
    QRadioButton* custom_ = nullptr;
    QSpinBox* number_ = nullptr;
};

// The colour picker ("Node Colors" / "Link Colors"): indices 0..16 as radio rows "Color0".."Color16",
// each with its swatch. A double click on a row chooses it.
class TLinkColorsDB : public QDialog {
    Q_OBJECT

public:
    TLinkColorsDB(bool nodes, int colorIndex, const TWindowSettings& window, QWidget* parent = nullptr);
    int ColorIndex() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<QRadioButton*> rows_;
};

// "View Node Bitmaps" / "View Link Bitmaps": the bitmap numbered by "BitmapNumber" (1..240) shown in
// "BitmapView" at its natural size, or an empty 10 by 10 area when it does not exist.
class TViewBitmapsDB : public QDialog {
    Q_OBJECT

public:
    TViewBitmapsDB(bool nodes, int number, const TBitmapStore& bitmaps, QWidget* parent = nullptr);
    int Number() const;
    QLabel* View() const { return view_; }

private:
    void Show(int n);

    bool nodes_;
    const TBitmapStore& bitmaps_;
    QSpinBox* number_ = nullptr;
    QLabel* view_ = nullptr;
};

// "Pie Chart: " + type name: slices 1..10 ("Slice1".. combo boxes: "None" then the type's
// attributes, the index is the attribute number), their colours ("SliceColor1".., the 16 pie
// colours), "PieSize" 1..240 and the preview "PiePreview".
class TPIeDB : public QDialog {
    Q_OBJECT

public:
    TPIeDB(const TEntityType& type, const TPieList& pielist, const TPieColors& colors, int size,
           QWidget* parent = nullptr);
    TPieList PieList() const;
    TPieColors PieColors() const;
    int Size() const;

private:
    std::vector<QComboBox*> slices_, colors_; // entries 1..10
    QSpinBox* size_ = nullptr;
    QLabel* preview_ = nullptr;
    void UpdatePreview();
};

// "Node Styles" / "Link Styles": one row per defined entity type, from type 0. Each row has a radio
// button "Row<t>" choosing the row the buttons act on, a sample "Sample<t>", for types 1..10 a
// legend flag "Legend<t>", and for links an "Arrow<t>" flag. Buttons "ColorButton", "ShapeButton"
// ("&Shape" / "&Width"), "BitmapButton", and for nodes "PieButton".
class TEntityStylesDB : public QDialog {
    Q_OBJECT

public:
    TEntityStylesDB(bool nodes, TDialogServices& services, TNetwork& net, const TWindowSettings& window,
                    const TBitmapStore& bitmaps, QWidget* parent = nullptr);
    ~TEntityStylesDB() override;

    // Writes every row into the network's types and the window.
    void Apply(TNetwork& net, TWindowSettings& window) const;
    int Rows() const { return static_cast<int>(rows_.size()); }
    int Code(int type) const { return rows_.at(static_cast<std::size_t>(type)).code; }
    int ColorIndex(int type) const { return rows_.at(static_cast<std::size_t>(type)).color; }

private:
    struct TRow {
        int code = 1;
        int color = 1;
        TPieList pielist{};
        QRadioButton* pick = nullptr;
        QLabel* sample = nullptr;
        QCheckBox* legend = nullptr;
        QCheckBox* arrow = nullptr;
    };
    int Current() const;
    void ShowSample(int type);
    void ChooseColor();
    void ChooseShape();
    void ChooseBitmap();
    void ChoosePie();

    bool nodes_;
    TDialogServices& services_;
    const TNetwork& net_;
    const TWindowSettings& window_;
    const TBitmapStore& bitmaps_;
    std::unique_ptr<TSampleDrawer> drawer_;
    std::vector<TRow> rows_;
    TPieColors pieColors_{};
};

class TNodeStylesDB : public TEntityStylesDB {
    Q_OBJECT

public:
    TNodeStylesDB(TDialogServices& services, TNetwork& net, const TWindowSettings& window,
                  const TBitmapStore& bitmaps, QWidget* parent = nullptr)
        : TEntityStylesDB(true, services, net, window, bitmaps, parent) {}
};

class TLinkStylesDB : public TEntityStylesDB {
    Q_OBJECT

public:
    TLinkStylesDB(TDialogServices& services, TNetwork& net, const TWindowSettings& window,
                  const TBitmapStore& bitmaps, QWidget* parent = nullptr)
        : TEntityStylesDB(false, services, net, window, bitmaps, parent) {}
};

// "Shapes": the radio groups "Standard Size" ("SizeTiny", "SizeSmall", "SizeMedium", "SizeLarge",
// "SizeExtra", "SizeJumbo"), "Global Shape" ("ShapeEntity", "ShapeBox", "ShapeCircle", "ShapeDot",
// "ShapePie", "ShapeNone"), "Link Style" ("LinkNormal", "LinkSmallDot", "LinkArrow1", "LinkArrow2",
// "LinkArrow3", "LinkBitmap") and the check box "SuppressShapes".
class TShapesDB : public QDialog {
    Q_OBJECT

public:
    explicit TShapesDB(const TWindowSettings& window, QWidget* parent = nullptr);
    void Apply(TWindowSettings& window) const;

private:
    std::vector<QRadioButton*> sizes_, shapes_, ends_;
    QCheckBox* suppress_ = nullptr;
};

// "Fill Pattern": the nine stock brushes as radio rows "Pattern0".."Pattern8" (clear, solid,
// backward diagonal, cross-hatch, diagonal cross-hatch, forward diagonal, horizontal, vertical, not
// closed) or a fill bitmap from "Bitmaps" ("Stock" then the existing fill bitmaps).
class TFillPatternDB : public QDialog {
    Q_OBJECT

public:
    TFillPatternDB(int brushstyle, const TBitmapStore& bitmaps, QWidget* parent = nullptr);
    int BrushStyle() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int original_ = 0;
    std::vector<QRadioButton*> rows_;
    QComboBox* bitmaps_ = nullptr;
};

// "Border Line": the eleven stock pens as radio rows "Pen0".."Pen10".
class TBorderStyleDB : public QDialog {
    Q_OBJECT

public:
    TBorderStyleDB(int penstyle, int penwidth, QWidget* parent = nullptr);
    int PenStyle() const;
    int PenWidth() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int Chosen() const;
    std::vector<QRadioButton*> rows_;
};

// "Polygon Styles": styles 0..40 as radio samples "Style0".."Style40"; the buttons
// "FillColorButton", "BorderColorButton", "FillPatternButton" and "BorderLineButton" change the
// chosen one.
class TPolygonStylesDB : public QDialog {
    Q_OBJECT

public:
    TPolygonStylesDB(TDialogServices& services, const TWindowSettings& window, const TBitmapStore& bitmaps,
                     QWidget* parent = nullptr);
    void Apply(TWindowSettings& window) const;
    const TPolygonStyle& Style(int i) const { return styles_.at(static_cast<std::size_t>(i)); }

private:
    int Current() const;
    void Refresh(int i);
    void ChooseColor(bool fill);
    void ChoosePattern();
    void ChooseLine();

    TDialogServices& services_;
    const TWindowSettings& window_;
    const TBitmapStore& bitmaps_;
    std::array<TPolygonStyle, kUserPolygonStyles + 1> styles_;
    std::vector<QRadioButton*> rows_;
};

// "Color Palettes": swatches "Swatch1".."Swatch16" (a click picks the colour), the list
// "ColorSchemes" (choosing a scheme fills the swatches) and "UsePolygonColors".
class TPolygonColorsDB : public QDialog {
    Q_OBJECT

public:
    TPolygonColorsDB(TDialogServices& services, const TWindowSettings& window, QWidget* parent = nullptr);
    void Apply(TWindowSettings& window) const;
    std::int32_t Swatch(int i) const { return swatches_.at(static_cast<std::size_t>(i)); }

private:
    void Paint(int i);
    void Pick(int i);
    void ApplyScheme(int scheme);

    TDialogServices& services_;
    std::array<std::int32_t, 17> swatches_{}; // entries 1..16
    std::vector<QPushButton*> buttons_;       // entries 1..16
    QListWidget* schemes_ = nullptr;
    QCheckBox* use_ = nullptr;
};

// "Node Polygons": per defined node type 1..10 a combo box "PolygonStyle<t>" of the styles 0..40.
class TNodePolygonDB : public QDialog {
    Q_OBJECT

public:
    TNodePolygonDB(const TNetwork& net, const TWindowSettings& window, QWidget* parent = nullptr);
    void Apply(TWindowSettings& window) const;

private:
    std::array<std::int32_t, kLastEntityType + 1> styles_{};
    std::vector<QComboBox*> combos_; // entries 1..10, null when the type is not defined
};

// "Layers": per layer 1..10 its name "LayerName<i>" and its "Minimum Zoom" "MinZoom<i>" ("Never" or
// one of the 18 zoom ratios).
class TLayerDB : public QDialog {
    Q_OBJECT

public:
    explicit TLayerDB(const TWindowSettings& window, QWidget* parent = nullptr);
    void Apply(TWindowSettings& window) const;

private:
    std::vector<QLineEdit*> names_;
    std::vector<QComboBox*> zooms_;
};

// The zoom ratio texts of zoom states 1..18, "1:72" .. "6:1".
QString ZoomRatioText(int zoomState);

bool RunNodeStyles(TDialogServices& services, QWidget* parent, TNetwork& net, TWindowSettings& window,
                   const TBitmapStore& bitmaps);
bool RunLinkStyles(TDialogServices& services, QWidget* parent, TNetwork& net, TWindowSettings& window,
                   const TBitmapStore& bitmaps);
bool RunShapes(TDialogServices& services, QWidget* parent, TWindowSettings& window);
bool RunPolygonStyles(TDialogServices& services, QWidget* parent, TWindowSettings& window,
                      const TBitmapStore& bitmaps);
bool RunColorPalettes(TDialogServices& services, QWidget* parent, TWindowSettings& window);
bool RunNodePolygons(TDialogServices& services, QWidget* parent, const TNetwork& net,
                     TWindowSettings& window);
bool RunLayers(TDialogServices& services, QWidget* parent, TWindowSettings& window);
void ViewBitmaps(TDialogServices& services, QWidget* parent, const TBitmapStore& bitmaps, bool nodes);

} // namespace zan
