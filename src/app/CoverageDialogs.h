// "Polygon Coverage" and "Overlay Area": the dialogs of the two polygon analyses. Both run long
// scans that let pending events through; while one runs its "&Go" is disabled, the dialog cannot
// close under it, and the caller is told (Running) so that no window of the network closes.
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/PolygonCoverage.h"
#include "app/DialogServices.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace zan {

class TNetwork;
struct TWindowSettings;

inline constexpr int kCoverageKinds = 5;

// "Polygon Coverage": the element names, their kind and buffer, and per node type the input that
// gives a zone's value and the attribute that receives it. OK stores the choices; "&Go" runs with
// the controls as they stand, storing nothing.
class TPolygonCoverageDB : public QDialog {
    Q_OBJECT

public:
    TPolygonCoverageDB(TNetwork& net, TWindowSettings& window, QWidget* parent = nullptr);

    // Runs the names dialog and the node size expressions dialog.
    TDialogServices Services;
    // Draws the counted points of a run (plane row y, columns x0..x1) on the window.
    TCoverageSpan Draw;
    // "Refresh": repaints the window, which removes the drawn points.
    std::function<void()> Refresh;
    // The node size expressions changed: the window's display is to follow.
    std::function<void()> ExpressionsChanged;
    // A run wrote values into the network: its views are to know.
    std::function<void()> NetworkChanged;
    // A run starts (true) or ends (false).
    std::function<void(bool)> Running;
    // Lets pending events run during a run.
    std::function<void()> Events;

    QLineEdit* NameBox() const { return name_; }
    QRadioButton* KindButton(int kind) const { return kinds_[static_cast<std::size_t>(kind)]; }
    QSpinBox* Radius() const { return radius_; }
    QCheckBox* Intersection() const { return intersect_; }
    // The lists of node type t = 1..10.
    QComboBox* Input(int t) const { return rows_[Row(t)].input; }
    QComboBox* Output(int t) const { return rows_[Row(t)].output; }
    QLabel* TypeName(int t) const { return rows_[Row(t)].name; }
    QString Status() const;
    QPushButton* GoButton() const { return go_; }
    QPushButton* StopButton() const { return stop_; }
    bool IsRunning() const { return running_; }
    // The element names being edited: entry 0 the main name, then the additional names.
    const std::vector<std::string>& Names() const { return strings_; }
    // The number of node types shown (defined types 1..10 from type 1 on).
    int NumberEntities() const { return numberEntities_; }

    // The multi-line names dialog of a double click on the main name box; true on OK.
    bool EditMoreNames();
    // "&Go": one run with the current controls; the result, or none (outcome noName) when a run is
    // already going.
    TCoverageResult Go();
    // "Stop": the run in hand ends at its next poll and writes nothing.
    void Stop();
    // "Node Size Expressions".
    void NodeSizeExpressions();

    void accept() override;
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct TRow {
        QLabel* name = nullptr;
        QComboBox* input = nullptr;
        QComboBox* output = nullptr;
    };
    static std::size_t Row(int t) { return static_cast<std::size_t>(t < 1 ? 0 : t > 10 ? 9 : t - 1); }
    void InputChanged(int t);
    void OutputChanged(int t);
    void RadiusEnabling();
    void ShowNameCount();
    void SetStatus(const QString& text);
    // The settings the controls show (kind, radius, check, the 20 list positions).
    TCoverageSettings Controls() const;
    std::vector<std::string> RequestNames();

    TNetwork& net_;
    TWindowSettings& window_;
    QLineEdit* name_ = nullptr;
    std::array<QRadioButton*, kCoverageKinds> kinds_{};
    QSpinBox* radius_ = nullptr;
    QCheckBox* intersect_ = nullptr;
    std::array<TRow, 10> rows_{};
    QLineEdit* status_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* go_ = nullptr;
    QPushButton* stop_ = nullptr;
    QPushButton* expressions_ = nullptr;
    QPushButton* refresh_ = nullptr;
    std::vector<std::string> strings_;
    int numberEntities_ = 0;
    bool running_ = false;
    bool stopRequested_ = false;
};

// "Overlay Area": the scale entry, the status line, "&Go" and "Close". A run that ends in full sets
// the window's NetworkScale from the entry and shows the area; "Close" or closing the dialog during a
// scan stops it without a result.
class TOverlayAreaDB : public QDialog {
    Q_OBJECT

public:
    TOverlayAreaDB(TNetwork& net, TWindowSettings& window, QWidget* parent = nullptr);

    // A run starts (true) or ends (false).
    std::function<void(bool)> Running;
    // Lets pending events run during a scan.
    std::function<void()> Events;
    // Called at every poll of a scan with its x, before events run (tests act from here).
    std::function<void(std::int32_t x)> Polled;

    QLineEdit* Scale() const { return scale_; }
    QString Status() const;
    QPushButton* GoButton() const { return go_; }
    QPushButton* CloseButton() const { return close_; }
    bool IsRunning() const { return running_; }

    // "&Go": one scan; false when it was stopped or a scan is already going.
    bool Go();
    // "Close": stops a scan in hand (the dialog closes when it has ended), else closes.
    void CloseRequested();

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void SetStatus(const QString& text);

    TNetwork& net_;
    TWindowSettings& window_;
    QLineEdit* scale_ = nullptr;
    QLineEdit* status_ = nullptr;
    QPushButton* go_ = nullptr;
    QPushButton* close_ = nullptr;
    bool running_ = false;
    bool terminate_ = false;
    bool closeAfterRun_ = false;
};

} // namespace zan
