/*
 * Edits a working copy of a caller's attribute buffer on tab pages of ten rows, each row a radio
 * selector and a text field. The "&Value" and "&Worksheet" buttons open helper dialogs for the
 * selected row, chosen by the attribute's format. Each helper's result is written back into the
 * field and rechecked by CheckField, which copies valid values (and texts) into work_. OK runs
 * CheckFields and copies work_ over the caller's buffer only when every row passes.
 * LoadValueBuffer and StoreValueBuffer move values and string texts between an element's stored
 * arrays and such a buffer, and Evaluate runs typed expressions in the element's node, link or
 * system context.
 */
#include "app/AttributesDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "app/NumberEntry.h"
#include "calc/Expression.h"
#include "calc/NumberText.h"
#include "model/Network.h"
#include "model/WindowSettings.h"
#include "render/TextCodec.h"
#include "schema/AttributeEdit.h"

namespace zan {

namespace {

// Row i lands on tab (i - 1) / 10 at grid row (i - 1) % 10; for example, row 23 goes to the third
// tab, grid row 2.
constexpr int kRowsPerPage = 10;
// Tooltips on selectors, fields and the category code stay up for ten seconds.
constexpr int kTooltipMs = 10000;

QString Latin(const char* text) {
    return QString::fromLatin1(text);
}

// A one-line text question: "Categorical Variables" and "String Edit".
class TTextEntryDB : public QDialog {
public:
    // The caption is also the object name, which callers may override afterwards. maxLength caps
    // the typed text: ValueAction passes 8 for category codes and kMaxAttributeText for strings.
    // Text() is read only after the dialog is accepted.
    TTextEntryDB(const QString& caption, const QString& label, const QString& text, int maxLength,
                 QWidget* parent)
        : QDialog(parent) {
        setWindowTitle(caption);
        setObjectName(caption);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(label, this));
        edit_ = new QLineEdit(text, this);
        edit_->setObjectName(QStringLiteral("Entry"));
        edit_->setMaxLength(maxLength);
        edit_->setMinimumWidth(320);
        layout->addWidget(edit_);
        AddOkCancel(*this, *layout);
    }
    QString Text() const { return edit_->text(); }

private:
    QLineEdit* edit_ = nullptr;
};

// The category worksheet values: one list of codes per variable; a choice rebuilds the code.
class TCategoryValuesDB : public QDialog {
public:
    // Builds one combo per worksheet row 1..wcount, capped at eight. Each item shows "char = hint"
    // and carries the subset character as its data. The attribute is held by reference, so it must
    // outlive the dialog.
    TCategoryValuesDB(const TAttrib& attribute, const QString& code, QWidget* parent)
        : QDialog(parent), attribute_(attribute) {
        setWindowTitle(ToQString(attribute.atname));
        setObjectName(QStringLiteral("CategoryValues"));
        auto* layout = new QVBoxLayout(this);
        code_ = new QLineEdit(code, this);
        code_->setObjectName(QStringLiteral("Code"));
        code_->setReadOnly(true);
        code_->setToolTipDuration(kTooltipMs);
        layout->addWidget(code_);
        auto* form = new QFormLayout;
        // The cap of eight matches the eight-character code; a zero or negative wcount gives no
        // combos.
        const int width = std::clamp(attribute.wcount, 0, 8);
        for (int v = 1; v <= width; ++v) {
            const TWorkDef& row = attribute.WorkSheet->WorkDef[static_cast<std::size_t>(v)];
            auto* box = new QComboBox(this);
            box->setObjectName(QStringLiteral("Variable%1").arg(v));
            int chosen = -1;
            for (std::size_t k = 0; k < row.subset.size(); ++k) {
                box->addItem(ToQString(std::string(1, row.subset[k]) + " = " +
                                       GetHintItem(row.hint, static_cast<int>(k) + 1)),
                             QChar::fromLatin1(row.subset[k]));
                // The character at position v - 1 of the code picks the item. With code "AB", box
                // 2 looks for 'B'; a code shorter than v leaves that box with no match.
                if (v - 1 < code.size() && code.at(v - 1) == QChar::fromLatin1(row.subset[k]))
                    chosen = static_cast<int>(k);
            }
            // An index of -1 leaves the box blank when no subset character matched.
            box->setCurrentIndex(chosen);
            // activated fires only on a user's choice, so the presets set above do not trigger a
            // rebuild.
            connect(box, &QComboBox::activated, this, [this] { Rebuild(); });
            form->addRow(ToQString(row.wname), box);
            boxes_.push_back(box);
        }
        layout->addLayout(form);
        AddOkCancel(*this, *layout);
        ShowTip();
    }
    QString Code() const { return code_->text(); }
    // v is 1-based, as in the object names "Variable1"...
    QComboBox* Box(int v) const { return boxes_[static_cast<std::size_t>(v - 1)]; }

private:
    // A blank box contributes '\0', and CategoryFromChoices turns the per-variable characters into
    // the new code. The tooltip is then refreshed to describe it.
    void Rebuild() {
        std::vector<char> chosen;
        for (QComboBox* box : boxes_)
            chosen.push_back(box->currentIndex() >= 0 ? box->currentData().toChar().toLatin1() : '\0');
        code_->setText(ToQString(CategoryFromChoices(chosen)));
        ShowTip();
    }
    void ShowTip() { code_->setToolTip(ToQString(CategoryTooltip(attribute_, FromQString(code_->text())))); }

    const TAttrib& attribute_;
    QLineEdit* code_ = nullptr;
    std::vector<QComboBox*> boxes_;
};

// "Date Work Sheet": the six parts of a date and time, those of the attribute's kind editable.
class TDateWorkSheetDB : public QDialog {
public:
    // date_ starts from the attribute's stored number. Format 'T' disables the first three parts
    // (the date) and 'X' the last three (the time); any other format leaves all six editable.
    TDateWorkSheetDB(const TAttrib& attribute, double value, TDialogServices& services, QWidget* parent)
        : QDialog(parent), services_(services), date_(DoubleToDate(value)) {
        setWindowTitle(ToQString(attribute.atname));
        setObjectName(QStringLiteral("Date Work Sheet"));
        auto* layout = new QVBoxLayout(this);
        auto* form = new QFormLayout;
        const char* labels[] = {"Month (1..12)", "Day (1..31)",    "Year",
                                "Hour (0..23)",  "Minute (0..59)", "Second (0..59)"};
        const std::array<std::string, 6> texts = DatePartTexts(date_);
        const bool date = attribute.aformat != 'T';
        const bool time = attribute.aformat != 'X';
        for (std::size_t i = 0; i < 6; ++i) {
            auto* edit = new QLineEdit(ToQString(texts[i]), this);
            edit->setObjectName(Latin(labels[i]));
            edit->setEnabled(i < 3 ? date : time);
            form->addRow(Latin(labels[i]), edit);
            fields_[i] = edit;
        }
        layout->addLayout(form);
        AddOkCancel(*this, *layout);
    }
    // Until a successful accept this returns the number the dialog was opened with.
    double Value() const { return DateToDouble(date_); }
    QLineEdit* Part(int i) const { return fields_[static_cast<std::size_t>(i)]; }

    // CheckDateParts works on a copy and flags each bad part. Every field is recoloured red or
    // black, so earlier marks clear. On failure a warning shows and the dialog stays open with
    // date_ unchanged.
    void accept() override {
        std::array<std::string, 6> texts;
        for (std::size_t i = 0; i < 6; ++i)
            texts[i] = FromQString(fields_[i]->text().trimmed());
        std::array<bool, 6> bad{};
        MyDateTime date = date_;
        const bool ok = CheckDateParts(texts, date, bad);
        for (std::size_t i = 0; i < 6; ++i)
            SetFieldTextColor(fields_[i], bad[i] ? Qt::red : Qt::black);
        if (!ok) {
            services_.Message(Latin(kDateWorksheetCaption), Latin(kVariableError), QMessageBox::Ok,
                              QMessageBox::Warning);
            return;
        }
        date_ = date;
        QDialog::accept();
    }

private:
    TDialogServices& services_;
    MyDateTime date_;
    std::array<QLineEdit*, 6> fields_{};
};

// The real worksheet values: the variables of rows 1..wcount, preset from the element or their last
// values, and the result the worksheet computes from them.
class TRealValuesDB : public QDialog {
public:
    // presets[0] is not shown; fields are made for indices 1..size-1, matching worksheet rows
    // 1..n. Every field gets this dialog as its event filter, and the initial Compute shows a
    // result straight away.
    TRealValuesDB(TAttrib& attribute, std::vector<double> presets, TDialogServices& services,
                  std::function<bool(const std::string&, double&)> evaluate, QWidget* parent)
        : QDialog(parent), attribute_(attribute), services_(services), evaluate_(std::move(evaluate)) {
        setWindowTitle(ToQString(attribute.atname));
        setObjectName(QStringLiteral("RealValues"));
        auto* layout = new QVBoxLayout(this);
        auto* form = new QFormLayout;
        for (std::size_t v = 1; v < presets.size(); ++v) {
            const TWorkDef& row = attribute.WorkSheet->WorkDef[v];
            auto* edit = new QLineEdit(ToQString(FormatReal(presets[v])), this);
            edit->setObjectName(QStringLiteral("Variable%1").arg(v));
            edit->installEventFilter(this);
            form->addRow(ToQString(row.wname), edit);
            variables_.push_back(edit);
        }
        result_ = new QLineEdit(this);
        result_->setObjectName(QStringLiteral("Result"));
        result_->installEventFilter(this);
        form->addRow(QStringLiteral("Result:"), result_);
        layout->addLayout(form);
        AddOkCancel(*this, *layout);
        Compute();
    }
    double Value() const { return value_; }
    QLineEdit* Variable(int v) const { return variables_[static_cast<std::size_t>(v - 1)]; }
    QLineEdit* Result() const { return result_; }

    // Reads the variables up to the first that is not a number and shows what the worksheet gives.
    void Compute() {
        // in.p takes the param of every row 0..n, including row 0, which has no field.
        TWorksheetInputs in;
        in.n = static_cast<int>(variables_.size());
        for (int r = 0; r <= in.n; ++r)
            in.p[static_cast<std::size_t>(r)] =
                attribute_.WorkSheet->WorkDef[static_cast<std::size_t>(r)].param;
        // Computation stops at the first field that is not a number, leaving the shown result
        // unchanged.
        for (int v = 1; v <= in.n; ++v) {
            double x = 0;
            if (!ParseReal(FromQString(Variable(v)->text().trimmed()), x))
                return;
            in.x[static_cast<std::size_t>(v)] = x;
        }
        // The current result text, or 0 when it is not a number, is the starting value
        // ComputeWorksheet receives; whatever it leaves there is displayed.
        double result = 0;
        ParseReal(FromQString(result_->text().trimmed()), result);
        ComputeWorksheet(attribute_, in, result, evaluate_);
        result_->setText(ToQString(FormatReal(result)));
    }

    // Every variable and the result must parse, or a warning shows and nothing on the worksheet
    // changes.
    void accept() override {
        std::vector<double> xs;
        for (QLineEdit* edit : variables_) {
            double x = 0;
            if (!ParseReal(FromQString(edit->text().trimmed()), x)) {
                services_.Message(Latin(kRealWorksheetCaption), Latin(kVariableError), QMessageBox::Ok,
                                  QMessageBox::Warning);
                return;
            }
            xs.push_back(x);
        }
        double result = 0;
        if (!ParseReal(FromQString(result_->text().trimmed()), result)) {
            services_.Message(Latin(kRealWorksheetCaption), Latin(kVariableError), QMessageBox::Ok,
                              QMessageBox::Warning);
            return;
        }
        // The worksheet remembers the values for the next time (they are saved with the schema).
        for (std::size_t v = 0; v < xs.size(); ++v)
            attribute_.WorkSheet->WorkDef[v + 1].varab = xs[v];
        value_ = result;
        QDialog::accept();
    }

protected:
    // Focus leaving any variable field recomputes, and so does a press in the result field. Focus
    // leaving the result does not, so a typed result survives. Events are never consumed here.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusOut && watched != result_)
            Compute();
        else if (event->type() == QEvent::MouseButtonPress && watched == result_)
            Compute();
        return QDialog::eventFilter(watched, event);
    }

private:
    // This is a non-const reference because accept writes each row's varab.
    TAttrib& attribute_;
    TDialogServices& services_;
    std::function<bool(const std::string&, double&)> evaluate_;
    std::vector<QLineEdit*> variables_;
    QLineEdit* result_ = nullptr;
    double value_ = 0;
};

// A selector whose double click asks for the worksheet.
class TRowSelector : public QRadioButton {
public:
    // The base handler runs first, so the button is already checked when the callback runs.
    TRowSelector(const QString& text, std::function<void()> onDoubleClick, QWidget* parent)
        : QRadioButton(text, parent), onDoubleClick_(std::move(onDoubleClick)) {}

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        QRadioButton::mouseDoubleClickEvent(event);
        onDoubleClick_();
    }

private:
    std::function<void()> onDoubleClick_;
};

} // namespace

// Values are sized to rows (negative means none) and filled from the first min(rows, valueCount)
// stored numbers; the rest read 0. For rows 5 and valueCount 3 the result is [v0, v1, v2, 0, 0].
// Only string attributes whose stringloc lies inside the list get a text.
TValueBuffer LoadValueBuffer(const TEntityType& type, int rows, const double* values, int valueCount,
                             const TStringList& strings) {
    TValueBuffer b;
    b.values.assign(static_cast<std::size_t>(std::max(rows, 0)), 0.0);
    for (int i = 0; i < std::min(rows, valueCount); ++i)
        b.values[static_cast<std::size_t>(i)] = values[i];
    for (int i = 1; i <= std::min(rows, kMaxAttributes); ++i) {
        const TAttrib* a = type.Attribute(i);
        if (a != nullptr && a->IsString() && a->stringloc < strings.size())
            b.texts[static_cast<std::size_t>(i)] = std::string(strings[a->stringloc].view());
    }
    return b;
}

namespace {

// `values` and `strings` are the element's own arrays. ResizeValues runs before the copy so rows
// entries exist. FitStrings sizes the list to the type's string count before texts are written, so
// the stringloc check is made against the final list.
template <class Element>
void Store(const TEntityType& type, int rows, const TValueBuffer& buffer, Element& element,
           TValueArray& values, TStringList& strings) {
    element.ResizeValues(rows);
    for (int i = 0; i < rows && i < static_cast<int>(buffer.values.size()); ++i)
        values[static_cast<std::size_t>(i)] = buffer.values[static_cast<std::size_t>(i)];
    FitStrings(strings, type.numstrings);
    for (int i = 1; i <= std::min(rows, kMaxAttributes); ++i) {
        const TAttrib* a = type.Attribute(i);
        if (a != nullptr && a->IsString() && a->stringloc < strings.size())
            strings[a->stringloc] = TText(buffer.texts[static_cast<std::size_t>(i)]);
    }
}

} // namespace

// Binds the node's NValue and AttString arrays as the destination.
void StoreValueBuffer(const TEntityType& type, int rows, const TValueBuffer& buffer, TNode& node) {
    Store(type, rows, buffer, node, node.NValue, node.AttString);
}

// The same store into the link's LValue and AttString arrays.
void StoreValueBuffer(const TEntityType& type, int rows, const TValueBuffer& buffer, TLinkValues& link) {
    Store(type, rows, buffer, link, link.LValue, link.AttString);
}

// rows is clamped to 0..kMaxAttributes, and work_ is padded with zeros to that count. The caller's
// buffer is touched again only in accept. The owner is the system when it has neither a node nor a
// link.
TAttributesDB::TAttributesDB(TNetwork& net, TEntityType& type, int rows, const TAttributeOwner& owner,
                             TValueBuffer& buffer, QWidget* parent)
    : QDialog(parent), net_(net), type_(type), rows_(std::clamp(rows, 0, kMaxAttributes)), owner_(owner),
      buffer_(buffer), work_(buffer) {
    work_.values.resize(static_cast<std::size_t>(rows_), 0.0);
    // Services must be set before Build, since every helper dialog and message runs through it.
    Services = DefaultDialogServices(this);
    const bool system = owner.node == nullptr && owner.link == nullptr;
    setWindowTitle(system ? QStringLiteral("System Attributes") : ToQString(type.ename));
    Build();
}

void TAttributesDB::Build() {
    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->setUsesScrollButtons(false);
    layout->addWidget(pages_);
    QWidget* page = nullptr;
    QGridLayout* grid = nullptr;
    // Every tenth row (i = 1, 11, 21, ...) opens a new tab, captioned from its page index and the
    // total row count.
    for (int i = 1; i <= rows_; ++i) {
        if ((i - 1) % kRowsPerPage == 0) {
            page = new QWidget;
            grid = new QGridLayout(page);
            grid->setColumnStretch(1, 1);
            pages_->addTab(page, ToQString(AttributePageCaption((i - 1) / kRowsPerPage, rows_)));
        }
        const TAttrib* a = type_.Attribute(i);
        const QString name = a != nullptr ? ToQString(a->atname) : QString();
        // A double-click on a selector selects its row and opens the worksheet, but only when the
        // Worksheet button is enabled for that row.
        auto* selector = new TRowSelector(
            name,
            [this, i] {
                SelectRow(i);
                if (worksheet_->isEnabled())
                    WorksheetAction();
            },
            page);
        selector->setObjectName(QStringLiteral("Row%1").arg(i));
        selector->setToolTip(QStringLiteral("Alias = ") + (a != nullptr ? ToQString(a->Alias) : QString()));
        selector->setToolTipDuration(kTooltipMs);
        connect(selector, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                UpdateButtons();
        });
        auto* field = new QLineEdit(page);
        field->setObjectName(QStringLiteral("Field%1").arg(i));
        field->setToolTipDuration(kTooltipMs);
        field->setMinimumWidth(220);
        const std::size_t at = static_cast<std::size_t>(i);
        if (a != nullptr) {
            // Fields start from the working values and texts. String rows are coloured dark blue
            // and limited to kMaxAttributeText characters.
            field->setText(ToQString(AttributeFieldText(*a, work_.values[at - 1], work_.texts[at])));
            if (a->IsString()) {
                field->setMaxLength(static_cast<int>(kMaxAttributeText));
                QPalette palette = field->palette();
                palette.setColor(QPalette::Text, Qt::darkBlue);
                field->setPalette(palette);
            }
        }
        connect(field, &QLineEdit::textChanged, this, [this, i] { UpdateTooltip(i); });
        // Typing in a row's field makes it the selected row.
        connect(field, &QLineEdit::cursorPositionChanged, this, [this, i] {
            // Programmatic setText also moves the cursor; the focus test keeps such updates from
            // changing the selection.
            if (Selected() != i && fields_[static_cast<std::size_t>(i - 1)]->hasFocus())
                SelectRow(i);
        });
        grid->addWidget(selector, (i - 1) % kRowsPerPage, 0);
        grid->addWidget(field, (i - 1) % kRowsPerPage, 1);
        selectors_.push_back(selector);
        fields_.push_back(field);
        UpdateTooltip(i);
    }
    // Only the grid of the last page created gets the trailing stretch row.
    if (grid != nullptr)
        grid->setRowStretch(kRowsPerPage, 1);

    auto* buttons = new QHBoxLayout;
    value_ = AddDialogButton(*buttons, QStringLiteral("&Value"), "Value");
    worksheet_ = AddDialogButton(*buttons, QStringLiteral("&Worksheet"), "Worksheet");
    QPushButton* memo = AddDialogButton(*buttons, QStringLiteral("Memo"), "Memo");
    buttons->addStretch();
    QPushButton* ok = AddDialogButton(*buttons, QStringLiteral("OK"), "OK");
    ok->setDefault(true);
    QPushButton* cancel = AddDialogButton(*buttons, QStringLiteral("Cancel"), "Cancel");
    connect(value_, &QPushButton::clicked, this, [this] { ValueAction(); });
    connect(worksheet_, &QPushButton::clicked, this, [this] { WorksheetAction(); });
    connect(memo, &QPushButton::clicked, this, [this] { MemoAction(); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addLayout(buttons);
    // With no rows, nothing is selected and Selected() gives 0. UpdateButtons still runs to set
    // the initial button states.
    if (rows_ > 0)
        SelectRow(1);
    UpdateButtons();
}

// Both Field and Selector are 1-based and give null outside 1..rows_.
QLineEdit* TAttributesDB::Field(int i) const {
    return i >= 1 && i <= rows_ ? fields_[static_cast<std::size_t>(i - 1)] : nullptr;
}

QRadioButton* TAttributesDB::Selector(int i) const {
    return i >= 1 && i <= rows_ ? selectors_[static_cast<std::size_t>(i - 1)] : nullptr;
}

// Scans for the checked selector and returns 0 when none is checked.
int TAttributesDB::Selected() const {
    for (int i = 1; i <= rows_; ++i)
        if (selectors_[static_cast<std::size_t>(i - 1)]->isChecked())
            return i;
    return 0;
}

void TAttributesDB::SelectRow(int i) {
    if (QRadioButton* s = Selector(i)) {
        s->setChecked(true);
        // Shows the row's tab too; row 14 switches to tab index 1.
        pages_->setCurrentIndex((i - 1) / kRowsPerPage);
    }
    UpdateButtons();
}

// Value is enabled for formats C, I, R and S. Worksheet needs worksheet rows or a date, and is
// never enabled for strings. A real with wcount 0 therefore offers only Value.
void TAttributesDB::UpdateButtons() {
    const TAttrib* a = type_.Attribute(Selected());
    const char f = a != nullptr ? a->aformat : ' ';
    value_->setEnabled(f == 'C' || f == 'I' || f == 'R' || f == 'S');
    worksheet_->setEnabled(a != nullptr && (a->wcount > 0 || a->IsDate()) && f != 'S');
}

// Only categorical fields get a tooltip, which describes the code currently typed.
void TAttributesDB::UpdateTooltip(int i) {
    const TAttrib* a = type_.Attribute(i);
    QLineEdit* field = Field(i);
    if (a != nullptr && field != nullptr && a->aformat == 'C')
        field->setToolTip(ToQString(CategoryTooltip(*a, FromQString(field->text()))));
}

// A row with no attribute or field passes. On success the parsed value goes to work_.values[i -
// 1], and for strings the text goes to work_.texts[i]. Helpers pass showMessage false, so a bad
// result is only coloured red.
bool TAttributesDB::CheckField(int i, bool showMessage) {
    const TAttrib* a = type_.Attribute(i);
    QLineEdit* field = Field(i);
    if (a == nullptr || field == nullptr)
        return true;
    // Integer and real texts are expressions evaluated for the element, with no values and no texts
    // but its name.
    auto evaluate = [this](const std::string& text, int& errorPos) {
        // Passing false means the expression sees no dialog values or texts.
        return Evaluate(text, errorPos, false);
    };
    const TFieldCheck check = CheckAttributeText(*a, FromQString(field->text()), evaluate);
    SetFieldTextColor(field, check.ok ? (a->IsString() ? Qt::darkBlue : Qt::black) : Qt::red);
    if (!check.ok) {
        if (showMessage)
            Services.Message(Latin(kAttributesCaption), Latin(check.message), QMessageBox::Ok,
                             QMessageBox::Warning);
        return false;
    }
    const auto at = static_cast<std::size_t>(i);
    work_.values[at - 1] = check.value;
    if (a->IsString())
        work_.texts[at] = check.text;
    return true;
}

bool TAttributesDB::CheckFields() {
    bool ok = true;
    for (int i = 1; i <= rows_; ++i)
        ok = CheckField(i, true) && ok;
    return ok;
}

void TAttributesDB::accept() {
    if (!CheckFields())
        return;
    // The caller's buffer is replaced only here; Cancel leaves it as loaded.
    buffer_ = work_;
    QDialog::accept();
}

void TAttributesDB::ValueAction() {
    const int i = Selected();
    TAttrib* a = type_.Attribute(i);
    // All fields must be valid first, so work_ holds current values before any expression reads
    // them.
    if (a == nullptr || !value_->isEnabled() || !CheckFields())
        return;
    QLineEdit* field = Field(i);
    const auto at = static_cast<std::size_t>(i);
    switch (a->aformat) {
    case 'C': {
        // The code typed so far is cut to its first wcount characters (at most eight).
        // CategoryFromEntry merges the entry with it.
        const QString before = field->text().left(std::clamp(a->wcount, 0, 8));
        TTextEntryDB entry(QStringLiteral("Categorical Variables"), ToQString(a->atname), before, 8, this);
        if (Services.Run(entry) != QDialog::Accepted)
            return;
        field->setText(ToQString(CategoryFromEntry(*a, FromQString(entry.Text()), FromQString(before))));
        break;
    }
    case 'S': {
        TTextEntryDB entry(ToQString(a->atname), ToQString(a->atname), field->text(),
                           static_cast<int>(kMaxAttributeText), this);
        entry.setObjectName(QStringLiteral("String Edit"));
        if (Services.Run(entry) != QDialog::Accepted)
            return;
        field->setText(entry.Text());
        break;
    }
    // Only 'I' and 'R' reach here, since the Value button is enabled only for C, I, R and S. For
    // integers the result is rounded by RoundHalfEven.
    default: {
        // The expression reads the values and texts now in the dialog, and the node's layer.
        auto evaluate = [this, a](const std::string& text, int& errorPos) {
            const double v = Evaluate(text, errorPos, true);
            return a->aformat == 'I' ? RoundHalfEven(v) : v;
        };
        TRealNumberExpressionDB entry(ToQString(a->atname), work_.values[at - 1], evaluate, this);
        entry.Services = Services;
        if (Services.Run(entry) != QDialog::Accepted)
            return;
        // The value goes into work_ at once. The field then shows its formatted text, which
        // CheckField re-reads below.
        work_.values[at - 1] = entry.Value();
        field->setText(ToQString(AttributeFieldText(*a, entry.Value(), {})));
        break;
    }
    }
    // A silent recheck recolours the field and syncs work_ with the text just set.
    CheckField(i, false);
}

void TAttributesDB::WorksheetAction() {
    const int i = Selected();
    TAttrib* a = type_.Attribute(i);
    if (a == nullptr || !worksheet_->isEnabled() || !CheckFields())
        return;
    QLineEdit* field = Field(i);
    const auto at = static_cast<std::size_t>(i);
    if (a->IsDate()) {
        TDateWorkSheetDB sheet(*a, work_.values[at - 1], Services, this);
        if (Services.Run(sheet) != QDialog::Accepted)
            return;
        work_.values[at - 1] = sheet.Value();
        field->setText(ToQString(AttributeFieldText(*a, sheet.Value(), {})));
    } else if (a->aformat == 'C') {
        // A categorical attribute without a worksheet opens nothing, while real ones get an empty
        // worksheet created below.
        if (!a->WorkSheet)
            return;
        TCategoryValuesDB sheet(*a, field->text().left(8), this);
        if (Services.Run(sheet) != QDialog::Accepted)
            return;
        field->setText(sheet.Code());
    } else {
        if (!a->WorkSheet)
            a->WorkSheet = std::make_unique<TWorkSheet>();
        // presets holds one slot more than the variable count, with slot 0 unused. For wcount 3
        // that is 4 entries, for variables 1..3, each preset taken from the element, its layer,
        // the working values and the network scale.
        std::vector<double> presets(static_cast<std::size_t>(std::clamp(a->wcount, 0, kWorkRows - 1)) + 1,
                                    0.0);
        for (std::size_t v = 1; v < presets.size(); ++v)
            presets[v] = WorksheetPreset(a->WorkSheet->WorkDef[v], rows_, owner_.node, owner_.link,
                                         owner_.layer, work_.values, owner_.networkScale);
        // Adapts Evaluate to the worksheet's callback: true only when no error position was
        // reported.
        auto evaluate = [this](const std::string& funct, double& value) {
            int errorPos = 0;
            value = Evaluate(funct, errorPos, true);
            return errorPos == 0;
        };
        TRealValuesDB sheet(*a, presets, Services, evaluate, this);
        if (Services.Run(sheet) != QDialog::Accepted)
            return;
        work_.values[at - 1] = sheet.Value();
        field->setText(ToQString(AttributeFieldText(*a, sheet.Value(), {})));
    }
    CheckField(i, false);
}

double TAttributesDB::Evaluate(const std::string& text, int& errorPos, bool withValues) const {
    // The type's aliases are found through its place in the node or link schema.
    int typeIndex = 1;
    int context = kContextSystem;
    const std::array<const TEntityClass*, 2> schemas{&net_.NodeDef, &net_.LinkDef};
    // When the same type is found more than once, the last match wins, so the link schema takes
    // precedence.
    for (int k = 0; k < 2; ++k)
        for (int t = 0; t <= kLastEntityType; ++t)
            if (&schemas[static_cast<std::size_t>(k)]->TypeOf(t) == &type_) {
                typeIndex = t;
                context = k == 0 ? kContextNode : kContextLink;
            }
    // Without values the record stays zero-initialised, so expressions see no attribute values.
    evaluationrecord record{};
    if (withValues) {
        for (int r = 1; r <= rows_; ++r) {
            const TAttrib* ra = type_.Attribute(r);
            // A row without an attribute is treated as a real, so ra is dereferenced only when it
            // exists.
            const char f = ra != nullptr ? ra->aformat : 'R';
            const auto k = static_cast<std::size_t>(r);
            record.attributes[k] = work_.values[k - 1];
            // Each slot's kind follows the format: the digit count for categories, kSlotDateTime
            // for dates, -1 for integers, kSlotString for strings and kSlotNumber otherwise.
            record.kinds[k] = f == 'C'                        ? ra->wcount
                              : ra != nullptr && ra->IsDate() ? kSlotDateTime
                              : f == 'I'                      ? -1
                              : f == 'S'                      ? kSlotString
                                                              : kSlotNumber;
        }
        // Slot 0 carries the node's layer; links and the system get 0.
        record.attributes[0] = owner_.node != nullptr ? owner_.layer : 0;
    }
    const TExpression e = TExpression::Translate(text, &net_, typeIndex, context);
    TEvalContext ctx;
    ctx.network = &net_;
    // Only the element matching the context is passed, so the system context gets neither a node
    // nor a link.
    ctx.node = context == kContextNode ? owner_.node : nullptr;
    ctx.link = context == kContextLink ? owner_.link : nullptr;
    ctx.record = &record;
    ctx.texts = withValues ? &work_.texts : nullptr;
    ctx.label = owner_.name;
    return e.Evaluate(ctx, errorPos);
}

// Builds one "name<TAB>field text" line per row from the texts as typed, including unchecked ones.
void TAttributesDB::MemoAction() {
    QString text;
    for (int i = 1; i <= rows_; ++i) {
        const TAttrib* a = type_.Attribute(i);
        text += (a != nullptr ? ToQString(a->atname) : QString()) + QLatin1Char('\t') + Field(i)->text() +
                QLatin1Char('\n');
    }
    ShowMemo(Services, this, text);
}

} // namespace zan
