#pragma once
// Half-width conversion of code page 932 text, as Windows' LCMapStringA(LCMAP_HALFWIDTH) does
// it under a Japanese locale, from a table of our own so that it runs on every platform.
//
// What has a half-width form: the full-width ASCII forms U+FF01-FF5E (except ＼, which stays,
// as on Windows: in Japanese fonts the ASCII backslash is the yen sign), the ideographic
// space, katakana (a voiced or semi-voiced one becomes two characters: ガ -> ｶﾞ, パ -> ﾊﾟ,
// ヴ -> ｳﾞ), the prolonged-sound mark ー -> ｰ (0xB0), 。「」、・ ゛゜, the quotes ’ -> ' and
// ” -> " (‘ and “ have no half-width form and stay), and the signs ￠￡￢￣￤￥. Kanji,
// hiragana, the white square and everything else stay. The wave dash of code page 932
// (0x8160) is U+FF5E there, so it becomes "~".

#include <string>
#include <string_view>

namespace logger {

// The half-width form of one UTF-16 character as LCMapStringW(LCMAP_HALFWIDTH) gives it: one
// or two characters, or the character itself when it has none. ￥ gives U+00A5 and ￤ gives
// U+00A6 here; toHalfWidth turns those into code page 932 "\" and "|" as Windows' converter
// does when it writes them back.
std::u16string halfWidthOf(char16_t c);

// `ansi` with every character that has a half-width form replaced by it. The result is never
// longer in bytes: a form that would need more bytes than its character (ヾ -> ヽﾞ) is not
// taken, and the character stays; so does one whose form the code page cannot hold (￣ -> ¯)
// or holds only as the character itself (￠ -> ¢). Characters go through UTF-16 and back as
// on Windows, so a duplicate code (an NEC-selected IBM extension) comes out as the code page's
// preferred one. Bytes that are not valid code page 932 pass through unchanged.
std::string toHalfWidth(std::string_view ansi);

} // namespace logger
