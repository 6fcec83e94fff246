/*
 * Builds two small editing dialogs from plain Qt widgets, each ending in a local OK/Cancel box.
 * The reinitialize dialog mirrors its two options into checkboxes and reads them back as a new
 * TReinitializeOptions. The layer dialog lists the names of layers 1..kLayers and converts between
 * 0-based list rows and 1-based layer numbers.
 */
#include "app/EditDialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "render/TextCodec.h"

namespace zan {

namespace {

// Unlike AddOkCancel, this gives the buttons no object names and leaves placing the box to the
// caller.
QDialogButtonBox* OkCancel(QDialog& dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

} // namespace

TReinitializeOptionsDB::TReinitializeOptionsDB(const TReinitializeOptions& options, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("Reinitialize Options"));
    auto* layout = new QVBoxLayout(this);
    Names_ = new QCheckBox(tr("Exempt Names"), this);
    Names_->setObjectName(QStringLiteral("ExemptNames"));
    Names_->setChecked(options.ExemptNames);
    Attributes_ = new QCheckBox(tr("Exempt Attributes"), this);
    Attributes_->setObjectName(QStringLiteral("ExemptAttributes"));
    Attributes_->setChecked(options.ExemptAttributes);
    layout->addWidget(Names_);
    layout->addWidget(Attributes_);
    layout->addWidget(OkCancel(*this));
}

TReinitializeOptions TReinitializeOptionsDB::Options() const {
    return TReinitializeOptions{Names_->isChecked(), Attributes_->isChecked()};
}

TMoveToLayerDB::TMoveToLayerDB(const std::array<std::string, kLayers + 1>& layernames, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(tr("Move to Layer"));
    auto* layout = new QVBoxLayout(this);
    List_ = new QListWidget(this);
    List_->setObjectName(QStringLiteral("LayerList"));
    // Entry 0 of `layernames` is skipped, so row r shows layer r+1.
    for (int layer = 1; layer <= kLayers; ++layer)
        List_->addItem(ToQString(layernames[static_cast<std::size_t>(layer)]));
    List_->setCurrentRow(0);
    // A double click chooses the layer as OK does.
    connect(List_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    layout->addWidget(List_);
    layout->addWidget(OkCancel(*this));
}

int TMoveToLayerDB::Layer() const {
    // With no current row, currentRow() is -1, which gives 0, and the clamp raises that to layer
    // 1.
    return std::clamp(List_->currentRow() + 1, 1, kLayers);
}

void TMoveToLayerDB::SetLayer(int layer) {
    // Out-of-range layers are clamped first: 0 selects the first row, and anything above kLayers
    // selects the last.
    List_->setCurrentRow(std::clamp(layer, 1, kLayers) - 1);
}

} // namespace zan
