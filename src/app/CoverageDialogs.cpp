/*
 * Two dialogs drive long polygon analyses over a network and one window's settings. The coverage
 * dialog loads its controls from the window's coverage settings and saved names, and keeps the
 * names in strings_ with entry 0 for the main box. It reads the controls back through Controls()
 * both for a run and for OK. Each Go hands the analysis a poll callback that updates the status,
 * lets pending events run and returns false once a stop is asked for; running_ guards re-entry
 * while those events run. The overlay dialog works the same way, with terminate_ and
 * closeAfterRun_ letting Close end a scan and then the dialog.
 */
#include "app/CoverageDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "analysis/OverlayArea.h"
#include "app/WidthDialogs.h"
#include "calc/NumberText.h"
#include "model/Network.h"
#include "render/TextCodec.h"

namespace zan {

namespace {

constexpr int kMaxCoverageName = 255;
constexpr int kMinRadius = 1;
constexpr int kMaxRadius = 32000;
constexpr int kCoverageTypes = 10;
constexpr const char* kCoverageCaption = "Polygon Coverage";
constexpr const char* kOverlayCaption = "Overlay Area";
constexpr qint64 kOverlayStatusInterval = 50; // milliseconds between repaints of the scan status

// Captions of the buffer kinds in BufferType order. Kind 0 (Polygon) is the only one without a
// radius, see RadiusEnabling.
const char* const kKindTexts[kCoverageKinds] = {"Polygon", "Node Circle", "Link Pearls", "Link Sausage",
                                                "Link Blunt"};

QString StatusOf(const QLineEdit* status) {
    return status->text();
}

void FillList(QComboBox& list, const std::vector<std::string>& texts, std::int32_t position) {
    for (const std::string& text : texts)
        list.addItem(ToQString(text));
    // A stored position outside the list, such as -1 or one past a shorter list, falls back to
    // entry 0.
    list.setCurrentIndex(position >= 0 && position < list.count() ? position : 0);
}

} // namespace

// ---- Polygon Coverage ----

TPolygonCoverageDB::TPolygonCoverageDB(TNetwork& net, TWindowSettings& window, QWidget* parent)
    : QDialog(parent), net_(net), window_(window) {
    setWindowTitle(QString::fromLatin1(kCoverageCaption));
    Services = DefaultDialogServices(this);
    // Letting pending events run during a run is what lets a click on Stop reach the dialog before
    // the poll checks stopRequested_.
    Events = [] { QApplication::processEvents(); };
    const TCoverageSettings& settings = window.Coverage;
    const std::vector<std::string>& names = window.Display.CoverageNameList;
    auto* outer = new QVBoxLayout(this);

    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("CoverageName"));
    name_->setMaxLength(kMaxCoverageName);
    name_->setToolTip(QStringLiteral("Double click to enter more names"));
    name_->installEventFilter(this);
    // Entry 0 of the names is always the main name box's text; the rest are the further names.
    strings_.push_back(names.empty() ? std::string() : names.front());
    // Empty further names are dropped here, so only entry 0 may be empty.
    for (std::size_t i = 1; i < names.size(); ++i) {
        if (!names[i].empty())
            strings_.push_back(names[i]);
    }
    name_->setText(ToQString(strings_.front()));
    outer->addWidget(name_);

    auto* kinds = new QGroupBox(QStringLiteral("Area Element and Buffering Type"), this);
    auto* kindLayout = new QHBoxLayout(kinds);
    for (int k = 0; k < kCoverageKinds; ++k) {
        auto* button = new QRadioButton(QString::fromLatin1(kKindTexts[k]), kinds);
        button->setObjectName(QStringLiteral("Kind%1").arg(k));
        kinds_[static_cast<std::size_t>(k)] = button;
        kindLayout->addWidget(button);
        connect(button, &QRadioButton::toggled, this, [this] { RadiusEnabling(); });
    }
    outer->addWidget(kinds);

    auto* buffer = new QFormLayout;
    radius_ = new QSpinBox(this);
    radius_->setObjectName(QStringLiteral("BufferRadius"));
    radius_->setRange(kMinRadius, kMaxRadius);
    // Stored radii outside 1..32000 are clamped, so the spin box always opens on a valid value.
    radius_->setValue(std::clamp(settings.PolygonBuffer, kMinRadius, kMaxRadius));
    buffer->addRow(QStringLiteral("Buffer Radius:"), radius_);
    outer->addLayout(buffer);
    intersect_ = new QCheckBox(
        QStringLiteral("Only find areas from intersection of buffers from multiple elements"), this);
    intersect_->setObjectName(QStringLiteral("OnlyIntersecting"));
    intersect_->setChecked(settings.OnlyIntersectingBuffers);
    outer->addWidget(intersect_);
    // A stored BufferType outside 0..4 opens as Polygon.
    const int kind =
        settings.BufferType >= 0 && settings.BufferType < kCoverageKinds ? settings.BufferType : 0;
    // radius_ must already exist here, because checking the button fires toggled, which calls
    // RadiusEnabling.
    kinds_[static_cast<std::size_t>(kind)]->setChecked(true);
    RadiusEnabling();

    // One row per defined node type; the lists of the others are made too (so that their stored
    // choices survive OK) but hidden.
    numberEntities_ = NamedTypeCount(net.NodeDef);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Attributes for Input"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Attributes for Output"), this), 0, 2);
    for (int t = 1; t <= kCoverageTypes; ++t) {
        TRow& row = rows_[Row(t)];
        const TEntityType& type = net.NodeDef.TypeOf(t);
        row.name = new QLabel(TypeListName(type), this);
        row.input = new QComboBox(this);
        row.input->setObjectName(QStringLiteral("Input%1").arg(t));
        FillList(*row.input, CoverageInputTexts(type, window.Geo.ScaleString),
                 settings.PolygonCoverageList[static_cast<std::size_t>(t)]);
        row.output = new QComboBox(this);
        row.output->setObjectName(QStringLiteral("Output%1").arg(t));
        FillList(*row.output, CoverageOutputTexts(type),
                 settings.PolygonCoverageList[static_cast<std::size_t>(t + kCoverageTypes)]);
        grid->addWidget(row.name, t, 0);
        grid->addWidget(row.input, t, 1);
        grid->addWidget(row.output, t, 2);
        const bool shown = t <= numberEntities_;
        row.name->setVisible(shown);
        row.input->setVisible(shown);
        row.output->setVisible(shown);
        if (shown) {
            // Resets stored positions that no longer suit the type's attributes and sets whether
            // the output list is enabled.
            InputChanged(t);
            OutputChanged(t);
        }
        // Connected only after filling and the first check, so neither of them triggers the
        // handlers a second time.
        connect(row.input, &QComboBox::currentIndexChanged, this, [this, t] { InputChanged(t); });
        connect(row.output, &QComboBox::currentIndexChanged, this, [this, t] { OutputChanged(t); });
    }
    outer->addLayout(grid);

    auto* statusRow = new QFormLayout;
    // The "Inactive" text is replaced at once by the name count below.
    status_ = new QLineEdit(QStringLiteral("Inactive"), this);
    status_->setObjectName(QStringLiteral("Status"));
    status_->setReadOnly(true);
    statusRow->addRow(QStringLiteral("Status"), status_);
    outer->addLayout(statusRow);
    ShowNameCount();

    auto* buttons = new QHBoxLayout;
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(QStringLiteral("OK"));
    ok_->setDefault(true);
    buttons->addWidget(ok_);
    cancel_ = AddDialogButton(*buttons, QStringLiteral("Cancel"), "Cancel");
    go_ = AddDialogButton(*buttons, QStringLiteral("&Go"), "Go");
    stop_ = AddDialogButton(*buttons, QStringLiteral("Stop"), "Stop");
    // Stop stays disabled until a run starts; Go enables it and disables the others.
    stop_->setEnabled(false);
    expressions_ = AddDialogButton(*buttons, QStringLiteral("Node Size Expressions"), "NodeSizeExpressions");
    refresh_ = AddDialogButton(*buttons, QStringLiteral("Refresh"), "Refresh");
    outer->addLayout(buttons);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(go_, &QPushButton::clicked, this, [this] { Go(); });
    connect(stop_, &QPushButton::clicked, this, [this] { Stop(); });
    connect(expressions_, &QPushButton::clicked, this, [this] { NodeSizeExpressions(); });
    // Refresh is optional: without a hook the button does nothing.
    connect(refresh_, &QPushButton::clicked, this, [this] {
        if (Refresh)
            Refresh();
    });
    adjustSize(); // the hidden rows take no room
}

QString TPolygonCoverageDB::Status() const {
    return StatusOf(status_);
}

void TPolygonCoverageDB::SetStatus(const QString& text) {
    status_->setText(text);
}

void TPolygonCoverageDB::RadiusEnabling() {
    // Kind 0 (Polygon) uses no buffer, so the radius is disabled for it alone.
    radius_->setEnabled(!kinds_[0]->isChecked());
}

void TPolygonCoverageDB::InputChanged(int t) {
    TRow& row = rows_[Row(t)];
    const TEntityType& type = net_.NodeDef.TypeOf(t);
    // The decoded choice names an attribute only for attribute entries. An attribute the type
    // can't use for coverage sends the list back to entry 0.
    const TCoverageChoice choice = DecodeCoverageInput(row.input->currentIndex(), type.atcount);
    if (choice.input == TCoverageInput::attribute && !IsCoverageAttribute(type, choice.attribute)) {
        // Signals are blocked so that resetting the list does not call this handler again.
        const QSignalBlocker quiet(row.input);
        row.input->setCurrentIndex(0);
    }
    // With no input chosen, the output is forced to 0 and disabled; any input choice enables it.
    const bool none = row.input->currentIndex() <= 0;
    if (none) {
        const QSignalBlocker quiet(row.output);
        row.output->setCurrentIndex(0);
    }
    row.output->setEnabled(!none);
}

void TPolygonCoverageDB::OutputChanged(int t) {
    TRow& row = rows_[Row(t)];
    const int position = row.output->currentIndex();
    // The output position itself is checked as an attribute of type t; an unusable one quietly
    // reverts to 0.
    if (position > 0 && !IsCoverageAttribute(net_.NodeDef.TypeOf(t), position)) {
        const QSignalBlocker quiet(row.output);
        row.output->setCurrentIndex(0);
    }
}

void TPolygonCoverageDB::ShowNameCount() {
    // Counts non-empty names: zero or one name reads as "Just one element", two or more as
    // multiple.
    const auto count =
        std::count_if(strings_.begin(), strings_.end(), [](const std::string& s) { return !s.empty(); });
    SetStatus(count < 2 ? QStringLiteral("Just one element has been entered.")
                        : QStringLiteral("Multiple elements have been entered."));
}

bool TPolygonCoverageDB::eventFilter(QObject* watched, QEvent* event) {
    // Consuming the double click keeps the line edit from acting on it and opens the names list
    // instead.
    if (watched == name_ && event->type() == QEvent::MouseButtonDblClick) {
        EditMoreNames();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool TPolygonCoverageDB::EditMoreNames() {
    // No editing during a run, whose request already holds the names.
    if (running_)
        return false;
    // The title follows the kind checked now, not the stored one: 0 polygons, 1 node circles, 2..4
    // links or chains.
    const int kind = static_cast<int>(Controls().BufferType);
    QDialog list(this);
    list.setWindowTitle(kind == 0   ? QStringLiteral("Additional Nodes with Polygons")
                        : kind == 1 ? QStringLiteral("Additional Nodes")
                                    : QStringLiteral("Additional Links or Chains"));
    auto* layout = new QVBoxLayout(&list);
    auto* text = new QPlainTextEdit(&list);
    text->setObjectName(QStringLiteral("MoreNames"));
    QStringList lines{name_->text()};
    for (std::size_t i = 1; i < strings_.size(); ++i)
        lines << ToQString(strings_[i]);
    text->setPlainText(lines.join(QLatin1Char('\n')));
    layout->addWidget(text);
    AddOkCancel(list, *layout);
    // When Services.Run is set it runs the list dialog instead of exec, so the dialog can be
    // driven without a user.
    const int result = Services.Run ? Services.Run(list) : list.exec();
    if (result != QDialog::Accepted)
        return false;
    // Splitting on LF and chopping a trailing CR accepts either line ending, and each name is cut
    // to 255 characters. Typed "A\n\nB" gives {"A", "B"}; an empty text gives {""}, so strings_ is
    // never empty and front() below is valid.
    const QStringList typed = text->toPlainText().split(QLatin1Char('\n'));
    strings_.clear();
    for (const QString& line : typed) {
        QString name = line;
        if (name.endsWith(QLatin1Char('\r')))
            name.chop(1);
        name = name.left(kMaxCoverageName);
        // The first line is the main name even when empty; blank further lines name nothing.
        if (strings_.empty() || !name.isEmpty())
            strings_.push_back(FromQString(name));
    }
    name_->setText(ToQString(strings_.front()));
    ShowNameCount();
    return true;
}

TCoverageSettings TPolygonCoverageDB::Controls() const {
    // Starting from the stored settings keeps the list positions of hidden types (t >
    // numberEntities_), and the stored BufferType if no kind is checked.
    TCoverageSettings settings = window_.Coverage;
    for (int k = 0; k < kCoverageKinds; ++k) {
        if (kinds_[static_cast<std::size_t>(k)]->isChecked())
            settings.BufferType = k;
    }
    settings.PolygonBuffer = radius_->value();
    settings.OnlyIntersectingBuffers = intersect_->isChecked();
    for (int t = 1; t <= numberEntities_; ++t) {
        const TRow& row = rows_[Row(t)];
        settings.PolygonCoverageList[static_cast<std::size_t>(t)] = row.input->currentIndex();
        settings.PolygonCoverageList[static_cast<std::size_t>(t + kCoverageTypes)] =
            row.output->currentIndex();
    }
    return settings;
}

std::vector<std::string> TPolygonCoverageDB::RequestNames() {
    // Entry 0 is overwritten with the box's text, since edits in the box are not copied into
    // strings_ as they happen.
    const std::string main = FromQString(name_->text());
    if (strings_.empty())
        strings_.push_back(main);
    else
        strings_.front() = main;
    return strings_;
}

TCoverageResult TPolygonCoverageDB::Go() {
    if (running_)
        return {};
    SetStatus(QStringLiteral("Working..."));
    if (name_->text().isEmpty())
        return {}; // nothing to gather: the status stays "Working..."
    TCoverageRequest request;
    request.names = RequestNames();
    request.settings = Controls();

    running_ = true;
    stopRequested_ = false;
    // Everything but Stop is disabled for the run. running_ blocks re-entry too, because events
    // keep being processed while the run goes on.
    for (QPushButton* b : {go_, ok_, cancel_, expressions_})
        b->setEnabled(false);
    stop_->setEnabled(true);
    if (Running)
        Running(true);
    const TCoveragePoll poll = [this](std::int64_t done, std::int64_t zones) {
        // The percentage of zones done, clamped to 0..100: 3 of 8 gives 37, and with no zones it
        // reads 100.
        const std::int64_t percent = zones > 0 ? std::clamp<std::int64_t>(done * 100 / zones, 0, 100) : 100;
        SetStatus(QStringLiteral("Working... %1%").arg(percent));
        if (Events)
            Events();
        // Returning false tells the analysis to end at this poll.
        return !stopRequested_;
    };
    TCoverageResult result;
    QString failure;
    // An exception from the analysis counts as a stopped run. Its message is shown only after the
    // buttons are restored and Running(false) has been sent.
    try {
        result = RunPolygonCoverage(net_, window_, request, Draw, poll);
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
        result.outcome = TCoverageOutcome::stopped;
    }
    running_ = false;
    for (QPushButton* b : {go_, ok_, cancel_, expressions_})
        b->setEnabled(true);
    stop_->setEnabled(false);
    if (Running)
        Running(false);
    SetStatus(ToQString(CoverageStatusText(result)));
    if (!failure.isEmpty() && Services.Message)
        Services.Message(QString::fromLatin1(kCoverageCaption), failure, QMessageBox::Ok,
                         QMessageBox::Critical);
    // The values are in the network: its other views and the save prompt follow; this window keeps
    // the drawn points until it is refreshed.
    if (result.written > 0 && NetworkChanged)
        NetworkChanged();
    return result;
}

void TPolygonCoverageDB::Stop() {
    // Only a flag: the run ends when the analysis next polls. With no run in hand the call does
    // nothing.
    if (running_)
        stopRequested_ = true;
}

void TPolygonCoverageDB::NodeSizeExpressions() {
    if (running_)
        return;
    // ExpressionsChanged fires only when the expressions dialog reports a change.
    if (RunWidthExpressions(Services, this, net_, window_, TWidthExpressionKind::nodes) && ExpressionsChanged)
        ExpressionsChanged();
}

void TPolygonCoverageDB::accept() {
    // Ignored during a run; the OK button is disabled then, and this check also covers other ways
    // of accepting.
    if (running_)
        return;
    const TCoverageSettings settings = Controls();
    window_.Coverage = settings;
    std::vector<std::string> names;
    // An empty main name is left out, so the saved list holds only non-empty names.
    if (!name_->text().isEmpty())
        names.push_back(FromQString(name_->text()));
    for (std::size_t i = 1; i < strings_.size(); ++i) {
        if (!strings_[i].empty())
            names.push_back(strings_[i]);
    }
    // The names are saved with the network; the other choices belong to the window only.
    if (names != window_.Display.CoverageNameList) {
        window_.Display.CoverageNameList = std::move(names);
        net_.Modified = true;
    }
    QDialog::accept();
}

void TPolygonCoverageDB::reject() {
    if (running_) {
        Stop(); // Escape during a run stops it; the dialog stays
        return;
    }
    QDialog::reject();
}

void TPolygonCoverageDB::closeEvent(QCloseEvent* event) {
    if (running_) {
        Stop();
        // Ignoring the close keeps the dialog open until the run has ended.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// ---- Overlay Area ----

TOverlayAreaDB::TOverlayAreaDB(TNetwork& net, TWindowSettings& window, QWidget* parent)
    : QDialog(parent), net_(net), window_(window) {
    setWindowTitle(QString::fromLatin1(kOverlayCaption));
    Events = [] { QApplication::processEvents(); };
    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // The entry opens with the window's current NetworkScale as text.
    scale_ = new QLineEdit(ToQString(FormatReal(window.NetworkScale)), this);
    scale_->setObjectName(QStringLiteral("PixelsPerUnit"));
    form->addRow(QStringLiteral("Pixels per Linear Unit:"), scale_);
    outer->addLayout(form);
    auto* box = new QGroupBox(QStringLiteral("Status"), this);
    auto* boxLayout = new QVBoxLayout(box);
    status_ = new QLineEdit(QStringLiteral("Inactive"), box);
    status_->setObjectName(QStringLiteral("Status"));
    status_->setReadOnly(true);
    status_->setMinimumWidth(260);
    boxLayout->addWidget(status_);
    outer->addWidget(box);
    auto* buttons = new QHBoxLayout;
    go_ = new QPushButton(QStringLiteral("&Go"), this);
    go_->setObjectName(QStringLiteral("Go"));
    go_->setDefault(true);
    buttons->addWidget(go_);
    close_ = AddDialogButton(*buttons, QStringLiteral("Close"), "Close");
    outer->addLayout(buttons);
    connect(go_, &QPushButton::clicked, this, [this] { Go(); });
    connect(close_, &QPushButton::clicked, this, [this] { CloseRequested(); });
}

QString TOverlayAreaDB::Status() const {
    return StatusOf(status_);
}

void TOverlayAreaDB::SetStatus(const QString& text) {
    status_->setText(text);
}

bool TOverlayAreaDB::Go() {
    if (running_)
        return false;
    running_ = true;
    terminate_ = false;
    go_->setEnabled(false);
    if (Running)
        Running(true);
    QElapsedTimer shown;
    bool first = true;
    // Captures locals by reference; they live until RunOverlayArea returns, which covers every
    // call of the poll.
    const TOverlayPoll poll = [&](std::int32_t x) {
        if (Polled)
            Polled(x);
        // The text is set only now and then; events run at every poll so that "Close" is heard.
        if (first || shown.elapsed() >= kOverlayStatusInterval) {
            SetStatus(ToQString(OverlayScanningText(x)));
            // Restarting the timer measures the next 50 ms from this update.
            shown.start();
            first = false;
        }
        if (Events)
            Events();
        return !terminate_;
    };
    TOverlayResult result;
    QString failure;
    try {
        result = RunOverlayArea(net_, window_, poll);
    } catch (const std::exception& e) {
        failure = QString::fromLocal8Bit(e.what());
        result.stopped = true;
    }
    running_ = false;
    go_->setEnabled(true);
    if (Running)
        Running(false);
    if (!failure.isEmpty())
        QMessageBox::critical(this, QString::fromLatin1(kOverlayCaption), failure);
    // A stopped scan leaves NetworkScale and the entry unchanged.
    if (result.stopped || terminate_) {
        SetStatus(QStringLiteral("Inactive"));
        if (closeAfterRun_) {
            closeAfterRun_ = false;
            // QDialog::reject is called directly, and this is where a Close asked for during the
            // scan finally takes effect.
            QDialog::reject();
        }
        return false;
    }
    bool replaced = false;
    // The scale is read only after a full scan. If OverlayScale reports that it replaced the
    // entry's value, the entry is set to show 1.0.
    const double scale = OverlayScale(FromQString(scale_->text()), replaced);
    if (replaced)
        scale_->setText(QStringLiteral("1.0"));
    window_.NetworkScale = scale;
    SetStatus(ToQString(OverlayAreaText(result.count, scale)));
    return true;
}

void TOverlayAreaDB::CloseRequested() {
    if (running_) {
        // Sets two flags: the poll returns false at its next call, and Go closes the dialog once
        // the scan has unwound.
        terminate_ = true;
        closeAfterRun_ = true;
        return;
    }
    QDialog::reject();
}

void TOverlayAreaDB::reject() {
    // Escape goes through the same logic as the Close button, so during a scan it stops the scan
    // instead of closing.
    CloseRequested();
}

void TOverlayAreaDB::closeEvent(QCloseEvent* event) {
    if (running_) {
        CloseRequested();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace zan
