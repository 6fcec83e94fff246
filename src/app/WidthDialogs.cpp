/*
 * Builds the dialogs behind a sketch window's width commands and the commands that run them. These
 * are the width status tabs, the width expressions of nodes, links or desire lines, and the width
 * intervals. Each dialog is preset from the window's settings and keeps its edits in its own
 * widgets and copies. Only its Store method writes back, and the Run functions call Store only
 * when Services.Run returns Accepted, so a cancelled dialog changes nothing. GetWidths parses a
 * width file into a copy of the width data and replaces the window's data only on success.
 * PutWidths saves the data and remembers the chosen file name.
 */
#include "app/WidthDialogs.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <span>
#include <string>
#include <utility>

#include "app/CalculateDialog.h"
#include "calc/Expression.h"
#include "calc/NumberText.h"
#include "display/TripTable.h"
#include "display/WidthFile.h"
#include "interchange/ReportFormats.h"
#include "model/Network.h"
#include "render/TextCodec.h"
#include "schema/EntityClass.h"

namespace zan {

namespace {

// Used three times: as each expression field's maximum length, when Store copies a field's text,
// and when EditField takes the editor's text.
constexpr int kMaxExpressionLength = 255; // characters of a stored expression text
// Top of the Size/Width spin boxes' range. Store also uses it to recognise a preset that the spin
// box had to clamp.
constexpr int kMaxIntervalValue = 255;
// Rows per tab of the intervals dialog, so interval k sits on tab (k-1)/10. For example, interval
// 23 is on tab index 2, labelled "21-30".
constexpr int kRowsPerPage = 10;
const QString kGetWidthsCaption = QStringLiteral("Get Widths");
const QString kPutWidthsCaption = QStringLiteral("Put Widths");
const QString kWidthFilter = QStringLiteral("ZAN Width Files (*.wdt)");
// Shown by the intervals dialog's OK when any bottom or top field fails to parse.
const QString kBadRangeMessage = QStringLiteral("Error in width/size range.");

QString Latin(const char* text) {
    return QString::fromLatin1(text);
}
// The object name lets tests find the box, and its checked state comes straight from the stored
// setting.
QCheckBox* CheckBox(const QString& text, const char* name, bool checked, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(Latin(name));
    box->setChecked(checked);
    return box;
}

// The status lists: item texts with the statuses they stand for.
struct TStatusItem {
    const char* text;
    TWidthStatus status;
};
// Each list pairs its visible texts with statuses. Nodes offer traverse where links offer arrow;
// both start with nonee, widthh and colorr.
constexpr std::array<TStatusItem, 4> kNodeStatusItems{{{"None", TWidthStatus::nonee},
                                                       {"Size:Color:::", TWidthStatus::widthh},
                                                       {"Color:Size", TWidthStatus::colorr},
                                                       {"Polygon:Size:Color", TWidthStatus::traverse}}};
constexpr std::array<TStatusItem, 4> kLinkStatusItems{{{"None", TWidthStatus::nonee},
                                                       {"Width:Width:Color", TWidthStatus::widthh},
                                                       {"Color:Width", TWidthStatus::colorr},
                                                       {"Arrow:Color", TWidthStatus::arrow}}};

// Each item carries its status as item data, so StoreStatus reads back the enum itself rather than
// the row position.
QComboBox* MakeStatusList(std::span<const TStatusItem> items, TWidthStatus current, const char* name,
                          QWidget* parent) {
    auto* list = new QComboBox(parent);
    list->setObjectName(Latin(name));
    int shown = -1; // a status the class does not offer selects nothing and is kept
    for (const TStatusItem& item : items) {
        if (item.status == current)
            shown = list->count();
        list->addItem(Latin(item.text), static_cast<int>(item.status));
    }
    list->setCurrentIndex(shown);
    return list;
}

// Writes only when a row is selected. A list left at index -1 keeps the stored status untouched,
// even one that neither list offers.
void StoreStatus(const QComboBox* list, TWidthStatus& status) {
    if (list->currentIndex() >= 0)
        status = static_cast<TWidthStatus>(list->currentData().toInt());
}

// The full int32 range replaces QSpinBox's default 0..99, so any stored legend coordinate is shown
// and stored back without being clamped.
QSpinBox* CoordinateField(std::int32_t value, const char* name, QWidget* parent) {
    auto* field = new QSpinBox(parent);
    field->setObjectName(Latin(name));
    field->setRange(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    field->setValue(value);
    return field;
}

// Slot 3, for example, shows as "F3".
QString FontSlotText(int slot) {
    return QStringLiteral("F") + QString::number(slot);
}

// A bound as the intervals dialog shows it.
QString BoundText(double value) {
    // Fixed notation with 15 decimals, so 0.5 shows as "0.500000000000000". Store compares a field
    // against this exact text to tell whether the user changed it.
    return QString::number(value, 'f', 15);
}

// Surrounding spaces are trimmed first. The result is false whenever ParseReal refuses the text,
// and value is then not to be relied on.
bool ParseBound(const QString& text, double& value) {
    return ParseReal(FromQString(text.trimmed()), value);
}

// Clearing uses the application palette's base colour, not the field's old one, so a field marked
// and then unmarked looks like any other.
void MarkBad(QLineEdit* field, bool bad) {
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base,
                     bad ? QColor(Qt::red) : QGuiApplication::palette().color(QPalette::Base));
    field->setPalette(palette);
}

} // namespace

// ---- Width Status ----

TWidthStatusDB::TWidthStatusDB(const TNetwork& net, const TWindowSettings& window,
                               const TWidthStatusCallbacks& callbacks, QWidget* parent)
    : QDialog(parent), net_(net), window_(window), callbacks_(callbacks), tables_(window.DesireTables) {
    // tables_ starts as a copy of the window's desire tables. Load Table and Clear Table change
    // only this copy until Store hands it to the window.
    setWindowTitle(QStringLiteral("Width Status"));
    setObjectName(QStringLiteral("WidthStatus"));
    // Default services for a dialog used on its own. The Run functions replace them with the
    // caller's services after construction.
    Services = DefaultDialogServices(this);
    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("WidthStatusPages"));
    pages_->addTab(OptionsPage(window), QStringLiteral("Options"));
    pages_->addTab(LegendsPage(window), QStringLiteral("Legends"));
    pages_->addTab(DesirePage(window), QStringLiteral("Desire"));
    layout->addWidget(pages_);
    AddOkCancel(*this, *layout);
}

QWidget* TWidthStatusDB::OptionsPage(const TWindowSettings& window) {
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    // Both lists are preset from the window's width data. A status missing from a list leaves that
    // list with nothing selected.
    nodeStatus_ = MakeStatusList(kNodeStatusItems, window.wd.nodewidthstatus, "NodeStatus", page);
    linkStatus_ = MakeStatusList(kLinkStatusItems, window.wd.linkwidthstatus, "LinkStatus", page);
    grid->addWidget(new QLabel(QStringLiteral("Nodes"), page), 0, 0);
    grid->addWidget(nodeStatus_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Links"), page), 1, 0);
    grid->addWidget(linkStatus_, 1, 1);
    nodeNotFound_ = CheckBox(QStringLiteral("Show nodes not found"), "ShowNodesNotFound",
                             window.wd.nodenotfoundaction, page);
    linkNotFound_ = CheckBox(QStringLiteral("Show links not found"), "ShowLinksNotFound",
                             window.wd.linknotfoundaction, page);
    primaryOnRight_ = CheckBox(QStringLiteral("Primary width on right"), "PrimaryOnRight",
                               window.Display.PrimaryOnRight, page);
    grid->addWidget(nodeNotFound_, 2, 0, 1, 2);
    grid->addWidget(linkNotFound_, 3, 0, 1, 2);
    grid->addWidget(primaryOnRight_, 4, 0, 1, 2);
    grid->setRowStretch(5, 1);
    return page;
}

QWidget* TWidthStatusDB::LegendsPage(const TWindowSettings& window) {
    auto* page = new QWidget(this);
    auto* layout = new QHBoxLayout(page);
    // Two passes. The nodes pass fills legends_[0] from anodelegend, and the links pass fills
    // legends_[1] from alinklegend. Store, ShowFontSlot and ChooseLegendFont use the same mapping.
    for (const bool nodes : {true, false}) {
        const TLegendRecord& legend = nodes ? window.wd.anodelegend : window.wd.alinklegend;
        TLegendFields& f = legends_[nodes ? 0 : 1];
        auto* group = new QGroupBox(nodes ? QStringLiteral("Nodes") : QStringLiteral("Links"), page);
        auto* form = new QFormLayout(group);
        f.x = CoordinateField(legend.x, nodes ? "NodeLegendX" : "LinkLegendX", group);
        f.y = CoordinateField(legend.y, nodes ? "NodeLegendY" : "LinkLegendY", group);
        // The slot number itself lives in f.slot. The read-only field only displays it, and only
        // ChooseLegendFont changes it.
        f.slot = legend.afont;
        f.font = new QLineEdit(group);
        f.font->setObjectName(nodes ? QStringLiteral("NodeLegendFont") : QStringLiteral("LinkLegendFont"));
        f.font->setReadOnly(true);
        f.font->setToolTip(QStringLiteral("Double-click to choose the font"));
        // The dialog's eventFilter turns a double-click on this field into the font chooser.
        f.font->installEventFilter(this);
        f.box = CheckBox(QStringLiteral("Draw box"), nodes ? "NodeLegendBox" : "LinkLegendBox", legend.dobox,
                         group);
        f.bitmaps = new QPushButton(QStringLiteral("View Bitmaps"), group);
        f.bitmaps->setObjectName(nodes ? QStringLiteral("NodeViewBitmaps")
                                       : QStringLiteral("LinkViewBitmaps"));
        // Keeps the button from acting as the dialog's default, so Enter still reaches OK rather
        // than View Bitmaps.
        f.bitmaps->setAutoDefault(false);
        // The callback is optional. Without one, the button does nothing.
        connect(f.bitmaps, &QPushButton::clicked, this, [this, nodes] {
            if (callbacks_.ViewBitmaps)
                callbacks_.ViewBitmaps(nodes);
        });
        form->addRow(QStringLiteral("X:"), f.x);
        form->addRow(QStringLiteral("Y:"), f.y);
        form->addRow(f.font);
        form->addRow(f.box);
        form->addRow(f.bitmaps);
        layout->addWidget(group);
        // ShowFontSlot reads the field through legends_, so it can run only after f.font and
        // f.slot are set in this pass.
        ShowFontSlot(nodes);
    }
    return page;
}

QWidget* TWidthStatusDB::DesirePage(const TWindowSettings& window) {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(new QLabel(QStringLiteral("Load Status:"), page));
    loadStatus_ = new QLabel(page);
    loadStatus_->setObjectName(QStringLiteral("LoadStatus"));
    // The status reflects the copied tables: "no table" when the window had none, otherwise
    // loaded.
    loadStatus_->setText(ToQString(tables_.empty() ? kNoTableStatus : kTableLoadedStatus));
    statusRow->addWidget(loadStatus_, 1);
    layout->addLayout(statusRow);
    auto* buttons = new QHBoxLayout;
    QPushButton* load = AddDialogButton(*buttons, QStringLiteral("Load Table"), "LoadTable");
    QPushButton* clear = AddDialogButton(*buttons, QStringLiteral("Clear Table"), "ClearTable");
    buttons->addStretch();
    connect(load, &QPushButton::clicked, this, [this] { LoadTable(); });
    connect(clear, &QPushButton::clicked, this, [this] { ClearTable(); });
    layout->addLayout(buttons);
    showDesire_ = CheckBox(QStringLiteral("Show desire lines"), "ShowDesireLines",
                           window.Display.ShowDesireLines, page);
    layout->addWidget(showDesire_);
    auto* group = new QGroupBox(QStringLiteral("Placement"), page);
    auto* groupLayout = new QVBoxLayout(group);
    auto* exclusive = new QButtonGroup(group);
    const std::array<const char*, 3> texts{"Center", "Right Side", "Left Side"};
    const std::array<const char*, 3> names{"PlacementCenter", "PlacementRight", "PlacementLeft"};
    // Three buttons in one QButtonGroup, which is exclusive, each with an id equal to its index.
    // Index 0 is Center, 1 Right Side and 2 Left Side, matching DesirePlacement.
    for (std::size_t i = 0; i < placement_.size(); ++i) {
        placement_[i] = new QRadioButton(Latin(texts[i]), group);
        placement_[i]->setObjectName(Latin(names[i]));
        exclusive->addButton(placement_[i], static_cast<int>(i));
        groupLayout->addWidget(placement_[i]);
    }
    // A stored placement outside 0..2 leaves every button unchecked. Store then leaves
    // DesirePlacement as it was.
    const int current = window.Display.DesirePlacement;
    if (current >= 0 && current < static_cast<int>(placement_.size()))
        placement_[static_cast<std::size_t>(current)]->setChecked(true);
    layout->addWidget(group);
    layout->addStretch();
    return page;
}

// nullptr for any placement outside 0..2.
QRadioButton* TWidthStatusDB::PlacementButton(int placement) const {
    return placement >= 0 && placement < static_cast<int>(placement_.size())
               ? placement_[static_cast<std::size_t>(placement)]
               : nullptr;
}

void TWidthStatusDB::ShowFontSlot(bool nodes) {
    const TLegendFields& f = legends_[nodes ? 0 : 1];
    f.font->setText(FontSlotText(f.slot));
}

// Returns false when no chooser callback exists or the chooser gives no slot (nullopt). On false,
// the slot and the field are unchanged.
bool TWidthStatusDB::ChooseLegendFont(bool nodes) {
    if (!callbacks_.ChooseFont)
        return false;
    TLegendFields& f = legends_[nodes ? 0 : 1];
    const std::optional<int> chosen = callbacks_.ChooseFont(f.slot);
    if (!chosen)
        return false;
    // An out-of-range answer is pulled to the nearest slot. For example, -1 becomes 0 and
    // kFontSlots becomes kFontSlots-1.
    f.slot = std::clamp(*chosen, 0, kFontSlots - 1);
    ShowFontSlot(nodes);
    return true;
}

bool TWidthStatusDB::LoadTable() {
    TFileRequest ask;
    ask.caption = QStringLiteral("Load Desire Table");
    ask.filters = QStringLiteral("Trip tables (*.txt);;All files (*)");
    ask.selectedFilter = QStringLiteral("Trip tables (*.txt)");
    ask.defaultSuffix = QStringLiteral("txt");
    const QString path = Services.ChooseFile ? Services.ChooseFile(ask) : QString();
    if (path.isEmpty())
        return false;
    // The loader looks names up among the nodes the window draws and replaces the tables of the
    // settings it is given: a copy of the window's, whose tables become the dialog's.
    TWindowSettings scratch = window_;
    // Emptied first, so the loaded tables replace the old ones rather than adding to them.
    scratch.DesireTables.clear();
    const TTripTableResult result = LoadDesireTables(LocalPath(path), net_, scratch);
    tables_ = std::move(scratch.DesireTables);
    // A failed load drops whatever was read, so the dialog ends with no tables. The status line
    // then shows the loader's own message.
    if (!result.ok)
        tables_.clear();
    loadStatus_->setText(ToQString(result.ok ? std::string(kTableLoadedStatus) : result.status));
    return result.ok;
}

// Also releases the vector's storage. Store will then give the window an empty set of tables.
void TWidthStatusDB::ClearTable() {
    tables_.clear();
    tables_.shrink_to_fit();
    loadStatus_->setText(ToQString(kNoTableStatus));
}

// A double-click on either legend font field opens the chooser. The event is consumed, so the line
// edit does not also select a word. Every other event goes to QDialog.
bool TWidthStatusDB::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (const bool nodes : {true, false}) {
            if (watched == legends_[nodes ? 0 : 1].font) {
                ChooseLegendFont(nodes);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Writes all three tabs into the window. The node and link legends map back through legends_[0]
// and legends_[1] exactly as they were read.
void TWidthStatusDB::Store(TWindowSettings& window) {
    TWidthData& wd = window.wd;
    StoreStatus(nodeStatus_, wd.nodewidthstatus);
    StoreStatus(linkStatus_, wd.linkwidthstatus);
    wd.nodenotfoundaction = nodeNotFound_->isChecked();
    wd.linknotfoundaction = linkNotFound_->isChecked();
    window.Display.PrimaryOnRight = primaryOnRight_->isChecked();
    // Coordinates come from the spin boxes, so each value lies within int32.
    for (const bool nodes : {true, false}) {
        const TLegendFields& f = legends_[nodes ? 0 : 1];
        TLegendRecord& legend = nodes ? wd.anodelegend : wd.alinklegend;
        legend.x = f.x->value();
        legend.y = f.y->value();
        legend.afont = f.slot;
        legend.dobox = f.box->isChecked();
    }
    window.Display.ShowDesireLines = showDesire_->isChecked();
    // With no button checked, the loop assigns nothing and the old placement stays.
    for (std::size_t i = 0; i < placement_.size(); ++i) {
        if (placement_[i]->isChecked())
            window.Display.DesirePlacement = static_cast<std::int32_t>(i);
    }
    // A copy, so the dialog's own tables stay intact after Store.
    window.DesireTables = tables_;
}

// ---- width expressions ----

TWidthExpressionsDB::TWidthExpressionsDB(const TNetwork& net, const TWidthData& wd, TWidthExpressionKind kind,
                                         QWidget* parent)
    : QDialog(parent), net_(net), kind_(kind) {
    Services = DefaultDialogServices(this);
    // The title follows the kind. The desire kind also reaches the third branch.
    setWindowTitle(kind == TWidthExpressionKind::nodes   ? QStringLiteral("Node Size Expressions")
                   : kind == TWidthExpressionKind::links ? QStringLiteral("Link Width Expressions")
                                                         : QStringLiteral("Desire Line Expressions"));
    setObjectName(QStringLiteral("WidthExpressions"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // Adds one expression row. The lambda captures the row's 1-based number so the context menu
    // acts on this field, and records the label in names_ for the editor's title.
    auto addField = [&](const QString& label, const std::string& text, const QString& name) {
        auto* field = new QLineEdit(this);
        field->setObjectName(name);
        field->setMaxLength(kMaxExpressionLength);
        field->setText(ToQString(text));
        field->setMinimumWidth(420);
        field->setContextMenuPolicy(Qt::CustomContextMenu);
        // Counted before the push_back. The first field gets 1 while fields_ is still empty, so
        // Field(i) maps it back to fields_[0].
        const int i = static_cast<int>(fields_.size()) + 1;
        connect(field, &QLineEdit::customContextMenuRequested, this, [this, i, field](const QPoint& at) {
            const std::unique_ptr<QMenu> menu = FieldMenu(i);
            menu->exec(field->mapToGlobal(at));
        });
        field->installEventFilter(this);
        form->addRow(label, field);
        fields_.push_back(field);
        names_.push_back(label);
    };
    // The desire kind has a single field from desirecriterion. The other kinds get one field per
    // named type t, preset from texts[t]; index 0 is not used. With three types, the fields are
    // Expression1..Expression3 from texts[1..3].
    if (kind == TWidthExpressionKind::desire) {
        addField(QStringLiteral("Desire Line"), wd.desirecriterion, QStringLiteral("DesireExpression"));
    } else {
        const bool nodes = kind == TWidthExpressionKind::nodes;
        const TEntityClass& schema = nodes ? net.NodeDef : net.LinkDef;
        const auto& texts = nodes ? wd.nodecriterion : wd.linkcriterion;
        for (int t = 1; t <= NamedTypeCount(schema); ++t)
            addField(TypeListName(schema.TypeOf(t)), texts[static_cast<std::size_t>(t)],
                     QStringLiteral("Expression%1").arg(t));
    }
    layout->addLayout(form);
    AddOkCancel(*this, *layout);
}

// nullptr for any i outside 1..FieldCount.
QLineEdit* TWidthExpressionsDB::Field(int i) const {
    return i >= 1 && i <= FieldCount() ? fields_[static_cast<std::size_t>(i - 1)] : nullptr;
}

// Mirrors the constructor: field i goes back to texts[i], or the single field goes to
// desirecriterion.
void TWidthExpressionsDB::Store(TWidthData& wd) const {
    // Cut to 255 characters, the same limit the fields enforce.
    auto text = [this](int i) { return FromQString(Field(i)->text()).substr(0, kMaxExpressionLength); };
    if (kind_ == TWidthExpressionKind::desire) {
        wd.desirecriterion = text(1);
        return;
    }
    auto& texts = kind_ == TWidthExpressionKind::nodes ? wd.nodecriterion : wd.linkcriterion;
    for (int i = 1; i <= FieldCount(); ++i)
        texts[static_cast<std::size_t>(i)] = text(i);
}

// Returns an empty menu for an index with no field. Otherwise it returns the standard line-edit
// menu with a separator and the Attributes and Properties actions. The caller executes the menu,
// and the unique_ptr destroys it afterwards.
std::unique_ptr<QMenu> TWidthExpressionsDB::FieldMenu(int i) {
    QLineEdit* field = Field(i);
    if (field == nullptr)
        return std::make_unique<QMenu>();
    // Built on the field so the standard edit actions work on it.
    std::unique_ptr<QMenu> menu = LineEditMenu(*field, true);
    auto add = [&](const QString& text, bool enabled, auto&& slot) {
        QAction* action = menu->addAction(text);
        action->setEnabled(enabled);
        // The field is the connection context, so an action's slot cannot outlive the field it
        // edits.
        connect(action, &QAction::triggered, field, slot);
    };
    menu->addSeparator();
    // A desire line belongs to no node or link: it has the trip table's three values but no
    // element properties.
    add(QStringLiteral("Attributes..."), true, [this, i] { InsertAttribute(i); });
    add(QStringLiteral("Properties..."), kind_ != TWidthExpressionKind::desire,
        [this, i] { InsertProperty(i); });
    return menu;
}

// Returns false when there is no field, or when the picker is cancelled or left without a choice.
// Otherwise the chosen attribute's code is inserted at the cursor, replacing any selection, and
// focus returns to the field.
bool TWidthExpressionsDB::InsertAttribute(int i) {
    QLineEdit* field = Field(i);
    if (field == nullptr)
        return false;
    int chosen = 0;
    if (kind_ == TWidthExpressionKind::desire) {
        // A desire line expression reads the cell value and the two nodes' serial numbers as its
        // attributes 1, 2 and 3.
        const std::vector<QStringList> rows{QStringList{QStringLiteral("Trip table value")},
                                            QStringList{QStringLiteral("Origin node serial number")},
                                            QStringList{QStringLiteral("Destination node serial number")}};
        TPickListDB pick(QStringLiteral("Desire Line Attributes"), rows, this);
        if (Services.Run(pick) != QDialog::Accepted || pick.Chosen() < 0)
            return false;
        // The pick list counts rows from 0, while attributes count from 1. Choosing "Destination
        // node serial number" (row 2) inserts the code of attribute 3.
        chosen = pick.Chosen() + 1;
    } else {
        const bool nodes = kind_ == TWidthExpressionKind::nodes;
        TAttributeTreeDB tree(nodes ? net_.NodeDef : net_.LinkDef,
                              nodes ? QStringLiteral("Node Attributes") : QStringLiteral("Link Attributes"),
                              this);
        if (Services.Run(tree) != QDialog::Accepted || tree.ChosenAttribute() < 1)
            return false;
        chosen = tree.ChosenAttribute();
    }
    // The attribute code is lowercased before insertion.
    field->insert(ToQString(AttributeCode(chosen)).toLower());
    field->setFocus();
    return true;
}

// Refused for desire lines, matching the disabled menu item. ChooseProperty is told whether node
// or link properties apply.
bool TWidthExpressionsDB::InsertProperty(int i) {
    QLineEdit* field = Field(i);
    if (field == nullptr || kind_ == TWidthExpressionKind::desire)
        return false;
    const std::optional<QString> code = ChooseProperty(Services, this, kind_ == TWidthExpressionKind::nodes);
    if (!code)
        return false;
    field->insert(*code);
    field->setFocus();
    return true;
}

// Opens the editor titled with the field's label. Returns false when there is no field, the editor
// is cancelled, or the text comes back unchanged after the 255-character cut, so an unchanged text
// leaves the field and its undo history alone.
bool TWidthExpressionsDB::EditField(int i) {
    QLineEdit* field = Field(i);
    if (field == nullptr)
        return false;
    TExpressionEditDB editor(i, field->text(), this);
    editor.setWindowTitle(names_[static_cast<std::size_t>(i - 1)]);
    if (Services.Run(editor) != QDialog::Accepted)
        return false;
    const QString text = editor.Text().left(kMaxExpressionLength);
    if (text == field->text())
        return false;
    // Through the field's own selection, so that its undo takes the edit back.
    field->selectAll();
    field->insert(text);
    return true;
}

// A double-click on any expression field opens its editor and is consumed. Other events pass to
// QDialog.
bool TWidthExpressionsDB::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (int i = 1; i <= FieldCount(); ++i) {
            if (watched == Field(i)) {
                EditField(i);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- width intervals ----

TWidthIntervalsDB::TWidthIntervalsDB(const TWidthData& wd, bool nodes, QWidget* parent)
    : QDialog(parent), nodes_(nodes) {
    // Replaced by the caller's services in RunWidthIntervals, as in the other dialogs.
    Services = DefaultDialogServices(this);
    setWindowTitle(nodes ? QStringLiteral("Node Size Intervals") : QStringLiteral("Link Width Intervals"));
    setObjectName(QStringLiteral("WidthIntervals"));
    // Nodes use nodebottomf and nodetopf, links use linkbottom and linktop. Store picks the same
    // arrays through nodes_.
    const auto& bottoms = nodes ? wd.nodebottomf : wd.linkbottom;
    const auto& tops = nodes ? wd.nodetopf : wd.linktop;
    const auto& actuals = nodes ? wd.nodeactual : wd.linkactual;
    const auto& legends = nodes ? wd.nodelegend : wd.linklegend;
    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("IntervalPages"));
    // One tab per ten intervals, with tab pages starting at intervals 1, 11, 21 and so on.
    for (int first = 1; first <= kWidthIntervals; first += kRowsPerPage) {
        auto* page = new QWidget(pages_);
        auto* grid = new QGridLayout(page);
        grid->addWidget(new QLabel(QStringLiteral("Bottom"), page), 0, 1);
        grid->addWidget(new QLabel(QStringLiteral("Top"), page), 0, 2);
        grid->addWidget(new QLabel(nodes ? QStringLiteral("Size") : QStringLiteral("Width"), page), 0, 3);
        grid->addWidget(new QLabel(QStringLiteral("Legend"), page), 0, 4);
        for (int k = first; k < first + kRowsPerPage; ++k) {
            const auto at = static_cast<std::size_t>(k);
            TRow& row = rows_[Index(k)];
            const int r = k - first + 1;
            grid->addWidget(new QLabel(QString::number(k), page), r, 0);
            // The row keeps its original bounds and the exact text shown for them. Store uses both
            // to tell an untouched field from an edited one.
            row.bottomValue = bottoms[at];
            row.topValue = tops[at];
            row.bottomText = BoundText(row.bottomValue);
            row.topText = BoundText(row.topValue);
            row.actual = actuals[at];
            auto bound = [&](const QString& text, const QString& name) {
                auto* field = new QLineEdit(text, page);
                field->setObjectName(name);
                field->setMinimumWidth(180);
                // Any edit clears the red mark. The bound is checked again only on OK.
                connect(field, &QLineEdit::textEdited, field, [field] { MarkBad(field, false); });
                return field;
            };
            row.bottom = bound(row.bottomText, QStringLiteral("Bottom%1").arg(k));
            row.top = bound(row.topText, QStringLiteral("Top%1").arg(k));
            row.value = new QSpinBox(page);
            row.value->setObjectName(QStringLiteral("Value%1").arg(k));
            // A preset outside 0..255 is clamped by the spin box. Store then keeps the original
            // unless the user changes the value.
            row.value->setRange(0, kMaxIntervalValue);
            row.value->setValue(row.actual);
            row.legend = CheckBox(QString(), "", legends[at], page);
            row.legend->setObjectName(QStringLiteral("Legend%1").arg(k));
            grid->addWidget(row.bottom, r, 1);
            grid->addWidget(row.top, r, 2);
            grid->addWidget(row.value, r, 3);
            grid->addWidget(row.legend, r, 4);
        }
        pages_->addTab(page, QStringLiteral("%1-%2").arg(first).arg(first + kRowsPerPage - 1));
    }
    layout->addWidget(pages_);
    auto* buttons = new QHBoxLayout;
    nominal_ = AddDialogButton(*buttons, QStringLiteral("&Nominal"), "Nominal");
    connect(nominal_, &QPushButton::clicked, this, [this] { Nominal(); });
    buttons->addStretch();
    layout->addLayout(buttons);
    AddOkCancel(*this, *layout);
}

// Only the Size/Width values change, and interval k gets k, so interval 7 gets 7. The bounds and
// the legend boxes stay as they are.
void TWidthIntervalsDB::Nominal() {
    for (int k = 1; k <= kWidthIntervals; ++k)
        Value(k)->setValue(k);
}

// Parses every bottom and top field and sets or clears each red mark. It remembers the first
// interval with a bad field and switches to its tab. For example, a first bad field in interval 14
// selects tab 13/10 = 1, labelled "11-20".
bool TWidthIntervalsDB::CheckBounds() {
    int firstBad = 0;
    for (int k = 1; k <= kWidthIntervals; ++k) {
        for (QLineEdit* field : {Bottom(k), Top(k)}) {
            double value = 0;
            const bool bad = !ParseBound(field->text(), value);
            MarkBad(field, bad);
            if (bad && firstBad == 0)
                firstBad = k;
        }
    }
    // Only the first bad interval's tab is shown, even when later tabs also hold red fields.
    if (firstBad != 0)
        pages_->setCurrentIndex((firstBad - 1) / kRowsPerPage);
    return firstBad == 0;
}

// A refused bound keeps the dialog open with the warning. Only parsable bounds let QDialog::accept
// close it.
void TWidthIntervalsDB::accept() {
    if (!CheckBounds()) {
        Services.Message(windowTitle(), kBadRangeMessage, QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    QDialog::accept();
}

// Writes every interval's bounds, value and legend flag back into the node or link arrays chosen
// by nodes_.
void TWidthIntervalsDB::Store(TWidthData& wd) const {
    auto& bottoms = nodes_ ? wd.nodebottomf : wd.linkbottom;
    auto& tops = nodes_ ? wd.nodetopf : wd.linktop;
    auto& actuals = nodes_ ? wd.nodeactual : wd.linkactual;
    auto& legends = nodes_ ? wd.nodelegend : wd.linklegend;
    // An untouched field returns the original double exactly, so the 15-decimal text never rounds
    // a stored bound. An edited field is parsed, and the original is kept if parsing fails.
    auto bound = [](const QLineEdit* field, const QString& shown, double given) {
        double value = given;
        if (field->text() != shown && !ParseBound(field->text(), value))
            value = given;
        return value;
    };
    for (int k = 1; k <= kWidthIntervals; ++k) {
        const auto at = static_cast<std::size_t>(k);
        const TRow& row = rows_[Index(k)];
        bottoms[at] = bound(row.bottom, row.bottomText, row.bottomValue);
        tops[at] = bound(row.top, row.topText, row.topValue);
        // A preset outside 0..255 was shown clamped. If the spin box still holds that clamped
        // value, the original is kept. For example, 300 is shown as 255: left alone it stays 300,
        // and changed to 200 it stores 200. An in-range preset always takes the spin box's value.
        const bool clamped = row.actual < 0 || row.actual > kMaxIntervalValue;
        if (!clamped || row.value->value() != std::clamp(row.actual, 0, kMaxIntervalValue))
            actuals[at] = row.value->value();
        legends[at] = row.legend->isChecked();
    }
}

// ---- the toolbar's commands ----

bool RunWidthStatus(TDialogServices& services, QWidget* parent, TNetwork& net, TWindowSettings& window,
                    const TWidthStatusCallbacks& callbacks) {
    // The dialog only reads the network. The window's settings change only through Store after
    // acceptance.
    TWidthStatusDB dialog(net, window, callbacks, parent);
    dialog.Services = services;
    if (services.Run(dialog) != QDialog::Accepted)
        return false;
    dialog.Store(window);
    return true;
}

bool RunWidthExpressions(TDialogServices& services, QWidget* parent, const TNetwork& net,
                         TWindowSettings& window, TWidthExpressionKind kind) {
    // Only the width data is passed in and written back.
    TWidthExpressionsDB dialog(net, window.wd, kind, parent);
    dialog.Services = services;
    if (services.Run(dialog) != QDialog::Accepted)
        return false;
    dialog.Store(window.wd);
    return true;
}

bool RunWidthIntervals(TDialogServices& services, QWidget* parent, TWindowSettings& window, bool nodes) {
    // nodes selects the node or link intervals for both reading and Store.
    TWidthIntervalsDB dialog(window.wd, nodes, parent);
    dialog.Services = services;
    if (services.Run(dialog) != QDialog::Accepted)
        return false;
    dialog.Store(window.wd);
    return true;
}

// Returns false when the file chooser gives no path, or when the file cannot be read or parsed, in
// which case a warning is shown first.
bool GetWidths(TDialogServices& services, TWindowSettings& window) {
    TFileRequest ask;
    ask.caption = kGetWidthsCaption;
    ask.filters = kWidthFilter;
    ask.selectedFilter = kWidthFilter;
    ask.defaultSuffix = QStringLiteral("wdt");
    // An empty path means the user cancelled, which returns false without a message.
    const QString path = services.ChooseFile(ask);
    if (path.isEmpty())
        return false;
    // Read into a copy, so that a file that fails half way changes nothing.
    QFile file(path);
    TWidthData wd = window.wd;
    bool ok = file.open(QIODevice::ReadOnly);
    if (ok) {
        const QByteArray data = file.readAll();
        // A read error counts the same as a failed parse. Both lead to the single "not found"
        // warning.
        ok = file.error() == QFileDevice::NoError &&
             ParseWidthFile(std::string_view(data.constData(), static_cast<std::size_t>(data.size())), wd);
    }
    if (!ok) {
        services.Message(kGetWidthsCaption, QStringLiteral("Valid widths file not found."), QMessageBox::Ok,
                         QMessageBox::Warning);
        return false;
    }
    // Reached only when the open, the read and the parse all succeeded.
    window.wd = std::move(wd);
    return true;
}

// Asks for a save path, starting from the last width file name, with overwrite confirmation.
// Returns false on cancel or a write failure.
bool PutWidths(TDialogServices& services, TWindowSettings& window) {
    TFileRequest ask;
    ask.caption = kPutWidthsCaption;
    ask.filters = kWidthFilter;
    ask.selectedFilter = kWidthFilter;
    // The chooser starts from the name saved by the last successful save.
    ask.start = ToQString(window.LastWDTName);
    ask.defaultSuffix = QStringLiteral("wdt");
    ask.save = true;
    ask.confirmOverwrite = true;
    const QString path = services.ChooseFile(ask);
    if (path.isEmpty())
        return false;
    // The core overload takes the local path and the whole window settings, and reports success,
    // caption and message in its result.
    const TWidthFileResult result = PutWidths(LocalPath(path), window);
    if (!result.ok) {
        // The core's message and caption ("Cannot create widths file.", "Get Widths").
        services.Message(ToQString(result.caption), ToQString(result.message), QMessageBox::Ok,
                         QMessageBox::Warning);
        return false;
    }
    // The name as the user knows it, without its folder.
    window.LastWDTName = FromQString(QFileInfo(path).fileName());
    return true;
}

} // namespace zan
