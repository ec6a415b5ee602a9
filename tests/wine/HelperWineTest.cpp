// The helper's line protocol served over the real Win32 transport against a simulated logger
// (its parsing and formatting are tested in the core suite).

#include "logger/Exchange.h"
#include "logger/HelperProtocol.h"
#include "logger/win32/ReplyReceiver.h"
#include "logger/win32/Win32Transport.h"
#include "tests/wine/WineTestSupport.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

using namespace logger::helper;

// A session as the helper serves it, with the real transport and a simulated logger.
TEST(HelperSession, ServesEnumerationAndSendsThenStopsAtQuit)
{
    winetest::SimLogger sim(
        {"--log=" + winetest::writeTempFile(winetest::sampleLog(2, "JA1AA")), "--input=2"});
    ASSERT_TRUE(sim.started());
    auto handle = reinterpret_cast<std::uintptr_t>(sim.windows().at(0));

    std::deque<std::string> input = {"ENUM",  formatSend({handle, logger::inputRequestCode, ""}),
                                     "bogus", formatSend({handle, logger::recordRequestCode, "7"}),
                                     "QUIT",  "ENUM"};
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
    std::string expectedWindow = formatWindow({handle, "TThwin", "Hamlog Ver5.35"});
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
