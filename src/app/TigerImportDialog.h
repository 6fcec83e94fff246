// "TIGER 2000 Import": the Y scale, the two translations and the projection method of the census line
// import (the window's geographic parameters), and the button that asks for one file of a county's
// set and imports it into the window's network.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>

#include "app/DialogServices.h"
#include "model/WindowSettings.h"

class QEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zan {

class TNetwork;

// Object names for tests: the entries "YScale", "XTranslate", "YTranslate" and their labels
// "YScaleLabel", "XTranslateLabel", "YTranslateLabel"; the methods "Equidistant",
// "TransverseMercator", "LambertConformal"; the buttons "Import", "OK", "Cancel".
class TTigerImportDB : public QDialog {
    Q_OBJECT

public:
    // `done` runs after an import that changed the network (the window repaints and marks itself).
    TTigerImportDB(TNetwork& net, TWindowSettings& window, std::function<void()> done,
                   QWidget* parent = nullptr);

    // Message boxes and the file question.
    TDialogServices Services;

    // Checks the three fields: a field that is not a number, or a zero Y scale, turns red and gives
    // "Error in transform values."; false then. On success the values and the method (0, 2 or 3)
    // are stored in the window's geographic parameters.
    bool StoreFields();
    // "&IMPORT" (or a click on a field's label): checks and stores the fields, asks for a file of the
    // set and imports it. Success closes the dialog; a failure says so and leaves it open.
    void Import();

    QLineEdit* YScaleEntry() const { return yScale_; }
    QLineEdit* XTranslateEntry() const { return xTranslate_; }
    QLineEdit* YTranslateEntry() const { return yTranslate_; }
    QLabel* FieldLabel(int i) const { return labels_[i < 0 || i > 2 ? 0 : i]; }
    // 0 Equidistant, 1 Transverse Mercator, 2 Lambert Conformal.
    QRadioButton* MethodButton(int i) const { return methods_[i < 0 || i > 2 ? 0 : i]; }
    QPushButton* ImportButton() const { return import_; }

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TNetwork& net_;
    TWindowSettings& window_;
    std::function<void()> done_;
    QLineEdit* yScale_ = nullptr;
    QLineEdit* xTranslate_ = nullptr;
    QLineEdit* yTranslate_ = nullptr;
    QLabel* labels_[3] = {};
    QRadioButton* methods_[3] = {};
    QPushButton* import_ = nullptr;
};

// The "&TIGER 2000" import command: shows the dialog on the window's settings. True when it was
// closed by OK (settings stored) or by a successful import; `done` runs after every import that
// changed the network.
bool RunTigerImport(QWidget* parent, const TDialogServices& services, TNetwork& net, TWindowSettings& window,
                    std::function<void()> done);

} // namespace zan
