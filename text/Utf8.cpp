/*
 * Converts text between UTF-8 bytes and UTF-16 and checks whether bytes are well-formed UTF-8.
 * utf8SequenceLength is the one validator: fromUtf8 and isUtf8 call it at each position, so both
 * accept exactly the same sequences. fromUtf8 then decodes the bytes again without checks, since
 * validation has already passed. toUtf8 goes the other way, joining surrogate pairs into one code
 * point before encoding.
 */
#include "text/Utf8.h"

#include "text/AnsiText.h"

#include <cstdint>

namespace text {

std::size_t utf8SequenceLength(std::string_view s, std::size_t pos)
{
    if (pos >= s.size())
        return 0;
    const unsigned char c = static_cast<unsigned char>(s[pos]);
    if (c < 0x80)
        return 1;
    std::size_t need = 0;
    std::uint32_t cp = 0;
    std::uint32_t min = 0;
    // C0 and C1 are left out because they can only start overlong two-byte forms, and F5 and above
    // would pass U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF)
        need = 1, cp = c & 0x1F, min = 0x80;
    else if (c >= 0xE0 && c <= 0xEF)
        need = 2, cp = c & 0x0F, min = 0x800;
    else if (c >= 0xF0 && c <= 0xF4)
        need = 3, cp = c & 0x07, min = 0x10000;
    else
        return 0;
    // The lead and its continuations must fit in the bytes left. For example, E2 82 at pos 0 gives
    // need 2 and size 2, so it returns 0. Because pos < size was checked first, the subtraction
    // cannot wrap.
    if (need >= s.size() - pos)
        return 0;
    for (std::size_t k = 1; k <= need; ++k) {
        const unsigned char t = static_cast<unsigned char>(s[pos + k]);
        if ((t & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (t & 0x3F);
    }
    // Catches forms the lead-byte ranges let through. E0 80 80 decodes to 0, below min 0x800, and
    // F4 90 80 80 decodes to 0x110000.
    if (cp < min || cp > 0x10FFFF || isSurrogate(cp))
        return 0;
    return need + 1;
}

std::u16string fromUtf8(std::string_view s)
{
    std::u16string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t len = utf8SequenceLength(s, i);
        // Each bad byte becomes its own U+FFFD. The stray continuation bytes of a cut-off sequence
        // also return 0, so each of them yields one more U+FFFD.
        if (len == 0) {
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The masks match the lead-byte classes in utf8SequenceLength, which has already checked
        // every continuation byte.
        std::uint32_t cp = len == 1   ? c
                           : len == 2 ? (c & 0x1Fu)
                           : len == 3 ? (c & 0x0Fu)
                                      : (c & 0x07u);
        for (std::size_t k = 1; k < len; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3Fu);
        // For example, U+1F600 becomes 0xF600 after the subtraction, which gives D800+0x3D = D83D
        // and DC00+0x200 = DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

std::string toUtf8(std::u16string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::uint32_t cp = s[i];
        // Reverses the split. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (isHighSurrogate(cp) && i + 1 < s.size() && isLowSurrogate(s[i + 1])) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (isSurrogate(cp)) {
            cp = 0xFFFD;
        }
        // cp is at most 0x10FFFF here, so four bytes are always enough.
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

bool isUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        // ASCII runs, the bulk of a log, a byte at a time without the sequence check.
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t len = utf8SequenceLength(s, i);
        // An empty string returns true.
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

} // namespace text
