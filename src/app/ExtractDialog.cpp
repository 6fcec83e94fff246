/*
 * Edits and runs the extract and update settings of a network window in a tabbed dialog: one
 * format line per named node and link type, plus options, new-element names and a scale and
 * translation. Fill copies the window's stored settings into the widgets, Read checks and collects
 * them, and Store writes them back, marking the network modified only when the extract settings
 * really changed. Extract and Update run their operation on the values now shown, and Update
 * stores them first. OpenFormats and SaveFormats move the extract settings to and from a formats
 * file. Each format line has a context menu whose pickers insert attribute, property and item
 * codes at the cursor.
 */
#include "app/ExtractDialog.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <span>
#include <utility>

#include "calc/NumberText.h"
#include "interchange/Extract.h"
#include "interchange/ReportFormats.h"
#include "interchange/Update.h"
#include "model/Network.h"
#include "render/TextCodec.h"

namespace zan {

namespace {

// Length limit of each node or link format line; the option fields below are held to the shorter
// kMaxOptionLength.
constexpr int kMaxFormatLength = 500;
constexpr int kMaxOptionLength = 50;
const QString kTransformCaption = QStringLiteral("Extract/Update");
const QString kFormatsFilter = QStringLiteral("Extract/Update formats (*.xup);;All files (*)");
const QString kTextFilter = QStringLiteral("Text files (*.txt)");
const QString kDbfFilter = QStringLiteral("DBase files (*.dbf)");

QString FromLatin1(const char* text) {
    return QString::fromLatin1(text);
}

QLineEdit* LimitedLine(int maxLength, const char* name, QWidget* parent) {
    auto* line = new QLineEdit(parent);
    line->setMaxLength(maxLength);
    line->setObjectName(QString::fromLatin1(name));
    return line;
}

// A group of radio buttons with ids 0.. in order, objects named prefix0, prefix1, ...
QButtonGroup* RadioGroup(QGroupBox* box, const QStringList& items, const QString& prefix) {
    auto* group = new QButtonGroup(box);
    auto* layout = new QVBoxLayout(box);
    // Button ids follow the order of `items`; checkedId() is then used directly as an index into
    // kSeparations and as the update type.
    for (int i = 0; i < items.size(); ++i) {
        auto* radio = new QRadioButton(items[i], box);
        radio->setObjectName(prefix + QString::number(i));
        group->addButton(radio, i);
        layout->addWidget(radio);
    }
    return group;
}

} // namespace

// ---- the dialog ----

TExtractDB::TExtractDB(TNetwork& net, TWindowSettings& window, QWidget* parent)
    : QDialog(parent), net_(net), window_(window) {
    setWindowTitle(QStringLiteral("Extract and Update"));
    Services = DefaultDialogServices(this);
    auto* outer = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->setUsesScrollButtons(false); // every page's tab stays readable
    outer->addWidget(pages_);

    // Node Formats and Link Formats: one line per type, from type 1 up to the first without a name.
    for (int kind = kNodeReport; kind <= kLinkReport; ++kind) {
        const TEntityClass& schema = kind == kNodeReport ? net.NodeDef : net.LinkDef;
        auto* page = new QWidget;
        auto* form = new QFormLayout(page);
        int shown = 0;
        for (int t = 1; t <= kLastEntityType; ++t) {
            const TEntityType& type = schema.TypeOf(t);
            if (type.ename.empty())
                break;
            auto* line = new QLineEdit(page);
            line->setObjectName(
                (kind == kNodeReport ? QStringLiteral("NodeFormat%1") : QStringLiteral("LinkFormat%1"))
                    .arg(t));
            line->setMaxLength(kMaxFormatLength);
            line->setMinimumWidth(360);
            line->setContextMenuPolicy(Qt::CustomContextMenu);
            // Each right click builds a fresh menu for this line's kind and type, so the attribute
            // and property lists reflect the network at that moment.
            connect(line, &QLineEdit::customContextMenuRequested, this,
                    [this, line, kind, t](const QPoint& at) {
                        // The unique_ptr deletes the menu when exec returns, together with the
                        // actions it owns.
                        const std::unique_ptr<QMenu> menu = FormatMenu(kind, t);
                        menu->exec(line->mapToGlobal(at));
                    });
            form->addRow(ToQString(type.ename), line);
            lines_[static_cast<std::size_t>(kind)][static_cast<std::size_t>(t)] = line;
            ++shown;
        }
        pages_->addTab(page,
                       kind == kNodeReport ? QStringLiteral("Node Formats") : QStringLiteral("Link Formats"));
        // The kind is used as the tab index, which matches the page just added only while the
        // format pages are the first tabs and the kinds count up from the first tab index.
        pages_->setTabVisible(kind, shown > 0);
    }

    // Options.
    auto* options = new QWidget;
    auto* optionsLayout = new QVBoxLayout(options);
    auto* separationBox = new QGroupBox(QStringLiteral("Data Field Separation"), options);
    separationBox->setObjectName(QStringLiteral("DataFieldSeparation"));
    separation_ = RadioGroup(separationBox,
                             {QStringLiteral("Columnar"), QStringLiteral("Tabs"), QStringLiteral("Commas"),
                              QStringLiteral("dBase")},
                             QStringLiteral("Separation"));
    optionsLayout->addWidget(separationBox);
    auto* names = new QFormLayout;
    search_ = LimitedLine(kMaxOptionLength, "NameSearch", options);
    replace_ = LimitedLine(kMaxOptionLength, "NameReplace", options);
    names->addRow(QStringLiteral("Name Search:"), search_);
    names->addRow(QStringLiteral("Name Replace:"), replace_);
    optionsLayout->addLayout(names);
    filterNodes_ = new QCheckBox(QStringLiteral("Filter-out nodes with no attached links"), options);
    filterNodes_->setObjectName(QStringLiteral("FilterNodes"));
    assumeNames_ = new QCheckBox(QStringLiteral("Update Assume Names (Nxxx, Lxxx)"), options);
    assumeNames_->setObjectName(QStringLiteral("UpdateAssumeNames"));
    polygonsOnly_ = new QCheckBox(QStringLiteral("Extract Only Nodes with Polygons"), options);
    polygonsOnly_->setObjectName(QStringLiteral("PolygonsOnly"));
    // Each option checkbox is stacked under the separation box; the stretch after them keeps them
    // at the top of the page.
    for (QCheckBox* box : {filterNodes_, assumeNames_, polygonsOnly_})
        optionsLayout->addWidget(box);
    optionsLayout->addStretch();
    pages_->addTab(options, QStringLiteral("Options"));

    // New Elements.
    auto* elements = new QWidget;
    auto* elementsLayout = new QVBoxLayout(elements);
    auto* oldNew = new QGroupBox(QStringLiteral("Update Old/New"), elements);
    updateType_ = RadioGroup(
        oldNew, {QStringLiteral("Old Links/Nodes"), QStringLiteral("New Nodes"), QStringLiteral("New Links")},
        QStringLiteral("UpdateType"));
    elementsLayout->addWidget(oldNew);
    auto* newForms = new QFormLayout;
    newNodes_ = LimitedLine(kMaxOptionLength, "NewNodes", elements);
    newLinks_ = LimitedLine(kMaxOptionLength, "NewLinks", elements);
    newForms->addRow(QStringLiteral("New Nodes:"), newNodes_);
    newForms->addRow(QStringLiteral("New Links:"), newLinks_);
    elementsLayout->addLayout(newForms);
    elementsLayout->addStretch();
    pages_->addTab(elements, QStringLiteral("New Elements"));

    // Transform.
    auto* transform = new QWidget;
    auto* transformLayout = new QVBoxLayout(transform);
    // The order of these names fixes the meaning of each transform_ slot, at = 2 * g + axis: for
    // example g = 1, axis = 0 gives slot 2, "XTranslate". Fill, Clear and Read all rely on this
    // order (two scales, then two translations).
    const char* const fieldNames[] = {"XScale", "YScale", "XTranslate", "YTranslate"};
    for (int g = 0; g < 2; ++g) {
        auto* box = new QGroupBox(
            g == 0 ? QStringLiteral("Update Scale") : QStringLiteral("Update Translation"), transform);
        auto* form = new QFormLayout(box);
        for (int axis = 0; axis < 2; ++axis) {
            const auto at = static_cast<std::size_t>(2 * g + axis);
            transform_[at] = new QLineEdit(box);
            transform_[at]->setObjectName(QString::fromLatin1(fieldNames[at]));
            form->addRow(axis == 0 ? QStringLiteral("X:") : QStringLiteral("Y:"), transform_[at]);
        }
        transformLayout->addWidget(box);
    }
    transformLayout->addStretch();
    pages_->addTab(transform, QStringLiteral("Transform"));

    // The buttons.
    auto* buttons = new QHBoxLayout;
    // Every button is added to the one row at the bottom, below the tabs, and is named so it can
    // be found by object name.
    auto button = [&](const QString& text, const char* name) {
        return AddDialogButton(*buttons, text, name);
    };
    QPushButton* ok = button(QStringLiteral("OK"), "OK");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(button(QStringLiteral("Cancel"), "Cancel"), &QPushButton::clicked, this, &QDialog::reject);
    connect(button(QStringLiteral("&Clear"), "Clear"), &QPushButton::clicked, this, [this] { Clear(); });
    connect(button(QStringLiteral("&Extract"), "Extract"), &QPushButton::clicked, this,
            [this] { Extract(); });
    // Kept in a member so Update can disable this button while an update runs.
    updateButton_ = button(QStringLiteral("&Update"), "Update");
    connect(updateButton_, &QPushButton::clicked, this, [this] { Update(); });
    connect(button(QStringLiteral("&Open"), "Open"), &QPushButton::clicked, this, [this] { OpenFormats(); });
    connect(button(QStringLiteral("&Save"), "Save"), &QPushButton::clicked, this, [this] { SaveFormats(); });
    outer->addLayout(buttons);

    // Runs last, once every widget that Fill writes to exists.
    Fill();
}

// Fill starts again from the window's stored settings, so whatever was typed in the dialog and not
// yet stored is discarded.
void TExtractDB::SetModes(bool needsDbf, bool needsPolygonsOnly) {
    needsDbf_ = needsDbf;
    needsPolygonsOnly_ = needsPolygonsOnly;
    Fill();
}

void TExtractDB::SetFilterNodes(bool on) {
    filterNodes_->setChecked(on);
}

QLineEdit* TExtractDB::FormatLine(int kind, int type) const {
    // Returns null for a kind or type out of range, and also for a type that got no line because
    // an earlier type had no name.
    if (kind < kNodeReport || kind > kLinkReport || type < 1 || type > kLastEntityType)
        return nullptr;
    return lines_[static_cast<std::size_t>(kind)][static_cast<std::size_t>(type)];
}

void TExtractDB::Fill() {
    // copy_ keeps the stored reports of types without a line; Reports starts from it so those
    // entries survive a Store.
    copy_ = window_.Extract;
    for (int kind = kNodeReport; kind <= kLinkReport; ++kind) {
        for (int t = 1; t <= kLastEntityType; ++t) {
            if (QLineEdit* line = FormatLine(kind, t))
                line->setText(
                    ToQString(copy_.reports[static_cast<std::size_t>(kind)][static_cast<std::size_t>(t)]));
        }
    }
    // When dBase is forced the dBase radio is shown checked whatever is stored; a stored format
    // missing from kSeparations falls back to the first radio.
    const auto format = std::find(kSeparations.begin(), kSeparations.end(),
                                  needsDbf_ ? TExtractFormat::dbf : copy_.extractform);
    separation_->button(format == kSeparations.end() ? 0 : static_cast<int>(format - kSeparations.begin()))
        ->setChecked(true);
    // All separation radios are locked while dBase is forced; Read then keeps the stored format
    // instead of this shown choice.
    for (QAbstractButton* radio : separation_->buttons())
        radio->setEnabled(!needsDbf_);
    const TUpdateOptions& update = window_.Update;
    search_->setText(ToQString(update.updatesearch));
    replace_->setText(ToQString(update.updatereplace));
    filterNodes_->setChecked(copy_.filternodes);
    assumeNames_->setChecked(copy_.UpdateAssumeNames);
    // A forced polygons-only mode shows the box checked and locked; Read then saves the stored
    // flag, not this forced one.
    polygonsOnly_->setChecked(needsPolygonsOnly_ || copy_.ExtractPolygonsOnly);
    polygonsOnly_->setEnabled(!needsPolygonsOnly_);
    // A stored update type outside 0..2 is shown as the nearest of the three radios.
    updateType_->button(std::clamp(copy_.updatetype, 0, 2))->setChecked(true);
    newNodes_->setText(ToQString(update.NewNodes));
    newLinks_->setText(ToQString(update.NewLinks));
    const std::array<double, 4> values{update.ExtractXScale, update.ExtractYScale, update.ExtractXTranslate,
                                       update.ExtractYTranslate};
    for (std::size_t i = 0; i < transform_.size(); ++i) {
        transform_[i]->setText(ToQString(FormatReal(values[i])));
        // Clears any red marking a failed Read left on the field.
        transform_[i]->setStyleSheet(QString());
    }
}

void TExtractDB::Clear() {
    // Also forgets the stored reports of types without a line, so the next Store writes them as
    // empty.
    copy_.reports = {};
    for (auto& kind : lines_) {
        for (QLineEdit* line : kind) {
            if (line != nullptr)
                line->clear();
        }
    }
    // The filter-nodes box is left as it is.
    for (QLineEdit* text : {search_, replace_, newNodes_, newLinks_})
        text->clear();
    // The identity transform: scales of 1, translations of 0, in transform_ slot order.
    const std::array<const char*, 4> identity{"1", "1", "0", "0"};
    for (std::size_t i = 0; i < transform_.size(); ++i) {
        transform_[i]->setText(QString::fromLatin1(identity[i]));
        transform_[i]->setStyleSheet(QString());
    }
    // A forced dBase or polygons-only mode keeps its locked widget untouched.
    if (!needsDbf_)
        separation_->button(0)->setChecked(true);
    updateType_->button(0)->setChecked(true);
    assumeNames_->setChecked(false);
    if (!needsPolygonsOnly_)
        polygonsOnly_->setChecked(false);
}

// Starts from copy_.reports so types without a line keep their entry, then takes the text of every
// shown line.
std::array<std::array<std::string, kLastEntityType + 1>, 2> TExtractDB::Reports() const {
    auto reports = copy_.reports;
    for (int kind = kNodeReport; kind <= kLinkReport; ++kind) {
        for (int t = 1; t <= kLastEntityType; ++t) {
            if (const QLineEdit* line = FormatLine(kind, t))
                reports[static_cast<std::size_t>(kind)][static_cast<std::size_t>(t)] =
                    FromQString(line->text());
        }
    }
    return reports;
}

TExtractFormat TExtractDB::Separation() const {
    // checkedId() is -1 when no radio is checked; that case, like any id past kSeparations, yields
    // the fixed format.
    const int item = separation_->checkedId();
    return item >= 0 && item < static_cast<int>(kSeparations.size())
               ? kSeparations[static_cast<std::size_t>(item)]
               : TExtractFormat::fixed;
}

bool TExtractDB::Read(TExtractSettings& extract, TUpdateOptions& update) {
    // Every transform value must be a number, and a scale other than zero.
    std::array<double, 4> values{};
    bool valid = true;
    for (std::size_t i = 0; i < transform_.size(); ++i) {
        // Only slots 0 and 1 (the scales) must be non-zero; i >= 2 lets any number through for the
        // translations.
        const bool good =
            ParseReal(FromQString(transform_[i]->text().trimmed()), values[i]) && (i >= 2 || values[i] != 0);
        transform_[i]->setStyleSheet(good ? QString() : QStringLiteral("background-color: red"));
        valid = valid && good;
    }
    if (!valid) {
        Services.Message(kTransformCaption, QStringLiteral("Error in transform values."), QMessageBox::Ok,
                         QMessageBox::Warning);
        return false;
    }
    extract.reports = Reports();
    // In a forced mode the stored choice is kept, so the forced dBase format or polygons-only flag
    // is never saved as the window's own setting.
    extract.extractform = needsDbf_ ? window_.Extract.extractform : Separation();
    // The -1 of "nothing checked" becomes update type 0.
    extract.updatetype = std::max(0, updateType_->checkedId());
    extract.UpdateAssumeNames = assumeNames_->isChecked();
    extract.ExtractPolygonsOnly =
        needsPolygonsOnly_ ? window_.Extract.ExtractPolygonsOnly : polygonsOnly_->isChecked();
    extract.filternodes = filterNodes_->isChecked();
    // Starting from the stored update options keeps their fields this dialog does not show, such
    // as the last extract file name.
    update = window_.Update;
    update.updatesearch = FromQString(search_->text());
    update.updatereplace = FromQString(replace_->text());
    update.NewNodes = FromQString(newNodes_->text());
    update.NewLinks = FromQString(newLinks_->text());
    update.ExtractXScale = values[0];
    update.ExtractYScale = values[1];
    update.ExtractXTranslate = values[2];
    update.ExtractYTranslate = values[3];
    return true;
}

// Writes nothing at all when Read fails, so the window's settings are never left half updated.
bool TExtractDB::Store() {
    TExtractSettings extract;
    TUpdateOptions update;
    if (!Read(extract, update))
        return false;
    // The update options are replaced without marking the network modified; only a change of the
    // extract settings below does that.
    window_.Update = update;
    copy_.reports = extract.reports;
    // The extract settings are saved with the network: a change is an edit of it.
    if (!(extract == window_.Extract)) {
        window_.Extract = extract;
        net_.Modified = true;
        if (Edited)
            Edited();
    }
    return true;
}

void TExtractDB::accept() {
    if (Store())
        QDialog::accept();
}

// Runs on the values now in the dialog without storing them, so the window's settings are left as
// they were.
bool TExtractDB::Extract() {
    TExtractRequest request;
    request.reports = Reports();
    request.format = Separation();
    request.filterNodes = filterNodes_->isChecked();
    request.polygonsOnly = polygonsOnly_->isChecked();
    const bool dbf = request.format == TExtractFormat::dbf;
    TFileRequest ask;
    ask.caption = FromLatin1(kExtractCaption);
    ask.filters = kTextFilter + QStringLiteral(";;") + kDbfFilter + QStringLiteral(";;All files (*)");
    ask.selectedFilter = dbf ? kDbfFilter : kTextFilter;
    ask.start = QString::fromLocal8Bit(window_.Update.LastTXTName);
    ask.save = true;
    ask.confirmOverwrite = true;
    QString path = Services.ChooseFile(ask);
    if (path.isEmpty())
        return false;
    // A dBase extract given a name without a suffix gets ".dbf" appended; other formats keep the
    // name as typed.
    if (dbf && QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".dbf");
    request.path = LocalPath(path);
    TExtractResult result;
    {
        // The wait cursor lives only for the extract, so the message boxes below show the normal
        // cursor.
        const TWaitCursor wait;
        result = RunExtract(net_, window_, request);
    }
    // The record count is shown on success and on failure alike, before any failure message.
    Services.Message(FromLatin1(kExtractCaption), QString::fromStdString(ExtractStatusText(result.records)),
                     QMessageBox::Ok, QMessageBox::Warning);
    if (!result.ok) {
        Services.Message(FromLatin1(kExtractCaption), FromLatin1(kExtractFailure), QMessageBox::Ok,
                         QMessageBox::Critical);
        return false;
    }
    // Only the file name, without its folder, is remembered as the starting name of the next file
    // prompt.
    window_.Update.LastTXTName = LocalPath(QFileInfo(path).fileName());
    return true;
}

bool TExtractDB::Update() {
    // Nothing happens unless the user confirms with OK.
    if (Services.Message(FromLatin1(kUpdateCaption), FromLatin1(kUpdateConfirm),
                         QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Question) != QMessageBox::Ok)
        return false;
    {
        // A first Read checks the values before the file prompt and throws its result away; the
        // settings are stored only after a file is chosen, so cancelling the prompt stores
        // nothing.
        TExtractSettings extract;
        TUpdateOptions update;
        if (!Read(extract, update))
            return false;
    }
    TFileRequest ask;
    ask.caption = FromLatin1(kUpdateCaption);
    ask.filters = kTextFilter + QStringLiteral(";;") + kDbfFilter + QStringLiteral(";;All files (*)");
    ask.selectedFilter = Separation() == TExtractFormat::dbf ? kDbfFilter : kTextFilter;
    const QString path = Services.ChooseFile(ask);
    // Store reads the fields again, so the update runs on the same values that the window now
    // holds.
    if (path.isEmpty() || !Store())
        return false;

    // One update at a time: the button waits, and so does the rest of the dialog, while events run
    // now and then to show the progress.
    updateButton_->setEnabled(false);
    setEnabled(false);
    TUpdateResult result;
    bool failed = false;
    {
        const TWaitCursor wait;
        QElapsedTimer clock;
        clock.start();
        std::int64_t shown = 0;
        // The status text is refreshed at row 1, after every 1000 rows, or once 100 ms have passed
        // since the last refresh; for example rows 1, 1001, 2001 on a fast run. processEvents then
        // lets the window repaint, and returning true always lets the update go on.
        const TUpdateProgress progress = [&](std::int64_t row) {
            if (row - shown >= 1000 || clock.elapsed() >= 100 || row == 1) {
                shown = row;
                clock.restart();
                if (Status)
                    Status(QString::fromStdString(UpdateRowText(row)));
                QCoreApplication::processEvents();
            }
            return true;
        };
        // An exception leaves result at its default and counts as a failure reported below.
        try {
            result = UpdateAction(net_, window_, LocalPath(path), progress);
        } catch (const std::exception&) {
            failed = true;
        }
    }
    if (Status && result.rows > 0)
        Status(QString::fromStdString(UpdateRowText(result.rows)));
    // Enabled again before any message box, so the dialog is usable once the update is over.
    setEnabled(true);
    updateButton_->setEnabled(true);
    // Edited is raised whenever rows were applied, even if the update failed afterwards, because
    // those rows have already changed the network.
    if (result.applied > 0 && Edited)
        Edited();
    if (failed || !result.ok) {
        Services.Message(FromLatin1(kUpdateCaption), FromLatin1(kUpdateFailure), QMessageBox::Ok,
                         QMessageBox::Warning);
        return false;
    }
    // Per-row errors are reported only after a run that succeeded overall.
    if (const std::string errors = UpdateErrorText(result); !errors.empty())
        Services.Message(FromLatin1(kUpdateErrorsCaption), ToQString(errors), QMessageBox::Ok,
                         QMessageBox::Critical);
    return true;
}

bool TExtractDB::OpenFormats() {
    TFileRequest ask;
    ask.caption = QStringLiteral("Open Extract/Update Formats");
    ask.filters = kFormatsFilter;
    const QString path = Services.ChooseFile(ask);
    if (path.isEmpty())
        return false;
    // The file is read into a copy of the current settings, so a failed read leaves the window's
    // settings untouched.
    TExtractSettings read = window_.Extract;
    if (!ReadFormatsFile(LocalPath(path), read)) {
        Services.Message(FromLatin1(kFormatsCaption), FromLatin1(kFormatsReadFailure), QMessageBox::Ok,
                         QMessageBox::Warning);
        return false;
    }
    if (!(read == window_.Extract)) {
        window_.Extract = read;
        net_.Modified = true;
        if (Edited)
            Edited();
    }
    // Refills from the window, so the loaded formats replace anything typed in the dialog and not
    // yet stored.
    Fill();
    return true;
}

bool TExtractDB::SaveFormats() {
    // Stores first so the file gets what the dialog shows; a failed Read stops before the file
    // prompt.
    if (!Store())
        return false;
    TFileRequest ask;
    ask.caption = QStringLiteral("Save Extract/Update Formats");
    ask.filters = kFormatsFilter;
    ask.defaultSuffix = QStringLiteral("xup");
    ask.save = true;
    ask.confirmOverwrite = true;
    const QString path = Services.ChooseFile(ask);
    if (path.isEmpty())
        return false;
    // Only the extract settings go into the file, not the update options.
    if (!WriteFormatsFile(LocalPath(path), window_.Extract)) {
        Services.Message(FromLatin1(kFormatsCaption), FromLatin1(kFormatsWriteFailure), QMessageBox::Ok,
                         QMessageBox::Critical);
        return false;
    }
    return true;
}

// ---- the format lines' context menu ----

std::unique_ptr<QMenu> TExtractDB::FormatMenu(int kind, int type) {
    auto menu = std::make_unique<QMenu>();
    QLineEdit* line = FormatLine(kind, type);
    if (line == nullptr)
        return menu;
    auto add = [&](const QString& text, bool enabled, auto&& slot) {
        QAction* action = menu->addAction(text);
        action->setEnabled(enabled);
        // The line is the context object, so the action's slot is disconnected if the line is
        // destroyed first.
        connect(action, &QAction::triggered, line, slot);
    };
    // The edit actions are enabled the way a line edit's own menu would enable them: cut and
    // delete need a selection and an editable line, and paste needs clipboard text.
    const bool selected = line->hasSelectedText();
    const bool editable = !line->isReadOnly();
    add(QStringLiteral("&Undo"), editable && line->isUndoAvailable(), [line] { line->undo(); });
    add(QStringLiteral("Cu&t"), editable && selected, [line] { line->cut(); });
    const QClipboard* clipboard = QGuiApplication::clipboard();
    add(QStringLiteral("&Paste"), editable && clipboard != nullptr && !clipboard->text().isEmpty(),
        [line] { line->paste(); });
    add(QStringLiteral("&Copy"), selected, [line] { line->copy(); });
    add(QStringLiteral("&Delete"), editable && selected, [line] { line->del(); });
    add(QStringLiteral("Select &All"), !line->text().isEmpty(), [line] { line->selectAll(); });
    menu->addSeparator();

    // The type's attributes by name; the pick inserts the alias, or for an attribute without one
    // its one-character code ("1".."9", "a".."z"), which reaches only the first 35.
    const TEntityType& schema = (kind == kNodeReport ? net_.NodeDef : net_.LinkDef).TypeOf(type);
    std::vector<QStringList> attributes;
    std::vector<QString> aliases;
    for (int i = 1; i <= schema.atcount; ++i) {
        const TAttrib* a = schema.Attribute(i);
        // An attribute without an alias is reachable only through its one-character code, so
        // attributes past the 35th without an alias are left out.
        if (a == nullptr || (a->Alias.empty() && i > 35))
            continue;
        attributes.push_back({ToQString(a->atname)});
        // substr(1) drops the leading character of the report code; the comma added below
        // separates items inserted one after another.
        const std::string typed = a->Alias.empty() ? ReportAttributeCode(i).substr(1) : a->Alias;
        aliases.push_back(ToQString(typed) + QLatin1Char(','));
    }
    // The lambda holds its own copies of the lists, so they stay valid after this function returns
    // while the menu is open.
    add(QStringLiteral("Attributes..."), !attributes.empty(), [this, line, attributes, aliases] {
        InsertPicked(line, QStringLiteral("Select Attribute"), attributes, aliases);
    });

    // Built-in properties by description, and the other items by name and description; the pick
    // inserts the name.
    const auto properties = [](std::span<const TNamedDescription> items, bool withName) {
        std::pair<std::vector<QStringList>, std::vector<QString>> rows;
        for (const TNamedDescription& item : items) {
            const QString name = ToQString(item.name);
            const QString description = ToQString(item.description);
            rows.first.push_back(withName ? QStringList{name, description} : QStringList{description});
            rows.second.push_back(name + QLatin1Char(','));
        }
        return rows;
    };
    const struct {
        const char* text;
        const char* caption;
        std::pair<std::vector<QStringList>, std::vector<QString>> rows;
    } pickers[] = {
        {"Node Properties...", "Select Property", properties(NodePropertyItems(), false)},
        {"Link Properties...", "Select Property", properties(LinkPropertyItems(), false)},
        {"Other Items...", "Select Other Item", properties(OtherReportItems(), true)},
    };
    // A picker whose list is empty is shown but disabled.
    for (const auto& picker : pickers) {
        add(QString::fromLatin1(picker.text), !picker.rows.first.empty(),
            [this, line, caption = QString::fromLatin1(picker.caption), rows = picker.rows] {
                InsertPicked(line, caption, rows.first, rows.second);
            });
    }
    return menu;
}

void TExtractDB::InsertPicked(QLineEdit* line, const QString& caption, const std::vector<QStringList>& rows,
                              const std::vector<QString>& inserts) {
    TPickListDB pick(caption, rows, this);
    // Services.Run runs the picker, so a cancelled pick inserts nothing.
    if (Services.Run(pick) != QDialog::Accepted)
        return;
    const int chosen = pick.Chosen();
    // A pick outside the insert list, including -1 for no choice, inserts nothing.
    if (chosen < 0 || chosen >= static_cast<int>(inserts.size()))
        return;
    // QLineEdit::insert replaces any selected text with the pick, otherwise inserts it at the
    // cursor; focus then goes back to the line for further typing.
    line->insert(inserts[static_cast<std::size_t>(chosen)]);
    line->setFocus();
}

} // namespace zan
