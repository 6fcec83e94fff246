// "Extract and Update": the report format of every node and link type, the field separation, the
// name search and replace and the options of the update, the formats of new elements and the
// transform of updated positions. "Extract" writes the network's drawn elements by the formats as
// they stand in the dialog; "Open" and "Save" read and write the formats as a ".xup" file. Works on
// a copy of the window's settings; OK (and "Save") stores it.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "app/DialogServices.h"
#include "model/WindowSettings.h"

class QButtonGroup;
class QCheckBox;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace zan {

class TNetwork;

class TExtractDB : public QDialog {
    Q_OBJECT

public:
    // The separation's radio items in order: Columnar, Tabs, Commas, dBase.
    static constexpr std::array<TExtractFormat, 4> kSeparations{TExtractFormat::fixed, TExtractFormat::tabs,
                                                                TExtractFormat::commas, TExtractFormat::dbf};

    TExtractDB(TNetwork& net, TWindowSettings& window, QWidget* parent = nullptr);

    TDialogServices Services;
    // Called when OK or "Save" changed the settings saved with the network (it is then marked
    // modified), and when "&Update" changed the network, so that the program can note the edit and
    // repaint.
    std::function<void()> Edited;
    // Shows the progress of "&Update" (the row being read, "1000 Lines"); the program puts it in
    // its status bar.
    std::function<void(const QString&)> Status;

    // The modes the shapefile export asks for: the extract must be a dBase table (the separation
    // shows "dBase" and cannot change, OK keeps the window's separation), or must take only the
    // nodes that own polygons (the box shows checked, OK keeps the window's option).
    void SetModes(bool needsDbf, bool needsPolygonsOnly);
    bool NeedsDBF() const { return needsDbf_; }
    bool NeedsPolygonsOnly() const { return needsPolygonsOnly_; }
    // Sets the "Filter-out nodes with no attached links" box.
    void SetFilterNodes(bool on);

    // The format line of a node (kind 0) or link (kind 1) type, or null when the type has none.
    QLineEdit* FormatLine(int kind, int type) const;
    // The context menu of a format line: the edit commands and the pickers that insert items at the
    // caret. The caller owns it.
    std::unique_ptr<QMenu> FormatMenu(int kind, int type);

    // "&Clear": empty formats and texts, the identity transform, "Columnar", "Old Links/Nodes".
    void Clear();
    // "&Extract": writes the extract by the dialog's current lines and options; returns whether a
    // file was written.
    bool Extract();
    // "&Open" and "&Save" of a formats file; they return whether a file was read or written.
    // "&Update": after the confirmation, the check of the transform fields and the choice of a
    // file, stores the dialog's settings as OK does and updates the network from the file. Returns
    // whether the file was read to its end (or the update stopped).
    bool Update();
    bool OpenFormats();
    bool SaveFormats();
    void accept() override;

private:
    // Shows the window's settings, in the dialog's modes.
    void Fill();
    // The dialog's settings; false when a transform field is wrong (it turns red, a message shows).
    bool Read(TExtractSettings& extract, TUpdateOptions& update);
    // Read, then into the window: the extract settings (marking the network modified when they
    // changed) and the update options except the last extract's name.
    bool Store();
    // The formats as the lines show them; the types without a line keep the copy's formats.
    std::array<std::array<std::string, kLastEntityType + 1>, 2> Reports() const;
    TExtractFormat Separation() const;
    void InsertPicked(QLineEdit* line, const QString& caption, const std::vector<QStringList>& rows,
                      const std::vector<QString>& inserts);

    TNetwork& net_;
    TWindowSettings& window_;
    TExtractSettings copy_; // the reports of the types without a line
    bool needsDbf_ = false;
    bool needsPolygonsOnly_ = false;
    QTabWidget* pages_ = nullptr;
    std::array<std::array<QLineEdit*, kLastEntityType + 1>, 2> lines_{};
    QButtonGroup* separation_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLineEdit* replace_ = nullptr;
    QCheckBox* filterNodes_ = nullptr;
    QCheckBox* assumeNames_ = nullptr;
    QCheckBox* polygonsOnly_ = nullptr;
    QButtonGroup* updateType_ = nullptr;
    QLineEdit* newNodes_ = nullptr;
    QLineEdit* newLinks_ = nullptr;
    std::array<QLineEdit*, 4> transform_{}; // X scale, Y scale, X translation, Y translation
    QPushButton* updateButton_ = nullptr;
};

} // namespace zan
