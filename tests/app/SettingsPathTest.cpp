#include "app/SettingsPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace fs = std::filesystem;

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

TEST(SettingsPath, UserConfigurationFolder)
{
#ifdef _WIN32
    const std::string top = "C:"; // an absolute path needs its drive there
#else
    const std::string top;
#endif
    const std::string cfg = top + "/cfg";
    const std::string home = top + "/home/op";
    struct Case {
        const char* name;
        const char* xdgConfigHome;
        const char* home;
        std::string expected;
    } cases[] = {
        {"configuration home set", cfg.c_str(), home.c_str(), cfg + "/marlwick/marlwick.ini"},
        {"unset: under the home folder", nullptr, home.c_str(), home + "/.config/marlwick/marlwick.ini"},
        {"empty counts as unset", "", home.c_str(), home + "/.config/marlwick/marlwick.ini"},
        {"relative is ignored", "cfg", home.c_str(), home + "/.config/marlwick/marlwick.ini"},
        {"no home either", nullptr, nullptr, ""},
        {"relative home", "", "op", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::userSettingsPath(c.xdgConfigHome, c.home).generic_string(), c.expected) << c.name;
}

namespace {

class SettingsPlace : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("marlwick-place-" + std::to_string(std::random_device{}()));
        fs::create_directories(root / "program");
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::permissions(root / "program", fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
    }
    fs::path root;
};

} // namespace

TEST_F(SettingsPlace, BesideTheProgramUnlessItsFolderCannotBeWritten)
{
    const fs::path program = root / "program" / "marlwick";
    const fs::path beside = root / "program" / "marlwick.ini";
    const fs::path user = root / "config" / "marlwick" / "marlwick.ini";
    struct Case {
        const char* name;
        bool writable;
        bool fileThere;
        fs::path expected;
    } cases[] = {
        {"portable copy", true, false, beside},
        {"portable copy with its file", true, true, beside},
        {"installed program", false, false, user},
        {"file already beside a read-only program", false, true, beside},
    };
    for (const auto& c : cases) {
        std::error_code ec;
        fs::remove(beside, ec);
        if (c.fileThere)
            std::ofstream(beside) << "[Main]\r\n";
        EXPECT_EQ(app::chooseSettingsPath(program, user, c.writable), c.expected) << c.name;
        EXPECT_EQ(app::chooseSettingsPath(program, fs::path(), c.writable), beside) << c.name;
    }
}

TEST_F(SettingsPlace, WritableFolderProbe)
{
    EXPECT_TRUE(app::folderWritable(root / "program"));
    EXPECT_FALSE(app::folderWritable(root / "missing"));
    // A folder whose path runs through a file cannot hold anything, whoever asks.
    std::ofstream(root / "plain") << "x";
    EXPECT_FALSE(app::folderWritable(root / "plain"));
    EXPECT_EQ(app::chooseSettingsPath(root / "plain" / "marlwick", root / "u.ini"), root / "u.ini");
    EXPECT_EQ(app::chooseSettingsPath(root / "program" / "marlwick", root / "u.ini"),
              root / "program" / "marlwick.ini");
#ifndef _WIN32
    // Read-only by its mode: only root, whom modes do not stop, may still write there.
    fs::permissions(root / "program", fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    EXPECT_EQ(app::folderWritable(root / "program"), ::geteuid() == 0);
#endif
}

TEST_F(SettingsPlace, UserFolderIsMadeForTheFirstSave)
{
    const fs::path file = root / "config" / "marlwick" / "marlwick.ini";
    ASSERT_TRUE(app::makeSettingsFolder(file));
    EXPECT_TRUE(fs::is_directory(file.parent_path()));
#ifndef _WIN32
    EXPECT_EQ(fs::status(file.parent_path()).permissions(), fs::perms::owner_all);
#endif
    EXPECT_TRUE(app::makeSettingsFolder(file)) << "an existing folder is fine";
    std::ofstream(root / "blocked") << "x";
    EXPECT_FALSE(app::makeSettingsFolder(root / "blocked" / "marlwick" / "marlwick.ini"));
}
