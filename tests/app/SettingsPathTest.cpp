/*
 * Tests how the program finds its settings file: the path beside the executable, the per-user path
 * from the configuration-home variable or the home folder, and the choice between them from
 * packaging, folder writability and whatever already stands beside the program. Also covered are
 * the browser profile folder that follows that choice, the writability probe and the making and
 * checking of a private folder. A fixture gives each test a fresh temporary root with a program
 * folder and restores write permission before removing it. Because root is not stopped by file
 * modes, some expectations differ for root, and one helper asks the question from a process that
 * file modes do stop.
 */
#include "app/SettingsPath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#ifndef _WIN32
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

// settingsPathFor replaces any extension with .ini or adds one when there is none; a leading dot
// belongs to the name, so ".marlwick" gives ".marlwick.ini".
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
        // Compared as UTF-8 so Japanese paths match exactly, whatever the locale's narrow
        // encoding.
        const std::u8string got = app::settingsPathFor(c.program).generic_u8string();
        // The UTF-8 bytes are copied into a std::string only to print them, since the stream does
        // not take char8_t strings.
        EXPECT_TRUE(got == c.expected) << c.name << ": got " << std::string(got.begin(), got.end());
    }
}

// The configuration home is used only when set, non-empty and absolute; otherwise the path goes
// under home/.config, and without an absolute home the result is an empty path.
TEST(SettingsPath, UserConfigurationFolder)
{
#ifdef _WIN32
    const std::string top = "C:"; // an absolute path needs its drive there
#else
    // Empty on other systems, where a leading slash already makes the path absolute.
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
        {"unset: under the home folder", nullptr, home.c_str(),
         home + "/.config/marlwick/marlwick.ini"},
        {"empty counts as unset", "", home.c_str(), home + "/.config/marlwick/marlwick.ini"},
        {"relative is ignored", "cfg", home.c_str(), home + "/.config/marlwick/marlwick.ini"},
        {"no home either", nullptr, nullptr, ""},
        {"relative home", "", "op", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::userSettingsPath(c.xdgConfigHome, c.home).generic_string(), c.expected)
            << c.name;
}

namespace {

// Each test gets its own temporary root holding an empty program folder.
class SettingsPlace : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A random suffix keeps runs and parallel tests out of each other's folders.
        root = fs::temp_directory_path()
               / ("marlwick-place-" + std::to_string(std::random_device{}()));
        fs::create_directories(root / "program");
    }
    void TearDown() override
    {
        std::error_code ec;
        // Tests make the program folder read-only; owner rights are added back first so remove_all
        // can delete its entries, and error codes keep teardown from throwing.
        fs::permissions(root / "program", fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
    }
    // On Windows the test treats itself as never root, so root-only expectations fall back to the
    // ordinary ones.
    static bool isRoot()
    {
#ifdef _WIN32
        return false;
#else
        return ::geteuid() == 0;
#endif
    }
    fs::path root;
};

} // namespace

namespace {

// A choice made by a process that file modes stop: the test itself when it is not root, else
// a child in a new user namespace without an id map, which loses root's rights over the
// test's files. Empty when no such child can be made.
std::optional<app::SettingsPlace> chooseUnprivileged(const fs::path& program, const fs::path& user)
{
#ifdef _WIN32
    // No root check on Windows: the test's own answer is used.
    return app::chooseSettingsPlace(program, user, false, true);
#else
    // A test that is not root is already stopped by file modes, so it can ask directly.
    if (::geteuid() != 0)
        return app::chooseSettingsPlace(program, user, false, true);
    // The child's answer comes back as one byte: 'b' for beside the program, 'u' for the user
    // folder, 'x' when the child could not leave root's rights.
    int pipe[2];
    if (::pipe(pipe) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        char answer = 'x';
        // The answer stays 'x' when unshare fails, and the parent then reports that no such
        // process could be made.
        if (::unshare(CLONE_NEWUSER) == 0)
            answer = app::chooseSettingsPlace(program, user, false, true).besideProgram ? 'b' : 'u';
        // The write's result is not checked; a lost byte leaves the parent's read short, which
        // also gives an empty result.
        [[maybe_unused]] auto n = ::write(pipe[1], &answer, 1);
        ::_exit(0);
    }
    ::close(pipe[1]);
    char answer = 'x';
    // Reads only when fork succeeded; a negative child id means no child was made.
    const bool got = child > 0 && ::read(pipe[0], &answer, 1) == 1;
    ::close(pipe[0]);
    // Reaps the child so no finished process is left behind.
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    if (!got || answer == 'x')
        return std::nullopt;
    // The child's SettingsPlace cannot cross the fork, so it is rebuilt from the answer byte, with
    // the beside path recomputed from the program path.
    return answer == 'b' ? app::SettingsPlace{app::settingsPathFor(program), true}
                         : app::SettingsPlace{user, false};
#endif
}

} // namespace

// One beside-path state per case, checked against a given user path and then against an empty one.
TEST_F(SettingsPlace, BesideTheProgramOnlyWhereAPortableCopyCanWrite)
{
    const fs::path program = root / "program" / "marlwick";
    const fs::path beside = root / "program" / "marlwick.ini";
    const fs::path user = root / "config" / "marlwick" / "marlwick.ini";
    // What stands at the beside path before the choice is made.
    enum class There { Nothing, WritableFile, ReadOnlyFile, Link, Folder };
    const bool asRoot = isRoot();
    struct Case {
        const char* name;
        bool packaged;
        bool folderWritable;
        There there;
        bool expectBeside;
    } cases[] = {
        {"portable copy", false, true, There::Nothing, true},
        {"portable copy with its file", false, true, There::WritableFile, true},
        // Root may write any file: for root it is the file of this copy.
        {"a file the user may not write", false, true, There::ReadOnlyFile, asRoot},
        {"a link is never written through", false, true, There::Link, false},
        {"a folder in the way is reported by the save", false, true, There::Folder, true},
        {"installed program", false, false, There::Nothing, false},
        {"another user's file beside a read-only program", false, false, There::WritableFile,
         false},
        {"folder in the way of a read-only program", false, false, There::Folder, true},
        {"packaged program", true, true, There::Nothing, false},
        {"packaged program with a file beside it (root's)", true, true, There::WritableFile, false},
        {"packaged program, read-only folder", true, false, There::ReadOnlyFile, false},
    };
    for (const auto& c : cases) {
        std::error_code ec;
        // The previous case may have left a read-only file, so write rights are restored before
        // removal.
        fs::permissions(beside, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(beside, ec);
        switch (c.there) {
        case There::Nothing: break;
        case There::WritableFile:
        case There::ReadOnlyFile:
            std::ofstream(beside) << "[Main]\r\n";
            // With no options given, the mode is replaced outright.
            fs::permissions(beside, c.there == There::ReadOnlyFile
                                        ? fs::perms::owner_read
                                        : fs::perms::owner_read | fs::perms::owner_write);
            break;
        case There::Link:
            // Windows gives links to administrators only.
            fs::create_symlink(root / "elsewhere.ini", beside, ec);
            // Where a link cannot be made the case is skipped rather than failed.
            if (ec)
                continue;
            break;
        case There::Folder: fs::create_directory(beside); break;
        }
        const app::SettingsPlace place =
            app::chooseSettingsPlace(program, user, c.packaged, c.folderWritable);
        EXPECT_EQ(place.file, c.expectBeside ? beside : user) << c.name;
        EXPECT_EQ(place.besideProgram, c.expectBeside) << c.name;
        // Without a user folder there is nowhere else, except for a packaged program.
        const app::SettingsPlace noUser =
            app::chooseSettingsPlace(program, fs::path(), c.packaged, c.folderWritable);
        EXPECT_EQ(noUser.file, c.packaged ? fs::path() : beside) << c.name;
        EXPECT_EQ(noUser.besideProgram, !c.packaged) << c.name;
    }
    std::error_code ec;
    fs::permissions(beside, fs::perms::owner_all, fs::perm_options::add, ec);
}

// The beside file is read-only for everyone; root would still pick it, so the choice is made by a
// process that file modes stop.
TEST_F(SettingsPlace, FileTheUserMayNotWriteSendsTheSettingsToTheUserFolder)
{
    const fs::path program = root / "program" / "marlwick";
    const fs::path beside = root / "program" / "marlwick.ini";
    const fs::path user = root / "config" / "marlwick" / "marlwick.ini";
    std::ofstream(beside) << "[Main]\r\n";
    // replace sets exactly read-only modes, taking away the owner's write right too.
    fs::permissions(beside, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::replace);
    const auto place = chooseUnprivileged(program, user);
    // Skipped, not failed, where the test runs as root and no user namespace can be made.
    if (!place) {
        GTEST_SKIP() << "no process that file modes stop could be made";
    }
    EXPECT_EQ(place->file, user);
    EXPECT_FALSE(place->besideProgram);
}

// The data folder follows the same rules as the configuration folder. The browser profile sits
// beside a settings file kept beside the program, with .ini swapped for .browser, and otherwise in
// a browser folder inside the data folder, or nowhere when there is no data folder.
TEST(SettingsPath, BrowserProfileGoesWithTheSettings)
{
#ifdef _WIN32
    const std::string top = "C:";
#else
    const std::string top;
#endif
    const std::string data = top + "/data";
    const std::string home = top + "/home/op";
    struct Case {
        const char* name;
        const char* xdgDataHome;
        const char* home;
        std::string expected;
    } cases[] = {
        {"data home set", data.c_str(), home.c_str(), data + "/marlwick"},
        {"unset: under the home folder", nullptr, home.c_str(), home + "/.local/share/marlwick"},
        {"empty counts as unset", "", home.c_str(), home + "/.local/share/marlwick"},
        {"relative is ignored", "data", home.c_str(), home + "/.local/share/marlwick"},
        {"no home either", nullptr, nullptr, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::userDataFolder(c.xdgDataHome, c.home).generic_string(), c.expected)
            << c.name;

    // The data folder the caller would pass, already joined with the program's own folder name.
    const fs::path dataFolder = fs::path(data) / "marlwick";
    EXPECT_EQ(
        app::browserProfileFolder({top + "/opt/x/marlwick.ini", true}, dataFolder).generic_string(),
        top + "/opt/x/marlwick.browser");
    EXPECT_EQ(
        app::browserProfileFolder({top + "/T/Marlwick.ini", true}, dataFolder).generic_string(),
        top + "/T/Marlwick.browser");
    EXPECT_EQ(app::browserProfileFolder({top + "/cfg/marlwick/marlwick.ini", false}, dataFolder)
                  .generic_string(),
              data + "/marlwick/browser");
    EXPECT_EQ(app::browserProfileFolder({top + "/cfg/marlwick/marlwick.ini", false}, fs::path()),
              fs::path());
}

// Exercises folderWritable directly and through chooseSettingsPlace, where the writability flag is
// left out of the call.
TEST_F(SettingsPlace, WritableFolderProbe)
{
    EXPECT_TRUE(app::folderWritable(root / "program"));
    EXPECT_FALSE(app::folderWritable(root / "missing"));
    // A folder whose path runs through a file cannot hold anything, whoever asks.
    std::ofstream(root / "plain") << "x";
    // A file where a folder is expected is not writable as a folder.
    EXPECT_FALSE(app::folderWritable(root / "plain"));
    // These two calls leave out the writability flag; their results agree with the probes above.
    EXPECT_EQ(app::chooseSettingsPlace(root / "plain" / "marlwick", root / "u.ini", false).file,
              root / "u.ini");
    EXPECT_EQ(app::chooseSettingsPlace(root / "program" / "marlwick", root / "u.ini", false).file,
              root / "program" / "marlwick.ini");
#ifndef _WIN32
    // Read-only by its mode: only root, whom modes do not stop, may still write there.
    fs::permissions(root / "program", fs::perms::owner_read | fs::perms::owner_exec,
                    fs::perm_options::replace);
    // Only owner read and search rights remain, so the probe is true only for root.
    EXPECT_EQ(app::folderWritable(root / "program"), ::geteuid() == 0);
#endif
}

// makePrivateFolder creates every missing folder on the path with owner-only rights and reports
// the state of the last one; checkPrivateFolder only reports it and never changes a mode.
TEST_F(SettingsPlace, PrivateFolderIsMadeWithItsParentsClosedToOthers)
{
    using app::FolderCheck;
    const fs::path folder = root / "config" / "deeper" / "marlwick";
    EXPECT_EQ(app::checkPrivateFolder(folder), FolderCheck::Missing);
    ASSERT_EQ(app::makePrivateFolder(folder), FolderCheck::Private);
#ifndef _WIN32
    for (const fs::path& made : {root / "config", root / "config" / "deeper", folder})
        EXPECT_EQ(fs::status(made).permissions(), fs::perms::owner_all) << made;
#endif
    // Making an already private folder again is not an error.
    EXPECT_EQ(app::makePrivateFolder(folder), FolderCheck::Private) << "an existing folder is fine";

    std::ofstream(root / "blocked") << "x";
    // A file on the path keeps the folder from being made; the file itself is reported as not a
    // folder.
    EXPECT_EQ(app::makePrivateFolder(root / "blocked" / "marlwick"), FolderCheck::CannotMake);
    EXPECT_EQ(app::makePrivateFolder(root / "blocked"), FolderCheck::NotAFolder);
    // An empty path is refused as one that cannot be made.
    EXPECT_EQ(app::makePrivateFolder(fs::path()), FolderCheck::CannotMake);
#ifndef _WIN32
    // A link to a folder of the user's is refused as the password vault refuses it.
    fs::create_directory_symlink(folder, root / "linked");
    // The link points at a private folder of the user's, yet it is refused rather than followed.
    EXPECT_EQ(app::makePrivateFolder(root / "linked"), FolderCheck::NotAFolder);

    struct Case {
        const char* name;
        fs::perms mode;
        FolderCheck expected;
    } cases[] = {
        {"user only", fs::perms::owner_all, FolderCheck::Private},
        {"others may read",
         fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
             | fs::perms::others_read | fs::perms::others_exec,
         FolderCheck::Private},
        {"group may write", fs::perms::owner_all | fs::perms::group_all, FolderCheck::OpenToOthers},
        {"anyone may write", fs::perms::owner_all | fs::perms::others_all,
         FolderCheck::OpenToOthers},
        {"sticky but open", fs::perms::all | fs::perms::sticky_bit, FolderCheck::OpenToOthers},
    };
    // The mode is set outright for each case, so only read or search rights for others still count
    // as private, while any write right for group or others, sticky bit or not, does not.
    for (const auto& c : cases) {
        fs::permissions(folder, c.mode, fs::perm_options::replace);
        EXPECT_EQ(app::checkPrivateFolder(folder), c.expected) << c.name;
        EXPECT_EQ(app::makePrivateFolder(folder), c.expected) << c.name;
        // The check must leave the mode exactly as set.
        EXPECT_EQ(fs::status(folder).permissions(), c.mode)
            << c.name << ": the check changes nothing";
    }
#endif
}

#ifndef _WIN32
// Only root can give a folder to another user; elsewhere this shows as skipped.
TEST_F(SettingsPlace, AnotherUsersFolderIsNeitherUsedNorBuiltOn)
{
    // Needs root to hand a folder to an id that is not the test's own.
    if (!isRoot())
        GTEST_SKIP() << "needs root to give folders to another user";
    using app::FolderCheck;
    const uid_t other = 65534;
    const fs::path theirs = root / "theirs";
    fs::create_directory(theirs);
    fs::permissions(theirs, fs::perms::owner_all, fs::perm_options::replace);
    // Gives the folder to the other id for both owner and group; the test stops here if that
    // fails.
    ASSERT_EQ(::chown(theirs.c_str(), other, other), 0);
    EXPECT_EQ(app::checkPrivateFolder(theirs), FolderCheck::OtherOwner);
    EXPECT_EQ(app::makePrivateFolder(theirs), FolderCheck::OtherOwner);
    // Root with an operator's HOME: nothing is made inside the operator's folders.
    EXPECT_EQ(app::makePrivateFolder(theirs / ".config" / "marlwick"), FolderCheck::OtherOwner);
    // Not even the first missing folder may have been created.
    EXPECT_FALSE(fs::exists(theirs / ".config"));
    // Folders of the system (root's) may hold the user's folders.
    EXPECT_EQ(app::makePrivateFolder(root / "mine" / "marlwick"), FolderCheck::Private);
}
#endif
