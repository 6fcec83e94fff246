/*
 * Builds three calculation dialogs on Qt widgets: Lookup Table Parameters, the Link Ends and
 * Polygon Owner dialogs sharing TConnectionsDB, and Network Wide Variables. The first two edit a
 * working copy (Work_) one record at a time. Before another record is shown, the shown record's
 * fields are stored back into it, and OK copies the whole working copy into Result_. Their lists
 * cascade: class, entity type, attribute, code position, code rows. The Filling_ flag makes the
 * change handlers return while a refill or a programmatic selection is under way, so a list change
 * never clears a record being shown.
 */
#include "app/CalcDialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

#include "app/NumberEntry.h"
#include "calc/NumberText.h"
#include "model/Network.h"
#include "model/Text.h"
#include "render/TextCodec.h"
#include "schema/AttributeValues.h"
#include "schema/EntityClass.h"

namespace zan {

namespace {

// A category code has at most eight characters, so at most eight code positions can be looked up.
constexpr int kMaxCodePositions = 8;
// Node and link types 1..10; the system has its single type 1.
constexpr int kLastType = kEntityTypes - 1;
// The variables of each group of the Network Wide Variables dialog.
constexpr int kVariablesPerGroup = 10;

QString Latin(const char* text) {
    return QString::fromLatin1(text);
}

// Builds object names such as "Bottom3" from a prefix and a number.
QString Numbered(const char* prefix, int n) {
    return Latin(prefix) + QString::number(n);
}

// The position a list shows for a stored value: the value itself when the list has it, else 0.
int InList(std::int32_t value, const QComboBox* list) {
    // Guards stored values against a list that has shrunk. For example, value 5 in a list of four
    // entries, or value -1, shows position 0, which is "None", "---" or "No" in these lists.
    return value >= 0 && value < list->count() ? static_cast<int>(value) : 0;
}

// The chosen position of a list, 0 when nothing is chosen.
std::int32_t Chosen(const QComboBox* list) {
    // currentIndex is -1 for an empty or cleared list, and this turns it into 0.
    return std::max(list->currentIndex(), 0);
}

// The clear and addItems calls emit currentIndexChanged, so callers set Filling_ first to keep the
// handlers from cascading.
void Refill(QComboBox* list, const QStringList& entries, bool enabled) {
    list->clear();
    list->addItems(entries);
    list->setCurrentIndex(0);
    list->setEnabled(enabled);
}

QComboBox* NewList(const QString& name, QWidget* parent) {
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Twelve characters of minimum content keep the lists from resizing as their entries change.
    list->setMinimumContentsLength(12);
    return list;
}

// Types 1..n of a node or link schema, n being the last of the types named from type 1 on without
// a gap, so that a list position is the type's number.
int LeadingNamedTypes(const TEntityClass& schema) {
    // For example, with types 1 and 2 named, type 3 empty and type 4 named, this returns 2, so
    // type 4 cannot be chosen. The count never passes kLastType.
    int n = 0;
    while (n < kLastType && !schema.TypeOf(n + 1).ename.empty())
        ++n;
    return n;
}

// "None" and the names of types 1..n.
QStringList TypeEntries(const TEntityClass& schema, int n) {
    // Entry 0 is "None", so list position t is type t.
    QStringList entries{Latin("None")};
    for (int t = 1; t <= n; ++t)
        entries << ToQString(schema.TypeOf(t).ename);
    return entries;
}

int AttributeCount(const TEntityType& type) {
    // Keeps an out-of-range atcount from indexing past the attributes; a negative count gives no
    // attributes.
    return std::clamp(type.atcount, 0, kMaxAttributes);
}

// "None" and the names of a type's attributes 1..atcount.
QStringList AttributeEntries(const TEntityType& type) {
    QStringList entries{Latin("None")};
    for (int i = 1; i <= AttributeCount(type); ++i) {
        const TAttrib* a = type.Attribute(i);
        // A missing attribute still takes an empty entry, so that list position i stays attribute
        // i.
        entries << (a != nullptr ? ToQString(a->atname) : QString());
    }
    return entries;
}

bool IsCategory(const TAttrib* a) {
    return a != nullptr && a->aformat == 'C';
}

// The code positions of an attribute that can be looked up: those of a category attribute's
// worksheet rows 1..wcount, at most eight; none for any other attribute or without a worksheet.
int CodePositions(const TAttrib* a) {
    if (!IsCategory(a) || a->WorkSheet == nullptr)
        return 0;
    // The bound also keeps WorkDef[v] within the worksheet rows. For example, wcount 12 gives at
    // most 8, and a negative wcount gives 0.
    return std::clamp(a->wcount, 0, std::min(kMaxCodePositions, kWorkRows - 1));
}

// "None" and the names of the code positions.
QStringList PositionEntries(const TAttrib* a) {
    QStringList entries{Latin("None")};
    for (int v = 1; v <= CodePositions(a); ++v)
        entries << ToQString(a->WorkSheet->WorkDef[static_cast<std::size_t>(v)].wname);
    return entries;
}

// A selector's caption shows an ampersand as itself, not as a shortcut mark.
QString PlainCaption(const std::string& text) {
    QString caption = ToQString(text);
    // For example, "R&D" becomes "R&&D", which the radio button shows as "R&D" instead of
    // underlining D.
    caption.replace(QLatin1Char('&'), Latin("&&"));
    return caption;
}

QString NumberText(double value) {
    return ToQString(FormatReal(value));
}

// OK (the default button) and Cancel at the right end of a button row.
void AddOkCancelRow(QDialog& dialog, QHBoxLayout& row) {
    // The stretch pushes OK and Cancel to the right end of the row.
    row.addStretch(1);
    QPushButton* ok = AddDialogButton(row, Latin("OK"), "OK");
    ok->setDefault(true);
    // accept is virtual, so the connection runs each dialog's own accept override with its checks,
    // not the plain QDialog one.
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QPushButton* cancel = AddDialogButton(row, Latin("Cancel"), "Cancel");
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
}

} // namespace

QStringList ParameterListEntries() {
    // Position 0 ("---") is no parameter, and position p is parameter p, shown as "P" and its
    // block symbol.
    QStringList entries{Latin("---")};
    for (int p = 1; p <= kProgramParameters; ++p)
        entries << QLatin1Char('P') + QChar::fromLatin1(BlockSymbol(p));
    return entries;
}

// ---- Lookup Table Parameters ----

TLookupTablesDB::TLookupTablesDB(const TNetwork& net, const TTables& tables, QWidget* parent)
    : QDialog(parent), Services(DefaultDialogServices(this)), Net_(net), Work_(tables), Result_(tables) {
    setWindowTitle(Latin("Lookup Table Parameters"));
    auto* outer = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    outer->addLayout(columns);

    auto* form = new QFormLayout;
    columns->addLayout(form);
    Table_ = new QSpinBox(this);
    Table_->setObjectName(Latin("Table"));
    Table_->setRange(1, kLookupTables);
    // Without keyboard tracking, valueChanged comes only when the entry is committed, so typing
    // "10" does not first switch to table 1.
    Table_->setKeyboardTracking(false);
    form->addRow(Latin("Parameter Table:"), Table_);
    Description_ = new QLineEdit(this);
    Description_->setObjectName(Latin("Description"));
    Description_->setMaxLength(kLookupNameLength);
    form->addRow(Latin("Description:"), Description_);
    Parameter_ = NewList(Latin("Parameter"), this);
    Parameter_->addItems(ParameterListEntries());
    form->addRow(Latin("Parameter:"), Parameter_);
    Class_ = NewList(Latin("Class"), this);
    Class_->addItems({Latin("Node"), Latin("Link"), Latin("System")});
    form->addRow(Latin("Class"), Class_);
    Entity_ = NewList(Latin("Entity"), this);
    form->addRow(Latin("Entity:"), Entity_);
    Attribute_ = NewList(Latin("Attribute"), this);
    form->addRow(Latin("Attribute:"), Attribute_);
    Variable_ = NewList(Latin("Variable"), this);
    form->addRow(Latin("Variable:"), Variable_);
    Otherwise_ = new QLineEdit(this);
    Otherwise_->setObjectName(Latin("Otherwise"));
    form->addRow(Latin("Otherwise:"), Otherwise_);
    ApplyOtherwise_ = NewList(Latin("ApplyOtherwise"), this);
    ApplyOtherwise_->addItems({Latin("No"), Latin("Yes")});
    ApplyOtherwise_->setCurrentIndex(0);
    form->addRow(Latin("Apply Otherwise"), ApplyOtherwise_);

    auto* rows = new QGroupBox(Latin("Codes"), this);
    rows->setObjectName(Latin("Rows"));
    auto* grid = new QGridLayout(rows);
    grid->addWidget(new QLabel(Latin("Bottom"), rows), 0, 1);
    grid->addWidget(new QLabel(Latin("Top"), rows), 0, 2);
    grid->addWidget(new QLabel(Latin("Value"), rows), 0, 3);
    // Rows are numbered 1..kLookupRows in both the grid and the arrays. Value 0 of the record is
    // the Otherwise value, not a row.
    for (int r = 1; r <= kLookupRows; ++r) {
        const auto at = static_cast<std::size_t>(r);
        grid->addWidget(new QLabel(QString::number(r), rows), r, 0);
        Bottom_[at] = new QComboBox(rows);
        Bottom_[at]->setObjectName(Numbered("Bottom", r));
        Top_[at] = new QComboBox(rows);
        Top_[at]->setObjectName(Numbered("Top", r));
        Value_[at] = new QLineEdit(rows);
        Value_[at]->setObjectName(Numbered("Value", r));
        // Limits the value field to about eighteen digit widths.
        Value_[at]->setMaximumWidth(Value_[at]->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 18);
        grid->addWidget(Bottom_[at], r, 1);
        grid->addWidget(Top_[at], r, 2);
        grid->addWidget(Value_[at], r, 3);
        for (QComboBox* list : {Bottom_[at], Top_[at]}) {
            list->setMinimumContentsLength(2);
            // The tooltip follows the code chosen in either list of the row.
            connect(list, &QComboBox::currentIndexChanged, this, [this, list] { ShowCodeTip(list); });
        }
    }
    columns->addWidget(rows);

    auto* buttons = new QHBoxLayout;
    AddOkCancelRow(*this, *buttons);
    outer->addLayout(buttons);

    // Signals are connected only after every widget exists, and ShowTable(1) then fills the first
    // table with Filling_ set.
    connect(Table_, &QSpinBox::valueChanged, this, [this](int t) { TableChosen(t); });
    connect(Class_, &QComboBox::currentIndexChanged, this, [this] { ClassChanged(); });
    connect(Entity_, &QComboBox::currentIndexChanged, this, [this] { EntityChanged(); });
    connect(Attribute_, &QComboBox::currentIndexChanged, this, [this] { AttributeChanged(); });
    connect(Variable_, &QComboBox::currentIndexChanged, this, [this] { VariableChanged(); });
    ShowTable(1);
}

const TEntityClass& TLookupTablesDB::Schema(int entityclass) const {
    // Any class value other than link or system, including one out of range, uses the node schema.
    switch (entityclass) {
    case kCalcLink:
        return Net_.LinkDef;
    case kCalcSystem:
        return Net_.SystemDef;
    default:
        return Net_.NodeDef;
    }
}

int TLookupTablesDB::NamedTypes(int entityclass) const {
    // The system class always offers its single type 1, named or not. Nodes and links offer only
    // their leading named types.
    return entityclass == kCalcSystem ? 1 : LeadingNamedTypes(Schema(entityclass));
}

const TAttrib* TLookupTablesDB::ChosenAttribute() const {
    const int entity = Chosen(Entity_);
    const int attribute = Chosen(Attribute_);
    // Null when no type or no attribute is chosen. A position past the type's attribute count
    // gives null too.
    if (entity < 1 || attribute < 1)
        return nullptr;
    const TEntityType& type = Schema(Chosen(Class_)).TypeOf(entity);
    return attribute <= AttributeCount(type) ? type.Attribute(attribute) : nullptr;
}

void TLookupTablesDB::FillEntities() {
    const int entityclass = Chosen(Class_);
    // The entity list is always enabled; its "None" entry stands for no type.
    Refill(Entity_, TypeEntries(Schema(entityclass), NamedTypes(entityclass)), true);
}

void TLookupTablesDB::FillAttributes() {
    const int entity = Chosen(Entity_);
    // Without a type the attribute list holds only "None" and is disabled.
    if (entity < 1) {
        Refill(Attribute_, {Latin("None")}, false);
        return;
    }
    Refill(Attribute_, AttributeEntries(Schema(Chosen(Class_)).TypeOf(entity)), true);
}

void TLookupTablesDB::FillVariables() {
    const TAttrib* a = ChosenAttribute();
    // Only a category attribute enables the variable list. Without a worksheet it holds just
    // "None".
    Refill(Variable_, PositionEntries(a), IsCategory(a));
}

void TLookupTablesDB::ClearRows() {
    for (int r = 1; r <= kLookupRows; ++r) {
        const auto at = static_cast<std::size_t>(r);
        for (QComboBox* list : {Bottom_[at], Top_[at]}) {
            list->clear();
            list->setToolTip(QString());
            list->setEnabled(false);
        }
        // Cleared rows show 0, lose any error colour and are disabled, so they cannot be edited
        // without a code position.
        Value_[at]->setText(Latin("0"));
        SetFieldTextColor(Value_[at], Qt::black);
        Value_[at]->setEnabled(false);
    }
}

// The code lists of the chosen variable: a blank, the variable's codes in order, and "?". Each entry
// carries its code character. With `preset` every row starts at Bottom "?" and Top blank (a row
// that matches nothing until its Top is set); otherwise the rows show the stored codes.
void TLookupTablesDB::FillRows(bool preset) {
    const int v = Chosen(Variable_);
    const TAttrib* a = ChosenAttribute();
    // A position past the attribute's code positions, such as one left from a changed schema,
    // shows empty disabled rows.
    if (v < 1 || v > CodePositions(a)) {
        ClearRows();
        return;
    }
    const std::string& subset = a->WorkSheet->WorkDef[static_cast<std::size_t>(v)].subset;
    // `last` is the position of "?", after the blank at 0 and the codes at 1..n. With subset "ABC"
    // the entries are blank, A, B, C, "?" and last is 4. entryOf('B') is 2, and entryOf('Z') is 0.
    // A '?' that is itself in the subset is found at its own position.
    const int last = static_cast<int>(subset.size()) + 1;
    auto entryOf = [&](char code) {
        if (code == ' ')
            return 0;
        const std::size_t at = subset.find(code);
        if (at != std::string::npos)
            return static_cast<int>(at) + 1;
        return code == '?' ? last : 0;
    };
    const parameterrecord& q = Work_[static_cast<std::size_t>(Shown_)];
    for (int r = 1; r <= kLookupRows; ++r) {
        const auto at = static_cast<std::size_t>(r);
        for (QComboBox* list : {Bottom_[at], Top_[at]}) {
            // Blocks ShowCodeTip during the clear and the adds. The tips are set once the current
            // entries are chosen.
            const QSignalBlocker quiet(list);
            list->clear();
            list->addItem(QString(), int(' '));
            for (const char c : subset)
                list->addItem(ToQString(std::string(1, c)), int(static_cast<unsigned char>(c)));
            list->addItem(Latin("?"), int('?'));
            list->setEnabled(true);
        }
        // With preset, every row is Bottom "?" and Top blank; otherwise the stored characters are
        // mapped to their positions.
        Bottom_[at]->setCurrentIndex(preset ? last : entryOf(q.bcode[at]));
        Top_[at]->setCurrentIndex(preset ? 0 : entryOf(q.tcode[at]));
        ShowCodeTip(Bottom_[at]);
        ShowCodeTip(Top_[at]);
        Value_[at]->setEnabled(true);
    }
}

void TLookupTablesDB::ShowCodeTip(QComboBox* list) {
    const int v = Chosen(Variable_);
    const TAttrib* a = ChosenAttribute();
    const int entry = list->currentIndex();
    QString tip;
    if (v >= 1 && v <= CodePositions(a)) {
        const TWorkDef& row = a->WorkSheet->WorkDef[static_cast<std::size_t>(v)];
        // Only real codes get a hint, the entry-th item of the row's hint. The blank and "?"
        // entries get no tooltip.
        if (entry >= 1 && entry <= static_cast<int>(row.subset.size()))
            tip = ToQString(GetHintItem(row.hint, entry));
    }
    list->setToolTip(tip);
}

// Shows table t. References to a type, attribute or code position the schema no longer has show as
// "None"; the table itself keeps them until it is stored.
void TLookupTablesDB::ShowTable(int t) {
    // Filling_ keeps ClassChanged and the other handlers from clearing the record while its stored
    // positions are shown.
    Filling_ = true;
    Shown_ = t;
    {
        // Blocked so that setting the spin box does not call TableChosen again.
        const QSignalBlocker quiet(Table_);
        Table_->setValue(t);
    }
    const parameterrecord& q = Work_[static_cast<std::size_t>(t)];
    Description_->setText(ToQString(CutText(q.name, kLookupNameLength)));
    Parameter_->setCurrentIndex(InList(q.px, Parameter_));
    Class_->setCurrentIndex(InList(q.entityclass, Class_));
    Otherwise_->setText(NumberText(q.value[0]));
    SetFieldTextColor(Otherwise_, Qt::black);
    // Only defaultt 1 shows "Yes"; any other value shows "No".
    ApplyOtherwise_->setCurrentIndex(q.defaultt == 1 ? 1 : 0);

    FillEntities();
    // Entity 0 or below shows "None", and a type past the leading named ones also falls back to
    // "None" through InList.
    Entity_->setCurrentIndex(q.entity >= 1 ? InList(q.entity, Entity_) : 0);
    FillAttributes();
    Attribute_->setCurrentIndex(InList(q.attribute, Attribute_));
    FillVariables();
    Variable_->setCurrentIndex(InList(q.position, Variable_));
    for (int r = 1; r <= kLookupRows; ++r) {
        const auto at = static_cast<std::size_t>(r);
        Value_[at]->setText(NumberText(q.value[at]));
        SetFieldTextColor(Value_[at], Qt::black);
    }
    // Rows are filled last, after the variable list, because FillRows reads the chosen variable
    // and attribute.
    FillRows(false);
    Filling_ = false;
}

// A new class: the table's class is set and its entity type, attribute and code position are
// cleared; the typed description and values stay in their fields.
void TLookupTablesDB::ClassChanged() {
    if (Filling_)
        return;
    // The working record is changed at once, before OK; Cancel still discards it with the rest of
    // Work_.
    parameterrecord& q = Work_[static_cast<std::size_t>(Shown_)];
    q.entityclass = Chosen(Class_);
    q.entity = 0;
    q.attribute = 0;
    q.position = 0;
    Filling_ = true;
    FillEntities();
    FillAttributes();
    FillVariables();
    ClearRows();
    Filling_ = false;
}

void TLookupTablesDB::EntityChanged() {
    if (Filling_)
        return;
    Filling_ = true;
    FillAttributes();
    FillVariables();
    ClearRows();
    Filling_ = false;
}

void TLookupTablesDB::AttributeChanged() {
    if (Filling_)
        return;
    Filling_ = true;
    FillVariables();
    ClearRows();
    Filling_ = false;
}

void TLookupTablesDB::VariableChanged() {
    if (Filling_)
        return;
    Filling_ = true;
    // A newly chosen code position gets the preset rows, not codes stored for another position.
    FillRows(true);
    Filling_ = false;
}

void TLookupTablesDB::TableChosen(int t) {
    // The t == Shown_ test also ignores the spin box being set back to the shown table.
    if (Filling_ || t == Shown_)
        return;
    // Only a record whose numbers all read moves on to table t. Otherwise the spin box is quietly
    // set back, and the same table stays shown.
    if (StoreShown()) {
        ShowTable(t);
        return;
    }
    const QSignalBlocker quiet(Table_);
    Table_->setValue(Shown_);
}

bool TLookupTablesDB::StoreShown() {
    parameterrecord& q = Work_[static_cast<std::size_t>(Shown_)];
    // The list positions and description are written even when a number then fails to read. The
    // loop goes on past a bad field, so every value field is read.
    q.name = std::string(CutText(FromQString(Description_->text()), kLookupNameLength));
    q.px = Chosen(Parameter_);
    q.entityclass = Chosen(Class_);
    q.entity = Chosen(Entity_);
    q.attribute = Chosen(Attribute_);
    q.position = Chosen(Variable_);
    q.defaultt = Chosen(ApplyOtherwise_);

    // The code character an entry carries; a blank when nothing is chosen.
    auto codeOf = [](const QComboBox* list) {
        // Each entry's data is its code character; with nothing chosen the code is a blank.
        return list->currentIndex() >= 0 ? static_cast<char>(list->currentData().toInt()) : ' ';
    };
    const QString caption = Latin("Codes");
    const QString message = Latin("Error in input.");
    bool stored = ReadNumber(Otherwise_, q.value[0], &Net_, Services, caption, message);
    for (int r = 1; r <= kLookupRows; ++r) {
        const auto at = static_cast<std::size_t>(r);
        if (q.position == 0) {
            // Without a code position a row can never match: it is kept empty.
            q.value[at] = 0;
            q.bcode[at] = ' ';
            q.tcode[at] = ' ';
            continue;
        }
        if (!ReadNumber(Value_[at], q.value[at], &Net_, Services, caption, message))
            stored = false;
        q.bcode[at] = codeOf(Bottom_[at]);
        q.tcode[at] = codeOf(Top_[at]);
    }
    return stored;
}

void TLookupTablesDB::accept() {
    if (!StoreShown())
        return;
    // Copies all tables, including ones stored earlier by switching, and only after the shown
    // table has read without error.
    Result_ = Work_;
    QDialog::accept();
}

// ---- Link Ends and Polygon Owner Parameters ----

TConnectionsDB::TConnectionsDB(const TNetwork& net, const TRecords& records, bool polygonOwner,
                               QWidget* parent)
    : QDialog(parent), Net_(net), PolygonOwner_(polygonOwner), Work_(records), Result_(records) {
    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    outer->addLayout(form);
    Set_ = new QSpinBox(this);
    Set_->setObjectName(Latin("ParameterSet"));
    Set_->setRange(1, kConnections);
    Set_->setKeyboardTracking(false);
    form->addRow(Latin("Parameter Set:"), Set_);
    // The polygonOwner flag changes only captions, object names and the first list's schema here.
    FirstType_ = NewList(Latin(polygonOwner ? "Vertex" : "LinkType"), this);
    form->addRow(Latin(polygonOwner ? "Vertex:" : "Link Type:"), FirstType_);
    NodeType_ = NewList(Latin(polygonOwner ? "Owner" : "NodeType"), this);
    form->addRow(Latin(polygonOwner ? "Owner:" : "Node Type:"), NodeType_);

    auto* ends = new QHBoxLayout;
    outer->addLayout(ends);
    const char* const captions[2] = {
        polygonOwner ? "Owner Node Attribute/Variable/Parameter" : "A End Parameter", "B End Parameter"};
    const char* const suffix[2] = {"A", "B"};
    // captions and suffix have two entries, so Ends() must not exceed 2.
    for (int e = 0; e < Ends(); ++e) {
        const auto at = static_cast<std::size_t>(e);
        auto* group = new QGroupBox(Latin(captions[e]), this);
        group->setObjectName(Latin("End") + Latin(suffix[e]));
        auto* fields = new QFormLayout(group);
        Parameter_[at] = NewList(Latin("Parameter") + Latin(suffix[e]), group);
        Parameter_[at]->addItems(ParameterListEntries());
        fields->addRow(Latin("Parameter:"), Parameter_[at]);
        Attribute_[at] = NewList(Latin("Attribute") + Latin(suffix[e]), group);
        fields->addRow(Latin("Attribute:"), Attribute_[at]);
        Lookup_[at] = NewList(Latin("Lookup") + Latin(suffix[e]), group);
        fields->addRow(Latin("Lookup:"), Lookup_[at]);
        ends->addWidget(group);
        // e is captured by value, so each end's attribute list refreshes only its own lookup list.
        connect(Attribute_[at], &QComboBox::currentIndexChanged, this, [this, e] { AttributeChanged(e); });
    }

    auto* buttons = new QHBoxLayout;
    AddOkCancelRow(*this, *buttons);
    outer->addLayout(buttons);

    // The first list offers node types as vertices for a polygon owner, and link types otherwise.
    const TEntityClass& firstSchema = polygonOwner ? net.NodeDef : net.LinkDef;
    FirstType_->addItems(TypeEntries(firstSchema, LeadingNamedTypes(firstSchema)));
    NodeType_->addItems(TypeEntries(net.NodeDef, LeadingNamedTypes(net.NodeDef)));
    connect(Set_, &QSpinBox::valueChanged, this, [this](int k) { SetChosen(k); });
    connect(NodeType_, &QComboBox::currentIndexChanged, this, [this] { NodeTypeChanged(); });
    ShowSet(1);
}

const TAttrib* TConnectionsDB::ChosenAttribute(int end) const {
    // Both ends look up their attribute in the one chosen node type.
    const int type = Chosen(NodeType_);
    const int attribute = Chosen(Attribute_[static_cast<std::size_t>(end)]);
    if (type < 1 || attribute < 1)
        return nullptr;
    const TEntityType& nodeType = Net_.NodeDef.TypeOf(type);
    return attribute <= AttributeCount(nodeType) ? nodeType.Attribute(attribute) : nullptr;
}

void TConnectionsDB::FillAttributes() {
    // Every end gets the same attribute entries. They are disabled, with only "None", until a node
    // type is chosen.
    const int type = Chosen(NodeType_);
    const QStringList entries =
        type >= 1 ? AttributeEntries(Net_.NodeDef.TypeOf(type)) : QStringList{Latin("None")};
    for (int e = 0; e < Ends(); ++e)
        Refill(Attribute_[static_cast<std::size_t>(e)], entries, type >= 1);
}

void TConnectionsDB::FillLookup(int end) {
    const TAttrib* a = ChosenAttribute(end);
    Refill(Lookup_[static_cast<std::size_t>(end)], PositionEntries(a), IsCategory(a));
}

void TConnectionsDB::ShowSet(int k) {
    Filling_ = true;
    Shown_ = k;
    {
        const QSignalBlocker quiet(Set_);
        Set_->setValue(k);
    }
    const connectionrecord& c = Work_[static_cast<std::size_t>(k)];
    FirstType_->setCurrentIndex(InList(c.alink, FirstType_));
    NodeType_->setCurrentIndex(InList(c.anode, NodeType_));
    // Attributes are filled before their positions are set, and each lookup list after its
    // attribute. The lookup entries depend on the attribute chosen.
    FillAttributes();
    for (int e = 0; e < Ends(); ++e) {
        const auto at = static_cast<std::size_t>(e);
        Parameter_[at]->setCurrentIndex(InList(c.px[at], Parameter_[at]));
        Attribute_[at]->setCurrentIndex(InList(c.attribute[at], Attribute_[at]));
        FillLookup(e);
        Lookup_[at]->setCurrentIndex(InList(c.lookup[at], Lookup_[at]));
    }
    Filling_ = false;
}

// Every list position goes into the record shown; a polygon-owner record keeps its B entries.
void TConnectionsDB::StoreShown() {
    // No field is checked here, so switching sets and OK always succeed.
    connectionrecord& c = Work_[static_cast<std::size_t>(Shown_)];
    c.alink = Chosen(FirstType_);
    c.anode = Chosen(NodeType_);
    for (int e = 0; e < Ends(); ++e) {
        const auto at = static_cast<std::size_t>(e);
        c.px[at] = Chosen(Parameter_[at]);
        c.attribute[at] = Chosen(Attribute_[at]);
        c.lookup[at] = Chosen(Lookup_[at]);
    }
}

// A new node type resets the attributes and lookups of every end to "None".
void TConnectionsDB::NodeTypeChanged() {
    if (Filling_)
        return;
    Filling_ = true;
    FillAttributes();
    for (int e = 0; e < Ends(); ++e)
        FillLookup(e);
    Filling_ = false;
}

void TConnectionsDB::AttributeChanged(int end) {
    if (Filling_)
        return;
    Filling_ = true;
    FillLookup(end);
    Filling_ = false;
}

void TConnectionsDB::SetChosen(int k) {
    if (Filling_ || k == Shown_)
        return;
    StoreShown();
    ShowSet(k);
}

void TConnectionsDB::accept() {
    StoreShown();
    Result_ = Work_;
    QDialog::accept();
}

TLinkEndsDB::TLinkEndsDB(const TNetwork& net, const TRecords& records, QWidget* parent)
    : TConnectionsDB(net, records, false, parent) {
    setWindowTitle(Latin("Link Ends Parameters"));
}

TPolygonOwnerDB::TPolygonOwnerDB(const TNetwork& net, const TRecords& records, QWidget* parent)
    : TConnectionsDB(net, records, true, parent) {
    setWindowTitle(Latin("Polygon Owner Parameters"));
}

// ---- Network Wide Variables ----

TVariablesDB::TVariablesDB(const TValues& values, const TNames& names, QWidget* parent)
    : QDialog(parent), Services(DefaultDialogServices(this)), ResultValues_(values), ResultNames_(names),
      Names_(names) {
    setWindowTitle(Latin("Network Wide Variables"));
    auto* outer = new QVBoxLayout(this);
    auto* groups = new QHBoxLayout;
    outer->addLayout(groups);
    auto* selectors = new QButtonGroup(this);
    // Four groups of ten rows. i runs on across groups and stops at kProgramVariables, so the last
    // group may be shorter.
    const char* const captions[] = {"V1-Va", "Vb-Vk", "Vl-Vu", "Vv-Vz"};
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    int i = 1;
    for (const char* caption : captions) {
        auto* group = new QGroupBox(Latin(caption), this);
        group->setObjectName(Latin(caption));
        auto* grid = new QGridLayout(group);
        grid->setVerticalSpacing(2);
        for (int row = 0; row < kVariablesPerGroup && i <= kProgramVariables; ++row, ++i) {
            const auto at = static_cast<std::size_t>(i);
            auto* symbol = new QLabel(QLatin1Char('V') + QChar::fromLatin1(BlockSymbol(i)), group);
            auto* selector = new QRadioButton(PlainCaption(Names_[at]), group);
            selector->setObjectName(Numbered("Selector", i));
            selector->setToolTip(ToQString(Names_[at]));
            selector->setFixedWidth(digit * 11);
            // The button id is the variable number.
            selectors->addButton(selector, i);
            auto* field = new QLineEdit(NumberText(values[at]), group);
            field->setObjectName(Numbered("Value", i));
            field->setFixedWidth(digit * 10);
            // eventFilter reads this property to find which row a focused field belongs to.
            field->setProperty("variable", i);
            field->installEventFilter(this);
            // The symbol's mnemonic moves focus to the value field, which in turn selects its row.
            symbol->setBuddy(field);
            grid->addWidget(symbol, row, 0);
            grid->addWidget(selector, row, 1);
            grid->addWidget(field, row, 2);
            // Only the turning-on signal selects. The row being unchecked emits false and is
            // ignored.
            connect(selector, &QRadioButton::toggled, this, [this, i](bool on) {
                if (on)
                    SelectRow(i);
            });
            Selectors_[at] = selector;
            Fields_[at] = field;
        }
        // The stretch row keeps a shorter group's rows at the top.
        grid->setRowStretch(kVariablesPerGroup, 1);
        groups->addWidget(group);
    }

    auto* description = new QHBoxLayout;
    auto* label = new QLabel(Latin("Edit Description:"), this);
    Description_ = new QLineEdit(this);
    Description_->setObjectName(Latin("Description"));
    Description_->setMaxLength(kVariableNameLength);
    label->setBuddy(Description_);
    description->addWidget(label);
    description->addWidget(Description_, 1);
    outer->addLayout(description);
    // textEdited fires only on user edits, not on SelectRow's setText, so selecting a row never
    // renames it.
    connect(Description_, &QLineEdit::textEdited, this,
            [this](const QString& text) { DescriptionEdited(text); });
    connect(Description_, &QLineEdit::editingFinished, this,
            [this] { DescriptionEdited(Description_->text()); });

    auto* buttons = new QHBoxLayout;
    QPushButton* zero = AddDialogButton(*buttons, Latin("&Zero"), "Zero");
    QPushButton* memo = AddDialogButton(*buttons, Latin("Memo"), "Memo");
    connect(zero, &QPushButton::clicked, this, [this] { ZeroAction(); });
    connect(memo, &QPushButton::clicked, this, [this] { MemoAction(); });
    AddOkCancelRow(*this, *buttons);
    outer->addLayout(buttons);
    SelectRow(1);
}

QRadioButton* TVariablesDB::Selector(int i) const {
    return i >= 1 && i <= kProgramVariables ? Selectors_[static_cast<std::size_t>(i)] : nullptr;
}

QLineEdit* TVariablesDB::Field(int i) const {
    return i >= 1 && i <= kProgramVariables ? Fields_[static_cast<std::size_t>(i)] : nullptr;
}

void TVariablesDB::SelectRow(int i) {
    QRadioButton* selector = Selector(i);
    if (selector == nullptr)
        return;
    // Selected_ is set before setChecked. The toggled signal then re-enters SelectRow, finds the
    // button checked and goes no further.
    Selected_ = i;
    if (!selector->isChecked())
        selector->setChecked(true);
    Description_->setText(ToQString(Names_[static_cast<std::size_t>(i)]));
}

// The description is the selected variable's name as soon as it is typed.
void TVariablesDB::DescriptionEdited(const QString& text) {
    // Relies on Selected_ being valid; the constructor's SelectRow(1) sets it before any edit can
    // arrive.
    const auto at = static_cast<std::size_t>(Selected_);
    Names_[at] = FromQString(text);
    Selectors_[at]->setText(PlainCaption(Names_[at]));
    Selectors_[at]->setToolTip(text);
}

bool TVariablesDB::eventFilter(QObject* watched, QEvent* event) {
    // Focus in a value field selects its row. Other watched objects lack the property, so numbered
    // stays false.
    if (event->type() == QEvent::FocusIn) {
        bool numbered = false;
        const int i = watched->property("variable").toInt(&numbered);
        if (numbered && i != Selected_)
            SelectRow(i);
    }
    // The event is passed on, so the field still takes focus.
    return QDialog::eventFilter(watched, event);
}

void TVariablesDB::ZeroAction() {
    for (int i = 1; i <= kProgramVariables; ++i)
        Field(i)->setText(Latin("0."));
}

// A text window with each named variable's name, a tab and its value field's text.
void TVariablesDB::MemoAction() {
    QString text;
    for (int i = 1; i <= kProgramVariables; ++i) {
        const std::string& name = Names_[static_cast<std::size_t>(i)];
        // Variables without a name are left out of the memo.
        if (!name.empty())
            text += ToQString(name) + QLatin1Char('\t') + Field(i)->text() + QLatin1Char('\n');
    }
    ShowMemo(Services, this, text);
}

// Every value field is read; each one that is not a number is reported and turns red, and then
// nothing is stored. Otherwise the values become V1..V35 and the names, cut to their length, the
// variables' names.
void TVariablesDB::accept() {
    // Colours are reset first, so only fields bad in this attempt stay red.
    for (int i = 1; i <= kProgramVariables; ++i)
        SetFieldTextColor(Field(i), Qt::black);
    // Reads go into a copy, so a failed OK leaves ResultValues_ as it was.
    TValues values = ResultValues_;
    bool all = true;
    for (int i = 1; i <= kProgramVariables; ++i) {
        // No network is given for reading these values, unlike the lookup tables.
        if (!ReadNumber(Field(i), values[static_cast<std::size_t>(i)], nullptr, Services, Latin("Calculate"),
                        Latin("Error in a variable.")))
            all = false;
    }
    if (!all)
        return;
    ResultValues_ = values;
    for (int i = 1; i <= kProgramVariables; ++i) {
        const auto at = static_cast<std::size_t>(i);
        // Names are cut only here; while editing, Names_ holds them at their typed length.
        ResultNames_[at] = std::string(CutText(Names_[at], kVariableNameLength));
    }
    QDialog::accept();
}

} // namespace zan
