/*
 * Edits the geographic transform (Y scale, X and Y translation) and the projection method, then
 * imports census line files into the network. StoreFields checks the three fields and, only when
 * all are valid, writes them with the projection choice into the window's Geo parameters. Both OK
 * and Import call it first, so an import always runs with the values on screen. Import asks for a
 * file through the dialog services, runs ImportCensusLines, refreshes the translation fields,
 * calls the done callback when the network changed, and closes the dialog on success.
 */
#include "app/TigerImportDialog.h"

#include <QCoreApplication>
#include <QEvent>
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
#include "interchange/CensusImport.h"
#include "model/Network.h"

namespace zan {

namespace {

const QString kTransformValuesMessage = QStringLiteral("Error in transform values.");

// Fields show numbers through FormatReal, and FieldNumber reads them back through ParseReal.
QString Text(double v) {
    return QString::fromStdString(FormatReal(v));
}

// A field's number; blanks around it are allowed.
bool FieldNumber(const QLineEdit* field, double& value) {
    return ParseReal(field->text().trimmed().toStdString(), value);
}

} // namespace

// Services starts as the default services for this dialog; RunTigerImport replaces them after
// construction.
TTigerImportDB::TTigerImportDB(TNetwork& net, TWindowSettings& window, std::function<void()> done,
                               QWidget* parent)
    : QDialog(parent), Services(DefaultDialogServices(this)), net_(net), window_(window),
      done_(std::move(done)) {
    setObjectName(QStringLiteral("TigerImport"));
    setWindowTitle(QStringLiteral("TIGER 2000 Import"));
    auto* layout = new QVBoxLayout(this);

    const TGeoParameters& g = window_.Geo;
    auto* grid = new QGridLayout;
    const QString labelTexts[3] = {QStringLiteral("Y Scale:"), QStringLiteral("X Translate:"),
                                   QStringLiteral("Y Translate:")};
    const char* names[3] = {"YScale", "XTranslate", "YTranslate"};
    const QString hints[3] = {QStringLiteral("Pixels per degree latitude."),
                              QStringLiteral("Use negative of central longitude in degrees."),
                              QStringLiteral("Use negative of central latitude in degrees.")};
    const double values[3] = {g.ShapeYScale, g.ShapeXTranslate, g.ShapeYTranslate};
    QLineEdit* fields[3] = {};
    for (int i = 0; i < 3; ++i) {
        labels_[i] = new QLabel(labelTexts[i], this);
        labels_[i]->setObjectName(QString::fromLatin1(names[i]) + QStringLiteral("Label"));
        labels_[i]->setToolTip(hints[i]);
        // A click on the label imports, as the button does.
        labels_[i]->installEventFilter(this);
        fields[i] = new QLineEdit(Text(values[i]), this);
        fields[i]->setObjectName(QString::fromLatin1(names[i]));
        fields[i]->setToolTip(hints[i]);
        labels_[i]->setBuddy(fields[i]);
        grid->addWidget(labels_[i], i, 0);
        grid->addWidget(fields[i], i, 1);
    }
    yScale_ = fields[0];
    xTranslate_ = fields[1];
    yTranslate_ = fields[2];
    layout->addLayout(grid);

    auto* group = new QGroupBox(QStringLiteral("Projection Method"), this);
    group->setToolTip(QStringLiteral("Method of converting long/lat to pixels."));
    auto* groupLayout = new QVBoxLayout(group);
    const QString methodTexts[3] = {QStringLiteral("Equidistant"), QStringLiteral("Transverse Mercator"),
                                    QStringLiteral("Lambert Conformal")};
    const char* methodNames[3] = {"Equidistant", "TransverseMercator", "LambertConformal"};
    for (int i = 0; i < 3; ++i) {
        methods_[i] = new QRadioButton(methodTexts[i], group);
        methods_[i]->setObjectName(QString::fromLatin1(methodNames[i]));
        groupLayout->addWidget(methods_[i]);
    }
    // Method codes 2 and 3 select rows 1 and 2; any other code checks Equidistant. For example,
    // code 3 checks Lambert Conformal, while code 1 checks Equidistant and is stored back as 0.
    methods_[g.ProjectionMethod == 2 ? 1 : g.ProjectionMethod == 3 ? 2 : 0]->setChecked(true);
    layout->addWidget(group);

    auto* row = new QHBoxLayout;
    import_ = AddDialogButton(*row, QStringLiteral("&IMPORT"), "Import");
    import_->setToolTip(
        QStringLiteral("Read and convert a set of TIGER files contained in a single folder."));
    connect(import_, &QPushButton::clicked, this, &TTigerImportDB::Import);
    row->addStretch();
    layout->addLayout(row);
    AddOkCancel(*this, *layout);
}

bool TTigerImportDB::StoreFields() {
    double v[3] = {};
    QLineEdit* fields[3] = {yScale_, xTranslate_, yTranslate_};
    bool ok = true;
    for (int i = 0; i < 3; ++i) {
        // Every field gets its colour, so all bad fields turn red, not just the first. Only the Y
        // scale must also be nonzero: "0" there turns red, while "0" in X Translate is accepted.
        const bool good = FieldNumber(fields[i], v[i]) && (i != 0 || v[i] != 0);
        SetFieldTextColor(fields[i], good ? Qt::black : Qt::red);
        ok = ok && good;
    }
    if (!ok) {
        Services.Message(QString::fromLatin1(kCensusCaption), kTransformValuesMessage, QMessageBox::Ok,
                         QMessageBox::Warning);
        return false;
    }
    // Reached only when all three fields are valid, so a bad field leaves the Geo parameters
    // unchanged.
    TGeoParameters& g = window_.Geo;
    g.ShapeYScale = v[0];
    g.ShapeXTranslate = v[1];
    g.ShapeYTranslate = v[2];
    g.ProjectionMethod = methods_[1]->isChecked() ? 2 : methods_[2]->isChecked() ? 3 : 0;
    return true;
}

void TTigerImportDB::accept() {
    if (StoreFields())
        QDialog::accept();
}

void TTigerImportDB::Import() {
    // The fields are stored before the file is chosen, so cancelling the file choice still keeps
    // the edited values.
    if (!import_->isEnabled() || !StoreFields())
        return;
    TFileRequest request;
    request.caption = QStringLiteral("TIGER Import");
    request.filters = QStringLiteral("Tiger Files (*.rt?);;All files (*)");
    const QString file = Services.ChooseFile(request);
    if (file.isEmpty())
        return;
    // Stays disabled while the import runs; it is enabled again only on failure, because success
    // closes the dialog.
    import_->setEnabled(false);
    TCensusImportResult result;
    {
        TWaitCursor wait;
        // Paint events keep running; input waits until the import is over.
        const TCensusProgress progress = [](std::int64_t) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            return true;
        };
        result = ImportCensusLines(net_, window_, LocalPath(file), progress);
    }
    // The translations may have been taken from the files.
    xTranslate_->setText(Text(window_.Geo.ShapeXTranslate));
    yTranslate_->setText(Text(window_.Geo.ShapeYTranslate));
    // done_ may be empty. It runs whenever the network changed, even if the import then reports
    // failure.
    if (result.changed && done_)
        done_();
    if (result.ok) {
        // Calls the base accept directly; the fields were already stored before the import.
        QDialog::accept();
        return;
    }
    Services.Message(QString::fromLatin1(kCensusCaption), QString::fromLatin1(kCensusFailure),
                     QMessageBox::Ok, QMessageBox::Warning);
    import_->setEnabled(true);
}

bool TTigerImportDB::eventFilter(QObject* watched, QEvent* event) {
    // A release on any of the three labels starts Import and is consumed; other events go on to
    // the base filter.
    if (event->type() == QEvent::MouseButtonRelease) {
        for (QLabel* label : labels_) {
            if (watched == label) {
                Import();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool RunTigerImport(QWidget* parent, const TDialogServices& services, TNetwork& net, TWindowSettings& window,
                    std::function<void()> done) {
    TTigerImportDB dialog(net, window, std::move(done), parent);
    // The caller's services replace the default ones, so the messages and the file choice go
    // through them.
    dialog.Services = services;
    return services.Run(dialog) == QDialog::Accepted;
}

} // namespace zan
