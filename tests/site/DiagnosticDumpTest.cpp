/*
 * Tests the diagnostic dump in three layers: recognising the text-output switch among the
 * program's arguments, masking every password field's value in page markup, and writing a page to
 * a numbered file in the program folder. The DumpPage fixture gives each test a fresh program
 * folder and moves the current directory elsewhere, then restores both in TearDown. Each dumpPage
 * call there takes a stage number, the page bytes, the program folder and an argument list that
 * must hold the switch. Repeated calls show the rotation of the previous file to a .bak beside it.
 */
#include "site/DiagnosticDump.h"

#include "site/PageMarkup.h"
#include "site/PageRewrite.h"
#include "text/AnsiText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

namespace fs = std::filesystem;

namespace {

// Converts UTF-16 to the code-page bytes the pages are written in.
std::string A(std::u16string_view s) { return text::toAnsi(s); }

// Reads the whole file as raw bytes; a missing file gives an empty string.
std::string readFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& p, std::string_view bytes)
{
    // A temporary stream, closed at the end of the statement; binary so CR LF and NUL bytes go
    // through unchanged.
    std::ofstream(p, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A program folder of its own per test, and a different current directory, so a file that
// lands beside the process instead of beside the program is noticed.
class DumpPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // A random suffix keeps runs apart, and remove_all clears anything left under the same
        // name.
        root = fs::temp_directory_path()
               / ("marlwick_dump_" + std::string(info->name()) + "_"
                  + std::to_string(std::random_device{}()));
        fs::remove_all(root);
        programDir = root / "program";
        workDir = root / "work";
        fs::create_directories(programDir);
        fs::create_directories(workDir);
        // The working directory moves to workDir, so a later test can check that no dump lands
        // there.
        oldCwd = fs::current_path();
        fs::current_path(workDir);
    }
    void TearDown() override
    {
        // The old directory is restored before root, which holds the working directory, is
        // removed.
        fs::current_path(oldCwd);
        fs::remove_all(root);
    }
    fs::path file(const char* name) const { return programDir / name; }

    fs::path root, programDir, workDir, oldCwd;
    // A program path and then the switch, the form that turns dumping on.
    const std::vector<std::string> on{"/opt/marlwick/marlwick", "/textout"};
};

} // namespace

TEST(DumpSwitch, RecognisedForms)
{
    // The switch must be exactly "/textout" in any letter case, anywhere in the list, the program
    // path's place included.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool given;
    } cases[] = {
        {"lower case", {"prog", "/textout"}, true},
        {"capitals", {"prog", "/TEXTOUT"}, true},
        {"mixed case", {"prog", "-x", "/TextOut"}, true},
        {"program path position", {"/textout"}, true},
        {"another leading character", {"prog", "-textout"}, false},
        {"something after the word", {"prog", "/textout2"}, false},
        {"leading blank", {"prog", " /textout"}, false},
        {"word alone", {"prog", "textout"}, false},
        {"no arguments", {}, false},
        {"only the program path", {"prog"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(site::dumpSwitchGiven(c.args), c.given) << c.name;
}

TEST(MaskPassword, EachCharacterBecomesOneStar)
{
    // Each masked value gets one star per character, not per byte, with any character reference
    // counting once: "a&amp;b&quot;&lt;&gt;&#61;&#x3D;" is eight characters, while a bare "&"
    // counts as itself.
    struct Case {
        const char* name;
        std::string page, masked;
    } cases[] = {
        {"ascii password", "<input value=\"ab12\" name=txt_Password>",
         "<input value=\"****\" name=txt_Password>"},
        {"multi-byte password counts characters", A(u"<input value=\"パス1ソ\" name=txt_Password>"),
         "<input value=\"****\" name=txt_Password>"},
        {"empty value", "<input value=\"\" name=txt_Password>",
         "<input value=\"\" name=txt_Password>"},
        {"nearest value before the name",
         "<input value=\"keep\" name=a><input value=\"pw\" name=txt_Password>",
         "<input value=\"keep\" name=a><input value=\"**\" name=txt_Password>"},
        {"two password fields",
         "<i value=\"one\" name=txt_Password><i value=\"two2\" name=txt_Password>",
         "<i value=\"***\" name=txt_Password><i value=\"****\" name=txt_Password>"},
        {"no value before the name", "<input x=\"1\" name=txt_Password>",
         "<input x=\"1\" name=txt_Password>"},
        {"never reaches back across an earlier password field",
         "<i value=\"a\" name=txt_Password>\" name=txt_Password",
         "<i value=\"*\" name=txt_Password>\" name=txt_Password"},
        {"escaped characters count once",
         "<i value=\"a&amp;b&quot;&lt;&gt;&#61;&#x3D;\" name=txt_Password>",
         "<i value=\"********\" name=txt_Password>"},
        {"ampersand that starts no reference", "<i value=\"a&b&;&#;&\" name=txt_Password>",
         "<i value=\"*********\" name=txt_Password>"},
        {"unquoted value", "<input type=password value=pw12 name=txt_Password>",
         "<input type=password value=**** name=txt_Password>"},
        {"value after the name", "<input name=txt_Password value=\"pw12\" size=8>",
         "<input name=txt_Password value=\"****\" size=8>"},
        {"single-quoted value after a quoted name", "<input name=\"txt_Password\" value='p&amp;w'>",
         "<input name=\"txt_Password\" value='***'>"},
        {"upper-case markup", "<INPUT VALUE=pw12 NAME=txt_Password>",
         "<INPUT VALUE=**** NAME=txt_Password>"},
        {"another field's unquoted value stays", "<input value=keep name=txt_Comments>",
         "<input value=keep name=txt_Comments>"},
        {"no password field", A(u"<p>レポート</p>"), A(u"<p>レポート</p>")},
        {"empty page", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(site::maskPassword(c.page), c.masked) << c.name;
}

TEST(MaskPassword, RewrittenReportPageHidesThePassword)
{
    // rewritePage fills the password in; the assert makes sure it is present, so the mask has
    // something to hide.
    site::EntrySnapshot e;
    e.password = u"秘密pw";
    const std::string page =
        A(u"レポートの書き込み") + "<input type=password value=\"\" name=txt_Password size=8>";
    auto r = site::rewritePage(page, site::tagsOfMarkup(page), e);
    ASSERT_NE(text::find(r.text(), A(u"秘密pw")), 0u);
    EXPECT_EQ(site::maskPassword(r.text()),
              A(u"レポートの書き込み")
                  + "<input type=password value=\"****\" name=txt_Password "
                    "style=background:yellow size=8>");
}

TEST(MaskPassword, RewrittenPasswordWithEscapedCharactersKeepsItsLength)
{
    // The star count is the password's UTF-16 length, e.g. five for p="w", whatever escaping the
    // rewrite adds to the value.
    const std::u16string passwords[] = {u"a&b", u"p=\"w\"", u"<&amp;>*", u"東&京"};
    for (const std::u16string& password : passwords) {
        site::EntrySnapshot e;
        e.password = password;
        const std::string page =
            A(u"レポートの書き込み") + "<input type=password value=\"\" name=txt_Password>";
        const auto r = site::rewritePage(page, site::tagsOfMarkup(page), e);
        const std::string masked = site::maskPassword(r.text());
        const std::string stars =
            "value=\"" + std::string(password.size(), '*') + "\" name=txt_Password";
        EXPECT_NE(masked.find(stars), std::string::npos) << masked;
    }
}

TEST_F(DumpPage, WritesTheMaskedBytesExactly)
{
    // The three-byte string holds a NUL, CR and LF, which must reach the file unchanged.
    const std::string page =
        A(u"<p>東京</p><i value=\"pw\" name=txt_Password>") + std::string("\0\r\n", 3);
    site::dumpPage(1, page, programDir, on);
    site::dumpPage(2, "x", programDir, on);
    EXPECT_EQ(readFile(file("MarlwickDbg_1.txt")), site::maskPassword(page));
    EXPECT_EQ(readFile(file("MarlwickDbg_2.txt")), "x") << "a one-byte page gives one byte";
    // A first dump with no earlier file leaves no backup.
    EXPECT_FALSE(fs::exists(file("MarlwickDbg_1.bak")));
}

TEST_F(DumpPage, FilesAreTheOwnersOnly)
{
    // An earlier file made readable by all; after the dump, both it, now the .bak, and the new
    // files must be owner read-write only.
    writeFile(file("MarlwickDbg_1.txt"), "older");
    fs::permissions(file("MarlwickDbg_1.txt"), fs::perms(0644));
    site::dumpPage(1, "<input type=password value=pw12 name=txt_Password>", programDir, on);
    site::dumpPage(2, "x", programDir, on);
#ifndef _WIN32 // Windows keeps a user's files to the user by the folder's access list
    const auto ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
    for (const char* name : {"MarlwickDbg_1.txt", "MarlwickDbg_1.bak", "MarlwickDbg_2.txt"})
        EXPECT_EQ(fs::status(file(name)).permissions(), ownerOnly) << name;
#endif
    EXPECT_EQ(readFile(file("MarlwickDbg_1.txt")).find("pw12"), std::string::npos);
}

TEST_F(DumpPage, EmptyPageGivesEmptyFile)
{
    // Even an empty page replaces the earlier file, and the earlier content moves to the .bak.
    writeFile(file("MarlwickDbg_2.txt"), "old");
    site::dumpPage(2, "", programDir, on);
    ASSERT_TRUE(fs::exists(file("MarlwickDbg_2.txt")));
    EXPECT_EQ(fs::file_size(file("MarlwickDbg_2.txt")), 0u);
    EXPECT_EQ(readFile(file("MarlwickDbg_2.bak")), "old");
}

TEST_F(DumpPage, PreviousDocumentSurvivesOnceBesideTheDump)
{
    // Three rounds: each dump moves the previous one to .bak, so "first" is gone and only "second"
    // is kept.
    for (const char* page : {"first", "second", "third"}) {
        site::dumpPage(1, page, programDir, on);
        site::dumpPage(2, std::string(page) + "!", programDir, on);
    }
    EXPECT_EQ(readFile(file("MarlwickDbg_1.txt")), "third");
    EXPECT_EQ(readFile(file("MarlwickDbg_2.txt")), "third!");
    EXPECT_EQ(readFile(file("MarlwickDbg_1.bak")), "second");
    EXPECT_EQ(readFile(file("MarlwickDbg_2.bak")), "second!");
    EXPECT_TRUE(fs::is_empty(workDir)) << "nothing lands in the current directory";
}

TEST_F(DumpPage, WithoutTheSwitchNothingIsTouched)
{
    writeFile(file("MarlwickDbg_1.txt"), "txt");
    writeFile(file("MarlwickDbg_1.bak"), "bak");
    // "/text" is not the switch, and an empty list holds none.
    site::dumpPage(1, "page", programDir, {"prog", "/text"});
    site::dumpPage(2, "page", programDir, {});
    EXPECT_EQ(readFile(file("MarlwickDbg_1.txt")), "txt");
    EXPECT_EQ(readFile(file("MarlwickDbg_1.bak")), "bak");
    EXPECT_FALSE(fs::exists(file("MarlwickDbg_2.txt")));
}

TEST_F(DumpPage, FailuresAreSilent)
{
    // A missing program folder is not created, and nothing is thrown.
    EXPECT_NO_THROW(site::dumpPage(1, "page", programDir / "missing", on));
    EXPECT_FALSE(fs::exists(programDir / "missing"));

    // Stage 3 has no file name, so nothing is written.
    site::dumpPage(3, "page", programDir, on);
    EXPECT_TRUE(fs::is_empty(programDir)) << "only stages 1 and 2 have files";

    // A backup that cannot be replaced: the dump is then overwritten in place.
    fs::create_directories(file("MarlwickDbg_1.bak") / "occupied");
    writeFile(file("MarlwickDbg_1.txt"), "old");
    EXPECT_NO_THROW(site::dumpPage(1, "new", programDir, on));
    EXPECT_EQ(readFile(file("MarlwickDbg_1.txt")), "new");
}
