// Small dialogs of a sketch window's view: the snap distance, the plot cursor's coordinates and the
// extents of the sketch pad. Each dialog is preset from the values given to its constructor and
// hands back what the user entered; the free functions below apply an accepted dialog to a
// window's settings through the viewport arithmetic, so the window itself only repaints.
//
// Every field takes an expression ("2*350"). OK reads the fields in order: a refused expression
// turns its field red, shows "Expression Error" with the dialog's caption and keeps the dialog
// open; a value beyond a field's range becomes the nearest bound, and a fraction is rounded.
#pragma once

#include <QDialog>

#include <cstdint>

#include "app/DialogServices.h"

class QLineEdit;

namespace zan {

class TNetwork;
struct TWindowSettings;

// What the three dialogs share: the message boxes and the network whose system attributes the
// expressions may name (none: only numbers and functions).
class TViewNumberDB : public QDialog {
    Q_OBJECT

public:
    explicit TViewNumberDB(QWidget* parent);

    TDialogServices Services;
    const TNetwork* Network = nullptr;

protected:
    // A field named for tests, preset with a value.
    QLineEdit* MakeField(const char* name, std::int32_t value);
    // Reads the field into value within min..max; false (and the warning shown) when refused.
    bool Read(QLineEdit* field, std::int32_t& value, std::int32_t min, std::int32_t max);
};

// "Snap": the snap distance shared by all sketch windows, 1..1000.
class TSnapDB : public TViewNumberDB {
    Q_OBJECT

public:
    explicit TSnapDB(std::int32_t snapDistance, QWidget* parent = nullptr);

    // The distance entered, within 1..1000; the preset (within the range) until OK accepts one.
    std::int32_t SnapDistance() const { return Snap_; }

    void accept() override;

private:
    QLineEdit* SnapEB_ = nullptr;
    std::int32_t Snap_ = 0;
};

// "Coordinates": the plot cursor's position, each axis within the plane.
class TCoordinates : public TViewNumberDB {
    Q_OBJECT

public:
    TCoordinates(std::int32_t x, std::int32_t y, QWidget* parent = nullptr);

    // The position entered, or the preset, within the plane.
    std::int32_t X() const { return X_; }
    std::int32_t Y() const { return Y_; }

    void accept() override;

private:
    QLineEdit* XCoord_ = nullptr;
    QLineEdit* YCoord_ = nullptr;
    std::int32_t X_ = 0;
    std::int32_t Y_ = 0;
};

// "Sketch Pad Extents": the four edges of the sketch pad, each within the plane. No check that a
// minimum lies below its maximum.
class TExtentsDB : public TViewNumberDB {
    Q_OBJECT

public:
    // Preset with YMin, YMax, XMin, XMax.
    TExtentsDB(std::int32_t top, std::int32_t bottom, std::int32_t left, std::int32_t right,
               QWidget* parent = nullptr);

    // The edges entered, or the presets, within the plane.
    std::int32_t Top() const { return Top_; }
    std::int32_t Bottom() const { return Bottom_; }
    std::int32_t Left() const { return Left_; }
    std::int32_t Right() const { return Right_; }

    void accept() override;

private:
    QLineEdit* TopSE_ = nullptr;
    QLineEdit* BottomSE_ = nullptr;
    QLineEdit* LeftSE_ = nullptr;
    QLineEdit* RightSE_ = nullptr;
    std::int32_t Top_ = 0;
    std::int32_t Bottom_ = 0;
    std::int32_t Left_ = 0;
    std::int32_t Right_ = 0;
};

// Moves the plot cursor to the accepted coordinates. The caller erases the cursor before, draws it
// after and shows the coordinates in the status bar.
void ApplyCoordinates(const TCoordinates& dialog, TWindowSettings& w);

// Stores the accepted extents as YMin, YMax, XMin, XMax; XScroll, YScroll and the scroll ranges
// follow. The caller repaints the whole window.
void ApplyExtents(const TExtentsDB& dialog, TWindowSettings& w);

} // namespace zan
