/*
 * Edits the kBackgroundSlots picture placements of one family (JPEG or metafile) on tabs, each
 * with a file name and four numbers. Reference, Paste and Remove change the current tab, and
 * Promote and Demote swap its contents with a neighbour. Nothing is stored until accept: names
 * marked as chosen are checked through CanLoad and every number must parse, with failures painted
 * red. Only when all pass are the slots written back and the changed ones listed. TUnderlayDB is a
 * plain list with "None" at row 0 ahead of the given captions.
 */
#include "app/BackgroundDialogs.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "calc/NumberText.h"
#include "render/TextCodec.h"

namespace zan {

namespace {

constexpr const char* kErrorCaption = "Backgrounds";
// Numbers are shown with ten decimals; 1.5 appears as "1.5000000000".
constexpr int kNumberDecimals = 10;

// The order left, top, X scale, Y scale is the order ShowPlacement and accept use for their value
// arrays.
const char* const kNumberLabels[TBackgroundDB::kNumberFields] = {
    "Left, X:", "Top, Y:", "X Scale:", "Y Scale:"};
const char* const kNumberNames[TBackgroundDB::kNumberFields] = {"Left", "Top", "XScale", "YScale"};

// An empty style sheet restores the default look after a red mark.
void MarkField(QLineEdit* field, bool good) {
    field->setStyleSheet(good ? QString() : QStringLiteral("background-color: red"));
}

} // namespace

// ---- Background Graphics ----

QString TBackgroundDB::FileTitle(TPictureFamily family) {
    return family == TPictureFamily::jpeg ? QStringLiteral("Open JPEG Image")
                                          : QStringLiteral("Open Windows Metafile");
}

QString TBackgroundDB::FileFilter(TPictureFamily family) {
    // The vector pictures this program reads are SVG; the metafile formats stay listed after them.
    return family == TPictureFamily::jpeg
               ? QStringLiteral("JPEG Image (*.jpg *.jpeg);;PNG Image (*.png);;Bitmap Image (*.bmp);;"
                                "All Files (*)")
               : QStringLiteral("SVG Image (*.svg);;EMF Image (*.emf);;WMF Image (*.wmf);;All Files (*)");
}

// ChooseFile wraps Services.ChooseFile and returns an empty path when there is no chooser;
// Reference treats that as a cancel. originalNames_ keeps each slot's starting name for the change
// test in accept.
TBackgroundDB::TBackgroundDB(TPictureFamily family, TBackgrounds& backgrounds, QWidget* parent)
    : QDialog(parent), family_(family), backgrounds_(backgrounds) {
    const bool jpeg = family == TPictureFamily::jpeg;
    setWindowTitle(jpeg ? QStringLiteral("Background Graphics -- JPEG")
                        : QStringLiteral("Background Graphics -- Metafiles"));
    Services = DefaultDialogServices(this);
    ChooseFile = [this](const QString& title, const QString& filter) {
        if (!Services.ChooseFile)
            return QString();
        TFileRequest request;
        request.caption = title;
        request.filters = filter;
        return Services.ChooseFile(request);
    };

    auto* outer = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("Pages"));
    for (int k = 1; k <= kBackgroundSlots; ++k) {
        auto* page = new QWidget(pages_);
        auto* form = new QFormLayout(page);
        TPage& fields = Page(k);
        fields.name = new QLineEdit(page);
        // Room for a full path, and for all ten page tabs.
        fields.name->setMinimumWidth(fields.name->fontMetrics().averageCharWidth() * 48);
        fields.name->setObjectName(QStringLiteral("Name%1").arg(k));
        // Double-clicks on the name fields are caught by eventFilter.
        fields.name->installEventFilter(this);
        // A typed name is checked on OK like a chosen one.
        connect(fields.name, &QLineEdit::textEdited, this, [this, k] { Page(k).named = true; });
        form->addRow(jpeg ? QStringLiteral("JPEG File Name:") : QStringLiteral("Metafile Name:"),
                     fields.name);
        for (int f = 0; f < kNumberFields; ++f) {
            auto* number = new QLineEdit(page);
            number->setObjectName(QString::fromLatin1(kNumberNames[f]) + QString::number(k));
            fields.numbers[static_cast<std::size_t>(f)] = number;
            form->addRow(QString::fromLatin1(kNumberLabels[f]), number);
        }
        const TPicturePlacement placement = Placement(backgrounds, {family, k});
        originalNames_[static_cast<std::size_t>(k)] = placement.name;
        ShowPlacement(k, placement);
        pages_->addTab(page, (jpeg ? QStringLiteral("Jpeg %1") : QStringLiteral("EMF %1")).arg(k));
    }
    outer->addWidget(pages_);

    auto* row = new QHBoxLayout;
    QPushButton* reference = AddDialogButton(*row, QStringLiteral("R&eference"), "Reference");
    reference->setToolTip(QStringLiteral("Import by reference"));
    connect(reference, &QPushButton::clicked, this, &TBackgroundDB::Reference);
    // Only the metafile family can reference the clipboard.
    if (!jpeg) {
        QPushButton* paste = AddDialogButton(*row, QStringLiteral("&Paste"), "Paste");
        paste->setToolTip(QStringLiteral("Reference to clipboard"));
        connect(paste, &QPushButton::clicked, this, &TBackgroundDB::Paste);
    }
    QPushButton* remove = AddDialogButton(*row, QStringLiteral("&Remove"), "Remove");
    connect(remove, &QPushButton::clicked, this, &TBackgroundDB::Remove);
    // Tool buttons join the same row as the push buttons; the arrow text also serves as the object
    // name and accessible name.
    auto arrow = [this, row](Qt::ArrowType type, const QString& text) {
        auto* button = new QToolButton(this);
        button->setArrowType(type);
        button->setObjectName(text);
        button->setToolTip(text);
        button->setAccessibleName(text);
        row->addWidget(button);
        return button;
    };
    promote_ = arrow(Qt::UpArrow, QStringLiteral("Promote"));
    demote_ = arrow(Qt::DownArrow, QStringLiteral("Demote"));
    connect(promote_, &QToolButton::clicked, this, &TBackgroundDB::Promote);
    connect(demote_, &QToolButton::clicked, this, &TBackgroundDB::Demote);
    row->addStretch();
    outer->addLayout(row);
    AddOkCancel(*this, *outer);

    // The arrows are re-enabled whenever the tab changes, including after Promote and Demote.
    connect(pages_, &QTabWidget::currentChanged, this, [this] { UpdateArrows(); });
    UpdateArrows();
}

int TBackgroundDB::CurrentPage() const {
    return pages_->currentIndex() + 1;
}

void TBackgroundDB::SetCurrentPage(int page) {
    if (page >= 1 && page <= kBackgroundSlots)
        pages_->setCurrentIndex(page - 1);
}

QLineEdit* TBackgroundDB::NameField(int page) const {
    return page >= 1 && page <= kBackgroundSlots ? Page(page).name : nullptr;
}

// Returns null for a page outside 1..kBackgroundSlots or a field outside the four numbers.
QLineEdit* TBackgroundDB::NumberField(int page, TNumberField field) const {
    if (page < 1 || page > kBackgroundSlots || static_cast<int>(field) < 0 || field >= kNumberFields)
        return nullptr;
    return Page(page).numbers[static_cast<std::size_t>(field)];
}

// Fills a page's fields only; the page's named flag is left alone.
void TBackgroundDB::ShowPlacement(int page, const TPicturePlacement& placement) {
    TPage& fields = Page(page);
    fields.name->setText(ToQString(placement.name));
    const double values[kNumberFields] = {placement.left, placement.top, placement.xscale, placement.yscale};
    for (int f = 0; f < kNumberFields; ++f)
        fields.numbers[static_cast<std::size_t>(f)]->setText(
            QString::number(values[f], 'f', kNumberDecimals));
}

// A chosen JPEG replaces the whole page with a default placement. A chosen metafile keeps the
// typed numbers and changes only the name. Either way the page is marked so accept checks the
// file.
void TBackgroundDB::Reference() {
    const int page = CurrentPage();
    const QString path = ChooseFile ? ChooseFile(FileTitle(family_), FileFilter(family_)) : QString();
    if (path.isEmpty())
        return;
    TPage& fields = Page(page);
    if (family_ == TPictureFamily::jpeg) {
        // A new picture starts unscaled at the plane's origin.
        TPicturePlacement fresh;
        fresh.name = FromQString(path);
        ShowPlacement(page, fresh);
    } else {
        fields.name->setText(path);
    }
    fields.named = true;
}

// The clipboard name is exempt from the CanLoad check in accept.
void TBackgroundDB::Paste() {
    if (family_ != TPictureFamily::metafile)
        return;
    TPage& fields = Page(CurrentPage());
    fields.name->setText(QString::fromLatin1(kClipboardPictureName));
    fields.named = true;
}

// Clears the page and unmarks it, so accept skips the file check. If the slot had a name, it still
// counts as changed because the name differs from the original.
void TBackgroundDB::Remove() {
    const int page = CurrentPage();
    ShowPlacement(page, TPicturePlacement{});
    Page(page).named = false;
}

// Swaps texts, red marks and named flags between two pages. originalNames_ stays put, so each
// slot's new name is compared with that slot's original.
void TBackgroundDB::ExchangePages(int a, int b) {
    TPage& first = Page(a);
    TPage& second = Page(b);
    auto swapText = [](QLineEdit* x, QLineEdit* y) {
        const QString text = x->text();
        x->setText(y->text());
        y->setText(text);
        const QString style = x->styleSheet();
        x->setStyleSheet(y->styleSheet());
        y->setStyleSheet(style);
    };
    swapText(first.name, second.name);
    for (std::size_t f = 0; f < first.numbers.size(); ++f)
        swapText(first.numbers[f], second.numbers[f]);
    std::swap(first.named, second.named);
}

// The first page cannot move up; the selection follows the moved page.
void TBackgroundDB::Promote() {
    const int page = CurrentPage();
    if (page <= 1)
        return;
    ExchangePages(page, page - 1);
    SetCurrentPage(page - 1);
}

// The last page cannot move down.
void TBackgroundDB::Demote() {
    const int page = CurrentPage();
    if (page >= kBackgroundSlots)
        return;
    ExchangePages(page, page + 1);
    SetCurrentPage(page + 1);
}

void TBackgroundDB::UpdateArrows() {
    const int page = CurrentPage();
    promote_->setEnabled(page > 1);
    demote_->setEnabled(page < kBackgroundSlots);
}

// A double-click on any page's name field switches to that page and runs Reference. The event is
// consumed so the field does not also handle it.
bool TBackgroundDB::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (int k = 1; k <= kBackgroundSlots; ++k) {
            if (watched == Page(k).name) {
                SetCurrentPage(k);
                Reference();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Old red marks are cleared first. A name is checked only when its page is marked, the name is not
// empty, it is not the clipboard name and CanLoad is set. Any failure shows one message and keeps
// the dialog open with the backgrounds unchanged. Slot 0 of `read` is unused.
void TBackgroundDB::accept() {
    std::array<TPicturePlacement, kBackgroundSlots + 1> read;
    bool valid = true;
    for (int k = 1; k <= kBackgroundSlots; ++k) {
        TPage& fields = Page(k);
        MarkField(fields.name, true);
        for (QLineEdit* number : fields.numbers)
            MarkField(number, true);
    }
    for (int k = 1; k <= kBackgroundSlots; ++k) {
        TPage& fields = Page(k);
        TPicturePlacement& placement = read[static_cast<std::size_t>(k)];
        placement.name = FromQString(fields.name->text());
        const bool clipboard = family_ == TPictureFamily::metafile && placement.name == kClipboardPictureName;
        if (fields.named && !placement.name.empty() && !clipboard && CanLoad &&
            !CanLoad(family_, placement.name)) {
            MarkField(fields.name, false);
            valid = false;
        }
        double* values[kNumberFields] = {&placement.left, &placement.top, &placement.xscale,
                                         &placement.yscale};
        for (int f = 0; f < kNumberFields; ++f) {
            QLineEdit* number = fields.numbers[static_cast<std::size_t>(f)];
            if (!ParseReal(FromQString(number->text().trimmed()), *values[f])) {
                MarkField(number, false);
                valid = false;
            }
        }
    }
    if (!valid) {
        if (Services.Message)
            Services.Message(QString::fromLatin1(kErrorCaption), QStringLiteral("Error in file or setting."),
                             QMessageBox::Ok, QMessageBox::Information);
        return;
    }
    changedSlots_.clear();
    for (int k = 1; k <= kBackgroundSlots; ++k) {
        const TPicturePlacement& placement = read[static_cast<std::size_t>(k)];
        // A slot counts as changed when it was chosen this session or its name differs from the
        // original. Every slot is written either way.
        if (Page(k).named || placement.name != originalNames_[static_cast<std::size_t>(k)])
            changedSlots_.push_back(k);
        SetPlacement(backgrounds_, {family_, k}, placement);
    }
    QDialog::accept();
}

// ---- Underlay Network ----

TUnderlayDB::TUnderlayDB(const QStringList& captions, int current, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Underlay Network"));
    auto* outer = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("Underlays"));
    list_->setToolTip(QStringLiteral("Use the Extents box to align networks."));
    // Row 0 is "None" and caption j sits at row j + 1. A current row outside 0..captions.size()
    // falls back to "None".
    list_->addItem(QStringLiteral("None"));
    list_->addItems(captions);
    list_->setCurrentRow(current >= 0 && current <= captions.size() ? current : 0);
    // A double-click accepts the dialog with that row chosen.
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    outer->addWidget(list_);
    AddOkCancel(*this, *outer);
}

// With no current row (-1) this gives 0, meaning "None".
int TUnderlayDB::Chosen() const {
    return std::max(0, list_->currentRow());
}

} // namespace zan
