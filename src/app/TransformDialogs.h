// The dialogs of the Transform menu that ask for values: "Scale" (two factors), "Translate" (two
// offsets) and "Rotate" (an angle). Each shows the sums of the transforms made so far, takes its
// values as expressions, brings them into range and offers "Exempt Unseen Layers".
#pragma once

#include <QDialog>
#include <QString>

#include "app/DialogServices.h"
#include "model/Network.h"

class QCheckBox;
class QLineEdit;

namespace zan {

enum class TTransformDialogKind { scale, translate, rotate };

// What OK accepted: the values checked and brought into range, and the exemption.
struct TTransformRequest {
    TransformAction Action = TransformAction::DoNothing;
    double X = 0;
    double Y = 0;
    bool Exempt = false;
};

class TTransformDB : public QDialog {
    Q_OBJECT

public:
    TTransformDB(TTransformDialogKind kind, const TNetwork& net, QWidget* parent = nullptr);

    // Message boxes.
    TDialogServices Services;

    // Valid after OK.
    const TTransformRequest& Request() const { return request_; }

    QLineEdit* XField() const { return x_; }
    QLineEdit* YField() const { return y_; } // null for "Rotate"
    QCheckBox* ExemptBox() const { return exempt_; }

    // Evaluates the fields: a refused expression, or an angle outside -360..360, turns its field red
    // and shows "Expression Error" with the caption and a blank; the dialog then stays open.
    void accept() override;

private:
    TTransformDialogKind kind_;
    const TNetwork& net_;
    QLineEdit* x_ = nullptr;
    QLineEdit* y_ = nullptr;
    QCheckBox* exempt_ = nullptr;
    TTransformRequest request_;
};

// Runs the dialog through `services`; the request when OK was pressed.
std::optional<TTransformRequest> RunTransformDialog(QWidget* parent, const TDialogServices& services,
                                                    TTransformDialogKind kind, const TNetwork& net);

} // namespace zan
