/*
 * Shows and edits the shapefile projection settings kept in the window settings, and runs a single
 * import or a suggestion from a chosen file. Show copies the window's values into the four radio
 * buttons and six number fields. ReadFields checks those controls into a copy of the window
 * settings, and only SingleImport and accept copy that copy's Geo and ShapeImport back into the
 * window, marking the network modified when Geo differs. Suggest only shows suggested values, so
 * they reach the window through a later import or OK. RunShapefileImport sets the services, the
 * done callback and an event pump before running the dialog.
 */
#include "app/ShapefileImportDialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

#include "app/NumberEntry.h"
#include "calc/NumberText.h"
#include "model/Network.h"
#include "model/WindowSettings.h"

namespace zan {

namespace {

// Caption shared by every warning this dialog shows.
const QString kCaption = QString::fromLatin1(kShapeImportCaption);
const QString kFilters = QStringLiteral("Shape Files (*.shp);;All files (*)");

// Formats a setting with FormatReal; Show uses it for every field.
QString Number(double v) {
    return QString::fromStdString(FormatReal(v));
}

// Keeps the dialog's controls disabled while an import runs.
class TDisabled {
public:
    // Disables only the children that are enabled now and remembers them, so the destructor
    // re-enables exactly those and leaves controls that were already disabled as they were.
    explicit TDisabled(QWidget& widget) {
        const auto children = widget.findChildren<QWidget*>();
        for (QWidget* child : children) {
            if (child->isEnabled()) {
                child->setEnabled(false);
                disabled_.push_back(child);
            }
        }
    }
    // Runs when the block in SingleImport ends, after the import has returned.
    ~TDisabled() {
        for (QWidget* child : disabled_)
            child->setEnabled(true);
    }
    // Copying is deleted so two objects never re-enable the same list of controls.
    TDisabled(const TDisabled&) = delete;
    TDisabled& operator=(const TDisabled&) = delete;

private:
    std::vector<QWidget*> disabled_;
};

} // namespace

// Services starts as DefaultDialogServices for this dialog; RunShapefileImport replaces it before
// running.
TShapeImportDB::TShapeImportDB(TNetwork& net, TWindowSettings& window, QWidget* parent)
    : QDialog(parent), Services(DefaultDialogServices(this)), net_(net), window_(window) {
    setObjectName(QStringLiteral("ShapefileImport"));
    setWindowTitle(QStringLiteral("ArcGIS Shapefile Import"));
    auto* layout = new QVBoxLayout(this);

    auto* group = new QGroupBox(QStringLiteral("Projection Method"), this);
    auto* groupLayout = new QVBoxLayout(group);
    auto* exclusive = new QButtonGroup(group);
    // Names and texts follow the button ids, so button id i is projection method i as stored in
    // Geo.ProjectionMethod; MethodButton and ReadFields index methods_ by that same number.
    const char* names[4] = {"Linear", "Equidistant", "TransverseMercator", "LambertConformal"};
    const QString texts[4] = {QStringLiteral("Linear"), QStringLiteral("Equidistant"),
                              QStringLiteral("Transverse Mercator"), QStringLiteral("Lambert Conformal")};
    for (int i = 0; i < 4; ++i) {
        methods_[i] = new QRadioButton(texts[i], group);
        methods_[i]->setObjectName(QString::fromLatin1(names[i]));
        exclusive->addButton(methods_[i], i);
        groupLayout->addWidget(methods_[i]);
    }
    layout->addWidget(group);

    auto* grid = new QGridLayout;
    // Both arrays follow the TField order, so fields_[i] is the control for enum value i.
    const char* fieldNames[FieldCount] = {"XScale",     "YScale",        "XTranslate",
                                          "YTranslate", "PixelsPerMile", "MilesPerDegLat"};
    const QString labels[FieldCount] = {
        QStringLiteral("X Scale:"),         QStringLiteral("Y Scale:"),
        QStringLiteral("X Translate:"),     QStringLiteral("Y Translate:"),
        QStringLiteral("Pixels per Mile:"), QStringLiteral("Miles per Deg. Lat:")};
    for (int i = 0; i < FieldCount; ++i) {
        auto* label = new QLabel(labels[i], this);
        fields_[i] = new QLineEdit(this);
        fields_[i]->setObjectName(QString::fromLatin1(fieldNames[i]));
        label->setBuddy(fields_[i]);
        grid->addWidget(label, i, 0);
        grid->addWidget(fields_[i], i, 1);
    }
    fields_[XTranslate]->setToolTip(QStringLiteral("Use negative of central longitude in degrees."));
    fields_[YTranslate]->setToolTip(QStringLiteral("Use negative of central latitude in degrees."));
    layout->addLayout(grid);

    auto* actions = new QHBoxLayout;
    // The import button is kept in import_ so ImportButton can return it.
    import_ = AddDialogButton(*actions, QStringLiteral("&Single Shapefile Import"), "SingleImport");
    connect(import_, &QPushButton::clicked, this, [this] { SingleImport(); });
    connect(AddDialogButton(*actions, QStringLiteral("Suggest"), "Suggest"), &QPushButton::clicked, this,
            [this] { Suggest(); });
    connect(AddDialogButton(*actions, QStringLiteral("Compute"), "Compute"), &QPushButton::clicked, this,
            [this] { Compute(); });
    layout->addLayout(actions);
    AddOkCancel(*this, *layout);

    Show(window_);
}

void TShapeImportDB::Show(const TWindowSettings& window) {
    // MethodButton maps a method outside 0..3 to button 0, so an out-of-range stored value checks
    // Linear.
    const int method = window.Geo.ProjectionMethod;
    MethodButton(method)->setChecked(true);
    // The X scale, pixels per mile and miles per degree come from ShapeImport, the Y scale and
    // both translations from Geo; ReadFields writes each back to the same place.
    fields_[XScale]->setText(Number(window.ShapeImport.ShapeXScale));
    fields_[YScale]->setText(Number(window.Geo.ShapeYScale));
    fields_[XTranslate]->setText(Number(window.Geo.ShapeXTranslate));
    fields_[YTranslate]->setText(Number(window.Geo.ShapeYTranslate));
    fields_[PixelsPerMile]->setText(Number(window.ShapeImport.ShapeScale));
    fields_[MilesPerDegLat]->setText(Number(window.ShapeImport.MilesPerDegLat));
    // Clears any red left by an earlier failed ReadFields.
    for (QLineEdit* field : fields_)
        SetFieldTextColor(field, Qt::black);
}

bool TShapeImportDB::ReadFields(TWindowSettings& window) {
    // Every field is checked before anything is stored, so one bad field leaves window untouched.
    std::array<double, FieldCount> values{};
    bool good = true;
    for (int i = 0; i < FieldCount; ++i) {
        const std::string text = fields_[i]->text().trimmed().toStdString();
        const bool translation = i == XTranslate || i == YTranslate;
        // A field passes when it parses, is finite and, unless it is a translation, is not zero;
        // e.g. an X Scale of "0" turns red while an X Translate of "0" passes.
        const bool ok =
            ParseReal(text, values[i]) && std::isfinite(values[i]) && (translation || values[i] != 0);
        SetFieldTextColor(fields_[i], ok ? Qt::black : Qt::red);
        // The loop does not stop at the first failure, so every bad field is coloured, not only
        // the first.
        good = good && ok;
    }
    if (!good) {
        Services.Message(kCaption, QString::fromLatin1(kTransformValuesError), QMessageBox::Ok,
                         QMessageBox::Warning);
        return false;
    }
    // If no button is checked, ProjectionMethod keeps the value it had in window.
    for (int i = 0; i < 4; ++i) {
        if (methods_[i]->isChecked())
            window.Geo.ProjectionMethod = i;
    }
    window.ShapeImport.ShapeXScale = values[XScale];
    window.Geo.ShapeYScale = values[YScale];
    window.Geo.ShapeXTranslate = values[XTranslate];
    window.Geo.ShapeYTranslate = values[YTranslate];
    window.ShapeImport.ShapeScale = values[PixelsPerMile];
    window.ShapeImport.MilesPerDegLat = values[MilesPerDegLat];
    return true;
}

// Both file requests share the shapefile filter and differ only by caption.
QString TShapeImportDB::ChooseShapefile(const QString& caption) {
    TFileRequest request;
    request.caption = caption;
    request.filters = kFilters;
    return Services.ChooseFile(request);
}

bool TShapeImportDB::SingleImport() {
    // Works on a copy so a failed check or a cancelled file choice leaves the window unchanged.
    TWindowSettings read = window_;
    if (!ReadFields(read))
        return false;
    const QString path = ChooseShapefile(QStringLiteral("Shapefile Import"));
    if (path.isEmpty())
        return false;
    // The settings the import ran with are the window's from now on, as OK would store them.
    if (read.Geo != window_.Geo)
        net_.Modified = true;
    // Only a Geo change marks the network modified; ShapeImport values are stored without that.
    window_.Geo = read.Geo;
    window_.ShapeImport = read.ShapeImport;
    {
        // Controls stay disabled until this block ends, so while Events lets pending events run no
        // button can start a second import.
        const TDisabled disabled(*this);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Events runs at the first callback and then only once the record count reaches the last
        // call's count plus 10000; e.g. a call at 0 records, the next at 10000 or later.
        std::int64_t nextEvents = 0;
        last_ = ImportShapefile(net_, window_, LocalPath(path), [this, &nextEvents](std::int64_t records) {
            if (Events && records >= nextEvents) {
                nextEvents = records + 10000;
                Events();
            }
            // Returning true on every call means this callback never asks the import to stop.
            return true;
        });
        // Restored inside the block, so the cursor returns before the controls are re-enabled.
        QApplication::restoreOverrideCursor();
    }
    // Done runs whenever the import changed the network, even when it also reports failure and the
    // warning follows.
    if (last_.changed && Done)
        Done();
    if (!last_.ok)
        Services.Message(kCaption, QString::fromLatin1(kShapeImportFailure), QMessageBox::Ok,
                         QMessageBox::Warning);
    return last_.changed;
}

void TShapeImportDB::Suggest() {
    // The fields are read first, so the suggestion starts from the shown settings and an invalid
    // field stops it before a file is asked for.
    TWindowSettings read = window_;
    if (!ReadFields(read))
        return;
    const QString path = ChooseShapefile(QStringLiteral("Suggest"));
    if (path.isEmpty())
        return;
    // SuggestShapeSettings fills read from the file; on success only the controls change, and the
    // window gets the values only through OK or an import.
    if (!SuggestShapeSettings(LocalPath(path), read)) {
        Services.Message(kCaption, QString::fromLatin1(kShapeImportFailure), QMessageBox::Ok,
                         QMessageBox::Warning);
        return;
    }
    Show(read);
}

void TShapeImportDB::Compute() {
    // Only the two translations are parsed and recoloured; the other fields are left as they are.
    double x = 0, y = 0;
    const bool okX = ParseReal(fields_[XTranslate]->text().trimmed().toStdString(), x);
    const bool okY = ParseReal(fields_[YTranslate]->text().trimmed().toStdString(), y);
    SetFieldTextColor(fields_[XTranslate], okX ? Qt::black : Qt::red);
    SetFieldTextColor(fields_[YTranslate], okY ? Qt::black : Qt::red);
    if (!okX || !okY) {
        Services.Message(kCaption, QString::fromLatin1(kTransformValuesError), QMessageBox::Ok,
                         QMessageBox::Warning);
        return;
    }
    const double miles = ComputeMilesPerDegLat(x, y);
    // A non-finite or zero result leaves Miles per Deg. Lat as it was, with no message.
    if (std::isfinite(miles) && miles != 0)
        fields_[MilesPerDegLat]->setText(Number(miles));
}

void TShapeImportDB::accept() {
    // The same storing as SingleImport without a file: the window changes only when every field
    // passes, and only a Geo change marks the network modified.
    TWindowSettings read = window_;
    if (!ReadFields(read))
        return;
    if (read.Geo != window_.Geo)
        net_.Modified = true;
    window_.Geo = read.Geo;
    window_.ShapeImport = read.ShapeImport;
    // The dialog closes only after the settings are stored; a failed check keeps it open.
    QDialog::accept();
}

bool RunShapefileImport(QWidget* parent, const TDialogServices& services, TNetwork& net,
                        TWindowSettings& window, std::function<void()> done) {
    TShapeImportDB dialog(net, window, parent);
    // The caller's services replace the defaults set in the constructor.
    dialog.Services = services;
    dialog.Done = std::move(done);
    // Lets the import's progress callback process pending events while excluding user input.
    dialog.Events = [] { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    // Returns true only for OK; settings and network changes from an import done before Cancel are
    // kept.
    return services.Run(dialog) == QDialog::Accepted;
}

} // namespace zan
