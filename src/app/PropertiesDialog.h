// The "Node Properties" and "Link Properties" windows: the read-only report of a node or link
// (PropertyReports) with "Nestedness", which adds the element's nesting among the polygons once,
// "Copy" to the clipboard, "Save" to a text file and "Close". Opened from the entity dialogs.
#pragma once

#include <QDialog>
#include <QString>

#include <string>
#include <vector>

#include "app/DialogServices.h"

class QPlainTextEdit;
class QPushButton;

namespace zan {

class TNetwork;
class TNode;
struct TLinkValues;
struct TWindowSettings;

class TPropertiesDB : public QDialog {
    Q_OBJECT

public:
    TPropertiesDB(const TNetwork& net, const TWindowSettings& window, const TNode& node,
                  QWidget* parent = nullptr);
    TPropertiesDB(const TNetwork& net, const TWindowSettings& window, const TLinkValues& link,
                  QWidget* parent = nullptr);

    // Message boxes and the file name Save asks for.
    TDialogServices Services;

    QPlainTextEdit* Memo() const { return memo_; }
    QPushButton* NestednessButton() const { return nestedness_; }
    // The report's lines as they are shown (bytes of the network's texts).
    const std::vector<std::string>& Lines() const { return lines_; }

    // Appends the nesting lines and disables the button: the report is made only once.
    void Nestedness();
    // Puts the whole text on the clipboard.
    void CopyText();
    // Asks for a file and writes the text there, lines ending in CR LF, through a temporary file
    // renamed over the target. Returns whether it was written; a failure is reported.
    bool SaveText();

private:
    void Build(const QString& caption, bool nestednessAvailable);
    void ShowLines();

    const TNetwork& net_;
    const TNode* node_ = nullptr;
    const TLinkValues* link_ = nullptr;
    std::vector<std::string> lines_;
    QPlainTextEdit* memo_ = nullptr;
    QPushButton* nestedness_ = nullptr;
};

} // namespace zan
