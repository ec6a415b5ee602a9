#pragma once
// Code page 932 ("ANSI") text: the one place that converts between the user interface's
// UTF-16 and the 8-bit text that pages, the settings file, the logger and the remarks use,
// and the byte-level operations the rules run on it.
//
// An `std::string` here always holds code page 932 bytes. Every operation walks whole
// characters: a lead byte (0x81-0x9F, 0xE0-0xFC) and the byte after it are one character, so
// a trail byte such as 0x5C ('\') or 0x7C ('|') never matches on its own.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// UTF-16 to code page 932. A character the code page cannot hold becomes "?" (one per
// character, a surrogate pair included), as the Windows converter does.
std::string toAnsi(std::u16string_view wide);

// Code page 932 to UTF-16. A byte sequence that is not valid code page 932 decodes to
// U+FFFD; this never throws.
std::u16string fromAnsi(std::string_view ansi);

// toAnsi then fromAnsi: what survives a trip through the code page.
std::u16string roundTrip(std::u16string_view wide);

// UTF-16 surrogate halves: a high one followed by a low one is one character past U+FFFF.
constexpr bool isHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
constexpr bool isLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
constexpr bool isSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDFFF; }

bool isLeadByte(unsigned char byte);

// Byte length of the character that starts at `pos` (1 or 2; 1 for a lead byte at the end).
std::size_t charLength(std::string_view ansi, std::size_t pos);

// Number of characters: a double-byte character counts once, as does a lead byte at the end.
std::size_t charCount(std::string_view ansi);

// Byte offset `count` characters after byte `from` (which must start a character); the size
// of the text when that lies past its end.
std::size_t charOffset(std::string_view ansi, std::size_t from, std::size_t count);

// A to Z made lower case; every other byte as it is. The text form walks whole characters,
// so a trail byte that looks like a letter (the "N" in "ク") is never changed.
char asciiLower(char c);
std::string asciiLower(std::string_view ansi);

// The one rule wherever letter case is ignored (a sorted history list, the search among the
// mode items): upper case becomes lower case for the cased letters the code page holds
// (ASCII, Greek, Cyrillic, Roman numerals and full-width Latin); everything else stays.
char16_t foldCase(char16_t c);

// `line` without the one carriage return that may end it (a CR LF line read up to its LF).
std::string_view withoutTrailingCr(std::string_view line);

// 1-based byte position of the first occurrence of `pattern` that starts on a character
// boundary; 0 when there is none or the pattern is empty.
std::size_t find(std::string_view text, std::string_view pattern);

// 0-based byte offset of the first occurrence at or after `from` (which must start a
// character) that starts on a character boundary; npos when there is none or the pattern is
// empty.
std::size_t findNext(std::string_view text, std::string_view pattern, std::size_t from);

// Every occurrence replaced, scanning left to right on character boundaries; the scan
// resumes behind each replaced occurrence, so occurrences never overlap and inserted text is
// never searched again.
std::string replaceAll(std::string_view text, std::string_view pattern,
                       std::string_view replacement);
// The same in place; `hits` receives the byte offsets, in the text as it was, of the
// occurrences replaced (none: the text is left as it is).
void replaceAll(std::string& text, std::string_view pattern, std::string_view replacement,
                std::vector<std::size_t>& hits);

// `count` bytes from 1-based `start`; empty when count <= 0 or start lies beyond the end;
// a start below 1 counts as 1; count is cut at the end of the text.
std::string copy(std::string_view text, long long start, long long count);

std::string join(std::string_view a, std::string_view b);

// Characters of code 32 or below removed at both ends; a full-width space stays.
std::string trim(std::string_view ansi);
std::u16string trim(std::u16string_view wide);
std::string trimRight(std::string_view ansi);

// Number readers with the C library's rules in the "C" locale, whatever the user's locale.
// readDouble: like strtod (leading white space, sign, digits, ".", fraction, exponent; stops
// at the first character that does not fit; nothing readable gives 0).
double readDouble(std::string_view ansi);
// readLong: like strtol with base 10 (leading white space, sign, digits; no digits give 0;
// saturates like strtol on overflow).
long readLong(std::string_view ansi);

} // namespace text
