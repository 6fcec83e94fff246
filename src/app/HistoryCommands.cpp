// Edit, Undo and Redo, the History dock, and the steps that menu commands make in the history of
// the active window's network.
#include <QAction>
#include <QDockWidget>
#include <QKeySequence>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTimer>

#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>

#include "app/CommandTree.h"
#include "files/Journal.h"
#include "app/MainWindow.h"
#include "app/SketchPadWindow.h"
#include "model/History.h"
#include "model/Network.h"

namespace zan {

namespace {

// rfind from position 0 can only match at the very start, so this is a prefix test; an empty
// prefix matches every id.
bool Starts(const std::string& id, std::string_view prefix) {
    return id.rfind(prefix, 0) == 0;
}

// The name of a command's step: its menu caption without the accelerator mark and the dots.
std::string StepName(const std::string& id) {
    for (const TCommandDef& def : SketchCommands()) {
        if (def.id != id)
            continue;
        std::string name;
        // For example, a caption "&Scale..." gives "Scale": every '&' is dropped, wherever it
        // stands.
        for (char c : def.caption) {
            if (c != '&')
                name.push_back(c);
        }
        // Only trailing dots are removed; dots inside the caption stay.
        while (!name.empty() && name.back() == '.')
            name.pop_back();
        return name;
    }
    // An id with no command definition names its step by the id itself.
    return id;
}

} // namespace

// The order of the tests decides the result. For example, "transform.status" is caught by the
// first list before the "transform." catch-all can make it whole, and "tools.calculate" is matched
// before the "tools." prefix, so it gives schemas rather than whole.
TZanMainWindow::TCommandStep TZanMainWindow::CommandStepKind(const std::string& id) {
    // These are prefix tests, so an entry such as "file.save" also covers every id that begins
    // with it, not only that exact id.
    for (const char* none :
         {"file.new", "file.open", "file.save", "file.close", "file.plot", "file.plottersetup",
          "file.autobackup", "file.exit", "window.", "help.", "edit.", "view.toolbars.", "view.refresh",
          "view.darkcursor", "view.margins", "transform.status", "zoom."}) {
        if (Starts(id, none))
            return TCommandStep::none;
    }
    // Of the mode commands, only the two undo commands and the two option commands below make a
    // step.
    if (Starts(id, "mode.")) {
        if (id == "mode.undoshaperemove" || id == "mode.reinit.undo")
            return TCommandStep::whole;
        if (id == "mode.splicerules" || id == "mode.reinit.options")
            return TCommandStep::settings;
        return TCommandStep::none; // choosing a mode changes nothing of the network
    }
    // Multiple Import is modeless: its runs forget the history (see MultipleImport). Extract and
    // the shapefile export write files and change no element.
    // Initialize Attributes edits the templates, which its OK rewrites even when nothing changed;
    // it stays outside the history.
    if (id == "tools.import.multiple" || id == "tools.extract" || id == "tools.exportshapefile" ||
        Starts(id, "tools.initattributes."))
        return TCommandStep::none;
    // A calculate run reports every element it writes.
    if (id == "tools.calculate")
        return TCommandStep::schemas;
    // Transforms move every point and change nothing else of the elements.
    for (const char* moving : {"transform.scale", "transform.translate", "transform.rotate", "transform.undo",
                               "transform.scaletwo", "transform.scalehalf"}) {
        if (id == moving)
            return TCommandStep::positions;
    }
    if (id == "transform.trim" || id == "transform.extents")
        return TCommandStep::settings;
    if (Starts(id, "tools.") || Starts(id, "transform.") || Starts(id, "schema.definitions.") ||
        id == "file.append")
        return TCommandStep::whole;
    if (Starts(id, "schema.") || Starts(id, "view.search.") || id == "file.preferences")
        return TCommandStep::schemas;
    if (Starts(ZoomCommandIdPrefix(), "") && Starts(id, ZoomCommandIdPrefix()))
        return TCommandStep::none;
    // Any id not matched above becomes a settings step, which RunCommandStep records with the
    // elements scope.
    return TCommandStep::settings;
}

// Takes the id of zoom command 1 and cuts it after its last dot, so an id "a.b.c" gives "a.b."; an
// id without a dot is returned whole.
std::string TZanMainWindow::ZoomCommandIdPrefix() {
    const std::string first(ZoomCommandId(1));
    const auto dot = first.rfind('.');
    return dot == std::string::npos ? first : first.substr(0, dot + 1);
}

// Wraps a command in one history step. With no active window, a kind of none, or a step already
// recording, the command runs bare, so a command started from inside another one's step adds no
// nested step.
void TZanMainWindow::RunCommandStep(const std::string& id, const std::function<void()>& run) {
    TSketchPadWindow* w = ActiveSketch();
    const TCommandStep kind = CommandStepKind(id);
    if (w == nullptr || kind == TCommandStep::none || w->Network().History.Recording()) {
        run();
        return;
    }
    // The command may close the window: the network stays until its step is over.
    const std::shared_ptr<TNetwork> network = w->SharedNetwork();
    THistory& history = network->History;
    // Whole and positions keep their own scope; both settings and schemas steps are recorded with
    // the elements scope.
    const TStepScope scope = kind == TCommandStep::whole       ? TStepScope::whole
                             : kind == TCommandStep::positions ? TStepScope::positions
                                                               : TStepScope::elements;
    history.Begin(StepName(id), scope, &w->Settings());
    // Schema steps mark the schemas and stacks as touched before the command runs.
    if (kind == TCommandStep::schemas) {
        history.TouchSchemas();
        history.TouchStacks();
    }
    // End is called even when the command throws, so the history never stays in recording; the
    // exception is then rethrown and the Undo and Redo states are not refreshed.
    try {
        run();
    } catch (...) {
        history.End();
        throw;
    }
    history.End();
    // Refreshes the Undo and Redo captions and the History list for the step just ended.
    UpdateHistoryStates();
}

// Returns only the ids whose actions exist and were connected; a missing action is skipped without
// error.
std::vector<std::string> TZanMainWindow::ConnectHistoryCommands() {
    std::vector<std::string> connected;
    const auto on = [this, &connected](const char* id, auto&& f) {
        if (QAction* a = Command(id)) {
            connected.emplace_back(id);
            connect(a, &QAction::triggered, this, f);
        }
    };
    // Redo gets both shortcuts, replacing any it had before.
    if (QAction* redo = Command("edit.redo"))
        redo->setShortcuts(
            {QKeySequence(QStringLiteral("Ctrl+Shift+Z")), QKeySequence(QStringLiteral("Ctrl+Y"))});
    // MoveInHistory refuses a target past the end or equal to the current position, so Undo and
    // Redo at the ends of the history do nothing.
    on("edit.undo", [this] {
        if (TSketchPadWindow* w = ActiveSketch())
            MoveInHistory(*w, w->Network().History.Position() - 1);
    });
    on("edit.redo", [this] {
        if (TSketchPadWindow* w = ActiveSketch())
            MoveInHistory(*w, w->Network().History.Position() + 1);
    });
    // Toggles the dock, then refreshes so the list is filled and the menu check mark matches the
    // dock's visibility.
    on("edit.history", [this] {
        HistoryDock_->setVisible(!HistoryDock_->isVisible());
        UpdateHistoryStates();
    });

    HistoryDock_ = new QDockWidget(QStringLiteral("History"), this);
    HistoryDock_->setObjectName(QStringLiteral("HistoryDock"));
    HistoryList_ = new QListWidget(HistoryDock_);
    HistoryList_->setObjectName(QStringLiteral("HistoryList"));
    HistoryDock_->setWidget(HistoryList_);
    addDockWidget(Qt::RightDockWidgetArea, HistoryDock_);
    // The dock starts hidden; UpdateHistoryStates fills the list only while it is visible.
    HistoryDock_->hide();
    // Row 0 is the network as it was opened; row i the state after step i.
    connect(HistoryList_, &QListWidget::currentRowChanged, this, [this](int row) {
        TSketchPadWindow* w = ActiveSketch();
        // A row of -1 arrives while the list is empty, and picking the current row means no move.
        if (w == nullptr || row < 0 || static_cast<std::size_t>(row) == w->Network().History.Position())
            return;
        MoveInHistory(*w, static_cast<std::size_t>(row));
    });
    return connected;
}

// Refused while a step is recording, while Busy, for a position past Count, or for the current
// position; position 0 is the network as opened.
void TZanMainWindow::MoveInHistory(TSketchPadWindow& window, std::size_t position) {
    TNetwork& net = window.Network();
    THistory& history = net.History;
    if (history.Recording() || Busy || position > history.Count() || position == history.Position())
        return;
    history.JumpTo(position);
    // Every view of the network drops its picks (they may name elements the step took away) and
    // shows the network as it now is.
    for (TSketchPadWindow* w : SketchWindows()) {
        // Both the windows that show this network and those that use it as an underlay are
        // refreshed.
        if (&w->Network() != &net && (w->Underlay == nullptr || &w->Underlay->Network() != &net))
            continue;
        // Only windows of this network re-choose their mode, which drops their picks; underlay
        // views are only redrawn.
        if (&w->Network() == &net)
            w->ChooseMode(w->Session.Mode());
        w->SettingsChanged();
        w->RefreshNetwork();
    }
    // After a move the window is marked as not allowed to close freely.
    Table_.SetAllowClose(window.Id, false);
    UpdateCommandStates();
}

void TZanMainWindow::UpdateHistoryStates() {
    QAction* undo = Command("edit.undo");
    QAction* redo = Command("edit.redo");
    if (undo == nullptr || redo == nullptr)
        return;
    TSketchPadWindow* w = ActiveSketch();
    const THistory* history = w != nullptr ? &w->Network().History : nullptr;
    // Undo and Redo are enabled only when there is a history, no step is recording and the window
    // is not Busy.
    const bool idle = history != nullptr && !history->Recording() && !Busy;
    undo->setEnabled(idle && history->CanUndo());
    redo->setEnabled(idle && history->CanRedo());
    // history is dereferenced only when the action is enabled, which implies it is not null. For
    // example, UndoName "Scale" gives "&Undo Scale".
    undo->setText(undo->isEnabled() ? QStringLiteral("&Undo ") + QString::fromStdString(history->UndoName())
                                    : QStringLiteral("&Undo"));
    redo->setText(redo->isEnabled() ? QStringLiteral("&Redo ") + QString::fromStdString(history->RedoName())
                                    : QStringLiteral("&Redo"));
    if (QAction* shown = Command("edit.history"))
        shown->setChecked(HistoryDock_ != nullptr && HistoryDock_->isVisible());
    // The list is rebuilt only while the dock is visible; a hidden dock keeps its old rows until
    // it is shown again.
    if (HistoryList_ == nullptr || HistoryDock_ == nullptr || !HistoryDock_->isVisible())
        return;
    // Blocks currentRowChanged while the list is cleared and refilled, so rebuilding the list
    // never calls MoveInHistory.
    const QSignalBlocker block(HistoryList_);
    HistoryList_->clear();
    if (history == nullptr)
        return;
    // Row 0 is the network as opened and row i+1 is step i. With Count 3 and Position 1, rows 0 to
    // 3 are shown, rows 2 and 3 are grey and row 1 is current.
    HistoryList_->addItem(QStringLiteral("(opened)"));
    for (std::size_t i = 0; i < history->Count(); ++i)
        HistoryList_->addItem(QString::fromStdString(history->Name(i)));
    for (std::size_t i = history->Position() + 1; i <= history->Count(); ++i)
        HistoryList_->item(static_cast<int>(i))->setForeground(Qt::gray); // undone: can be redone
    HistoryList_->setCurrentRow(static_cast<int>(history->Position()));
}

void TZanMainWindow::StartJournal(TSketchPadWindow& window, const QString& file) {
    TNetwork& net = window.Network();
    const std::string name = file.toLocal8Bit().toStdString();
    // The journal's path is derived from the file name and this process's id.
    const std::string path = TJournal::PathFor(name, static_cast<long>(QCoreApplication::applicationPid()));
    auto* current = dynamic_cast<TJournal*>(net.Journal.get());
    // A journal already at the same path is kept when it restarts; otherwise a new one is made.
    if (current != nullptr && current->Path() == path && current->Restart(name))
        return;
    net.Journal.reset(); // removes the journal of the file the network lived in before
    auto journal = std::make_unique<TJournal>(net);
    // When Start fails, the network is left with no journal.
    if (journal->Start(path, name))
        net.Journal = std::move(journal);
}

// The orphans are the journals to replay into this network and its window settings.
void TZanMainWindow::OfferRecovery(TSketchPadWindow& window, const QString& file,
                                   const std::vector<std::string>& orphans) {
    const int answer = Ask(QStringLiteral("Open"), QStringLiteral("Recover unsaved edits?"),
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::Question);
    if (answer == QMessageBox::Yes) {
        TRecovery total;
        for (const std::string& orphan : orphans) {
            const TRecovery report = TJournal::Recover(orphan, file.toLocal8Bit().toStdString(),
                                                       window.Network(), window.Settings());
            // Counts are summed over all orphans, and the fileChanged and readable flags are set
            // if any report sets them.
            total.steps += report.steps;
            total.dropped += report.dropped;
            total.fileChanged = total.fileChanged || report.fileChanged;
            total.readable = total.readable || report.readable;
        }
        QString text = QStringLiteral("%1 edits recovered.").arg(total.steps);
        if (total.dropped > 0) {
            text += QStringLiteral("\n%1 edits could not be recovered").arg(total.dropped);
            // One reason is given for all dropped edits: a changed file if any orphan reported
            // one, otherwise damage.
            text += total.fileChanged ? QStringLiteral(": the file changed after they were made.")
                                      : QStringLiteral(": the record of them is damaged.");
        }
        Ask(QStringLiteral("Open"), text, QMessageBox::Ok,
            total.dropped > 0 ? QMessageBox::Warning : QMessageBox::Information);
        // Only windows showing this network are redrawn; underlay views of it are not.
        for (TSketchPadWindow* w : SketchWindows()) {
            if (&w->Network() == &window.Network()) {
                w->SettingsChanged();
                w->RefreshNetwork();
            }
        }
        Table_.SetAllowClose(window.Id, false);
    }
    // The orphan journals are deleted whether or not recovery was accepted, so answering No
    // discards them.
    for (const std::string& orphan : orphans)
        QFile::remove(QFile::decodeName(QByteArray::fromStdString(orphan)));
    UpdateCommandStates();
}

} // namespace zan
