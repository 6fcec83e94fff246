// The geography dialogs: "Compute Longitude and Latitude" (the window's projection settings, with
// buttons that compute longitudes and latitudes from plane positions, plane positions from
// longitudes and latitudes, and the scale from two nodes) and "Entity Longitude/Latitude/Elevation"
// (one point's values).
//
// Both edit copies: the window's settings and the point change only on OK. The compute buttons of
// the first act on the network at once, as their names say; before they run they store the scale,
// pivot name and range into the window, the rest of the dialog's settings being used for that run
// only.
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

#include "app/DialogServices.h"
#include "model/WindowSettings.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace zan {

class TNetwork;
class TNetworkPoint;
struct TLinkValues;

// "Compute Longitude and Latitude" (menu "Compute Long/Lat...").
class TComputeLongLatDB : public QDialog {
    Q_OBJECT

public:
    TComputeLongLatDB(TNetwork& net, TWindowSettings& window, QWidget* parent = nullptr);

    // Message boxes.
    TDialogServices Services;
    // Called after a compute button changed the network, so that the caller repaints.
    std::function<void()> NetworkChanged;

    // The settings as the dialog shows them; false (scale not a usable number) leaves `geo` alone.
    bool Read(TGeoParameters& geo) const;
    // Writes every setting into the window.
    void Store();

    QLineEdit* Status() const { return status_; }
    QLineEdit* ScaleEdit() const { return scale_; }

    // The buttons' actions.
    void EstimateScaleNow();
    void ComputeLongLatNow();
    void ComputeXYNow();

    // Refuses an illegal scale with a warning and stays open; else stores and closes.
    void accept() override;

private:
    // Whether the scale field holds a number other than 0; it turns red when not.
    bool CheckScale() const;
    // Runs a whole-network command with the dialog's settings.
    template <class F> void RunCommand(F&& command);

    TNetwork& net_;
    TWindowSettings& window_;
    QButtonGroup* methods_ = nullptr;
    QLineEdit* pivot_ = nullptr;
    QLineEdit* scale_ = nullptr;
    QLineEdit* range_ = nullptr;
    QCheckBox* zeros_ = nullptr;
    QCheckBox* frees_ = nullptr;
    QLineEdit* second_ = nullptr;
    QLineEdit* status_ = nullptr;
};

// Runs "Compute Longitude and Latitude"; true when OK stored the settings. networkChanged (may be
// empty) is called whenever a compute button changed the network.
bool RunComputeLongLat(QWidget* parent, const TDialogServices& services, TNetwork& net, TWindowSettings& w,
                       const std::function<void()>& networkChanged);

// One point's values as the point dialog edits them: longitude and latitude in 1e-7 degree,
// elevation in 1e-4 elevation units, and the node's elevation lock (IsFeature).
struct TPointGeoValues {
    std::int32_t long_ = 0;
    std::int32_t lat = 0;
    std::int32_t elev = 0;
    bool lock = false;
    friend bool operator==(const TPointGeoValues&, const TPointGeoValues&) = default;
};

// What "Compute Elevation" gives: the elevation in elevation units, and whether the lock is to be
// set.
struct TElevationAnswer {
    double value = 0;
    bool lock = false;
};

// What the point dialog asks of the program around it.
struct TPointGeographyCallbacks {
    // The elevation the window's elevation method gives the point; nothing makes the button do
    // nothing.
    std::function<std::optional<TElevationAnswer>()> ComputeElevation;
    // Opens the dialog of a shape point's link.
    std::function<void(TLinkValues& link)> OpenLink;
};

// "Entity Longitude/Latitude/Elevation" for one node or shape point.
class TPointGeographyDB : public QDialog {
    Q_OBJECT

public:
    TPointGeographyDB(TNetwork& net, const TWindowSettings& window, TNetworkPoint& point,
                      const TPointGeoValues& values, TPointGeographyCallbacks callbacks,
                      QWidget* parent = nullptr);

    TDialogServices Services;

    // The values OK accepted (the given ones until then).
    const TPointGeoValues& Values() const { return values_; }

    void ComputeFromXY();
    void ComputeElevation();

    // Checks the three entries: a bad one turns red and its message is shown, and the dialog stays
    // open; else the values are taken and the dialog closes.
    void accept() override;

private:
    TNetwork& net_;
    const TWindowSettings& window_;
    TNetworkPoint& point_;
    TPointGeoValues values_;
    TPointGeographyCallbacks callbacks_;
    QLineEdit* longitude_ = nullptr;
    QLineEdit* latitude_ = nullptr;
    QLineEdit* elevation_ = nullptr;
    QCheckBox* lock_ = nullptr;
};

// Runs the point dialog on held values (the node dialog's copies); true when OK changed them.
bool RunPointGeography(QWidget* parent, const TDialogServices& services, TNetwork& net,
                       const TWindowSettings& w, TNetworkPoint& point, TPointGeoValues& values,
                       const TPointGeographyCallbacks& callbacks);
// Runs it on the point itself (Shape Point Open, a click); true when OK changed the point, which the
// caller then marks modified and repaints.
bool RunPointGeography(QWidget* parent, const TDialogServices& services, TNetwork& net,
                       const TWindowSettings& w, TNetworkPoint& point,
                       const TPointGeographyCallbacks& callbacks);

} // namespace zan
