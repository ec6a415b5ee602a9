#pragma once
// A logged contact as the reference list holds it, and the pure steps of applying one to the
// entry panel: the MHz-to-kHz conversion, the mode item to select, the remarks choice, the
// derived QTH and comment, and which fields then need the operator's attention.

#include "logger/QthDerivation.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace logger {

// The 14 fields of a logged contact, in answer and column order.
enum ContactField : std::size_t {
    fieldCall,
    fieldDate,
    fieldTime,
    fieldHis,
    fieldMy,
    fieldFreq,
    fieldMode,
    fieldCode,
    fieldGl,
    fieldQsl,
    fieldName,
    fieldQth,
    fieldRemarks1,
    fieldRemarks2,
};
inline constexpr std::size_t contactFieldCount = 14;

// One row of the reference list: the "No" caption (for example 1-入力) and the fields exactly
// as the logger answered them, untrimmed. Code page 932.
struct ReferenceRow {
    std::string caption;
    std::array<std::string, contactFieldCount> fields;

    bool operator==(const ReferenceRow&) const = default;
};

// The entry panel's remarks choice: radio_Rmk1, radio_Rmk2, radio_RmkNone.
enum class RemarksChoice { remarks1, remarks2, none };

// The frequency field text for a logged MHz text: read like strtod with "." (nothing readable
// is 0), times 1000 plus 0.00001, to one decimal whatever the locale: 14.07405 -> "14074.1",
// 7.0245 -> "7024.5", "" -> "0.0".
std::string khzTextFromLoggedMhz(std::string_view mhzAnsi);

// The index of the mode item to select: the first item equal to the whole mode text with
// letter case ignored (ASCII and full-width Latin letters), else 0 for the first item; -1
// only when `items` is empty.
int modeIndexFor(std::string_view modeAnsi, const std::vector<std::u16string>& items);

// Whether a comment asks the operator to look at QTH and comment although nothing was
// derived: it holds "RS", "rs" or "道の駅" anywhere, on character boundaries.
bool commentNeedsAttention(std::string_view commentAnsi);

// Whether QTH and comment both get the attention colour after applying, for the derivation's
// outcome and the comment text as it stands after the fields' own rules.
bool qthAndCommentNeedAttention(DerivationOutcome outcome, std::string_view commentAnsi);

// The trimmed remarks column that the choice names; empty for `none`.
std::string remarksFor(RemarksChoice choice, const ReferenceRow& row);

// The values that applying a row writes into the entry panel, all code page 932.
struct ContactEntry {
    std::string call;       // trimmed Call
    std::string loggedFreq; // trimmed Freq as logged (MHz), for the posting button's check
    std::string khzText;    // the frequency field text
    std::string loggedMode; // trimmed Mode
    Derivation derivation;  // QTH, comment and outcome from the chosen remarks and the Code
};

ContactEntry entryFromContact(const ReferenceRow& row, RemarksChoice choice);

} // namespace logger
