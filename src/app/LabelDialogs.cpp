/*
 * Builds the label dialogs of a sketch window from Qt widgets and runs them through
 * TDialogServices, whose Run hook can stand in for exec. Each dialog edits a working copy of
 * TLabelSettings and copies it to its result only in accept, so the Run functions write back to
 * the window only after OK. Entity Labels opens Select Label and Label Font for the selected row
 * through its own Services and redraws that row from the copy. Labels Format reads its fields in
 * accept and stays open when a length is refused. The shared helpers fill the slot lists, add the
 * OK and Cancel row and make a double click act as OK.
 */
#include "app/LabelDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/NumberEntry.h"
#include "display/Labels.h"
#include "model/Network.h"
#include "render/LabelFonts.h"
#include "render/TextCodec.h"
#include "schema/EntityClass.h"

namespace zan {

namespace {

constexpr int kLastSlot = 10;       // label font slots 0..10 (11 is the plot title's)
constexpr int kMaxLabelLength = 50; // a composed label line holds at most 50 characters
constexpr int kMaxPrecision = 15;
constexpr int kListFontPixels = 48; // larger slots are shown at this size in the lists

const QString kFormatCaption = QStringLiteral("Labels Format");

// Converts an int index to the size_t that std::array wants; callers check the range first.
std::size_t At(int i) {
    return static_cast<std::size_t>(i);
}

// Takes a 64-bit value so that both list rows and stored 32-bit slots can be checked by one test.
bool ValidSlot(std::int64_t slot) {
    return slot >= 0 && slot <= kLastSlot;
}

// A slot's font as a list shows it: the slot's own font, very large ones held to a readable size.
QFont ListFont(const TLogFont& font) {
    // The height is widened before abs so that the most negative value cannot overflow. For
    // example, a height of -200 is shown at 48 and a height of 0 at 1.
    const std::int64_t h = std::abs(std::int64_t{font.Height});
    return SlotQFont(font, static_cast<int>(std::clamp<std::int64_t>(h, 1, kListFontPixels)));
}

// Fills a list with the eleven label font slots, each drawn in its own font.
void FillSlotList(QListWidget& list, const TLabelSettings& labels) {
    // Items are added in slot order, so row n is slot n; Slot() and ShowSlot rely on this.
    for (int slot = 0; slot <= kLastSlot; ++slot) {
        auto* item = new QListWidgetItem(ToQString(labels.FontNames[At(slot)]), &list); // owned by the list
        item->setFont(ListFont(labels.LogFontArray[At(slot)]));
    }
}

// The OK and Cancel row of a dialog.
QDialogButtonBox* OkCancel(QDialog& dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("Cancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

// Runs a dialog; true only when it was run and closed by OK.
bool RunAccepted(TDialogServices& services, QDialog& dialog) {
    // A Run hook in the services replaces exec, so the dialog can be run without a modal loop.
    const int answer = services.Run ? services.Run(dialog) : dialog.exec();
    // Both the code returned by Run and the dialog's own result must say Accepted, so a hook that
    // reports Accepted for a dialog that was not closed by OK still counts as a refusal.
    return answer == QDialog::Accepted && dialog.result() == QDialog::Accepted;
}

// Selects a row of a list and, on a double click, closes the dialog by OK.
void DoubleClickIsOk(QDialog& dialog, QListWidget& list) {
    QObject::connect(&list, &QListWidget::itemDoubleClicked, &dialog,
                     [&dialog, &list](QListWidgetItem* item) {
                         // The clicked row is made current before accept, so Code() or Slot()
                         // returns that row.
                         list.setCurrentItem(item);
                         dialog.accept();
                     });
}

} // namespace

// ---- Select Label ----

TSelectLabelDB::TSelectLabelDB(const TEntityType& type, bool nodes, int current, QWidget* parent)
    : QDialog(parent), current_(current) {
    setWindowTitle(tr("Select Label"));
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("LabelList"));
    // codes_ runs parallel to the list rows, so a row number indexes its code.
    for (const auto& [name, code] : SelectLabelItems(type, nodes)) {
        list_->addItem(ToQString(name));
        codes_.push_back(code);
    }
    // If blank is not in the list either, no row is selected and Code() returns current_.
    if (!SelectCode(current))
        SelectCode(kLabelBlank); // the row the "Entity Labels" list shows for an unknown code
    DoubleClickIsOk(*this, *list_);
    layout->addWidget(list_);
    layout->addWidget(OkCancel(*this));
}

int TSelectLabelDB::Code() const {
    const int row = list_->currentRow();
    return row >= 0 && row < static_cast<int>(codes_.size()) ? codes_[At(row)] : current_;
}

bool TSelectLabelDB::SelectCode(int code) {
    // When a code appears twice, the first row with it is selected.
    const auto it = std::find(codes_.begin(), codes_.end(), code);
    if (it == codes_.end())
        return false;
    list_->setCurrentRow(static_cast<int>(it - codes_.begin()));
    return true;
}

// ---- Label Font ----

TLabelFontDB::TLabelFontDB(const TLabelSettings& labels, int current, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Label Font"));
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("FontList"));
    FillSlotList(*list_, labels);
    // A current slot outside 0..10 selects row 0.
    list_->setCurrentRow(ValidSlot(current) ? current : 0);
    DoubleClickIsOk(*this, *list_);
    layout->addWidget(list_);
    layout->addWidget(OkCancel(*this));
}

int TLabelFontDB::Slot() const {
    const int row = list_->currentRow();
    return ValidSlot(row) ? row : -1;
}

std::optional<int> ChooseLabelFont(TDialogServices& services, QWidget* parent, const TLabelSettings& labels,
                                   int current) {
    TLabelFontDB dialog(labels, current, parent);
    // Cancel, or OK with no row selected, gives nothing.
    if (!RunAccepted(services, dialog) || dialog.Slot() < 0)
        return std::nullopt;
    return dialog.Slot();
}

// ---- Entity Labels ----

namespace {

enum EntityColumn { kNameColumn = 0, kFirstColumn = 1, kSecondColumn = 2, kFontColumn = 3 };

} // namespace

TEntityLabelsDB::TEntityLabelsDB(const TEntityClass& schema, const TLabelSettings& labels, bool nodes,
                                 QWidget* parent)
    : QDialog(parent), schema_(schema), nodes_(nodes), work_(labels), result_(labels) {
    setWindowTitle(tr("Entity Labels"));
    auto* outer = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    outer->addLayout(body);

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("EntityList"));
    list_->setColumnCount(4);
    list_->setHeaderLabels({nodes ? tr("Node Type") : tr("Link Type"), tr("1st"), tr("2nd"), tr("Font")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    // Type 0 always, then every type with a name.
    for (int t = 0; t <= kLastEntityType; ++t) {
        const TEntityType& type = schema.TypeOf(t);
        if (t > 0 && type.ename.empty())
            continue;
        auto* item = new QTreeWidgetItem(list_); // owned by the list
        item->setText(kNameColumn, TypeListName(type));
        item->setData(kNameColumn, Qt::UserRole, t);
        // The row just added is the last top-level item.
        ShowRow(list_->topLevelItemCount() - 1);
    }
    for (int c = 0; c < list_->columnCount(); ++c)
        list_->resizeColumnToContents(c);
    // The width fits the resized columns plus the frames and a margin, but never more than 720
    // pixels.
    list_->setMinimumWidth(std::min(720, list_->header()->length() + 2 * list_->frameWidth() + 24));
    if (list_->topLevelItemCount() > 0)
        list_->setCurrentItem(list_->topLevelItem(0));
    body->addWidget(list_, 1);

    auto* side = new QVBoxLayout;
    auto* first = new QPushButton(tr("&First"), this);
    first->setObjectName(QStringLiteral("FirstButton"));
    auto* second = new QPushButton(tr("&Second"), this);
    second->setObjectName(QStringLiteral("SecondButton"));
    auto* font = new QPushButton(tr("&Font"), this);
    font->setObjectName(QStringLiteral("FontButton"));
    for (QPushButton* b : {first, second, font}) {
        b->setAutoDefault(false);
        side->addWidget(b);
    }
    side->addStretch(1);
    body->addLayout(side);
    connect(first, &QPushButton::clicked, this, [this] { ChooseCode(0); });
    connect(second, &QPushButton::clicked, this, [this] { ChooseCode(1); });
    connect(font, &QPushButton::clicked, this, &TEntityLabelsDB::ChooseFont);

    outer->addWidget(OkCancel(*this));
    // These default services are replaced by the caller's in RunEntityLabels.
    Services = DefaultDialogServices(this);
}

void TEntityLabelsDB::ShowRow(int row) {
    QTreeWidgetItem* item = list_->topLevelItem(row);
    if (item == nullptr)
        return;
    const int t = item->data(kNameColumn, Qt::UserRole).toInt();
    const TEntityType& type = schema_.TypeOf(t);
    // Codes() has one row more than there are types; that last row holds the maximum lengths that
    // Labels Format writes, and it is never shown here.
    const TLabelCodes& codes = Codes()[At(t)];
    item->setText(kFirstColumn, ToQString(LabelCodeName(type, nodes_, codes[0])));
    item->setText(kSecondColumn, ToQString(LabelCodeName(type, nodes_, codes[1])));
    const std::int32_t slot = Fonts()[At(t)];
    // A stored slot outside 0..10 shows an empty font cell.
    item->setText(kFontColumn, ValidSlot(slot) ? ToQString(work_.FontNames[At(slot)]) : QString());
}

int TEntityLabelsDB::SelectedType() const {
    QTreeWidgetItem* item = list_->currentItem();
    return item != nullptr ? item->data(kNameColumn, Qt::UserRole).toInt() : -1;
}

bool TEntityLabelsDB::SelectType(int type) {
    for (int row = 0; row < list_->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = list_->topLevelItem(row);
        if (item->data(kNameColumn, Qt::UserRole).toInt() == type) {
            list_->setCurrentItem(item);
            return true;
        }
    }
    return false;
}

void TEntityLabelsDB::ChooseCode(int line) {
    const int t = SelectedType();
    // Nothing happens with no row selected or for a line other than 0 or 1.
    if (t < 0 || line < 0 || line > 1)
        return;
    // A reference into work_: the chosen code goes straight into the copy, and Cancel in Select
    // Label leaves it as it was.
    std::int32_t& code = Codes()[At(t)][At(line)];
    TSelectLabelDB dialog(schema_.TypeOf(t), nodes_, code, this);
    if (!RunAccepted(Services, dialog))
        return;
    code = dialog.Code();
    ShowRow(list_->indexOfTopLevelItem(list_->currentItem()));
}

void TEntityLabelsDB::ChooseFont() {
    const int t = SelectedType();
    if (t < 0)
        return;
    // As in ChooseCode, the slot is written into work_ only when Label Font returns a choice.
    std::int32_t& slot = Fonts()[At(t)];
    if (const std::optional<int> chosen = ChooseLabelFont(Services, this, work_, slot)) {
        slot = *chosen;
        ShowRow(list_->indexOfTopLevelItem(list_->currentItem()));
    }
}

// Recomputes from the final codes before the copy becomes the result, so the result carries flags
// that match its codes.
void TEntityLabelsDB::accept() {
    RecomputeLabelsThere(work_);
    result_ = work_;
    QDialog::accept();
}

bool RunEntityLabels(TDialogServices& services, QWidget* parent, const TNetwork& net, TWindowSettings& window,
                     bool nodes) {
    // The node or link class is chosen by nodes; the caller's services replace the defaults so
    // that the nested dialogs use the same Run hook.
    TEntityLabelsDB dialog(nodes ? net.NodeDef : net.LinkDef, window.Labels, nodes, parent);
    dialog.Services = services;
    if (!RunAccepted(services, dialog))
        return false;
    window.Labels = dialog.Result();
    return true;
}

// ---- Labels Format ----

TLabelsFormatDB::TLabelsFormatDB(const TLabelSettings& labels, QWidget* parent)
    : QDialog(parent), work_(labels), result_(labels) {
    setWindowTitle(kFormatCaption);
    auto* outer = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    outer->addLayout(body);

    // The font slots.
    auto* styles = new QGroupBox(tr("Font Styles"), this);
    auto* stylesLayout = new QVBoxLayout(styles);
    fonts_ = new QListWidget(styles);
    fonts_->setObjectName(QStringLiteral("FontStyleList"));
    // The list shows the working copy, so SetFont's changes appear at once and are dropped on
    // Cancel.
    FillSlotList(*fonts_, work_);
    fonts_->setCurrentRow(0);
    stylesLayout->addWidget(fonts_);
    auto* setFont = new QPushButton(tr("Set &Font"), styles);
    setFont->setObjectName(QStringLiteral("SetFontButton"));
    setFont->setAutoDefault(false);
    connect(setFont, &QPushButton::clicked, this, &TLabelsFormatDB::SetFont);
    stylesLayout->addWidget(setFont);
    body->addWidget(styles, 1);

    // Placements, lengths and precision.
    auto* right = new QVBoxLayout;
    body->addLayout(right);
    auto* form = new QFormLayout;
    right->addLayout(form);
    // Each item carries its placement number 1..kLabelPlacements, so row p-1 holds placement p; a
    // stored code outside that range selects the first.
    const auto placementList = [this](const char* name, std::int32_t code) {
        auto* list = new QComboBox(this);
        list->setObjectName(QString::fromLatin1(name));
        for (int p = 1; p <= kLabelPlacements; ++p)
            list->addItem(ToQString(PlacementName(p)), p);
        list->setCurrentIndex(code >= 1 && code <= kLabelPlacements ? code - 1 : 0);
        return list;
    };
    nodePosition_ = placementList("NodePositionList", labels.NodeLabelPosition);
    linkPosition_ = placementList("LinkPositionList", labels.LinkLabelPosition);
    form->addRow(tr("Node Position:"), nodePosition_);
    form->addRow(tr("Link Position:"), linkPosition_);
    const auto lengthField = [this](const char* name, std::int32_t length) {
        auto* field = new QLineEdit(QString::number(length), this);
        field->setObjectName(QString::fromLatin1(name));
        return field;
    };
    nodeLength_ = lengthField("NodeLengthEdit", labels.MaxNodeLabelLength());
    linkLength_ = lengthField("LinkLengthEdit", labels.MaxLinkLabelLength());
    form->addRow(tr("Node Length:"), nodeLength_);
    form->addRow(tr("Link Length:"), linkLength_);
    precision_ = new QSpinBox(this);
    precision_->setObjectName(QStringLiteral("PrecisionSpin"));
    precision_->setRange(0, kMaxPrecision);
    // The stored precision is clamped to the spin box's range of 0 to 15 before it is shown.
    precision_->setValue(std::clamp<std::int32_t>(labels.RealPrecision, 0, kMaxPrecision));
    form->addRow(tr("Real Number Precision:"), precision_);

    // The side of line 1 of rotated link labels.
    auto* first = new QGroupBox(tr("First Link Label Location"), this);
    auto* firstLayout = new QVBoxLayout(first);
    firstLabel_ = new QButtonGroup(this);
    // The button ids 0, 1 and 2 are the values stored in firstlabel.
    const std::pair<const char*, const char*> sides[] = {
        {"On Top", "OnTopRB"}, {"On Right", "OnRightRB"}, {"On Left", "OnLeftRB"}};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(tr(sides[i].first), first);
        radio->setObjectName(QString::fromLatin1(sides[i].second));
        firstLabel_->addButton(radio, i);
        firstLayout->addWidget(radio);
    }
    const int side = static_cast<int>(labels.firstlabel);
    // A stored side outside 0..2 checks "On Top".
    firstLabel_->button(side >= 0 && side < 3 ? side : 0)->setChecked(true);
    right->addWidget(first);

    // The switches.
    const auto checkBox = [this, right](const char* text, const char* name, bool on) {
        auto* box = new QCheckBox(tr(text), this);
        box->setObjectName(QString::fromLatin1(name));
        box->setChecked(on);
        right->addWidget(box);
        return box;
    };
    opaque_ = checkBox("Opaque", "OpaqueCB", labels.LabelOpaque);
    rotate_ = checkBox("Rotate Labels", "RotateCB", labels.rotatelinklabels);
    rounded_ = checkBox("Rounded #'s", "RoundedCB", labels.RoundedNumbers);
    suppress_ = checkBox("Suppress All", "SuppressAllCB", labels.SuppressAllLabels);
    hideOverlaps_ = checkBox("Hide Overlapping Labels", "HideOverlapsCB", labels.HideOverlaps);
    right->addStretch(1);

    outer->addWidget(OkCancel(*this));
    Services = DefaultDialogServices(this);
}

void TLabelsFormatDB::ShowSlot(int slot) {
    QListWidgetItem* item = fonts_->item(slot);
    if (item == nullptr)
        return;
    item->setText(ToQString(work_.FontNames[At(slot)]));
    item->setFont(ListFont(work_.LogFontArray[At(slot)]));
}

void TLabelsFormatDB::SetFont() {
    const int slot = fonts_->currentRow();
    // Without a font picker in the services, the button does nothing.
    if (!ValidSlot(slot) || !Services.ChooseFont)
        return;
    TLogFont& font = work_.LogFontArray[At(slot)];
    // The picker works in points: preset it with the slot's point size.
    QFont initial = SlotQFont(font);
    // The point size is at least 1 even for a slot whose size works out to 0 or less.
    initial.setPointSize(std::max(1, FontPointSize(font)));
    const std::optional<QFont> chosen = Services.ChooseFont(initial, ToQString(work_.FontNames[At(slot)]));
    if (!chosen)
        return;
    // The chosen font replaces the slot's font, and the slot is renamed from it; only work_
    // changes until OK.
    font = LogFontOf(*chosen);
    work_.FontNames[At(slot)] = FontSlotName(slot, font);
    ShowSlot(slot);
}

bool TLabelsFormatDB::ReadLength(QLineEdit* field, std::int32_t& value) {
    double typed = 0;
    if (!ReadNumber(field, typed, nullptr, Services, kFormatCaption))
        return false;
    // Written as !(typed >= 0) so that NaN, which fails every comparison, is refused along with
    // negatives.
    if (!(typed >= 0)) { // negative, or not a number at all
        SetFieldTextColor(field, Qt::red);
        if (Services.Message)
            Services.Message(
                kFormatCaption,
                tr("A label length is a number of characters from 0 to %1.").arg(kMaxLabelLength),
                QMessageBox::Ok, QMessageBox::Warning);
        field->setFocus();
        field->selectAll();
        return false;
    }
    // A composed line never holds more than the longest length: longer ones mean the same.
    value = static_cast<std::int32_t>(std::lround(std::min(typed, double{kMaxLabelLength})));
    return true;
}

void TLabelsFormatDB::accept() {
    std::int32_t nodeLength = 0;
    std::int32_t linkLength = 0;
    // The node length is read first and the link length is not read if it fails; returning without
    // QDialog::accept keeps the dialog open, with work_ unchanged.
    if (!ReadLength(nodeLength_, nodeLength) || !ReadLength(linkLength_, linkLength))
        return;
    // The lengths go to column 0 of the extra row after the last entity type, which Entity Labels
    // never shows.
    work_.labelnodes[kLastEntityType + 1][0] = nodeLength;
    work_.labellinks[kLastEntityType + 1][0] = linkLength;
    work_.NodeLabelPosition = nodePosition_->currentData().toInt();
    work_.LinkLabelPosition = linkPosition_->currentData().toInt();
    work_.RealPrecision = precision_->value();
    // checkedId is -1 when no button is checked, which is stored as 0.
    work_.firstlabel = static_cast<TFirstLabelPosition>(std::max(0, firstLabel_->checkedId()));
    work_.LabelOpaque = opaque_->isChecked();
    work_.rotatelinklabels = rotate_->isChecked();
    work_.RoundedNumbers = rounded_->isChecked();
    work_.SuppressAllLabels = suppress_->isChecked();
    work_.HideOverlaps = hideOverlaps_->isChecked();
    result_ = work_;
    QDialog::accept();
}

bool RunLabelsFormat(TDialogServices& services, QWidget* parent, TWindowSettings& window) {
    // The dialog starts from the window's labels, and only OK writes its result back over them.
    TLabelsFormatDB dialog(window.Labels, parent);
    dialog.Services = services;
    if (!RunAccepted(services, dialog))
        return false;
    window.Labels = dialog.Result();
    return true;
}

} // namespace zan
