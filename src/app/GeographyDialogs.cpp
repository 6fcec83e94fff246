/*
 * Builds and runs the two geography dialogs. TComputeLongLatDB shows the window's TGeoParameters
 * and recolors the scale field as it is typed. Its compute buttons go through RunCommand, which
 * reads the dialog into a copy, puts that copy in the window while the command runs, and then
 * restores the window, keeping only the new scale, pivot and range. TPointGeographyDB shows one
 * point's stored integers as decimal longitude, latitude and elevation, beside read-only facts
 * about the point; OK checks the ranges and converts back to integers. The first RunPointGeography
 * works on held values, and the second reads them from the point and writes them back.
 */
#include "app/GeographyDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <string>
#include <utility>

#include "app/NumberEntry.h"
#include "calc/Expression.h"
#include "calc/NumberText.h"
#include "geometry/Geographic.h"
#include "model/Network.h"
#include "render/TextCodec.h"

namespace zan {
namespace {

// The order gives the button ids 0 to 3, which are the values stored in ProjectionMethod.
constexpr std::array<const char*, 4> kMethodNames{"Linear Statistical Interpolation", "Linear/Cosine",
                                                  "Transverse Mercator", "Lambert Conformal"};
// Bounds, in minutes, that Read clamps the interpolation range into.
constexpr std::int32_t kMinRange = 1;
constexpr std::int32_t kMaxRange = 600;

// The object name lets the field be found by name. The text starts black, the color that the
// checks switch back from red.
QLineEdit* NamedEdit(const QString& text, const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QString::fromLatin1(name));
    SetFieldTextColor(edit, Qt::black);
    return edit;
}

QLabel* NamedLabel(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// A field's value as a number or an expression; false when it is refused.
bool FieldValue(const QLineEdit* field, const TNetwork& net, double& value) {
    // The call needs an error position, but only the success flag is used here.
    int errorPos = 0;
    return EvaluateNumberEntry(FromQString(field->text()), value, errorPos, &net);
}

// A position as the entity dialogs show it: general form, at most 10 significant digits.
QString PositionText(double v) {
    // For example, 1234567.891 gives "1234567.891", and 12345678901.5 (11 digits before the point)
    // switches to "1.23456789e+10".
    return QString::number(v, 'g', 10);
}

} // namespace

// ---- "Compute Longitude and Latitude" ----

TComputeLongLatDB::TComputeLongLatDB(TNetwork& net, TWindowSettings& window, QWidget* parent)
    : QDialog(parent), Services(DefaultDialogServices(this)), net_(net), window_(window) {
    setWindowTitle(tr("Compute Longitude and Latitude"));
    const TGeoParameters& geo = window.Geo;
    auto* outer = new QVBoxLayout(this);

    auto* methodBox = new QGroupBox(tr("Projection Method"), this);
    methodBox->setObjectName(QStringLiteral("ProjectionMethod"));
    auto* methodLayout = new QVBoxLayout(methodBox);
    methods_ = new QButtonGroup(this);
    for (int i = 0; i < static_cast<int>(kMethodNames.size()); ++i) {
        auto* radio = new QRadioButton(tr(kMethodNames[static_cast<std::size_t>(i)]), methodBox);
        radio->setObjectName(QStringLiteral("Method%1").arg(i));
        methods_->addButton(radio, i);
        methodLayout->addWidget(radio);
    }
    // A stored method outside 0 to 3 falls back to 0, so button(method) below always finds a
    // button.
    const std::int32_t method =
        geo.ProjectionMethod >= 0 && geo.ProjectionMethod <= 3 ? geo.ProjectionMethod : 0;
    methods_->button(method)->setChecked(true);
    outer->addWidget(methodBox);

    auto* form = new QFormLayout;
    pivot_ = NamedEdit(ToQString(geo.PivotNodeName), "PivotEB", this);
    form->addRow(tr("Pivot Node Name:"), pivot_);
    scale_ = NamedEdit(ToQString(FormatReal(geo.ShapeYScale)), "ScaleEB", this);
    form->addRow(tr("Pixels/Degree Lat"), scale_);
    auto* rangeRow = new QHBoxLayout;
    range_ = NamedEdit(QString::number(geo.InterpolationRange), "RangeEB", this);
    rangeRow->addWidget(range_);
    rangeRow->addWidget(new QLabel(tr("Minutes"), this));
    form->addRow(tr("Interpolation Range:"), rangeRow);
    outer->addLayout(form);
    // Every keystroke rechecks the scale, so a refused value shows red before OK is pressed.
    connect(scale_, &QLineEdit::textChanged, this, [this] { CheckScale(); });
    CheckScale();

    zeros_ = new QCheckBox(tr("Only fill in &zero values for long or lat"), this);
    zeros_->setObjectName(QStringLiteral("ZerosCB"));
    zeros_->setChecked(geo.ProjectionZeros);
    outer->addWidget(zeros_);
    frees_ = new QCheckBox(tr("Only fill in &free standing nodes"), this);
    frees_->setObjectName(QStringLiteral("FreesCB"));
    frees_->setChecked(geo.OnlyFreeNodes);
    outer->addWidget(frees_);

    auto* secondBox = new QGroupBox(this);
    secondBox->setObjectName(QStringLiteral("SecondNodeGroup"));
    auto* secondLayout = new QHBoxLayout(secondBox);
    secondLayout->addWidget(new QLabel(tr("2nd Node Name:"), secondBox));
    second_ = NamedEdit(ToQString(geo.SecondNodeName), "SecondEB", secondBox);
    secondLayout->addWidget(second_);
    QPushButton* estimate =
        AddDialogButton(*secondLayout, tr("Estimate &Pixels/Degree Lat"), "EstimateButton");
    connect(estimate, &QPushButton::clicked, this, &TComputeLongLatDB::EstimateScaleNow);
    outer->addWidget(secondBox);

    auto* computeRow = new QHBoxLayout;
    QPushButton* longLat =
        AddDialogButton(*computeRow, tr("Compute &Long/Lat from XY"), "ComputeLongLatButton");
    connect(longLat, &QPushButton::clicked, this, &TComputeLongLatDB::ComputeLongLatNow);
    QPushButton* xy = AddDialogButton(*computeRow, tr("Compute &XY from Long/Lat"), "ComputeXYButton");
    connect(xy, &QPushButton::clicked, this, &TComputeLongLatDB::ComputeXYNow);
    outer->addLayout(computeRow);

    // Read-only line where RunCommand and EstimateScaleNow report their outcome text.
    status_ = NamedEdit(QString(), "StatusEB", this);
    status_->setReadOnly(true);
    outer->addWidget(status_);
    AddOkCancel(*this, *outer);
}

bool TComputeLongLatDB::CheckScale() const {
    double scale = 0;
    // A scale of 0 would put every degree on one plane position and divide by zero on the way back.
    const bool ok = FieldValue(scale_, net_, scale) && std::isfinite(scale) && scale != 0;
    SetFieldTextColor(scale_, ok ? Qt::black : Qt::red);
    return ok;
}

bool TComputeLongLatDB::Read(TGeoParameters& geo) const {
    double scale = 0;
    // CheckScale returns only a flag, so the value is fetched again. Returning here, before any
    // assignment, leaves `geo` exactly as it was.
    if (!CheckScale() || !FieldValue(scale_, net_, scale))
        return false;
    // Starts from the current range, so a refused or non-finite entry keeps the old value.
    double range = geo.InterpolationRange;
    if (FieldValue(range_, net_, range) && std::isfinite(range))
        geo.InterpolationRange = std::clamp(RealToInt32(std::clamp(range, -1e9, 1e9)), kMinRange, kMaxRange);
    // checkedId is -1 when no radio is checked; max turns that into method 0.
    geo.ProjectionMethod = std::max(0, methods_->checkedId());
    geo.PivotNodeName = FromQString(pivot_->text());
    geo.SecondNodeName = FromQString(second_->text());
    geo.ShapeYScale = scale;
    geo.ProjectionZeros = zeros_->isChecked();
    geo.OnlyFreeNodes = frees_->isChecked();
    return true;
}

void TComputeLongLatDB::Store() {
    // A refused scale makes Read return before writing anything, so the window stays unchanged;
    // accept checks the scale before it gets here.
    Read(window_.Geo);
}

template <class F> void TComputeLongLatDB::RunCommand(F&& command) {
    // Shown first; the outcome text replaces it at the end.
    status_->setText(tr("Processing..."));
    // Starts from the window, so settings the dialog does not show keep their values for the run.
    TGeoParameters run = window_.Geo;
    if (!Read(run)) {
        status_->setText(tr("Scale not set"));
        return;
    }
    // The scale, pivot and range stay in the window; the method and the checks serve this run.
    TGeoParameters kept = window_.Geo;
    kept.ShapeYScale = run.ShapeYScale;
    kept.PivotNodeName = run.PivotNodeName;
    kept.InterpolationRange = run.InterpolationRange;
    // The command lambdas read window_, so the run's settings must sit in the window while the
    // command executes.
    window_.Geo = run;
    TGeoOutcome outcome;
    try {
        // The wait cursor lasts only while the command runs, and it also ends if the command
        // throws.
        const TWaitCursor wait;
        outcome = command();
    } catch (const std::exception& error) {
        outcome.Status = "Failed";
        Services.Message(tr("Compute Long/Lat"), QString::fromLocal8Bit(error.what()), QMessageBox::Ok,
                         QMessageBox::Warning);
    }
    // The method, second node name and both checkboxes return to their values from before the run.
    // The scale, pivot and range keep the run's values.
    window_.Geo = kept;
    status_->setText(ToQString(outcome.Status));
    // The callback fires only when the outcome reports at least one changed element and a callback
    // was set.
    if (outcome.Changed > 0 && NetworkChanged)
        NetworkChanged();
}

void TComputeLongLatDB::ComputeLongLatNow() {
    RunCommand([this] { return ComputeLongLatFromXY(net_, window_); });
}

void TComputeLongLatDB::ComputeXYNow() {
    RunCommand([this] { return ComputeXYFromLongLat(net_, window_); });
}

void TComputeLongLatDB::EstimateScaleNow() {
    // Works on a whole copy of the settings, so estimating never writes to the window.
    TWindowSettings settings = window_;
    // The estimate needs no scale to start from: only the names and the method are read.
    settings.Geo.ProjectionMethod = std::max(0, methods_->checkedId());
    settings.Geo.PivotNodeName = FromQString(pivot_->text());
    settings.Geo.SecondNodeName = FromQString(second_->text());
    double scale = 0;
    const TGeoOutcome outcome = EstimateScale(net_, settings, scale);
    // Only this exact status fills in the scale. Any other outcome leaves the field as it is and
    // just shows the status.
    if (outcome.Status == "Scale computed")
        scale_->setText(ToQString(FormatReal(scale)));
    status_->setText(ToQString(outcome.Status));
}

void TComputeLongLatDB::accept() {
    // Returning without calling QDialog::accept keeps the dialog open for correction.
    if (!CheckScale()) {
        Services.Message(tr("Compute Long/Lat"), tr("Illegal Y scale value."), QMessageBox::Ok,
                         QMessageBox::Warning);
        return;
    }
    Store();
    QDialog::accept();
}

bool RunComputeLongLat(QWidget* parent, const TDialogServices& services, TNetwork& net, TWindowSettings& w,
                       const std::function<void()>& networkChanged) {
    // The dialog lives on the stack. Its services and callback are replaced after construction and
    // before it runs.
    TComputeLongLatDB dialog(net, w, parent);
    dialog.Services = services;
    dialog.NetworkChanged = networkChanged;
    return services.Run(dialog) == QDialog::Accepted;
}

// ---- "Entity Longitude/Latitude/Elevation" ----

TPointGeographyDB::TPointGeographyDB(TNetwork& net, const TWindowSettings& window, TNetworkPoint& point,
                                     const TPointGeoValues& values, TPointGeographyCallbacks callbacks,
                                     QWidget* parent)
    : QDialog(parent), Services(DefaultDialogServices(this)), net_(net), window_(window), point_(point),
      values_(values), callbacks_(std::move(callbacks)) {
    setWindowTitle(tr("Entity Longitude/Latitude/Elevation"));
    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // Longitude and latitude are stored in units of 1e-7 degree: 1234567890 shows as 123.456789.
    longitude_ = NamedEdit(ToQString(FormatReal(values.long_ / 1e7)), "LongitudeEB", this);
    form->addRow(tr("Longitude:"), longitude_);
    latitude_ = NamedEdit(ToQString(FormatReal(values.lat / 1e7)), "LatitudeEB", this);
    form->addRow(tr("Latitude:"), latitude_);
    // Elevation is stored in units of 1e-4: 12345 shows as 1.2345.
    elevation_ = NamedEdit(ToQString(FormatReal(values.elev / 1e4)), "ElevationEB", this);
    form->addRow(tr("Elevation:"), elevation_);

    // The network's hash gives the point's plane position, shown read-only.
    const TRealPoint at = net.Hash.RealPosition(point);
    form->addRow(tr("X:"), NamedLabel(PositionText(at.x), "XLabel", this));
    form->addRow(tr("Y:"), NamedLabel(PositionText(at.y), "YLabel", this));

    // Where the point is: a node by name, a shape point by its place along its link.
    const TShapePoint* shape = point.AsShapePoint();
    QString location;
    QString link;
    if (shape != nullptr && shape->MyLink != nullptr) {
        const TLinkValues& l = *shape->MyLink;
        // The point's place in its link's shape point list, shown counted from 1.
        std::uint32_t index = 0;
        while (index < l.ShapePoints.size() && l.ShapePoints[index] != shape)
            ++index;
        location = tr("Shape point %1 of %2").arg(index + 1).arg(l.ShapePoints.size());
        link = ToQString(std::string_view(l.alabel));
        const QString ends = ToQString(std::string_view(l.AEnd->alabel)) + QStringLiteral(" ==> ") +
                             ToQString(std::string_view(l.BEnd->alabel));
        // A link labelled "Main" between A and B reads "Main (A ==> B)". With an empty label it
        // reads "A ==> B".
        link = link.isEmpty() ? ends : link + QStringLiteral(" (") + ends + QStringLiteral(")");
    } else if (const TNode* node = point.AsNode()) {
        location = tr("Node %1").arg(ToQString(std::string_view(node->alabel)));
        link = tr("%1 links").arg(node->LinkList.size());
    }
    form->addRow(tr("Location:"), NamedLabel(location, "LocationLabel", this));
    QStringList owners;
    for (const TNode* owner : point.YourPolygonList)
        owners << ToQString(std::string_view(owner->alabel));
    form->addRow(tr("Owners:"), NamedLabel(owners.isEmpty() ? tr("None") : owners.join(QStringLiteral(", ")),
                                           "OwnersLabel", this));
    form->addRow(tr("Link:"), NamedLabel(link, "LinkLabel", this));
    outer->addLayout(form);

    lock_ = new QCheckBox(tr("Exclude node as triangle vertex in elevation calculations"), this);
    lock_->setObjectName(QStringLiteral("LockCB"));
    lock_->setChecked(values.lock);
    // The elevation lock is a node property, so the box is hidden for shape points.
    lock_->setVisible(shape == nullptr);
    outer->addWidget(lock_);

    auto* row = new QHBoxLayout;
    QPushButton* fromXY = AddDialogButton(*row, tr("Compute from XY"), "ComputeXYButton");
    connect(fromXY, &QPushButton::clicked, this, &TPointGeographyDB::ComputeFromXY);
    QPushButton* elevation = AddDialogButton(*row, tr("Compute Elevation"), "ComputeElevationButton");
    connect(elevation, &QPushButton::clicked, this, &TPointGeographyDB::ComputeElevation);
    // The Link button appears only for a shape point that has a link. The lambda looks up the link
    // again at click time.
    if (shape != nullptr && shape->MyLink != nullptr) {
        QPushButton* open = AddDialogButton(*row, tr("Link"), "LinkButton");
        connect(open, &QPushButton::clicked, this, [this] {
            if (callbacks_.OpenLink)
                callbacks_.OpenLink(*point_.AsShapePoint()->MyLink);
        });
    }
    outer->addLayout(row);
    AddOkCancel(*this, *outer);
}

void TPointGeographyDB::ComputeFromXY() {
    std::int32_t long_ = 0, lat = 0;
    // When the computation fails, the fields keep what they showed.
    if (!ComputeLongLat(net_, window_, point_, long_, lat)) {
        Services.Message(tr("Long/Lat"), tr("Longitude and latitude not reset."), QMessageBox::Ok,
                         QMessageBox::Information);
        return;
    }
    longitude_->setText(ToQString(FormatReal(long_ / 1e7)));
    latitude_->setText(ToQString(FormatReal(lat / 1e7)));
    // Resets the color in case an earlier OK turned these fields red.
    SetFieldTextColor(longitude_, Qt::black);
    SetFieldTextColor(latitude_, Qt::black);
}

void TPointGeographyDB::ComputeElevation() {
    if (!callbacks_.ComputeElevation)
        return;
    const std::optional<TElevationAnswer> answer = callbacks_.ComputeElevation();
    if (!answer)
        return;
    elevation_->setText(ToQString(FormatReal(answer->value)));
    SetFieldTextColor(elevation_, Qt::black);
    // A suggested lock is applied only to a node, matching the hidden box for shape points.
    if (answer->lock && point_.AsNode() != nullptr)
        lock_->setChecked(true);
}

void TPointGeographyDB::accept() {
    const QString caption = tr("Long/Lat");
    double lon = 0, lat = 0, elev = 0;
    // Longitude must lie in (-180, 180] and latitude in [-90, 90].
    const bool lonOk = FieldValue(longitude_, net_, lon) && lon > -180 && lon <= 180;
    const bool latOk = FieldValue(latitude_, net_, lat) && lat >= -90 && lat <= 90;
    SetFieldTextColor(longitude_, lonOk ? Qt::black : Qt::red);
    SetFieldTextColor(latitude_, latOk ? Qt::black : Qt::red);
    // Both fields are colored before the single message, so every bad field shows red at once.
    if (!lonOk || !latOk) {
        Services.Message(caption, tr("Error in longitude or latitude."), QMessageBox::Ok,
                         QMessageBox::Warning);
        return;
    }
    // Elevation is checked only after longitude and latitude pass. It must lie strictly between
    // -100000 and 100000.
    const bool elevOk = FieldValue(elevation_, net_, elev) && elev > -100000 && elev < 100000;
    SetFieldTextColor(elevation_, elevOk ? Qt::black : Qt::red);
    if (!elevOk) {
        Services.Message(caption, tr("Error in elevation"), QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    // Back to stored units: latitude 45.5 becomes 455000000. The checked ranges keep every product
    // within int32, since 180 × 1e7 is 1.8e9.
    values_.long_ = RealToInt32(lon * 1e7);
    values_.lat = RealToInt32(lat * 1e7);
    values_.elev = RealToInt32(elev * 1e4);
    // A shape point keeps the lock value it was given.
    if (point_.AsNode() != nullptr)
        values_.lock = lock_->isChecked();
    QDialog::accept();
}

bool RunPointGeography(QWidget* parent, const TDialogServices& services, TNetwork& net,
                       const TWindowSettings& w, TNetworkPoint& point, TPointGeoValues& values,
                       const TPointGeographyCallbacks& callbacks) {
    TPointGeographyDB dialog(net, w, point, values, callbacks, parent);
    dialog.Services = services;
    // Cancel, or an OK that left every value equal, returns false and leaves `values` unchanged.
    if (services.Run(dialog) != QDialog::Accepted || dialog.Values() == values)
        return false;
    values = dialog.Values();
    return true;
}

bool RunPointGeography(QWidget* parent, const TDialogServices& services, TNetwork& net,
                       const TWindowSettings& w, TNetworkPoint& point,
                       const TPointGeographyCallbacks& callbacks) {
    TNode* node = point.AsNode();
    // The lock starts from the node's IsFeature flag, and is false for a shape point.
    TPointGeoValues values{point.long_, point.lat, point.elev, node != nullptr && node->IsFeature};
    if (!RunPointGeography(parent, services, net, w, point, values, callbacks))
        return false;
    point.long_ = values.long_;
    point.lat = values.lat;
    point.elev = values.elev;
    // IsFeature is written only for nodes, the only points the lock applies to.
    if (node != nullptr)
        node->IsFeature = values.lock;
    return true;
}

} // namespace zan
