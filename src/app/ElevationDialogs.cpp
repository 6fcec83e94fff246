/*
 * Two dialogs that change a network's elevations in place while they are open.
 * TComputeElevationsDB chooses one of four interpolation methods by radio button and enables the
 * constant controls only for the constant method. Its Calculate button runs the chosen routine at
 * once under a wait cursor and reports in a read-only status line. OK only validates the constant;
 * RunComputeElevations then copies the controls into the window's elevation settings.
 * TLinkElevationsDB shows one link's end elevations, can interpolate its shape points and returns
 * its lock check. Calculations made before Cancel remain in the network; Cancel only discards the
 * settings.
 */
#include "app/ElevationDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <utility>

#include "app/NumberEntry.h"
#include "calc/NumberText.h"
#include "model/Network.h"

namespace zan {

namespace {

const QString kElevationsCaption = QStringLiteral("Elevations");
const QString kConstantError = QStringLiteral("Error in Constant");

QString Text(const std::string& s) {
    return QString::fromStdString(s);
}

// The box starts without a parent; adding it to the dialog's layout reparents it.
QCheckBox* AddCheck(QVBoxLayout& layout, const QString& text, bool checked, const char* name) {
    auto* box = new QCheckBox(text);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(checked);
    layout.addWidget(box);
    return box;
}

} // namespace

TComputeElevationsDB::TComputeElevationsDB(TNetwork& net, const TElevationSettings& settings,
                                           TShowTriangles showTriangles, QWidget* parent)
    : QDialog(parent), Services(DefaultDialogServices(this)), net_(net),
      showTriangles_(std::move(showTriangles)) {
    setObjectName(QStringLiteral("ComputeElevations"));
    setWindowTitle(QStringLiteral("Compute Elevations"));
    auto* layout = new QVBoxLayout(this);

    auto* group = new QGroupBox(QStringLiteral("&Interpolation Method"), this);
    auto* groupLayout = new QVBoxLayout(group);
    auto* exclusive = new QButtonGroup(group);
    // Index i in these arrays is also the button's id in the group and the value stored as
    // ElevationMethod: 0 None, 1 Constant, 2 shape-point linear, 3 triangulation.
    const char* names[4] = {"None", "Constant", "ShapeLinear", "Triangulation"};
    const QString texts[4] = {QStringLiteral("None"), QStringLiteral("Constant"),
                              QStringLiteral("Shape point linear"), QStringLiteral("Triangulation")};
    for (int i = 0; i < 4; ++i) {
        methods_[i] = new QRadioButton(texts[i], group);
        methods_[i]->setObjectName(QString::fromLatin1(names[i]));
        exclusive->addButton(methods_[i], i);
        groupLayout->addWidget(methods_[i]);
    }
    MethodButton(settings.ElevationMethod)->setChecked(true);
    layout->addWidget(group);

    auto* constantRow = new QHBoxLayout;
    constantLabel_ = new QLabel(QStringLiteral("Constant:"), this);
    constantLabel_->setObjectName(QStringLiteral("ConstantLabel"));
    // The constant is shown in FormatReal's text form, which ReadConstant and Store parse back.
    constant_ = new QLineEdit(Text(FormatReal(settings.ElevationConstant)), this);
    constant_->setObjectName(QStringLiteral("ConstantValue"));
    constantLabel_->setBuddy(constant_);
    constantRow->addWidget(constantLabel_);
    constantRow->addWidget(constant_);
    layout->addLayout(constantRow);

    onlyZeros_ = AddCheck(*layout, QStringLiteral("&Only fill in only zero values for constant elevation"),
                          settings.ElevationZeros, "OnlyZeros");
    computeShape_ = AddCheck(*layout, QStringLiteral("Also &compute shape point elevations by triangulation"),
                             settings.ElevationCalculateShape, "ComputeShape");
    useShape_ = AddCheck(*layout, QStringLiteral("Also &use shape point elevations with triangulation"),
                         settings.ElevationUseShape, "UseShape");
    lockOut_ = AddCheck(
        *layout,
        QStringLiteral("&Exclude computed elevations from triangle vertices in further calculations"),
        settings.ElevationLockOutNodes, "LockOut");

    auto* buttons = new QHBoxLayout;
    QPushButton* calculate = AddDialogButton(*buttons, QStringLiteral("Calculate &Elevations"), "Calculate");
    QPushButton* unlock = AddDialogButton(*buttons, QStringLiteral("Unlock All"), "UnlockAll");
    buttons->addStretch(1);
    layout->addLayout(buttons);

    status_ = new QLineEdit(this);
    status_->setObjectName(QStringLiteral("Status"));
    status_->setReadOnly(true);
    // NoFocus keeps Tab from stopping in the status line.
    status_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(status_);
    AddOkCancel(*this, *layout);

    // idToggled fires both for the button turned off and for the one turned on. MethodChanged
    // rereads the checked state each time, so the order does not matter. The direct call below
    // sets the initial enabled state.
    connect(exclusive, &QButtonGroup::idToggled, this, [this](int, bool) { MethodChanged(); });
    connect(calculate, &QPushButton::clicked, this, &TComputeElevationsDB::Calculate);
    connect(unlock, &QPushButton::clicked, this, &TComputeElevationsDB::UnlockAll);
    MethodChanged();
}

int TComputeElevationsDB::Method() const {
    for (int i = 0; i < 4; ++i) {
        if (methods_[i]->isChecked())
            return i;
    }
    // Falls back to 0, None, when no button is checked.
    return 0;
}

void TComputeElevationsDB::MethodChanged() {
    // Only the Constant method reads the constant and the only-zeros check, so these are disabled
    // otherwise. The other checks stay enabled for every method.
    const bool constant = Method() == 1;
    constantLabel_->setEnabled(constant);
    constant_->setEnabled(constant);
    onlyZeros_->setEnabled(constant);
}

// On failure, the field turns red, the status shows the error and `value` is left unchanged. On
// success, the text returns to black.
bool TComputeElevationsDB::ReadConstant(double& value) {
    double v = 0;
    // A constant whose stored value would not fit is refused like one that is not a number.
    const bool ok = ParseReal(constant_->text().toStdString(), v) && ElevationConstantValid(v);
    SetFieldTextColor(constant_, ok ? Qt::black : Qt::red);
    if (!ok) {
        status_->setText(kConstantError);
        return false;
    }
    value = v;
    return true;
}

void TComputeElevationsDB::Calculate() {
    status_->setText(QStringLiteral("Computing ... "));
    // repaint draws the status at once, because the calculation below blocks the event loop.
    // Method 0 does nothing, so "Computing ... " stays shown.
    status_->repaint();
    switch (Method()) {
    case 1: {
        double constant = 0;
        if (!ReadConstant(constant))
            return;
        TWaitCursor wait;
        SetPlanarElevations(net_, onlyZeros_->isChecked(), computeShape_->isChecked(), constant);
        status_->setText(QStringLiteral("Done"));
        break;
    }
    case 2: {
        TWaitCursor wait;
        // The only-zero-values check counts here too, even though it is disabled.
        SetShapePointElevations(net_, onlyZeros_->isChecked(), lockOut_->isChecked());
        status_->setText(QStringLiteral("Done"));
        break;
    }
    case 3: {
        std::vector<TElevationTriangle> triangles;
        TElevationOutcome outcome;
        {
            TWaitCursor wait;
            outcome = SetElevationsTriangulation(net_, computeShape_->isChecked(), useShape_->isChecked(),
                                                 lockOut_->isChecked(), &triangles);
        }
        if (showTriangles_)
            showTriangles_(triangles);
        // Example: with 3 omitted, the status reads "3 omitted".
        status_->setText(QString::number(outcome.Omitted) + QStringLiteral(" omitted"));
        break;
    }
    default:
        break;
    }
}

void TComputeElevationsDB::UnlockAll() {
    // The unlock acts on the network at once, independent of the dialog's OK or Cancel.
    if (Services.Message(kElevationsCaption, QStringLiteral("Unlock all nodes and shape points?"),
                         QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Question) == QMessageBox::Ok)
        UnlockElevations(net_);
}

void TComputeElevationsDB::Store(TElevationSettings& settings) const {
    // Store parses without the range check that ReadConstant adds. An unparsable constant leaves
    // the stored one unchanged; the other settings are overwritten every time.
    double constant = 0;
    if (ParseReal(constant_->text().toStdString(), constant))
        settings.ElevationConstant = constant;
    settings.ElevationMethod = Method();
    settings.ElevationZeros = onlyZeros_->isChecked();
    settings.ElevationCalculateShape = computeShape_->isChecked();
    settings.ElevationUseShape = useShape_->isChecked();
    settings.ElevationLockOutNodes = lockOut_->isChecked();
}

void TComputeElevationsDB::accept() {
    // The constant is checked for every method, not just Constant, before the dialog may close
    // with OK.
    double constant = 0;
    if (ReadConstant(constant))
        QDialog::accept();
}

TLinkElevationsDB::TLinkElevationsDB(TNetwork& net, TLinkValues& link, bool lockCheck, QWidget* parent)
    : QDialog(parent), net_(net), link_(link) {
    setObjectName(QStringLiteral("LinkElevations"));
    setWindowTitle(QStringLiteral("Link Elevations"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // The lambda captures `grid` by reference and is used only within this constructor.
    auto elevationField = [&](int row, const QString& label, const TNode* node, const char* name) {
        auto* field = new QLineEdit(this);
        field->setObjectName(QString::fromLatin1(name));
        field->setReadOnly(true);
        if (node != nullptr)
            field->setText(Text(FormatReal(node->elev / 1e4)));
        auto* text = new QLabel(label, this);
        text->setBuddy(field);
        grid->addWidget(text, row, 0);
        grid->addWidget(field, row, 1);
        return field;
    };
    aElevation_ = elevationField(0, QStringLiteral("A Node Elevation:"), link.AEnd, "AElevation");
    bElevation_ = elevationField(1, QStringLiteral("B Node Elevation:"), link.BEnd, "BElevation");
    layout->addLayout(grid);

    lock_ = new QCheckBox(QStringLiteral("Lock-out shape points from elevation calculations"), this);
    lock_->setObjectName(QStringLiteral("LockShape"));
    lock_->setChecked(lockCheck);
    layout->addWidget(lock_);

    auto* row = new QHBoxLayout;
    interpolate_ = AddDialogButton(*row, QStringLiteral("Interpolate Shape Point Elevations"), "Interpolate");
    row->addStretch(1);
    layout->addLayout(row);
    AddOkCancel(*this, *layout);
    connect(interpolate_, &QPushButton::clicked, this, &TLinkElevationsDB::Interpolate);
}

void TLinkElevationsDB::Interpolate() {
    // Does nothing unless both ends exist. The result goes straight into the network and stays
    // even if the dialog is cancelled.
    if (link_.AEnd != nullptr && link_.BEnd != nullptr)
        LinkShapePointElevations(net_, link_);
}

bool TLinkElevationsDB::LockCheck() const {
    return lock_->isChecked();
}

bool RunComputeElevations(QWidget* parent, const TDialogServices& services, TNetwork& net,
                          TWindowSettings& window, const TShowTriangles& showTriangles) {
    // The dialog is handed the caller's services, so its unlock question goes through the same
    // hooks. Settings are stored only on Accepted.
    TComputeElevationsDB dialog(net, window.Elevation, showTriangles, parent);
    dialog.Services = services;
    if (services.Run(dialog) != QDialog::Accepted)
        return false;
    dialog.Store(window.Elevation);
    return true;
}

bool RunLinkElevations(QWidget* parent, const TDialogServices& services, TNetwork& net, TLinkValues& link,
                       bool& lockCheck) {
    // `lockCheck` seeds the checkbox and is written back only when the dialog is accepted.
    TLinkElevationsDB dialog(net, link, lockCheck, parent);
    if (services.Run(dialog) != QDialog::Accepted)
        return false;
    lockCheck = dialog.LockCheck();
    return true;
}

} // namespace zan
