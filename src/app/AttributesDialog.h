// The "Attributes" dialog: an element's attribute values (or the system's) typed and computed, on
// pages of ten rows, with "&Value" and "&Worksheet" helpers per format and "Memo". It works on a
// buffer the caller owns; OK writes the checked values into it, Cancel leaves it as it was.
#pragma once

#include <QDialog>
#include <QString>

#include <array>
#include <string>
#include <vector>

#include "app/DialogServices.h"
#include "schema/AttributeValues.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace zan {

class TNetwork;
class TNode;
struct TLinkValues;
struct TEntityType;

// What the values belong to: a node or a link (possibly a template), or the system when both are
// null. The layer is the one a node's worksheets read (the layer chosen in its entity dialog).
struct TAttributeOwner {
    const TNode* node = nullptr;
    const TLinkValues* link = nullptr;
    std::string name; // the element's name, the label text expressions read
    int layer = 0;
    double networkScale = 1.0; // plane units per length unit, for lengths and areas
};

// An element's values while a dialog chain edits them: values[i - 1] is attribute i, texts[i] the
// text of string attribute i.
struct TValueBuffer {
    std::vector<double> values;
    stringsetarray texts;
};

// Fills a buffer from an element's stored values and strings for `rows` attributes of `type`
// (missing values read 0, missing texts empty), and writes one back: the values resized to `rows`,
// the string list to the type's string count, each text at its attribute's place.
TValueBuffer LoadValueBuffer(const TEntityType& type, int rows, const double* values, int valueCount,
                             const TStringList& strings);
void StoreValueBuffer(const TEntityType& type, int rows, const TValueBuffer& buffer, TNode& node);
void StoreValueBuffer(const TEntityType& type, int rows, const TValueBuffer& buffer, TLinkValues& link);

class TAttributesDB : public QDialog {
    Q_OBJECT

public:
    // `rows` attributes of `type` (the system's type 1 with its count for the system); the caption is
    // the type's name, or "System Attributes" for the system. `buffer` is read now and written on OK.
    TAttributesDB(TNetwork& net, TEntityType& type, int rows, const TAttributeOwner& owner,
                  TValueBuffer& buffer, QWidget* parent = nullptr);

    TDialogServices Services;

    // The entry field of attribute i (1-based), and the rows' selectors.
    QLineEdit* Field(int i) const;
    QRadioButton* Selector(int i) const;
    // Selects row i, as a click on its selector does.
    void SelectRow(int i);
    // "&Value", "&Worksheet" and "Memo" on the selected row.
    void ValueAction();
    void WorksheetAction();
    void MemoAction();
    // Checks every field, row by row, showing each failure's message; true when all passed.
    bool CheckFields();
    void accept() override;

private:
    void Build();
    void UpdateButtons();
    void UpdateTooltip(int i);
    // Checks one field; on success its value (and text) go into the working buffer.
    bool CheckField(int i, bool showMessage);
    int Selected() const;
    // A typed expression evaluated for the element: with the values and texts now in the dialog
    // (and the node's layer), or with none.
    double Evaluate(const std::string& text, int& errorPos, bool withValues) const;

    TNetwork& net_;
    TEntityType& type_;
    int rows_;
    TAttributeOwner owner_;
    TValueBuffer& buffer_;
    TValueBuffer work_;
    QTabWidget* pages_ = nullptr;
    std::vector<QRadioButton*> selectors_;
    std::vector<QLineEdit*> fields_;
    QPushButton* value_ = nullptr;
    QPushButton* worksheet_ = nullptr;
};

} // namespace zan
