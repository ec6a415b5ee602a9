// The profile-file rules on file contents: what GetPrivateProfileString reads and what
// WritePrivateProfileString leaves in the file (as Wine 8 shows them, except where the
// comments of ProfileFile.h say why this writer differs).

#include "app/ProfileFile.h"

#include <gtest/gtest.h>

#include <string>

using app::ProfileWrite;
using app::readProfileNumber;
using app::readProfileString;
using app::writeProfileString;

namespace {

// Code page 932 names of the "リンク" section.
const std::string linkSection = "\x83\x8A\x83\x93\x83\x4E";   // リンク
// Differs from linkSection only in its last byte, 0x6E against 0x4E, which are ASCII 'n' and 'N';
// a lookup that folded letter case on every byte would treat the two section names as one.
const std::string linkHaSection = "\x83\x8A\x83\x93\x83\x6E"; // リンハ: ク with 'N' folded
const std::string newWindow =
    "\x90\x56\x83\x45\x83\x42\x83\x93\x83\x68\x83\x45\x8B\x96\x89\xC2"; // 新ウィンドウ許可
// A two-byte code page 932 blank; the cases below show the reader trims ASCII blanks, tabs and the
// 0x1A end mark but leaves this pair in place at either end of a value.
const std::string fullWidthSpace = "\x81\x40";
const std::string hiraganaA = "\x82\xA0"; // あ

// Builds the string with an explicit length so embedded NUL bytes survive; a bare literal would
// stop at its first NUL, so bytes("a\0b", 3) has size 3 where "a\0b" alone gives "a".
std::string bytes(const char* data, std::size_t size) { return std::string(data, size); }

} // namespace

// Every case reads with the default "DEF", so an expected "" shows that an empty value was found
// rather than defaulted, and a wrong match shows up as "DEF" in the failure.
TEST(ProfileRead, FindsValuesByWindowsRules)
{
    // One read per case: the whole file text, the asked section and key as the caller passes them,
    // and the value the reader must return.
    struct Case {
        const char* name;
        std::string content, section, key;
        std::string expected;
    } cases[] = {
        {"plain value", "[Window]\r\nTop=5\r\n", "Window", "Top", "5"},
        {"names ignore letter case", "[window]\r\nTOP=5\r\n", "WINDOW", "top", "5"},
        {"asked names are trimmed", "[Window]\r\nTop=5\r\n", " Window ", "\tTop ", "5"},
        {"blanks around the equals sign", "[W]\r\n  Top  =  5 5  \r\n", "W", "Top", "5 5"},
        {"blanks inside the brackets", "[ W ]\r\nk=1\r\n", "W", "k", "1"},
        {"text after the bracket ignored", "[W] ;note\r\nk=1\r\n", "W", "k", "1"},
        {"last bracket closes the name", "[V]W]\r\nk=4\r\n", "V]W", "k", "4"},
        {"open bracket alone is a key line", "[A]\r\n[B\r\nk=2\r\n", "A", "k", "2"},
        {"equals sign inside the value", "[A]\r\nk=a=b\r\n", "A", "k", "a=b"},
        {"empty value is not the default", "[A]\r\nk=\r\n", "A", "k", ""},
        {"first of duplicate keys", "[A]\r\nk=1\r\nk=2\r\n", "A", "k", "1"},
        {"comment line is not read as its key", "[A]\r\n;k=1\r\nk=2\r\n", "A", "k", "2"},
        {"comment is a key of its own name", "[A]\r\n;k=1\r\n", "A", ";k", "1"},
        {"blank and white lines", "\r\n  \r\n[A]\r\n\r\n\t\r\nk=1\r\n", "A", "k", "1"},
        {"lines before any section", "k=0\r\n[A]\r\nk=1\r\n", "", "k", "0"},
        {"LF line breaks", "[A]\nk=1\nj=2\n", "A", "j", "2"},
        {"CR line breaks", "[A]\rk=1\rj=2\r", "A", "j", "2"},
        {"no break at the end", "[A]\r\nk=1", "A", "k", "1"},
        {"tab and DOS end mark trimmed", "[A]\r\n\tk\t=\tv\x1A\r\n", "A", "k", "v"},
        {"other control codes stay", "[A]\r\nk=\x01v\x01\r\n", "A", "k", "\x01v\x01"},
        {"full-width space stays", "[A]\r\nk=" + fullWidthSpace + "v" + fullWidthSpace + "\r\n",
         "A", "k", fullWidthSpace + "v" + fullWidthSpace},
        {"value ends at a NUL", bytes("[A]\r\nk=a\0b\r\n", 12), "A", "k", "a"},
        {"Japanese section and key", "[" + linkSection + "]\r\n" + newWindow + "=N\r\n",
         linkSection, newWindow, "N"},
        {"a folded trail byte is another name",
         "[" + linkHaSection + "]\r\nk=ha\r\n[" + linkSection + "]\r\nk=ku\r\n", linkSection, "k",
         "ku"},
        {"trail byte 0x5D is no closing bracket", "[A]\r\n[B\x81\x5D\r\nk=1\r\n", "A", "k", "1"},
        {"UTF-8 mark", "\xEF\xBB\xBF[B]\r\nk=\xE3\x81\x82\r\n", "B", "k", hiraganaA},
        {"UTF-16 LE mark", bytes("\xFF\xFE[\0B\0]\0\r\0\n\0k\0=\0\x42\x30\r\0\n\0", 22), "B", "k",
         hiraganaA},
        {"UTF-16 BE mark", bytes("\xFE\xFF\0[\0B\0]\0\r\0\n\0k\0=\x30\x42\0\r\0\n", 22), "B", "k",
         hiraganaA},
        {"double quotes removed", "[Q]\r\nk=\"x\"\r\n", "Q", "k", "x"},
        {"single quotes removed", "[Q]\r\nk='x'\r\n", "Q", "k", "x"},
        {"blanks inside quotes kept", "[Q]\r\nk= \" y \" \r\n", "Q", "k", " y "},
        {"mismatched quotes kept", "[Q]\r\nk=\"x'\r\n", "Q", "k", "\"x'"},
        {"lone quote kept", "[Q]\r\nk=\"\r\n", "Q", "k", "\""},
        {"empty quotes", "[Q]\r\nk=''\r\n", "Q", "k", ""},
        {"only one pair removed", "[Q]\r\nk=\"\"x\"\"\r\n", "Q", "k", "\"x\""},
        {"inner quote kept", "[Q]\r\nk=\"a\"b\"\r\n", "Q", "k", "a\"b"},
    };
    // Each case reads its own content, so no case depends on another; the case name tags the
    // failure.
    for (const auto& c : cases)
        EXPECT_EQ(readProfileString(c.content, c.section, c.key, "DEF"), c.expected) << c.name;
}

// The default is also cleaned before it is returned: trailing blanks go ("dd  " gives "dd"), but
// an all-blank default keeps its first character ("  " gives " "), leading blanks stay and one
// enclosing quote pair is removed.
TEST(ProfileRead, GivesTheDefault)
{
    // Like the cases above, but each one names its own default, because the trimming of the
    // default itself is under test here.
    struct Case {
        const char* name;
        std::string content, section, key, defaultValue;
        std::string expected;
    } cases[] = {
        {"empty file", "", "A", "k", "d", "d"},
        {"missing section", "[B]\r\nk=1\r\n", "A", "k", "d", "d"},
        {"missing key", "[A]\r\nj=1\r\n", "A", "k", "d", "d"},
        {"key line without equals sign", "[A]\r\nk\r\nk=2\r\n", "A", "k", "d", "d"},
        {"only the first of duplicate sections", "[A]\r\nk=1\r\n[A]\r\nj=2\r\n", "A", "j", "d",
         "d"},
        {"key of a later section", "[A]\r\n[B]\r\nk=1\r\n", "A", "k", "d", "d"},
        {"blanks inside the key name", "[A]\r\nk k=1\r\n", "A", "kk", "d", "d"},
        {"default loses trailing spaces", "", "A", "k", "dd  ", "dd"},
        {"default keeps its first character", "", "A", "k", "  ", " "},
        {"default keeps leading spaces", "", "A", "k", "  d", "  d"},
        {"default loses its quotes", "", "A", "k", "'q'", "q"},
        {"old-version list", "", "Hamlog", "Old_Version", "5.21,5.22,5.23", "5.21,5.22,5.23"},
    };
    // A case passes only when the lookup fails and the cleaned default comes back; the name tells
    // which rule broke.
    for (const auto& c : cases)
        EXPECT_EQ(readProfileString(c.content, c.section, c.key, c.defaultValue), c.expected)
            << c.name;
}

// A 5000-character value must come back whole, so the reader may not cut values at any fixed
// buffer size.
TEST(ProfileRead, ValuesAreReadWhole)
{
    const std::string longValue(5000, 'x');
    EXPECT_EQ(readProfileString("[Log]\r\nCall=" + longValue + "\r\n", "Log", "Call", ""),
              longValue);
}

// The fallback 77 is returned whenever the text is not wholly one 32-bit number. Decimal must fit
// the signed range (2147483648 fails), hexadecimal may use up to eight digits and wraps as a bit
// pattern (0xFFFFFFFF gives -1), and a leading blank fails, so callers must hand over an already
// trimmed value.
TEST(ProfileNumber, WholeNumbersOnly)
{
    struct Case {
        const char* name;
        const char* value;
        long expected;
    } cases[] = {
        {"decimal", "25", 25},
        {"negative", "-5000", -5000},
        {"plus sign", "+3", 3},
        {"leading zeros", "007", 7},
        {"hexadecimal", "0x1A", 26},
        {"hexadecimal upper X", "0X1a", 26},
        {"negative hexadecimal", "-0x10", -16},
        {"hexadecimal 32-bit pattern", "0xFFFFFFFF", -1},
        {"largest", "2147483647", 2147483647L},
        {"smallest", "-2147483648", -2147483647L - 1},
        {"too large", "2147483648", 77},
        {"far too large", "99999999999999999999", 77},
        {"nine hexadecimal digits", "0x123456789", 77},
        {"prefix without digits", "0x", 77},
        {"bad hexadecimal digit", "0x1G", 77},
        {"letters", "abc", 77},
        {"number then letters", "12abc", 77},
        {"fraction", "1.5", 77},
        {"empty", "", 77},
        {"sign alone", "-", 77},
        {"two signs", "--1", 77},
        {"inner blank", "1 2", 77},
        {"leading blank", " 7", 77},
    };
    // The number parser is fed the raw value text directly, not a profile file.
    for (const auto& c : cases)
        EXPECT_EQ(readProfileNumber(c.value, 77), c.expected) << c.name;
}

// writeProfileString edits its string in place. A found key's line is rewritten as key=value in
// the file's own spelling and without its blanks, every other line stays byte for byte, and a new
// key goes after the section's last non-blank line. New lines always end in CR LF, whatever breaks
// the file uses; a UTF-8 file is rewritten whole in code page 932 without its mark, with '?' for
// the character it cannot hold. Each break character in a value becomes one space, so
// "a\r\nEvil=1" is stored as "a  Evil=1".
TEST(ProfileWrite, ChangesOnlyWhatItWrites)
{
    struct Case {
        const char* name;
        std::string content, section, key, value;
        std::string expected;
    } cases[] = {
        {"first write makes the file", "", "Window", "Top", "25", "[Window]\r\nTop=25\r\n"},
        {"replaced in place, file's spelling kept", "[window]\r\nTOP=5\r\nx=1\r\n", "Window", "Top",
         "6", "[window]\r\nTOP=6\r\nx=1\r\n"},
        {"other lines kept byte for byte", "; c\r\n\r\n[A]\r\n  k = 1 \r\n\r\nz = 2\n", "A", "k",
         "3", "; c\r\n\r\n[A]\r\nk=3\r\n\r\nz = 2\n"},
        {"new key after the section's last line", "[A]\r\nk=1\r\n;note\r\n\r\n[B]\r\nz=1\r\n", "A",
         "n", "2", "[A]\r\nk=1\r\n;note\r\nn=2\r\n\r\n[B]\r\nz=1\r\n"},
        {"new key in an empty section", "[A]\r\n[B]\r\n", "A", "k", "1", "[A]\r\nk=1\r\n[B]\r\n"},
        {"new key where the file lacks its last break", "[A]\r\nk=1", "A", "n", "2",
         "[A]\r\nk=1\r\nn=2\r\n"},
        {"new section at the end", "[A]\r\nk=1", "B", "n", "2", "[A]\r\nk=1\r\n[B]\r\nn=2\r\n"},
        {"new section after trailing blank lines", "[A]\r\nk=1\r\n\r\n", "B", "n", "2",
         "[A]\r\nk=1\r\n\r\n[B]\r\nn=2\r\n"},
        {"into the first of duplicate sections", "[A]\r\nk=1\r\n[A]\r\nj=2\r\n", "A", "j", "3",
         "[A]\r\nk=1\r\nj=3\r\n[A]\r\nj=2\r\n"},
        {"first of duplicate keys", "[A]\r\nk=1\r\nk=2\r\n", "A", "k", "3",
         "[A]\r\nk=3\r\nk=2\r\n"},
        {"key line without equals sign gets the value", "[A]\r\nk\r\nk=2\r\n", "A", "k", "5",
         "[A]\r\nk=5\r\nk=2\r\n"},
        {"lines before any section", "top=1\r\n[A]\r\n", "", "top2", "2",
         "top=1\r\ntop2=2\r\n[A]\r\n"},
        {"value written as it stands", "", "Main", "Call", "  JA1ABC  ",
         "[Main]\r\nCall=  JA1ABC  \r\n"},
        {"line breaks in a value cannot add keys", "", "Main", "Qth", "a\r\nEvil=1",
         "[Main]\r\nQth=a  Evil=1\r\n"},
        {"names are trimmed", "", " W ", " k ", "v", "[W]\r\nk=v\r\n"},
        {"Japanese names", "", linkSection, newWindow, "Y",
         "[" + linkSection + "]\r\n" + newWindow + "=Y\r\n"},
        {"LF file keeps its breaks, new line has CR LF", "[A]\nk=1\n", "A", "n", "2",
         "[A]\nk=1\nn=2\r\n"},
        {"UTF-8 file becomes code page 932 as a whole",
         "\xEF\xBB\xBF[B]\r\nk=\xE3\x81\x82\n;\xE2\x98\x83\r\n", "B", "n", hiraganaA,
         "[B]\r\nk=" + hiraganaA + "\n;?\r\nn=" + hiraganaA + "\r\n"},
        {"UTF-16 file stays UTF-16", bytes("\xFF\xFE[\0B\0]\0\r\0\n\0", 12), "B", "k", hiraganaA,
         bytes("\xFF\xFE[\0B\0]\0\r\0\n\0k\0=\0\x42\x30\r\0\n\0", 22)},
        {"stray last byte of a UTF-16 file dropped", bytes("\xFF\xFE[\0B\0]\0\r\0\n\0X", 13), "B",
         "k", "1", bytes("\xFF\xFE[\0B\0]\0\r\0\n\0k\0=\0001\0\r\0\n\0", 22)},
        {"stray byte behind a UTF-16 line without a break",
         bytes("\xFE\xFF\0[\0B\0]\0\r\0\n\0k\0=\0001\0", 19), "B", "n", "2",
         bytes("\xFE\xFF\0[\0B\0]\0\r\0\n\0k\0=\0001\0\r\0\n\0n\0=\0002\0\r\0\n", 32)},
    };
    // Each case works on a copy, because the write changes the string it is given.
    for (const auto& c : cases) {
        std::string content = c.content;
        // Every write here is allowed, so each must report success before its bytes are compared.
        EXPECT_TRUE(writeProfileString(content, c.section, c.key, c.value)) << c.name;
        EXPECT_EQ(content, c.expected) << c.name;
    }
}

// A write reads back, and the same write again leaves the same bytes, whatever the file's
// encoding or shape.
TEST(ProfileWrite, RepeatedWriteChangesNothing)
{
    // A single file's starting bytes per case; all cases then get the same writes to Main and Log.
    struct Case {
        const char* name;
        std::string content;
    } cases[] = {
        {"empty", ""},
        {"code page 932", "[Main]\r\nCall=x\r\n"},
        {"UTF-8 mark, section on the first line", "\xEF\xBB\xBF[Main]\r\nQth=\xE3\x81\x82\r\n"},
        {"UTF-16 of odd length", bytes("\xFF\xFE[\0M\0]\0\r\0\n\0k\0=\0001\0\r", 19)},
        {"UTF-16 big endian of odd length", bytes("\xFE\xFF\0[\0M\0]\0\r\0\n\0k\0=\0001\x0A", 19)},
        {"UTF-16 mark and one byte", bytes("\xFF\xFE\x0A", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // First pass: writes that may change the encoding, drop a stray byte or add a section.
        std::string once = c.content;
        for (const char* key : {"Call", "Qth", "Pass"})
            ASSERT_TRUE(writeProfileString(once, "Main", key, hiraganaA + key));
        // A second section, so the Main section is also written while another section follows it.
        ASSERT_TRUE(writeProfileString(once, "Log", "Call", "JA1ABC"));
        // Values include a Japanese prefix, which checks the conversion on the way in and on the
        // way out.
        for (const char* key : {"Call", "Qth", "Pass"})
            EXPECT_EQ(readProfileString(once, "Main", key, "DEF"), hiraganaA + key) << key;
        EXPECT_EQ(readProfileString(once, "Log", "Call", "DEF"), "JA1ABC");

        // Second pass on the result of the first; any conversion or stray-byte drop must already
        // be done, so equal values must give equal bytes.
        std::string twice = once;
        for (const char* key : {"Call", "Qth", "Pass"})
            ASSERT_TRUE(writeProfileString(twice, "Main", key, hiraganaA + key));
        ASSERT_TRUE(writeProfileString(twice, "Log", "Call", "JA1ABC"));
        EXPECT_EQ(twice, once);
    }
}

// Many writes to one document leave the bytes that the same writes leave one at a time, each
// on the file's bytes afresh.
TEST(ProfileDocument, ManyWritesEqualSingleWrites)
{
    // Files with hand-made spacing, a key line without '=', same-named sections that differ in
    // case, LF breaks, a missing last break, a UTF-8 mark and a UTF-16 file of odd length.
    const std::string files[] = {
        "",
        "; hand-made\r\n\r\n[window]\r\n  TOP = 1 \r\nodd "
        "line\r\n\r\n[Main]\nPass\n[main]\nCall=dup\n",
        "k=before any section\r\n[Log]\r\nCall=A\r\nCall=B\r\n[Log]\r\nQth=x",
        "\xEF\xBB\xBF[Main]\r\nQth=\xE3\x81\x82\r\n",
        bytes("\xFF\xFE[\0M\0a\0i\0n\0]\0\r\0\n\0X", 19),
    };
    // Includes a repeated key ("Window"/"Top"), an empty value, the area before any section, a key
    // with '=' that must be refused, and Japanese names.
    const ProfileWrite writes[] = {
        {"Window", "Top", "-5"},
        {"Window", "Left", "25"},
        {"Log", "Call", "A\\r\\n"},
        {"Log", "Qth", ""},
        {"Main", "Call", "  JA1ABC "},
        {"Main", "Pass", "MWSEAL1:x"},
        {"Window", "Top", "7"},
        {"", "k", "v"},
        {"Main", "bad=key", "v"},
        {linkSection, newWindow, "N"},
        {"Hamlog", "Old_Version", "5.21,5.22"},
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        // The document is built once and takes every write in turn, while single re-reads its
        // plain bytes for each write, so any state the document keeps between writes must match a
        // fresh parse.
        app::ProfileDocument doc(file);
        std::string single = file;
        for (const ProfileWrite& w : writes) {
            const bool ok = writeProfileString(single, w.section, w.key, w.value);
            // The success flags must agree too, so a refused write such as "bad=key" is refused by
            // both paths.
            EXPECT_EQ(doc.writeString(w.section, w.key, w.value), ok) << w.key;
            // Compared after every write, not only at the end, so the first diverging write is
            // named.
            EXPECT_EQ(doc.bytes(), single) << w.key;
        }
        // Reads through the document must equal reads of the final plain bytes for every written
        // key.
        for (const ProfileWrite& w : writes)
            EXPECT_EQ(doc.readString(w.section, w.key, "DEF"),
                      readProfileString(single, w.section, w.key, "DEF"))
                << w.key;
    }
    // A default-built document acts as an empty file: the first write creates the section and the
    // key.
    app::ProfileDocument fresh;
    ASSERT_TRUE(fresh.writeString("A", "k", "v"));
    EXPECT_EQ(fresh.bytes(), "[A]\r\nk=v\r\n");
}

// Sections appear in the order of their first write and keys in the order of their first write
// inside them; rewriting Top keeps its first place, and "\\r\\n" is a backslash text, not a line
// break, so it is stored unchanged.
TEST(ProfileWrite, FileFromNothingKeepsTheWriteOrder)
{
    std::string content;
    const struct {
        const char *section, *key, *value;
    } writes[] = {
        {"Window", "Top", "-5000"},  {"Window", "Left", "25"}, {"Log", "Call", "JA1ABC\\r\\n"},
        {"Window", "Height", "400"}, {"Log", "Freq", ""},      {"Window", "Top", "10"},
    };
    for (const auto& w : writes)
        ASSERT_TRUE(writeProfileString(content, w.section, w.key, w.value));
    EXPECT_EQ(content, "[Window]\r\nTop=10\r\nLeft=25\r\nHeight=400\r\n"
                       "[Log]\r\nCall=JA1ABC\\r\\n\r\nFreq=\r\n");
}

// Each name here would make a line that does not read back as that key (a '=' in the key, a key
// that looks like a section line, a break, a NUL that ends the text), so the write must return
// false and leave the file untouched.
TEST(ProfileWrite, RefusesNamesThatBreakTheFile)
{
    struct Case {
        const char* name;
        std::string section, key;
    } cases[] = {
        {"empty key", "A", ""},
        {"blank key", "A", "  "},
        {"key with equals sign", "A", "a=b"},
        {"key read as a section", "A", "[x]"},
        {"key with a line break", "A", "a\nb"},
        {"section with a line break", "a\r\nb", "k"},
        {"key with a NUL", "A", bytes("a\0b", 3)},
    };
    for (const auto& c : cases) {
        // Fresh content for every case, so the unchanged check covers each refusal alone.
        std::string content = "[A]\r\nk=1\r\n";
        EXPECT_FALSE(writeProfileString(content, c.section, c.key, "v")) << c.name;
        EXPECT_EQ(content, "[A]\r\nk=1\r\n") << c.name;
    }
}

// The value is stored as given, but reading trims blanks and strips one quote pair, so some values
// come back changed.
TEST(ProfileWrite, ReadsBackWhatItWrote)
{
    struct Case {
        const char* name;
        std::string value;
        std::string readBack;
    } cases[] = {
        {"text", "JA1ABC", "JA1ABC"},
        {"blanks are not read back", "  TOKYO  ", "TOKYO"},
        {"enclosing quotes are not read back", "\"x\"", "x"},
        {"sealed password form", "MWSEAL1:abc-_09", "MWSEAL1:abc-_09"},
        {"long history value", std::string(3000, 'a') + "\\r\\n",
         std::string(3000, 'a') + "\\r\\n"},
        {"Japanese", hiraganaA + fullWidthSpace, hiraganaA + fullWidthSpace},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        // A second section after Main, so the write must not spill into it.
        std::string content = "[Main]\r\nCall=old\r\n[Hamlog]\r\nOld_Version=5.21\r\n";
        ASSERT_TRUE(writeProfileString(content, "Main", "Call", c.value)) << c.name;
        // Asked in other letter case than the file's, checking the read still finds the written
        // line.
        EXPECT_EQ(readProfileString(content, "main", "CALL", "DEF"), c.readBack) << c.name;
        // The other section must keep its value after each write.
        EXPECT_EQ(readProfileString(content, "Hamlog", "Old_Version", ""), "5.21") << c.name;
    }
}

// A section counts when its bracket line stands, even with no keys: names are trimmed, letter case
// is ignored and text after the closing bracket is dropped. A commented bracket line, a bracket
// line without its closing bracket and the empty name of the lines before any section do not
// count.
TEST(ProfileDocument, SectionIsThereWithOrWithoutKeys)
{
    const app::ProfileDocument doc(
        "top=1\r\n[Rig]\r\n[wsjt-x]\r\nUDP=\r\n[ADIF ] ignored\r\n; [Hamlog]\r\n[Link\r\n");
    struct Case {
        const char* section;
        bool there;
    };
    const Case cases[] = {
        {"Rig", true},     {"RIG", true},   {" rig ", true}, {"WSJT-X", true},   {"ADIF", true},
        {"Hamlog", false}, {"Link", false}, {"", false},     {"Missing", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(doc.hasSection(c.section), c.there) << c.section;
}
