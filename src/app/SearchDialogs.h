// The search dialogs of the View, Search menu: "Node Search" and "Link Search" (how each named type
// combines its ranges, and through "&Attributes" the ranges themselves), the attribute search
// dialog of one type (a bottom and a top per attribute, on pages of ten), and "Polygon Search" (the
// owner node whose polygon keeps nodes and links inside or outside it).
#pragma once

#include <QDialog>
#include <QString>

#include <vector>

#include "app/DialogServices.h"
#include "calc/Search.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace zan {

class TNetwork;
struct TWindowSettings;

// The range dialog of one entity type (caption: the type's name): for each attribute a selector
// with its name, a "Bottom" and a "Top" field. Works on the ranges of the type in the entity search
// dialog's buffer; OK reads every field by the attribute's format and writes the ranges there, or
// shows what was wrong (caption " Attributes"), turns the field red and stays open.
class TAttributeSearchDB : public QDialog {
    Q_OBJECT

public:
    // `net` gives expressions its system attributes by their aliases.
    TAttributeSearchDB(const TNetwork& net, const TEntityType& type, TSearchBuffer::TType& buffer,
                       QWidget* parent = nullptr);

    TDialogServices Services;

    int Rows() const { return static_cast<int>(bottoms_.size()) - 1; }
    // Attribute i, 1..Rows().
    QRadioButton* Selector(int i) const;
    QLineEdit* Bottom(int i) const;
    QLineEdit* Top(int i) const;
    QTabWidget* Pages() const { return pages_; }
    QPushButton* SetButton() const { return set_; }
    QPushButton* ClearButton() const { return clear_; }

    int Selected() const { return selected_; }
    void SelectRow(int i);
    // Whether the row counts as set: both fields held text when it was last left (or its range was
    // set when the dialog opened).
    bool RowSet(int i) const { return rowSet_[static_cast<std::size_t>(i)]; }

    // "&Set": asks for the bottom and then the top of the selected row (a category in the
    // "Categorical Variables" entry, a number in the "Real Number Expression" entry). Returns whether
    // both were given.
    bool SetAction();
    // "&Clear": empties the selected row.
    void ClearAction();
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const TAttrib& Attribute(int i) const;
    void UpdateButtons();
    // A field was left: the row is set when both fields hold text.
    void FieldLeft(int i);
    bool AskCategory(int i, QLineEdit* field);
    bool AskNumber(int i, QLineEdit* field);

    const TNetwork& net_;
    const TEntityType& type_;
    TSearchBuffer::TType& buffer_;
    TAttrib missing_; // stands in for a counted attribute without a definition
    QTabWidget* pages_ = nullptr;
    std::vector<QRadioButton*> selectors_; // index 0 unused
    std::vector<QLineEdit*> bottoms_;
    std::vector<QLineEdit*> tops_;
    std::vector<bool> rowSet_;
    QPushButton* set_ = nullptr;
    QPushButton* clear_ = nullptr;
    int selected_ = 1;
};

// "Node Search" or "Link Search": one row per named type (its name and how it combines its ranges:
// "AND", "NOT" or "OR"). "&Boolean" (or a double click on a mode) switches the combination,
// "&Attributes" (or a double click on a type) edits the type's ranges. Works on copies; OK writes
// them into the schema.
class TEntitySearchDB : public QDialog {
    Q_OBJECT

public:
    TEntitySearchDB(TNetwork& net, bool nodes, QWidget* parent = nullptr);

    TDialogServices Services;

    int Rows() const { return static_cast<int>(types_.size()) - 1; }
    // Type t, 1..Rows().
    QRadioButton* TypeButton(int t) const;
    QLabel* ModeLabel(int t) const;
    QPushButton* BooleanButton() const { return boolean_; }
    QPushButton* AttributesButton() const { return attributes_; }

    int Selected() const { return selected_; }
    void SelectType(int t);
    // "&Boolean" on the selected type.
    void ToggleBoolean();
    // "&Attributes" on the selected type; returns whether its ranges changed (OK in that dialog).
    bool EditAttributes();
    const TSearchBuffer& Buffer() const { return buffer_; }
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateRow(int t);

    TNetwork& net_;
    TEntityClass& schema_;
    TSearchBuffer buffer_;
    std::vector<QRadioButton*> types_; // index 0 unused
    std::vector<QLabel*> modes_;
    QPushButton* boolean_ = nullptr;
    QPushButton* attributes_ = nullptr;
    int selected_ = 1;
};

// "Polygon Search": "Owner Node:" and the check boxes "Nodes", "Links", "Outside", "2 Ends", shown
// with the window's settings. OK stores them and looks the owner up; an owner not found or without
// a polygon is reported (caption "Polygon Search") and the search is off.
class TPolygonSearchDB : public QDialog {
    Q_OBJECT

public:
    TPolygonSearchDB(TNetwork& net, TWindowSettings& window, QWidget* parent = nullptr);

    TDialogServices Services;

    QLineEdit* Owner() const { return owner_; }
    QCheckBox* Nodes() const { return nodes_; }
    QCheckBox* Links() const { return links_; }
    QCheckBox* Outside() const { return outside_; }
    QCheckBox* TwoEnds() const { return twoEnds_; }
    // What the last OK found.
    TPolygonSearchOutcome Outcome() const { return outcome_; }
    void accept() override;

private:
    TNetwork& net_;
    TWindowSettings& window_;
    QLineEdit* owner_ = nullptr;
    QCheckBox* nodes_ = nullptr;
    QCheckBox* links_ = nullptr;
    QCheckBox* outside_ = nullptr;
    QCheckBox* twoEnds_ = nullptr;
    TPolygonSearchOutcome outcome_ = TPolygonSearchOutcome::Off;
};

// The View, Search commands on a window's network and settings. Each returns whether the search
// changed (the caller then repaints, marks the network modified and shows what is found). The node
// and link searches do nothing when no type of the kind has a name.
bool RunEntitySearch(TNetwork& net, bool nodes, const TDialogServices& services, QWidget* parent);
bool RunPolygonSearch(TNetwork& net, TWindowSettings& window, const TDialogServices& services,
                      QWidget* parent);

} // namespace zan
