// The Win32 transport and the pure exchange against simulated loggers: real windows, real
// WM_COPYDATA in both directions, under Wine.

#include "logger/Exchange.h"
#include "logger/win32/ReplyReceiver.h"
#include "logger/win32/Win32Transport.h"
#include "tests/wine/WineTestSupport.h"
#include "text/AnsiText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

namespace {

using logger::ReferenceRow;
using winetest::SimLogger;

// Runs the pure exchange over the real Win32 transport against simulated logger processes and
// checks which windows take part and which rows come back. Each test starts one or more SimLogger
// processes, checks they started, then calls the fixture's exchange(). exchange() wraps the
// fixture's reply window in a fresh Win32Transport with a 2000 ms timeout. The helpers tie rows
// back to windows: row captions have the form "position-what", positionOf finds a window's 1-based
// place in the window table, and rowsOf keeps the rows whose caption carries that position. ansi
// turns UTF-16 literals into the ANSI bytes the exchange produces.
std::string ansi(std::u16string_view wide) { return text::toAnsi(wide); }

// Builds a row caption such as caption(1, "12") giving "1-12": window position, a dash, then the
// row's label.
std::string caption(int window, std::string_view what)
{
    return std::to_string(window) + "-" + std::string(what);
}

std::vector<std::string> captions(const std::vector<ReferenceRow>& rows)
{
    std::vector<std::string> out;
    for (const auto& row : rows)
        out.push_back(row.caption);
    return out;
}

// The 1-based position of `window` in the exchange's window table, 0 when absent.
int positionOf(const logger::ExchangeResult& result, HWND window)
{
    // The window table stores handles as integers, so the HWND is cast to compare.
    for (std::size_t i = 0; i < result.windows.size(); ++i)
        if (result.windows[i].handle == reinterpret_cast<std::uintptr_t>(window))
            return static_cast<int>(i + 1);
    return 0;
}

// The dash in the prefix keeps position 1 from also matching rows of window 10, whose captions
// start "10-"; rfind(prefix, 0) == 0 is a starts-with test.
std::vector<ReferenceRow> rowsOf(const logger::ExchangeResult& result, int position)
{
    std::vector<ReferenceRow> out;
    std::string prefix = std::to_string(position) + "-";
    for (const auto& row : result.rows)
        if (row.caption.rfind(prefix, 0) == 0)
            out.push_back(row);
    return out;
}

class ExchangeWine : public ::testing::Test {
protected:
    // Short enough to keep the hung-logger case quick, long enough for Wine.
    static constexpr unsigned kTimeoutMs = 2000;

    // The transport is rebuilt on each call but always over the same reply window, so a test may
    // send directly first and still run a full exchange afterwards.
    logger::ExchangeResult exchange()
    {
        logger::Win32Transport transport(replyWindow.handle(), replyWindow.receiver(), kTimeoutMs);
        return logger::runExchange(transport, logger::defaultOldVersionList);
    }

    logger::ReplyWindow replyWindow;
};

TEST_F(ExchangeWine, OneLoggerGivesInputSelectionAndTenNewestRecords)
{
    std::string log = winetest::writeTempFile(winetest::sampleLog(12, "JA1AA"));
    SimLogger sim({"--log=" + log, "--input=12", "--select=5"});
    // Another class with a Hamlog title takes no part.
    SimLogger other({"--class=TThwinX", "--title=Hamlog"}, 1, "TThwinX");
    ASSERT_TRUE(sim.started());
    ASSERT_TRUE(other.started());

    auto result = exchange();
    ASSERT_TRUE(result.found);
    ASSERT_EQ(result.windows.size(), 1u);
    EXPECT_FALSE(result.windows[0].oldVersion);
    EXPECT_EQ(result.windows[0].title, "Hamlog Ver5.35");

    // With --input=12 and --select=5, the rows are the input row, the selection row, then records
    // 12 down to 3: the ten newest of twelve.
    std::vector<std::string> expected = {ansi(u"1-入力"), ansi(u"1-選択")};
    for (int n = 12; n >= 3; --n)
        expected.push_back(caption(1, std::to_string(n)));
    EXPECT_EQ(captions(result.rows), expected);

    auto contacts = winetest::sampleLog(12, "JA1AA");
    ASSERT_EQ(result.rows.size(), 12u);
    // Row 0 is the input answer (record 12), row 1 the selection (record 5), and rows 2 to 11 are
    // records 12 to 3.
    EXPECT_EQ(result.rows[0].fields[logger::fieldCall], "JA1AA12");
    EXPECT_EQ(result.rows[1].fields[logger::fieldCall], "JA1AA5");
    EXPECT_EQ(result.rows[2].fields[logger::fieldCall], "JA1AA12");
    EXPECT_EQ(result.rows[11].fields[logger::fieldCall], "JA1AA3");
    // Double-byte fields arrive byte for byte.
    EXPECT_EQ(result.rows[1].fields[logger::fieldName], ansi(u"山田5"));
    EXPECT_EQ(result.rows[1].fields[logger::fieldRemarks1], ansi(u"□10東京都-23, 移動"));
    EXPECT_EQ(result.rows[1].fields[logger::fieldRemarks2], "remark2-5");
}

TEST_F(ExchangeWine, TwoLoggersAnswerInWindowOrder)
{
    SimLogger first({"--log=" + winetest::writeTempFile(winetest::sampleLog(4, "JA1AA")),
                     "--input=4", "--select=1"});
    SimLogger second({"--log=" + winetest::writeTempFile(winetest::sampleLog(2, "JH2BB")),
                      "--input=1", "--title=Hamlog Ver5.40"});
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(second.started());

    auto result = exchange();
    ASSERT_EQ(result.windows.size(), 2u);
    // The order of the two windows is not fixed in advance, so only the set of positions {1, 2} is
    // checked.
    int a = positionOf(result, first.windows().at(0));
    int b = positionOf(result, second.windows().at(0));
    ASSERT_EQ(std::set<int>({a, b}), std::set<int>({1, 2}));

    auto rowsA = rowsOf(result, a);
    auto rowsB = rowsOf(result, b);
    // First: input, selection, records 4..1. Second: input, no selection, records 2..1.
    ASSERT_EQ(rowsA.size(), 6u);
    ASSERT_EQ(rowsB.size(), 3u);
    for (const auto& row : rowsA)
        EXPECT_EQ(row.fields[logger::fieldCall].rfind("JA1AA", 0), 0u) << row.caption;
    for (const auto& row : rowsB)
        EXPECT_EQ(row.fields[logger::fieldCall].rfind("JH2BB", 0), 0u) << row.caption;
    EXPECT_EQ(rowsB[0].caption, caption(b, ansi(u"入力")));
    // The second log has two records and they come newest first, so the row after input is record
    // 2.
    EXPECT_EQ(rowsB[1].caption, caption(b, "2"));
    // Window 1's rows all come before window 2's.
    EXPECT_EQ(result.rows.front().caption.substr(0, 2), "1-");
    EXPECT_EQ(result.rows.back().caption.substr(0, 2), "2-");
}

TEST_F(ExchangeWine, EleventhLoggerWindowTakesNoPart)
{
    SimLogger sim({"--log=" + winetest::writeTempFile(winetest::sampleLog(3, "JA1AA")), "--input=1",
                   "--windows=11"},
                  11);
    ASSERT_TRUE(sim.started());
    auto windows = sim.windows();
    ASSERT_EQ(windows.size(), 11u);

    auto result = exchange();
    ASSERT_EQ(result.windows.size(), 10u);
    // The enumeration's first ten take part, the eleventh is left out.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(positionOf(result, windows[i]), i + 1);
    EXPECT_EQ(positionOf(result, windows[10]), 0);
    // Each: input row and records 3..1; records 0..-6 are not answered.
    EXPECT_EQ(result.rows.size(), 40u);
    // Window 10's oldest answered record, record 1, closes the list.
    EXPECT_EQ(result.rows.back().caption, "10-1");
}

TEST_F(ExchangeWine, OldVersionAnswersCarryCallOnLineZero)
{
    SimLogger old({"--log=" + winetest::writeTempFile(winetest::sampleLog(3, "JA1AA")), "--old",
                   "--input=2", "--select=1"});
    ASSERT_TRUE(old.started());

    auto result = exchange();
    ASSERT_EQ(result.windows.size(), 1u);
    EXPECT_TRUE(result.windows[0].oldVersion);
    EXPECT_EQ(result.windows[0].title, "Hamlog Ver5.25");
    ASSERT_EQ(result.rows.size(), 5u);
    // The input answer keeps its header line; selection and records start with Call.
    EXPECT_EQ(result.rows[0].fields[logger::fieldCall], "JA1AA2");
    EXPECT_EQ(result.rows[1].fields[logger::fieldCall], "JA1AA1");
    EXPECT_EQ(result.rows[2].fields[logger::fieldCall], "JA1AA3");
    EXPECT_EQ(result.rows[2].fields[logger::fieldRemarks2], "remark2-3");
}

TEST_F(ExchangeWine, AnswerOf1022BytesOrMoreReadsEmpty)
{
    // 1021 and 1022 bracket the size limit: the first is the largest answer kept, the second the
    // smallest dropped.
    struct Case {
        const char* name;
        int size;
        bool taken;
    } cases[] = {
        {"largest taken", 1021, true},
        {"smallest refused", 1022, false},
        {"far too large", 4000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimLogger sim({"--log=" + winetest::writeTempFile(winetest::sampleLog(2, "JA1AA")),
                       "--input=2", "--answer-size=" + std::to_string(c.size)});
        ASSERT_TRUE(sim.started());

        logger::Win32Transport transport(replyWindow.handle(), replyWindow.receiver(), kTimeoutMs);
        auto handle = reinterpret_cast<std::uintptr_t>(sim.windows().at(0));
        // Sends an input request directly, outside the exchange, to see the raw reply length for
        // each size.
        auto reply = transport.sendCopyData(handle, logger::inputRequestCode, "");
        // The logger still returns a positive result when the answer is dropped; only the reply
        // text reads empty.
        EXPECT_GT(reply.result, 0);
        EXPECT_EQ(reply.reply.size(), c.taken ? static_cast<std::size_t>(c.size) : 0u);

        auto result = exchange();
        // Input row only when taken; records 2 and 1 always, empty when refused.
        ASSERT_EQ(result.rows.size(), c.taken ? 3u : 2u);
        const auto& record = result.rows.back();
        EXPECT_EQ(record.caption, "1-1");
        EXPECT_EQ(record.fields[logger::fieldCall], c.taken ? "JA1AA1" : "");
    }
}

TEST_F(ExchangeWine, UnansweredRequestsAddNoRows)
{
    struct Case {
        const char* name;
        const char* option;
        std::size_t rows;
    } cases[] = {
        // Result 0: nothing at all.
        {"no answer", "--no-answer", 0},
        // A positive result without an answer: the count reads 0, so records 0..-9 come
        // back as ten empty rows.
        {"positive without answer", "--silent-positive", 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimLogger sim({"--log=" + winetest::writeTempFile(winetest::sampleLog(2, "JA1AA")),
                       "--input=1", c.option});
        ASSERT_TRUE(sim.started());
        auto result = exchange();
        EXPECT_TRUE(result.found);
        ASSERT_EQ(result.rows.size(), c.rows);
        // The captions run from "1-0" down to "1--9": record -9 written after the separator dash,
        // and every field left at its default.
        if (c.rows > 0) {
            EXPECT_EQ(result.rows.front().caption, "1-0");
            EXPECT_EQ(result.rows.back().caption, "1--9");
            EXPECT_EQ(result.rows.back().fields, ReferenceRow{}.fields);
        }
    }
}

TEST_F(ExchangeWine, HungLoggerTimesOutAndOthersStillAnswer)
{
    // The hang, 120000 ms, far outlasts kTimeoutMs, so the exchange must give up on this window
    // rather than wait.
    SimLogger hung({"--hang=120000", "--title=Hamlog Ver5.35 hung"});
    SimLogger good(
        {"--log=" + winetest::writeTempFile(winetest::sampleLog(3, "JA1AA")), "--input=3"});
    ASSERT_TRUE(hung.started());
    ASSERT_TRUE(good.started());

    auto result = exchange();
    // The hung window is still listed in the window table; it only contributes no rows.
    ASSERT_EQ(result.windows.size(), 2u);
    EXPECT_EQ(rowsOf(result, positionOf(result, hung.windows().at(0))).size(), 0u);
    auto rows = rowsOf(result, positionOf(result, good.windows().at(0)));
    // One input row plus records 3, 2 and 1. With --input=3, the input row's Call is JA1AA3.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].fields[logger::fieldCall], "JA1AA3");
}

TEST_F(ExchangeWine, NoLoggerFindsNothing)
{
    // No logger window is running, so found is false and the exchange returns no rows.
    auto result = exchange();
    EXPECT_FALSE(result.found);
    EXPECT_TRUE(result.rows.empty());
}

} // namespace
