// The elevation dialogs: "Compute Elevations" (fill in missing elevations by a constant, along links
// or by triangulation; the window's elevation settings) and "Link Elevations" (one link's end
// elevations, its shape point lock and the interpolation of its shape points).
//
// The computations run at once when asked and stay done whatever button closes the dialog; only the
// settings wait for OK.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

#include "app/DialogServices.h"
#include "geometry/Elevations.h"
#include "model/WindowSettings.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zan {

class TNetwork;
struct TLinkValues;

// Draws a mesh over the window until its next repaint.
using TShowTriangles = std::function<void(const std::vector<TElevationTriangle>&)>;

// "Compute Elevations". Object names for tests: the methods "None", "Constant", "ShapeLinear",
// "Triangulation"; the entry "ConstantValue" and its label "ConstantLabel"; the checks "OnlyZeros",
// "ComputeShape", "UseShape", "LockOut"; the buttons "Calculate", "UnlockAll", "OK", "Cancel"; the
// status line "Status".
class TComputeElevationsDB : public QDialog {
    Q_OBJECT

public:
    TComputeElevationsDB(TNetwork& net, const TElevationSettings& settings, TShowTriangles showTriangles,
                         QWidget* parent = nullptr);

    // The question box of "Unlock All".
    TDialogServices Services;

    // Runs the selected method with the controls' options ("Calculate Elevations").
    void Calculate();
    // Asks, then clears every lock ("Unlock All").
    void UnlockAll();
    // The controls' values into the settings.
    void Store(TElevationSettings& settings) const;

    QRadioButton* MethodButton(int method) const { return methods_[method < 0 || method > 3 ? 0 : method]; }
    QLineEdit* ConstantEntry() const { return constant_; }
    QLabel* ConstantLabel() const { return constantLabel_; }
    QCheckBox* OnlyZerosBox() const { return onlyZeros_; }
    QCheckBox* ComputeShapeBox() const { return computeShape_; }
    QCheckBox* UseShapeBox() const { return useShape_; }
    QCheckBox* LockOutBox() const { return lockOut_; }
    QLineEdit* StatusLine() const { return status_; }

    void accept() override;

private:
    int Method() const;
    void MethodChanged();
    // The constant entry read: black when valid, red (and the status says so) when not.
    bool ReadConstant(double& value);

    TNetwork& net_;
    TShowTriangles showTriangles_;
    QRadioButton* methods_[4] = {};
    QLabel* constantLabel_ = nullptr;
    QLineEdit* constant_ = nullptr;
    QCheckBox* onlyZeros_ = nullptr;
    QCheckBox* computeShape_ = nullptr;
    QCheckBox* useShape_ = nullptr;
    QCheckBox* lockOut_ = nullptr;
    QLineEdit* status_ = nullptr;
};

// "Link Elevations". Object names: "AElevation", "BElevation" (read-only), the check "LockShape", the
// button "Interpolate", "OK", "Cancel".
class TLinkElevationsDB : public QDialog {
    Q_OBJECT

public:
    TLinkElevationsDB(TNetwork& net, TLinkValues& link, bool lockCheck, QWidget* parent = nullptr);

    // Gives the link's shape points their linear elevations at once.
    void Interpolate();
    bool LockCheck() const;

    QLineEdit* AElevation() const { return aElevation_; }
    QLineEdit* BElevation() const { return bElevation_; }
    QCheckBox* LockBox() const { return lock_; }
    QPushButton* InterpolateButton() const { return interpolate_; }

private:
    TNetwork& net_;
    TLinkValues& link_;
    QLineEdit* aElevation_ = nullptr;
    QLineEdit* bElevation_ = nullptr;
    QCheckBox* lock_ = nullptr;
    QPushButton* interpolate_ = nullptr;
};

// The sketch window's "Compute Elevations..." command: true when OK stored the six elevation settings
// in the window. Meshes built by the triangulation are handed to showTriangles.
bool RunComputeElevations(QWidget* parent, const TDialogServices& services, TNetwork& net,
                          TWindowSettings& window, const TShowTriangles& showTriangles);

// The Link Entity dialog's "&Elevations" button: lockCheck presets the lock check and receives it on
// OK (true returned); the caller writes it to the link when its own dialog is confirmed.
bool RunLinkElevations(QWidget* parent, const TDialogServices& services, TNetwork& net, TLinkValues& link,
                       bool& lockCheck);

} // namespace zan
