// The dialogs of the "Widths and Sizes" toolbar: "Width Status" (what the width expressions mean,
// the legend boxes and the trip tables shown as desire lines), the width expression texts of the
// node types, the link types and the desire lines, the forty node or link intervals, and the width
// files read by "Get Widths" and written by "Put Widths".
//
// Every dialog edits a copy: the window's settings change only when OK is pressed. The callers mark
// the network modified, recompute the worst sizes and repaint when a Run function returns true.
#pragma once

#include <QDialog>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/DialogServices.h"
#include "model/WindowSettings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace zan {

class TNetwork;

enum class TWidthExpressionKind { nodes, links, desire };

// What "Width Status" asks of the program around it.
struct TWidthStatusCallbacks {
    std::function<std::optional<int>(int currentSlot)>
        ChooseFont;                              // the "Label Font" dialog; nothing on cancel
    std::function<void(bool nodes)> ViewBitmaps; // the bitmap viewer
};

// "Width Status": pages "Options", "Legends" and "Desire".
//
// Trip tables are loaded by "Load Table" at once, into tables the dialog keeps, so that the status
// line can say at once whether the file was good; "Clear Table" empties the dialog's tables. The
// window's tables are replaced by the dialog's only on OK, so Cancel leaves them as they were.
class TWidthStatusDB : public QDialog {
    Q_OBJECT

public:
    TWidthStatusDB(const TNetwork& net, const TWindowSettings& window, const TWidthStatusCallbacks& callbacks,
                   QWidget* parent = nullptr);

    // Message boxes and the trip table file name.
    TDialogServices Services;

    // Writes what the dialog shows into the window: statuses, not-found actions, the primary width
    // side, the legend boxes, the desire line settings and the trip tables.
    void Store(TWindowSettings& window);

    QTabWidget* Pages() const { return pages_; }
    QComboBox* StatusList(bool nodes) const { return nodes ? nodeStatus_ : linkStatus_; }
    QCheckBox* NotFoundBox(bool nodes) const { return nodes ? nodeNotFound_ : linkNotFound_; }
    QCheckBox* PrimaryOnRightBox() const { return primaryOnRight_; }
    QSpinBox* LegendX(bool nodes) const { return legends_[nodes ? 0 : 1].x; }
    QSpinBox* LegendY(bool nodes) const { return legends_[nodes ? 0 : 1].y; }
    QLineEdit* LegendFont(bool nodes) const { return legends_[nodes ? 0 : 1].font; }
    QCheckBox* LegendBox(bool nodes) const { return legends_[nodes ? 0 : 1].box; }
    QPushButton* ViewBitmapsButton(bool nodes) const { return legends_[nodes ? 0 : 1].bitmaps; }
    QLabel* LoadStatus() const { return loadStatus_; }
    QCheckBox* ShowDesireBox() const { return showDesire_; }
    // Placement 0 "Center", 1 "Right Side", 2 "Left Side".
    QRadioButton* PlacementButton(int placement) const;

    // The font slot a legend is given, as the dialog holds it.
    int LegendFontSlot(bool nodes) const { return legends_[nodes ? 0 : 1].slot; }
    // Asks the callback for a legend's font slot; returns whether one was chosen.
    bool ChooseLegendFont(bool nodes);
    // "Load Table": asks for a trip table file and loads it into the dialog's tables; returns
    // whether they were loaded. A failed load leaves no table and shows the error as the status.
    bool LoadTable();
    // "Clear Table".
    void ClearTable();
    const std::vector<TDesireTable>& Tables() const { return tables_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TLegendFields {
        QSpinBox* x = nullptr;
        QSpinBox* y = nullptr;
        QLineEdit* font = nullptr;
        QCheckBox* box = nullptr;
        QPushButton* bitmaps = nullptr;
        int slot = 0;
    };
    QWidget* OptionsPage(const TWindowSettings& window);
    QWidget* LegendsPage(const TWindowSettings& window);
    QWidget* DesirePage(const TWindowSettings& window);
    void ShowFontSlot(bool nodes);

    const TNetwork& net_;
    const TWindowSettings& window_;
    TWidthStatusCallbacks callbacks_;
    std::vector<TDesireTable> tables_;
    QTabWidget* pages_ = nullptr;
    QComboBox* nodeStatus_ = nullptr;
    QComboBox* linkStatus_ = nullptr;
    QCheckBox* nodeNotFound_ = nullptr;
    QCheckBox* linkNotFound_ = nullptr;
    QCheckBox* primaryOnRight_ = nullptr;
    std::array<TLegendFields, 2> legends_{}; // nodes, links
    QLabel* loadStatus_ = nullptr;
    QCheckBox* showDesire_ = nullptr;
    std::array<QRadioButton*, 3> placement_{};
};

// "Node Size Expressions", "Link Width Expressions" or "Desire Line Expressions": one text field per
// named entity type 1..n (or the one field "Desire Line").
class TWidthExpressionsDB : public QDialog {
    Q_OBJECT

public:
    TWidthExpressionsDB(const TNetwork& net, const TWidthData& wd, TWidthExpressionKind kind,
                        QWidget* parent = nullptr);

    // The attribute and property pickers and the large editor.
    TDialogServices Services;

    // Writes the texts into the class's expression texts (at most 255 characters each).
    void Store(TWidthData& wd) const;

    // The number of fields and field i (1..FieldCount()); types 1..n, or 1 for the desire line.
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    QLineEdit* Field(int i) const;

    // The context menu of field i: the edit commands and the two inserters. The caller owns it.
    std::unique_ptr<QMenu> FieldMenu(int i);
    // "Attributes...": the code of a chosen attribute at the field's caret.
    bool InsertAttribute(int i);
    // "Properties...": "n" or "l" and the chosen property's letter at the caret.
    bool InsertProperty(int i);
    // Edits field i in the large expression editor; returns whether OK changed it.
    bool EditField(int i);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const TNetwork& net_;
    TWidthExpressionKind kind_;
    std::vector<QLineEdit*> fields_;
    std::vector<QString> names_;
};

// "Node Size Intervals" or "Link Width Intervals": 40 rows of bottom, top, value and legend flag on
// four pages. OK refuses bounds that are not real numbers: their fields turn red and a message says
// so, and the dialog stays open.
class TWidthIntervalsDB : public QDialog {
    Q_OBJECT

public:
    TWidthIntervalsDB(const TWidthData& wd, bool nodes, QWidget* parent = nullptr);

    // The error message.
    TDialogServices Services;

    // Writes the rows into the class's intervals. Call after a successful accept(): a bound whose
    // field still shows the text it was given keeps its exact value (the 15 decimals shown may not
    // hold it all), and so does a value the dialog had to clamp into 0..255 and that was not edited.
    void Store(TWidthData& wd) const;

    // Row k = 1..40.
    QLineEdit* Bottom(int k) const { return rows_[Index(k)].bottom; }
    QLineEdit* Top(int k) const { return rows_[Index(k)].top; }
    QSpinBox* Value(int k) const { return rows_[Index(k)].value; }
    QCheckBox* Legend(int k) const { return rows_[Index(k)].legend; }
    QTabWidget* Pages() const { return pages_; }
    QPushButton* NominalButton() const { return nominal_; }

    // "&Nominal": values 1..40.
    void Nominal();
    // Checks every bound; marks the bad ones red. True when all are real numbers.
    bool CheckBounds();

    void accept() override;

private:
    struct TRow {
        QLineEdit* bottom = nullptr;
        QLineEdit* top = nullptr;
        QSpinBox* value = nullptr;
        QCheckBox* legend = nullptr;
        double bottomValue = 0, topValue = 0; // as given
        QString bottomText, topText;          // as first shown
        std::int32_t actual = 0;              // as given
    };
    static std::size_t Index(int k) { return static_cast<std::size_t>(k < 1 ? 0 : k > 40 ? 39 : k - 1); }

    bool nodes_;
    std::array<TRow, kWidthIntervals> rows_{};
    QTabWidget* pages_ = nullptr;
    QPushButton* nominal_ = nullptr;
};

// The toolbar's commands. Each returns true when it changed the window's settings (OK pressed, or a
// file read); Cancel returns false and changes nothing.
bool RunWidthStatus(TDialogServices& services, QWidget* parent, TNetwork& net, TWindowSettings& window,
                    const TWidthStatusCallbacks& callbacks);
bool RunWidthExpressions(TDialogServices& services, QWidget* parent, const TNetwork& net,
                         TWindowSettings& window, TWidthExpressionKind kind);
bool RunWidthIntervals(TDialogServices& services, QWidget* parent, TWindowSettings& window, bool nodes);
bool GetWidths(TDialogServices& services, TWindowSettings& window);
bool PutWidths(TDialogServices& services, TWindowSettings& window); // true when written

} // namespace zan
