#include "app/SettingsPath.h"

#include <gtest/gtest.h>

#include <string>

TEST(SettingsPath, BesideTheProgram)
{
    struct Case {
        const char* name;
        const char8_t* program;
        const char8_t* expected;
    } cases[] = {
        {"Windows name", u8"/T/M.exe", u8"/T/M.ini"},
        {"upper-case extension", u8"/Tools/Marlwick.EXE", u8"/Tools/Marlwick.ini"},
        {"no extension gets one", u8"/opt/x/marlwick", u8"/opt/x/marlwick.ini"},
        {"dot in a folder name", u8"/opt/a.b/marlwick", u8"/opt/a.b/marlwick.ini"},
        {"leading dot is part of the name", u8"/opt/x/.marlwick", u8"/opt/x/.marlwick.ini"},
        {"relative path", u8"marlwick", u8"marlwick.ini"},
        {"Japanese names", u8"/ツール/マーク.exe", u8"/ツール/マーク.ini"},
    };
    for (const auto& c : cases) {
        const std::u8string got = app::settingsPathFor(c.program).generic_u8string();
        EXPECT_TRUE(got == c.expected)
            << c.name << ": got " << std::string(got.begin(), got.end());
    }
}
