/*
 * Builds the View, Search dialogs. The entity search dialog loads a search buffer from the node or
 * link schema, shows one row per named type with its combination mode, and writes the buffer back
 * with StoreSearchBuffer only on its own OK. From a type row, the attribute search dialog edits
 * that type's entry of the same buffer in place: a selector, a bottom and a top field per
 * attribute, on tabs of ten, with "&Set" asking for values through a category entry or a real
 * number expression dialog. The polygon search dialog passes the owner and check boxes to
 * ApplyPolygonSearch. Each per-row widget vector holds a null at index 0, so row numbers index it
 * directly.
 */
#include "app/SearchDialogs.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "app/NumberEntry.h"
#include "model/Network.h"
#include "model/WindowSettings.h"
#include "render/TextCodec.h"
#include "schema/AttributeEdit.h"

namespace zan {

namespace {

constexpr int kRowsPerPage = 10;

// The category editor: one line of code characters for a category attribute.
class TCategoryEntryDB : public QDialog {
public:
    TCategoryEntryDB(const QString& attribute, const QString& text, QWidget* parent) : QDialog(parent) {
        setWindowTitle(QStringLiteral("Categorical Variables"));
        setObjectName(QStringLiteral("Categorical Variables"));
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(attribute, this));
        edit_ = new QLineEdit(text, this);
        edit_->setObjectName(QStringLiteral("Entry"));
        edit_->setMaxLength(8);
        layout->addWidget(edit_);
        AddOkCancel(*this, *layout);
    }
    QString Text() const { return edit_->text(); }

private:
    QLineEdit* edit_ = nullptr;
};

// Drops only trailing spaces; tabs and leading spaces stay. For example, "12  " becomes "12", and
// "   " becomes empty, which accept then counts as an unfilled field.
QString TrimmedRight(const QString& text) {
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == QLatin1Char(' '))
        --n;
    return text.left(n);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Attribute search

TAttributeSearchDB::TAttributeSearchDB(const TNetwork& net, const TEntityType& type,
                                       TSearchBuffer::TType& buffer, QWidget* parent)
    : QDialog(parent), Services(DefaultDialogServices(this)), net_(net), type_(type), buffer_(buffer) {
    setWindowTitle(TypeListName(type));
    setObjectName(QStringLiteral("AttributeSearch"));
    // A negative attribute count gives no rows, and a larger one is cut to kMaxAttributes.
    const int rows = std::clamp(type.atcount, 0, kMaxAttributes);
    // The null placeholders put row i's widgets at index i. Rows() is bottoms_.size()-1, so it
    // only grows as rows are pushed below.
    selectors_.assign(1, nullptr);
    bottoms_.assign(1, nullptr);
    tops_.assign(1, nullptr);
    // rowSet_ is sized up front rather than pushed, because each row's flag is written as soon as
    // the row is built.
    rowSet_.assign(static_cast<std::size_t>(rows) + 1, false);

    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("Pages"));
    layout->addWidget(pages_);
    // A new grid is made at the first row of each tab; rows start at 1, so it exists before any
    // row uses it.
    QGridLayout* grid = nullptr;
    for (int i = 1; i <= rows; ++i) {
        const int page = (i - 1) / kRowsPerPage;
        if ((i - 1) % kRowsPerPage == 0) {
            auto* sheet = new QWidget(pages_);
            grid = new QGridLayout(sheet);
            grid->addWidget(new QLabel(QStringLiteral("Bottom"), sheet), 0, 1);
            grid->addWidget(new QLabel(QStringLiteral("Top"), sheet), 0, 2);
            pages_->addTab(sheet, ToQString(AttributePageCaption(page, rows)));
        }
        // Rows 2..10 of a tab are parented to the sheet made at that tab's first row.
        QWidget* sheet = pages_->widget(page);
        const int line = (i - 1) % kRowsPerPage + 1;
        const TAttrib& a = Attribute(i);
        auto* selector = new QRadioButton(ToQString(a.atname), sheet);
        selector->setObjectName(QStringLiteral("Attribute%1").arg(i));
        auto* bottom = new QLineEdit(sheet);
        bottom->setObjectName(QStringLiteral("Bottom%1").arg(i));
        auto* top = new QLineEdit(sheet);
        top->setObjectName(QStringLiteral("Top%1").arg(i));
        const TRangeBound& range = buffer_.ranges[static_cast<std::size_t>(i)];
        // The stored range of attribute i becomes the two field texts, formatted by the
        // attribute's format.
        const std::array<std::string, 2> texts = RangeBoundTexts(a, range);
        for (QLineEdit* field : {bottom, top}) {
            field->setMaxLength(static_cast<int>(kMaxRangeBoundText));
            field->setText(ToQString(texts[field == bottom ? 0 : 1]));
            // Lets the dialog's eventFilter see focus entering the field, which selects the
            // field's row.
            field->installEventFilter(this);
            connect(field, &QLineEdit::editingFinished, this, [this, i] { FieldLeft(i); });
        }
        // Starts from the buffer's rangeset, not from the texts; FieldLeft recomputes the flag
        // once the row is edited.
        rowSet_[static_cast<std::size_t>(i)] = range.rangeset;
        selector->installEventFilter(this);
        connect(selector, &QRadioButton::clicked, this, [this, i] { SelectRow(i); });
        grid->addWidget(selector, line, 0);
        grid->addWidget(bottom, line, 1);
        grid->addWidget(top, line, 2);
        selectors_.push_back(selector);
        bottoms_.push_back(bottom);
        tops_.push_back(top);
    }

    auto* buttons = new QHBoxLayout;
    set_ = AddDialogButton(*buttons, QStringLiteral("&Set"), "Set");
    clear_ = AddDialogButton(*buttons, QStringLiteral("&Clear"), "Clear");
    connect(set_, &QPushButton::clicked, this, [this] { SetAction(); });
    connect(clear_, &QPushButton::clicked, this, [this] { ClearAction(); });
    layout->addLayout(buttons);
    AddOkCancel(*this, *layout);
    // With no rows nothing is selected; UpdateButtons then disables both buttons because there are
    // no rows.
    if (rows > 0)
        SelectRow(1);
    UpdateButtons();
}

// Falls back to the default missing_ when the type has no definition for i, so callers always get
// a reference.
const TAttrib& TAttributeSearchDB::Attribute(int i) const {
    const TAttrib* a = type_.Attribute(i);
    return a != nullptr ? *a : missing_;
}

// These accessors return null outside 1..Rows().
QRadioButton* TAttributeSearchDB::Selector(int i) const {
    return (i >= 1 && i <= Rows()) ? selectors_[static_cast<std::size_t>(i)] : nullptr;
}
QLineEdit* TAttributeSearchDB::Bottom(int i) const {
    return (i >= 1 && i <= Rows()) ? bottoms_[static_cast<std::size_t>(i)] : nullptr;
}
QLineEdit* TAttributeSearchDB::Top(int i) const {
    return (i >= 1 && i <= Rows()) ? tops_[static_cast<std::size_t>(i)] : nullptr;
}

void TAttributeSearchDB::SelectRow(int i) {
    if (i < 1 || i > Rows())
        return;
    selected_ = i;
    // Shows the tab that holds row i, so its checked selector is visible.
    pages_->setCurrentIndex((i - 1) / kRowsPerPage);
    Selector(i)->setChecked(true);
    UpdateButtons();
}

void TAttributeSearchDB::UpdateButtons() {
    const bool any = Rows() > 0;
    const bool set = any && RowSet(selected_);
    const char f = any ? Attribute(selected_).aformat : 'S';
    set_->setEnabled(any && !set && (f == 'C' || f == 'I' || f == 'R'));
    clear_->setEnabled(set);
}

// A row with only one filled field counts as unset here, so Set stays available for it.
void TAttributeSearchDB::FieldLeft(int i) {
    rowSet_[static_cast<std::size_t>(i)] = !Bottom(i)->text().isEmpty() && !Top(i)->text().isEmpty();
    UpdateButtons();
}

// The entry starts with the field's current text. On Cancel the field is left as it was and false
// is returned.
bool TAttributeSearchDB::AskCategory(int i, QLineEdit* field) {
    TCategoryEntryDB entry(ToQString(Attribute(i).atname), field->text(), this);
    if (Services.Run(entry) != QDialog::Accepted)
        return false;
    field->setText(entry.Text());
    return true;
}

// The evaluator lets the expression use the network's system attributes. The accepted value is
// written back as text in the attribute's format.
bool TAttributeSearchDB::AskNumber(int i, QLineEdit* field) {
    const TAttrib& a = Attribute(i);
    const TNumberEvaluator evaluate = SystemNumberEvaluator(&net_);
    TRealNumberExpressionDB entry(ToQString(a.atname), 0, evaluate, this);
    // The nested entry shows its own dialogs through the same services as this dialog.
    entry.Services = Services;
    if (Services.Run(entry) != QDialog::Accepted)
        return false;
    field->setText(ToQString(AttributeFieldText(a, entry.Value(), {})));
    return true;
}

// Asks for the bottom first and then the top. Cancelling the bottom skips the top, and cancelling
// the top keeps the new bottom. FieldLeft then recomputes the set flag, so after both are given
// the row is set and Set becomes disabled.
bool TAttributeSearchDB::SetAction() {
    const int i = selected_;
    // The check on the button's state also covers the double-click path, which calls this method
    // directly.
    if (!set_->isEnabled() || i < 1 || i > Rows())
        return false;
    const bool category = Attribute(i).aformat == 'C';
    bool given = true;
    for (QLineEdit* field : {Bottom(i), Top(i)}) {
        if (!(category ? AskCategory(i, field) : AskNumber(i, field))) {
            given = false;
            break;
        }
        SetFieldTextColor(field, Qt::black);
    }
    FieldLeft(i);
    return given;
}

// Empties both fields and resets their colour; FieldLeft then marks the row unset.
void TAttributeSearchDB::ClearAction() {
    const int i = selected_;
    if (!clear_->isEnabled() || i < 1 || i > Rows())
        return;
    for (QLineEdit* field : {Bottom(i), Top(i)}) {
        field->clear();
        SetFieldTextColor(field, Qt::black);
    }
    FieldLeft(i);
}

void TAttributeSearchDB::accept() {
    // Every field is read before anything is written, so that an error leaves the buffer alone.
    std::vector<TRangeBound> read(static_cast<std::size_t>(Rows()) + 1);
    bool ok = true;
    // A row is read when either trimmed field holds text, so a row with one filled field sends
    // both sides through ReadRangeBound.
    for (int i = 1; i <= Rows(); ++i) {
        const TAttrib& a = Attribute(i);
        TRangeBound& r = read[static_cast<std::size_t>(i)];
        QLineEdit* fields[2] = {Bottom(i), Top(i)};
        for (QLineEdit* field : fields)
            field->setText(TrimmedRight(field->text()));
        r.rangeset = !fields[0]->text().isEmpty() || !fields[1]->text().isEmpty();
        // An empty row keeps a default bound with rangeset false; since every row is copied back,
        // any range the buffer held for it is cleared.
        if (!r.rangeset)
            continue;
        for (QLineEdit* field : fields) {
            const TBoundRead bound = ReadRangeBound(a, FromQString(field->text()), &net_);
            SetFieldTextColor(field, bound.ok ? Qt::black : Qt::red);
            // Each bad field gets its own warning and turns red. The loop goes on, so every error
            // is marked in one pass.
            if (!bound.ok) {
                ok = false;
                Services.Message(QString::fromLatin1(kAttributesCaption), QString::fromLatin1(bound.message),
                                 QMessageBox::Ok, QMessageBox::Warning);
                continue;
            }
            (field == fields[0] ? r.brange : r.trange) = bound.value;
            (field == fields[0] ? r.brangestr : r.trangestr) = a.IsString() ? bound.text : std::string();
        }
    }
    // After any error the dialog stays open and the buffer is left as it was.
    if (!ok)
        return;
    // Only indices 1..Rows() are replaced; other entries of the buffer's ranges are left
    // untouched.
    for (int i = 1; i <= Rows(); ++i)
        buffer_.ranges[static_cast<std::size_t>(i)] = read[static_cast<std::size_t>(i)];
    QDialog::accept();
}

// A double click on a selector selects its row and runs Set, and the event is consumed. Focus
// entering another row's field selects that row but is passed on, so the field still takes the
// focus.
bool TAttributeSearchDB::eventFilter(QObject* watched, QEvent* event) {
    for (int i = 1; i <= Rows(); ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        if (watched == selectors_[at] && event->type() == QEvent::MouseButtonDblClick) {
            SelectRow(i);
            SetAction();
            return true;
        }
        if ((watched == bottoms_[at] || watched == tops_[at]) && event->type() == QEvent::FocusIn &&
            i != selected_)
            SelectRow(i);
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Node and link search

TEntitySearchDB::TEntitySearchDB(TNetwork& net, bool nodes, QWidget* parent)
    : QDialog(parent), Services(DefaultDialogServices(this)), net_(net),
      schema_(nodes ? net.NodeDef : net.LinkDef), buffer_(LoadSearchBuffer(schema_)) {
    setWindowTitle(nodes ? QStringLiteral("Node Search") : QStringLiteral("Link Search"));
    setObjectName(windowTitle());
    types_.assign(1, nullptr);
    modes_.assign(1, nullptr);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // There is one row for each type 1..NamedSearchTypes(schema_).
    const int rows = NamedSearchTypes(schema_);
    for (int t = 1; t <= rows; ++t) {
        auto* button = new QRadioButton(TypeListName(schema_.TypeOf(t)), this);
        button->setObjectName(QStringLiteral("Type%1").arg(t));
        // The type buttons and mode labels are watched for double clicks.
        button->installEventFilter(this);
        connect(button, &QRadioButton::clicked, this, [this, t] { SelectType(t); });
        auto* mode = new QLabel(this);
        mode->setObjectName(QStringLiteral("Mode%1").arg(t));
        mode->installEventFilter(this);
        grid->addWidget(button, t - 1, 0);
        grid->addWidget(mode, t - 1, 1);
        types_.push_back(button);
        modes_.push_back(mode);
        // This runs after the push, because ModeLabel(t) checks t against Rows(), which grows with
        // types_.
        UpdateRow(t);
    }
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    boolean_ = AddDialogButton(*buttons, QStringLiteral("&Boolean"), "Boolean");
    attributes_ = AddDialogButton(*buttons, QStringLiteral("&Attributes"), "Attributes");
    connect(boolean_, &QPushButton::clicked, this, [this] { ToggleBoolean(); });
    connect(attributes_, &QPushButton::clicked, this, [this] { EditAttributes(); });
    layout->addLayout(buttons);
    AddOkCancel(*this, *layout);
    // Both buttons stay disabled until a type is selected; SelectType(1) enables them when there
    // are rows.
    boolean_->setEnabled(false);
    attributes_->setEnabled(false);
    if (rows > 0)
        SelectType(1);
}

QRadioButton* TEntitySearchDB::TypeButton(int t) const {
    return (t >= 1 && t <= Rows()) ? types_[static_cast<std::size_t>(t)] : nullptr;
}
QLabel* TEntitySearchDB::ModeLabel(int t) const {
    return (t >= 1 && t <= Rows()) ? modes_[static_cast<std::size_t>(t)] : nullptr;
}

void TEntitySearchDB::UpdateRow(int t) {
    const bool andor = buffer_.types[static_cast<std::size_t>(t)].andor;
    ModeLabel(t)->setText(QString::fromLatin1(CombinationMode(andor, schema_.TypeOf(t).atcount)));
}

void TEntitySearchDB::SelectType(int t) {
    if (t < 1 || t > Rows())
        return;
    selected_ = t;
    TypeButton(t)->setChecked(true);
    boolean_->setEnabled(true);
    // "&Attributes" is enabled only when the selected type has attributes.
    attributes_->setEnabled(schema_.TypeOf(t).atcount > 0);
}

void TEntitySearchDB::ToggleBoolean() {
    if (selected_ < 1 || selected_ > Rows())
        return;
    // Only the buffer copy is flipped; the schema is changed only by this dialog's OK.
    bool& andor = buffer_.types[static_cast<std::size_t>(selected_)].andor;
    andor = !andor;
    UpdateRow(selected_);
}

bool TEntitySearchDB::EditAttributes() {
    if (selected_ < 1 || selected_ > Rows() || !attributes_->isEnabled())
        return false;
    // The attribute dialog edits this buffer's entry for the type in place, so its OK changes the
    // copy and not the schema.
    TAttributeSearchDB dialog(net_, schema_.TypeOf(selected_),
                              buffer_.types[static_cast<std::size_t>(selected_)], this);
    dialog.Services = Services;
    return Services.Run(dialog) == QDialog::Accepted;
}

void TEntitySearchDB::accept() {
    // Writes every type's mode and ranges into the schema; Cancel discards the buffer.
    StoreSearchBuffer(buffer_, schema_);
    QDialog::accept();
}

// A double click on a mode label toggles the mode, and a double click on a type button opens its
// ranges. Both consume the event.
bool TEntitySearchDB::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (int t = 1; t <= Rows(); ++t) {
            if (watched == ModeLabel(t)) {
                SelectType(t);
                ToggleBoolean();
                return true;
            }
            if (watched == TypeButton(t)) {
                SelectType(t);
                EditAttributes();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Polygon search

TPolygonSearchDB::TPolygonSearchDB(TNetwork& net, TWindowSettings& window, QWidget* parent)
    : QDialog(parent), Services(DefaultDialogServices(this)), net_(net), window_(window) {
    setWindowTitle(QString::fromLatin1(kPolygonSearchCaption));
    setObjectName(windowTitle());
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Owner Node:"), this));
    // The owner and the check boxes start from the window's settings.
    owner_ = new QLineEdit(ToQString(window.PolygonSearchString), this);
    owner_->setObjectName(QStringLiteral("Owner"));
    owner_->setMaxLength(static_cast<int>(kMaxPolygonSearchText));
    row->addWidget(owner_);
    layout->addLayout(row);
    // Each check box uses its text as its object name.
    auto check = [&](const char* text, bool on) {
        auto* box = new QCheckBox(QString::fromLatin1(text), this);
        box->setObjectName(QString::fromLatin1(text));
        box->setChecked(on);
        layout->addWidget(box);
        return box;
    };
    nodes_ = check("Nodes", window.PolygonSearchbyNode);
    links_ = check("Links", window.PolygonSearchbyLink);
    outside_ = check("Outside", window.PolygonSearchOutside);
    twoEnds_ = check("2 Ends", window.PolygonSearch2Ends);
    AddOkCancel(*this, *layout);
}

void TPolygonSearchDB::accept() {
    TPolygonSearchRequest request;
    request.Owner = FromQString(owner_->text());
    request.Nodes = nodes_->isChecked();
    request.Links = links_->isChecked();
    request.Outside = outside_->isChecked();
    request.TwoEnds = twoEnds_->isChecked();
    // The outcome is kept for Outcome().
    outcome_ = ApplyPolygonSearch(net_, window_, request);
    // A warning appears only when PolygonSearchMessage returns text. The dialog is accepted in
    // every case, including when the owner is not found.
    if (const char* message = PolygonSearchMessage(outcome_)) {
        Services.Message(QString::fromLatin1(kPolygonSearchCaption), QString::fromLatin1(message),
                         QMessageBox::Ok, QMessageBox::Warning);
    }
    QDialog::accept();
}

// ---------------------------------------------------------------------------------------------
// Commands

bool RunEntitySearch(TNetwork& net, bool nodes, const TDialogServices& services, QWidget* parent) {
    // When no type of the kind has a name, false is returned without showing the dialog.
    if (NamedSearchTypes(nodes ? net.NodeDef : net.LinkDef) == 0)
        return false;
    TEntitySearchDB dialog(net, nodes, parent);
    // The caller's services replace the default ones set in the constructor.
    dialog.Services = services;
    return services.Run(dialog) == QDialog::Accepted;
}

bool RunPolygonSearch(TNetwork& net, TWindowSettings& window, const TDialogServices& services,
                      QWidget* parent) {
    TPolygonSearchDB dialog(net, window, parent);
    dialog.Services = services;
    return services.Run(dialog) == QDialog::Accepted;
}

} // namespace zan
