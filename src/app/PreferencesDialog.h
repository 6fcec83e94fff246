// The "Preferences" dialog of a sketch window: the length scale (plane units per unit of length),
// the unit, whether moved nodes recompute their longitude and latitude, and the memory the undo
// history may take.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string_view>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace zan {

class TNetwork;
struct TWindowSettings;

// Stores the preferences into the window's settings when the scale is positive (and finite):
// NetworkScale, Geo.ScaleUnits (0..4, anything else counts as 0), Geo.ScaleString from the unit and
// Geo.UpdateLongLat. Returns false and changes nothing otherwise.
bool ApplyPreferences(TWindowSettings& w, double scale, std::int32_t scaleUnits, bool updateLongLat);
// The same with the scale typed as a number or an expression ("2*3.5") with no element.
bool ApplyPreferences(TWindowSettings& w, std::string_view scaleText, std::int32_t scaleUnits,
                      bool updateLongLat);

class TPreferencesDB : public QDialog {
    Q_OBJECT

public:
    // Shows a warning; the dialog stays open behind it. The default is a modal warning box.
    using TWarningHook = std::function<void(QWidget* parent, const QString& caption, const QString& text)>;

    // Preset from the window's settings; OK stores into them.
    explicit TPreferencesDB(TWindowSettings& settings, QWidget* parent = nullptr);

    // Replaces the warning shown for a refused scale (tests record it instead of blocking).
    void SetWarningHook(TWarningHook hook);

    // The network whose system attributes the scale expression may name; none by default.
    const TNetwork* Network = nullptr;

    // "Compute Long/Lat Settings": opens the window's "Compute Longitude and Latitude" dialog. The
    // button is enabled only when this is set.
    void SetComputeLongLat(std::function<void()> open);
    QPushButton* ComputeLongLatButton() const { return ComputeLongLat_; }

    // The memory the undo history of a network may take, in MiB (the program's setting, not the
    // window's): preset it before showing the dialog, read it after OK.
    void SetUndoMemory(int mebibytes);
    int UndoMemory() const;
    QSpinBox* UndoMemoryBox() const { return UndoMemory_; }

    // The unit chosen, 0 pixels, 1 miles, 2 feet, 3 kilometres, 4 metres.
    std::int32_t ScaleUnits() const;

    // Checks the scale, typed as a number or an expression: a refused text (or a scale that is not
    // positive) turns red, the warning is shown and the dialog stays open; an accepted one turns
    // black, the values are stored and the dialog closes.
    void accept() override;

private:
    TWindowSettings& Settings_;
    TWarningHook Warn_;
    QLineEdit* ScaleEdit_ = nullptr;
    QButtonGroup* Units_ = nullptr;
    QCheckBox* UpdateLongLat_ = nullptr;
    QPushButton* ComputeLongLat_ = nullptr;
    QSpinBox* UndoMemory_ = nullptr;
};

} // namespace zan
