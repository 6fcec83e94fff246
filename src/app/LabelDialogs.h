// The label dialogs of a sketch window: "Entity Labels" (what each entity type's labels show and in
// which font slot), "Select Label" (one label code of a type), "Label Font" (one of the eleven font
// slots) and "Labels Format" (the font slots themselves, placements, lengths, precision and the
// switches of the window's labels). Each works on a copy of the window's label settings and hands it
// out only after OK; the Run functions below write it back.
#pragma once

#include <QDialog>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/DialogServices.h"
#include "model/WindowSettings.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace zan {

class TNetwork;
class TEntityClass;
struct TEntityType;

// "Select Label": "Blank", the type's attribute names, "Name", then the class's further values. It
// opens with the current code selected ("Blank" when the code is not one of the list's); a double
// click chooses like OK.
class TSelectLabelDB : public QDialog {
    Q_OBJECT

public:
    TSelectLabelDB(const TEntityType& type, bool nodes, int current, QWidget* parent = nullptr);

    QListWidget* List() const { return list_; }
    // The code of the selected row; the code given to the constructor when no row is selected.
    int Code() const;
    // Selects the row of a code; false when the list has none.
    bool SelectCode(int code);

private:
    std::vector<int> codes_; // the label code of each row
    int current_;
    QListWidget* list_ = nullptr;
};

// "Label Font": the eleven font slots 0..10 by name, each drawn in its own font. It opens with the
// current slot selected (slot 0 when the current one is out of range); a double click chooses like
// OK.
class TLabelFontDB : public QDialog {
    Q_OBJECT

public:
    TLabelFontDB(const TLabelSettings& labels, int current, QWidget* parent = nullptr);

    QListWidget* List() const { return list_; }
    // The selected slot 0..10, or -1.
    int Slot() const;

private:
    QListWidget* list_ = nullptr;
};

// "Entity Labels": one row per named entity type of a class (type 0 first) with its name, the names
// of its line-1 ("1st") and line-2 ("2nd") label codes and its font slot ("Font"). "&First" and
// "&Second" choose a code of the selected row through "Select Label", "&Font" its slot through
// "Label Font". OK stores the codes and slots into the copy and recomputes which types have labels.
class TEntityLabelsDB : public QDialog {
    Q_OBJECT

public:
    TEntityLabelsDB(const TEntityClass& schema, const TLabelSettings& labels, bool nodes,
                    QWidget* parent = nullptr);

    // The runs of "Select Label" and "Label Font".
    TDialogServices Services;

    // The settings as OK left them; the settings given to the constructor until then.
    const TLabelSettings& Result() const { return result_; }

    QTreeWidget* List() const { return list_; }
    // The entity type of the selected row, or -1.
    int SelectedType() const;
    // Selects the row of a type; false when the list has none.
    bool SelectType(int type);

    // "&First", "&Second" and "&Font" on the selected row.
    void ChooseCode(int line);
    void ChooseFont();

    void accept() override;

private:
    std::array<TLabelCodes, kLastEntityType + 2>& Codes() {
        return nodes_ ? work_.labelnodes : work_.labellinks;
    }
    std::array<std::int32_t, kLastEntityType + 1>& Fonts() {
        return nodes_ ? work_.NodeLabelFonts : work_.LinkLabelFonts;
    }
    void ShowRow(int row);

    const TEntityClass& schema_;
    bool nodes_;
    TLabelSettings work_;
    TLabelSettings result_;
    QTreeWidget* list_ = nullptr;
};

// "Labels Format": the "Font Styles" list of the eleven slots with "Set &Font", the default node and
// link placements, the node and link maximum lengths (0..50 characters), the real-number precision
// (0..15), the side of line 1 of rotated link labels and the switches "Opaque", "Rotate Labels",
// "Rounded #'s", "Suppress All" and "Hide Overlapping Labels". OK refuses a length that is negative
// or not a number (with a message; the dialog stays open).
class TLabelsFormatDB : public QDialog {
    Q_OBJECT

public:
    explicit TLabelsFormatDB(const TLabelSettings& labels, QWidget* parent = nullptr);

    // The message boxes and the system font picker.
    TDialogServices Services;

    // The settings as OK left them; the settings given to the constructor until then.
    const TLabelSettings& Result() const { return result_; }

    QListWidget* FontList() const { return fonts_; }

    // "Set &Font": the font picker preset with the selected slot's font; its choice becomes the slot's
    // font and names the slot.
    void SetFont();

    void accept() override;

private:
    bool ReadLength(QLineEdit* field, std::int32_t& value);
    void ShowSlot(int slot);

    TLabelSettings work_;
    TLabelSettings result_;
    QListWidget* fonts_ = nullptr;
    QComboBox* nodePosition_ = nullptr;
    QComboBox* linkPosition_ = nullptr;
    QLineEdit* nodeLength_ = nullptr;
    QLineEdit* linkLength_ = nullptr;
    QSpinBox* precision_ = nullptr;
    QButtonGroup* firstLabel_ = nullptr;
    QCheckBox* opaque_ = nullptr;
    QCheckBox* rotate_ = nullptr;
    QCheckBox* rounded_ = nullptr;
    QCheckBox* suppress_ = nullptr;
    QCheckBox* hideOverlaps_ = nullptr;
};

// "Entity Labels" for the node types (nodes) or the link types of the network. OK writes the codes,
// slots and labels-present flags into the window's labels and returns true; Cancel returns false and
// changes nothing.
bool RunEntityLabels(TDialogServices& services, QWidget* parent, const TNetwork& net, TWindowSettings& window,
                     bool nodes);
// "Labels Format" on the window's labels: OK writes them back and returns true; Cancel returns false.
bool RunLabelsFormat(TDialogServices& services, QWidget* parent, TWindowSettings& window);
// "Label Font": the chosen slot 0..10, or nothing on Cancel. Also used by the width legends.
std::optional<int> ChooseLabelFont(TDialogServices& services, QWidget* parent, const TLabelSettings& labels,
                                   int current);

} // namespace zan
