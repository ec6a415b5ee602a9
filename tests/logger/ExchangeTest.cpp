/*
 * Tests runExchange, which finds logger windows by class name, sends each one input, selection,
 * count and record requests, and turns their CR LF separated answers into captioned rows. It also
 * tests the reply helpers acceptReply and answerLines. Each test fills a LoggerScript with windows
 * and scripted answers, mostly through addLogger, then runs the exchange over a ScriptedLogger
 * wrapped around that shared script. It then checks the result together with the sends and visits
 * the script recorded. Several tests rely on a later answer or refuse for the same window and code
 * replacing the one addLogger set.
 */
#include "logger/Exchange.h"

#include "tests/logger/ScriptedLogger.h"
#include "text/AnsiText.h"

#include <gtest/gtest.h>

#include <memory>

using namespace logger;

namespace {
// Turns a UTF-16 literal into code-page bytes through text::toAnsi, so expected kanji captions and
// fields can be written readably.
std::string A(const char16_t* s) { return text::toAnsi(s); }

// Fourteen fields in answer order: Call first, the given remarks thirteenth, and a fixed second
// remarks last, which tests read through fieldCall, fieldFreq, fieldRemarks1 and fieldRemarks2.
std::vector<std::string> contactFields(const std::string& call, const std::string& remarks)
{
    return {call,   "24/05/01", "12:34J", "59",   "59",    "7.0245", "SSB",
            "1001", "PM95",     "J",      "Taro", "Tokyo", remarks,  "rmk2"};
}

// A contact answer with `lead` as the line before Call (none when null).
std::string contactReply(const char* lead, const std::string& call, const std::string& remarks)
{
    // With a lead, the exchange has to skip that first line to reach Call; the old-version layout
    // omits it, so Call sits on line zero.
    std::vector<std::string> lines;
    if (lead)
        lines.push_back(lead);
    for (const auto& field : contactFields(call, remarks))
        lines.push_back(field);
    return answerText(lines);
}

// A logger window that answers as the real one does: its input window, its selection, a count
// whose newest record is `newest`, and the ten records from there down ("JA1R<number>"). An
// old version writes no line before Call in its selection and records.
std::uint64_t addLogger(LoggerScript& s, const std::string& title = "Hamlog Ver5.30",
                        bool oldVersion = false, long long newest = 12)
{
    const auto w = s.addWindow("TThwin", title);
    const char* lead = oldVersion ? nullptr : "OK";
    // The input answer keeps its INPUT lead even for old versions, because the exchange skips a
    // line before Call in input answers whatever the version.
    s.answer(w, inputRequestCode, contactReply("INPUT", "JA1IN", "in"));
    s.answer(w, selectionRequestCode, contactReply(lead, "JA1SEL", "r"));
    s.answerCount(w, newest);
    // Scripts exactly the ten records the exchange requests after the count; for example, newest
    // 12 scripts records 12 down to 3.
    for (long long n = newest; n > newest - 10; --n) {
        const std::string number = std::to_string(n);
        s.answerRecord(w, n, contactReply(lead, "JA1R" + number, "r" + number));
    }
    return w;
}

// A fresh transport per run over the shared script, so the caller can still inspect sends and
// visited afterwards.
ExchangeResult run(const std::shared_ptr<LoggerScript>& script, std::string_view oldVersionList)
{
    ScriptedLogger transport(script);
    return runExchange(transport, oldVersionList);
}

std::vector<std::string> captions(const ExchangeResult& result)
{
    std::vector<std::string> out;
    for (const auto& row : result.rows)
        out.push_back(row.caption);
    return out;
}

using Strings = std::vector<std::string>;
} // namespace

// acceptReply keeps a reply of up to 1021 bytes whole and turns a 1022-byte one into an empty
// string. It cuts at the first nul and leaves bytes that form no valid double-byte character as
// they are.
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

// Only the CR LF pair splits. In "a\r\r\nb" the first CR stays in line "a\r", and a final CR LF
// adds no empty line. The last two cases check that a split never lands inside a double-byte
// character.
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

// One new-version window gives input, selection, then records newest first, each captioned with
// its 1-based window number. That makes 13 sends: input, selection and count carry no data, and
// each of the ten record requests carries its record number as text.
TEST(Exchange, NewVersionWindowGivesRowsInOrderWithExactRequests)
{
    auto s = std::make_shared<LoggerScript>();
    const auto w = addLogger(*s);
    const auto result = run(s, defaultOldVersionList);

    ASSERT_TRUE(result.found);
    ASSERT_EQ(result.windows.size(), 1u);
    EXPECT_FALSE(result.windows[0].oldVersion);
    EXPECT_EQ(captions(result), (Strings{A(u"1-入力"), A(u"1-選択"), "1-12", "1-11", "1-10", "1-9",
                                         "1-8", "1-7", "1-6", "1-5", "1-4", "1-3"}));
    EXPECT_EQ(result.rows[0].fields[fieldCall], "JA1IN");
    EXPECT_EQ(result.rows[0].fields[fieldRemarks1], "in");
    EXPECT_EQ(result.rows[0].fields[fieldRemarks2], "rmk2");
    EXPECT_EQ(result.rows[1].fields[fieldCall], "JA1SEL");
    EXPECT_EQ(result.rows[2].fields[fieldCall], "JA1R12");
    EXPECT_EQ(result.rows[2].fields[fieldFreq], "7.0245");

    ASSERT_EQ(s->sends.size(), 13u);
    const std::uint32_t codes[] = {inputRequestCode, selectionRequestCode, countRequestCode};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s->sends[i].code, codes[i]);
        EXPECT_TRUE(s->sends[i].data.empty());
        EXPECT_EQ(s->sends[i].window, w);
    }
    // Pins the request codes to fixed values.
    EXPECT_EQ(inputRequestCode, 1048691u);
    EXPECT_EQ(selectionRequestCode, 1048694u);
    EXPECT_EQ(countRequestCode, 1048692u);
    EXPECT_EQ(recordRequestCode, 1048695u);
    EXPECT_EQ(s->recordData(), (Strings{"12", "11", "10", "9", "8", "7", "6", "5", "4", "3"}));
}

// The 5.25 title marks the first window old, so Call is read from line zero of its selection and
// record answers. Its input answer still has the INPUT line skipped, so every call starts with
// JA1. The second window's rows begin at index 12.
TEST(Exchange, OldVersionWindowReadsCallFromLineZeroExceptForInput)
{
    auto s = std::make_shared<LoggerScript>();
    addLogger(*s, "HAMLOG for Windows Ver5.25", true);
    addLogger(*s, "HAMLOG for Windows Ver5.30");
    const auto result = run(s, defaultOldVersionList);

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

// Each list entry is a plain, case-sensitive substring test on the title. Empty entries between
// commas are skipped and spaces are kept, so " 5.25" does not match "Ver5.25".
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
        auto s = std::make_shared<LoggerScript>();
        addLogger(*s, c.title);
        const auto result = run(s, c.list);
        ASSERT_EQ(result.windows.size(), 1u) << c.name;
        EXPECT_EQ(result.windows[0].oldVersion, c.old) << c.name;
    }
}

// Only the class name exactly TThwin counts: a different case or an extra suffix is passed over,
// and no request reaches those windows.
TEST(Exchange, WindowsAreFoundByExactClassNameOnly)
{
    auto s = std::make_shared<LoggerScript>();
    s->addWindow("TForm1", "Hamlog");
    s->addWindow("tthwin", "Hamlog");
    s->addWindow("TThwin2", "Hamlog");
    const auto w = addLogger(*s);
    const auto result = run(s, "");
    ASSERT_EQ(result.windows.size(), 1u);
    EXPECT_EQ(result.windows[0].handle, w);
    for (const auto& send : s->sends)
        EXPECT_EQ(send.window, w);
}

// The search visits eleven windows and stops, keeping ten, which gives 120 rows with the last
// captioned 10-3. Handles grow in the order windows were added, so no send above loggers[9] shows
// the eleventh and twelfth were never asked.
TEST(Exchange, EleventhWindowStopsTheSearch)
{
    auto s = std::make_shared<LoggerScript>();
    std::vector<std::uint64_t> loggers;
    for (int i = 0; i < 12; ++i)
        loggers.push_back(addLogger(*s));
    const auto result = run(s, "");
    EXPECT_EQ(s->visited, 11);
    ASSERT_EQ(result.windows.size(), 10u);
    EXPECT_EQ(result.rows.size(), 120u);
    EXPECT_EQ(result.rows.back().caption, "10-3");
    for (const auto& send : s->sends)
        EXPECT_LE(send.window, loggers[9]);
}

// Without a matching window, found stays false, no rows are added and nothing is sent.
TEST(Exchange, NoWindowKeepsTheCallersRows)
{
    auto s = std::make_shared<LoggerScript>();
    s->addWindow("OtherWindow", "Hamlog");
    const auto result = run(s, "");
    EXPECT_FALSE(result.found);
    EXPECT_TRUE(result.rows.empty());
    EXPECT_TRUE(s->sends.empty());
}

// The count is read from the text after the first six characters, where a double-byte character
// counts as one. It is read as a 32-bit number that skips leading spaces, stops at the first
// non-digit and saturates on overflow. Unreadable text or a line shorter than six characters reads
// as 0. The ten record numbers run down from it: COUNT=3 gives 3 down to -6.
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
        auto s = std::make_shared<LoggerScript>();
        const auto w = addLogger(*s);
        // Replaces the count answer addLogger scripted.
        s->answer(w, countRequestCode, answerText({c.countLine}));
        run(s, "");
        Strings expected;
        for (long long k = 0; k < 10; ++k)
            expected.push_back(std::to_string(c.newest - k));
        EXPECT_EQ(s->recordData(), expected) << c.name;
    }
    // A real count of 3 shows that record numbers at or below zero are still requested.
    auto s = std::make_shared<LoggerScript>();
    addLogger(*s, "Hamlog Ver5.30", false, 3);
    run(s, "");
    EXPECT_EQ(s->recordData(), (Strings{"3", "2", "1", "0", "-1", "-2", "-3", "-4", "-5", "-6"}));
}

// A refused count and an empty count answer both read as 0, so records 0 down to -9 are requested.
TEST(Exchange, SilentCountAndEmptyCountReplyReadAsZero)
{
    for (bool silent : {true, false}) {
        auto s = std::make_shared<LoggerScript>();
        const auto w = addLogger(*s);
        if (silent)
            s->refuse(w, countRequestCode, 0);
        else
            s->answer(w, countRequestCode, "");
        run(s, "");
        EXPECT_EQ(s->recordData().front(), "0") << silent;
        EXPECT_EQ(s->recordData().back(), "-9") << silent;
    }
}

// Results 0 and negative both mean unanswered: refused input, selection and records 4, 0 and -4
// lose their rows, while the other records keep theirs.
TEST(Exchange, UnansweredRequestsAddNoRows)
{
    auto s = std::make_shared<LoggerScript>();
    const auto w = addLogger(*s, "Hamlog Ver5.30", false, 5);
    s->refuse(w, inputRequestCode, 0);
    s->refuse(w, selectionRequestCode, -1);
    s->refuse(w, recordRequestCode, 0, "4");
    s->refuse(w, recordRequestCode, -5, "0");
    s->refuse(w, recordRequestCode, 0, "-4");
    const auto result = run(s, "");
    EXPECT_EQ(captions(result), (Strings{"1-5", "1-3", "1-2", "1-1", "1--1", "1--2", "1--3"}));
    EXPECT_EQ(s->sends.size(), 13u); // every request still goes out
}

// Records 1 down to -8 alternate between an empty reply and no reply at all, and each still gets a
// row, so ten rows start at record 1.
TEST(Exchange, PositiveResultWithoutReply)
{
    auto s = std::make_shared<LoggerScript>();
    const auto w = addLogger(*s, "Hamlog Ver5.30", false, 1);
    s->answer(w, inputRequestCode, "");
    s->answer(w, selectionRequestCode, std::nullopt);
    for (long long n = 1; n > -9; --n)
        s->answerRecord(w, n, n % 2 ? std::optional<std::string>("") : std::nullopt);
    const auto result = run(s, "");
    // Input and selection need a call sign; records are listed with empty fields.
    ASSERT_EQ(result.rows.size(), 10u);
    EXPECT_EQ(result.rows[0].caption, "1-1");
    for (const auto& row : result.rows)
        for (const auto& field : row.fields)
            EXPECT_TRUE(field.empty()) << row.caption;
}

// The same reply goes to the selection and to every record, and the last record row (-8) shows how
// it was read. A selection row appears only when a call sign is found, while record rows always
// appear.
TEST(Exchange, OddRepliesNeverLoseTheRowOrCrash)
{
    const std::string fourteen = answerText(contactFields("JA1ODD", "rmk"));
    // Padding inside the last field, so a field shows that the whole answer was taken.
    const std::string base = "OK\r\n" + fourteen.substr(0, fourteen.size() - 2);
    // Builds a reply of exactly size bytes by padding the last field with z, so at 1021 the
    // padding lands in remarks2 and at 1022 the whole reply is lost.
    auto padded = [&](std::size_t size) { return base + std::string(size - base.size(), 'z'); };
    // Three hundred extra lines past the fourteen fields must be ignored.
    std::string many = "OK\r\n" + fourteen;
    for (int i = 0; i < 300; ++i)
        many += "x\r\n";

    // With no CR LF, the single line is taken as the lead and skipped, so there is no call.
    // Likewise "OK\nJA1LF" is one lead line, which makes DATE the call.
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
    // The many-lines case must stay under replyLimit, so that it tests line count rather than
    // size.
    ASSERT_LT(many.size(), replyLimit);
    for (const auto& c : cases) {
        auto s = std::make_shared<LoggerScript>();
        const auto w = addLogger(*s, "Hamlog Ver5.30", false, 1);
        s->answer(w, selectionRequestCode, c.reply);
        for (long long n = 1; n > -9; --n)
            s->answerRecord(w, n, c.reply);
        const auto result = run(s, "");
        // Input row, maybe the selection row, ten record rows.
        ASSERT_EQ(result.rows.size(), c.selectionRow ? 12u : 11u) << c.name;
        const auto& record = result.rows.back();
        EXPECT_EQ(record.caption, "1--8") << c.name;
        EXPECT_EQ(record.fields[fieldCall], c.call) << c.name;
        EXPECT_EQ(record.fields[fieldRemarks2], c.remarks2) << c.name;
    }
}
