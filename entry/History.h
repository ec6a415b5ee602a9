#pragma once
// The history lists of the four editable entry fields (call sign, frequency, QTH, comment):
// earlier values offered in each field's drop-down list. Values confirmed while the program
// runs go on top; values restored from the settings file take their sorted place (letter case
// ignored), as in a sorted drop-down list.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace entry {

// Most entries a list keeps after a history add.
inline constexpr std::size_t kHistoryLimit = 100;

// Adds a confirmed field value. The value is trimmed (codes <= 32) and passed through code
// page 932, so a character the code page cannot hold is stored as "?". An empty value, or one
// exactly equal to an entry (case and inner spaces count), leaves the list untouched, order
// included; otherwise the value goes on top and the list is cut to kHistoryLimit from the
// bottom. Returns whether the value was inserted.
bool historyAdd(std::vector<std::u16string>& list, std::u16string_view text);

// Inserts a restored entry where a sorted drop-down list would: before the first entry that
// sorts after it, comparing case-insensitively, so an entry equal to existing ones goes
// after them. Nothing is trimmed, refused or cut: duplicates and empty entries are kept.
void historyInsertSorted(std::vector<std::u16string>& list, std::u16string entry);

} // namespace entry
