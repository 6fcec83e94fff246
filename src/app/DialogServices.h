// What dialogs ask of the program around them, so that tests can answer it: message boxes, file
// names and nested dialogs; with a few small pieces every dialog uses (a button row entry, a pick
// list, the wait cursor).
#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <optional>
#include <vector>

class QBoxLayout;
class QLineEdit;
class QMenu;
class QHBoxLayout;
class QPushButton;
class QTreeWidget;

namespace zan {

struct TEntityType;
class TEntityClass;

// A file dialog's question: its caption, the ";;"-separated filters, the filter shown first, the
// proposed name, the suffix added to a name typed without one, and whether it saves.
struct TFileRequest {
    QString caption;
    QString filters;
    QString selectedFilter;
    QString start;
    QString defaultSuffix;
    bool save = false;
    bool confirmOverwrite = false;
};

// What these dialogs ask of the program around them: a message box (caption, text, buttons and icon
// as QMessageBox takes them; returns the button pressed), a file name (empty when cancelled) and the
// run of a further modal dialog. DefaultDialogServices shows the real boxes; the main window sends
// them through its own hooks so that tests answer them.
struct TDialogServices {
    std::function<int(const QString& caption, const QString& text, int buttons, int icon)> Message;
    std::function<QString(const TFileRequest& request)> ChooseFile;
    std::function<int(QDialog& dialog)> Run;
    // The system colour picker, preset with `initial` and the 16 custom colours; nothing when
    // cancelled.
    std::function<std::optional<QColor>(const QColor& initial, const std::array<QColor, 16>& custom,
                                        const QString& caption)>
        ChooseColor;
    // The system font picker, preset with `initial`; nothing when cancelled.
    std::function<std::optional<QFont>(const QFont& initial, const QString& caption)> ChooseFont;
};
TDialogServices DefaultDialogServices(QWidget* parent);

// OK and Cancel (named "OK" and "Cancel" for tests) under a dialog's contents: Enter is OK, Escape
// Cancel.
void AddOkCancel(QDialog& dialog, QBoxLayout& layout);

// The editing menu of a text field: "&Undo", "Cu&t", "&Paste", "&Copy", "&Delete", "Select &All",
// each enabled when it can act (the changing ones only while `editable`). Callers add their own
// entries below.
std::unique_ptr<QMenu> LineEditMenu(QLineEdit& field, bool editable);

// Shows `text` read-only in a "Memo" window (run through `services`) with an OK button.
void ShowMemo(const TDialogServices& services, QWidget* parent, const QString& text);

// A path as the core's file functions take it.
std::string LocalPath(const QString& path);

// An entity type's name as lists and captions show it: without its first access-key "&".
QString TypeListName(const TEntityType& type);
// How many types 1..10 are named from type 1 on without a gap.
int NamedTypeCount(const TEntityClass& schema);

// A push button appended to a dialog's button row (which adopts it), named for tests, that does not
// take the Enter key from the dialog's default button.
QPushButton* AddDialogButton(QHBoxLayout& row, const QString& text, const char* name);

// A list to choose one row from: "OK" or a double click chooses the current row.
class TPickListDB : public QDialog {
    Q_OBJECT

public:
    // Rows of one or more columns (a name and its description); the first row starts current.
    TPickListDB(const QString& caption, const std::vector<QStringList>& rows, QWidget* parent = nullptr);

    QTreeWidget* List() const { return list_; }
    // The current row, or -1.
    int Chosen() const;

private:
    QTreeWidget* list_ = nullptr;
};

// The wait cursor for as long as it lives.
struct TWaitCursor {
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

} // namespace zan
