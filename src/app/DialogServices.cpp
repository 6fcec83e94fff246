/*
 * Implements the shared dialog helpers. DefaultDialogServices fills each TDialogServices hook with
 * a real Qt box bound to one parent widget. The small builders (OK/Cancel row, text-field menu,
 * memo window, plain button) give dialogs widgets with object names that tests can find.
 * TPickListDB lays its rows out in a header-less tree sized to its content and reports the current
 * row's index. TWaitCursor pushes the wait cursor when constructed and pops it when destroyed, so
 * nested instances stack on Qt's override-cursor stack.
 */
#include "app/DialogServices.h"

#include <QAction>
#include <QClipboard>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "model/WindowSettings.h"
#include "render/TextCodec.h"
#include "schema/EntityClass.h"

namespace zan {

// Qt keeps override cursors on an application-wide stack, so each construction must be matched by
// exactly one restore in the destructor; copying is deleted for that reason.
TWaitCursor::TWaitCursor() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}
TWaitCursor::~TWaitCursor() {
    QGuiApplication::restoreOverrideCursor();
}

// The box is parented to `dialog` and appended as the last widget of `layout`. Its signals reach
// the dialog through the virtual accept and reject, so an overridden accept that validates input
// still runs.
void AddOkCancel(QDialog& dialog, QBoxLayout& layout) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("Cancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout.addWidget(buttons);
}

// The menu has no parent and the caller owns it. Enabled states are read once here, when the menu
// is built, not each time it is shown. Each slot runs with the field as context, so the connection
// ends if the field is destroyed.
std::unique_ptr<QMenu> LineEditMenu(QLineEdit& field, bool editable) {
    auto menu = std::make_unique<QMenu>();
    QLineEdit* f = &field;
    // `add` captures `menu` by reference, so it may only be called while this function runs.
    auto add = [&](const QString& text, bool enabled, auto&& slot) {
        QAction* action = menu->addAction(text);
        action->setEnabled(enabled);
        QObject::connect(action, &QAction::triggered, f, slot);
    };
    const bool selected = f->hasSelectedText();
    const QClipboard* clipboard = QGuiApplication::clipboard();
    add(QStringLiteral("&Undo"), editable && f->isUndoAvailable(), [f] { f->undo(); });
    add(QStringLiteral("Cu&t"), editable && selected, [f] { f->cut(); });
    // Paste needs a clipboard that exists and holds non-empty text, besides an editable field.
    add(QStringLiteral("&Paste"), editable && clipboard != nullptr && !clipboard->text().isEmpty(),
        [f] { f->paste(); });
    add(QStringLiteral("&Copy"), selected, [f] { f->copy(); });
    add(QStringLiteral("&Delete"), editable && selected, [f] { f->del(); });
    // Select All, like Copy, ignores `editable`, so both stay usable in read-only fields.
    add(QStringLiteral("Select &All"), !f->text().isEmpty(), [f] { f->selectAll(); });
    return menu;
}

// The memo dialog lives on the stack and owns its layout and children, so all of them go away on
// return. When services.Run is unset, it falls back to a plain exec.
void ShowMemo(const TDialogServices& services, QWidget* parent, const QString& text) {
    QDialog memo(parent);
    memo.setWindowTitle(QStringLiteral("Memo"));
    memo.setObjectName(QStringLiteral("Memo"));
    auto* layout = new QVBoxLayout(&memo);
    auto* view = new QPlainTextEdit(text, &memo);
    view->setObjectName(QStringLiteral("MemoText"));
    view->setReadOnly(true);
    view->setMinimumSize(420, 300);
    layout->addWidget(view);
    auto* close = new QDialogButtonBox(QDialogButtonBox::Ok, &memo);
    QObject::connect(close, &QDialogButtonBox::accepted, &memo, &QDialog::accept);
    layout->addWidget(close);
    if (services.Run)
        services.Run(memo);
    else
        memo.exec();
}

std::string LocalPath(const QString& path) {
    // Encodes with the system's local 8-bit codec rather than UTF-8.
    return path.toLocal8Bit().toStdString();
}

// Only the first '&' is removed: "&Pipe" becomes "Pipe", and "A&B&C" becomes "AB&C".
QString TypeListName(const TEntityType& type) {
    QString name = ToQString(type.ename);
    const qsizetype amp = name.indexOf(QLatin1Char('&'));
    if (amp >= 0)
        name.remove(amp, 1);
    return name;
}

// Counts up from type 1 and stops at the first empty name or at kLastEntityType. With types 1, 2
// and 4 named, the result is 2.
int NamedTypeCount(const TEntityClass& schema) {
    int n = 0;
    while (n < kLastEntityType && !schema.TypeOf(n + 1).ename.empty())
        ++n;
    return n;
}

// The button starts without a parent and is adopted when the row's layout is installed on a
// widget. With autoDefault off, it never becomes the default button on focus, so Enter still
// reaches OK.
QPushButton* AddDialogButton(QHBoxLayout& row, const QString& text, const char* name) {
    auto* b = new QPushButton(text);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    row.addWidget(b);
    return b;
}

// Every hook captures `parent` by value, so that widget must outlive the returned services.
// Message casts its int arguments to QMessageBox's icon and button types and returns the standard
// button that exec reports.
TDialogServices DefaultDialogServices(QWidget* parent) {
    TDialogServices services;
    services.Message = [parent](const QString& caption, const QString& text, int buttons, int icon) {
        QMessageBox box(static_cast<QMessageBox::Icon>(icon), caption, text,
                        static_cast<QMessageBox::StandardButtons>(buttons), parent);
        return box.exec();
    };
    // Save mode accepts any name; open mode accepts only an existing file. Overwrite confirmation
    // is turned off unless the request asks for it. Cancel or an empty selection yields an empty
    // string; otherwise the result is the first selected file.
    services.ChooseFile = [parent](const TFileRequest& request) {
        QFileDialog dialog(parent, request.caption, request.start, request.filters);
        dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
        if (!request.selectedFilter.isEmpty())
            dialog.selectNameFilter(request.selectedFilter);
        dialog.setDefaultSuffix(request.defaultSuffix);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().front();
    };
    services.Run = [](QDialog& dialog) { return dialog.exec(); };
    // The 16 colours are written into QColorDialog's static, application-wide custom slots before
    // it opens. An invalid result from getColor means the user cancelled.
    services.ChooseColor = [parent](const QColor& initial, const std::array<QColor, 16>& custom,
                                    const QString& caption) -> std::optional<QColor> {
        for (int i = 0; i < 16; ++i)
            QColorDialog::setCustomColor(i, custom[static_cast<std::size_t>(i)]);
        const QColor chosen = QColorDialog::getColor(initial, parent, caption);
        if (!chosen.isValid())
            return std::nullopt;
        return chosen;
    };
    services.ChooseFont = [parent](const QFont& initial, const QString& caption) -> std::optional<QFont> {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, initial, parent, caption);
        if (!ok)
            return std::nullopt;
        return chosen;
    };
    return services;
}

// ---- pick list ----

TPickListDB::TPickListDB(const QString& caption, const std::vector<QStringList>& rows, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("PickList"));
    // Starts at 1 so that an empty row list still gets one column.
    int columns = 1;
    for (const QStringList& row : rows)
        columns = std::max(columns, static_cast<int>(row.size()));
    list_->setColumnCount(columns);
    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    for (const QStringList& row : rows)
        new QTreeWidgetItem(list_, row); // owned by the list
    int width = 0;
    // Each column is first fitted to its contents; the sum is the width the rows need.
    for (int c = 0; c < columns; ++c) {
        list_->resizeColumnToContents(c);
        width += list_->columnWidth(c);
    }
    // Wide enough for the longest description without scrolling sideways, and tall enough for a
    // dozen rows or so.
    const int frame = 2 * list_->frameWidth();
    const int bar = list_->verticalScrollBar()->sizeHint().width();
    // Example: columns of 300 and 200, a 2-pixel frame and a 16-pixel bar give 526. Any width
    // beyond 720 is capped.
    list_->setMinimumWidth(std::min(width + frame + bar + 8, 720));
    const int row = std::max(list_->sizeHintForRow(0), list_->fontMetrics().height());
    // The row count is clamped to 4..14: two rows still reserve four row heights, and thirty rows
    // reserve fourteen and scroll. The font height stands in for the row height when row 0 gives
    // none.
    list_->setMinimumHeight(frame + row * std::clamp(static_cast<int>(rows.size()), 4, 14));
    // Guarded, so an empty list has no current item and Chosen returns -1.
    if (list_->topLevelItemCount() > 0)
        list_->setCurrentItem(list_->topLevelItem(0));
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // The clicked row is made current before accept, so Chosen reports it.
        list_->setCurrentItem(item);
        accept();
    });
    layout->addWidget(list_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OK"));
    // As the default button, OK takes the Enter key.
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("Cancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

int TPickListDB::Chosen() const {
    QTreeWidgetItem* item = list_->currentItem();
    // The index is the row's position in the list given to the constructor, since rows are added
    // in order.
    return item != nullptr ? list_->indexOfTopLevelItem(item) : -1;
}

} // namespace zan
