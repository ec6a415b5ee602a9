#include "logger/Exchange.h"

#include "text/AnsiText.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace logger;

namespace {
std::string A(const char16_t* s) { return text::toAnsi(s); }

std::string joinLines(const std::vector<std::string>& lines)
{
    std::string out;
    for (const auto& line : lines)
        out += line + "\r\n";
    return out;
}

std::vector<std::string> contactFields(const std::string& call, const std::string& remarks)
{
    return {call, "24/05/01", "12:34J", "59", "59", "7.0245", "SSB", "1001",
            "PM95", "J", "Taro", "Tokyo", remarks, "rmk2"};
}

// A logger window as the tests script it: answers built like the real logger's, with knobs
// for old versions, silence and odd replies.
struct ScriptedWindow {
    TopLevelWindow top;
    bool oldVersion = false;
    std::string inputCall = "JA1IN";
    std::string selectionCall = "JA1SEL";
    std::string countLine = "COUNT=12";
    // Per request code: override of the whole reply, or of the send's result.
    std::map<std::uint32_t, std::string> replies;
    std::map<std::uint32_t, long long> results;
    std::map<std::string, long long> recordResults;

    CopyDataResult answer(std::uint32_t code, const std::string& data) const
    {
        CopyDataResult r;
        r.result = 1;
        if (auto it = results.find(code); it != results.end())
            r.result = it->second;
        if (code == recordRequestCode)
            if (auto it = recordResults.find(data); it != recordResults.end())
                r.result = it->second;
        if (r.result <= 0)
            return r;
        if (auto it = replies.find(code); it != replies.end()) {
            r.reply = it->second;
            return r;
        }
        std::vector<std::string> lines;
        if (code == inputRequestCode) {
            lines.push_back("INPUT");
            for (const auto& f : contactFields(inputCall, "in"))
                lines.push_back(f);
        } else if (code == countRequestCode) {
            lines.push_back(countLine);
        } else {
            if (!oldVersion)
                lines.push_back("OK");
            const std::string call = code == selectionRequestCode ? selectionCall : "JA1R" + data;
            for (const auto& f : contactFields(call, "r" + data))
                lines.push_back(f);
        }
        r.reply = joinLines(lines);
        return r;
    }
};

struct Sent {
    std::uint64_t window;
    std::uint32_t code;
    std::string data;
};

class ScriptedTransport : public LoggerTransport {
public:
    std::vector<ScriptedWindow> windows;
    std::vector<Sent> sent;
    int visited = 0;

    ScriptedWindow& addLogger(const std::string& title = "Hamlog Ver5.30")
    {
        ScriptedWindow w;
        w.top = {windows.size() + 100, "TThwin", title};
        windows.push_back(w);
        return windows.back();
    }
    void addOther(const std::string& className, const std::string& title)
    {
        ScriptedWindow w;
        w.top = {windows.size() + 100, className, title};
        windows.push_back(w);
    }

    void enumerateWindows(const std::function<bool(const TopLevelWindow&)>& visit) override
    {
        for (const auto& w : windows) {
            ++visited;
            if (!visit(w.top))
                return;
        }
    }
    CopyDataResult sendCopyData(std::uint64_t window, std::uint32_t code,
                                const std::string& data) override
    {
        sent.push_back({window, code, data});
        for (const auto& w : windows)
            if (w.top.handle == window && w.top.className == "TThwin")
                return w.answer(code, data);
        return {};
    }

    std::vector<std::string> recordData() const
    {
        std::vector<std::string> out;
        for (const auto& s : sent)
            if (s.code == recordRequestCode)
                out.push_back(s.data);
        return out;
    }
};

std::vector<std::string> captions(const ExchangeResult& result)
{
    std::vector<std::string> out;
    for (const auto& row : result.rows)
        out.push_back(row.caption);
    return out;
}

using Strings = std::vector<std::string>;
} // namespace

TEST(ExchangeReply, AcceptReplyTakesShortAnswersAsCStrings)
{
    const std::string big(1500, 'x');
    struct Case {
        const char* name;
        const char* data;
        std::size_t size;
        std::string expected;
    } cases[] = {
        {"null data", nullptr, 0, ""},
        {"no bytes", "abc", 0, ""},
        {"1021 bytes taken whole", big.data(), 1021, std::string(1021, 'x')},
        {"1022 bytes dropped", big.data(), 1022, ""},
        {"ends at the first nul", "ab\0cd", 5, "ab"},
        {"leading nul is empty", "\0ab", 3, ""},
        {"invalid double-byte bytes kept", "\x81\x20\xFF", 3, "\x81\x20\xFF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(acceptReply(c.data, c.size), c.expected) << c.name;
}

TEST(ExchangeReply, AnswerLinesSplitAtCrLfOnly)
{
    struct Case {
        const char* name;
        std::string answer;
        Strings expected;
    } cases[] = {
        {"empty", "", {}},
        {"one line without break", "JA1ABC", {"JA1ABC"}},
        {"trailing break adds no line", "a\r\nb\r\n", {"a", "b"}},
        {"empty lines kept", "\r\n\r\nc", {"", "", "c"}},
        {"lone lf and cr stay in the line", "a\nb\rc\r\nd", {"a\nb\rc", "d"}},
        {"cr cr lf", "a\r\r\nb", {"a\r", "b"}},
        {"lead byte before the break stays", "\x81\r\nB", {"\x81", "B"}},
        {"kanji with trail bytes", A(u"ソ表\r\n能"), {A(u"ソ表"), A(u"能")}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(answerLines(c.answer), c.expected) << c.name;
}

TEST(Exchange, NewVersionWindowGivesRowsInOrderWithExactRequests)
{
    ScriptedTransport t;
    t.addLogger();
    const auto result = runExchange(t, defaultOldVersionList);

    ASSERT_TRUE(result.found);
    ASSERT_EQ(result.windows.size(), 1u);
    EXPECT_FALSE(result.windows[0].oldVersion);
    EXPECT_EQ(captions(result),
              (Strings{A(u"1-入力"), A(u"1-選択"), "1-12", "1-11", "1-10", "1-9", "1-8", "1-7",
                       "1-6", "1-5", "1-4", "1-3"}));
    EXPECT_EQ(result.rows[0].fields[fieldCall], "JA1IN");
    EXPECT_EQ(result.rows[0].fields[fieldRemarks1], "in");
    EXPECT_EQ(result.rows[0].fields[fieldRemarks2], "rmk2");
    EXPECT_EQ(result.rows[1].fields[fieldCall], "JA1SEL");
    EXPECT_EQ(result.rows[2].fields[fieldCall], "JA1R12");
    EXPECT_EQ(result.rows[2].fields[fieldFreq], "7.0245");

    ASSERT_EQ(t.sent.size(), 13u);
    const std::uint32_t codes[] = {inputRequestCode, selectionRequestCode, countRequestCode};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(t.sent[i].code, codes[i]);
        EXPECT_TRUE(t.sent[i].data.empty());
        EXPECT_EQ(t.sent[i].window, 100u);
    }
    EXPECT_EQ(inputRequestCode, 1048691u);
    EXPECT_EQ(selectionRequestCode, 1048694u);
    EXPECT_EQ(countRequestCode, 1048692u);
    EXPECT_EQ(recordRequestCode, 1048695u);
    EXPECT_EQ(t.recordData(), (Strings{"12", "11", "10", "9", "8", "7", "6", "5", "4", "3"}));
}

TEST(Exchange, OldVersionWindowReadsCallFromLineZeroExceptForInput)
{
    ScriptedTransport t;
    t.addLogger("HAMLOG for Windows Ver5.25").oldVersion = true;
    t.addLogger("HAMLOG for Windows Ver5.30");
    const auto result = runExchange(t, defaultOldVersionList);

    ASSERT_EQ(result.windows.size(), 2u);
    EXPECT_TRUE(result.windows[0].oldVersion);
    EXPECT_FALSE(result.windows[1].oldVersion);
    ASSERT_EQ(result.rows.size(), 24u);
    for (const auto& row : result.rows)
        EXPECT_EQ(row.fields[fieldCall].substr(0, 3), "JA1") << row.caption;
    EXPECT_EQ(result.rows[0].fields[fieldCall], "JA1IN");
    EXPECT_EQ(result.rows[1].fields[fieldCall], "JA1SEL");
    EXPECT_EQ(result.rows[1].fields[fieldRemarks2], "rmk2");
    EXPECT_EQ(result.rows[12].caption, A(u"2-入力"));
}

TEST(Exchange, OldVersionListMatching)
{
    struct Case {
        const char* name;
        std::string list, title;
        bool old;
    } cases[] = {
        {"default list, 5.25 in the title", std::string(defaultOldVersionList), "Ver5.25", true},
        {"default list, other version", std::string(defaultOldVersionList), "Ver5.30", false},
        {"empty entries ignored", ",,5.25,,", "Ver5.25", true},
        {"only empty entries", ",,,", "Ver5.25", false},
        {"empty list", "", "Ver5.25", false},
        {"entries are not trimmed", "5.20, 5.25", "Ver5.25", false},
        {"case matters", "ver", "Ver5.25", false},
        {"last entry counts", "1.0,2.0,5.25", "x5.25y", true},
    };
    for (const auto& c : cases) {
        ScriptedTransport t;
        t.addLogger(c.title);
        const auto result = runExchange(t, c.list);
        ASSERT_EQ(result.windows.size(), 1u) << c.name;
        EXPECT_EQ(result.windows[0].oldVersion, c.old) << c.name;
    }
}

TEST(Exchange, WindowsAreFoundByExactClassNameOnly)
{
    ScriptedTransport t;
    t.addOther("TForm1", "Hamlog");
    t.addOther("tthwin", "Hamlog");
    t.addOther("TThwin2", "Hamlog");
    t.addLogger();
    const auto result = runExchange(t, "");
    ASSERT_EQ(result.windows.size(), 1u);
    EXPECT_EQ(result.windows[0].handle, 103u);
    for (const auto& s : t.sent)
        EXPECT_EQ(s.window, 103u);
}

TEST(Exchange, EleventhWindowStopsTheSearch)
{
    ScriptedTransport t;
    for (int i = 0; i < 12; ++i)
        t.addLogger();
    const auto result = runExchange(t, "");
    EXPECT_EQ(t.visited, 11);
    ASSERT_EQ(result.windows.size(), 10u);
    EXPECT_EQ(result.rows.size(), 120u);
    EXPECT_EQ(result.rows.back().caption, "10-3");
    for (const auto& s : t.sent)
        EXPECT_LT(s.window, 110u);
}

TEST(Exchange, NoWindowKeepsTheCallersRows)
{
    ScriptedTransport t;
    t.addOther("Notepad", "Hamlog");
    const auto result = runExchange(t, "");
    EXPECT_FALSE(result.found);
    EXPECT_TRUE(result.rows.empty());
    EXPECT_TRUE(t.sent.empty());
}

TEST(Exchange, CountLineGivesTheTenRecordNumbers)
{
    struct Case {
        const char* name;
        std::string countLine;
        long long newest;
    } cases[] = {
        {"count 3 goes below zero", "COUNT=3", 3},
        {"four digits", "COUNT=1234", 1234},
        {"garbage reads 0", "COUNT=abc", 0},
        {"shorter than six characters", "12345", 0},
        {"leading spaces and trailing text", "COUNT=  42xyz", 42},
        {"negative", "COUNT=-5", -5},
        {"six double-byte characters", A(u"ＣＯＵＮＴ：7"), 7},
        {"overflow saturates at 32 bits", "COUNT=99999999999999999999", 2147483647},
        {"underflow saturates at 32 bits", "COUNT=-99999999999999999999", -2147483648LL},
    };
    for (const auto& c : cases) {
        ScriptedTransport t;
        t.addLogger().countLine = c.countLine;
        runExchange(t, "");
        Strings expected;
        for (long long k = 0; k < 10; ++k)
            expected.push_back(std::to_string(c.newest - k));
        EXPECT_EQ(t.recordData(), expected) << c.name;
    }
    ScriptedTransport t;
    t.addLogger().countLine = "COUNT=3";
    runExchange(t, "");
    EXPECT_EQ(t.recordData(), (Strings{"3", "2", "1", "0", "-1", "-2", "-3", "-4", "-5", "-6"}));
}

TEST(Exchange, SilentCountAndEmptyCountReplyReadAsZero)
{
    for (bool silent : {true, false}) {
        ScriptedTransport t;
        auto& w = t.addLogger();
        if (silent)
            w.results[countRequestCode] = 0;
        else
            w.replies[countRequestCode] = "";
        runExchange(t, "");
        EXPECT_EQ(t.recordData().front(), "0") << silent;
        EXPECT_EQ(t.recordData().back(), "-9") << silent;
    }
}

TEST(Exchange, UnansweredRequestsAddNoRows)
{
    ScriptedTransport t;
    auto& w = t.addLogger();
    w.countLine = "COUNT=5";
    w.results[inputRequestCode] = 0;
    w.results[selectionRequestCode] = -1;
    w.recordResults["4"] = 0;
    w.recordResults["0"] = -5;
    w.recordResults["-4"] = 0;
    const auto result = runExchange(t, "");
    EXPECT_EQ(captions(result), (Strings{"1-5", "1-3", "1-2", "1-1", "1--1", "1--2", "1--3"}));
    EXPECT_EQ(t.sent.size(), 13u); // every request still goes out
}

TEST(Exchange, PositiveResultWithoutReply)
{
    ScriptedTransport t;
    auto& w = t.addLogger();
    w.countLine = "COUNT=1";
    for (auto code : {inputRequestCode, selectionRequestCode, recordRequestCode})
        w.replies[code] = "";
    const auto result = runExchange(t, "");
    // Input and selection need a call sign; records are listed with empty fields.
    ASSERT_EQ(result.rows.size(), 10u);
    EXPECT_EQ(result.rows[0].caption, "1-1");
    for (const auto& row : result.rows)
        for (const auto& field : row.fields)
            EXPECT_TRUE(field.empty()) << row.caption;
}

TEST(Exchange, OddRepliesNeverLoseTheRowOrCrash)
{
    const std::string fourteen = joinLines(contactFields("JA1ODD", "rmk"));
    // Padding inside the last field, so a field shows that the whole answer was taken.
    const std::string base = "OK\r\n" + fourteen.substr(0, fourteen.size() - 2);
    auto padded = [&](std::size_t size) { return base + std::string(size - base.size(), 'z'); };
    std::string many = "OK\r\n" + fourteen;
    for (int i = 0; i < 300; ++i)
        many += "x\r\n";

    struct Case {
        const char* name;
        std::string reply;
        bool selectionRow;
        std::string call, remarks2;
    } cases[] = {
        {"1021 bytes taken", padded(1021), true, "JA1ODD",
         "rmk2" + std::string(1021 - base.size(), 'z')},
        {"1022 bytes empty", padded(1022), false, "", ""},
        {"nul ends the answer", std::string("OK\r\nJA1NUL\0\r\nx\r\n", 16), true, "JA1NUL", ""},
        {"invalid double-byte bytes kept", "OK\r\n\x81\xFF\x81\r\nDATE", true, "\x81\xFF\x81", ""},
        {"hundreds of lines", many, true, "JA1ODD", "rmk2"},
        {"no cr lf", "JA1ONE", false, "", ""},
        {"lone lf is no line break", "OK\nJA1LF\r\nDATE", true, "DATE", ""},
    };
    ASSERT_LT(many.size(), replyLimit);
    for (const auto& c : cases) {
        ScriptedTransport t;
        auto& w = t.addLogger();
        w.replies[selectionRequestCode] = c.reply;
        w.replies[recordRequestCode] = c.reply;
        w.countLine = "COUNT=1";
        const auto result = runExchange(t, "");
        // Input row, maybe the selection row, ten record rows.
        ASSERT_EQ(result.rows.size(), c.selectionRow ? 12u : 11u) << c.name;
        const auto& record = result.rows.back();
        EXPECT_EQ(record.caption, "1--8") << c.name;
        EXPECT_EQ(record.fields[fieldCall], c.call) << c.name;
        EXPECT_EQ(record.fields[fieldRemarks2], c.remarks2) << c.name;
    }
}
