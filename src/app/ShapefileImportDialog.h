// "ArcGIS Shapefile Import": the projection method and the numbers that turn a shapefile's
// coordinates into the plane (X and Y scale and translation, the ideal plane units per mile and the
// miles per degree of latitude "Suggest" uses), "Suggest" (settings from a file's box), "Compute"
// (miles per degree at the centre) and "&Single Shapefile Import". The settings are the window's;
// OK and an import store them.
#pragma once

#include <QDialog>

#include <array>
#include <functional>

#include "app/DialogServices.h"
#include "interchange/ShapefileImport.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zan {

class TNetwork;
struct TWindowSettings;

class TShapeImportDB : public QDialog {
    Q_OBJECT

public:
    enum TField { XScale, YScale, XTranslate, YTranslate, PixelsPerMile, MilesPerDegLat, FieldCount };

    TShapeImportDB(TNetwork& net, TWindowSettings& window, QWidget* parent = nullptr);

    // Message boxes and the file dialog.
    TDialogServices Services;
    // Called after an import that changed the network (the program repaints and marks it).
    std::function<void()> Done;
    // Lets pending events run while an import reads (null: none).
    std::function<void()> Events;

    QRadioButton* MethodButton(int method) const { return methods_[method < 0 || method > 3 ? 0 : method]; }
    QLineEdit* Field(TField field) const { return fields_[field]; }
    QPushButton* ImportButton() const { return import_; }

    // Checks the fields (scales, miles per degree and units per mile numbers other than 0, the
    // translations numbers); every bad field turns red and "Error in transform values." is shown.
    // On success the settings go into `window`.
    bool ReadFields(TWindowSettings& window);
    // "&Single Shapefile Import": checks and stores the settings, asks for a file and imports it.
    // Returns whether the network changed.
    bool SingleImport();
    // "Suggest": asks for a file and shows the settings its box suggests.
    void Suggest();
    // "Compute": miles per degree of latitude at the centre given by the translations.
    void Compute();
    void accept() override;

    const TShapeImportResult& LastResult() const { return last_; }

private:
    void Show(const TWindowSettings& window);
    QString ChooseShapefile(const QString& caption);

    TNetwork& net_;
    TWindowSettings& window_;
    std::array<QRadioButton*, 4> methods_{};
    std::array<QLineEdit*, FieldCount> fields_{};
    QPushButton* import_ = nullptr;
    TShapeImportResult last_;
};

// Runs the dialog through `services`; `done` runs after an import changed the network. Returns
// whether OK was pressed.
bool RunShapefileImport(QWidget* parent, const TDialogServices& services, TNetwork& net,
                        TWindowSettings& window, std::function<void()> done);

} // namespace zan
