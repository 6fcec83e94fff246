/*
 * Turns typed expressions into numbers, for the "Real Number Expression" dialog and for the plain
 * numeric fields of other dialogs, all through EvaluateNumberEntry. A refused text turns its field
 * red and raises a warning through the dialog's Message service, with the error position marked by
 * MarkedExpression. An accepted text turns the field black. The dialog also keeps one remembered
 * expression, shared by every instance for the whole program run; each OK writes it and Recall
 * reads it back.
 */
#include "app/NumberEntry.h"

#include "calc/Expression.h"
#include "calc/NumberText.h"
#include "render/TextCodec.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zan {
namespace {

constexpr char kExpressionErrorCaption[] = "Expression Error";

// The expression the Recall buttons put back; one for the whole program run.
QString& RememberedExpression() {
    // A function-local static is created on first use and shared by all dialogs; the reference
    // lets accept assign to it directly.
    static QString text;
    return text;
}

void Warn(TDialogServices& services, const QString& caption, const QString& text) {
    // Without a Message service the warning is dropped, but the caller still gets false and the
    // field still turns red.
    if (services.Message)
        services.Message(caption, text, QMessageBox::Ok, QMessageBox::Warning);
}

// Evaluates a field's text; on a refusal the field turns red and the warning is shown.
bool EvaluateField(QLineEdit* field, double& value, const TNetwork* net, TDialogServices& services,
                   const QString& caption, const QString& message) {
    const QString typed = field->text();
    double result = 0;
    int errorPos = 0;
    // Here the boolean result decides refusal; accept instead judges by the errorPos its evaluator
    // reports.
    if (!EvaluateNumberEntry(FromQString(typed), result, errorPos, net)) {
        SetFieldTextColor(field, Qt::red);
        // An empty message selects the generic text: the caption "Expression Error", then on a new
        // line the typed text marked at errorPos.
        const QString text = message.isEmpty() ? QString::fromLatin1(kExpressionErrorCaption) +
                                                     QLatin1Char('\n') + MarkedExpression(typed, errorPos)
                                               : message;
        Warn(services, caption, text);
        field->setFocus();
        return false;
    }
    SetFieldTextColor(field, Qt::black);
    // The value is written only on success, so a refused read leaves the caller's variable as it
    // was.
    value = result;
    return true;
}

} // namespace

TNumberEvaluator SystemNumberEvaluator(const TNetwork* net) {
    return [net](const std::string& text, int& errorPos) {
        double value = 0;
        // The boolean is dropped: an evaluator's verdict travels only in errorPos, which its
        // callers test.
        EvaluateNumberEntry(text, value, errorPos, net);
        return value;
    };
}

QString MarkedExpression(const QString& text, int errorPos) {
    return ToQString(MarkErrorPosition(FromQString(text), errorPos));
}

// ---- Real Number Expression ----

TRealNumberExpressionDB::TRealNumberExpressionDB(const QString& prompt, double value,
                                                 TNumberEvaluator evaluate, QWidget* parent)
    : QDialog(parent), Services(DefaultDialogServices(this)), Evaluate_(std::move(evaluate)), Value_(value) {
    setWindowTitle(tr("Real Number Expression"));
    auto* outer = new QVBoxLayout(this);

    Prompt_ = new QLabel(prompt, this);
    Prompt_->setObjectName(QStringLiteral("Prompt"));
    outer->addWidget(Prompt_);
    Edit_ = new QLineEdit(ToQString(FormatReal(value)), this);
    Edit_->setObjectName(QStringLiteral("ExpressionEdit"));
    Edit_->setMaxLength(static_cast<int>(kMaxExpression));
    // About forty digit widths, so a long expression stays readable.
    Edit_->setMinimumWidth(Edit_->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 40);
    Prompt_->setBuddy(Edit_);
    outer->addWidget(Edit_);
    SetFieldTextColor(Edit_, Qt::black);

    auto* row = new QHBoxLayout;
    Recall_ = AddDialogButton(*row, tr("&Recall"), "RecallButton");
    // Recall is enabled only when some earlier OK, in any instance, left a non-empty text.
    Recall_->setEnabled(!RememberedExpression().isEmpty());
    connect(Recall_, &QPushButton::clicked, this, &TRealNumberExpressionDB::Recall);
    row->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &TRealNumberExpressionDB::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TRealNumberExpressionDB::reject);
    row->addWidget(buttons);
    outer->addLayout(row);
    // Selecting the preset value lets typing replace it at once.
    Edit_->selectAll();
}

QString TRealNumberExpressionDB::LastExpression() {
    return RememberedExpression();
}

void TRealNumberExpressionDB::Recall() {
    if (RememberedExpression().isEmpty())
        return;
    Edit_->setText(RememberedExpression());
    Edit_->setFocus();
}

void TRealNumberExpressionDB::accept() {
    const QString typed = Edit_->text();
    // Every OK remembers the text, also one that is refused: Recall then brings it back to mend.
    RememberedExpression() = typed.left(kRecallLength);
    Recall_->setEnabled(!typed.isEmpty());
    int errorPos = 0;
    // Without an evaluator errorPos stays 0, so OK accepts the value 0.
    const double result = Evaluate_ ? Evaluate_(FromQString(typed), errorPos) : 0.0;
    // Only a positive errorPos refuses. QDialog::accept is then skipped, so the dialog stays open
    // with Value_ unchanged.
    if (errorPos > 0) {
        SetFieldTextColor(Edit_, Qt::red);
        Warn(Services, QString::fromLatin1(kExpressionErrorCaption), MarkedExpression(typed, errorPos));
        Edit_->setFocus();
        // errorPos is 1-based and the cursor 0-based, so an error at position 5 puts the cursor
        // before the fifth character; the result is capped at the text length.
        Edit_->setCursorPosition(std::min(errorPos - 1, static_cast<int>(typed.size())));
        return;
    }
    SetFieldTextColor(Edit_, Qt::black);
    Value_ = result;
    QDialog::accept();
}

// ---- numeric fields ----

void SetFieldTextColor(QLineEdit* field, Qt::GlobalColor color) {
    // The palette is copied, changed and set back, so only this field's text colour changes.
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, color);
    field->setPalette(palette);
}

bool ReadNumber(QLineEdit* field, double& value, const TNetwork* net, TDialogServices& services,
                const QString& caption, const QString& message) {
    return EvaluateField(field, value, net, services, caption, message);
}

bool ReadInteger(QLineEdit* field, std::int32_t& value, std::int32_t min, std::int32_t max,
                 const TNetwork* net, TDialogServices& services, const QString& caption) {
    double result = 0;
    if (!EvaluateField(field, result, net, services, caption, QString()))
        return false;
    // NaN compares false with both bounds, so it is set to 0 before clamping.
    if (std::isnan(result))
        result = 0;
    // Clamping in double first keeps RealToInt32 within range: 1e12 with max 1000 becomes 1000.0
    // before conversion. The second clamp catches a rounded result that lands past a bound.
    result = std::clamp(result, static_cast<double>(min), static_cast<double>(max));
    value = std::clamp(RealToInt32(result), min, max);
    return true;
}

} // namespace zan
