// The settings file on disk: fresh reads, whole-file writes that replace the file in one
// step, and writes that fail without harming the file.

#include "app/ProfileFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using app::ProfileFile;

namespace {

// Each test gets a fresh random folder under the temp directory, with a settings path inside it
// that does not exist yet.
class ProfileFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device random;
        folder_ = fs::temp_directory_path()
                  / ("marlwick-profile-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(folder_);
        file_ = folder_ / "Marlwick.ini";
    }
    void TearDown() override
    {
        std::error_code ec;
        // Gives the owner full rights again before removal, since a test may leave the folder
        // read-only, which would stop remove_all.
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(folder_, ec);
    }

    static std::string contents(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void put(const fs::path& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Counts every entry, so a temporary file left behind by a write shows up as one entry too
    // many.
    std::size_t entriesInFolder() const
    {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
    }

    fs::path folder_;
    fs::path file_;
};

} // namespace

TEST_F(ProfileFileTest, MissingFileReadsDefaultsAndIsNotCreated)
{
    ProfileFile profile(file_);
    EXPECT_EQ(profile.readString("Hamlog", "Old_Version", "5.21,5.22"), "5.21,5.22");
    EXPECT_EQ(profile.readInt("Window", "Top", 25), 25);
    EXPECT_FALSE(fs::exists(file_));
}

TEST_F(ProfileFileTest, WritesCreateTheFileAndReadBack)
{
    ProfileFile profile(file_);
    ASSERT_TRUE(profile.writeInt("Window", "Top", -5000));
    ASSERT_TRUE(profile.writeString("Main", "Call", "JA1ABC"));
    ASSERT_TRUE(profile.writeInt("Window", "Left", 25));
    // A key for an existing section goes into that section, and a new section is appended, each
    // line ending in CR LF. Left is written after [Main] appeared, yet it joins [Window] after
    // Top.
    EXPECT_EQ(contents(file_), "[Window]\r\nTop=-5000\r\nLeft=25\r\n[Main]\r\nCall=JA1ABC\r\n");
    // Section and key lookups ignore letter case.
    EXPECT_EQ(profile.readInt("window", "top", 0), -5000);
    EXPECT_EQ(profile.readString("MAIN", "call", ""), "JA1ABC");
    // Only the file itself: every temporary file was renamed into place.
    EXPECT_EQ(entriesInFolder(), 1u);
}

TEST_F(ProfileFileTest, IntegersThroughTheReader)
{
    // The reader trims blanks (" -5000 " gives -5000), strips quotes ("12" gives 12) and reads 0x
    // as hexadecimal (0x10 gives 16). Trailing text, a line without '=', an empty value or a
    // missing key each give the default 7.
    put(file_, "[W]\r\nTop= -5000 \r\nq=\"12\"\r\nh=0x10\r\nbad=12px\r\nbare\r\nempty=\r\n");
    struct Case {
        const char* key;
        long expected;
    } cases[] = {
        {"Top", -5000}, {"q", 12}, {"h", 16}, {"bad", 7}, {"bare", 7}, {"empty", 7}, {"none", 7},
    };
    ProfileFile profile(file_);
    for (const auto& c : cases)
        EXPECT_EQ(profile.readInt("W", c.key, 7), c.expected) << c.key;
}

// Nothing is cached between calls: a hand edit is seen by the next read. The next write keeps the
// edit, comment included, and changes only Qth.
TEST_F(ProfileFileTest, EachCallSeesTheFileAsItIsNow)
{
    ProfileFile profile(file_);
    ASSERT_TRUE(profile.writeString("Main", "Qth", "TOKYO"));
    put(file_, "; edited by hand\r\n[Main]\r\nQth=OSAKA\r\nComments=hi\r\n");
    EXPECT_EQ(profile.readString("Main", "Qth", ""), "OSAKA");
    ASSERT_TRUE(profile.writeString("Main", "Qth", "KYOTO"));
    EXPECT_EQ(contents(file_), "; edited by hand\r\n[Main]\r\nQth=KYOTO\r\nComments=hi\r\n");
}

TEST_F(ProfileFileTest, ManyKeysInOneWrite)
{
    put(file_, "; mine\r\n[Main]\r\nCall=old\r\nUnknown=kept\r\n");
    const std::vector<app::ProfileWrite> writes = {
        {"Window", "Top", "5"},
        {"Main", "Call", "JA1ABC"},
        {"Main", "Qth", "TOKYO"},
    };
    // The expected bytes come from applying the three writes one by one to the text in memory, so
    // the batch must match that result byte for byte.
    std::string oneByOne = contents(file_);
    for (const auto& w : writes)
        ASSERT_TRUE(app::writeProfileString(oneByOne, w.section, w.key, w.value));

    ProfileFile profile(file_);
    ASSERT_TRUE(profile.writeStrings(writes));
    EXPECT_EQ(contents(file_), oneByOne);
    EXPECT_EQ(entriesInFolder(), 1u);
    const app::ProfileDocument now = profile.load();
    EXPECT_EQ(now.readString("main", "qth", ""), "TOKYO");
    EXPECT_EQ(now.readInt("Window", "Top", 0), 5);

    // A refused name ends the batch: what came before it is saved, nothing after it.
    ASSERT_FALSE(profile.writeStrings(
        {{"Main", "Call", "JA2XYZ"}, {"Main", "", "x"}, {"Main", "Qth", "OSAKA"}}));
    // Call took the write that came before the empty key name. Qth keeps TOKYO because its write
    // came after, and Unknown shows the rest of the file survived.
    EXPECT_EQ(profile.readString("Main", "Call", ""), "JA2XYZ");
    EXPECT_EQ(profile.readString("Main", "Qth", ""), "TOKYO");
    EXPECT_EQ(profile.readString("Main", "Unknown", ""), "kept");

    // Nothing to write touches nothing.
    const fs::path untouched = folder_ / "none.ini";
    // An empty batch succeeds without creating the file.
    EXPECT_TRUE(ProfileFile(untouched).writeStrings({}));
    EXPECT_FALSE(fs::exists(untouched));
}

// A directory at the file's path reads as missing, and both kinds of write fail, leaving the
// directory in place. A missing parent folder also makes the write fail.
TEST_F(ProfileFileTest, PathThatIsNotAFileFailsTheWrite)
{
    fs::create_directory(file_);
    ProfileFile profile(file_);
    EXPECT_EQ(profile.readString("Main", "Call", "d"), "d");
    EXPECT_FALSE(profile.writeString("Main", "Call", "JA1ABC"));
    EXPECT_FALSE(profile.writeStrings({{"Main", "Call", "JA1ABC"}, {"Main", "Qth", "TOKYO"}}));
    EXPECT_TRUE(fs::is_directory(file_));

    ProfileFile inMissingFolder(folder_ / "no-such-folder" / "Marlwick.ini");
    EXPECT_FALSE(inMissingFolder.writeString("Main", "Call", "JA1ABC"));
}

#ifndef _WIN32

// Replacing the file must carry its 0640 mode over to the new one.
TEST_F(ProfileFileTest, KeepsTheFileMode)
{
    put(file_, "[Main]\r\nCall=old\r\n");
    ::chmod(file_.c_str(), 0640);
    ASSERT_TRUE(ProfileFile(file_).writeString("Main", "Call", "JA1ABC"));
    EXPECT_EQ(contents(file_), "[Main]\r\nCall=JA1ABC\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(file_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// Whoever can put a link where the settings are saved would choose the file the save changes
// (another user's file, or one of root's when root runs the program): a link is never written
// through, whether it names a file, nothing or itself.
TEST_F(ProfileFileTest, NeverWritesThroughALink)
{
    // The link and its target are made afresh for each case. Both kinds of write must fail, the
    // link must stay a link, the target must keep its bytes or stay absent, and no temporary file
    // may remain.
    const fs::path real = folder_ / "real.ini";
    struct Case {
        const char* name;
        bool targetThere;
    } cases[] = {{"link to a file", true}, {"dangling link", false}};
    for (const Case& c : cases) {
        std::error_code ec;
        fs::remove(real, ec);
        fs::remove(file_, ec);
        if (c.targetThere)
            put(real, "[Main]\r\nCall=old\r\n");
        fs::create_symlink(real, file_);
        ProfileFile profile(file_);
        EXPECT_FALSE(profile.writeString("Main", "Call", "JA1ABC")) << c.name;
        EXPECT_FALSE(profile.writeStrings({{"Main", "Call", "JA1ABC"}, {"Main", "Qth", "X"}}))
            << c.name;
        EXPECT_TRUE(fs::is_symlink(file_)) << c.name;
        EXPECT_EQ(fs::exists(real), c.targetThere) << c.name;
        if (c.targetThere) {
            EXPECT_EQ(contents(real), "[Main]\r\nCall=old\r\n") << c.name;
        }
        // Two entries, the link and its target, when the target exists; one for a dangling link.
        EXPECT_EQ(entriesInFolder(), c.targetThere ? 2u : 1u)
            << c.name << ": no temporary file left";
    }
}

namespace {

// Runs the write in a child process that may not write where the test made things
// read-only. Tests run as root, whom permissions do not stop; a new user namespace without
// an id map takes the child's rights over root's files away. Returns -1 when no such child
// can be made.
int writeAsUnprivileged(const fs::path& file, bool* wrote)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // As root, a new user namespace without an id map makes root-owned files foreign, so
        // permission bits apply; exit code 3 marks that this could not be set up.
        if (::geteuid() == 0 && ::unshare(CLONE_NEWUSER) != 0)
            ::_exit(3);
        // The result comes back as the exit code: 1 when the write succeeded, 0 when it failed.
        const bool ok = ProfileFile(file).writeString("Window", "Top", "99");
        ::_exit(ok ? 1 : 0);
    }
    int status = 0;
    // A signal, or any exit code above 1 (such as 3 from unshare), means the check could not run.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return -1;
    *wrote = WEXITSTATUS(status) == 1;
    return 0;
}

} // namespace

// Two ways the write lacks permission: the folder refuses new entries, or the file is read-only
// inside a writable folder. Either way the write must fail and leave the file and the folder as
// they were.
TEST_F(ProfileFileTest, WriteProtectedTargetFailsAndKeepsTheFile)
{
    struct Case {
        const char* name;
        mode_t folderMode, fileMode;
    } cases[] = {
        {"write-protected folder", 0555, 0644},
        {"read-only file in a writable folder", 0777, 0444},
    };
    const std::string before = "[Window]\r\nTop=25\r\nLeft=25\r\n";
    for (const auto& c : cases) {
        put(file_, before);
        ::chmod(file_.c_str(), c.fileMode);
        ::chmod(folder_.c_str(), c.folderMode);
        bool wrote = true;
        // Rights are restored right after the child ends, before any skip or check, so TearDown
        // and the next case find a writable folder and file.
        const int run = writeAsUnprivileged(file_, &wrote);
        ::chmod(folder_.c_str(), 0755);
        ::chmod(file_.c_str(), 0644);
        // GTEST_SKIP returns from the test, so any remaining case does not run either.
        if (run != 0)
            GTEST_SKIP() << "no process without write permission could be made";
        EXPECT_FALSE(wrote) << c.name;
        EXPECT_EQ(contents(file_), before) << c.name;
        // One entry only: the refused write left no temporary file behind.
        EXPECT_EQ(entriesInFolder(), 1u) << c.name;
    }
}

#endif
