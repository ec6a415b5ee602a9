// The code page 932 tables of the Linux build (made from iconv on the build machine, see
// Cp932TableDump.cpp) against Windows' own conversion, so that a settings file or a logger
// answer reads and writes the same on both systems. Differences found here are printed.

#include "tests/wine/WineTestSupport.h"
#include "text/AnsiText.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr char16_t kNone = 0xFFFF;

struct LinuxTables {
    std::array<char16_t, 256> single{};
    std::array<char16_t, 65536> dbcs{};
    std::array<std::uint16_t, 65536> encode{};
};

std::unique_ptr<LinuxTables> loadLinuxTables()
{
    std::ifstream in(winetest::programFolder() + "cp932-linux.tables", std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    if (bytes.size() != 2 * (256 + 65536 + 65536))
        return nullptr;
    auto t = std::make_unique<LinuxTables>();
    std::size_t at = 0;
    auto next = [&] {
        unsigned u = bytes[at] | bytes[at + 1] << 8;
        at += 2;
        return u;
    };
    for (auto& u : t->single)
        u = static_cast<char16_t>(next());
    for (auto& u : t->dbcs)
        u = static_cast<char16_t>(next());
    for (auto& u : t->encode)
        u = static_cast<std::uint16_t>(next());
    return t;
}

// Windows' decoding of one character; kNone where it has none. A lone byte is read as
// programs read text (0xA0 and 0xFD-0xFF give private-use characters there, though the
// strict table refuses them); a pair strictly, since otherwise a pair that is no character
// reads as the default character.
char16_t windowsDecode(const std::string& bytes)
{
    wchar_t out[4] = {};
    DWORD flags = bytes.size() == 1 ? 0 : MB_ERR_INVALID_CHARS;
    int n = MultiByteToWideChar(932, flags, bytes.data(), static_cast<int>(bytes.size()), out, 4);
    return n == 1 ? static_cast<char16_t>(out[0]) : kNone;
}

// Windows' code for one unit in the tables' form; `flags` 0 includes best fit.
std::uint16_t windowsEncode(char16_t unit, DWORD flags)
{
    wchar_t in = static_cast<wchar_t>(unit);
    char out[4] = {};
    BOOL usedDefault = FALSE;
    int n = WideCharToMultiByte(932, flags, &in, 1, out, 4, nullptr, &usedDefault);
    if (usedDefault || n < 1 || n > 2)
        return 0xFFFF;
    auto b0 = static_cast<unsigned char>(out[0]);
    return n == 1 ? b0 : static_cast<std::uint16_t>(b0 << 8 | static_cast<unsigned char>(out[1]));
}

std::string hex(unsigned v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", v);
    return buf;
}

class Cp932LinuxTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(GetACP(), 932u);
        linux_ = loadLinuxTables();
        ASSERT_NE(linux_, nullptr) << "cp932-linux.tables missing beside the test";
    }
    std::unique_ptr<LinuxTables> linux_;
};

TEST_F(Cp932LinuxTables, DecodeAsWindowsDoes)
{
    std::vector<std::string> diffs;
    for (unsigned b = 1; b < 256; ++b) {
        if (text::isLeadByte(static_cast<unsigned char>(b)))
            continue;
        char16_t w = windowsDecode(std::string(1, static_cast<char>(b)));
        if (linux_->single[b] != w)
            diffs.push_back("byte " + hex(b) + ": linux " + hex(linux_->single[b]) + " windows "
                            + hex(w));
    }
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!text::isLeadByte(static_cast<unsigned char>(lead)))
            continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F)
                continue;
            std::string two = {static_cast<char>(lead), static_cast<char>(trail)};
            char16_t w = windowsDecode(two);
            unsigned code = lead << 8 | trail;
            if (linux_->dbcs[code] != w)
                diffs.push_back("code " + hex(code) + ": linux " + hex(linux_->dbcs[code])
                                + " windows " + hex(w));
        }
    }
    for (const auto& d : diffs)
        std::printf("%s\n", d.c_str());
    EXPECT_TRUE(diffs.empty());
}

// Where the two systems write a character differently; no such character ever comes from
// reading code page 932, so text read on one system is written the same on the other.
// - iconv also takes the JIS forms of five characters, which Windows writes as "?": an input
//   method on Linux may give them, and they keep their meaning in the code page.
// - Windows writes some characters outside the code page as a look-alike (best fit, "é" as
//   "e"); Linux writes "?". These are the units for which Windows' strict conversion
//   (WC_NO_BEST_FIT_CHARS) has no code either.
struct LinuxOnly {
    char16_t unit;
    std::uint16_t code;
};
constexpr LinuxOnly linuxOnly[] = {
    {0x2014, 0x815C}, // em dash as the horizontal bar
    {0x2016, 0x8161}, // double vertical line as the parallel sign
    {0x203E, 0x007E}, // overline as the tilde
    {0x2212, 0x817C}, // minus sign as the full-width hyphen-minus
    {0x301C, 0x8160}, // wave dash as the full-width tilde
};

TEST_F(Cp932LinuxTables, EncodeAsWindowsDoes)
{
    std::vector<std::string> diffs;
    int bestFit = 0;
    for (unsigned u = 1; u < 0x10000; ++u) {
        if (u >= 0xD800 && u <= 0xDFFF)
            continue;
        const std::uint16_t lin = linux_->encode[u];
        const std::uint16_t win = windowsEncode(static_cast<char16_t>(u), 0);
        if (lin == win)
            continue;
        if (lin == 0xFFFF
            && windowsEncode(static_cast<char16_t>(u), WC_NO_BEST_FIT_CHARS) == 0xFFFF) {
            ++bestFit;
            continue;
        }
        bool listed = win == 0xFFFF
                      && std::any_of(std::begin(linuxOnly), std::end(linuxOnly),
                                     [&](LinuxOnly l) { return l.unit == u && l.code == lin; });
        if (!listed)
            diffs.push_back("unit " + hex(u) + ": linux " + hex(lin) + " windows " + hex(win));
    }
    for (const auto& d : diffs)
        std::printf("%s\n", d.c_str());
    EXPECT_TRUE(diffs.empty());
    // Every listed difference is still one: a list entry that no longer differs goes.
    for (LinuxOnly l : linuxOnly) {
        EXPECT_EQ(linux_->encode[l.unit], l.code) << hex(l.unit);
        EXPECT_EQ(windowsEncode(l.unit, 0), 0xFFFF) << hex(l.unit);
    }
    EXPECT_GT(bestFit, 0);
}

// A text holding every character of the code page, and the bytes Windows maps beside its
// table, reads to the same UTF-16 on both systems and is written back to the same bytes.
TEST_F(Cp932LinuxTables, WholeCodePageTravelsUnchanged)
{
    int checked = 0;
    for (unsigned code = 1; code < 0x10000; ++code) {
        const char16_t unit = code < 0x100 ? linux_->single[code] : linux_->dbcs[code];
        if (unit == kNone)
            continue;
        ++checked;
        const std::uint16_t written = linux_->encode[unit];
        std::string bytes = code < 0x100 ? std::string(1, static_cast<char>(code))
                                         : std::string{static_cast<char>(code >> 8),
                                                       static_cast<char>(code & 0xFF)};
        ASSERT_EQ(windowsDecode(bytes), unit) << hex(code);
        // A duplicate code (an NEC-selected IBM extension) is written as the preferred one,
        // by both systems alike.
        ASSERT_EQ(windowsEncode(unit, WC_NO_BEST_FIT_CHARS), written) << hex(code);
    }
    EXPECT_GT(checked, 7000);
}

} // namespace
