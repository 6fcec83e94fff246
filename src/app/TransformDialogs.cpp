/*
 * Builds the Scale, Translate and Rotate dialogs from one class that branches on
 * TTransformDialogKind. The constructor shows the network's running TransformTotals and seeds the
 * entries. accept evaluates them with ReadNumber against the network, then clamps them or checks
 * the angle, and only then fills request_ and closes. RunTransformDialog runs the dialog through
 * the given services and returns request_ only on Accepted, so a cancelled dialog yields no
 * request.
 */
#include "app/TransformDialogs.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

#include "app/NumberEntry.h"
#include "geometry/Transforms.h"

namespace zan {

namespace {

// The caption titles the window and, with a trailing blank, heads its error messages. An enum
// value outside the three cases gives an empty string.
QString Caption(TTransformDialogKind kind) {
    switch (kind) {
    case TTransformDialogKind::scale:
        return QStringLiteral("Scale");
    case TTransformDialogKind::translate:
        return QStringLiteral("Translate");
    case TTransformDialogKind::rotate:
        return QStringLiteral("Rotate");
    }
    return {};
}

QString Value(double v) {
    return QString::fromStdString(FormatTransformValue(v));
}

} // namespace

TTransformDB::TTransformDB(TTransformDialogKind kind, const TNetwork& net, QWidget* parent)
    : QDialog(parent), kind_(kind), net_(net) {
    setWindowTitle(Caption(kind));
    auto* layout = new QVBoxLayout(this);
    const TTransformTotals& sum = net.TransformTotals;
    QString current;
    switch (kind) {
    case TTransformDialogKind::scale:
        current = QStringLiteral("X: %1   Y: %2").arg(Value(sum.sx), Value(sum.sy));
        break;
    case TTransformDialogKind::translate:
        current = QStringLiteral("X: %1   Y: %2").arg(Value(sum.tx), Value(sum.ty));
        break;
    case TTransformDialogKind::rotate:
        current = QStringLiteral("A: %1").arg(Value(sum.theta));
        break;
    }
    auto* state = new QGroupBox(QStringLiteral("Current State"), this);
    auto* stateLayout = new QVBoxLayout(state);
    auto* stateText = new QLabel(current, state);
    stateText->setObjectName(QStringLiteral("CurrentState"));
    stateLayout->addWidget(stateText);
    layout->addWidget(state);

    auto* form = new QFormLayout;
    // Scale starts at 1 and the others at 0, so accepting the untouched fields asks for a factor
    // of 1, no offset or no turn.
    const QString start = kind == TTransformDialogKind::scale ? QStringLiteral("1") : QStringLiteral("0");
    x_ = new QLineEdit(start, this);
    x_->setObjectName(QStringLiteral("X"));
    form->addRow(kind == TTransformDialogKind::rotate ? QStringLiteral("A:") : QStringLiteral("X:"), x_);
    // Rotate has a single field, so y_ stays null; accept and YField rely on that.
    if (kind != TTransformDialogKind::rotate) {
        y_ = new QLineEdit(start, this);
        y_->setObjectName(QStringLiteral("Y"));
        form->addRow(QStringLiteral("Y:"), y_);
    }
    layout->addLayout(form);
    exempt_ = new QCheckBox(QStringLiteral("Exempt Unseen Layers"), this);
    exempt_->setObjectName(QStringLiteral("Exempt"));
    layout->addWidget(exempt_);
    AddOkCancel(*this, *layout);
    // These default services are replaced by RunTransformDialog before the dialog runs.
    Services = DefaultDialogServices(this);
}

void TTransformDB::accept() {
    const QString caption = Caption(kind_) + QLatin1Char(' ');
    const QString error = QStringLiteral("Expression Error");
    double x = 0;
    double y = 0;
    // A refused field returns before QDialog::accept, leaving the dialog open and request_ as it
    // was.
    if (!ReadNumber(x_, x, &net_, Services, caption, error))
        return;
    if (y_ != nullptr && !ReadNumber(y_, y, &net_, Services, caption, error))
        return;
    // Scale and Translate values are clamped without a message, while an angle outside the allowed
    // range is refused: 400 turns the field red and warns, 90 passes.
    switch (kind_) {
    case TTransformDialogKind::scale:
        request_ = {TransformAction::ReScaleIt, ClampScaleFactor(x), ClampScaleFactor(y),
                    exempt_->isChecked()};
        break;
    case TTransformDialogKind::translate:
        request_ = {TransformAction::TranslateIt, ClampTranslation(x), ClampTranslation(y),
                    exempt_->isChecked()};
        break;
    case TTransformDialogKind::rotate:
        if (!RotationAngleAllowed(x)) {
            SetFieldTextColor(x_, Qt::red);
            Services.Message(caption, error, QMessageBox::Ok, QMessageBox::Warning);
            return;
        }
        // Y is 0 here because no second field was read.
        request_ = {TransformAction::RotateIt, x, 0, exempt_->isChecked()};
        break;
    }
    // Closing only after request_ is filled keeps Request() valid whenever the result is Accepted.
    QDialog::accept();
}

std::optional<TTransformRequest> RunTransformDialog(QWidget* parent, const TDialogServices& services,
                                                    TTransformDialogKind kind, const TNetwork& net) {
    TTransformDB dialog(kind, net, parent);
    dialog.Services = services;
    if (services.Run(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.Request();
}

} // namespace zan
