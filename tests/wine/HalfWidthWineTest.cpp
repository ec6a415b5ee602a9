// The half-width table against LCMapStringA(LCMAP_HALFWIDTH) as a Japanese system
// runs it: the user's default locale, the whole text with its terminating zero, into a
// zero-filled buffer of the same size.

#include "logger/HalfWidth.h"
#include "text/AnsiText.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

namespace {

std::string lcmapHalfWidth(const std::string& ansi)
{
    std::string source = ansi;
    source += '\0';
    std::string target(source.size(), '\0');
    int n = LCMapStringA(GetUserDefaultLCID(), LCMAP_HALFWIDTH, source.data(),
                         static_cast<int>(source.size()), target.data(),
                         static_cast<int>(target.size()));
    if (n <= 0)
        return "<failed>";
    return std::string(target.c_str());
}

bool validCharacter(const std::string& bytes)
{
    wchar_t out[4];
    return MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(),
                               static_cast<int>(bytes.size()), out, 4)
           == 1;
}

std::string hex(const std::string& bytes)
{
    std::string out;
    char buf[4];
    for (unsigned char b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        out += buf;
    }
    return out;
}

// Where Wine's LCMapStringA is not what the program must do on Windows: the character stays.
// - ゞ: its form ゝﾞ needs more bytes than the character, so LCMapStringA fails for the
//   same-size buffer (on Windows too) and the zero-filled buffer would empty the whole text.
//   Keeping the character mends that loss of data.
// - ‘ and “: Wine maps them to ' and "; Windows' width table pairs ' only with ’ and " only
//   with ” (the reverse of LCMAP_FULLWIDTH on a Japanese system), so they stay.
// - ○ ■ → ← ↑ ↓ ─: their half-width forms (U+FFE8-FFEE) are not in code page 932. Wine
//   writes "?"; Windows' converter maps them back to the character by best fit, and either
//   way a remark must not lose characters to "?".
const std::set<std::string> keptAlthoughWineMaps = {
    "\x81\x53", "\x81\x65", "\x81\x67", "\x81\x9b", "\x81\xa1",
    "\x81\xa8", "\x81\xa9", "\x81\xaa", "\x81\xab", "\x84\xa0",
};

TEST(HalfWidth, RunsUnderAJapaneseLocale)
{
    ASSERT_EQ(GetUserDefaultLCID(), 0x0411u);
    ASSERT_EQ(GetACP(), 932u);
}

TEST(HalfWidth, EveryCharacterMapsAsLcmapStringDoes)
{
    std::vector<std::string> characters;
    for (int b = 1; b < 256; ++b) {
        std::string one(1, static_cast<char>(b));
        if (!text::isLeadByte(static_cast<unsigned char>(b)) && validCharacter(one))
            characters.push_back(one);
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead)
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            std::string two = {static_cast<char>(lead), static_cast<char>(trail)};
            if (validCharacter(two))
                characters.push_back(two);
        }
    ASSERT_GT(characters.size(), 7000u);

    std::string all, allExpected;
    int mismatches = 0;
    for (const auto& character : characters) {
        std::string expected =
            keptAlthoughWineMaps.count(character) ? character : lcmapHalfWidth(character);
        std::string actual = logger::toHalfWidth(character);
        if (actual != expected && ++mismatches <= 40)
            ADD_FAILURE() << "character " << hex(character) << ": table " << hex(actual)
                          << ", expected " << hex(expected);
        all += character;
        allExpected += expected;
    }
    EXPECT_EQ(mismatches, 0);
    // The whole text at once, as the derivation calls it; compared quietly.
    EXPECT_TRUE(logger::toHalfWidth(all) == allExpected);
}

} // namespace
