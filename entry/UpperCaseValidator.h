#pragma once

#include <QValidator>

// Shows letters typed into an editable list in upper case. A validator only sees committed
// text, so text still being composed by an input method is left alone; text set from code
// does not pass through it and keeps its case.
class UpperCaseValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};
