// What both other sources share: Japan time in Hamlog's form, MHz texts, and the rows with
// their captions.
#include "logger/OtherContacts.h"

#include <gtest/gtest.h>

using namespace logger;

TEST(OtherContacts, HamlogDateAndTimeInJapan)
{
    struct Case {
        const char* name;
        UtcMoment utc;
        std::string date, time;
    } cases[] = {
        {"epoch", {0, 0}, "70/01/01", "09:00J"},
        {"seconds are dropped",
         {19844, (3 * 3600 + 4 * 60 + 59) * 1000 + 999},
         "24/05/01",
         "12:04J"},
        {"15:00 UTC is the next day", {20088, 15 * 3600000}, "25/01/01", "00:00J"},
        {"leap day", {19782, 0}, "24/02/29", "09:00J"},
        {"year 2000", {10957, 0}, "00/01/01", "09:00J"},
        {"first day", {-719162, 0}, "01/01/01", "09:00J"},
        {"last day, still the same year in Japan", {2932896, 14 * 3600000}, "99/12/31", "23:00J"},
        {"last day, past 9999 in Japan", {2932896, 15 * 3600000}, "", ""},
        {"before year 1", {-719163, 0}, "", ""},
        {"a day has 24 hours", {0, 24 * 3600000}, "", ""},
        {"negative time", {0, -1}, "", ""},
    };
    for (const auto& c : cases) {
        const HamlogDateTime got = hamlogDateTime(c.utc);
        EXPECT_EQ(got.date, c.date) << c.name;
        EXPECT_EQ(got.time, c.time) << c.name;
    }
}

TEST(OtherContacts, DaysOfDatesThatExist)
{
    EXPECT_EQ(daysFromCivil(1970, 1, 1), 0);
    EXPECT_EQ(daysFromCivil(2024, 5, 1), 19844);
    EXPECT_EQ(daysFromCivil(2024, 2, 29), 19782);
    EXPECT_EQ(daysFromCivil(1969, 12, 31), -1);
    for (auto [y, m, d] : {std::tuple{2023, 2, 29},
                           {2024, 4, 31},
                           {2024, 13, 1},
                           {2024, 0, 1},
                           {0, 1, 1},
                           {10000, 1, 1},
                           {2024, 1, 0},
                           {1900, 2, 29}})
        EXPECT_FALSE(daysFromCivil(y, m, d).has_value()) << y << "-" << m << "-" << d;
}

TEST(OtherContacts, MhzTextAsHamlogKeepsIt)
{
    struct Case {
        std::uint64_t hz;
        const char* mhz;
    } cases[] = {
        {7074000, "7.074"},
        {14075500, "14.0755"},
        {7001500, "7.0015"},
        {430000000, "430.000"},
        {1296123457, "1296.123457"},
        {1910500, "1.9105"},
        {999, "0.000999"},
        {0, ""},
        {18446744073709551615ull, "18446744073709.551615"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mhzTextFromHz(c.hz), c.mhz) << c.hz;
}

TEST(OtherContacts, RowsAreCaptionedBySourceAndAgeAndCutAtTen)
{
    const auto contacts = [](const char* prefix, int n) {
        std::vector<ContactFields> list(std::size_t(n), ContactFields{});
        for (int i = 0; i < n; ++i)
            list[std::size_t(i)][fieldCall] = prefix + std::to_string(i + 1);
        return list;
    };
    const std::vector<ReferenceRow> rows = otherContactRows(contacts("W", 12), contacts("A", 2));
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[0].caption, "W-1");
    EXPECT_EQ(rows[0].fields[fieldCall], "W1");
    EXPECT_EQ(rows[9].caption, "W-10");
    EXPECT_EQ(rows[9].fields[fieldCall], "W10");
    EXPECT_EQ(rows[10].caption, "A-1");
    EXPECT_EQ(rows[11].caption, "A-2");
    EXPECT_EQ(rows[11].fields[fieldCall], "A2");
    EXPECT_TRUE(otherContactRows({}, {}).empty());
}

TEST(OtherContacts, FieldsAreOneLineOfTheCodePage)
{
    EXPECT_EQ(ansiFieldFromUtf8("a\r\nb\tc\x01"), "a  b c ");
    EXPECT_EQ(ansiFieldFromUtf8("\xE5\xA4\xAA"), "\x91\xBE"); // 太
    EXPECT_EQ(ansiFieldFromAnsi("\x91\xBE\r\n"), "\x91\xBE  ");
    EXPECT_EQ(ansiFieldFromAnsi("JA\x81"), "JA?"); // a lead byte without its trail
}
