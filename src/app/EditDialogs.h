// Small dialogs of the editing commands: the options of Node and Link Reinitialize, the layer that
// "Move to Layer" puts nodes on, and the progress of a long bulk deletion.
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <string>

#include "model/WindowSettings.h"

class QCheckBox;
class QListWidget;
class QProgressDialog;

namespace zan {

// "Reinitialize Options": "Exempt Names" keeps labels, "Exempt Attributes" keeps attribute values.
class TReinitializeOptionsDB : public QDialog {
    Q_OBJECT

public:
    explicit TReinitializeOptionsDB(const TReinitializeOptions& options, QWidget* parent = nullptr);
    TReinitializeOptions Options() const;

private:
    QCheckBox* Names_ = nullptr;
    QCheckBox* Attributes_ = nullptr;
};

// "Move to Layer": the ten layer names, the first selected.
class TMoveToLayerDB : public QDialog {
    Q_OBJECT

public:
    TMoveToLayerDB(const std::array<std::string, kLayers + 1>& layernames, QWidget* parent = nullptr);
    // The chosen layer, 1..10.
    int Layer() const;
    void SetLayer(int layer);

private:
    QListWidget* List_ = nullptr;
};

} // namespace zan
