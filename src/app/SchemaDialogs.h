// The schema's definition dialogs: "Node Entity Definition" and "Link Entity Definition" (names,
// attribute counts and aliases of the ten entity types), "Attribute Definition" (the attributes of one
// type, on pages of ten), the "Real Worksheet" and "Category Worksheet" of an attribute, and the
// "Categorical Variable Hints" of a category variable. Every dialog works on copies; only OK of the
// outermost one changes the network.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include "app/DialogServices.h"
#include "schema/EntityClass.h"
#include "schema/SchemaEdit.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace zan {

class TNetwork;

// Keeps track of the row being worked on: the row of the field that last took the focus (fields
// carry their row in the "row" property), or the row chosen by SelectRow.
class TRowDialog : public QDialog {
    Q_OBJECT

public:
    using QDialog::QDialog;
    int CurrentRow() const { return current_; }
    // Makes a row current and puts the focus on its first field.
    void SelectRow(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Registers a field of a row.
    void Watch(QWidget* field, int row);
    // The first field of a row, or null.
    virtual QWidget* FirstField(int row) const = 0;
    // Called when the current row changed.
    virtual void RowChanged() {}
    // Makes a row's fields visible before they take the focus.
    virtual void RevealRow(int) {}
    // A double click on a field of a row.
    virtual void DoubleClicked(QWidget*, int) {}

private:
    int current_ = 1;
};

// "Real Worksheet": the expression, the function and rows 0..wcount (variable name, parameter) of a
// real attribute. OK stores them into the attribute, making its worksheet when it has none; a
// parameter that is not a number keeps the dialog open.
class TRealWorksheetDB : public QDialog {
    Q_OBJECT

public:
    TRealWorksheetDB(TAttrib& attribute, QWidget* parent = nullptr);

    TDialogServices Services;

    QLineEdit* Expression() const { return expression_; }
    QComboBox* Function() const { return function_; }
    // Row r, 0..wcount.
    QLineEdit* VariableName(int r) const;
    QLineEdit* Parameter(int r) const;
    void accept() override;

private:
    TAttrib& attribute_;
    QLineEdit* expression_ = nullptr;
    QComboBox* function_ = nullptr;
    std::vector<QLineEdit*> names_;
    std::vector<QLineEdit*> parameters_;
};

// "Categorical Variable Hints": one description per code character.
class THintsDB : public QDialog {
    Q_OBJECT

public:
    THintsDB(const std::string& codes, const std::string& hint, const QString& variable,
             QWidget* parent = nullptr);

    // Description k, 1..number of codes.
    QLineEdit* Description(int k) const;
    // The descriptions as a hint text.
    std::string Hint() const;

private:
    std::vector<QLineEdit*> descriptions_;
};

// "Category Worksheet": rows 1..wcount of a category attribute, each a variable name and its codes,
// and through "&Hints" the descriptions of the codes. OK stores them into the attribute.
class TCategoryWorksheetDB : public TRowDialog {
    Q_OBJECT

public:
    TCategoryWorksheetDB(TAttrib& attribute, QWidget* parent = nullptr);

    TDialogServices Services;

    // Row r, 1..wcount.
    QLineEdit* VariableName(int r) const;
    QLineEdit* Codes(int r) const;
    QPushButton* HintsButton() const { return hints_; }
    // The hint text row r has in the dialog.
    const std::string& Hint(int r) const { return rowHints_[static_cast<std::size_t>(r)]; }
    // "&Hints" on the current row; returns whether the hints were stored.
    bool EditHints();
    void accept() override;

protected:
    QWidget* FirstField(int row) const override;
    void RowChanged() override;

private:
    // The row's codes with their descriptions, one "code=description" line each.
    void ShowHintTip(int r);

    TAttrib& attribute_;
    std::vector<QLineEdit*> names_; // index 0 unused
    std::vector<QLineEdit*> codes_;
    std::vector<std::string> rowHints_;
    QPushButton* hints_ = nullptr;
};

// "Attribute Definition": attributes 1..rows of an entity type on pages of ten, each a name, a
// format, a number of variables and an alias; "&Worksheet" opens the worksheet of the current row.
// Works on copies of the definitions; OK stores them into the type.
class TAttributeDefinitionDB : public TRowDialog {
    Q_OBJECT

public:
    // The formats as the format lists show them, and their letters.
    static const QStringList& FormatNames();
    static constexpr const char* kFormatLetters = "RCIDXTS";

    TAttributeDefinitionDB(TEntityType& type, int rows, const QString& caption, QWidget* parent = nullptr);

    TDialogServices Services;

    int Rows() const { return static_cast<int>(names_.size()) - 1; }
    QTabWidget* Pages() const { return pages_; }
    // Row i, 1..rows.
    QLineEdit* Name(int i) const;
    QComboBox* Format(int i) const;
    QSpinBox* Variables(int i) const;
    QLineEdit* Alias(int i) const;
    QPushButton* WorksheetButton() const { return worksheet_; }
    // The definition row i is being edited on (the worksheet dialogs edit it).
    const TAttrib& Edited(int i) const { return edited_[static_cast<std::size_t>(i)]; }
    // "&Worksheet" on the current row: the real or category worksheet; an integer has none.
    void EditWorksheet();
    void accept() override;

protected:
    QWidget* FirstField(int row) const override;
    void RowChanged() override;
    void RevealRow(int row) override;

private:
    // The limits of a row's variables follow its format.
    void FormatChosen(int i);
    TAttributeRow RowOf(int i) const;

    TEntityType& type_;
    std::vector<TAttrib> edited_; // index 0 unused
    QTabWidget* pages_ = nullptr;
    std::vector<QLineEdit*> names_;
    std::vector<QComboBox*> formats_;
    std::vector<QSpinBox*> variables_;
    std::vector<QLineEdit*> aliases_;
    QPushButton* worksheet_ = nullptr;
};

// "Node Entity Definition" or "Link Entity Definition": types 1..10 of the network's node or link
// schema, each a name, a number of attributes and an alias; "&Attributes" (or a double click on a
// name) opens the Attribute Definition of the current row. Works on a copy of the schema; OK stores
// it into the network, whose elements follow it.
class TEntityDefinitionDB : public TRowDialog {
    Q_OBJECT

public:
    TEntityDefinitionDB(TNetwork& net, TSchemaKind kind, QWidget* parent = nullptr);

    TDialogServices Services;

    // Row t, 1..10.
    QLineEdit* Name(int t) const;
    QSpinBox* Count(int t) const;
    QLineEdit* Alias(int t) const;
    QPushButton* AttributesButton() const { return attributes_; }
    // "&Attributes" on the current row.
    void EditAttributes();
    // Whether OK changed the schema.
    bool Changed() const { return changed_; }
    void accept() override;

protected:
    QWidget* FirstField(int row) const override;
    void RowChanged() override;
    void DoubleClicked(QWidget* field, int row) override;

private:
    TNetwork& net_;
    TSchemaKind kind_;
    TEntityClass schema_; // the copy being edited
    bool changed_ = false;
    std::vector<QLineEdit*> names_; // index 0 unused
    std::vector<QSpinBox*> counts_;
    std::vector<QLineEdit*> aliases_;
    QPushButton* attributes_ = nullptr;
};

// What a definitions command did: whether OK closed its dialog and whether the schema changed.
struct TSchemaEditOutcome {
    bool accepted = false;
    bool changed = false;
};

// Schema, Definitions, Nodes... and Links...: the Entity Definition dialog on the network.
TSchemaEditOutcome DefineEntities(TNetwork& net, TSchemaKind kind, const TDialogServices& services,
                                  QWidget* parent);
// Schema, Definitions, System...: the Attribute Definition dialog on the 35 system attributes; OK
// keeps the leading named ones.
TSchemaEditOutcome DefineSystemAttributes(TNetwork& net, const TDialogServices& services, QWidget* parent);

} // namespace zan
