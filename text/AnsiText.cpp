/*
 * Converts between UTF-16 and code page 932 by plain lookups in the tables that cp932Tables builds
 * once, and runs byte-level string operations that never split a double-byte character. charLength
 * is the single width rule that the counting, offset and lower-casing walks all step by. findNext
 * takes raw byte matches from findBytes or std::string_view::find and rejects any that begin on a
 * trail byte; find and both replaceAll forms build on it. The number readers parse the C library's
 * syntax by hand, so the user's locale never affects them.
 */
#include "text/AnsiText.h"

#include "text/Cp932Tables.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace text {

using detail::cp932Tables;

// Each UTF-16 unit yields at most two bytes, hence the reserve; a surrogate pair becomes a single
// '?', and a lone surrogate also becomes '?' because the encode table holds 0xFFFF for every
// surrogate.
std::string toAnsi(std::u16string_view wide)
{
    const auto& t = cp932Tables();
    std::string out;
    out.reserve(wide.size() * 2);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char16_t u = wide[i];
        if (isHighSurrogate(u) && i + 1 < wide.size() && isLowSurrogate(wide[i + 1])) {
            out.push_back('?');
            ++i;
            continue;
        }
        std::uint16_t code = t.encode[u];
        if (code == 0xFFFF)
            out.push_back('?');
        else if (code < 0x100)
            out.push_back(static_cast<char>(code));
        else {
            // A code of 0x100 or more is written lead byte first: 0x82A0 gives 0x82 then 0xA0.
            out.push_back(static_cast<char>(code >> 8));
            out.push_back(static_cast<char>(code & 0xFF));
        }
    }
    return out;
}

// Each byte yields at most one UTF-16 unit, so the output never exceeds the input length.
std::u16string fromAnsi(std::string_view ansi)
{
    const auto& t = cp932Tables();
    std::u16string out;
    out.reserve(ansi.size());
    for (std::size_t i = 0; i < ansi.size(); ++i) {
        auto b = static_cast<unsigned char>(ansi[i]);
        if (isLeadByte(b)) {
            // A lead byte in the last position has no trail byte and becomes U+FFFD.
            if (i + 1 < ansi.size()) {
                auto trail = static_cast<unsigned char>(ansi[i + 1]);
                // The pair indexes the table as one 16-bit value: lead 0x81 and trail 0x40 give
                // index 0x8140.
                char16_t u = t.dbcs[b << 8 | trail];
                if (u != 0xFFFF) {
                    out.push_back(u);
                    ++i;
                    continue;
                }
            }
            // An invalid pair costs only its lead byte, so a following ASCII byte survives.
            out.push_back(u'\uFFFD');
            continue;
        }
        // Byte 0 maps to U+0000, so embedded NULs pass through unchanged.
        char16_t u = t.single[b];
        out.push_back(u == 0xFFFF ? u'\uFFFD' : u);
    }
    return out;
}

std::u16string roundTrip(std::u16string_view wide) { return fromAnsi(toAnsi(wide)); }

bool isLeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

std::size_t charLength(std::string_view ansi, std::size_t pos)
{
    // pos must be below ansi.size(); a final lead byte counts as one byte, so loops stepping by
    // this never pass the end.
    return isLeadByte(static_cast<unsigned char>(ansi[pos])) && pos + 1 < ansi.size() ? 2 : 1;
}

std::size_t charCount(std::string_view ansi)
{
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < ansi.size(); pos += charLength(ansi, pos))
        ++count;
    return count;
}

std::size_t charOffset(std::string_view ansi, std::size_t from, std::size_t count)
{
    std::size_t pos = from;
    for (std::size_t k = 0; k < count && pos < ansi.size(); ++k)
        pos += charLength(ansi, pos);
    // Clamps to the text size when `from` already lay past the end.
    return pos < ansi.size() ? pos : ansi.size();
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string asciiLower(std::string_view ansi)
{
    std::string out(ansi);
    // Only the first byte of each character is lowered, so trail bytes are never touched.
    for (std::size_t pos = 0; pos < out.size(); pos += charLength(out, pos))
        out[pos] = asciiLower(out[pos]);
    return out;
}

char16_t foldCase(char16_t c)
{
    // These ranges lie exactly 0x20 below their lower-case forms: 'A' 0x41 becomes 0x61, and
    // 0x0391 becomes 0x03B1.
    if ((c >= u'A' && c <= u'Z') || (c >= 0x0391 && c <= 0x03A9) || (c >= 0x0410 && c <= 0x042F))
        return static_cast<char16_t>(c + 0x20);
    if (c == 0x0401) // Ё
        return 0x0451;
    // Roman numerals sit 0x10 apart: 0x2160 becomes 0x2170.
    if (c >= 0x2160 && c <= 0x216F) // Ⅰ..Ⅿ
        return static_cast<char16_t>(c + 0x10);
    if (c >= 0xFF21 && c <= 0xFF3A) // Ａ..Ｚ
        return static_cast<char16_t>(c + 0x20);
    return c;
}

std::string_view withoutTrailingCr(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

namespace {
// Byte offset of the first occurrence of `pattern` (at least two bytes) at or after `from`,
// on any byte, or npos. Sixteen places at a time are tested for the pattern's first and last
// byte, and only those that have both are compared in full.
std::size_t findBytes(std::string_view text, std::string_view pattern, std::size_t from)
{
#if defined(__SSE2__)
    const std::size_t n = text.size(), m = pattern.size();
    const char* s = text.data();
    const __m128i first = _mm_set1_epi8(pattern.front());
    const __m128i last = _mm_set1_epi8(pattern.back());
    std::size_t i = from;
    // The second load reads up to byte i + m - 1 + 15, so the block loop runs only while that
    // stays inside the text; any remaining places are left to std::string_view::find from i.
    for (; m <= n && i + m - 1 + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + m - 1));
        auto mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        while (mask) {
            // The lowest set bit is the earliest candidate, so the first match found is the
            // leftmost. With m == 2, memcmp compares zero bytes, since the first and last byte
            // already matched.
            const unsigned bit = static_cast<unsigned>(__builtin_ctz(mask));
            if (std::memcmp(s + i + bit + 1, pattern.data() + 1, m - 2) == 0)
                return i + bit;
            mask &= mask - 1;
        }
    }
    return text.find(pattern, i);
#else
    return text.find(pattern, from);
#endif
}
} // namespace

std::size_t findNext(std::string_view text, std::string_view pattern, std::size_t from)
{
    if (pattern.empty())
        return std::string_view::npos;
    std::size_t pos = from;
    while (pos < text.size()) {
        const std::size_t hit =
            pattern.size() == 1 ? text.find(pattern[0], pos) : findBytes(text, pattern, pos);
        if (hit == std::string_view::npos)
            return hit;
        // A byte outside the lead range always ends a character, and so does `pos`; the
        // lead-range bytes between there and the hit pair up, so the hit starts a character
        // when their count is even. Otherwise it is a second byte and the next one starts one.
        std::size_t run = hit;
        // With pos 0 and text 0x82 0x5C, searching for "\" hits at 1; run drops back to 0 across
        // the lead byte, the odd distance marks 0x5C as a trail byte, and the search resumes at 2.
        while (run > pos && isLeadByte(static_cast<unsigned char>(text[run - 1])))
            --run;
        if ((hit - run) % 2 == 0)
            return hit;
        pos = hit + 1;
    }
    return std::string_view::npos;
}

std::size_t find(std::string_view text, std::string_view pattern)
{
    std::size_t hit = findNext(text, pattern, 0);
    // Converts to 1-based: a hit at offset 0 returns 1, and 0 is kept for "not found".
    return hit == std::string_view::npos ? 0 : hit + 1;
}

std::string replaceAll(std::string_view text, std::string_view pattern,
                       std::string_view replacement)
{
    std::string out(text);
    std::vector<std::size_t> hits;
    replaceAll(out, pattern, replacement, hits);
    return out;
}

void replaceAll(std::string& text, std::string_view pattern, std::string_view replacement,
                std::vector<std::size_t>& hits)
{
    hits.clear();
    // All hits are collected against the unchanged text before any replacement, so the offsets in
    // `hits` refer to the original. Resuming after the whole match keeps hits apart: "aaa" with
    // pattern "aa" gives one hit, at 0.
    for (std::size_t pos = 0;;) {
        const std::size_t hit = findNext(text, pattern, pos);
        if (hit == std::string_view::npos)
            break;
        hits.push_back(hit);
        pos = hit + pattern.size();
    }
    if (hits.empty())
        return;
    std::string out;
    // This is at least the final size, because each replacement removes pattern.size() bytes.
    out.reserve(text.size() + hits.size() * replacement.size());
    std::size_t pos = 0;
    for (std::size_t hit : hits) {
        out.append(text, pos, hit - pos);
        out.append(replacement);
        pos = hit + pattern.size();
    }
    out.append(text, pos, std::string::npos);
    // Reached only when there was a hit, so text without a hit keeps its buffer unchanged.
    text = std::move(out);
}

std::string copy(std::string_view text, long long start, long long count)
{
    if (count <= 0)
        return {};
    if (start < 1)
        start = 1;
    // start is at least 1 here, so from never wraps. For "abcdef" with start 0 and count 3, from
    // is 0 and the result is "abc"; substr cuts a count that reaches past the end.
    auto from = static_cast<unsigned long long>(start - 1);
    if (from >= text.size())
        return {};
    return std::string(
        text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(count)));
}

std::string join(std::string_view a, std::string_view b)
{
    std::string out(a);
    out.append(b);
    return out;
}

std::string trim(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    // The comparison is unsigned, so bytes 0x80 and above, lead bytes included, are never trimmed.
    while (b < e && static_cast<unsigned char>(s[b]) <= 32)
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32)
        --e;
    return std::string(s.substr(b, e - b));
}

std::u16string trim(std::u16string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] <= 32)
        ++b;
    while (e > b && s[e - 1] <= 32)
        --e;
    return std::u16string(s.substr(b, e - b));
}

std::string trimRight(std::string_view s)
{
    std::size_t e = s.size();
    while (e > 0 && static_cast<unsigned char>(s[e - 1]) <= 32)
        --e;
    return std::string(s.substr(0, e));
}

namespace {
// Space plus tab, line feed, vertical tab, form feed and carriage return (0x09 to 0x0D), the "C"
// locale's white space.
bool isCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Skips leading white space and reads an optional sign, as strtod and strtol do; returns
// the position after them.
std::size_t skipBlanksAndSign(std::string_view s, bool& negative)
{
    std::size_t i = 0;
    while (i < s.size() && isCSpace(s[i]))
        ++i;
    negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    return i;
}
} // namespace

double readDouble(std::string_view s)
{
    bool negative = false;
    std::size_t i = skipBlanksAndSign(s, negative);
    // The longest prefix that forms digits [. digits] [e [sign] digits].
    std::size_t start = i, j = i;
    std::size_t digits = 0;
    while (j < s.size() && isDigit(s[j]))
        ++j, ++digits;
    if (j < s.size() && s[j] == '.') {
        std::size_t k = j + 1;
        std::size_t frac = 0;
        while (k < s.size() && isDigit(s[k]))
            ++k, ++frac;
        // A lone "." is not a number, while ".5" and "5." are both accepted.
        if (digits + frac > 0)
            j = k, digits += frac;
    }
    if (digits == 0)
        return 0.0;
    if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
        std::size_t k = j + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-'))
            ++k;
        // An exponent is taken only if a digit follows, so "1e" and "1e+" read as 1. Because of
        // this, any 'e' in `number` is followed by another character.
        if (k < s.size() && isDigit(s[k])) {
            while (k < s.size() && isDigit(s[k]))
                ++k;
            j = k;
        }
    }
    std::string number(s.substr(start, j - start));
    double value = 0.0;
    auto [ptr, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // strtod gives HUGE_VAL on overflow and 0 on underflow.
        bool huge = number.find_first_of("123456789") != std::string::npos
                    && (number.find_first_of("eE") == std::string::npos
                        || number[number.find_first_of("eE") + 1] != '-');
        value = huge ? HUGE_VAL : 0.0;
    } else if (ec != std::errc()) {
        value = 0.0;
    }
    (void)ptr;
    // The sign was consumed before parsing, so it is applied here: "-1e999" gives -HUGE_VAL.
    return negative ? -value : value;
}

long readLong(std::string_view s)
{
    bool negative = false;
    std::size_t i = skipBlanksAndSign(s, negative);
    // Magnitude limit: LONG_MAX, or one more for a negative number.
    const unsigned long long limit =
        static_cast<unsigned long long>(LONG_MAX) + (negative ? 1u : 0u);
    unsigned long long value = 0;
    for (; i < s.size() && isDigit(s[i]); ++i) {
        const unsigned digit = static_cast<unsigned>(s[i] - '0');
        // Checked before multiplying: twenty digits would wrap the 64-bit value.
        if (value > (limit - digit) / 10)
            return negative ? LONG_MIN : LONG_MAX;
        value = value * 10 + digit;
    }
    if (negative)
        return value == limit ? LONG_MIN : -static_cast<long>(value);
    return static_cast<long>(value);
}

} // namespace text
