/*
 * Edits a network's schema through nested dialogs. The entity definition lists the entity types,
 * the attribute definition lists one type's attributes across tabbed pages, and two worksheets
 * edit an attribute's variables with their parameters, or its category codes with per-code hints.
 * TRowDialog makes a row current whenever one of its watched fields gains focus or is
 * double-clicked, and each subclass enables its button in RowChanged. Each dialog opens the next
 * one for its current row and passes on its Services. All edits go to copies (a duplicated schema,
 * the edited_ attribute rows, a worksheet's own fields) and are written back only on accept.
 * DefineEntities and DefineSystemAttributes run the top dialogs, swap the edited schema into the
 * network and report whether it was accepted and changed.
 */
#include "app/SchemaDialogs.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <utility>

#include "calc/NumberText.h"
#include "model/Network.h"
#include "model/NetworkElements.h"
#include "model/Text.h"
#include "render/TextCodec.h"
#include "schema/AttributeEdit.h"
#include "schema/AttributeValues.h"

namespace zan {

namespace {

// Attribute rows per tab. For example, 25 attributes give three pages holding rows 1–10, 11–20 and
// 21–25.
constexpr int kRowsPerPage = 10;
// Hint fields per column before another label-and-field column pair begins.
constexpr int kHintRowsPerColumn = 15;

// The maximum length only limits typing; TextOf cuts the text again to its capacity when it is
// read back.
QLineEdit* TextField(int maxLength, const QString& name, const std::string& text, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setMaxLength(maxLength);
    field->setObjectName(name);
    field->setText(ToQString(text));
    return field;
}

// Builds object names such as "Variable3" from a prefix and a row number.
QString Numbered(const char* prefix, int n) {
    return QString::fromLatin1(prefix) + QString::number(n);
}

// Turns the field text back into network text and cuts it to capacity before it is stored.
std::string TextOf(const QLineEdit* field, std::size_t capacity) {
    return std::string(CutText(FromQString(field->text()), capacity));
}

// Column headings in row 0 of a grid, from column 1 on.
void Headings(QGridLayout& grid, const QStringList& titles, QWidget* parent) {
    for (int c = 0; c < titles.size(); ++c)
        grid.addWidget(new QLabel(titles[c], parent), 0, c + 1);
}

// OK (the default button: Enter) and Cancel at the right end of a button row; Escape cancels.
void OkCancel(QDialog& dialog, QHBoxLayout& row) {
    row.addStretch();
    QPushButton* ok = AddDialogButton(row, QStringLiteral("OK"), "OK");
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QPushButton* cancel = AddDialogButton(row, QStringLiteral("Cancel"), "Cancel");
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
}

// A Run service, when one is set, takes the place of the modal exec. Callers compare either result
// with QDialog::Accepted.
int RunOrExec(const TDialogServices& services, QDialog& dialog) {
    return services.Run ? services.Run(dialog) : dialog.exec();
}

// Turns a format combo index into its letter by position in kFormatLetters. Any index out of
// range, including -1 for no selection, gives 'R'.
char FormatLetter(int index) {
    const int count = static_cast<int>(std::strlen(TAttributeDefinitionDB::kFormatLetters));
    return index >= 0 && index < count ? TAttributeDefinitionDB::kFormatLetters[index] : 'R';
}

// The NUL guard is needed because strchr also finds the string's terminator, which would give an
// index one past the last format. An unknown letter maps to index 0.
int FormatIndex(char letter) {
    const char* at = letter != '\0' ? std::strchr(TAttributeDefinitionDB::kFormatLetters, letter) : nullptr;
    return at != nullptr ? static_cast<int>(at - TAttributeDefinitionDB::kFormatLetters) : 0;
}

// Returns nullptr for any index outside the vector, so the row accessors can be given any row
// number without a separate check.
template <class T> T* At(const std::vector<T*>& fields, int i) {
    return i >= 0 && i < static_cast<int>(fields.size()) ? fields[static_cast<std::size_t>(i)] : nullptr;
}

} // namespace

// ---- the current row ----

void TRowDialog::SelectRow(int row) {
    // A row without a field (out of range, or the unused slot 0) is ignored and the current row
    // stays unchanged.
    QWidget* field = FirstField(row);
    if (field == nullptr)
        return;
    current_ = row;
    // The row is revealed first, so its page is shown before the field gets focus.
    RevealRow(row);
    RowChanged();
    field->setFocus();
}

// The row number is kept as a dynamic property, which eventFilter reads back to learn which row a
// field belongs to.
void TRowDialog::Watch(QWidget* field, int row) {
    field->setProperty("row", row);
    field->installEventFilter(this);
}

bool TRowDialog::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Focus entering a watched field, or a double-click on it, makes that field's row current.
    // RowChanged runs only when the row actually changes.
    if (type == QEvent::FocusIn || type == QEvent::MouseButtonDblClick) {
        bool numbered = false;
        const int row = watched->property("row").toInt(&numbered);
        // A widget without a numeric "row" property is passed on untouched.
        if (numbered && row != current_) {
            current_ = row;
            RowChanged();
        }
        if (numbered && type == QEvent::MouseButtonDblClick) {
            DoubleClicked(qobject_cast<QWidget*>(watched), row);
            // Returning true stops the double-click from reaching the field itself.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- Real Worksheet ----

TRealWorksheetDB::TRealWorksheetDB(TAttrib& attribute, QWidget* parent)
    : QDialog(parent), attribute_(attribute) {
    setWindowTitle(ToQString(attribute.atname));
    Services = DefaultDialogServices(this);
    auto* outer = new QVBoxLayout(this);

    auto* form = new QFormLayout;
    expression_ =
        TextField(static_cast<int>(kMaxFunctLength), QStringLiteral("Expression"), attribute.funct, this);
    expression_->setMinimumWidth(expression_->fontMetrics().averageCharWidth() * 50);
    form->addRow(QStringLiteral("&Expression:"), expression_);
    function_ = new QComboBox(this);
    function_->setObjectName(QStringLiteral("Function"));
    function_->addItems({QStringLiteral("Expression "), QStringLiteral("Linear"), QStringLiteral("Multiplic"),
                         QStringLiteral("C+Multiplic"), QStringLiteral("Harmonic"), QStringLiteral("Logit")});
    // A function the list does not hold (one read from a file) shows no choice and stays as it is.
    function_->setCurrentIndex(
        attribute.wftype >= 0 && attribute.wftype < function_->count() ? attribute.wftype : -1);
    form->addRow(QStringLiteral("&Function:"), function_);
    outer->addLayout(form);

    auto* grid = new QGridLayout;
    Headings(*grid, {QStringLiteral("Variable"), QStringLiteral("Parameter")}, this);
    const TWorkSheet empty;
    // An attribute without a worksheet is shown as a default sheet. A real sheet is created only
    // when OK is accepted.
    const TWorkSheet& sheet = attribute.WorkSheet != nullptr ? *attribute.WorkSheet : empty;
    // Shows rows 0 to wcount, where row 0 is the constant. For example, wcount 3 gives rows 0–3.
    // The clamp keeps every index inside the kWorkRows entries of WorkDef.
    const int rows = std::clamp(attribute.wcount, 0, kWorkRows - 1);
    for (int r = 0; r <= rows; ++r) {
        const TWorkDef& row = sheet.WorkDef[static_cast<std::size_t>(r)];
        grid->addWidget(new QLabel(QString::number(r), this), r + 1, 0);
        QLineEdit* name = TextField(kMaxNameLength, Numbered("Variable", r), row.wname, this);
        if (r == 0) {
            // Row 0 is the constant term: it has no variable.
            name->setReadOnly(true);
            name->setPlaceholderText(QStringLiteral("Constant"));
        }
        // Parameters are shown through FormatReal and parsed back with ParseReal in accept.
        QLineEdit* parameter = TextField(64, Numbered("Parameter", r), FormatReal(row.param), this);
        grid->addWidget(name, r + 1, 1);
        grid->addWidget(parameter, r + 1, 2);
        names_.push_back(name);
        parameters_.push_back(parameter);
    }
    outer->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    OkCancel(*this, *buttons);
    outer->addLayout(buttons);
}

QLineEdit* TRealWorksheetDB::VariableName(int r) const {
    return At(names_, r);
}
QLineEdit* TRealWorksheetDB::Parameter(int r) const {
    return At(parameters_, r);
}

void TRealWorksheetDB::accept() {
    // Every parameter is parsed before anything is written, so one bad value leaves the attribute
    // completely unchanged.
    std::vector<double> values(parameters_.size());
    bool valid = true;
    for (std::size_t r = 0; r < parameters_.size(); ++r) {
        const bool good = ParseReal(FromQString(parameters_[r]->text().trimmed()), values[r]);
        // A field that parses has its style cleared, so an earlier red mark disappears once the
        // value is corrected.
        parameters_[r]->setStyleSheet(good ? QString() : QStringLiteral("background-color: red"));
        valid = valid && good;
    }
    if (!valid) {
        Services.Message(QStringLiteral("Real Worksheet"), QStringLiteral("Error in parameter value."),
                         QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    attribute_.funct = TextOf(expression_, kMaxFunctLength);
    // Index -1 (a function not in the list) leaves wftype as it was.
    if (function_->currentIndex() >= 0)
        attribute_.wftype = function_->currentIndex();
    if (attribute_.WorkSheet == nullptr)
        attribute_.WorkSheet = std::make_unique<TWorkSheet>();
    // Only the rows that were shown are written; rows past wcount keep their stored values. Row
    // 0's name is read-only, so it is written back as it was loaded.
    for (std::size_t r = 0; r < parameters_.size(); ++r) {
        TWorkDef& row = attribute_.WorkSheet->WorkDef[r];
        row.wname = TextOf(names_[r], kMaxNameLength);
        row.param = values[r];
    }
    QDialog::accept();
}

// ---- Categorical Variable Hints ----

THintsDB::THintsDB(const std::string& codes, const std::string& hint, const QString& variable,
                   QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Categorical Variable Hints"));
    auto* outer = new QVBoxLayout(this);
    if (!variable.isEmpty())
        outer->addWidget(new QLabel(variable, this));
    auto* grid = new QGridLayout;
    // Long code lists take several columns, so that the dialog stays on the screen.
    for (std::size_t k = 0; k < codes.size(); ++k) {
        const int n = static_cast<int>(k);
        // Code k goes to row k mod 15 of column pair k/15. For example, the 17th code (k = 16)
        // lands in row 1 of the second pair, in grid columns 2 and 3.
        const int row = n % kHintRowsPerColumn;
        const int column = 2 * (n / kHintRowsPerColumn);
        QLineEdit* description =
            TextField(kMaxNameLength, Numbered("Description", n + 1), GetHintItem(hint, n + 1), this);
        description->setMinimumWidth(description->fontMetrics().averageCharWidth() * 24);
        // Each byte of the codes string is one code, labelled like "A=".
        auto* label = new QLabel(ToQString(codes.substr(k, 1)) + QStringLiteral("="), this);
        label->setBuddy(description);
        grid->addWidget(label, row, column);
        grid->addWidget(description, row, column + 1);
        descriptions_.push_back(description);
    }
    outer->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    OkCancel(*this, *buttons);
    outer->addLayout(buttons);
}

// k is 1-based like the hint items, so Description(0) returns nullptr.
QLineEdit* THintsDB::Description(int k) const {
    return At(descriptions_, k - 1);
}

// Joins every description in code order. The dialog changes nothing by itself, so the caller reads
// Hint after the dialog is accepted.
std::string THintsDB::Hint() const {
    std::vector<std::string> texts;
    for (const QLineEdit* field : descriptions_)
        texts.push_back(TextOf(field, kMaxNameLength));
    return JoinHints(texts);
}

// ---- Category Worksheet ----

TCategoryWorksheetDB::TCategoryWorksheetDB(TAttrib& attribute, QWidget* parent)
    : TRowDialog(parent), attribute_(attribute) {
    setWindowTitle(QStringLiteral("Category Worksheet"));
    Services = DefaultDialogServices(this);
    auto* outer = new QVBoxLayout(this);
    if (!attribute.atname.empty())
        outer->addWidget(new QLabel(ToQString(attribute.atname), this));

    auto* grid = new QGridLayout;
    Headings(*grid, {QStringLiteral("Variable"), QStringLiteral("Codes")}, this);
    const TWorkSheet empty;
    const TWorkSheet& sheet = attribute.WorkSheet != nullptr ? *attribute.WorkSheet : empty;
    const int rows = std::clamp(attribute.wcount, 0, kWorkRows - 1);
    // Slot 0 is a placeholder so that each vector index equals its row number. This sheet has no
    // row 0, unlike the real worksheet.
    names_.assign(1, nullptr);
    codes_.assign(1, nullptr);
    rowHints_.assign(1, std::string());
    for (int r = 1; r <= rows; ++r) {
        const TWorkDef& row = sheet.WorkDef[static_cast<std::size_t>(r)];
        grid->addWidget(new QLabel(QString::number(r), this), r, 0);
        QLineEdit* name = TextField(kMaxNameLength, Numbered("Variable", r), row.wname, this);
        QLineEdit* codes = TextField(kMaxNameLength, Numbered("Codes", r), row.subset, this);
        name->setMinimumWidth(name->fontMetrics().averageCharWidth() * 24);
        codes->setMinimumWidth(codes->fontMetrics().averageCharWidth() * 16);
        grid->addWidget(name, r, 1);
        grid->addWidget(codes, r, 2);
        Watch(name, r);
        Watch(codes, r);
        names_.push_back(name);
        codes_.push_back(codes);
        // rowHints_ holds the hints being edited. They reach the attribute only in accept.
        rowHints_.push_back(row.hint);
        // Typing codes refreshes the tooltip and the button state, so Hints becomes available as
        // soon as the current row has codes.
        connect(codes, &QLineEdit::textChanged, this, [this, r] {
            ShowHintTip(r);
            RowChanged();
        });
        ShowHintTip(r);
    }
    outer->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    hints_ = AddDialogButton(*buttons, QStringLiteral("&Hints"), "Hints");
    connect(hints_, &QPushButton::clicked, this, [this] { EditHints(); });
    OkCancel(*this, *buttons);
    outer->addLayout(buttons);
    // Sets the Hints button for whatever row is current when the dialog is built.
    RowChanged();
}

QLineEdit* TCategoryWorksheetDB::VariableName(int r) const {
    return r >= 1 ? At(names_, r) : nullptr;
}
QLineEdit* TCategoryWorksheetDB::Codes(int r) const {
    return r >= 1 ? At(codes_, r) : nullptr;
}

QWidget* TCategoryWorksheetDB::FirstField(int row) const {
    return VariableName(row);
}

void TCategoryWorksheetDB::RowChanged() {
    const QLineEdit* codes = Codes(CurrentRow());
    hints_->setEnabled(codes != nullptr && !codes->text().isEmpty());
}

void TCategoryWorksheetDB::ShowHintTip(int r) {
    // Hints are paired with codes by position. After the codes are edited, the stored hint items
    // therefore attach to whatever code now sits at each place.
    const std::string codes = FromQString(codes_[static_cast<std::size_t>(r)]->text());
    QStringList lines;
    for (std::size_t k = 0; k < codes.size(); ++k)
        lines << ToQString(codes.substr(k, 1)) + QStringLiteral("=") +
                     ToQString(GetHintItem(rowHints_[static_cast<std::size_t>(r)], static_cast<int>(k) + 1));
    const QString tip = lines.join(QLatin1Char('\n'));
    names_[static_cast<std::size_t>(r)]->setToolTip(tip);
    codes_[static_cast<std::size_t>(r)]->setToolTip(tip);
}

bool TCategoryWorksheetDB::EditHints() {
    const int r = CurrentRow();
    const QLineEdit* codes = Codes(r);
    // Hints need at least one code to describe.
    if (codes == nullptr || codes->text().isEmpty())
        return false;
    THintsDB dialog(FromQString(codes->text()), rowHints_[static_cast<std::size_t>(r)],
                    VariableName(r)->text(), this);
    if (RunOrExec(Services, dialog) != QDialog::Accepted)
        return false;
    // Only an accepted hints dialog replaces the row's hints, and the tooltip is rebuilt to show
    // them.
    rowHints_[static_cast<std::size_t>(r)] = dialog.Hint();
    ShowHintTip(r);
    return true;
}

void TCategoryWorksheetDB::accept() {
    if (attribute_.WorkSheet == nullptr)
        attribute_.WorkSheet = std::make_unique<TWorkSheet>();
    // Starts at 1, so the worksheet's row 0 is left untouched.
    for (std::size_t r = 1; r < names_.size(); ++r) {
        TWorkDef& row = attribute_.WorkSheet->WorkDef[r];
        row.wname = TextOf(names_[r], kMaxNameLength);
        row.subset = TextOf(codes_[r], kMaxNameLength);
        row.hint = rowHints_[r];
    }
    QDialog::accept();
}

// ---- Attribute Definition ----

const QStringList& TAttributeDefinitionDB::FormatNames() {
    // The order has to match kFormatLetters, because FormatLetter and FormatIndex translate
    // between combo index and letter by position alone.
    static const QStringList names{QStringLiteral("Real"),    QStringLiteral("Category"),
                                   QStringLiteral("Integer"), QStringLiteral("Date,Time"),
                                   QStringLiteral("Date"),    QStringLiteral("Time"),
                                   QStringLiteral("String")};
    return names;
}

TAttributeDefinitionDB::TAttributeDefinitionDB(TEntityType& type, int rows, const QString& caption,
                                               QWidget* parent)
    : TRowDialog(parent), type_(type) {
    setWindowTitle(caption);
    Services = DefaultDialogServices(this);
    // edited_ gets rows + 1 entries; slot 0 is unused, so indices equal attribute numbers.
    rows = std::clamp(rows, 0, kMaxAttributes);
    // The rows are edited on copies: existing definitions with their worksheets, defaults for the others.
    edited_.resize(static_cast<std::size_t>(rows) + 1);
    for (int i = 1; i <= rows; ++i) {
        // A position with no existing attribute keeps a default TAttrib.
        if (const TAttrib* a = type.Attribute(i))
            edited_[static_cast<std::size_t>(i)] = *a;
    }

    auto* outer = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->setUsesScrollButtons(false); // every page's tab stays readable
    outer->addWidget(pages_);
    names_.assign(1, nullptr);
    formats_.assign(1, nullptr);
    variables_.assign(1, nullptr);
    aliases_.assign(1, nullptr);
    for (int first = 1; first <= rows; first += kRowsPerPage) {
        // The last page may be short. For example, with 25 rows the third page runs from first 21
        // to last 25.
        const int last = std::min(rows, first + kRowsPerPage - 1);
        auto* page = new QWidget;
        auto* grid = new QGridLayout(page);
        Headings(*grid,
                 {QStringLiteral("Name"), QStringLiteral("Format"), QStringLiteral("Variables"),
                  QStringLiteral("Alias")},
                 page);
        for (int i = first; i <= last; ++i) {
            const TAttrib& a = edited_[static_cast<std::size_t>(i)];
            // The row's place on its page; row 0 of each page holds the headings.
            const int at = i - first + 1;
            grid->addWidget(new QLabel(QString::fromStdString(AttributeCode(i)), page), at, 0);
            QLineEdit* name = TextField(kMaxNameLength, Numbered("Name", i), a.atname, page);
            name->setMinimumWidth(name->fontMetrics().averageCharWidth() * 30);
            auto* format = new QComboBox(page);
            format->setObjectName(Numbered("Format", i));
            format->addItems(FormatNames());
            auto* variables = new QSpinBox(page);
            variables->setObjectName(Numbered("Variables", i));
            QLineEdit* alias =
                TextField(static_cast<int>(kMaxAliasLength), Numbered("Alias", i), a.Alias, page);
            alias->setMinimumWidth(alias->fontMetrics().averageCharWidth() * 12);
            grid->addWidget(name, at, 1);
            grid->addWidget(format, at, 2);
            grid->addWidget(variables, at, 3);
            grid->addWidget(alias, at, 4);
            for (QWidget* field : {static_cast<QWidget*>(name), static_cast<QWidget*>(format),
                                   static_cast<QWidget*>(variables), static_cast<QWidget*>(alias)})
                Watch(field, i);
            names_.push_back(name);
            formats_.push_back(format);
            variables_.push_back(variables);
            aliases_.push_back(alias);

            // The format is set before FormatChosen sets the spin box's maximum, and wcount is set
            // afterwards, so it is clamped to that format's limit. The connections are made after
            // this, so loading the row does not run the handlers.
            format->setCurrentIndex(FormatIndex(a.aformat));
            FormatChosen(i);
            variables->setValue(a.wcount);
            connect(format, &QComboBox::currentIndexChanged, this, [this, i] { FormatChosen(i); });
            connect(variables, &QSpinBox::valueChanged, this, [this] { RowChanged(); });
        }
        // A stretch row below the last row keeps the rows at the top of a short page.
        grid->setRowStretch(last - first + 2, 1);
        pages_->addTab(page, QString::fromStdString(AttributePageCaption((first - 1) / kRowsPerPage, rows)));
    }

    auto* buttons = new QHBoxLayout;
    worksheet_ = AddDialogButton(*buttons, QStringLiteral("&Worksheet"), "Worksheet");
    connect(worksheet_, &QPushButton::clicked, this, [this] { EditWorksheet(); });
    OkCancel(*this, *buttons);
    outer->addLayout(buttons);
    // This runs once worksheet_ exists; the earlier calls from FormatChosen returned early.
    RowChanged();
}

QLineEdit* TAttributeDefinitionDB::Name(int i) const {
    return i >= 1 ? At(names_, i) : nullptr;
}
QComboBox* TAttributeDefinitionDB::Format(int i) const {
    return i >= 1 ? At(formats_, i) : nullptr;
}
QSpinBox* TAttributeDefinitionDB::Variables(int i) const {
    return i >= 1 ? At(variables_, i) : nullptr;
}
QLineEdit* TAttributeDefinitionDB::Alias(int i) const {
    return i >= 1 ? At(aliases_, i) : nullptr;
}

QWidget* TAttributeDefinitionDB::FirstField(int row) const {
    return Name(row);
}

void TAttributeDefinitionDB::FormatChosen(int i) {
    QSpinBox* variables = Variables(i);
    const int most = MostVariables(FormatLetter(Format(i)->currentIndex()));
    // A lower limit lowers a larger value; formats without variables force 0.
    variables->setMaximum(most);
    variables->setEnabled(most > 0);
    RowChanged();
}

void TAttributeDefinitionDB::RowChanged() {
    if (worksheet_ == nullptr) // still being built
        return;
    const int i = CurrentRow();
    // The Worksheet button needs at least one variable and a format for which HasWorksheet holds.
    const bool has = Variables(i) != nullptr && Variables(i)->value() > 0 &&
                     HasWorksheet(FormatLetter(Format(i)->currentIndex()));
    worksheet_->setEnabled(has);
}

void TAttributeDefinitionDB::RevealRow(int row) {
    // Row 11, for example, shows page (11-1)/10 = 1, the second tab.
    if (row >= 1 && row <= Rows())
        pages_->setCurrentIndex((row - 1) / kRowsPerPage);
}

// Reads the row's current widgets, not edited_, so unsaved typing is included.
TAttributeRow TAttributeDefinitionDB::RowOf(int i) const {
    TAttributeRow row;
    row.name = FromQString(Name(i)->text());
    row.format = FormatLetter(Format(i)->currentIndex());
    row.variables = Variables(i)->value();
    row.alias = FromQString(Alias(i)->text());
    return row;
}

void TAttributeDefinitionDB::EditWorksheet() {
    const int i = CurrentRow();
    if (i < 1 || i > Rows())
        return;
    TAttrib& a = edited_[static_cast<std::size_t>(i)];
    // The worksheet dialogs show the row as it stands: its name and its number of variables.
    StoreAttributeRow(a, RowOf(i));
    if (a.wcount <= 0 || (a.aformat != 'R' && a.aformat != 'C'))
        return;
    if (a.WorkSheet == nullptr)
        a.WorkSheet = std::make_unique<TWorkSheet>();
    if (a.aformat == 'R') {
        // The worksheet edits the edited_ copy in place on its own OK. Nothing reaches type_ until
        // this dialog is accepted.
        TRealWorksheetDB dialog(a, this);
        dialog.Services = Services;
        RunOrExec(Services, dialog);
    } else {
        TCategoryWorksheetDB dialog(a, this);
        dialog.Services = Services;
        RunOrExec(Services, dialog);
    }
}

void TAttributeDefinitionDB::accept() {
    // Every shown row is stored from its widgets and committed to type_, in order 1 to Rows().
    for (int i = 1; i <= Rows(); ++i) {
        TAttrib& a = edited_[static_cast<std::size_t>(i)];
        StoreAttributeRow(a, RowOf(i));
        CommitAttribute(type_, i, a);
    }
    QDialog::accept();
}

// ---- Entity Definition ----

TEntityDefinitionDB::TEntityDefinitionDB(TNetwork& net, TSchemaKind kind, QWidget* parent)
    : TRowDialog(parent), net_(net), kind_(kind), schema_(SchemaOf(net, kind).Duplicate()) {
    // schema_ is a duplicate, so the nested dialogs edit it freely and Cancel leaves the network
    // as it was.
    setWindowTitle(kind == TSchemaKind::Links ? QStringLiteral("Link Entity Definition")
                                              : QStringLiteral("Node Entity Definition"));
    Services = DefaultDialogServices(this);
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    Headings(*grid, {QStringLiteral("Name"), QStringLiteral("Number of Attributes"), QStringLiteral("Alias")},
             this);
    names_.assign(1, nullptr);
    counts_.assign(1, nullptr);
    aliases_.assign(1, nullptr);
    // Entity types 1 to kEntityTypes-1 get rows; slot 0 of each vector is a placeholder.
    for (int t = 1; t <= kEntityTypes - 1; ++t) {
        const TEntityType& type = schema_.TypeOf(t);
        grid->addWidget(new QLabel(QString::number(t), this), t, 0);
        QLineEdit* name = TextField(kMaxNameLength, Numbered("Name", t), type.ename, this);
        name->setMinimumWidth(name->fontMetrics().averageCharWidth() * 30);
        auto* count = new QSpinBox(this);
        count->setObjectName(Numbered("Count", t));
        count->setRange(0, kMaxAttributes);
        // A stored count outside 0..kMaxAttributes is shown clamped, and accept stores the spin
        // box's value.
        count->setValue(std::clamp(type.atcount, 0, kMaxAttributes));
        QLineEdit* alias =
            TextField(static_cast<int>(kMaxAliasLength), Numbered("Alias", t), type.Alias, this);
        alias->setMinimumWidth(alias->fontMetrics().averageCharWidth() * 12);
        grid->addWidget(name, t, 1);
        grid->addWidget(count, t, 2);
        grid->addWidget(alias, t, 3);
        for (QWidget* field :
             {static_cast<QWidget*>(name), static_cast<QWidget*>(count), static_cast<QWidget*>(alias)})
            Watch(field, t);
        connect(count, &QSpinBox::valueChanged, this, [this] { RowChanged(); });
        names_.push_back(name);
        counts_.push_back(count);
        aliases_.push_back(alias);
    }
    outer->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    attributes_ = AddDialogButton(*buttons, QStringLiteral("&Attributes"), "Attributes");
    connect(attributes_, &QPushButton::clicked, this, [this] { EditAttributes(); });
    OkCancel(*this, *buttons);
    outer->addLayout(buttons);
    RowChanged();
}

QLineEdit* TEntityDefinitionDB::Name(int t) const {
    return t >= 1 ? At(names_, t) : nullptr;
}
QSpinBox* TEntityDefinitionDB::Count(int t) const {
    return t >= 1 ? At(counts_, t) : nullptr;
}
QLineEdit* TEntityDefinitionDB::Alias(int t) const {
    return t >= 1 ? At(aliases_, t) : nullptr;
}

QWidget* TEntityDefinitionDB::FirstField(int row) const {
    return Name(row);
}

void TEntityDefinitionDB::RowChanged() {
    const QSpinBox* count = Count(CurrentRow());
    attributes_->setEnabled(count != nullptr && count->value() > 0);
}

void TEntityDefinitionDB::DoubleClicked(QWidget* field, int row) {
    // Double-clicking a type's name opens its attributes, but only when the button is enabled,
    // which means its count is above 0.
    if (field == Name(row) && attributes_->isEnabled())
        EditAttributes();
}

void TEntityDefinitionDB::EditAttributes() {
    const int t = CurrentRow();
    const QSpinBox* count = Count(t);
    if (count == nullptr || count->value() <= 0)
        return;
    // The attribute dialog edits schema_'s type directly and uses the spin box's count, which may
    // not be stored yet.
    TAttributeDefinitionDB dialog(schema_.TypeOf(t), count->value(), Name(t)->text(), this);
    dialog.Services = Services;
    RunOrExec(Services, dialog);
}

void TEntityDefinitionDB::accept() {
    for (int t = 1; t <= kEntityTypes - 1; ++t) {
        StoreEntityRow(schema_.TypeOf(t), TEntityRow{FromQString(Name(t)->text()), Count(t)->value(),
                                                     FromQString(Alias(t)->text())});
    }
    // The edited schema goes into the network; the copy keeps the schema as it was, which says where
    // the elements' string values were.
    std::swap(SchemaOf(net_, kind_), schema_);
    // After the swap, schema_ holds the previous schema, and FinishSchemaEdit's result decides
    // Changed().
    changed_ = FinishSchemaEdit(net_, kind_, schema_);
    QDialog::accept();
}

// ---- the commands ----

TSchemaEditOutcome DefineEntities(TNetwork& net, TSchemaKind kind, const TDialogServices& services,
                                  QWidget* parent) {
    TEntityDefinitionDB dialog(net, kind, parent);
    dialog.Services = services;
    TSchemaEditOutcome outcome;
    outcome.accepted = RunOrExec(services, dialog) == QDialog::Accepted;
    // Changed is reported only for an accepted dialog.
    outcome.changed = outcome.accepted && dialog.Changed();
    return outcome;
}

TSchemaEditOutcome DefineSystemAttributes(TNetwork& net, const TDialogServices& services, QWidget* parent) {
    // System attributes are edited on a duplicate of type 1, with kSystemAttributes rows.
    TEntityClass schema = net.SystemDef.Duplicate();
    TEntityType& system = schema.TypeOf(1);
    TAttributeDefinitionDB dialog(system, kSystemAttributes, ToQString(system.ename), parent);
    dialog.Services = services;
    TSchemaEditOutcome outcome;
    if (RunOrExec(services, dialog) != QDialog::Accepted)
        return outcome;
    outcome.accepted = true;
    std::swap(net.SystemDef, schema);
    // After the swap, schema holds the old definitions that FinishSystemDefinitions is given.
    outcome.changed = FinishSystemDefinitions(net, schema);
    return outcome;
}

} // namespace zan
