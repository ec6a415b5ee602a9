// The helper's line protocol: the pure parsing and formatting, and a session served over the
// real Win32 transport against a simulated logger.

#include "logger/Exchange.h"
#include "logger/win32/HelperProtocol.h"
#include "logger/win32/ReplyReceiver.h"
#include "logger/win32/Win32Transport.h"
#include "tests/wine/WineTestSupport.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

using namespace logger::helper;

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
        {"banner", "MARLWICK-HELPER 1"}, {"end", "END"},     {"short result", "R 1"},
        {"text result", "R one -"},      {"plus sign", "R +1 -"}, {"window as result", "W 1 - -"},
        {"bad title", "W 1 - zz"},       {"noise", "\x01\xff"},
    };
    for (const auto& c : garbage)
        EXPECT_FALSE(parseResult(c.line).has_value()) << c.name;
    EXPECT_FALSE(parseWindow("R 1 -").has_value());
    EXPECT_FALSE(parseWindow("W 1 -").has_value());
}

// A session as the helper serves it, with the real transport and a simulated logger.
TEST(HelperSession, ServesEnumerationAndSendsThenStopsAtQuit)
{
    winetest::SimLogger sim({"--log=" + winetest::writeTempFile(winetest::sampleLog(2, "JA1AA")),
                             "--input=2"});
    ASSERT_TRUE(sim.started());
    auto handle = reinterpret_cast<std::uintptr_t>(sim.windows().at(0));

    std::deque<std::string> input = {
        "ENUM", formatSend({handle, logger::inputRequestCode, ""}), "bogus",
        formatSend({handle, logger::recordRequestCode, "7"}), "QUIT", "ENUM"};
    std::vector<std::string> output;
    logger::ReplyWindow replyWindow;
    logger::Win32Transport transport(replyWindow.handle(), replyWindow.receiver(), 2000);
    serve(
        transport,
        [&](std::string& line) {
            if (input.empty())
                return false;
            line = input.front();
            input.pop_front();
            return true;
        },
        [&](std::string_view line) { output.emplace_back(line); });

    ASSERT_EQ(output.size(), 4u); // nothing after QUIT
    EXPECT_EQ(input.size(), 1u);
    std::string enumeration = output[0];
    EXPECT_EQ(enumeration.substr(enumeration.size() - 3), "END");
    std::string expectedWindow =
        formatWindow({handle, "TThwin", "Hamlog Ver5.35"});
    EXPECT_NE(enumeration.find(expectedWindow + "\n"), std::string::npos) << enumeration;

    auto answer = parseResult(output[1]);
    ASSERT_TRUE(answer);
    EXPECT_GT(answer->result, 0);
    EXPECT_EQ(logger::answerLines(answer->reply).at(1), "JA1AA2");
    EXPECT_EQ(output[2], "ERR");
    auto unanswered = parseResult(output[3]);
    ASSERT_TRUE(unanswered);
    EXPECT_EQ(unanswered->result, 0);
    EXPECT_EQ(unanswered->reply, "");
}

} // namespace
