// The dialogs of the Calculate dialog that tie a calculate program to the network: "Lookup Table
// Parameters" (the twenty lookup tables over category codes), "Link Ends Parameters" and "Polygon
// Owner Parameters" (which attributes of related nodes fill parameters) and "Network Wide Variables"
// (names and values of V1..V35). Each works on a copy of the program's records and hands the edited
// copy out only after OK; after Cancel the accessors return the records it was given.
#pragma once

#include <QDialog>
#include <QString>

#include <array>
#include <string>
#include <vector>

#include "app/DialogServices.h"
#include "calc/CalcProgram.h"

class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace zan {

class TNetwork;
class TEntityClass;
struct TAttrib;

// The entries of a parameter list: "---" for none, then "P1".."P9" and "Pa".."Pz" for P1..P35.
QStringList ParameterListEntries();

// "Lookup Table Parameters": the table chosen by "Parameter Table:" is shown with its description,
// result parameter, class, entity type, attribute, code position (variable), otherwise value and
// rows 1..10 (Bottom code, Top code, value). Switching tables and OK first store the table shown; a
// field that is not a number keeps the dialog on that table.
class TLookupTablesDB : public QDialog {
    Q_OBJECT

public:
    using TTables = std::array<parameterrecord, kLookupTables + 1>;

    TLookupTablesDB(const TNetwork& net, const TTables& tables, QWidget* parent = nullptr);

    // The message boxes of the dialog.
    TDialogServices Services;

    // The tables as OK left them; the tables given to the constructor until then.
    const TTables& Tables() const { return Result_; }

    // The number (1..20) of the table shown.
    int Shown() const { return Shown_; }

    // Stores the fields into the copy of the table shown; false (with the bad fields red and a
    // message for each) when a value is not a number.
    bool StoreShown();

    void accept() override;

private:
    const TEntityClass& Schema(int entityclass) const;
    const TAttrib* ChosenAttribute() const;
    int NamedTypes(int entityclass) const;
    void ShowTable(int t);
    void FillEntities();
    void FillAttributes();
    void FillVariables();
    void FillRows(bool preset);
    void ClearRows();
    void ShowCodeTip(QComboBox* list);
    void ClassChanged();
    void EntityChanged();
    void AttributeChanged();
    void VariableChanged();
    void TableChosen(int t);

    const TNetwork& Net_;
    TTables Work_;
    TTables Result_;
    int Shown_ = 1;
    bool Filling_ = false;

    QSpinBox* Table_ = nullptr;
    QLineEdit* Description_ = nullptr;
    QComboBox* Parameter_ = nullptr;
    QComboBox* Class_ = nullptr;
    QComboBox* Entity_ = nullptr;
    QComboBox* Attribute_ = nullptr;
    QComboBox* Variable_ = nullptr;
    QLineEdit* Otherwise_ = nullptr;
    QComboBox* ApplyOtherwise_ = nullptr;
    std::array<QComboBox*, kLookupRows + 1> Bottom_{};
    std::array<QComboBox*, kLookupRows + 1> Top_{};
    std::array<QLineEdit*, kLookupRows + 1> Value_{};
};

// The common part of the two connection dialogs: a "Parameter Set:" number choosing one of ten
// records, two node- or link-type lists, and one or two ends each with a parameter list, an
// attribute list of the chosen node type and a lookup list of the chosen attribute's code
// positions. Every list holds a list position, 0 meaning "None" (or "---").
class TConnectionsDB : public QDialog {
    Q_OBJECT

public:
    using TRecords = std::array<connectionrecord, kConnections + 1>;

    // The records as OK left them; the records given to the constructor until then.
    const TRecords& Records() const { return Result_; }

    // The number (1..10) of the set shown.
    int Shown() const { return Shown_; }

    void accept() override;

protected:
    // polygonOwner: one end, whose node type is the second type list ("Owner:"); the first list then
    // holds node types ("Vertex:"). Otherwise the first list holds link types and the second node
    // types, with an A and a B end.
    TConnectionsDB(const TNetwork& net, const TRecords& records, bool polygonOwner, QWidget* parent);

private:
    int Ends() const { return PolygonOwner_ ? 1 : 2; }
    const TAttrib* ChosenAttribute(int end) const;
    void ShowSet(int k);
    void StoreShown();
    void FillAttributes();
    void FillLookup(int end);
    void NodeTypeChanged();
    void AttributeChanged(int end);
    void SetChosen(int k);

    const TNetwork& Net_;
    bool PolygonOwner_ = false;
    TRecords Work_;
    TRecords Result_;
    int Shown_ = 1;
    bool Filling_ = false;

    QSpinBox* Set_ = nullptr;
    QComboBox* FirstType_ = nullptr;
    QComboBox* NodeType_ = nullptr;
    std::array<QComboBox*, 2> Parameter_{};
    std::array<QComboBox*, 2> Attribute_{};
    std::array<QComboBox*, 2> Lookup_{};
};

// "Link Ends Parameters": "Link Type:", "Node Type:" and the groups "A End Parameter" and "B End
// Parameter".
class TLinkEndsDB : public TConnectionsDB {
    Q_OBJECT

public:
    TLinkEndsDB(const TNetwork& net, const TRecords& records, QWidget* parent = nullptr);
};

// "Polygon Owner Parameters": "Vertex:", "Owner:" and the group "Owner Node
// Attribute/Variable/Parameter" (the A entries of each record).
class TPolygonOwnerDB : public TConnectionsDB {
    Q_OBJECT

public:
    TPolygonOwnerDB(const TNetwork& net, const TRecords& records, QWidget* parent = nullptr);
};

// "Network Wide Variables": V1..V35 in four groups, each row a selector showing the variable's name
// and a field with its value; "Edit Description:" renames the selected variable. OK accepts only
// when every value field holds a number.
class TVariablesDB : public QDialog {
    Q_OBJECT

public:
    using TValues = std::array<double, kProgramVariables + 2>;
    using TNames = std::array<std::string, kProgramVariables + 1>;

    TVariablesDB(const TValues& values, const TNames& names, QWidget* parent = nullptr);

    // The message boxes and the memo window.
    TDialogServices Services;

    // V0..V36 and the names of V1..V35 as OK left them (entries not shown unchanged); the arrays
    // given to the constructor until then.
    const TValues& Values() const { return ResultValues_; }
    const TNames& Names() const { return ResultNames_; }

    // The selector and the value field of variable i (1..35).
    QRadioButton* Selector(int i) const;
    QLineEdit* Field(int i) const;
    // The variable whose name "Edit Description:" shows (1..35).
    int Selected() const { return Selected_; }
    void SelectRow(int i);

    // "&Zero" and "Memo".
    void ZeroAction();
    void MemoAction();

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void DescriptionEdited(const QString& text);

    TValues ResultValues_;
    TNames ResultNames_;
    TNames Names_;
    int Selected_ = 1;
    QLineEdit* Description_ = nullptr;
    std::array<QRadioButton*, kProgramVariables + 1> Selectors_{};
    std::array<QLineEdit*, kProgramVariables + 1> Fields_{};
};

} // namespace zan
