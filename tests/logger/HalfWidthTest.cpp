/*
 * Tests toHalfWidth, which rewrites code-page text so that full-width characters with a half-width
 * form take that form. Voiced and semi-voiced katakana become two half-width characters, and the
 * result is never longer than the input. Bytes that form no valid double-byte character pass
 * unchanged, and scanning continues after them. halfWidthOf does the same for a single UTF-16
 * character, but may keep a full-width base where toHalfWidth leaves the character alone.
 */
#include "logger/HalfWidth.h"

#include "text/AnsiText.h"

#include <gtest/gtest.h>

using logger::halfWidthOf;
using logger::toHalfWidth;

namespace {
std::string A(const char16_t* s) { return text::toAnsi(s); }
} // namespace

// In the invalid-trail case, the lead byte and the space stay as two bytes and the next valid pair
// is still converted. A duplicate code comes out as the preferred code of the same character.
TEST(HalfWidth, ConvertsWhatHasAHalfWidthForm)
{
    struct Case {
        const char* name;
        std::string input, expected;
    } cases[] = {
        {"latin letters and digits", A(u"ＡＢＣａｂｃ０１２９"), "ABCabc0129"},
        {"ascii signs", A(u"！＃＄％＆（）＊＋，－．／：；＜＝＞？＠［］＾＿｀｛｜｝～"),
         "!#$%&()*+,-./:;<=>?@[]^_`{|}~"},
        {"ideographic space", A(u"a\u3000b"), "a b"},
        {"plain katakana", A(u"アイウエオッャ"), A(u"ｱｲｳｴｵｯｬ")},
        {"prolonged sound mark is 0xB0", A(u"ー"), "\xB0"},
        {"voiced katakana split in two", A(u"ガジヅベヴ"), A(u"ｶﾞｼﾞﾂﾞﾍﾞｳﾞ")},
        {"semi-voiced katakana split in two", A(u"パピプペポ"), A(u"ﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ")},
        {"japanese punctuation", A(u"。「」、・゛゜"), A(u"｡｢｣､･ﾞﾟ")},
        {"right quotes become ascii", A(u"’”"), "'\""},
        {"left quotes stay", A(u"‘“"), A(u"‘“")},
        {"full-width yen becomes 0x5C", A(u"￥"), "\\"},
        {"full-width backslash stays", A(u"＼"), A(u"＼")},
        {"wave dash becomes tilde", "\x81\x60", "~"},
        {"broken bar becomes bar", "\xFA\x55", "|"},
        {"cent pound not macron stay", A(u"￠￡￢￣"), A(u"￠￡￢￣")},
        {"kanji hiragana and white square stay", A(u"東京都がぱ□"), A(u"東京都がぱ□")},
        {"katakana without half-width form stay", A(u"ヵヶヮヰヱヽ"), A(u"ヵヶヮヰヱヽ")},
        {"longer form is not taken", A(u"ヾ"), A(u"ヾ")},
        {"ascii and half-width katakana stay", A(u"JA1ABC ｱｲ-12"), A(u"JA1ABC ｱｲ-12")},
        {"duplicate code comes out as the preferred one", "\xED\x40", "\xFA\x5C"},
        {"lead byte at the end passes", "a\x81", "a\x81"},
        {"invalid trail byte passes", std::string("\x81\x20\x82\x60", 4), std::string("\x81 A", 3)},
        {"unassigned bytes pass", "\x80\xA0\xFD\xFE\xFF", "\x80\xA0\xFD\xFE\xFF"},
        {"nul byte passes", std::string("\x82\x60\0\x82\x61", 5), std::string("A\0B", 3)},
        {"empty", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toHalfWidth(c.input), c.expected) << c.name;
}

// Tries every lead byte the code page accepts with every trail byte from 0x40 to 0xFC, unassigned
// pairs included. It checks that one pass never grows the text and that a second pass changes
// nothing.
TEST(HalfWidth, NeverLongerAndIdempotentForEveryDoubleByteCharacter)
{
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!text::isLeadByte(static_cast<unsigned char>(lead)))
            continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            const std::string source{static_cast<char>(lead), static_cast<char>(trail)};
            const std::string once = toHalfWidth(source);
            ASSERT_LE(once.size(), source.size()) << std::hex << lead << trail;
            ASSERT_EQ(toHalfWidth(once), once) << std::hex << lead << trail;
        }
    }
}

// Unlike toHalfWidth, this can return a longer sequence with a full-width base. The yen sign maps
// to U+00A5 here, while toHalfWidth turns the code-page yen into byte 0x5C.
TEST(HalfWidth, WideFormsOfSingleCharacters)
{
    struct Case {
        const char* name;
        char16_t input;
        std::u16string expected;
    } cases[] = {
        {"full-width A", u'Ａ', u"A"},
        {"full-width tilde", u'～', u"~"},
        {"full-width backslash has none", u'＼', u"＼"},
        {"yen sign", u'￥', u"\u00A5"},
        {"voiced", u'ゴ', u"ｺﾞ"},
        {"semi-voiced", u'ポ', u"ﾎﾟ"},
        {"iteration mark keeps its full-width base", u'ヾ', u"ヽﾞ"},
        {"kanji", u'駅', u"駅"},
        {"hiragana", u'あ', u"あ"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(halfWidthOf(c.input), c.expected) << c.name;
}
