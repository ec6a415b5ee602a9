// The line protocol between Marlwick and its Wine helper: hex, commands, answers and the
// answer to EXCHANGE as the Linux side reads it, and a session served over a scripted logger.

#include "logger/HelperProtocol.h"
#include "logger/Exchange.h"
#include "tests/logger/ScriptedLogger.h"
#include "text/AnsiText.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace logger::helper;

// Code-page bytes of a UTF-16 literal, for captions and titles with kanji.
std::string ansi(std::u16string_view wide) { return text::toAnsi(wide); }

// All 256 byte values survive toHex and fromHex. Empty data is written as "-", and fromHex gives
// an empty optional for odd length, non-hex digits, empty text or spaces, so "-" is the only
// spelling of nothing.
TEST(HelperProtocol, HexKeepsEveryByte)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    EXPECT_EQ(fromHex(toHex(all)), all);
    EXPECT_EQ(toHex(""), "-");
    EXPECT_EQ(fromHex("-"), "");
    EXPECT_EQ(fromHex("4A61"), "Ja");

    struct Case {
        const char* name;
        const char* hex;
    } bad[] = {{"odd length", "4a6"}, {"not hex", "4g"}, {"empty", ""}, {"space", "4a 61"}};
    for (const auto& c : bad)
        EXPECT_FALSE(fromHex(c.hex).has_value()) << c.name;
}

// A SEND line holds a hex handle, a hex code and hex data, separated by single spaces, and
// parseCommand ignores a trailing CR. Keywords must be upper case, there must be exactly three
// arguments, and the handle must not be negative. A code of nine hex digits is too large.
TEST(HelperProtocol, CommandsRoundTripAndBadOnesAreInvalid)
{
    SendCommand send{0x10038, logger::recordRequestCode, "-3"};
    Command parsed = parseCommand(formatSend(send) + "\r");
    ASSERT_EQ(parsed.kind, CommandKind::Send);
    EXPECT_EQ(parsed.send.window, send.window);
    EXPECT_EQ(parsed.send.code, send.code);
    EXPECT_EQ(parsed.send.data, send.data);
    EXPECT_EQ(parseCommand("SEND 10038 100073 -").send.data, "");
    EXPECT_EQ(parseCommand(formatEnumerate()).kind, CommandKind::Enumerate);
    EXPECT_EQ(parseCommand("QUIT").kind, CommandKind::Quit);

    struct Case {
        const char* name;
        const char* line;
    } bad[] = {
        {"empty", ""},
        {"lower case", "enum"},
        {"missing data", "SEND 10038 100073"},
        {"extra field", "SEND 10038 100073 - -"},
        {"bad handle", "SEND xyz 100073 -"},
        {"negative handle", "SEND -1 100073 -"},
        {"code too large", "SEND 1 100000000 -"},
        {"bad data", "SEND 1 100073 abc"},
        {"two spaces", "SEND  1 100073 -"},
    };
    for (const auto& c : bad)
        EXPECT_EQ(parseCommand(c.line).kind, CommandKind::Invalid) << c.name;
}

// Window lines are W, handle, class and title, and result lines are R, result and reply, with text
// in hex and "-" for empty. CR LF and nul bytes in a reply survive the trip. parseResult refuses
// any line that is not a complete R line with a signed number and no plus sign.
TEST(HelperProtocol, AnswersRoundTripAndGarbageIsRejected)
{
    logger::TopLevelWindow window{0x20044, "TThwin", "\x83\x6e\x83\x80 Ver5.35"};
    auto parsedWindow = parseWindow(formatWindow(window) + "\r");
    ASSERT_TRUE(parsedWindow);
    EXPECT_EQ(parsedWindow->handle, window.handle);
    EXPECT_EQ(parsedWindow->className, window.className);
    EXPECT_EQ(parsedWindow->title, window.title);
    EXPECT_EQ(parseWindow("W 1 - -")->title, "");

    logger::CopyDataResult result{-7, std::string("a\r\nb\0c", 6)};
    auto parsedResult = parseResult(formatResult(result));
    ASSERT_TRUE(parsedResult);
    EXPECT_EQ(parsedResult->result, -7);
    EXPECT_EQ(parsedResult->reply, result.reply);

    struct Case {
        const char* name;
        const char* line;
    } garbage[] = {
        {"banner", "MARLWICK-HELPER 1"}, {"end", "END"},          {"short result", "R 1"},
        {"text result", "R one -"},      {"plus sign", "R +1 -"}, {"window as result", "W 1 - -"},
        {"bad title", "W 1 - zz"},       {"noise", "\x01\xff"},
    };
    for (const auto& c : garbage)
        EXPECT_FALSE(parseResult(c.line).has_value()) << c.name;
    EXPECT_FALSE(parseWindow("R 1 -").has_value());
    EXPECT_FALSE(parseWindow("W 1 -").has_value());
}

// The answer of a whole exchange in the helper reads back as the exchange gave it, progress
// lines anywhere before its end.
TEST(HelperExchangeAnswer, ReadsBackWhatTheHelperFound)
{
    // Titles and row fields must read back byte for byte, including CR, LF and tab inside a field.
    logger::ExchangeResult sent;
    sent.found = true;
    sent.windows = {{0x20044, ansi(u"Hamlog Ver5.35 交信ログ"), false}, {0x1a, "", true}};
    logger::ReferenceRow row;
    row.caption = ansi(u"1-入力");
    row.fields[logger::fieldCall] = "JA1AA";
    row.fields[logger::fieldRemarks1] = ansi(u"□10東京都-23, 移動") + "\r \n\t";
    logger::ReferenceRow empty;
    empty.caption = "2-0";
    sent.rows = {row, empty};

    // A progress line goes ahead of the answer, and readExchangeLine classifies each line while
    // filling read.
    const std::string answer = std::string(kProgress) + "\n" + formatExchangeResult(sent);
    logger::ExchangeResult read;
    std::vector<ExchangeLine> kinds;
    std::size_t start = 0;
    // Splitting with <= also reads the text after the last LF. The expected kinds end at End, so
    // the formatted answer has no trailing newline.
    while (start <= answer.size()) {
        const std::size_t end = std::min(answer.find('\n', start), answer.size());
        kinds.push_back(readExchangeLine(answer.substr(start, end - start), read));
        start = end + 1;
    }
    using Line = ExchangeLine;
    EXPECT_EQ(kinds, (std::vector<Line>{Line::Progress, Line::Window, Line::Window, Line::Row,
                                        Line::Row, Line::End}));
    EXPECT_TRUE(read.found);
    ASSERT_EQ(read.windows.size(), 2u);
    EXPECT_EQ(read.windows[0].title, sent.windows[0].title);
    EXPECT_EQ(read.windows[1].handle, 0x1au);
    EXPECT_TRUE(read.windows[1].oldVersion);
    ASSERT_EQ(read.rows.size(), 2u);
    EXPECT_EQ(read.rows[0].caption, row.caption);
    EXPECT_EQ(read.rows[0].fields, row.fields);
    EXPECT_EQ(read.rows[1].caption, "2-0");
    EXPECT_EQ(read.rows[1].fields, logger::ReferenceRow{}.fields);

    // An END with nothing before it leaves found false.
    logger::ExchangeResult none;
    EXPECT_EQ(readExchangeLine("END", none), Line::End);
    EXPECT_FALSE(none.found);
}

// A row that no answer could have given is refused like any other broken line.
TEST(HelperExchangeAnswer, RowsPassTheChecksOfOneAnswer)
{
    using Line = ExchangeLine;
    auto fields = [](std::string call, std::string remarks = "rmk") {
        std::vector<std::string> f{call,   "24/05/01", "1200J", "59",   "59",    "7.0245", "CW",
                                   "1001", "PM95",     "J",     "Taro", "Tokyo", remarks,  ""};
        return f;
    };
    // A row is taken only if its fields, joined by 13 CR LF pairs, could have fit one accepted
    // answer. The fixed fields add up to 46 bytes and the breaks to 26, so the call is sized to
    // reach exactly 1021 or 1022. CR LF or a nul inside a field is refused, since the answer would
    // have been split or cut there. The caption needs a window number between 1 and the windows
    // read so far, then the input word, the selection word or a record number with no leading
    // zero.
    struct Case {
        const char* name;
        std::string caption;
        std::vector<std::string> fields;
        Line kind;
    } cases[] = {
        {"input row", ansi(u"1-入力"), fields("JA1AA"), Line::Row},
        {"selection row of window 2", ansi(u"2-選択"), fields("JA1AA"), Line::Row},
        {"record row", "1-1234", fields("JA1AA"), Line::Row},
        {"negative record", "2--9", fields(""), Line::Row},
        {"fields of 1021 bytes with their line ends", "1-5",
         fields(std::string(1021 - 26 - 46, 'A')), Line::Row},
        {"fields of 1022 bytes", "1-5", fields(std::string(1022 - 26 - 46, 'A')), Line::Invalid},
        {"a 3000-byte call sign", "1-5", fields(std::string(3000, 'A')), Line::Invalid},
        {"CR LF inside a field", "1-5", fields("JA1AA", "Tokyo\r\nOsaka"), Line::Invalid},
        {"a zero byte inside a field", "1-5", fields(std::string("JA1\0AA", 6)), Line::Invalid},
        {"lone CR and LF stay", "1-5", fields("JA1AA", "a\rb\nc"), Line::Row},
        {"window 3 of 2", ansi(u"3-入力"), fields("JA1AA"), Line::Invalid},
        {"window 0", ansi(u"0-入力"), fields("JA1AA"), Line::Invalid},
        {"other caption text", ansi(u"1-削除"), fields("JA1AA"), Line::Invalid},
        {"number with a leading zero", "1-012", fields("JA1AA"), Line::Invalid},
        {"no window number", "-12", fields("JA1AA"), Line::Invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logger::ExchangeResult result;
        result.windows = {{0x1a, "Hamlog Ver5.35", false}, {0x2b, "Hamlog Ver5.35", false}};
        // Builds the row line by hand: O, the hex caption, then each field in hex.
        std::string line = "O " + toHex(c.caption);
        for (const std::string& field : c.fields)
            line += ' ' + toHex(field);
        EXPECT_EQ(readExchangeLine(line, result), c.kind);
        // A refused row is not stored.
        EXPECT_EQ(result.rows.size(), c.kind == Line::Row ? 1u : 0u);
    }
}

// The helper's side of EXCHANGE: the windows right after the search, each row the moment its
// answer is in, and the same rows in the same order as the exchange request by request.
TEST(HelperExchangeAnswer, TheHelperWritesEachRowAsItComes)
{
    auto script = std::make_shared<LoggerScript>();
    const auto w1 = script->addWindow("TThwin", "Hamlog Ver5.35");
    script->addWindow("OtherWindow", "Hamlog");
    const auto w2 = script->addWindow("TThwin", "Hamlog Ver5.25");
    script->answer(w1, logger::inputRequestCode,
                   contactAnswer(1, {u"JA1IN", u"", u"", u"", u"", u"7.0245"}));
    script->answerCount(w1, 12);
    script->answerRecord(w1, 12, contactAnswer(1, {u"JA1R12"}));
    script->answerRecord(w1, 4, contactAnswer(1, {u"JA1R4"}));
    script->answer(w2, logger::selectionRequestCode, contactAnswer(0, {u"JH2SEL"}));
    script->answerRecord(w2, -3, std::nullopt);

    ScriptedLogger helperSide(script);
    // EXCHANGE with the default list is the only command; the next read returns false, which ends
    // serve.
    std::vector<std::string> commands{formatExchange(logger::defaultOldVersionList)};
    std::vector<std::pair<std::string, std::size_t>> written; // each line with the sends before it
    serve(
        helperSide,
        [&](std::string& line) {
            if (commands.empty())
                return false;
            line = commands.back();
            commands.pop_back();
            return true;
        },
        [&](std::string_view text) {
            // Each written chunk is split at LF, and each line is tagged with how many sends the
            // script had seen when it was written.
            std::size_t start = 0;
            while (start <= text.size()) {
                const std::size_t end = std::min(text.find('\n', start), text.size());
                written.emplace_back(std::string(text.substr(start, end - start)),
                                     script->sends.size());
                start = end + 1;
            }
        });
    const std::size_t sends = script->sends.size();
    // Thirteen sends per window, for both windows.
    ASSERT_EQ(sends, 26u);

    logger::ExchangeResult read;
    std::vector<std::size_t> rowsAfter;
    // Window lines must all come before the first send, and each row right after the send that
    // produced it.
    for (const auto& [line, before] : written) {
        const auto kind = readExchangeLine(line, read);
        ASSERT_NE(kind, ExchangeLine::Invalid) << line;
        if (kind == ExchangeLine::Window) {
            EXPECT_EQ(before, 0u) << "a window line after a request";
        }
        // Each window takes 13 sends. Record 12 is window 1's fourth send and record 4 its
        // twelfth; window 2 starts at send 14, so its selection is send 15 and record -3 is send
        // 20.
        if (kind == ExchangeLine::Row)
            rowsAfter.push_back(before);
    }
    // Input 1, records 12 and 4 of window 1; selection and record -3 of window 2 (its count
    // unanswered: records 0 down to -9).
    EXPECT_EQ(rowsAfter, (std::vector<std::size_t>{1, 4, 12, 15, 20}));

    // A direct runExchange over the same script gives the reference rows, which the helper's rows
    // must match one by one.
    ScriptedLogger direct(script);
    const logger::ExchangeResult expected =
        logger::runExchange(direct, logger::defaultOldVersionList);
    EXPECT_TRUE(read.found);
    ASSERT_EQ(read.windows.size(), 2u);
    EXPECT_TRUE(read.windows[1].oldVersion);
    ASSERT_EQ(read.rows.size(), expected.rows.size());
    for (std::size_t i = 0; i < read.rows.size(); ++i)
        EXPECT_EQ(read.rows[i], expected.rows[i]) << i;
}

// More windows or rows than an exchange can give are refused, and so is a window line whose
// old-version mark is neither 0 nor 1.
TEST(HelperExchangeAnswer, NoMoreWindowsAndRowsThanAnExchangeGives)
{
    logger::ExchangeResult result;
    // An old-version mark of 2 is refused.
    EXPECT_EQ(readExchangeLine("V 1a - 2", result), ExchangeLine::Invalid);
    logger::ReferenceRow row;
    row.caption = "1-5";
    // A row needs a window already read, since its caption's window number is checked against the
    // windows so far.
    EXPECT_EQ(readExchangeLine(formatExchangeRow(row), result),
              ExchangeLine::Invalid); // no window yet
    // Exactly maxLoggerWindows window lines are taken; the next one is refused.
    for (std::size_t i = 0; i < logger::maxLoggerWindows; ++i)
        ASSERT_EQ(readExchangeLine(formatExchangeWindow({i + 1, "Hamlog", false}), result),
                  ExchangeLine::Window);
    EXPECT_EQ(readExchangeLine(formatExchangeWindow({99, "Hamlog", false}), result),
              ExchangeLine::Invalid);

    logger::ExchangeResult one;
    one.windows = {{0x1a, "Hamlog", false}};
    // One window allows twelve rows (input, selection and ten records), and the thirteenth is
    // refused without being stored.
    for (int i = 0; i < 12; ++i)
        ASSERT_EQ(readExchangeLine(formatExchangeRow(row), one), ExchangeLine::Row) << i;
    EXPECT_EQ(readExchangeLine(formatExchangeRow(row), one), ExchangeLine::Invalid);
    EXPECT_EQ(one.rows.size(), 12u);
}

} // namespace
