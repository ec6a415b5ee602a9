// The project's own code against the Windows functions it stands in for or wraps, run under
// Wine as a Japanese system: the named-mutex guard, DPAPI and the code page 932 conversion.

#include "app/InstanceGuardName.h"
#include "app/PasswordVault.h"
#include "app/win32/DataProtection.h"
#include "app/win32/InstanceMutex.h"
#include "tests/wine/WineTestSupport.h"
#include "text/AnsiText.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace {

// Both the probe's path and the guarded path are quoted, so spaces survive. The tests read the
// probe's exit code: 1 when it sees the guard for the path, 0 when it does not.
std::string probe(const std::string& mode, const std::string& path)
{
    return "\"" + winetest::programFolder() + "marlwick-guard-probe.exe\" " + mode + " \"" + path
           + "\"";
}

TEST(InstanceMutex, SecondProcessSeesTheGuardOfTheSamePathOnly)
{
    // The process id in the path keeps the guard name apart from the one used by any other run of
    // the suite at the same time.
    std::string path = "C:\\Tools\\Marlwick-" + std::to_string(GetCurrentProcessId()) + ".exe";
    std::string name = app::instanceGuardName(path);
    // With no guard created yet, neither this process nor a separate probe may see one; this rules
    // out a guard left over from before.
    EXPECT_FALSE(app::win32::anotherInstanceRuns(name));
    EXPECT_EQ(winetest::runProgram(probe("check", path)), 0);

    // From here this process holds the guard, and the probe sees it from its own process, so the
    // check goes through the system-wide named object and not through state inside this program.
    app::win32::createGuard(name);
    EXPECT_EQ(winetest::runProgram(probe("check", path)), 1);
    // Another folder, and the same path in other letter case, are other guards.
    EXPECT_EQ(winetest::runProgram(probe("check", "D" + path.substr(1))), 0);
    std::string lower = path;
    // Index 3 is the T of Tools in C:\Tools\..., so only the letter case changes: C:\tools\...
    lower[3] = 't';
    EXPECT_EQ(winetest::runProgram(probe("check", lower)), 0);
    // Paths that differ only in "\", ":", "." and "_" share the guard.
    std::string mangled = path;
    // Index 2 is the backslash after C:, so C:_Tools\... must still map to the same guard name.
    mangled[2] = '_';
    EXPECT_EQ(winetest::runProgram(probe("check", mangled)), 1);
    app::win32::releaseGuard();
}

// In create mode the probe makes the guard and exits with 0; once it has exited, this process must
// find no guard for the path.
TEST(InstanceMutex, GuardEndsWithItsProcess)
{
    std::string path = "C:\\Other\\Marlwick-" + std::to_string(GetCurrentProcessId()) + ".exe";
    ASSERT_EQ(winetest::runProgram(probe("create", path)), 0);
    EXPECT_FALSE(app::win32::anotherInstanceRuns(app::instanceGuardName(path)));
}

TEST(DataProtection, RoundTripsAnyBytesAndRefusesDamage)
{
    struct Case {
        const char* name;
        std::string plain;
    } cases[] = {
        {"empty", ""},
        {"ascii", "secret-pass"},
        {"code page 932 with a zero byte", std::string("\x83\x70\x83\x58\0x", 6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string sealed = app::win32::protectForUser(c.plain);
        ASSERT_FALSE(sealed.empty());
        // An empty plain text is skipped here because find of an empty string matches at 0, never
        // npos.
        if (!c.plain.empty()) {
            EXPECT_EQ(sealed.find(c.plain), std::string::npos);
        }
        EXPECT_EQ(app::win32::unprotectForUser(sealed), c.plain);

        std::string damaged = sealed;
        // XOR with 0x55 changes the last byte for certain, so the sealed data is damaged;
        // unprotect must give no value rather than altered text.
        damaged[damaged.size() - 1] ^= 0x55;
        EXPECT_FALSE(app::win32::unprotectForUser(damaged).has_value());
    }
    // Input that was never sealed, empty or readable text alike, also gives no value.
    EXPECT_FALSE(app::win32::unprotectForUser("").has_value());
    EXPECT_FALSE(app::win32::unprotectForUser("plain text password").has_value());
}

TEST(SealedPassword, StoredFormOpensAndForeignValuesGiveNothing)
{
    const std::string sealed = app::sealPassword("pa55 word");
    EXPECT_TRUE(app::isSealedPassword(sealed));
    EXPECT_EQ(sealed.find("pa55"), std::string::npos);
    EXPECT_EQ(app::openPassword(sealed), "pa55 word");
    // An empty password seals to empty, and text without the sealed form comes back as it is.
    EXPECT_EQ(app::sealPassword(""), "");
    EXPECT_EQ(app::openPassword("legacy clear"), "legacy clear");
    // Sealed elsewhere (libsodium on Linux, another user): not this user's, so empty.
    EXPECT_EQ(app::openPassword("MWSEAL1:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"), "");
    // A sealed prefix followed by text that cannot be base64 gives empty, not the raw value.
    EXPECT_EQ(app::openPassword("MWSEAL1:not*base64"), "");
}

std::u16string windowsDecode(const std::string& bytes)
{
    // The first call, with a null buffer, returns the number of UTF-16 units needed; the second
    // fills a string of exactly that size.
    int n = MultiByteToWideChar(932, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(932, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
    // On Windows wchar_t is a 16-bit unit, so copying element by element keeps each unit
    // unchanged.
    return std::u16string(wide.begin(), wide.end());
}

std::string windowsEncode(const std::u16string& wide)
{
    // The cast relies on wchar_t and char16_t both being 16-bit units on Windows.
    auto* units = reinterpret_cast<const wchar_t*>(wide.data());
    int size = static_cast<int>(wide.size());
    int n = WideCharToMultiByte(932, 0, units, size, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(932, 0, units, size, bytes.data(), n, nullptr, nullptr);
    return bytes;
}

// With MB_ERR_INVALID_CHARS an invalid sequence makes the call return 0. A result of exactly 1
// means the bytes form one character that maps to one UTF-16 unit; two separate single-byte
// characters would give 2.
bool validCharacter(const std::string& bytes)
{
    wchar_t out[4];
    return MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(),
                               static_cast<int>(bytes.size()), out, 4)
           == 1;
}

TEST(Cp932, EveryCharacterDecodesAsWindowsDecodesIt)
{
    std::string all;
    // Byte 0 is left out, and a lead byte alone is an incomplete character, so only complete
    // single-byte characters join the combined string.
    for (int b = 1; b < 256; ++b) {
        std::string one(1, static_cast<char>(b));
        if (!text::isLeadByte(static_cast<unsigned char>(b)) && validCharacter(one))
            all += one;
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        // Lead bytes run 0x81 to 0xFC and trail bytes 0x40 to 0xFC; on a failure the pair prints
        // in hex with no separator, e.g. 8140.
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            std::string two = {static_cast<char>(lead), static_cast<char>(trail)};
            if (validCharacter(two)) {
                EXPECT_EQ(text::fromAnsi(two), windowsDecode(two)) << std::hex << lead << trail;
                all += two;
            }
        }
    }
    // Decoding the whole mixed run again checks that single bytes and pairs stay in step across
    // character boundaries, not only one by one.
    EXPECT_EQ(text::fromAnsi(all), windowsDecode(all));
}

TEST(Cp932, EveryUtf16UnitEncodesAsWindowsEncodesIt)
{
    std::u16string all;
    for (char32_t unit = 1; unit < 0x10000; ++unit) {
        // Lone surrogate units are not characters on their own, so they are not compared.
        if (unit >= 0xD800 && unit <= 0xDFFF)
            continue;
        std::u16string one(1, static_cast<char16_t>(unit));
        // ASSERT stops at the first mismatch, so one unit is reported instead of up to 65,000
        // failures.
        ASSERT_EQ(text::toAnsi(one), windowsEncode(one)) << std::hex << static_cast<unsigned>(unit);
        all += one;
    }
    EXPECT_EQ(text::toAnsi(all), windowsEncode(all));
    // Windows writes one "?" for a surrogate pair; Wine writes one per unit. Windows is the
    // target, so the pair must give one here.
    EXPECT_EQ(text::toAnsi(u"A\U0001F600\u3042"), "A?\x82\xa0");
}

} // namespace
