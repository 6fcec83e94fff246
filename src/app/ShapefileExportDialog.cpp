/*
 * Builds the shapefile export dialog from the window's settings: four export methods (everything,
 * nodes, links, polygons), a filter for nodes without links, and a read-only status line. "Export"
 * checks the coordinates for a single-kind method, asks for a .shp path, writes with
 * ExportEverything or WriteShapefile, and reports in the status line and, on failure, in a message
 * box. "Extract/Update" opens TExtractDB with the current method and filter. Only OK stores the
 * method and filter back into the window's settings.
 */
#include "app/ShapefileExportDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "interchange/ShapefileExport.h"
#include "model/Network.h"
#include "model/WindowSettings.h"

namespace zan {

namespace {

// The kind of methods 1..3.
TShapeKind KindOf(int method) {
    // Method 1 gives nodes, 2 gives links, and any other value gives polygons; callers never pass
    // 0, which Export handles separately.
    return method == 1 ? TShapeKind::nodes : method == 2 ? TShapeKind::links : TShapeKind::polygons;
}

} // namespace

TShapefileExportDB::TShapefileExportDB(TNetwork& net, TWindowSettings& window, QWidget* parent)
    : QDialog(parent), net_(net), window_(window) {
    setWindowTitle(QStringLiteral("ArcGIS Shapefile Export"));
    Services = DefaultDialogServices(this);
    auto* outer = new QVBoxLayout(this);
    auto* elements = new QGroupBox(QStringLiteral("Network Elements"), this);
    auto* elementsLayout = new QVBoxLayout(elements);
    method_ = new QButtonGroup(elements);
    const QString items[] = {QStringLiteral("Everything (shp + dbf)"), QStringLiteral("Nodes > Points (shp)"),
                             QStringLiteral("Links > Polylines (shp)"),
                             QStringLiteral("Polygons > Polygons (shp)")};
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(items[i], elements);
        radio->setObjectName(QStringLiteral("ShapeMethod%1").arg(i));
        // Each button's id is its index, so checkedId() is the method number 0..3.
        method_->addButton(radio, i);
        elementsLayout->addWidget(radio);
    }
    outer->addWidget(elements);
    filterNodes_ = new QCheckBox(QStringLiteral("Filter-out nodes with no attached links"), this);
    filterNodes_->setObjectName(QStringLiteral("FilterNodesNoLinks"));
    outer->addWidget(filterNodes_);
    auto* statusForm = new QFormLayout;
    status_ = new QLineEdit(this);
    status_->setObjectName(QStringLiteral("Status"));
    status_->setReadOnly(true);
    status_->setMinimumWidth(240);
    statusForm->addRow(QStringLiteral("Status:"), status_);
    outer->addLayout(statusForm);

    auto* buttons = new QHBoxLayout;
    auto button = [&](const QString& text, const char* name) {
        return AddDialogButton(*buttons, text, name);
    };
    export_ = button(QStringLiteral("Export"), "Export");
    connect(export_, &QPushButton::clicked, this, [this] { Export(); });
    connect(button(QStringLiteral("Extract/Update"), "ExtractUpdate"), &QPushButton::clicked, this,
            [this] { ExtractUpdate(); });
    QPushButton* ok = button(QStringLiteral("OK"), "OK");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(button(QStringLiteral("Cancel"), "Cancel"), &QPushButton::clicked, this, &QDialog::reject);
    outer->addLayout(buttons);

    // The window's last choices; the status starts empty.
    const int method = window.ShapefileExportMethod;
    // A stored method outside 0..3 falls back to 0, Everything.
    method_->button(method >= 0 && method <= 3 ? method : 0)->setChecked(true);
    filterNodes_->setChecked(window.FilterNodesNoLinks);
}

int TShapefileExportDB::Method() const {
    // checkedId() is -1 when no button is checked; that case is mapped to method 0.
    return std::max(0, method_->checkedId());
}

QString TShapefileExportDB::Status() const {
    return status_->text();
}

void TShapefileExportDB::accept() {
    window_.ShapefileExportMethod = Method();
    window_.FilterNodesNoLinks = filterNodes_->isChecked();
    QDialog::accept();
}

void TShapefileExportDB::ExtractUpdate() {
    TExtractDB dialog(net_, window_, this);
    dialog.Services = Services;
    dialog.Edited = Edited;
    // The second mode flag is true only for the polygon method.
    dialog.SetModes(true, Method() == 3);
    dialog.SetFilterNodes(filterNodes_->isChecked());
    Services.Run(dialog);
}

bool TShapefileExportDB::Export() {
    // Export is disabled and the wait cursor shown until the export returns.
    export_->setEnabled(false);
    const TWaitCursor wait;
    const int method = Method();
    const bool filter = filterNodes_->isChecked();
    bool written = false;
    // Runs the export up to the point where it ends; the status line then says it is done.
    [&] {
        // Everything (method 0) skips the coordinate check.
        if (method != 0 && !ShapeCoordinatesValid(net_, KindOf(method))) {
            status_->setText(QStringLiteral("Illegal long/lat values"));
            return;
        }
        TFileRequest ask;
        ask.caption = QStringLiteral("Export Shapefile");
        ask.filters = QStringLiteral("ArcGIS Shapefiles (*.shp)");
        ask.defaultSuffix = QStringLiteral("shp");
        ask.save = true;
        ask.confirmOverwrite = true;
        QString path = Services.ChooseFile(ask);
        if (path.isEmpty())
            return;
        // The check ignores case, so "a.SHP" is kept as it is, while "a" becomes "a.shp".
        if (!path.endsWith(QStringLiteral(".shp"), Qt::CaseInsensitive))
            path += QStringLiteral(".shp");
        // The path is passed in the local 8-bit encoding.
        const std::string target = path.toLocal8Bit().toStdString();
        TShapeWriteResult result;
        if (method == 0) {
            const TEverythingResult everything = ExportEverything(net_, window_, target, filter);
            // The Everything export sets the status whether it succeeds or fails.
            status_->setText(QString::fromLocal8Bit(everything.status));
            result.ok = everything.ok;
            result.failedFile = everything.failedFile;
        } else {
            const TShapeKind kind = KindOf(method);
            result =
                WriteShapefile(net_, window_, kind, TShapeSelection{0, filter}, target, /*withPrj*/ true);
            // A failed single-kind export leaves the previous status text.
            if (result.ok)
                status_->setText(QString::fromStdString(ShapeStatusText(kind, result.records)));
        }
        written = result.ok;
        if (!result.ok)
            Services.Message(QString::fromLatin1(kShapeFileCaption),
                             QString::fromLocal8Bit(ShapeFailureText(result)), QMessageBox::Ok,
                             QMessageBox::Critical);
    }();
    // Reached on every path, including a cancelled file choice or "Illegal long/lat values", which
    // then reads "Illegal long/lat values (done)".
    status_->setText(status_->text() + QStringLiteral(" (done)"));
    export_->setEnabled(true);
    return written;
}

} // namespace zan
