#pragma once
// The simulated logger's log and the answers it builds from it, in the line format that
// Marlwick reads from Hamlog: code page 932 text, CR LF lines, 14 contact fields one per
// line (Call, Date, Time, His, My, Freq, Mode, Code, GL, QSL, Name, QTH, Remarks1, Remarks2).
//
// Log file: code page 932, one contact per line (CR LF or LF), its 14 fields separated by
// tabs; missing fields are empty, extra ones are dropped. Empty lines and lines starting with
// "#" are skipped. Contacts are numbered from 1 in file order; the newest is the last.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace simlogger {

inline constexpr std::size_t kFieldCount = 14;

struct Contact {
    std::array<std::string, kFieldCount> fields;
};

std::vector<Contact> parseLog(std::string_view content);

// An answer with the fields starting at line 1 after `header`, or at line 0 without a header
// (the layout of old versions), lines joined by CR LF, no line end after the last.
std::string contactAnswer(const Contact& contact, std::string_view header, bool fieldsAtLineZero);

// The count answer: six characters, then the number right-aligned in five ("COUNT=  123").
std::string countAnswer(long count);

// The answer padded (with "x" on its last line) or cut to exactly `size` bytes.
std::string fitToSize(std::string answer, std::size_t size);

} // namespace simlogger
