#pragma once
// QTH and comment from a logged contact's remarks. The remarks may carry a prefecture label
// ("□10東京都-" followed by a two- or three-digit number and a comma) or a roadside-station
// code ("RS-23", "RS023") that is combined with the prefecture number at the head of the
// contact's QTH code; either gives a QTH such as 東京都-23 and leaves the rest of the remarks
// as the comment. Without either, the QTH is the QTH code and the comment the remarks.
//
// All text is code page 932. Digits and the comma are compared as half-width single bytes
// after the half-width conversion, so full-width input is recognised too.

#include <array>
#include <string>
#include <string_view>

namespace logger {

enum class DerivationOutcome { notDerived, labelWithoutNumber, derived };

struct Derivation {
    std::string qth;
    std::string comment;
    DerivationOutcome outcome = DerivationOutcome::notDerived;
};

// The 47 prefecture labels in prefecture-number order (index 0 is prefecture 1): the white
// square, the two-digit number, the name in three full-width characters and a hyphen.
const std::array<std::string, 47>& prefectureLabels();

// The 60 roadside-station marks in search order: RS-d, rs-d, Rs-d for d = 0..9, then RSd,
// rsd, Rsd for d = 0..9. "rS" is deliberately not among them.
const std::array<std::string, 60>& roadsideCodeMarks();

// QTH, comment and outcome for the trimmed remarks and the trimmed QTH code (Code column).
// The comment never holds any of ! % $ ^ ~. A label without a usable number gives an empty
// QTH and `labelWithoutNumber`, so the caller can ask the operator to complete both fields.
Derivation deriveQthAndComment(std::string_view remarksAnsi, std::string_view qthCodeAnsi);

} // namespace logger
