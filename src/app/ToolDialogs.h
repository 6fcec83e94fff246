// Dialogs of the Tools and Help menus that stand on their own: replacing text in element names,
// and the About box.
#pragma once

#include <QDialog>
#include <QImage>

#include <array>
#include <string>

class QLabel;
class QLineEdit;

namespace zan {

// "Name Replace": the text to look for in the names of drawn nodes (or links) and the text that
// takes its place. Both are names' texts, at most 30 characters.
class TNameReplaceDB : public QDialog {
    Q_OBJECT

public:
    explicit TNameReplaceDB(bool nodes, QWidget* parent = nullptr);

    std::string FromText() const;
    std::string ToText() const;

private:
    QLineEdit* From_ = nullptr;
    QLineEdit* To_ = nullptr;
};

// "About Zan": the product's name, its version and two pictures; a click on the picture shows the
// other one. "Close" closes it.
class TAboutBox : public QDialog {
    Q_OBJECT

public:
    explicit TAboutBox(QWidget* parent = nullptr);

    // The line under the name: "Version: " the build's word size, two blanks and the version in
    // four parts (major.minor.release.build).
    static QString VersionText();
    // Which picture shows, 0 or 1.
    int Picture() const { return shown_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowPicture(int which);

    std::array<QImage, 2> pictures_;
    QLabel* picture_ = nullptr;
    int shown_ = 0;
};

} // namespace zan
