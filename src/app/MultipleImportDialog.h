// "Multiple Shapefiles Import": a script of up to 100 lines on ten pages, each line an action and a
// file name, run from the first line by "Execute" (the running line turns yellow, a line skipped
// because its file does not exist grey), kept in ".sfs" files by "Save" and "Open". The selected
// line (its number's button) is the one "Set File Name", "Move Up", "Move Down", "Insert" and
// "Delete" work on. The window is modeless; the program supplies the host that performs the actions
// on its windows.
#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <memory>

#include "app/DialogServices.h"
#include "interchange/ImportScript.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace zan {

class TMultipleImportDB : public QDialog {
    Q_OBJECT

public:
    explicit TMultipleImportDB(QWidget* parent = nullptr);

    TDialogServices Services;
    // Makes the host that performs the actions (the program's windows); Execute does nothing without.
    std::function<std::unique_ptr<TImportHost>()> MakeHost;
    // Lets pending events run between lines (null: none).
    std::function<void()> Events;
    // Told when a script starts (true) and ends (false): the program keeps its windows from closing.
    std::function<void(bool)> Running;

    TImportScript Script() const;
    void SetScript(const TImportScript& script);
    // The selected line, 1..100.
    int CurrentLine() const;
    void SetCurrentLine(int line);

    QComboBox* ActionBox(int line) const { return actions_[Index(line)]; }
    QLineEdit* FileField(int line) const { return files_[Index(line)]; }
    QPushButton* ExecuteButton() const { return execute_; }
    QLabel* StatusLabel() const { return status_; }
    // Whether a line is shown as running (yellow) or skipped (grey) by the last run.
    bool LineRunning(int line) const;
    bool LineSkipped(int line) const;

    // "Execute": runs the script; a failure is shown with its caption. Returns what the run did.
    TImportScriptRun Execute();
    // "Set File Name": the selected line's file through the file dialog.
    void SetFileName();
    // "Open" and "Save" of a script file (".sfs"); whether a file was read or written.
    bool OpenScript();
    bool SaveScript();
    void Clear();
    void MoveUp();
    void MoveDown();
    void InsertLine();
    void DeleteLine();

private:
    static std::size_t Index(int line) {
        return static_cast<std::size_t>(line < 1 ? 0 : (line > 100 ? 99 : line - 1));
    }
    void Mark(int line, const char* state);
    void ClearMarks();

    QTabWidget* pages_ = nullptr;
    QButtonGroup* numbers_ = nullptr;
    std::array<QRadioButton*, kImportLines> numberButtons_{};
    std::array<QComboBox*, kImportLines> actions_{};
    std::array<QLineEdit*, kImportLines> files_{};
    QPushButton* execute_ = nullptr;
    QLabel* status_ = nullptr;
    bool running_ = false;
};

} // namespace zan
