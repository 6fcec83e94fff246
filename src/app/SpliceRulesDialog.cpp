/*
 * Builds the Link Splice Rules dialog from a caller-owned TSpliceRules and writes the edits back
 * into that same object only when OK is pressed. The constructor presets three exclusive radio
 * buttons, a length-limited text field and a checkbox from the rules. accept copies them back,
 * derives the attributes to add from the stored text, and then closes. Cancel goes through
 * QDialog::reject and leaves the rules untouched.
 */
#include "app/SpliceRulesDialog.h"

#include "editing/LinkOperations.h"
#include "model/WindowSettings.h"
#include "render/TextCodec.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zan {
namespace {

// Number of Otherwise choices; each button's id in the group is the rule value it stores, 0..2.
constexpr int kRuleCount = 3;

} // namespace

TSpliceRulesDB::TSpliceRulesDB(TSpliceRules& rules, QWidget* parent) : QDialog(parent), Rules_(rules) {
    setWindowTitle(tr("Link Splice Rules"));
    auto* outer = new QVBoxLayout(this);
    auto* groups = new QHBoxLayout;
    outer->addLayout(groups);

    auto* otherwise = new QGroupBox(tr("Otherwise"), this);
    otherwise->setObjectName(QStringLiteral("OtherwiseGroup"));
    auto* radios = new QVBoxLayout(otherwise);
    Otherwise_ = new QButtonGroup(this);
    // Caption order matches the stored rule values, so caption i belongs to rule i.
    const char* const captions[kRuleCount] = {"Normal Initialize", "Upstream Link", "Downstream Link"};
    for (int i = 0; i < kRuleCount; ++i) {
        auto* radio = new QRadioButton(tr(captions[i]), otherwise);
        radio->setObjectName(QStringLiteral("Rule%1").arg(i));
        Otherwise_->addButton(radio, i);
        radios->addWidget(radio);
    }
    // A stored rule outside 0..2 presets Normal Initialize, so button(rule) below is one of the
    // three buttons just added.
    const std::int32_t rule =
        rules.linkfuserule >= 0 && rules.linkfuserule < kRuleCount ? rules.linkfuserule : 0;
    Otherwise_->button(rule)->setChecked(true);
    groups->addWidget(otherwise);

    auto* add = new QGroupBox(tr("Attributes to Add"), this);
    add->setObjectName(QStringLiteral("AddGroup"));
    auto* addLayout = new QVBoxLayout(add);
    // Both the preset text and the edited text are limited to kSpliceAddLength characters.
    AddEdit_ = new QLineEdit(ToQString(rules.linkfuseadd).left(kSpliceAddLength), add);
    AddEdit_->setObjectName(QStringLiteral("AddEB"));
    AddEdit_->setMaxLength(kSpliceAddLength);
    // Sets a minimum width of about twelve 'M' widths of the field's font, whatever the preset
    // text is.
    AddEdit_->setMinimumWidth(AddEdit_->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 12);
    addLayout->addWidget(AddEdit_);
    MatchTypes_ = new QCheckBox(tr("Types must match to add"), add);
    MatchTypes_->setObjectName(QStringLiteral("MatchTypesCB"));
    MatchTypes_->setChecked(rules.MatchTypes);
    addLayout->addWidget(MatchTypes_);
    addLayout->addStretch(1);
    groups->addWidget(add);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TSpliceRulesDB::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TSpliceRulesDB::reject);
    outer->addWidget(buttons);
}

void TSpliceRulesDB::accept() {
    // checkedId is -1 when no button is checked; that case stores rule 0, Normal Initialize.
    Rules_.linkfuserule = Otherwise_->checkedId() >= 0 ? Otherwise_->checkedId() : 0;
    Rules_.linkfuseadd = FromQString(AddEdit_->text().left(kSpliceAddLength));
    Rules_.MatchTypes = MatchTypes_->isChecked();
    // Called only after the new text and flag are in Rules_, because it works from the stored
    // rules.
    DeriveAttributesToAdd(Rules_);
    // Closing with Accepted comes last, so a caller reading the rules after the dialog returns
    // sees the new values.
    QDialog::accept();
}

} // namespace zan
