/*
 * Edits an import script of kImportLines lines in a modeless window, each line an action from a
 * combo box and a file name, spread over tabs of ten lines. Script() reads the widgets into a
 * TImportScript and SetScript() writes one back, so Move Up, Move Down, Insert and Delete each
 * read the script, rearrange its array and write it back. The checked number button is the current
 * line, and the editing buttons act on it. Execute() runs the script through a host made by
 * MakeHost, colours the running and skipped lines, and reports to the caller through Running and
 * Events. File choosers and message boxes go through Services.
 */
#include "app/MultipleImportDialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zan {

namespace {

const QString kCaption = QString::fromLatin1(kImportScriptCaption);
const QString kScriptFilters = QStringLiteral("Shapefile import specification (*.sfs);;All files (*)");
const QString kLineFilters = QStringLiteral("ZAN network file (*.dta);;ZAN Calculate file (*.pgm);;"
                                            "ZAN Update formats file (*.xup);;"
                                            "ZAN Update file (*.txt *.dbf *.tab *.csv);;"
                                            "ArcGIS shapefile (*.shp);;All files (*)");
// Each tab holds this many lines, and the number of tabs is kImportLines divided by it.
constexpr int kLinesPerPage = 10;
// Name of a dynamic property on each file field holding "running", "skipped" or an empty string;
// LineRunning and LineSkipped read it back, and Mark sets the colour to match.
const char* const kStateProperty = "lineState";

} // namespace

TMultipleImportDB::TMultipleImportDB(QWidget* parent)
    : QDialog(parent), Services(DefaultDialogServices(this)) {
    setObjectName(QStringLiteral("MultipleImport"));
    setWindowTitle(kCaption);
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    pages_ = new QTabWidget(this);
    numbers_ = new QButtonGroup(this);
    // Tabs are headed by the lines they hold; for example, page 1 covers indexes 10..19 and is
    // headed "11-20".
    for (int page = 0; page < kImportLines / kLinesPerPage; ++page) {
        auto* widget = new QWidget;
        auto* grid = new QGridLayout(widget);
        for (int row = 0; row < kLinesPerPage; ++row) {
            const int i = page * kLinesPerPage + row;
            numberButtons_[i] = new QRadioButton(QString::number(i + 1), widget);
            numberButtons_[i]->setObjectName(QStringLiteral("Line%1").arg(i + 1));
            // The button id is the 1-based line number, so checkedId() gives the current line with
            // no conversion.
            numbers_->addButton(numberButtons_[i], i + 1);
            actions_[i] = new QComboBox(widget);
            // The combo index equals the TImportAction value, which SetScript relies on when it
            // casts the action back to an index.
            for (int a = 0; a < kImportActions; ++a)
                actions_[i]->addItem(QString::fromLatin1(ImportActionName(static_cast<TImportAction>(a))));
            files_[i] = new QLineEdit(widget);
            grid->addWidget(numberButtons_[i], row, 0);
            grid->addWidget(actions_[i], row, 1);
            grid->addWidget(files_[i], row, 2);
            // Typing into a line selects it.
            connect(files_[i], &QLineEdit::textEdited, this, [this, i] { SetCurrentLine(i + 1); });
            // activated fires only on a user's choice, not on setCurrentIndex, so SetScript
            // rewriting the lines does not move the selection.
            connect(actions_[i], &QComboBox::activated, this, [this, i] { SetCurrentLine(i + 1); });
        }
        grid->setColumnStretch(2, 1);
        pages_->addTab(widget,
                       QStringLiteral("%1-%2").arg(page * kLinesPerPage + 1).arg((page + 1) * kLinesPerPage));
    }
    numberButtons_[0]->setChecked(true);
    layout->addWidget(pages_);
    // Wide enough for every page's tab and a full path in the file names.
    setMinimumWidth(720);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("Status"));
    layout->addWidget(status_);

    auto* editing = new QHBoxLayout;
    connect(AddDialogButton(*editing, QStringLiteral("Set File Name"), "SetFileName"), &QPushButton::clicked,
            this, [this] { SetFileName(); });
    connect(AddDialogButton(*editing, QStringLiteral("Move Up"), "MoveUp"), &QPushButton::clicked, this,
            [this] { MoveUp(); });
    connect(AddDialogButton(*editing, QStringLiteral("Move Down"), "MoveDown"), &QPushButton::clicked, this,
            [this] { MoveDown(); });
    connect(AddDialogButton(*editing, QStringLiteral("Insert"), "Insert"), &QPushButton::clicked, this,
            [this] { InsertLine(); });
    connect(AddDialogButton(*editing, QStringLiteral("Delete"), "Delete"), &QPushButton::clicked, this,
            [this] { DeleteLine(); });
    layout->addLayout(editing);

    auto* buttons = new QHBoxLayout;
    execute_ = AddDialogButton(*buttons, QStringLiteral("Execute"), "Execute");
    connect(execute_, &QPushButton::clicked, this, [this] { Execute(); });
    connect(AddDialogButton(*buttons, QStringLiteral("Open"), "Open"), &QPushButton::clicked, this,
            [this] { OpenScript(); });
    connect(AddDialogButton(*buttons, QStringLiteral("Save"), "Save"), &QPushButton::clicked, this,
            [this] { SaveScript(); });
    connect(AddDialogButton(*buttons, QStringLiteral("Clear"), "Clear"), &QPushButton::clicked, this,
            [this] { Clear(); });
    QPushButton* close = AddDialogButton(*buttons, QStringLiteral("Close"), "Close");
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addLayout(buttons);
}

TImportScript TMultipleImportDB::Script() const {
    TImportScript script;
    for (std::size_t i = 0; i < script.size(); ++i) {
        script[i].Action = ImportActionOf(actions_[i]->currentIndex());
        // File names go through LocalPath, so the script holds local paths, which SetScript turns
        // back into text with fromLocal8Bit.
        script[i].File = LocalPath(files_[i]->text());
    }
    return script;
}

void TMultipleImportDB::SetScript(const TImportScript& script) {
    for (std::size_t i = 0; i < script.size(); ++i) {
        actions_[i]->setCurrentIndex(static_cast<int>(script[i].Action));
        files_[i]->setText(QString::fromLocal8Bit(script[i].File));
    }
    // Old marks are dropped because after a move, insert or delete they would sit on the wrong
    // lines.
    ClearMarks();
}

int TMultipleImportDB::CurrentLine() const {
    const int line = numbers_->checkedId();
    return line < 1 ? 1 : line;
}

void TMultipleImportDB::SetCurrentLine(int line) {
    const std::size_t i = Index(line);
    numberButtons_[i]->setChecked(true);
    pages_->setCurrentIndex(static_cast<int>(i) / kLinesPerPage);
}

bool TMultipleImportDB::LineRunning(int line) const {
    return files_[Index(line)]->property(kStateProperty).toString() == QLatin1String("running");
}

bool TMultipleImportDB::LineSkipped(int line) const {
    return files_[Index(line)]->property(kStateProperty).toString() == QLatin1String("skipped");
}

void TMultipleImportDB::Mark(int line, const char* state) {
    QLineEdit* field = files_[Index(line)];
    field->setProperty(kStateProperty, QString::fromLatin1(state));
    const QString colour = qstrcmp(state, "running") == 0   ? QStringLiteral("yellow")
                           : qstrcmp(state, "skipped") == 0 ? QStringLiteral("lightgray")
                                                            : QString();
    field->setStyleSheet(colour.isEmpty() ? QString() : QStringLiteral("background-color: %1").arg(colour));
}

void TMultipleImportDB::ClearMarks() {
    for (int line = 1; line <= kImportLines; ++line)
        Mark(line, "");
}

// Returns a default run without doing anything when a run is already going or no host can be made;
// running_ and the disabled Execute button keep a second run from starting during this one.
TImportScriptRun TMultipleImportDB::Execute() {
    TImportScriptRun run;
    if (running_ || !MakeHost)
        return run;
    const std::unique_ptr<TImportHost> host = MakeHost();
    if (!host)
        return run;
    running_ = true;
    execute_->setEnabled(false);
    if (Running)
        Running(true);
    ClearMarks();
    // The line last started, so that its yellow can be cleared when the next one starts; a skipped
    // line keeps its grey.
    int current = 0;
    TImportScriptEvents events;
    // Captures current by reference; the events are used only during the RunImportScript call
    // below.
    events.Started = [this, &current](int line) {
        if (current > 0 && !LineSkipped(current))
            Mark(current, "");
        current = line;
        Mark(line, "running");
        SetCurrentLine(line);
        status_->setText(QStringLiteral("Line %1").arg(line));
        if (Events)
            Events();
    };
    events.Skipped = [this](int line) {
        Mark(line, "skipped");
        status_->setText(QStringLiteral("Line %1 skipped: file not found").arg(line));
    };
    run = RunImportScript(Script(), *host, events);
    // On success the last running line is uncoloured. On failure it stays yellow, next to the
    // "Stopped at line" status.
    if (run.ok) {
        if (current > 0 && !LineSkipped(current))
            Mark(current, "");
        status_->setText(run.skipped.empty()
                             ? QStringLiteral("Done")
                             : QStringLiteral("Done, %1 line(s) skipped").arg(run.skipped.size()));
    } else {
        status_->setText(QStringLiteral("Stopped at line %1").arg(run.failedLine));
    }
    if (Running)
        Running(false);
    execute_->setEnabled(true);
    running_ = false;
    // The warning comes after the dialog is usable again, so Execute can be pressed once the
    // message is dismissed.
    if (!run.ok)
        Services.Message(QString::fromStdString(run.caption), QString::fromStdString(run.message),
                         QMessageBox::Ok, QMessageBox::Warning);
    return run;
}

void TMultipleImportDB::SetFileName() {
    const int line = CurrentLine();
    TFileRequest request;
    request.caption = QStringLiteral("Set File Name");
    request.filters = kLineFilters;
    request.start = files_[Index(line)]->text();
    const QString name = Services.ChooseFile(request);
    // An empty name means the chooser was cancelled, and the field keeps its text.
    if (!name.isEmpty())
        files_[Index(line)]->setText(name);
}

bool TMultipleImportDB::OpenScript() {
    TFileRequest request;
    request.caption = QStringLiteral("Open");
    request.filters = kScriptFilters;
    const QString name = Services.ChooseFile(request);
    if (name.isEmpty())
        return false;
    TImportScript script;
    // A script that cannot be read leaves the lines on screen unchanged.
    if (!ReadImportScript(LocalPath(name), script)) {
        Services.Message(kCaption, QString::fromLatin1(kImportScriptReadFailure), QMessageBox::Ok,
                         QMessageBox::Warning);
        return false;
    }
    SetScript(script);
    return true;
}

bool TMultipleImportDB::SaveScript() {
    TFileRequest request;
    request.caption = QStringLiteral("Save");
    request.filters = kScriptFilters;
    request.defaultSuffix = QStringLiteral("sfs");
    request.save = true;
    request.confirmOverwrite = true;
    const QString name = Services.ChooseFile(request);
    if (name.isEmpty())
        return false;
    // Saves what the widgets show, including lines whose file name is empty.
    if (!WriteImportScript(LocalPath(name), Script())) {
        Services.Message(kCaption, QString::fromLatin1(kImportScriptWriteFailure), QMessageBox::Ok,
                         QMessageBox::Warning);
        return false;
    }
    return true;
}

void TMultipleImportDB::Clear() {
    // A default script empties every line and, through SetScript, clears the marks.
    SetScript(TImportScript{});
}

void TMultipleImportDB::MoveUp() {
    const int line = CurrentLine();
    if (line <= 1)
        return;
    TImportScript script = Script();
    std::swap(script[Index(line)], script[Index(line - 1)]);
    SetScript(script);
    SetCurrentLine(line - 1);
}

void TMultipleImportDB::MoveDown() {
    const int line = CurrentLine();
    if (line >= kImportLines)
        return;
    TImportScript script = Script();
    // The last line cannot move down; otherwise it swaps with the line below and the selection
    // follows it.
    std::swap(script[Index(line)], script[Index(line + 1)]);
    SetScript(script);
    SetCurrentLine(line + 1);
}

void TMultipleImportDB::InsertLine() {
    const int line = CurrentLine();
    TImportScript script = Script();
    for (std::size_t i = script.size() - 1; i > Index(line); --i)
        script[i] = script[i - 1];
    script[Index(line)] = TImportLine{};
    SetScript(script);
}

void TMultipleImportDB::DeleteLine() {
    const int line = CurrentLine();
    TImportScript script = Script();
    // Shifts the lines after the current one up by one, and the freed last line is emptied.
    for (std::size_t i = Index(line); i + 1 < script.size(); ++i)
        script[i] = script[i + 1];
    script.back() = TImportLine{};
    SetScript(script);
}

} // namespace zan
