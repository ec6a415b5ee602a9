// The settings file's reader and writer against the Windows profile functions as Wine runs
// them on a Japanese system: GetPrivateProfileStringA / GetPrivateProfileIntA must read what
// readProfileString reads, and WritePrivateProfileStringA must leave a file that reads back
// like the one writeProfileString leaves.

#include "app/ProfileFile.h"
#include "tests/wine/WineTestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

namespace {

// Japanese names are built from UTF-16 with the code page named explicitly, so the bytes do
// not depend on how this source file is compiled.
std::string inCodePage(unsigned codePage, const wchar_t* wide)
{
    const int n = WideCharToMultiByte(codePage, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1)
        WideCharToMultiByte(codePage, 0, wide, -1, out.data(), n, nullptr, nullptr);
    return out;
}

std::string sjis(const wchar_t* wide) { return inCodePage(932, wide); }

std::string utf8(const wchar_t* wide) { return inCodePage(CP_UTF8, wide); }

// A UTF-16 little-endian file with its byte-order mark.
std::string utf16le(const wchar_t* wide)
{
    std::string out = "\xFF\xFE";
    for (const wchar_t* p = wide; *p; ++p) {
        out.push_back(static_cast<char>(*p & 0xFF));
        out.push_back(static_cast<char>((*p >> 8) & 0xFF));
    }
    return out;
}

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A scratch profile file, deleted when the object goes.
class ScratchFile {
public:
    explicit ScratchFile(const std::string& content) : path_(winetest::writeTempFile(content)) {}
    ~ScratchFile() { DeleteFileA(path_.c_str()); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::string& path() const { return path_; }
    std::string bytes() const { return readBytes(path_); }

private:
    std::string path_;
};

// Large enough for every value here, so Windows' truncation to the buffer never applies.
constexpr DWORD bufferSize = 1 << 16;

std::string windowsString(const std::string& path, const std::string& section,
                          const std::string& key, const std::string& defaultValue)
{
    std::string buffer(bufferSize, '\0');
    const DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), defaultValue.c_str(),
                                             buffer.data(), bufferSize, path.c_str());
    buffer.resize(n);
    return buffer;
}

// The names of a list of NUL-terminated names, as the enumerating calls return them.
std::vector<std::string> splitNames(const std::string& buffer, DWORD length)
{
    std::vector<std::string> names;
    std::size_t start = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (buffer[i] == '\0') {
            if (i > start)
                names.push_back(buffer.substr(start, i - start));
            start = i + 1;
        }
    }
    return names;
}

// Every section and key name that Windows enumerates in the file.
std::vector<std::pair<std::string, std::string>> windowsNames(const std::string& path)
{
    std::vector<std::pair<std::string, std::string>> names;
    std::string buffer(bufferSize, '\0');
    const DWORD n = GetPrivateProfileSectionNamesA(buffer.data(), bufferSize, path.c_str());
    for (const std::string& section : splitNames(buffer, n)) {
        std::string keys(bufferSize, '\0');
        const DWORD k = GetPrivateProfileStringA(section.c_str(), nullptr, "", keys.data(),
                                                 bufferSize, path.c_str());
        for (const std::string& key : splitNames(keys, k))
            names.emplace_back(section, key);
    }
    return names;
}

struct Lookup {
    std::string section;
    std::string key;
    std::string defaultValue = "dflt  ";
};

const std::string longValue = [] {
    std::string value;
    while (value.size() < 5000)
        value += "JA1ABC\\r\\n";
    return value;
}();

TEST(ProfileWine, RunsWithTheJapaneseCodePage)
{
    // The A functions convert through the ANSI code page; the settings file is code page 932.
    ASSERT_EQ(GetACP(), 932u);
}

TEST(ProfileWine, StringsReadAsWindowsReadsThem)
{
    const std::string link = sjis(L"リンク");
    const std::string newWindow = sjis(L"新ウィンドウ許可");
    const std::string tokyo = sjis(L"東京都");
    struct Case {
        const char* name;
        std::string content;
        std::vector<Lookup> lookups;
    } cases[] = {
        {"duplicate sections and keys",
         "[Main]\r\nCall=JA1ABC\r\nCall=JA2XYZ\r\n[Log]\r\nQth=TOKYO\r\n[main]\r\nCall=JA3QQQ\r\n"
         "Freq=7050\r\n",
         {{"Main", "Call"}, {"MAIN", "call"}, {"main", "Freq"}, {"Log", "Qth"}, {"Log", "Call"}}},
        {"lines without equals sign",
         "[Main]\r\nCall\r\nFreq=7050\r\nlonely line\r\n=nameless\r\n",
         {{"Main", "Call"}, {"Main", "Freq"}, {"Main", "lonely line"}, {"Main", "lonely"}}},
        {"comment lines",
         "; top comment\r\n[Main]\r\n;Call=JA9ZZZ\r\nCall=JA1ABC\r\n# Freq=1\r\nFreq=7050\r\n",
         {{"Main", "Call"}, {"Main", "Freq"}, {"Main", ";Call"}, {"", "; top comment"}}},
        {"blank lines",
         "\r\n\r\n[Main]\r\n\r\nCall=JA1ABC\r\n\r\n \t \r\nFreq=7050\r\n\r\n",
         {{"Main", "Call"}, {"Main", "Freq"}, {"Main", ""}}},
        {"section names with blanks",
         "[ Main ]\r\nCall=JA1ABC\r\n[Log ] trailing text\r\nQth=TOKYO\r\n[Odd]name]\r\nKey=1\r\n"
         "[unclosed\r\nKey=2\r\n",
         {{"Main", "Call"},
          {" Main ", "Call"},
          {"Log", "Qth"},
          {"Odd]name", "Key"},
          {"Odd", "Key"}}},
        {"blanks around equals sign",
         "[Main]\r\n  Call   =   JA1 ABC  \r\n\tFreq\t=\t7050\t\r\nQth= \r\nComments=\r\n",
         {{"Main", "Call"},
          {"Main", " Call "},
          {"Main", "Freq"},
          {"Main", "Qth"},
          {"Main", "Comments"}}},
        {"quoted values",
         "[Main]\r\nA=\"x\"\r\nB='x'\r\nC=\"x'\r\nD='x\"\r\nE=\"\r\nF=\"\"\r\nG=a \"b\" c\r\n"
         "H=\"a\" b \"c\"\r\nI= \" x \" \r\n",
         {{"Main", "A"},
          {"Main", "B"},
          {"Main", "C"},
          {"Main", "D"},
          {"Main", "E"},
          {"Main", "F"},
          {"Main", "G"},
          {"Main", "H"},
          {"Main", "I"},
          {"Main", "J", "\"q\""},
          {"Main", "J", "'q"}}},
        {"utf-8 byte-order mark",
         "\xEF\xBB\xBF[" + utf8(L"リンク") + "]\r\n" + utf8(L"新ウィンドウ許可")
             + "=N\r\n[Main]\r\n" + "Qth=" + utf8(L"東京都") + "\r\n",
         {{link, newWindow}, {"Main", "Qth"}, {"Main", "Call"}}},
        {"integers",
         "[Window]\r\nTop=0x10\r\nLeft= -5\r\nHeight=12abc\r\nWidth=0XfF\r\n",
         {{"Window", "Top"}, {"Window", "Left"}, {"Window", "Height"}, {"Window", "Width"}}},
        {"code page 932 names",
         "[" + link + "]\r\n" + newWindow + "=Y\r\n[Main]\r\nQth=" + tokyo + "\r\n",
         // ハ differs from ク only in its trail byte, 'n' against 'N': no case folding there.
         {{link, newWindow},
          {sjis(L"リンハ"), newWindow},
          {"Main", "Qth"},
          {"Main", "Missing", tokyo}}},
        {"very long value",
         "[Log]\r\nCall=" + longValue + "\r\nFreq=7050\r\n",
         {{"Log", "Call"}, {"Log", "Freq"}}},
        {"no final newline",
         "[Main]\r\nCall=JA1ABC\r\nFreq=7050",
         {{"Main", "Call"}, {"Main", "Freq"}}},
        {"bare line feeds",
         "[Main]\nCall=JA1ABC\nFreq=7050\n\n[Log]\nQth=TOKYO",
         {{"Main", "Call"}, {"Main", "Freq"}, {"Log", "Qth"}}},
        {"keys before the first section",
         "Orphan=1\r\n[Main]\r\nCall=JA1ABC\r\n",
         {{"", "Orphan"}, {"Main", "Orphan"}, {"Main", "Call"}}},
        {"lone carriage returns",
         "[Main]\rCall=JA1ABC\rFreq=7050\r",
         {{"Main", "Call"}, {"Main", "Freq"}}},
        {"end-of-file mark", "[Main]\r\nCall=JA1ABC\x1A\r\n\x1A", {{"Main", "Call"}}},
        {"utf-16 byte-order mark",
         utf16le(L"[リンク]\r\n新ウィンドウ許可 = N\r\n"),
         {{link, newWindow}, {"Main", "Call"}}},
        {"NUL inside a value",
         std::string("[Main]\r\nCall=JA\0"
                     "1\r\nFreq=7050\r\n",
                     30),
         {{"Main", "Call"}, {"Main", "Freq"}}},
        {"bracket line without closing bracket",
         "[Main]\r\nKey=1\r\n[unclosed\r\nKey=2\r\nOther=3\r\n",
         {{"unclosed", "Key"}, {"Main", "Key"}, {"Main", "Other"}, {"Main", "[unclosed"}}},
        {"empty file", "", {{"Main", "Call"}, {"Main", "Call", ""}, {"Main", "Call", " "}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFile file(c.content);
        for (const Lookup& l : c.lookups) {
            SCOPED_TRACE("[" + l.section + "] " + l.key + " default \"" + l.defaultValue + "\"");
            EXPECT_EQ(app::readProfileString(c.content, l.section, l.key, l.defaultValue),
                      windowsString(file.path(), l.section, l.key, l.defaultValue));
        }
    }
}

// GetPrivateProfileInt reads the leading digits of any value ("12abc" is 12, "abc" is 0) and
// knows only a lower-case "0x". The program reads its numbers as the framework's INI class
// does, a whole-number conversion of the string that also takes "0X", so a damaged value
// falls back to the key's default. That is the rule the settings file needs (a number that
// is not a whole number gives the default), so readProfileNumber is meant to differ from
// GetPrivateProfileInt there; wherever the value is a whole number the two agree.
TEST(ProfileWine, NumbersAgreeWhereTheValueIsAWholeNumber)
{
    const std::string content = "[Window]\r\nTop=0x10\r\nLeft= -5\r\nHeight=+480\r\nWidth=0\r\n"
                                "Max=2147483647\r\nEmpty=\r\nBare\r\nUpperHex=0XfF\r\n"
                                "Damaged=12abc\r\nWord=abc\r\nFraction=1.5\r\n";
    struct Case {
        const char* name;
        const char* key;
        long ours;   // what the program takes, with the default 25
        int windows; // what GetPrivateProfileInt gives, with the same default
    } cases[] = {
        {"hexadecimal", "Top", 16, 16},
        {"negative after blanks", "Left", -5, -5},
        {"explicit plus", "Height", 480, 480},
        {"zero", "Width", 0, 0},
        {"largest", "Max", 2147483647, 2147483647},
        {"empty value", "Empty", 25, 25},
        {"no equals sign", "Bare", 25, 25},
        {"missing", "Missing", 25, 25},
        {"upper-case hex prefix", "UpperHex", 255, 0},
        {"digits then letters", "Damaged", 25, 12},
        {"letters", "Word", 25, 0},
        {"fraction", "Fraction", 25, 1},
    };
    ScratchFile file(content);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(app::readProfileNumber(app::readProfileString(content, "Window", c.key, ""), 25),
                  c.ours);
        EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("Window", c.key, 25, file.path().c_str())),
                  c.windows);
    }
}

// The lines of a CR LF file without its empty lines.
std::string withoutBlankLines(const std::string& content)
{
    std::string out;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find("\r\n", start);
        end = end == std::string::npos ? content.size() : end + 2;
        if (content.compare(start, end - start, "\r\n") != 0)
            out.append(content, start, end - start);
        start = end;
    }
    return out;
}

struct Write {
    std::string section;
    std::string key;
    std::string value;
};

// Both files read the same, key by key, through both readers: the names Windows enumerates in
// either file, plus `extra` (names that must be absent in both, or that enumeration misses).
void expectSameReadings(const std::string& wineFile, const std::string& ourFile,
                        const std::vector<std::pair<std::string, std::string>>& extra)
{
    std::set<std::pair<std::string, std::string>> names(extra.begin(), extra.end());
    for (const auto& name : windowsNames(wineFile))
        names.insert(name);
    for (const auto& name : windowsNames(ourFile))
        names.insert(name);
    const std::string wineBytes = readBytes(wineFile);
    const std::string ourBytes = readBytes(ourFile);
    for (const auto& [section, key] : names) {
        SCOPED_TRACE("[" + section + "] " + key);
        const std::string expected = windowsString(wineFile, section, key, "dflt");
        EXPECT_EQ(windowsString(ourFile, section, key, "dflt"), expected);
        EXPECT_EQ(app::readProfileString(wineBytes, section, key, "dflt"), expected);
        EXPECT_EQ(app::readProfileString(ourBytes, section, key, "dflt"), expected);
    }
}

// Wine rewrites the whole file in its own form: blank lines dropped, names and values trimmed,
// section lines as "[name]", every line ending in CR LF. Windows, and this writer, change only
// the line of the key and keep the user's layout, which is what the program must do; the
// files must still hold the same settings.
TEST(ProfileWine, WritesReadBackAsWindowsWritesThem)
{
    const std::string link = sjis(L"リンク");
    const std::string newWindow = sjis(L"新ウィンドウ許可");
    const std::vector<Write> writes = {
        {"Main", "Style", "3"},                   // new key in an existing section
        {link, newWindow, "N"},                   // new section
        {"Window", "Top", "-5000"},               // replacing a value
        {"MAIN", "CALL", "JA9ZZZ"},               // a key of the first duplicate section
        {"Main", "Freq", "7050.5"},               // only the second duplicate has it
        {"Main", "Comments", "\"a \"b\" c\""},    // quotes in the value
        {"Log", "Qth", "TOKYO\\r\\nOSAKA\\r\\n"}, // a history value
        {"Window", "Top", "25"},                  // the same key again
    };
    struct Case {
        const char* name;
        std::string content;
        // The file is in Wine's own form apart from blank lines: Wine rewrites the whole file
        // without them, this writer keeps every line it does not change, so the bytes then
        // differ only by those blank lines.
        bool sameBytesButBlankLines;
    } cases[] = {
        {"plain layout",
         "; settings\r\n[Window]\r\nTop=0\r\nLeft=25\r\n\r\n[Main]\r\nCall=JA1ABC\r\n\r\n"
         "[Log]\r\nCall=JA1ABC\\r\\n\r\n\r\n[main]\r\nFreq=7050\r\n",
         true},
        {"awkward layout",
         "[ Window ]\n Top = 0 \nLeft\n\n[Main]  \nCall = 'JA1ABC'\n[Log]\nQth\n[main]\nFreq=7050",
         false},
        // Wine keeps such a file UTF-8; Windows takes it for code page 932 and writes that
        // into it. This writer turns it into code page 932 as a whole, so the bytes differ
        // from Wine's while every key reads the same.
        {"utf-8 byte-order mark",
         "\xEF\xBB\xBF[Window]\r\nTop=0\r\n[Main]\r\nCall=JA1ABC\r\nQth=" + utf8(L"東京都")
             + "\r\n[main]\r\nFreq=7050\r\n",
         false},
        // A stray last byte: Wine drops it when it rewrites the file, and so does this writer.
        {"utf-16 of odd length",
         utf16le(L"[Window]\r\nTop=0\r\n[Main]\r\nCall=JA1ABC\r\n[main]\r\nFreq=7050\r\n") + "X",
         false},
        {"empty file", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFile wine(c.content);
        ScratchFile ours(c.content);
        app::ProfileFile ourFile(ours.path());
        std::string ourContent = c.content;
        for (const Write& w : writes) {
            SCOPED_TRACE("write [" + w.section + "] " + w.key);
            ASSERT_TRUE(WritePrivateProfileStringA(w.section.c_str(), w.key.c_str(),
                                                   w.value.c_str(), wine.path().c_str()));
            ASSERT_TRUE(ourFile.writeString(w.section, w.key, w.value));
            ASSERT_TRUE(app::writeProfileString(ourContent, w.section, w.key, w.value));
        }
        EXPECT_EQ(ours.bytes(), ourContent);
        EXPECT_NE(ourContent.substr(0, 3), "\xEF\xBB\xBF") << "no UTF-8 file is written";
        expectSameReadings(wine.path(), ours.path(),
                           {{"Main", "Freq"}, {"main", "Freq"}, {link, newWindow}});
        if (c.sameBytesButBlankLines) {
            EXPECT_EQ(withoutBlankLines(ourContent), wine.bytes());
        }
    }
}

// The program writes the entry texts as they stand and reads them back trimmed. Wine drops a
// value's outer blanks when it writes; this writer keeps them, as Windows does, and the
// reading removes them either way.
TEST(ProfileWine, BlanksAroundAWrittenValueReadBackTrimmed)
{
    const std::string content = "[Main]\r\nQth=OSAKA\r\n";
    struct Case {
        const char* name;
        const char* key;
        const char* value;
    } cases[] = {
        {"replaced value", "Qth", "  TOKYO  "},
        {"new key", "Call", " JA1ABC\t"},
        {"only blanks", "Comments", "   "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFile wine(content);
        ScratchFile ours(content);
        ASSERT_TRUE(WritePrivateProfileStringA("Main", c.key, c.value, wine.path().c_str()));
        ASSERT_TRUE(app::ProfileFile(ours.path()).writeString("Main", c.key, c.value));
        EXPECT_NE(ours.bytes().find(std::string(c.key) + "=" + c.value + "\r\n"),
                  std::string::npos);
        expectSameReadings(wine.path(), ours.path(), {});
    }
}

} // namespace
