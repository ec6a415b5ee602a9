#include "logger/HalfWidth.h"

#include "text/AnsiText.h"

#include <array>
#include <cstdint>
#include <memory>

namespace logger {
namespace {

constexpr char16_t voicedMark = 0xFF9E;     // ﾞ
constexpr char16_t semiVoicedMark = 0xFF9F; // ﾟ

// Half-width forms of the katakana block U+30A1-U+30FE, indexed from U+30A1. A plain entry is
// the half-width character; 0 means no half-width form. A voiced or semi-voiced katakana is
// written as its base's form followed by the mark, see katakanaForm().
constexpr char16_t katakanaBase[] = {
    0xFF67, 0xFF71, 0xFF68, 0xFF72, 0xFF69, 0xFF73, 0xFF6A, 0xFF74, // ァアィイゥウェエ
    0xFF6B, 0xFF75, 0xFF76, 0xFF76, 0xFF77, 0xFF77, 0xFF78, 0xFF78, // ォオカガキギクグ
    0xFF79, 0xFF79, 0xFF7A, 0xFF7A, 0xFF7B, 0xFF7B, 0xFF7C, 0xFF7C, // ケゲコゴサザシジ
    0xFF7D, 0xFF7D, 0xFF7E, 0xFF7E, 0xFF7F, 0xFF7F, 0xFF80, 0xFF80, // スズセゼソゾタダ
    0xFF81, 0xFF81, 0xFF6F, 0xFF82, 0xFF82, 0xFF83, 0xFF83, 0xFF84, // チヂッツヅテデト
    0xFF84, 0xFF85, 0xFF86, 0xFF87, 0xFF88, 0xFF89, 0xFF8A, 0xFF8A, // ドナニヌネノハバ
    0xFF8A, 0xFF8B, 0xFF8B, 0xFF8B, 0xFF8C, 0xFF8C, 0xFF8C, 0xFF8D, // パヒビピフブプヘ
    0xFF8D, 0xFF8D, 0xFF8E, 0xFF8E, 0xFF8E, 0xFF8F, 0xFF90, 0xFF91, // ベペホボポマミム
    0xFF92, 0xFF93, 0xFF6C, 0xFF94, 0xFF6D, 0xFF95, 0xFF6E, 0xFF96, // メモャヤュユョヨ
    0xFF97, 0xFF98, 0xFF99, 0xFF9A, 0xFF9B, 0,      0xFF9C, 0,      // ラリルレロヮワヰ
    0,      0xFF66, 0xFF9D, 0xFF73, 0,      0,      0xFF9C, 0,      // ヱヲンヴヵヶヷヸ
    0,      0xFF66, 0xFF65, 0xFF70, 0,      0,                      // ヹヺ・ーヽヾ
};

// The mark that follows the base form, or 0 for a plain katakana.
char16_t katakanaMark(char16_t c)
{
    // A table, one group of characters per line.
    // clang-format off
    switch (c) {
    case u'ガ': case u'ギ': case u'グ': case u'ゲ': case u'ゴ':
    case u'ザ': case u'ジ': case u'ズ': case u'ゼ': case u'ゾ':
    case u'ダ': case u'ヂ': case u'ヅ': case u'デ': case u'ド':
    case u'バ': case u'ビ': case u'ブ': case u'ベ': case u'ボ':
    case u'ヴ': case u'ヷ': case u'ヺ':
        return voicedMark;
    case u'パ': case u'ピ': case u'プ': case u'ペ': case u'ポ':
        return semiVoicedMark;
    default:
        return 0;
    }
    // clang-format on
}

std::u16string katakanaForm(char16_t c)
{
    // These have no half-width base: the full-width one stays and the mark is split off.
    if (c == u'ヸ')
        return {u'ヰ', voicedMark};
    if (c == u'ヹ')
        return {u'ヱ', voicedMark};
    if (c == u'ヾ')
        return {u'ヽ', voicedMark};
    char16_t base = katakanaBase[c - 0x30A1];
    if (base == 0)
        return {c};
    char16_t mark = katakanaMark(c);
    if (mark == 0)
        return {base};
    return {base, mark};
}

// Code page 932 bytes of `wide` as Windows' converter writes them, best fit included for the
// two signs the half-width conversion produces that the code page has no own code for.
// Empty when a character cannot be written.
std::string encode(std::u16string_view wide)
{
    std::string out;
    for (char16_t c : wide) {
        if (c == 0x00A5) { // yen sign: the code page's 0x5C is shown as one
            out.push_back('\\');
            continue;
        }
        if (c == 0x00A6) { // broken bar
            out.push_back('|');
            continue;
        }
        std::string bytes = text::toAnsi(std::u16string_view(&c, 1));
        if (bytes == "?" && c != u'?')
            return {};
        out += bytes;
    }
    return out;
}

// What one two-byte character becomes: `length` bytes of `bytes`, or length 0 when it stays.
struct Replacement {
    std::uint8_t length = 0;
    std::array<char, 2> bytes{};
};

using ReplacementTable = std::array<Replacement, 0x10000>;

std::unique_ptr<ReplacementTable> buildTable()
{
    auto table = std::make_unique<ReplacementTable>();
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!text::isLeadByte(static_cast<unsigned char>(lead)))
            continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            const char source[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            std::u16string wide = text::fromAnsi(std::string_view(source, 2));
            if (wide.size() != 1 || wide[0] == u'\uFFFD')
                continue;
            std::string result = encode(halfWidthOf(wide[0]));
            // Never longer: the text is converted in place on Windows.
            if (result.empty() || result.size() > 2 || result == std::string_view(source, 2))
                continue;
            auto& r = (*table)[lead << 8 | trail];
            r.length = static_cast<std::uint8_t>(result.size());
            r.bytes[0] = result[0];
            r.bytes[1] = result.size() > 1 ? result[1] : '\0';
        }
    }
    return table;
}

const ReplacementTable& replacements()
{
    static const std::unique_ptr<ReplacementTable> table = buildTable();
    return *table;
}

} // namespace

std::u16string halfWidthOf(char16_t c)
{
    if (c >= 0xFF01 && c <= 0xFF5E && c != 0xFF3C) // full-width ASCII forms, not ＼
        return {static_cast<char16_t>(c - 0xFF01 + 0x21)};
    if (c >= 0x30A1 && c <= 0x30FE)
        return katakanaForm(c);
    // A table, one group of characters per line.
    // clang-format off
    switch (c) {
    case 0x3000: return u" ";            // ideographic space
    case 0x3001: return u"\uFF64";       // 、
    case 0x3002: return u"\uFF61";       // 。
    case 0x300C: return u"\uFF62";       // 「
    case 0x300D: return u"\uFF63";       // 」
    case 0x3099: case 0x309B: return {voicedMark};     // ゛
    case 0x309A: case 0x309C: return {semiVoicedMark}; // ゜
    case 0x2019: return u"'";            // ’ (‘ has no half-width form)
    case 0x201D: return u"\"";           // ” (“ has no half-width form)
    case 0xFFE0: return u"\u00A2";       // ￠
    case 0xFFE1: return u"\u00A3";       // ￡
    case 0xFFE2: return u"\u00AC";       // ￢
    case 0xFFE3: return u"\u00AF";       // ￣
    case 0xFFE4: return u"\u00A6";       // ￤
    case 0xFFE5: return u"\u00A5";       // ￥
    case 0xFFE6: return u"\u20A9";       // ￦
    default: return {c};
    }
    // clang-format on
}

std::string toHalfWidth(std::string_view ansi)
{
    const ReplacementTable& table = replacements();
    std::string out;
    out.reserve(ansi.size());
    for (std::size_t i = 0; i < ansi.size();) {
        std::size_t len = text::charLength(ansi, i);
        if (len == 2) {
            const auto lead = static_cast<unsigned char>(ansi[i]);
            const auto trail = static_cast<unsigned char>(ansi[i + 1]);
            const Replacement& r = table[lead << 8 | trail];
            if (r.length > 0) {
                out.append(r.bytes.data(), r.length);
                i += 2;
                continue;
            }
        }
        out.append(ansi.substr(i, len));
        i += len;
    }
    return out;
}

} // namespace logger
