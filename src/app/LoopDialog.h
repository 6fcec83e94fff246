// "Loop through Networks": the networks a loop shows, in their order, the frame rate and the clock of
// the first frame and of each further one. OK stores the settings and checks that the listed
// networks can be shown with one window's display settings; only then does the loop get its list.
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "app/DialogServices.h"
#include "display/Loop.h"

class QAction;
class QListWidget;
class QPushButton;
class QSlider;
class QSpinBox;

namespace zan {

class TNetwork;

class TLoopDB : public QDialog {
    Q_OBJECT

public:
    // `settings` are the program's loop settings; the dialog is made once and shown again and again.
    TLoopDB(TLoopSettings& settings, QWidget* parent = nullptr);

    // The error box of an incompatible list.
    TDialogServices Services;

    // Fills the list with the captions of the open sketch windows, sorted by the number their digits
    // form, selects the first line and shows the stored settings; the caller then runs the dialog.
    // `networkOf` gives the network of the window with a caption (null when no window has it); OK
    // uses it to check the list.
    void Show(const std::vector<std::string>& captions,
              std::function<const TNetwork*(const std::string&)> networkOf);

    QListWidget* List() const { return list_; }
    // The captions of the list in their order.
    std::vector<std::string> Captions() const;
    QSlider* RateBar() const { return rate_; }
    QSpinBox* HourBox() const { return hour_; }
    QSpinBox* MinuteBox() const { return minute_; }
    QSpinBox* IntervalBox() const { return interval_; }

    // "Move line up", "Move line down" and "Delete network from loop" on the selected line.
    void MoveUp();
    void MoveDown();
    void DeleteLine();

    void accept() override;

private:
    void MoveTo(int from, int to);

    TLoopSettings& settings_;
    std::function<const TNetwork*(const std::string&)> networkOf_;
    QListWidget* list_ = nullptr;
    QSlider* rate_ = nullptr;
    QSpinBox* hour_ = nullptr;
    QSpinBox* minute_ = nullptr;
    QSpinBox* interval_ = nullptr;
};

} // namespace zan
