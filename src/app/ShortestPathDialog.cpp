/*
 * Edits the shortest path marking settings and runs the marking from a tabbed dialog, with a small
 * status window for progress. The constructor fills a Find Path page from settings_ and builds one
 * page of attribute lists or checkboxes per schema, hiding pages with no rows. Store writes every
 * control back into settings_ and runs first in Go, SetSearchForMark and accept. Go runs
 * MarkShortestPaths with a callback that updates the status window, pumps events and asks to stop
 * after Stop is pressed; running_ blocks a second run and OK meanwhile. Each group's extra
 * starting names live in moreNames_, edited by double-clicking its name field.
 */
#include "app/ShortestPathDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "analysis/ShortestPath.h"
#include "calc/Expression.h"
#include "model/Network.h"
#include "render/TextCodec.h"

namespace zan {

namespace {

// Start names are cut to this many characters, both in the line edits and in the lines read from
// the extra names list.
constexpr int kMaxStartName = 30;
constexpr int kMaxEndName = 255;
// Bounds the mark spin boxes to -999999..999999.
constexpr int kMarkLimit = 999999;

// The named types 1..10 of a schema.
std::vector<int> NamedTypes(const TEntityClass& schema) {
    // Type numbers 1 to kLastEntityType with an empty name are skipped, so the pages list only
    // named types.
    std::vector<int> types;
    for (int t = 1; t <= kLastEntityType; ++t) {
        if (!schema.TypeOf(t).ename.empty())
            types.push_back(t);
    }
    return types;
}

// A page of one row per named type: the type's name and a list of "None" and its attributes.
QWidget* AttributePage(const TEntityClass& schema,
                       const std::array<std::int32_t, kLastEntityType + 1>& chosen, const QString& prefix,
                       std::vector<std::pair<int, QComboBox*>>& rows) {
    // Each combo index equals the attribute number, with 0 for None, so Store can save
    // currentIndex directly as the chosen attribute.
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    for (int t : NamedTypes(schema)) {
        const TEntityType& type = schema.TypeOf(t);
        auto* list = new QComboBox(page);
        list->setObjectName(prefix + QString::number(t));
        list->addItem(QStringLiteral("None"));
        for (int i = 1; i <= type.atcount; ++i) {
            const TAttrib* a = type.Attribute(i);
            // A null attribute still adds an empty item so the later items keep their index.
            list->addItem(a != nullptr ? ToQString(a->atname) : QString());
        }
        const int at = chosen[static_cast<std::size_t>(t)];
        // A stored choice outside 0..atcount shows None; e.g. 7 for a type with 5 attributes
        // selects index 0.
        list->setCurrentIndex(at >= 0 && at <= type.atcount ? at : 0);
        form->addRow(ToQString(type.ename), list);
        // rows is how Store finds each list and its type again; an empty rows hides that page's
        // tab.
        rows.emplace_back(t, list);
    }
    return page;
}

} // namespace

// ---- status window ----

TPathStatusWindow::TPathStatusWindow(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Shortest Path Status"));
    auto* layout = new QVBoxLayout(this);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("pathStatusText"));
    text_->setMinimumWidth(220);
    layout->addWidget(text_);
    progress_ = new QLabel(this);
    progress_->setObjectName(QStringLiteral("pathStatusProgress"));
    layout->addWidget(progress_);
    button_ = new QPushButton(QStringLiteral("Stop"), this);
    button_->setObjectName(QStringLiteral("pathStatusButton"));
    layout->addWidget(button_);
    // The one button means Stop until Finish and then closes the window; Stop only sets a flag and
    // does not interrupt the run itself.
    connect(button_, &QPushButton::clicked, this, [this] {
        if (finished_)
            close();
        else
            stopped_ = true;
    });
}

void TPathStatusWindow::SetText(const QString& text) {
    text_->setText(text);
}

QString TPathStatusWindow::Text() const {
    return text_->text();
}

void TPathStatusWindow::SetProgress(std::int64_t settled) {
    // For example 1234 shows "1234 nodes final".
    progress_->setText(QStringLiteral("%1 nodes final").arg(settled));
}

QString TPathStatusWindow::Progress() const {
    return progress_->text();
}

// After this the button closes the window instead of stopping, and the stage text reads "Done.".
void TPathStatusWindow::Finish() {
    finished_ = true;
    text_->setText(QStringLiteral("Done."));
    button_->setText(QStringLiteral("OK"));
}

// ---- the dialog ----

TShortestPathDB::TShortestPathDB(TNetwork& net, TWindowSettings& window, QWidget* parent)
    : QDialog(parent), net_(net), window_(window), settings_(window.Display) {
    // All controls are filled from settings_, the display settings Store writes back into.
    const TDisplaySettings& settings = settings_;
    setWindowTitle(QStringLiteral("Mark Shortest Path"));
    // Warn shows a warning box by default; as a public member it can be replaced.
    Warn = [this](const QString& caption, const QString& text) { QMessageBox::warning(this, caption, text); };
    auto* outer = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    pages_->setUsesScrollButtons(false); // the dialog is wide enough for every page's tab
    outer->addWidget(pages_);

    // Find Path.
    auto* find = new QWidget;
    auto* findLayout = new QVBoxLayout(find);
    auto* starts = new QGridLayout;
    starts->addWidget(new QLabel(QStringLiteral("Starting Node Names"), find), 0, 0);
    starts->addWidget(new QLabel(QStringLiteral("Mark Values"), find), 0, 1);
    for (int g = 0; g < kGroups; ++g) {
        const auto at = static_cast<std::size_t>(g);
        // Name lists and LinkMark are indexed from 1, so group g uses entry g + 1.
        const std::vector<std::string>& list = settings.ShortestPathNameList[at + 1];
        names_[at] = new QLineEdit(find);
        names_[at]->setObjectName(QStringLiteral("StartName%1").arg(g + 1));
        names_[at]->setMaxLength(kMaxStartName);
        names_[at]->setToolTip(QStringLiteral("Double click to enter more names"));
        // The filter sends a double click on this field to EditMoreNames for its group.
        names_[at]->installEventFilter(this);
        // The first stored name goes into the field and the rest into moreNames_; Store rebuilds
        // the list in that same order.
        if (!list.empty())
            names_[at]->setText(ToQString(list.front()));
        if (list.size() > 1)
            moreNames_[at].assign(list.begin() + 1, list.end());
        marks_[at] = new QSpinBox(find);
        marks_[at]->setObjectName(QStringLiteral("LinkMark%1").arg(g + 1));
        marks_[at]->setRange(-kMarkLimit, kMarkLimit);
        marks_[at]->setValue(settings.LinkMark[at + 1]);
        starts->addWidget(names_[at], g + 1, 0);
        starts->addWidget(marks_[at], g + 1, 1);
    }
    findLayout->addLayout(starts);
    auto* form = new QFormLayout;
    endName_ = new QLineEdit(ToQString(settings.ShortestPathEndName), find);
    endName_->setObjectName(QStringLiteral("EndName"));
    endName_->setMaxLength(kMaxEndName);
    form->addRow(QStringLiteral("Ending Node Name"), endName_);
    maxDistance_ = new QLineEdit(find);
    maxDistance_->setObjectName(QStringLiteral("MaxDistance"));
    // Written with 15 significant digits.
    maxDistance_->setText(QString::number(settings.MarkMaxDistance, 'g', 15));
    form->addRow(QStringLiteral("Maximum Distance:"), maxDistance_);
    findLayout->addLayout(form);
    auto* how = new QGroupBox(QStringLiteral("Mark Nodes with:"), find);
    auto* howLayout = new QVBoxLayout(how);
    // HowNodesMarked 1 checks Mark Value and any other value checks Distance; Store writes back
    // only 0 or 1.
    byDistance_ = new QRadioButton(QStringLiteral("Distance"), how);
    byMark_ = new QRadioButton(QStringLiteral("Mark Value"), how);
    byDistance_->setObjectName(QStringLiteral("MarkByDistance"));
    byMark_->setObjectName(QStringLiteral("MarkByValue"));
    (settings.HowNodesMarked == 1 ? byMark_ : byDistance_)->setChecked(true);
    howLayout->addWidget(byDistance_);
    howLayout->addWidget(byMark_);
    findLayout->addWidget(how);
    auto* actions = new QHBoxLayout;
    go_ = new QPushButton(QStringLiteral("Go"), find);
    go_->setObjectName(QStringLiteral("Go"));
    go_->setToolTip(QStringLiteral("Build and mark shortest paths"));
    auto* search = new QPushButton(QStringLiteral("Set Search for Mark"), find);
    search->setObjectName(QStringLiteral("SetSearchForMark"));
    search->setToolTip(QStringLiteral("Set search ranges for first starting node paths"));
    // The link width expressions dialog comes with the widths and sizes controls.
    auto* widths = new QPushButton(QStringLiteral("Widths..."), find);
    widths->setToolTip(QStringLiteral("Link Width Expressions"));
    // The Widths button is shown disabled and gets no handler here.
    widths->setEnabled(false);
    actions->addWidget(go_);
    actions->addWidget(search);
    actions->addWidget(widths);
    findLayout->addLayout(actions);
    connect(go_, &QPushButton::clicked, this, [this] { Go(); });
    connect(search, &QPushButton::clicked, this, [this] { SetSearchForMark(); });
    pages_->addTab(find, QStringLiteral("Find Path"));

    // Mark Links, Mark Nodes, Blocking Nodes: shown only when the schema has such types.
    pages_->addTab(AttributePage(net.LinkDef, settings.MarkedAttributesL, QStringLiteral("LinkAttribute"),
                                 linkAttributes_),
                   QStringLiteral("Mark Links"));
    // The node page uses NodeDef and MarkedAttributesN just as the link page uses LinkDef and
    // MarkedAttributesL.
    pages_->addTab(AttributePage(net.NodeDef, settings.MarkedAttributesN, QStringLiteral("NodeAttribute"),
                                 nodeAttributes_),
                   QStringLiteral("Mark Nodes"));
    auto* blockPage = new QWidget;
    auto* blockLayout = new QVBoxLayout(blockPage);
    // One checkbox per named node type; Store saves each into BlockingNodes at its type number.
    for (int t : NamedTypes(net.NodeDef)) {
        auto* box = new QCheckBox(ToQString(net.NodeDef.TypeOf(t).ename), blockPage);
        box->setObjectName(QStringLiteral("Blocking%1").arg(t));
        box->setChecked(settings.BlockingNodes[static_cast<std::size_t>(t)]);
        blockLayout->addWidget(box);
        blocking_.emplace_back(t, box);
    }
    pages_->addTab(blockPage, QStringLiteral("Blocking Nodes"));
    // Tabs 1 to 3 are the link, node and blocking pages in the order they were added; each is
    // hidden when it has no rows.
    pages_->setTabVisible(1, !linkAttributes_.empty());
    pages_->setTabVisible(2, !nodeAttributes_.empty());
    pages_->setTabVisible(3, !blocking_.empty());

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // ok_ is kept so Go can disable OK while a run is in progress.
    ok_ = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
}

bool TShortestPathDB::eventFilter(QObject* watched, QEvent* event) {
    // Only a double click on a start name field is consumed; every other event goes to the base
    // filter.
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (int g = 0; g < kGroups; ++g) {
            if (watched == names_[static_cast<std::size_t>(g)]) {
                EditMoreNames(g);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TShortestPathDB::EditMoreNames(int group) {
    // The group's further starting nodes, one name a line.
    QDialog list(this);
    list.setWindowTitle(QStringLiteral("Starting Nodes %1").arg(group + 1));
    auto* layout = new QVBoxLayout(&list);
    auto* text = new QPlainTextEdit(&list);
    text->setObjectName(QStringLiteral("MoreNames"));
    QStringList lines;
    for (const std::string& name : moreNames_[static_cast<std::size_t>(group)])
        lines << ToQString(name);
    text->setPlainText(lines.join(QLatin1Char('\n')));
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &list);
    connect(buttons, &QDialogButtonBox::accepted, &list, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &list, &QDialog::reject);
    layout->addWidget(buttons);
    if (list.exec() != QDialog::Accepted)
        return;
    std::vector<std::string>& names = moreNames_[static_cast<std::size_t>(group)];
    // The list is replaced only after OK: lines are trimmed, cut to kMaxStartName characters and
    // blank ones dropped; e.g. "  A12 ", "" and "B3" give A12 and B3.
    names.clear();
    for (const QString& line : text->toPlainText().split(QLatin1Char('\n'))) {
        const QString name = line.trimmed().left(kMaxStartName);
        if (!name.isEmpty())
            names.push_back(FromQString(name));
    }
}

bool TShortestPathDB::Store() {
    double limit = 0;
    int errorPos = 0;
    const QString typed = maxDistance_->text().trimmed();
    // An empty entry is accepted and stores a maximum distance of 0; any other text must evaluate
    // as a number entry.
    if (!typed.isEmpty() && !EvaluateNumberEntry(FromQString(typed), limit, errorPos)) {
        // The red text stays until a later Store passes this check.
        maxDistance_->setStyleSheet(QStringLiteral("color: red"));
        Warn(QString::fromLatin1(kPathCaption), QStringLiteral("Error in maximum distance."));
        return false;
    }
    // Nothing is stored before the distance passes, so a bad distance leaves every setting as it
    // was.
    maxDistance_->setStyleSheet(QString());
    settings_.MarkMaxDistance = limit;
    for (int g = 0; g < kGroups; ++g) {
        const auto at = static_cast<std::size_t>(g);
        std::vector<std::string>& list = settings_.ShortestPathNameList[at + 1];
        list.clear();
        // The field text goes first even when empty, then the extra names, so each stored list has
        // at least one entry.
        list.push_back(FromQString(names_[at]->text()));
        list.insert(list.end(), moreNames_[at].begin(), moreNames_[at].end());
        settings_.LinkMark[at + 1] = marks_[at]->value();
    }
    settings_.ShortestPathEndName = FromQString(endName_->text());
    settings_.HowNodesMarked = byMark_->isChecked() ? 1 : 0;
    for (const auto& [type, list] : linkAttributes_)
        settings_.MarkedAttributesL[static_cast<std::size_t>(type)] = list->currentIndex();
    for (const auto& [type, list] : nodeAttributes_)
        settings_.MarkedAttributesN[static_cast<std::size_t>(type)] = list->currentIndex();
    for (const auto& [type, box] : blocking_)
        settings_.BlockingNodes[static_cast<std::size_t>(type)] = box->isChecked();
    return true;
}

bool TShortestPathDB::Go() {
    // running_ stops Go from starting again through the event pump in the callback; a failed Store
    // shows its warning and runs nothing.
    if (running_ || !Store())
        return false;
    running_ = true;
    go_->setEnabled(false);
    ok_->setEnabled(false);
    // A status window from an earlier run is deleted first; the new one stays after the run to
    // show the result.
    delete status_;
    status_ = new TPathStatusWindow(this);
    status_->show();
    // On each progress report the callback shows the stage and count and pumps events so Stop and
    // the window respond; returning false asks the run to stop.
    const TPathRun run = MarkShortestPaths(net_, window_, [this](TPathStage stage, std::int64_t settled) {
        status_->SetProgress(settled);
        status_->SetText(stage == TPathStage::initializing ? QStringLiteral("Initializing...")
                         : stage == TPathStage::building   ? QStringLiteral("Building...")
                                                           : QStringLiteral("Marking..."));
        QApplication::processEvents();
        return !status_->StopPressed();
    });
    running_ = false;
    go_->setEnabled(true);
    ok_->setEnabled(true);
    // With no starting node the status window closes and a warning is shown instead of a result.
    if (run.outcome == TPathOutcome::noStart) {
        status_->close();
        Warn(QString::fromLatin1(kPathCaption), QString::fromLatin1(kNoStartText));
        return false;
    }
    status_->Finish();
    status_->SetProgress(run.reached);
    // marked_ stays true once any run has completed, even if a later run stops early.
    marked_ = marked_ || run.outcome == TPathOutcome::done;
    // Refresh runs after every run that found a start, including a stopped one.
    if (Refresh)
        Refresh();
    // A stopped run returns false though its partial result has already been refreshed.
    return run.outcome == TPathOutcome::done;
}

void TShortestPathDB::SetSearchForMark() {
    if (!Store())
        return;
    // The controls are stored first so the search uses the current entries; the qualified name
    // calls the free function, not this method.
    zan::SetSearchForMark(net_, settings_);
    if (Refresh)
        Refresh();
}

void TShortestPathDB::accept() {
    // OK does nothing while a run is in progress or when Store fails.
    if (running_ || !Store())
        return;
    QDialog::accept();
}

} // namespace zan
