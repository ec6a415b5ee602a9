#pragma once

#include <QValidator>

// Shows the letters of an editable list in upper case, typed or set from code (as an
// upper-case edit field does). A validator only sees committed text, so text still being
// composed by an input method is left alone.
class UpperCaseValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};
