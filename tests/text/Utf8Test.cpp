/*
 * Checks the UTF-8 helpers against a table: each case's bytes are tested for validity and decoded
 * to UTF-16, where every byte of a bad sequence becomes one U+FFFD; valid cases must also encode
 * back to the same bytes.
 */
#include "text/Utf8.h"

#include <gtest/gtest.h>

TEST(Utf8, ValidityAndDecoding)
{
    struct Case {
        const char* name;
        std::string bytes;
        bool valid;
        std::u16string wide;
    } cases[] = {
        {"ASCII", "JA1ABC", true, u"JA1ABC"},
        {"Japanese", "\xE5\xA4\xAA\xE9\x83\x8E", true, u"太郎"},
        {"outside the BMP", "\xF0\x9F\x93\xBB", true, u"\U0001F4FB"},
        {"code page 932", "\x91\xBE\x98\x59", false, u"\uFFFD\uFFFD\uFFFDY"},
        {"cut sequence", "a\xE5\xA4", false, u"a\uFFFD\uFFFD"},
        {"overlong slash", "\xC0\xAF", false, u"\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", false, u"\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"empty", "", true, u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::isUtf8(c.bytes), c.valid) << c.name;
        EXPECT_EQ(text::fromUtf8(c.bytes), c.wide) << c.name;
        // Only valid input round-trips, since replaced bytes cannot be restored.
        if (c.valid) {
            EXPECT_EQ(text::toUtf8(c.wide), c.bytes) << c.name;
        }
    }
    // Encoding replaces an unpaired surrogate with U+FFFD's three bytes.
    EXPECT_EQ(text::toUtf8(u"a\xD800"), "a\xEF\xBF\xBD"); // a lone surrogate
}
