// The "Link Splice Rules" dialog: how Link Splice fills the link that replaces the two links of a
// through node. The rules belong to the sketch window; the splice itself reads them.
#pragma once

#include <QDialog>

#include <cstdint>

class QButtonGroup;
class QCheckBox;
class QLineEdit;

namespace zan {

struct TSpliceRules;

// The longest text of attributes to add.
inline constexpr int kSpliceAddLength = 30;

// "Otherwise" chooses where the new link's values come from (Normal Initialize: the link template;
// Upstream Link or Downstream Link: that old link's record). "Attributes to Add" names, one
// character each, the attributes whose values of the two old links are summed: "1".."9" attributes
// 1..9, "a".."z" 10..35, "A" 10; other characters are ignored. "Types must match to add" sums only
// when both old links and the new one have one type.
class TSpliceRulesDB : public QDialog {
    Q_OBJECT

public:
    // Preset from the rules; OK stores into them (and derives the attributes to add from the text),
    // Cancel leaves them alone.
    explicit TSpliceRulesDB(TSpliceRules& rules, QWidget* parent = nullptr);

    void accept() override;

private:
    TSpliceRules& Rules_;
    QButtonGroup* Otherwise_ = nullptr;
    QLineEdit* AddEdit_ = nullptr;
    QCheckBox* MatchTypes_ = nullptr;
};

} // namespace zan
