#include "entry/UpperCaseValidator.h"

QValidator::State UpperCaseValidator::validate(QString& input, int& pos) const
{
    const QString upper = input.toUpper();
    // Upper-casing can change the length (e.g. the sharp s); keep the cursor in range.
    if (upper.size() == input.size())
        input = upper;
    pos = std::min<int>(pos, input.size());
    return Acceptable;
}
