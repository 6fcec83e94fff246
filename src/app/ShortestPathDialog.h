// "Mark Shortest Path": the start groups with their mark values, the ending node, how nodes are
// marked, the maximum distance, the attributes that receive the results and the blocking node
// types; "Go" runs the marking with its status window. Works on the window's settings, which OK and
// "Go" store.
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace zan {

class TNetwork;
struct TDisplaySettings;
struct TWindowSettings;

// "Shortest Path Status": what the run is doing, and "Stop", which becomes "OK" when it is done.
class TPathStatusWindow : public QDialog {
    Q_OBJECT

public:
    explicit TPathStatusWindow(QWidget* parent = nullptr);
    void SetText(const QString& text);
    // How many nodes have their final distance so far.
    void SetProgress(std::int64_t settled);
    QString Progress() const;
    // The run ended: "Done." and the button closes the window.
    void Finish();
    bool StopPressed() const { return stopped_; }
    QPushButton* Button() const { return button_; }
    QString Text() const;

private:
    QLabel* text_ = nullptr;
    QLabel* progress_ = nullptr;
    QPushButton* button_ = nullptr;
    bool stopped_ = false;
    bool finished_ = false;
};

class TShortestPathDB : public QDialog {
    Q_OBJECT

public:
    static constexpr int kGroups = 5;

    // Works on the window's shortest-path settings; the link costs come from its width expressions.
    TShortestPathDB(TNetwork& net, TWindowSettings& window, QWidget* parent = nullptr);

    // Shows a warning box (caption, text); tests replace it.
    std::function<void(const QString& caption, const QString& text)> Warn;
    // Called after a run or a search change so that the windows of the network repaint.
    std::function<void()> Refresh;

    // The status window of the last run, or null.
    TPathStatusWindow* Status() const { return status_; }
    // Whether a run finished (not stopped) since the dialog opened.
    bool Marked() const { return marked_; }

    // "Go": stores the settings and runs; returns false when the settings could not be stored or no
    // starting node was found.
    bool Go();
    void SetSearchForMark();
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Writes the dialog into the settings; false (with the field red and a warning) when the
    // maximum distance is not a number.
    bool Store();
    void EditMoreNames(int group);

    TNetwork& net_;
    TWindowSettings& window_;
    TDisplaySettings& settings_;
    QTabWidget* pages_ = nullptr;
    std::array<QLineEdit*, kGroups> names_{};
    std::array<QSpinBox*, kGroups> marks_{};
    std::array<std::vector<std::string>, kGroups> moreNames_; // entries 1.. of each group's list
    QLineEdit* endName_ = nullptr;
    QRadioButton* byDistance_ = nullptr;
    QRadioButton* byMark_ = nullptr;
    QLineEdit* maxDistance_ = nullptr;
    QPushButton* go_ = nullptr;
    QPushButton* ok_ = nullptr;
    std::vector<std::pair<int, QComboBox*>> linkAttributes_; // per shown link type
    std::vector<std::pair<int, QComboBox*>> nodeAttributes_;
    std::vector<std::pair<int, QCheckBox*>> blocking_;
    TPathStatusWindow* status_ = nullptr;
    bool marked_ = false;
    bool running_ = false;
};

} // namespace zan
