/*
 * Builds the two stand-alone dialogs declared in the header. Name Replace only holds its two
 * entries; their texts are read back as std::string through FromQString, and applying them is left
 * to the caller. The About box draws both network pictures once in its constructor and keeps them
 * in pictures_. An event filter on the picture label swaps the label's pixmap on each mouse press,
 * and shown_ records which picture is up.
 */
#include "app/ToolDialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/CommandLine.h"
#include "model/NetworkElements.h"
#include "render/TextCodec.h"

namespace zan {

// ---- Name Replace ----

TNameReplaceDB::TNameReplaceDB(bool nodes, QWidget* parent) : QDialog(parent) {
    setWindowTitle(nodes ? tr("Node Name Replace") : tr("Link Name Replace"));
    auto* outer = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    outer->addLayout(form);
    From_ = new QLineEdit(this);
    From_->setObjectName(QStringLiteral("FromText"));
    To_ = new QLineEdit(this);
    To_->setObjectName(QStringLiteral("ToText"));
    // Both entries get the same cap, kMaxNameLength, so neither the searched text nor its
    // replacement can be typed longer than a name.
    for (QLineEdit* edit : {From_, To_})
        edit->setMaxLength(kMaxNameLength);
    form->addRow(tr("Find:"), From_);
    form->addRow(tr("Replace with:"), To_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
}

std::string TNameReplaceDB::FromText() const {
    // The field is read at call time, so asking before the dialog is accepted gives whatever is
    // typed so far.
    return FromQString(From_->text());
}

std::string TNameReplaceDB::ToText() const {
    return FromQString(To_->text());
}

// ---- About ----

namespace {

// The two pictures: a small network of roads and nodes, by day and by night.
QImage NetworkPicture(bool night) {
    // Every node below lies at least 10 pixels inside this 160 by 120 image, so each 5-pixel
    // circle is drawn whole.
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(night ? QColor(20, 24, 48) : QColor(236, 242, 230));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF nodes[] = {{20, 100}, {60, 30}, {110, 70}, {145, 20}, {90, 110}, {30, 45}};
    // Each pair holds two indices into nodes, so every entry must stay within 0..5.
    const int links[][2] = {{0, 1}, {1, 2}, {2, 3}, {2, 4}, {0, 4}, {5, 1}, {5, 0}};
    p.setPen(QPen(night ? QColor(250, 200, 60) : QColor(60, 60, 70), 3));
    for (const auto& l : links)
        p.drawLine(nodes[l[0]], nodes[l[1]]);
    // The circles are drawn after the links so that each dot covers the ends of the lines meeting
    // there.
    p.setPen(QPen(night ? QColor(255, 255, 255) : QColor(0, 0, 0), 1));
    p.setBrush(night ? QColor(240, 90, 60) : QColor(30, 110, 200));
    for (const QPointF& n : nodes)
        p.drawEllipse(n, 5, 5);
    return image;
}

} // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("About Zan"));
    // Both pictures are rendered once here, so a click only swaps pixmaps and never repaints the
    // image.
    pictures_ = {NetworkPicture(false), NetworkPicture(true)};
    auto* outer = new QVBoxLayout(this);
    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("aboutPicture"));
    picture_->setAlignment(Qt::AlignCenter);
    // The filter lets the dialog catch clicks on a plain QLabel; eventFilter below handles them.
    picture_->installEventFilter(this);
    outer->addWidget(picture_);
    auto* name = new QLabel(QStringLiteral("Zan"), this);
    name->setObjectName(QStringLiteral("aboutName"));
    QFont big = name->font();
    big.setPointSizeF(big.pointSizeF() * 2);
    big.setBold(true);
    name->setFont(big);
    name->setAlignment(Qt::AlignCenter);
    outer->addWidget(name);
    auto* version = new QLabel(VersionText(), this);
    version->setObjectName(QStringLiteral("aboutVersion"));
    version->setAlignment(Qt::AlignCenter);
    outer->addWidget(version);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(tr("Close"), QDialogButtonBox::AcceptRole);
    close->setObjectName(QStringLiteral("aboutClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    outer->addWidget(buttons);
    // Sets the first pixmap; without this call the label would stay empty until the first click.
    ShowPicture(0);
}

QString TAboutBox::VersionText() {
    // The version has up to four parts; missing ones count as 0.
    QStringList parts = ProgramVersion().split(QLatin1Char('.'), Qt::SkipEmptyParts);
    while (parts.size() < 4)
        parts << QStringLiteral("0");
    while (parts.size() > 4)
        parts.removeLast();
    return QStringLiteral("Version: %1-bit  %2\n").arg(sizeof(void*) * 8).arg(parts.join(QLatin1Char('.')));
}

void TAboutBox::ShowPicture(int which) {
    shown_ = which;
    // The index must be 0 or 1, and the only callers pass 0 and 1 - shown_, which keeps it there.
    picture_->setPixmap(QPixmap::fromImage(pictures_[static_cast<std::size_t>(which)]));
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event) {
    // 1 - shown_ turns 0 into 1 and 1 into 0. Returning true consumes the press; other events and
    // other watched objects go to the base class.
    if (watched == picture_ && event->type() == QEvent::MouseButtonPress) {
        ShowPicture(1 - shown_);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace zan
