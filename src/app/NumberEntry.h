// Numbers typed into the editor's fields are expressions: "2*3.5" is as good as "7". This file has
// the "Real Number Expression" dialog, which asks for one number and marks where a typed expression
// went wrong, and the readers that ordinary numeric fields of other dialogs use.
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

#include "app/DialogServices.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace zan {

class TNetwork;

// The characters of an expression that Recall keeps.
inline constexpr int kRecallLength = 100;

// The value of a typed text; errorPos receives 0 when the text is accepted, else the 1-based
// position of the error. The caller decides what the text is evaluated for (the system, or an
// element of the network).
using TNumberEvaluator = std::function<double(const std::string& text, int& errorPos)>;

// Evaluates a typed text with no element (system context); with a network, its system attributes
// can be named by their aliases.
TNumberEvaluator SystemNumberEvaluator(const TNetwork* net);

// The text of the "Expression Error" box: the typed text with a blank and two "»" inserted before
// the error position.
QString MarkedExpression(const QString& text, int errorPos);

// "Real Number Expression": a prompt, a field preset with the current value and the buttons
// Recall, OK and Cancel. OK evaluates the field; a refused expression shows the "Expression Error"
// box and the dialog stays open with the old value kept, so the user can correct the text or
// cancel.
class TRealNumberExpressionDB : public QDialog {
    Q_OBJECT

public:
    TRealNumberExpressionDB(const QString& prompt, double value, TNumberEvaluator evaluate,
                            QWidget* parent = nullptr);

    // The message boxes of the dialog.
    TDialogServices Services;

    // The value given to the constructor until an OK accepts a new one.
    double Value() const { return Value_; }
    QLineEdit* Edit() const { return Edit_; }
    QPushButton* RecallButton() const { return Recall_; }

    // The last expression OK was pressed on, in any of these dialogs since the program started
    // (cut to kRecallLength characters); empty before the first.
    static QString LastExpression();

    void accept() override;

private:
    void Recall();

    TNumberEvaluator Evaluate_;
    double Value_ = 0;
    QLabel* Prompt_ = nullptr;
    QLineEdit* Edit_ = nullptr;
    QPushButton* Recall_ = nullptr;
};

// Shows a field's text black (accepted) or red (refused).
void SetFieldTextColor(QLineEdit* field, Qt::GlobalColor color);

// Reads a numeric field as an expression with no element. Accepted: the field turns black and
// `value` receives the result. Refused: the field turns red, a warning with the dialog's caption
// is shown and `value` is left alone. The warning is `message` when the dialog has its own
// ("Error in scale"); without one it is "Expression Error" and, on the next line, the text marked
// at the error.
bool ReadNumber(QLineEdit* field, double& value, const TNetwork* net, TDialogServices& services,
                const QString& caption, const QString& message = {});

// The same for a whole number within min..max: the result is rounded (halves to even) and a value
// beyond a bound becomes that bound.
bool ReadInteger(QLineEdit* field, std::int32_t& value, std::int32_t min, std::int32_t max,
                 const TNetwork* net, TDialogServices& services, const QString& caption);

} // namespace zan
