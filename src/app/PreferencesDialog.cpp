/*
 * Stores a sketch window's preferences: the length scale, its unit and the long/lat update switch.
 * The free ApplyPreferences overloads accept only a positive finite scale and clamp the unit to a
 * valid index. Both the dialog's accept and text callers reach the store through them. The dialog
 * reads the scale with ReadNumber, which may name attributes of Network. It routes warnings
 * through a replaceable hook. The undo memory spin box is never written to the settings; the
 * caller presets it and reads it back.
 */
#include "app/PreferencesDialog.h"

#include "app/DialogServices.h"
#include "app/NumberEntry.h"
#include "calc/Expression.h"
#include "calc/NumberText.h"
#include "files/SettingsSections.h"
#include "model/WindowSettings.h"
#include "render/TextCodec.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>
#include <string>
#include <utility>

namespace zan {
namespace {

// One unit for each entry of unitCaptions below; the index is the stored Geo.ScaleUnits value.
constexpr std::int32_t kUnitCount = 5;
constexpr int kUnitColumns = 3;

// Any index outside 0..4, including -1 from a button group with nothing checked, falls back to 0
// (pixels).
std::int32_t ValidUnits(std::int32_t units) {
    return units >= 0 && units < kUnitCount ? units : 0;
}

} // namespace

bool ApplyPreferences(TWindowSettings& w, double scale, std::int32_t scaleUnits, bool updateLongLat) {
    // Every length, area and perimeter is divided by the scale, so only a positive finite one is
    // usable.
    if (!std::isfinite(scale) || !(scale > 0))
        return false;
    // The unit is stored only after the scale passes, so a refused call leaves every field
    // unchanged.
    const std::int32_t units = ValidUnits(scaleUnits);
    w.NetworkScale = scale;
    w.Geo.ScaleUnits = units;
    w.Geo.ScaleString = ScaleUnitName(units);
    w.Geo.UpdateLongLat = updateLongLat;
    return true;
}

bool ApplyPreferences(TWindowSettings& w, std::string_view scaleText, std::int32_t scaleUnits,
                      bool updateLongLat) {
    double scale = 0;
    // The error position is needed by EvaluateNumberEntry but not used here; a text that fails to
    // evaluate short-circuits to false.
    int errorPos = 0;
    return EvaluateNumberEntry(scaleText, scale, errorPos) &&
           ApplyPreferences(w, scale, scaleUnits, updateLongLat);
}

TPreferencesDB::TPreferencesDB(TWindowSettings& settings, QWidget* parent)
    : QDialog(parent), Settings_(settings),
      Warn_([](QWidget* owner, const QString& caption, const QString& text) {
          QMessageBox::warning(owner, caption, text);
      }) {
    setWindowTitle(tr("Preferences"));
    auto* outer = new QVBoxLayout(this);

    auto* form = new QFormLayout;
    ScaleEdit_ = new QLineEdit(ToQString(FormatReal(settings.NetworkScale)), this);
    ScaleEdit_->setObjectName(QStringLiteral("ScaleEB"));
    form->addRow(tr("Pixels per Linear Unit:"), ScaleEdit_);
    outer->addLayout(form);
    SetFieldTextColor(ScaleEdit_, Qt::black);

    // The units in three columns, filled column by column.
    auto* unitsBox = new QGroupBox(tr("Distance Units"), this);
    unitsBox->setObjectName(QStringLiteral("DistanceUnits"));
    auto* grid = new QGridLayout(unitsBox);
    Units_ = new QButtonGroup(this);
    const char* const unitCaptions[kUnitCount] = {"pixels", "mi", "ft", "km", "m"};
    // rows = (5 + 2) / 3 = 2. Cell (i % 2, i / 2) puts pixels and mi in column 0, ft and km in
    // column 1, and m in column 2.
    constexpr int rows = (kUnitCount + kUnitColumns - 1) / kUnitColumns;
    for (int i = 0; i < kUnitCount; ++i) {
        auto* radio = new QRadioButton(tr(unitCaptions[i]), unitsBox);
        radio->setObjectName(QStringLiteral("Unit%1").arg(i));
        Units_->addButton(radio, i);
        grid->addWidget(radio, i % rows, i / rows);
    }
    // ValidUnits guarantees that a button with this id exists; a stored unit out of range checks
    // pixels.
    Units_->button(ValidUnits(settings.Geo.ScaleUnits))->setChecked(true);
    outer->addWidget(unitsBox);

    UpdateLongLat_ = new QCheckBox(tr("Update long/lat on node move"), this);
    UpdateLongLat_->setObjectName(QStringLiteral("UpdateLongLatCB"));
    UpdateLongLat_->setChecked(settings.Geo.UpdateLongLat);
    outer->addWidget(UpdateLongLat_);

    // The longitude and latitude settings have their own dialog, not available here yet.
    ComputeLongLat_ = new QPushButton(tr("Compute Long/Lat Settings"), this);
    ComputeLongLat_->setObjectName(QStringLiteral("ComputeLongLatButton"));
    // Stays disabled until SetComputeLongLat supplies a handler.
    ComputeLongLat_->setEnabled(false);
    ComputeLongLat_->setAutoDefault(false);
    outer->addWidget(ComputeLongLat_);

    auto* memory = new QFormLayout;
    UndoMemory_ = new QSpinBox(this);
    UndoMemory_->setObjectName(QStringLiteral("UndoMemory"));
    // The range runs from 16 MiB to 1,048,576 MiB, and 512 is shown until SetUndoMemory presets
    // another value.
    UndoMemory_->setRange(16, 1 << 20);
    UndoMemory_->setSuffix(QStringLiteral(" MiB"));
    UndoMemory_->setValue(512);
    memory->addRow(tr("Undo memory:"), UndoMemory_);
    outer->addLayout(memory);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TPreferencesDB::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TPreferencesDB::reject);
    outer->addWidget(buttons);
}

void TPreferencesDB::SetComputeLongLat(std::function<void()> open) {
    // Dropping the button's earlier connections to this dialog keeps repeated calls from stacking
    // handlers; an empty function leaves the button disabled.
    ComputeLongLat_->disconnect(this);
    ComputeLongLat_->setEnabled(static_cast<bool>(open));
    if (open)
        connect(ComputeLongLat_, &QPushButton::clicked, this, [open = std::move(open)] { open(); });
}

void TPreferencesDB::SetWarningHook(TWarningHook hook) {
    Warn_ = std::move(hook);
}

std::int32_t TPreferencesDB::ScaleUnits() const {
    return ValidUnits(Units_->checkedId());
}

void TPreferencesDB::SetUndoMemory(int mebibytes) {
    // QSpinBox clamps a value outside 16..1<<20 to the nearest bound.
    UndoMemory_->setValue(mebibytes);
}

int TPreferencesDB::UndoMemory() const {
    return UndoMemory_->value();
}

void TPreferencesDB::accept() {
    // The warnings go to the hook, with this dialog as their parent.
    TDialogServices services;
    // Adapts the hook to TDialogServices. The button and icon arguments are ignored, and Ok is
    // always returned.
    services.Message = [this](const QString& caption, const QString& text, int, int) {
        if (Warn_)
            Warn_(this, caption, text);
        return static_cast<int>(QMessageBox::Ok);
    };
    const QString caption = tr("Preferences");
    const QString refused = tr("Error in scale");
    double scale = 0;
    // Text that ReadNumber refuses ends OK here, and nothing is stored.
    if (!ReadNumber(ScaleEdit_, scale, Network, services, caption, refused))
        return;
    // This catches text that evaluates but gives zero, a negative or a non-finite scale; it gets
    // the same red mark and the same warning.
    if (!ApplyPreferences(Settings_, scale, ScaleUnits(), UpdateLongLat_->isChecked())) {
        SetFieldTextColor(ScaleEdit_, Qt::red);
        services.Message(caption, refused, QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    QDialog::accept();
}

} // namespace zan
