// The radio link's pure rules: settings, the frequency field's text, the mode list's item for
// Hamlib's modes, the pause between tries and the status line.
#include "logger/RigReading.h"

#include "app/ProfileFile.h"
#include "entry/FieldItems.h"
#include "text/AnsiText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

using namespace logger;

// Values pass through readProfileNumber first, as the settings file reads them, so hexadecimal,
// padded or damaged numbers are resolved before rigSettingsOf. Between them, a missing, zero or
// negative model becomes 2, and a damaged or out-of-range poll becomes 1000 ms. A poll below 200
// ms is raised to 200. An empty port becomes the local rigctld address for model 2 but stays empty
// for serial model 1035.
TEST(RigSettings, ParsedFromTheThreeKeys)
{
    struct Case {
        const char* name;
        const char* model;
        const char* port;
        const char* poll;
        RigSettings expected;
    };
    const Case cases[] = {
        {"all missing: rigctld on this machine", "", "", "", {2, "127.0.0.1:4532", 1000}},
        {"all given", "2", "radio.lan:4533", "500", {2, "radio.lan:4533", 500}},
        {"serial radio keeps its device", "1035", "/dev/ttyUSB0", "", {1035, "/dev/ttyUSB0", 1000}},
        {"serial radio without a port: Hamlib's default device", "1035", "", "", {1035, "", 1000}},
        {"hexadecimal model as the settings file reads numbers",
         "0x2",
         "",
         "",
         {2, "127.0.0.1:4532", 1000}},
        {"spaces around values", " 2 ", "  h:1  ", " 300 ", {2, "h:1", 300}},
        {"poll below the floor is clamped", "", "", "50", {2, "127.0.0.1:4532", 200}},
        {"poll at the floor", "", "", "200", {2, "127.0.0.1:4532", 200}},
        {"negative poll is clamped", "", "", "-5", {2, "127.0.0.1:4532", 200}},
        {"damaged poll takes the default", "", "", "1s", {2, "127.0.0.1:4532", 1000}},
        {"poll out of range takes the default", "", "", "99999999999", {2, "127.0.0.1:4532", 1000}},
        {"damaged model takes the default", "two", "", "", {2, "127.0.0.1:4532", 1000}},
        {"model zero takes the default", "0", "", "", {2, "127.0.0.1:4532", 1000}},
        {"negative model takes the default", "-1", "x:1", "", {2, "x:1", 1000}},
    };
    for (const Case& c : cases) {
        // The numbers as the settings file reads them.
        const RigSettings got =
            rigSettingsOf(app::readProfileNumber(text::trim(std::string(c.model)), rigNetModel),
                          c.port, app::readProfileNumber(text::trim(std::string(c.poll)), 1000));
        EXPECT_EQ(got.model, c.expected.model) << c.name;
        EXPECT_EQ(got.port, c.expected.port) << c.name;
        EXPECT_EQ(got.pollMs, c.expected.pollMs) << c.name;
    }
}

// The limit is the smaller of 1000 ms and the poll interval: 200 ms polling gives 200, and 5000
// gives 1000.
TEST(RigSettings, AnswerLimitIsOneSecondOrThePollWhenShorter)
{
    EXPECT_EQ(rigAnswerLimit({2, "", 1000}), 1000);
    EXPECT_EQ(rigAnswerLimit({2, "", 5000}), 1000);
    EXPECT_EQ(rigAnswerLimit({2, "", 200}), 200);
}

// The pause equals the poll after zero or one failure, then doubles per further failure up to
// 10000 ms. For 200 ms that is 200, 200, 400 and so on to 6400, then 10000. A poll above the cap
// holds only while nothing has failed.
TEST(RigRetry, PauseDoublesFromThePollUpToTenSeconds)
{
    struct Case {
        int pollMs;
        std::vector<int> pauses; // after 0, 1, 2... failures in a row
    };
    const Case cases[] = {
        {1000, {1000, 1000, 2000, 4000, 8000, 10000, 10000}},
        {200, {200, 200, 400, 800, 1600, 3200, 6400, 10000, 10000}},
        {3000, {3000, 3000, 6000, 10000, 10000}},
        {20000, {20000, 10000, 10000}},
    };
    for (const Case& c : cases)
        for (std::size_t failures = 0; failures < c.pauses.size(); ++failures)
            EXPECT_EQ(rigRetryPauseMs(c.pollMs, int(failures)), c.pauses[failures])
                << "poll " << c.pollMs << ", failures " << failures;
    // A million failures must still give the cap, so the doubling may not overflow int.
    EXPECT_EQ(rigRetryPauseMs(200, 1000000), 10000) << "no overflow after many failures";
}

// Hz over 1000 is rounded to one decimal, with halves going up. 7041550 Hz is 7041.55 kHz and
// gives 7041.6, and 7099960 gives 7099.96, which carries to 7100.0. Zero gives 0.0, while
// negative, NaN and infinite inputs give empty text.
TEST(RigFrequencyText, KilohertzRoundedToOneDecimal)
{
    struct Case {
        double hz;
        const char* text;
    };
    const Case cases[] = {
        {7041500, "7041.5"},
        {7074000, "7074.0"},
        {7041549, "7041.5"},
        {7041550, "7041.6"},
        {7041551, "7041.6"},
        {7099960, "7100.0"}, // the carry reaches the whole kHz
        {135700, "135.7"},
        {1296000000, "1296000.0"},
        {10450000000.0, "10450000.0"},
        {0, "0.0"},
        {40, "0.0"},
        {50, "0.1"},
        {-1, ""},
        {std::numeric_limits<double>::quiet_NaN(), ""},
        {std::numeric_limits<double>::infinity(), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kHzText(c.hz), c.text) << c.hz;
}

// Hamlib names map by exact, case-sensitive match. Sideband, CW, FM, AM and RTTY variants fold
// into their base item, and the digital voice modes fold into DV. Packet and other unlisted modes,
// or a name in small letters or with a trailing blank, give no item.
TEST(RigMode, MappedOntoTheModeListsItems)
{
    struct Case {
        const char* hamlib;
        const char16_t* item; // nullptr: the mode list stays as it is
    };
    const Case cases[] = {
        {"USB", u"SSB"},     {"LSB", u"SSB"},    {"CW", u"CW"},      {"CWR", u"CW"},
        {"FM", u"FM"},       {"FMN", u"FM"},     {"WFM", u"FM"},     {"AM", u"AM"},
        {"AMS", u"AM"},      {"RTTY", u"RTTY"},  {"RTTYR", u"RTTY"}, {"D-STAR", u"DV"},
        {"C4FM", u"DV"},     {"DMR", u"DV"},     {"P25", u"DV"},     {"DPMR", u"DV"},
        {"NXDN-VN", u"DV"},  {"NXDN-N", u"DV"},  {"DCR", u"DV"},     {"PKTUSB", nullptr},
        {"PKTLSB", nullptr}, {"PKTFM", nullptr}, {"DD", nullptr},    {"PSK", nullptr},
        {"CWN", nullptr},    {"SAM", nullptr},   {"", nullptr},      {"usb", nullptr},
        {"USB ", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<std::size_t> item = modeItemOfRigMode(c.hamlib);
        if (!c.item) {
            EXPECT_FALSE(item) << c.hamlib;
            continue;
        }
        // The asserts stop this case before entry::modeItems is indexed with a missing or
        // out-of-range item.
        ASSERT_TRUE(item) << c.hamlib;
        ASSERT_LT(*item, entry::modeItems.size()) << c.hamlib;
        EXPECT_TRUE(entry::modeItems[*item] == c.item) << c.hamlib;
    }
}

// Only a whole number from 0 to 6 is taken as a level, with surrounding blanks allowed. An empty
// value, 7, a negative number or trailing letters give 0.
TEST(RigDebug, LevelFromTheEnvironment)
{
    struct Case {
        const char* value;
        int level;
    };
    const Case cases[] = {{"", 0},  {"0", 0},  {"1", 1},     {"5", 5}, {" 6 ", 6},
                          {"7", 0}, {"-1", 0}, {"trace", 0}, {"2x", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(rigDebugLevelOf(c.value), c.level) << '"' << c.value << '"';
}

// A reading shows the kHz text and the radio's own mode name, which is left out when empty. No
// answer adds the port in parentheses only when one is set, and an unknown model names its number.
TEST(RigStatusText, ForEachState)
{
    struct Case {
        const char* name;
        RigStatus status;
        const char* text;
    };
    const Case cases[] = {
        {"reading with the radio's own mode",
         {RigState::Reading, 2, "127.0.0.1:4532", {7074000, "USB"}},
         "無線機: 7074.0 kHz USB"},
        {"reading of a mode without a list item",
         {RigState::Reading, 2, "h:1", {14074000, "PKTUSB"}},
         "無線機: 14074.0 kHz PKTUSB"},
        {"reading without a mode",
         {RigState::Reading, 2, "h:1", {7041500, ""}},
         "無線機: 7041.5 kHz"},
        {"no answer names the port",
         {RigState::NoAnswer, 2, "127.0.0.1:4532", {7074000, "USB"}},
         "無線機: 応答なし (127.0.0.1:4532)"},
        {"no answer of a radio on its default device",
         {RigState::NoAnswer, 1035, "", {}},
         "無線機: 応答なし"},
        {"first read under way",
         {RigState::Connecting, 2, "127.0.0.1:4532", {}},
         "無線機: 接続中 (127.0.0.1:4532)"},
        {"model Hamlib does not have",
         {RigState::UnknownModel, 99999, "x", {}},
         "無線機: 機種番号 99999 は使えません"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rigStatusText(c.status), c.text) << c.name;
}
