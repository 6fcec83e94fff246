// "Plot Page Setup": the page set-up of a sketch window's plots. The title and its font, the scale
// (plane units per inch on paper), monochrome and centred-title switches, the printable area's
// margins and the image shift, all in inches. The dialog edits a copy of the window's settings and
// writes them back only when OK finds the set-up plottable.
#pragma once

#include <QDialog>
#include <QFont>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "app/DialogServices.h"
#include "model/WindowSettings.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace zan {

class TPlotDB : public QDialog {
    Q_OBJECT

public:
    // The numeric fields, in the order OK reads them.
    enum TField { Scale, Top, Bottom, Left, Right, Down, ShiftRight, FieldCount };

    // Copies the window's page set-up into the controls; made for one showing.
    TPlotDB(TWindowSettings& window, QWidget* parent = nullptr);

    // The warning box of OK.
    TDialogServices Services;
    // The font picker of "&Title Font", preset with the title font; nothing when cancelled. By
    // default the system font picker.
    std::function<std::optional<QFont>(const QFont& initial)> ChooseFont;
    // Whether the dialog was opened from the menu (the caller marks the network modified after OK)
    // or from a margin handle (it does not).
    bool FromMenu = true;

    // Whether the last OK changed any stored value.
    bool Changed() const { return changed_; }

    QLineEdit* TitleEdit() const { return title_; }
    QLineEdit* Field(TField f) const { return fields_[static_cast<std::size_t>(f)]; }
    QCheckBox* MonochromeBox() const { return monochrome_; }
    QCheckBox* CenterTitleBox() const { return center_; }
    QPushButton* TitleFontButton() const { return titleFont_; }
    // Whether a field is shown on red (refused by the last OK).
    static bool IsMarked(const QLineEdit* field);
    // The title font and colour as they stand in the dialog.
    const TLogFont& TitleFont() const { return font_; }
    std::int32_t TitleColor() const { return color_; }

    // "&Title Font" (also a double click on the title).
    void ChooseTitleFont();

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ShowSettings();

    TWindowSettings& window_;
    TLogFont font_;
    std::int32_t color_ = 0;
    bool changed_ = false;
    QLineEdit* title_ = nullptr;
    std::array<QLineEdit*, FieldCount> fields_{};
    QCheckBox* monochrome_ = nullptr;
    QCheckBox* center_ = nullptr;
    QPushButton* titleFont_ = nullptr;
};

} // namespace zan
