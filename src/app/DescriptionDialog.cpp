/*
 * Edits a description box: six entries, each with a write switch, its text and a font slot, plus
 * the box's anchor and three display switches. The constructor copies the box into the controls. A
 * double click on a font label opens the font chooser through ChooseFontSlot, and accept copies
 * every control back; cancelling leaves the box untouched.
 */
#include "app/DescriptionDialog.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/LabelDialogs.h"
#include "render/TextCodec.h"

namespace zan {

namespace {

constexpr int kAnchorLimit = 512000; // the anchor stays within the sketch pad's coordinate range

// The check box captions, which also start the entries' object names.
constexpr std::array<const char*, TDescriptionDB::EntryCount> kEntries = {
    "Project", "Job", "Client", "Author", "Organization", "Description"};

// The stored free text separates lines by CR LF; the editor by LF.
QString EditorText(const std::string& stored) {
    QString text = ToQString(stored);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// Turns any line ending into CR LF in three ordered steps: CR LF to LF, then lone CR to LF, then
// every LF to CR LF. "a\rb\r\nc" becomes "a\r\nb\r\nc"; without the first step each CR LF would
// become two line breaks.
std::string StoredText(const QString& edited) {
    QString text = edited;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return FromQString(text);
}

QSpinBox* AnchorBox(QWidget* parent, const char* name, std::int32_t value) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    // QSpinBox clamps setValue to its range, so a stored anchor beyond ±512000 opens at the limit.
    box->setRange(-kAnchorLimit, kAnchorLimit);
    box->setValue(value);
    return box;
}

} // namespace

TDescriptionDB::TDescriptionDB(TDescriptionBox& box, const TLabelSettings& labels, QWidget* parent)
    : QDialog(parent), Services(DefaultDialogServices(this)), box_(box) {
    setWindowTitle(tr("Description"));
    // The lambda holds a reference to labels, so the label settings must outlive the dialog. The
    // hook can be replaced to choose a slot without showing a chooser.
    ChooseFontSlot = [this, &labels](int slot) { return ChooseLabelFont(Services, this, labels, slot); };

    // These arrays and kEntries follow the TEntry order, Project to Description, and accept writes
    // the fields back in that same order.
    const std::array<bool, EntryCount> write = {box.writeproject,      box.writejob,
                                                box.writecustomer,     box.writeauthor,
                                                box.writeorganization, box.writedescription};
    const std::array<const std::string*, EntryCount> texts = {
        &box.project, &box.job, &box.customer, &box.author, &box.organization, &box.description};
    slots_ = {box.projectfont, box.jobfont,          box.customerfont,
              box.authorfont,  box.organizationfont, box.descriptionfont};

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    for (int i = 0; i < EntryCount; ++i) {
        const auto e = static_cast<TEntry>(i);
        TRow& row = rows_[At(e)];
        const QString stem = QString::fromLatin1(kEntries[At(e)]);
        row.write = new QCheckBox(tr(kEntries[At(e)]), this);
        row.write->setObjectName(stem + QStringLiteral("Write"));
        row.write->setChecked(write[At(e)]);
        grid->addWidget(row.write, i, 0, Qt::AlignTop);
        // Description gets a multi-line editor instead of a line edit, so its row.text stays null
        // and accept reads description_ instead.
        if (e == Description) {
            description_ = new QPlainTextEdit(this);
            description_->setObjectName(QStringLiteral("DescriptionText"));
            description_->setPlainText(EditorText(*texts[At(e)]));
            grid->addWidget(description_, i, 1);
        } else {
            row.text = new QLineEdit(ToQString(*texts[At(e)]), this);
            row.text->setObjectName(stem + QStringLiteral("Text"));
            grid->addWidget(row.text, i, 1, Qt::AlignTop);
        }
        row.font = new QLabel(this);
        row.font->setObjectName(stem + QStringLiteral("Font"));
        row.font->setToolTip(tr("Double-click to change"));
        row.font->setFrameShape(QFrame::Panel);
        row.font->setFrameShadow(QFrame::Sunken);
        // The dialog filters the label's events so that a double click changes its slot.
        row.font->installEventFilter(this);
        grid->addWidget(row.font, i, 2, Qt::AlignTop);
        ShowSlot(e);
    }
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    auto* anchor = new QHBoxLayout;
    x_ = AnchorBox(this, "X", box.x);
    y_ = AnchorBox(this, "Y", box.y);
    anchor->addWidget(new QLabel(tr("X:"), this));
    anchor->addWidget(x_);
    anchor->addWidget(new QLabel(tr("Y:"), this));
    anchor->addWidget(y_);
    anchor->addStretch(1);
    layout->addLayout(anchor);

    auto* switches = new QHBoxLayout;
    showCaptions_ = new QCheckBox(tr("Show Captions"), this);
    showCaptions_->setObjectName(QStringLiteral("ShowCaptions"));
    showCaptions_->setChecked(box.showcaptions);
    drawBox_ = new QCheckBox(tr("Draw box"), this);
    drawBox_->setObjectName(QStringLiteral("DrawBox"));
    drawBox_->setChecked(box.drawbox);
    addToday_ = new QCheckBox(tr("Add Today"), this);
    addToday_->setObjectName(QStringLiteral("AddToday"));
    addToday_->setChecked(box.addtoday);
    switches->addWidget(showCaptions_);
    switches->addWidget(drawBox_);
    switches->addWidget(addToday_);
    switches->addStretch(1);
    layout->addLayout(switches);

    AddOkCancel(*this, *layout);
}

void TDescriptionDB::ShowSlot(TEntry e) {
    // Slot 3, for example, shows as "F3".
    rows_[At(e)].font->setText(QStringLiteral("F") + QString::number(slots_[At(e)]));
}

void TDescriptionDB::ChangeFont(TEntry e) {
    if (!ChooseFontSlot)
        return;
    // An unset hook or an empty result, as when the chooser is cancelled, leaves the slot as it
    // was.
    const std::optional<int> slot = ChooseFontSlot(slots_[At(e)]);
    if (!slot)
        return;
    slots_[At(e)] = *slot;
    ShowSlot(e);
}

bool TDescriptionDB::eventFilter(QObject* watched, QEvent* event) {
    // Only double clicks on one of the six font labels are consumed; everything else goes on to
    // QDialog.
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (int i = 0; i < EntryCount; ++i) {
            const auto e = static_cast<TEntry>(i);
            if (watched == rows_[At(e)].font) {
                ChangeFont(e);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TDescriptionDB::accept() {
    // Every field is written back, changed or not. The Description text is read from description_,
    // since its row has no line edit, and stored with CR LF line ends.
    TDescriptionBox& b = box_;
    b.writeproject = rows_[At(Project)].write->isChecked();
    b.writejob = rows_[At(Job)].write->isChecked();
    b.writecustomer = rows_[At(Client)].write->isChecked();
    b.writeauthor = rows_[At(Author)].write->isChecked();
    b.writeorganization = rows_[At(Organization)].write->isChecked();
    b.writedescription = rows_[At(Description)].write->isChecked();
    b.project = FromQString(rows_[At(Project)].text->text());
    b.job = FromQString(rows_[At(Job)].text->text());
    b.customer = FromQString(rows_[At(Client)].text->text());
    b.author = FromQString(rows_[At(Author)].text->text());
    b.organization = FromQString(rows_[At(Organization)].text->text());
    b.description = StoredText(description_->toPlainText());
    b.projectfont = slots_[At(Project)];
    b.jobfont = slots_[At(Job)];
    b.customerfont = slots_[At(Client)];
    b.authorfont = slots_[At(Author)];
    b.organizationfont = slots_[At(Organization)];
    b.descriptionfont = slots_[At(Description)];
    b.x = x_->value();
    b.y = y_->value();
    b.showcaptions = showCaptions_->isChecked();
    b.drawbox = drawBox_->isChecked();
    b.addtoday = addToday_->isChecked();
    QDialog::accept();
}

} // namespace zan
