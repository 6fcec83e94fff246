// "ArcGIS Shapefile Export": which elements to export (everything with its attribute tables, or the
// nodes, links or polygons as one shapefile), whether nodes without drawn links are left out, and
// a status line that tells what the last export wrote. "Extract/Update" opens the extract dialog
// for the attribute table. OK stores the choices in the window; the export never changes the
// network.
#pragma once

#include <QDialog>

#include <functional>

#include "app/ExtractDialog.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;

namespace zan {

class TNetwork;
struct TWindowSettings;

class TShapefileExportDB : public QDialog {
    Q_OBJECT

public:
    TShapefileExportDB(TNetwork& net, TWindowSettings& window, QWidget* parent = nullptr);

    // Used by this dialog and passed on to the extract dialog it opens.
    TDialogServices Services;
    // Passed on to the extract dialog: called when it changed the settings saved with the network.
    std::function<void()> Edited;

    // 0 everything, 1 nodes, 2 links, 3 polygons.
    int Method() const;
    QString Status() const;

    // "Export": writes the chosen elements to a file the user names; returns whether files were
    // written.
    bool Export();
    // "Extract/Update": the extract dialog for a dBase table, of the polygon owners for method 3.
    void ExtractUpdate();
    void accept() override;

private:
    TNetwork& net_;
    TWindowSettings& window_;
    QButtonGroup* method_ = nullptr;
    QCheckBox* filterNodes_ = nullptr;
    QLineEdit* status_ = nullptr;
    QPushButton* export_ = nullptr;
};

} // namespace zan
