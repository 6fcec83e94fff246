/*
 * Builds three integer-entry dialogs, Snap, Coordinates and Sketch Pad Extents, on the shared base
 * TViewNumberDB, plus two functions that copy an accepted dialog's values into a TWindowSettings.
 * Each constructor clamps its starting values into range and shows them in black fields. Each
 * accept reads every field through Read into locals and stops at the first refused one, leaving
 * the dialog open and its members unchanged. Only after all reads pass are the locals copied into
 * the members and the dialog closed. The Apply functions read those members, so they belong after
 * acceptance.
 */
#include "app/ViewDialogs.h"

#include "app/NumberEntry.h"
#include "geometry/Viewport.h"
#include "model/WindowSettings.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace zan {
namespace {

// The dialog's layout: the fields in a form, OK and Cancel below.
QFormLayout* MakeLayout(QDialog* dialog) {
    // The buttons are added after the form, so they sit below the fields.
    auto* outer = new QVBoxLayout(dialog);
    auto* form = new QFormLayout;
    outer->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    outer->addWidget(buttons);
    return form;
}

} // namespace

// ---- shared ----

TViewNumberDB::TViewNumberDB(QWidget* parent) : QDialog(parent), Services(DefaultDialogServices(this)) {}

// The field shows the value already clamped by the constructor; its object name lets tests find
// it.
QLineEdit* TViewNumberDB::MakeField(const char* name, std::int32_t value) {
    auto* field = new QLineEdit(QString::number(value), this);
    field->setObjectName(QString::fromLatin1(name));
    SetFieldTextColor(field, Qt::black);
    return field;
}

bool TViewNumberDB::Read(QLineEdit* field, std::int32_t& value, std::int32_t min, std::int32_t max) {
    // The window title set in each constructor becomes the caption of any error that ReadInteger
    // reports.
    return ReadInteger(field, value, min, max, Network, Services, windowTitle());
}

// ---- Snap ----

TSnapDB::TSnapDB(std::int32_t snapDistance, QWidget* parent)
    : TViewNumberDB(parent), Snap_(ClampSnapDistance(snapDistance)) {
    setWindowTitle(tr("Snap"));
    QFormLayout* form = MakeLayout(this);
    SnapEB_ = MakeField("SnapEB", Snap_);
    form->addRow(tr("Snap Distance:"), SnapEB_);
}

void TSnapDB::accept() {
    std::int32_t snap = 0;
    // The value is read into a local, so a refused entry leaves Snap_ at its old value.
    if (!Read(SnapEB_, snap, kMinSnapDistance, kMaxSnapDistance))
        return;
    Snap_ = snap;
    QDialog::accept();
}

// ---- Coordinates ----

TCoordinates::TCoordinates(std::int32_t x, std::int32_t y, QWidget* parent)
    : TViewNumberDB(parent), X_(ClampToPlane(x)), Y_(ClampToPlane(y)) {
    setWindowTitle(tr("Coordinates"));
    QFormLayout* form = MakeLayout(this);
    XCoord_ = MakeField("XCoord", X_);
    YCoord_ = MakeField("YCoord", Y_);
    form->addRow(tr("X Coordinate:"), XCoord_);
    form->addRow(tr("Y Coordinate"), YCoord_);
}

void TCoordinates::accept() {
    std::int32_t x = 0;
    std::int32_t y = 0;
    // Short-circuit evaluation means the Y field is not read when X is refused.
    if (!Read(XCoord_, x, -kPlaneLimit, kPlaneLimit) || !Read(YCoord_, y, -kPlaneLimit, kPlaneLimit))
        return;
    X_ = x;
    Y_ = y;
    QDialog::accept();
}

// ---- Sketch Pad Extents ----

TExtentsDB::TExtentsDB(std::int32_t top, std::int32_t bottom, std::int32_t left, std::int32_t right,
                       QWidget* parent)
    : TViewNumberDB(parent), Top_(ClampToPlane(top)), Bottom_(ClampToPlane(bottom)),
      Left_(ClampToPlane(left)), Right_(ClampToPlane(right)) {
    setWindowTitle(tr("Sketch Pad Extents"));
    QFormLayout* form = MakeLayout(this);
    TopSE_ = MakeField("TopSE", Top_);
    BottomSE_ = MakeField("BottomSE", Bottom_);
    LeftSE_ = MakeField("LeftSE", Left_);
    RightSE_ = MakeField("RightSE", Right_);
    form->addRow(tr("Top:"), TopSE_);
    form->addRow(tr("Bottom:"), BottomSE_);
    form->addRow(tr("Left:"), LeftSE_);
    form->addRow(tr("Right:"), RightSE_);
}

void TExtentsDB::accept() {
    std::int32_t top = 0, bottom = 0, left = 0, right = 0;
    // The fields are read top, bottom, left, right, and the first refused one stops the rest.
    if (!Read(TopSE_, top, -kPlaneLimit, kPlaneLimit) ||
        !Read(BottomSE_, bottom, -kPlaneLimit, kPlaneLimit) ||
        !Read(LeftSE_, left, -kPlaneLimit, kPlaneLimit) || !Read(RightSE_, right, -kPlaneLimit, kPlaneLimit))
        return;
    Top_ = top;
    Bottom_ = bottom;
    Left_ = left;
    Right_ = right;
    QDialog::accept();
}

// ---- applying accepted dialogs ----

void ApplyCoordinates(const TCoordinates& dialog, TWindowSettings& w) {
    // Uses the accepted and range-checked values, so call this only after the dialog returned
    // Accepted.
    SetCursorPosition(w, dialog.X(), dialog.Y());
}

void ApplyExtents(const TExtentsDB& dialog, TWindowSettings& w) {
    // Passes the four values in the same order as the constructor's parameters.
    SetExtents(w, dialog.Top(), dialog.Bottom(), dialog.Left(), dialog.Right());
}

} // namespace zan
