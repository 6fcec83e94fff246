/*
 * Builds and runs the loop settings dialog: a list of window captions the user can reorder or
 * delete, a frame-rate slider, and three spin boxes for the start hour, start minute and interval
 * length. Show loads the captions, sorted by SortLoopCaptions, and the stored TLoopSettings into
 * the widgets, and keeps the caption-to-network lookup. The move and delete actions change only
 * the list. accept copies the widget values back, looks up each listed caption's network, and
 * stores the captions only when LoopCompatible accepts that set of networks. Show must run before
 * each exec, because accept relies on the lookup Show stored.
 */
#include "app/LoopDialog.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

#include "render/TextCodec.h"

namespace zan {

namespace {

// Each item keeps its caption's bytes under this role. Captions therefore returns exactly the
// std::string that was given to Show, whatever text the item displays.
constexpr int kCaptionRole = Qt::UserRole; // the caption's own bytes

// The box is limited to [min, max], so any value read back in accept already lies in that range.
QSpinBox* ClockBox(QWidget* parent, const char* name, int min, int max, const QString& hint) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(min, max);
    box->setToolTip(hint);
    return box;
}

// The action goes into owner's own action list. Because the list uses Qt::ActionsContextMenu, Qt
// shows those actions as its context menu. owner is also the action's parent.
QAction* MenuAction(QWidget& owner, const QString& text, const char* name) {
    auto* action = new QAction(text, &owner);
    action->setObjectName(QString::fromLatin1(name));
    owner.addAction(action);
    return action;
}

} // namespace

// Services is taken from DefaultDialogServices and may be replaced before the dialog runs; accept
// shows its message only when Message is set.
TLoopDB::TLoopDB(TLoopSettings& settings, QWidget* parent)
    : QDialog(parent), Services(DefaultDialogServices(this)), settings_(settings) {
    setWindowTitle(tr("Loop through Networks"));
    auto* layout = new QVBoxLayout(this);

    auto* lines = new QHBoxLayout;
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("LoopList"));
    list_->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(MenuAction(*list_, tr("Promote"), "Promote"), &QAction::triggered, this, &TLoopDB::MoveUp);
    connect(MenuAction(*list_, tr("Demote"), "Demote"), &QAction::triggered, this, &TLoopDB::MoveDown);
    connect(MenuAction(*list_, tr("Delete"), "Delete"), &QAction::triggered, this, &TLoopDB::DeleteLine);
    lines->addWidget(list_, 1);
    auto* edits = new QVBoxLayout;
    // Each button has autoDefault off, so pressing Enter in the dialog never moves or deletes a
    // line.
    const auto addButton = [this, edits](const QString& text, const char* name, void (TLoopDB::*act)()) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, act);
        edits->addWidget(b);
    };
    addButton(tr("Move line up"), "MoveUp", &TLoopDB::MoveUp);
    addButton(tr("Move line down"), "MoveDown", &TLoopDB::MoveDown);
    addButton(tr("Delete network from loop"), "DeleteLine", &TLoopDB::DeleteLine);
    edits->addStretch(1);
    lines->addLayout(edits);
    layout->addLayout(lines);

    // Position 1 is the fastest rate: a frame every 250 ms.
    auto* rate = new QGridLayout;
    rate_ = new QSlider(Qt::Horizontal, this);
    rate_->setObjectName(QStringLiteral("FrameRate"));
    // Ten positions, one tick each. The slider value is copied into settings.rate unchanged, so
    // stored rates stay within 1 to 10.
    rate_->setRange(1, 10);
    rate_->setPageStep(1);
    rate_->setTickPosition(QSlider::TicksBelow);
    rate_->setTickInterval(1);
    rate_->setToolTip(tr("Animation Frame Rate"));
    rate->addWidget(new QLabel(tr("Frames Per Minute"), this), 0, 0, 1, 3, Qt::AlignHCenter);
    rate->addWidget(new QLabel(tr("120"), this), 1, 0);
    rate->addWidget(rate_, 1, 1);
    rate->addWidget(new QLabel(tr("24"), this), 1, 2);
    rate->setColumnStretch(1, 1);
    layout->addLayout(rate);

    auto* clock = new QHBoxLayout;
    // The hour (0 to 23) and minute (0 to 59) give the clock time of the first interval. Each
    // interval lasts at least 1 minute.
    hour_ = ClockBox(this, "Hour", 0, 23, tr("Start hour of first interval"));
    minute_ = ClockBox(this, "Minutes", 0, 59, tr("Start minute of first interval"));
    interval_ = ClockBox(this, "Interval", 1, 60, tr("Length of an interval in minutes"));
    clock->addWidget(new QLabel(tr("Hour"), this));
    clock->addWidget(hour_);
    clock->addWidget(new QLabel(tr("Minutes"), this));
    clock->addWidget(minute_);
    clock->addWidget(new QLabel(tr("Interval"), this));
    clock->addWidget(interval_);
    clock->addStretch(1);
    layout->addLayout(clock);

    AddOkCancel(*this, *layout);
}

void TLoopDB::Show(const std::vector<std::string>& captions,
                   std::function<const TNetwork*(const std::string&)> networkOf) {
    networkOf_ = std::move(networkOf);
    // clear deletes the earlier items, so a dialog shown again lists only the new captions.
    list_->clear();
    for (const std::string& caption : SortLoopCaptions(captions)) {
        auto* item = new QListWidgetItem(ToQString(caption), list_); // owned by the list
        item->setData(kCaptionRole, QByteArray::fromStdString(caption));
    }
    // Selecting row 0 gives the move and delete actions a current row. With an empty list,
    // currentRow stays -1 and every action returns at once.
    if (list_->count() > 0)
        list_->setCurrentRow(0);
    rate_->setValue(settings_.rate);
    hour_->setValue(settings_.hour);
    minute_->setValue(settings_.minute);
    interval_->setValue(settings_.interval);
}

std::vector<std::string> TLoopDB::Captions() const {
    std::vector<std::string> captions;
    for (int r = 0; r < list_->count(); ++r)
        captions.push_back(list_->item(r)->data(kCaptionRole).toByteArray().toStdString());
    return captions;
}

void TLoopDB::MoveTo(int from, int to) {
    // Out-of-range rows are ignored. Moving the first line up (to -1) or the last line down (to
    // count) therefore does nothing, and so does any move with no selection.
    if (from < 0 || to < 0 || from >= list_->count() || to >= list_->count())
        return;
    QListWidgetItem* item = list_->takeItem(from);
    list_->insertItem(to, item);
    list_->setCurrentRow(to);
}

void TLoopDB::MoveUp() {
    const int row = list_->currentRow();
    MoveTo(row, row - 1);
}

void TLoopDB::MoveDown() {
    const int row = list_->currentRow();
    MoveTo(row, row + 1);
}

void TLoopDB::DeleteLine() {
    const int row = list_->currentRow();
    if (row < 0)
        return;
    // After the delete, the selection stays at the same index, which now holds the following line.
    // If the deleted line was the last one, the selection moves to the new last row: deleting row
    // 3 of 4 selects row 2.
    delete list_->takeItem(row); // taken items belong to the caller
    if (list_->count() > 0)
        list_->setCurrentRow(std::min(row, list_->count() - 1));
}

void TLoopDB::accept() {
    settings_.rate = rate_->value();
    settings_.hour = hour_->value();
    settings_.minute = minute_->value();
    settings_.interval = interval_->value();
    // The captions are read in list order, so the loop follows the order the user arranged.
    const std::vector<std::string> captions = Captions();
    std::vector<const TNetwork*> networks;
    networks.reserve(captions.size());
    for (const std::string& caption : captions)
        networks.push_back(networkOf_ ? networkOf_(caption) : nullptr);
    const bool compatible = LoopCompatible(networks);
    if (!compatible && Services.Message)
        Services.Message(tr("Loop"), tr("Schemas not compatible, looping will not occur!"), QMessageBox::Ok,
                         QMessageBox::Critical);
    // A failed check leaves the loop with no captions and allowed false, but the rate and clock
    // values are still stored. The dialog closes as accepted in both cases.
    settings_.captions.clear();
    if (compatible)
        settings_.captions = captions;
    settings_.allowed = compatible;
    QDialog::accept();
}

} // namespace zan
