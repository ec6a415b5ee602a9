/*
 * Checks the code-page text helpers. Conversion runs between UTF-16 and code-page bytes, with "?"
 * for characters the code page lacks and U+FFFD for bytes that do not decode. Search, replace,
 * copy, count, trim and lower-casing step over whole characters, so a trail byte is not matched as
 * an ASCII character. copy takes 1-based positions and clamps out-of-range starts and counts, and
 * the number readers are held to strtod and strtol in base 10.
 */
#include "text/AnsiText.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

using namespace text;

namespace {
std::string A(const char16_t* s) { return toAnsi(s); }
} // namespace

// Each pair must convert exactly both ways; several characters have a second byte equal to an
// ASCII character, the case the search tests rely on.
TEST(Cp932Conversion, KnownCharactersBothWays)
{
    struct Case {
        const char* name;
        std::u16string wide;
        std::string bytes;
    } cases[] = {
        {"ascii", u"JA1ABC/1", "JA1ABC/1"},
        {"katakana so has a 0x5C trail byte", u"ソ", "\x83\x5C"},
        {"hyou has a 0x7C trail byte", u"表", "\x95\x5C"},
        {"ideographic space", u"\u3000", "\x81\x40"},
        {"half-width katakana", u"ｱｰ", "\xB1\xB0"},
        {"backslash stays a backslash", u"\\", "\\"},
        {"white square", u"□", "\x81\xA0"},
        {"tilde", u"~", "~"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toAnsi(c.wide), c.bytes) << c.name;
        EXPECT_EQ(fromAnsi(c.bytes), c.wide) << c.name;
    }
}

// One "?" stands for a whole character, a surrogate pair included, and a lone surrogate also gives
// one.
TEST(Cp932Conversion, UnrepresentableBecomesQuestionMark)
{
    EXPECT_EQ(toAnsi(u"a\u0E01b"), "a?b");     // Thai: no form in the code page, no look-alike
    EXPECT_EQ(toAnsi(u"x\U0001F600y"), "x?y"); // one "?" for a surrogate pair
    EXPECT_EQ(toAnsi(std::u16string{char16_t(0xD800), u'z'}), "?z"); // lone surrogate
    EXPECT_EQ(roundTrip(u"한국"), u"??");
}

// Decoding takes the string's length, not a terminating NUL, so an embedded NUL survives; a bad
// trail byte turns only the lead byte into U+FFFD and keeps the space after it as its own
// character.
TEST(Cp932Conversion, InvalidBytesDecodeToReplacement)
{
    EXPECT_EQ(fromAnsi("\x81"), u"\uFFFD");                      // lead byte at the end
    EXPECT_EQ(fromAnsi(std::string("\x81\x20", 2)), u"\uFFFD "); // trail byte out of range
    EXPECT_EQ(fromAnsi(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
}

// find returns a 1-based byte position, or 0 when absent or for an empty pattern, and accepts
// matches only at character starts, so a pattern byte inside a double-byte character is skipped
// and a real match after it is found.
TEST(AnsiFind, CharacterBoundaries)
{
    struct Case {
        const char* name;
        std::string text, pattern;
        std::size_t expected;
    } cases[] = {
        {"first position is 1", "abc", "a", 1},
        {"absent is 0", "abc", "x", 0},
        {"empty pattern is 0", "abc", "", 0},
        {"backslash never found in so", A(u"ソ"), "\\", 0},
        {"bar never found as trail byte", "\x83\x7C", "|", 0},
        {"backslash after so is found", A(u"ソ\\"), "\\", 3},
        {"no match across two characters", A(u"ソソ"), "\x5C\x83", 0},
        {"double byte pattern", A(u"東京都-23"), A(u"京"), 3},
        {"later real match after a false one", A(u"ソ") + "\\", "\\", 3},
        {"byte position counts two per kanji", A(u"□10東京都-"), "10", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(find(c.text, c.pattern), c.expected) << c.name;
}

// Replacement runs left to right over non-overlapping matches and does not rescan inserted text:
// "aaa" with "aa" becomes "ba".
TEST(AnsiReplaceAll, LeftToRightWholeCharacters)
{
    struct Case {
        const char* name;
        std::string text, pattern, replacement, expected;
    } cases[] = {
        {"all occurrences", "a-b-c", "-", "+", "a+b+c"},
        {"non overlapping", "aaa", "aa", "b", "ba"},
        {"inserted text not searched again", "ab", "a", "aa", "aab"},
        {"three spaces one pass", "a   b", "  ", " ", "a  b"},
        {"no occurrence", "abc", "x", "y", "abc"},
        {"trail byte untouched", A(u"ソ\\"), "\\", "/", A(u"ソ/")},
        {"empty text", "", "a", "b", ""},
        {"removal", A(u"道の駅八王子"), A(u"道の駅"), "", A(u"八王子")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(replaceAll(c.text, c.pattern, c.replacement), c.expected) << c.name;
}

// Start is 1-based, and a start below 1 is read as 1 with the count unchanged, so (0, 2) gives
// "ab". A start past the end or a count of 0 or less gives "", and a count running past the end
// stops there, so (4, 99) gives "de".
TEST(AnsiCopy, ClampsLikeTheTable)
{
    struct Case {
        long long start, count;
        std::string expected;
    } cases[] = {
        {1, 3, "abc"}, {2, 2, "bc"}, {0, 2, "ab"}, {-5, 1, "a"},  {5, 1, "e"},
        {6, 1, ""},    {3, 0, ""},   {3, -1, ""},  {4, 99, "de"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(copy("abcde", c.start, c.count), c.expected) << c.start << "," << c.count;
    EXPECT_EQ(join("ab", "cd"), "abcd");
}

// Only codes up to space are trimmed, control bytes included, so full-width spaces stay in byte
// and UTF-16 strings alike; withoutTrailingCr removes just one final CR.
TEST(AnsiTrim, CodesUpToSpaceOnly)
{
    EXPECT_EQ(trim(std::string_view(" \t\r\nabc \x01")), "abc");
    EXPECT_EQ(trim(A(u"\u3000abc\u3000")), A(u"\u3000abc\u3000"));
    EXPECT_EQ(trim(std::u16string_view(u"  a b  ")), u"a b");
    EXPECT_EQ(trim(std::string_view("   ")), "");
    EXPECT_EQ(trimRight(std::string_view("  a  ")), "  a");
    EXPECT_EQ(withoutTrailingCr("a\r"), "a");
    EXPECT_EQ(withoutTrailingCr("a\r\r"), "a\r");
    EXPECT_EQ(withoutTrailingCr("\ra"), "\ra");
    EXPECT_EQ(withoutTrailingCr(""), "");
}

// A double-byte character counts once, and its trail byte is not lower-cased even when it equals
// an ASCII letter. charOffset steps whole characters from a byte offset and stops at the end, so a
// lone lead byte at the end is one character.
TEST(AnsiCharacters, CountAndLowerCaseWalkWholeCharacters)
{
    struct Case {
        const char* name;
        std::string text;
        std::size_t count;
        std::string lower;
        std::size_t afterOne, afterTwo; // byte offsets of the second and third characters
    } cases[] = {
        {"empty", "", 0, "", 0, 0},
        {"ascii", "JA1abc/M", 8, "ja1abc/m", 1, 2},
        {"kanji with a letter for its trail byte", A(u"クA"), 2, A(u"クa"), 2, 3},
        {"trail byte 0x5A", "\x83Z", 1, "\x83Z", 2, 2},
        {"half-width katakana is one byte", A(u"ｱB"), 2, A(u"ｱb"), 1, 2},
        {"lead byte at the end counts once", "A\x81", 2, "a\x81", 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(charCount(c.text), c.count);
        EXPECT_EQ(asciiLower(c.text), c.lower);
        EXPECT_EQ(charOffset(c.text, 0, 1), c.afterOne);
        EXPECT_EQ(charOffset(c.text, 0, 2), c.afterTwo);
        EXPECT_EQ(charOffset(c.text, c.afterOne, 1), c.afterTwo);
    }
}

// Folding lowers the cased letters the code page holds, Greek, Cyrillic, roman numerals and
// full-width Latin as well as ASCII, and leaves lower-case and uncased characters as they are.
TEST(FoldCase, CasedLettersOfTheCodePageOnly)
{
    struct Case {
        const char* name;
        char16_t upper, lower;
    } cases[] = {
        {"ascii", u'Q', u'q'},         {"greek", u'Σ', u'σ'},
        {"cyrillic", u'Ж', u'ж'},      {"cyrillic io", u'Ё', u'ё'},
        {"roman numeral", u'Ⅻ', u'ⅻ'}, {"full-width latin", u'Ｗ', u'ｗ'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(foldCase(c.upper), c.lower);
        EXPECT_EQ(foldCase(c.lower), c.lower);
    }
    for (char16_t same : {u'@', u'[', u'_', u'0', u'ア', u'ｱ', u'東', u'\u3000'})
        EXPECT_EQ(foldCase(same), same);
}

// readDouble skips leading white space and stops at the first character it cannot use, so "," ends
// a number and an exponent without digits is ignored. It gives 0 when no number starts and
// HUGE_VAL on overflow.
TEST(NumberReaders, StrtodInTheCLocale)
{
    struct Case {
        const char* text;
        double expected;
    } cases[] = {
        {"7001", 7001},     {" 7001", 7001},
        {"7001 kHz", 7001}, {"7,001", 7},
        {"7e3", 7000},      {"", 0},
        {"abc", 0},         {"-3.5", -3.5},
        {"+2.", 2},         {".5", 0.5},
        {".", 0},           {"1e", 1},
        {"1e+", 1},         {"14.07405", 14.07405},
        {"\t\n12", 12},     {"1e999", HUGE_VAL},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(readDouble(c.text), c.expected) << c.text;
}

// readLong wants its sign right before the digits, and saturates at LONG_MAX and LONG_MIN.
TEST(NumberReaders, StrtolBase10)
{
    struct Case {
        const char* text;
        long expected;
    } cases[] = {
        {"123", 123},
        {" -023", -23},
        {"12ab", 12},
        {"ab", 0},
        {"", 0},
        {"+7", 7},
        {"- 1", 0},
        {"99999999999999999999", LONG_MAX},
        {"-99999999999999999999", LONG_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readLong(c.text), c.expected) << c.text;

    // Around and far past the limits, against the C library itself.
    const std::string max = std::to_string(LONG_MAX);
    const std::string min = std::to_string(LONG_MIN);
    // These values are compared with std::strtol itself: the limits, a leading zero, and one past
    // each limit, made by turning the last digit into 8 or 9 since LONG_MAX ends in 7 and LONG_MIN
    // in 8. Far larger values with sign, white space and trailing text follow.
    const std::string overflows[] = {
        max,
        min,
        "0" + max,
        max.substr(0, max.size() - 1) + "8",
        "-" + max.substr(0, max.size() - 1) + "9",
        "18446744073709551621",
        "-18446744073709551621",
        "18446744073709551616",
        "36893488147419103237",
        "1" + std::string(40, '0') + "5",
        "-" + std::string(60, '9'),
        " +18446744073709551621x",
    };
    for (const std::string& text : overflows)
        EXPECT_EQ(readLong(text), std::strtol(text.c_str(), nullptr, 10)) << text;
}
