// "Calculate": the editor of a sketch window's calculate program. The ten relation lines, the line
// ranges and parameter default strings of every node type, link type and system phase, program
// files, the four parameter dialogs and the run. "Calculate Status" shows a run's progress and
// stops it.
#pragma once

#include <QDialog>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "app/DialogServices.h"
#include "calc/CalcProgram.h"
#include "calc/CalcRun.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;

namespace zan {

class TNetwork;
class TEntityClass;
struct TWindowSettings;

// "Calculate Status": one line of text and one button. While a run goes on the button reads "Stop"
// and sets the run's abort flag (closing the window does the same); then, and when the run is over,
// it reads "OK" and closes the window.
class TCalcStatusDB : public QDialog {
    Q_OBJECT

public:
    explicit TCalcStatusDB(TCalcRunState& state, QWidget* parent = nullptr);

    void SetText(const QString& text);
    QString Text() const;
    QPushButton* Button() const { return button_; }
    // The run is over: shows its last line and turns the button into "OK". The state is no longer
    // touched afterwards.
    void Finish(const QString& text);
    bool Finished() const { return state_ == nullptr; }

    // Escape and the window's close button act as the button does.
    void reject() override;

private:
    void Stop();
    void Pressed();

    TCalcRunState* state_ = nullptr; // null once the run is over
    bool stopped_ = false;
    QLabel* text_ = nullptr;
    QPushButton* button_ = nullptr;
};

// Runs `program` over the window's network with a "Calculate Status" window (a child of `parent`
// that deletes itself when closed): its line follows the run, its "Stop" aborts the run, and when
// the run is over it shows the final "Processed: ..." line and "OK". Pending events are handled
// whenever the run lets them. The callbacks of `extra` are called as well: Draw and Beep in place
// of the status window's own (none), ProcessEvents and Status before the status window's. Returns
// what DoCalculate returns: false when the run was stopped.
bool RunCalculate(TNetwork& net, TWindowSettings& window, TCalcProgram& program, TCalcRunState& state,
                  QWidget* parent, const TCalcCallbacks& extra = {});

// "Select Property": the node (or link) properties the expression language knows; the chosen one's
// code to insert ("n" or "l" and the property letter), or nothing when cancelled.
std::optional<QString> ChooseProperty(const TDialogServices& services, QWidget* parent, bool nodes);

// A tree of the named entity types of a schema (types 1..n named from type 1 on) with their
// attributes; OK or a double click on an attribute chooses it.
class TAttributeTreeDB : public QDialog {
    Q_OBJECT

public:
    TAttributeTreeDB(const TEntityClass& schema, const QString& caption, QWidget* parent = nullptr);

    QTreeWidget* Tree() const { return tree_; }
    // The chosen attribute's number (1..100), or 0 when the current item is not an attribute.
    int ChosenAttribute() const;
    // Its entity type, or 0.
    int ChosenType() const;

    void accept() override;

private:
    QTreeWidget* tree_ = nullptr;
};

// "Calculate": edits a copy of the window's program; Program() gives it back. Every field is
// copied into the copy as soon as it changes, so the copy is always what the dialog shows (rows and
// tabs that are hidden keep the values they were given).
class TCalculateDB : public QDialog {
    Q_OBJECT

public:
    TCalculateDB(TNetwork& net, TWindowSettings& window, const TCalcProgram& program,
                 QWidget* parent = nullptr);

    // Message boxes, file names and the parameter dialogs.
    TDialogServices Services;
    // Called by "&Start" with the program as the dialog holds it; the caller runs it (usually
    // through RunCalculate) and the dialog then shows the program as the run left it. Unset:
    // "&Start" runs RunCalculate itself.
    std::function<void(TCalcProgram&)> RunRequested;

    // The dialog's program with every field copied in.
    const TCalcProgram& Program() const { return program_; }
    // The state of the last run "&Start" made itself (without RunRequested).
    const TCalcRunState& RunState() const { return state_; }

    // While a run goes on "&Start", "&Open", "&Close" and every field and button that would change
    // the program are disabled, and the dialog does not close.
    void SetRunning(bool running);
    bool Running() const { return running_; }

    // The widgets, for the program around the dialog and for tests: the relation line i (1..10);
    // begin, end and default string of node or link type t (kind kCalcNode or kCalcLink, t 1..10) or
    // of system phase t (kCalcSystem, 1..5).
    QLineEdit* RelationLine(int i) const;
    QSpinBox* BeginField(int kind, int t) const;
    QSpinBox* EndField(int kind, int t) const;
    QLineEdit* DefaultField(int kind, int t) const;
    QTabWidget* Pages() const { return pages_; }

    // The relation line that move up / move down act on (1..10).
    int CurrentLine() const { return current_; }
    void SetCurrentLine(int i);

    // The buttons' actions. Open and Save return whether a file was read or written; Start returns
    // whether a run was made.
    bool OpenProgram();
    bool SaveProgram();
    void LookupTables();
    void LinkEnds();
    void PolygonOwner();
    void Variables();
    bool Start();
    void MoveLineUp();
    void MoveLineDown();
    void ClearProgram();
    // "Expression Edit" of relation line i; returns whether the line was changed by OK.
    bool EditLine(int i);

    // The context menu of relation line i: the edit commands and the four inserters. The caller
    // owns it.
    std::unique_ptr<QMenu> RelationMenu(int i);
    // The inserters: pick an attribute of a node or link type, or a built-in node or link property,
    // and insert its reference at the line's cursor. They return whether something was inserted.
    bool InsertAttribute(int i, int kind);
    bool InsertProperty(int i, int kind);

    void accept() override;
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows the program in every field.
    void Fill();
    void ExchangeLines(int a, int b);
    // Runs fn, showing any exception in a message box with the dialog's caption.
    void Guarded(const std::function<void()>& fn);

    TNetwork& net_;
    TWindowSettings& window_;
    TCalcProgram program_;
    TCalcRunState state_;
    bool running_ = false;
    int current_ = 1;

    QTabWidget* pages_ = nullptr;
    std::array<QLineEdit*, kProgramLines + 1> lines_{};
    std::array<std::array<QSpinBox*, kProgramLines + 1>, 3> begins_{};
    std::array<std::array<QSpinBox*, kProgramLines + 1>, 3> ends_{};
    std::array<std::array<QLineEdit*, kProgramLines + 1>, 3> defaults_{};
    QLineEdit* fileName_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* lookup_ = nullptr;
    QPushButton* linkEnds_ = nullptr;
    QPushButton* polyOwner_ = nullptr;
    QPushButton* variables_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* up_ = nullptr;
    QPushButton* down_ = nullptr;
    QPushButton* clear_ = nullptr;
    bool lookupAllowed_ = false;
    bool linkEndsAllowed_ = false;
    bool polyOwnerAllowed_ = false;
};

// The "Expression Edit" box of a relation line: a text box titled "Edit Line " and the number.
// Text() gives the text with its line breaks removed and cut to 255 characters.
class TExpressionEditDB : public QDialog {
    Q_OBJECT

public:
    TExpressionEditDB(int line, const QString& text, QWidget* parent = nullptr);
    QPlainTextEdit* Editor() const { return editor_; }
    QString Text() const;

private:
    QPlainTextEdit* editor_ = nullptr;
};

} // namespace zan
