// "Description": what the description box of a network's pictures shows (project, job, client,
// author, organization and a free text, each with its own label font slot), where its anchor lies
// and how it is drawn. Works on a copy of the box; OK writes it back.
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "app/DialogServices.h"
#include "model/WindowSettings.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace zan {

class TDescriptionDB : public QDialog {
    Q_OBJECT

public:
    // The entries, in the order the dialog lists them.
    enum TEntry { Project, Job, Client, Author, Organization, Description, EntryCount };

    // `labels` names the font slots the default "Label Font" dialog offers; it must outlive the
    // dialog.
    TDescriptionDB(TDescriptionBox& box, const TLabelSettings& labels, QWidget* parent = nullptr);

    // Runs the "Label Font" dialog of the default font slot chooser.
    TDialogServices Services;
    // The font slot chooser of a double click on a font label, started at the entry's slot; the
    // chosen slot 0..10, or nothing when cancelled. By default the "Label Font" dialog.
    std::function<std::optional<int>(int slot)> ChooseFontSlot;

    QCheckBox* WriteBox(TEntry e) const { return rows_[At(e)].write; }
    // The one-line field of an entry; null for Description, which has DescriptionEdit.
    QLineEdit* TextEdit(TEntry e) const { return rows_[At(e)].text; }
    QPlainTextEdit* DescriptionEdit() const { return description_; }
    QLabel* FontLabel(TEntry e) const { return rows_[At(e)].font; }
    // The font slot an entry has in the dialog.
    std::int32_t FontSlot(TEntry e) const { return slots_[At(e)]; }
    QSpinBox* XBox() const { return x_; }
    QSpinBox* YBox() const { return y_; }
    QCheckBox* ShowCaptionsBox() const { return showCaptions_; }
    QCheckBox* DrawBoxBox() const { return drawBox_; }
    QCheckBox* AddTodayBox() const { return addToday_; }

    // A double click on an entry's font label.
    void ChangeFont(TEntry e);

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TRow {
        QCheckBox* write = nullptr;
        QLineEdit* text = nullptr;
        QLabel* font = nullptr;
    };
    static std::size_t At(TEntry e) { return static_cast<std::size_t>(e); }
    void ShowSlot(TEntry e);

    TDescriptionBox& box_;
    std::array<TRow, EntryCount> rows_{};
    std::array<std::int32_t, EntryCount> slots_{};
    QPlainTextEdit* description_ = nullptr;
    QSpinBox* x_ = nullptr;
    QSpinBox* y_ = nullptr;
    QCheckBox* showCaptions_ = nullptr;
    QCheckBox* drawBox_ = nullptr;
    QCheckBox* addToday_ = nullptr;
};

} // namespace zan
