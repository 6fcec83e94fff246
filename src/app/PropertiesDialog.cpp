/*
 * Shows a read-only report for one node or one link, with buttons that extend, copy or save it.
 * Each constructor fills lines_ from the matching report function and sets exactly one of node_
 * and link_. Build then lays out the memo and the buttons and displays lines_. Nestedness appends
 * to lines_ and redraws it. Copy takes the memo's text and Save writes lines_, so both include the
 * nesting lines once they have been added.
 */
#include "app/PropertiesDialog.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "editing/PropertyReports.h"
#include "files/FileText.h"
#include "model/Network.h"
#include "render/TextCodec.h"

namespace zan {

TPropertiesDB::TPropertiesDB(const TNetwork& net, const TWindowSettings& window, const TNode& node,
                             QWidget* parent)
    : QDialog(parent), net_(net), node_(&node), lines_(NodePropertyLines(window, node)) {
    Services = DefaultDialogServices(this);
    // A node gets the Nestedness button only when PolygonNetCount finds at least one polygon net
    // for it; links always start with it enabled.
    Build(QStringLiteral("Node Properties"), PolygonNetCount(node) > 0);
}

TPropertiesDB::TPropertiesDB(const TNetwork& net, const TWindowSettings& window, const TLinkValues& link,
                             QWidget* parent)
    : QDialog(parent), net_(net), link_(&link), lines_(LinkPropertyLines(window, link)) {
    Services = DefaultDialogServices(this);
    Build(QStringLiteral("Link Properties"), true);
}

void TPropertiesDB::Build(const QString& caption, bool nestednessAvailable) {
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    memo_ = new QPlainTextEdit(this);
    memo_->setObjectName(QStringLiteral("PropertiesMemo"));
    memo_->setReadOnly(true);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addWidget(memo_);
    auto* buttons = new QHBoxLayout;
    nestedness_ = AddDialogButton(*buttons, QStringLiteral("Nestedness"), "Nestedness");
    nestedness_->setEnabled(nestednessAvailable);
    connect(nestedness_, &QPushButton::clicked, this, [this] { Nestedness(); });
    connect(AddDialogButton(*buttons, QStringLiteral("&Copy"), "Copy"), &QPushButton::clicked, this,
            [this] { CopyText(); });
    connect(AddDialogButton(*buttons, QStringLiteral("&Save..."), "Save"), &QPushButton::clicked, this,
            [this] { SaveText(); });
    buttons->addStretch();
    QPushButton* close = AddDialogButton(*buttons, QStringLiteral("Close"), "Close");
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addLayout(buttons);
    resize(460, 420);
    // This has to come after memo_ is created, because ShowLines writes into it.
    ShowLines();
}

void TPropertiesDB::ShowLines() {
    QStringList shown;
    for (const std::string& line : lines_)
        shown << ToQString(line);
    // The display joins lines with LF, while SaveText builds its own CR LF text from lines_ rather
    // than from the memo.
    memo_->setPlainText(shown.join(QLatin1Char('\n')));
}

void TPropertiesDB::Nestedness() {
    // The check uses the button's state, so a node that started with the button disabled also
    // ignores direct calls.
    if (!nestedness_->isEnabled())
        return;
    // The button is disabled before the report is built, so the report is appended at most once.
    nestedness_->setEnabled(false);
    TWaitCursor wait;
    const std::vector<std::string> more =
        node_ != nullptr ? NodeNestednessLines(net_, *node_) : LinkNestednessLines(net_, *link_);
    lines_.insert(lines_.end(), more.begin(), more.end());
    ShowLines();
}

void TPropertiesDB::CopyText() {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(memo_->toPlainText());
}

bool TPropertiesDB::SaveText() {
    TFileRequest request;
    request.caption = QStringLiteral("Save ") + windowTitle();
    request.filters = QStringLiteral("Text files (*.txt);;All files (*)");
    request.defaultSuffix = QStringLiteral("txt");
    request.save = true;
    request.confirmOverwrite = true;
    // If no ChooseFile service is set, the path stays empty and Save returns false without any
    // message.
    const QString path = Services.ChooseFile ? Services.ChooseFile(request) : QString();
    if (path.isEmpty())
        return false;
    std::string data;
    for (const std::string& line : lines_)
        data += line + "\r\n";
    // The chosen path is converted to the local 8-bit encoding before it is handed to
    // SaveFileSafely.
    if (SaveFileSafely(path.toLocal8Bit().toStdString(), data))
        return true;
    if (Services.Message)
        Services.Message(windowTitle(), QStringLiteral("Could not write %1").arg(path), QMessageBox::Ok,
                         QMessageBox::Warning);
    return false;
}

} // namespace zan
