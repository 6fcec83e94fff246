/*
 * Implements the "Plot Page Setup" dialog, which edits a sketch window's page set-up. The
 * constructor builds the controls and ShowSettings fills them from the window. The title font and
 * colour are held in working copies that the font picker and a double click on the title change.
 * accept parses every numeric field and, when all parse, asks CheckPageSetup to judge the margins
 * and scale. Refused fields turn red and the dialog stays open; otherwise the values are written
 * back and Changed records whether any stored value differs.
 */
#include "app/PlotDialogs.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <string>

#include "calc/NumberText.h"
#include "display/Labels.h"
#include "display/PageSetup.h"
#include "render/LabelFonts.h"
#include "render/TextCodec.h"

namespace zan {

namespace {

// The title's font and colour live in the last slot of the window's label font and colour arrays.
constexpr int kTitleSlot = kFontSlots - 1;
constexpr int kTypedTitleLength = 50;    // characters the title field takes when typing
constexpr std::size_t kTitleLength = 80; // characters a stored title keeps

const QString kCaption = QStringLiteral("Plot");

// A refused field is shown on red; an accepted one as usual.
void Mark(QLineEdit* field, bool red) {
    // IsMarked reads any non-empty style sheet as red, so the accepted state must clear the sheet,
    // not set another one.
    field->setStyleSheet(red ? QStringLiteral("background-color: red") : QString());
}

QLineEdit* NumberField(QWidget* parent, const char* name) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    return field;
}

} // namespace

TPlotDB::TPlotDB(TWindowSettings& window, QWidget* parent)
    : QDialog(parent), Services(DefaultDialogServices(this)), window_(window) {
    setWindowTitle(tr("Plot Page Setup"));
    // The default picker returns nothing when the user cancels, and ChooseTitleFont then keeps the
    // current font.
    ChooseFont = [this](const QFont& initial) -> std::optional<QFont> {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, initial, this, tr("Title Font"));
        if (!ok)
            return std::nullopt;
        return chosen;
    };

    auto* layout = new QVBoxLayout(this);
    auto* top = new QFormLayout;
    title_ = new QLineEdit(this);
    title_->setObjectName(QStringLiteral("Title"));
    // The filter lets a double click on the title open the font picker; see eventFilter.
    title_->installEventFilter(this);
    top->addRow(tr("Title:"), title_);
    fields_[Scale] = NumberField(this, "Scale");
    fields_[Scale]->setToolTip(tr("Pixels per Inch"));
    top->addRow(tr("Scale:"), fields_[Scale]);
    layout->addLayout(top);

    auto* switches = new QHBoxLayout;
    titleFont_ = new QPushButton(tr("&Title Font"), this);
    titleFont_->setObjectName(QStringLiteral("TitleFont"));
    // Without this, the button could become the dialog's default while focused, and Enter would
    // open the picker instead of pressing OK.
    titleFont_->setAutoDefault(false);
    connect(titleFont_, &QPushButton::clicked, this, &TPlotDB::ChooseTitleFont);
    monochrome_ = new QCheckBox(tr("Monochrome"), this);
    monochrome_->setObjectName(QStringLiteral("Monochrome"));
    center_ = new QCheckBox(tr("Center Title"), this);
    center_->setObjectName(QStringLiteral("CenterTitle"));
    switches->addWidget(titleFont_);
    switches->addWidget(monochrome_);
    switches->addWidget(center_);
    switches->addStretch(1);
    layout->addLayout(switches);

    auto* groups = new QHBoxLayout;
    auto* margins = new QGroupBox(tr("Margins (inches)"), this);
    auto* marginForm = new QFormLayout(margins);
    fields_[Top] = NumberField(margins, "Top");
    fields_[Bottom] = NumberField(margins, "Bottom");
    fields_[Left] = NumberField(margins, "Left");
    fields_[Right] = NumberField(margins, "Right");
    marginForm->addRow(tr("Top:"), fields_[Top]);
    marginForm->addRow(tr("Bottom:"), fields_[Bottom]);
    marginForm->addRow(tr("Left:"), fields_[Left]);
    marginForm->addRow(tr("Right:"), fields_[Right]);
    auto* shift = new QGroupBox(tr("Image Shift (inches)"), this);
    auto* shiftForm = new QFormLayout(shift);
    fields_[Down] = NumberField(shift, "Down");
    fields_[ShiftRight] = NumberField(shift, "ShiftRight");
    shiftForm->addRow(tr("Down:"), fields_[Down]);
    shiftForm->addRow(tr("Right:"), fields_[ShiftRight]);
    groups->addWidget(margins);
    groups->addWidget(shift, 0, Qt::AlignTop);
    layout->addLayout(groups);

    AddOkCancel(*this, *layout);
    // Runs last, because it fills every control created above.
    ShowSettings();
}

void TPlotDB::ShowSettings() {
    const TDisplaySettings& d = window_.Display;
    const QString title = ToQString(d.plotlabel);
    // Typing stops at 50 characters; a longer title read from a file is shown whole.
    title_->setMaxLength(std::max(kTypedTitleLength, static_cast<int>(title.size())));
    title_->setText(title);
    // Listed in TField order, so values[f] belongs to fields_[f]; the ShiftRight field shows and
    // stores ImageLeft.
    const std::array<double, FieldCount> values = {d.plotterscale, d.ClipTop,   d.ClipBottom, d.ClipLeft,
                                                   d.ClipRight,    d.ImageDown, d.ImageLeft};
    for (std::size_t f = 0; f < fields_.size(); ++f) {
        fields_[f]->setText(QString::fromStdString(FormatReal(values[f])));
        Mark(fields_[f], false);
    }
    monochrome_->setChecked(d.Monochrome);
    center_->setChecked(d.CenterTitle);
    // These are working copies; the window's slot changes only in accept.
    font_ = window_.Labels.LogFontArray[kTitleSlot];
    color_ = window_.Labels.FontColorArray[kTitleSlot];
}

bool TPlotDB::IsMarked(const QLineEdit* field) {
    return field != nullptr && !field->styleSheet().isEmpty();
}

void TPlotDB::ChooseTitleFont() {
    if (!ChooseFont)
        return;
    // The picker works in points: preset it with the title's point size.
    QFont initial = SlotQFont(font_);
    // A stored size of zero or less is raised to 1, because setPointSize needs a positive size.
    initial.setPointSize(std::max(1, FontPointSize(font_)));
    const std::optional<QFont> chosen = ChooseFont(initial);
    if (!chosen)
        return;
    // The face, height, weight and style; the picker has no colour, so the colour stays.
    font_ = LogFontOf(*chosen);
}

bool TPlotDB::eventFilter(QObject* watched, QEvent* event) {
    if (watched == title_ && event->type() == QEvent::MouseButtonDblClick) {
        ChooseTitleFont();
        // Returning true consumes the double click, so the line edit does not also select a word.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TPlotDB::showEvent(QShowEvent* event) {
    // Clears the red left by a refused OK when the dialog is shown again.
    for (QLineEdit* field : fields_)
        Mark(field, false);
    QDialog::showEvent(event);
}

// The first pass only parses. CheckPageSetup runs only when all seven fields parse, and it judges
// the scale and the four margins; Down and ShiftRight are refused only for bad text. For example,
// Top "abc" with the rest valid marks only Top red, and the page check is skipped.
void TPlotDB::accept() {
    std::array<double, FieldCount> v{};
    std::array<bool, FieldCount> red{};
    bool allParse = true;
    for (std::size_t f = 0; f < fields_.size(); ++f) {
        const std::string text = FromQString(fields_[f]->text().trimmed());
        red[f] = !ParseReal(text, v[f]);
        allParse = allParse && !red[f];
    }
    if (allParse) {
        const TPageCheck check = CheckPageSetup({v[Top], v[Bottom], v[Left], v[Right], v[Scale]}, window_);
        red[Scale] = check.scale;
        red[Top] = check.top;
        red[Bottom] = check.bottom;
        red[Left] = check.left;
        red[Right] = check.right;
    }
    bool anyRed = false;
    for (std::size_t f = 0; f < fields_.size(); ++f) {
        Mark(fields_[f], red[f]);
        anyRed = anyRed || red[f];
    }
    // Nothing has been stored yet, so returning leaves the window's settings untouched and the
    // dialog open.
    if (anyRed) {
        if (Services.Message)
            Services.Message(kCaption, tr("Illegal page setup."), QMessageBox::Ok, QMessageBox::Warning);
        return;
    }

    TDisplaySettings& d = window_.Display;
    // The snapshot is taken before any write, so Changed compares the old values with the new
    // ones.
    const TDisplaySettings before = d;
    d.Monochrome = monochrome_->isChecked();
    d.CenterTitle = center_->isChecked();
    d.plotterscale = v[Scale];
    // The title is cut to kTitleLength, even when ShowSettings displayed a longer one read from a
    // file.
    d.plotlabel = FromQString(title_->text()).substr(0, kTitleLength);
    d.ClipTop = v[Top];
    d.ClipBottom = v[Bottom];
    d.ClipLeft = v[Left];
    d.ClipRight = v[Right];
    d.ImageDown = v[Down];
    d.ImageLeft = v[ShiftRight];
    TLogFont& font = window_.Labels.LogFontArray[kTitleSlot];
    std::int32_t& color = window_.Labels.FontColorArray[kTitleSlot];
    // The comparison must come before the writes below, or the font and colour would always
    // compare equal.
    changed_ = !(d == before) || !(font == font_) || color != color_;
    font = font_;
    color = color_;
    QDialog::accept();
}

} // namespace zan
