// What both other sources share: Japan time in Hamlog's form, MHz texts, and the rows with
// their captions.
#include "logger/OtherContacts.h"

#include <gtest/gtest.h>

using namespace logger;

// Japan time is UTC plus nine hours. The date is a two-digit year, month and day, and the time is
// hours and minutes with a J suffix, with seconds dropped. UtcMoment is days since 1970-01-01 and
// milliseconds into the day. Day 20088 at 15:00 UTC is 2024-12-31, which becomes 00:00 on the next
// day in Japan. Days before year 1, Japan dates past 9999, or milliseconds negative or reaching a
// full day give empty texts.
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

// Days count from 1970-01-01 and are negative before it. A date that does not exist, or one
// outside years 1 to 9999, has no value. 1900 has no February 29 since a century year is a leap
// year only when divisible by 400.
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

// The expected texts are the Hz count over a million with six decimals, trailing zeros cut but
// never below three decimals: 14075500 gives 14.0755 and 430000000 gives 430.000. Zero gives empty
// text, and the largest uint64 still keeps every digit.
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

// Datagram contacts come first, captioned W-1 onward, then log contacts as A-1 onward. Only ten
// datagram rows are kept, so twelve W contacts give W-1 to W-10 before A-1 and A-2.
TEST(OtherContacts, RowsAreCaptionedBySourceAndAgeAndCutAtTen)
{
    const auto contacts = [](const char* prefix, int n) {
        std::vector<OtherContact> list{std::size_t(n)};
        for (int i = 0; i < n; ++i)
            list[std::size_t(i)].fields[fieldCall] = prefix + std::to_string(i + 1);
        return list;
    };
    const std::vector<OtherRow> rows = otherContactRows(contacts("W", 12), contacts("A", 2));
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[0].caption, "W-1");
    EXPECT_EQ(rows[0].contact.fields[fieldCall], "W1");
    EXPECT_EQ(rows[9].caption, "W-10");
    EXPECT_EQ(rows[9].contact.fields[fieldCall], "W10");
    EXPECT_EQ(rows[10].caption, "A-1");
    EXPECT_EQ(rows[11].caption, "A-2");
    // row() must equal a ReferenceRow of the caption and the contact's fields.
    EXPECT_EQ(rows[11].row(), (ReferenceRow{"A-2", rows[11].contact.fields}));
    EXPECT_EQ(rows[11].contact.fields[fieldCall], "A2");
    EXPECT_TRUE(otherContactRows({}, {}).empty());
}

// A contact that came as a datagram and stands in the log too is one row, the datagram's.
TEST(OtherContacts, ALogContactThatIsADatagramsIsLeftOut)
{
    // The start is 03:04:00 UTC on day 19844 plus the given seconds, reaching back before 03:04
    // for negative seconds. nullopt leaves the contact without a start.
    const auto contact = [](const char* call, std::optional<std::int64_t> second) {
        OtherContact c;
        c.fields[fieldCall] = call;
        if (second)
            c.start = UtcMoment{19844, (3 * 3600 + 4 * 60) * 1000 + *second * 1000};
        return c;
    };
    const OtherContact datagram = contact("JA1ABC", 30);
    struct Case {
        const char* name;
        OtherContact logged;
        bool one;
    } cases[] = {
        {"same second", contact("JA1ABC", 30), true},
        {"60 s later", contact("JA1ABC", 90), true},
        {"60 s earlier", contact("JA1ABC", -30), true},
        {"61 s later", contact("JA1ABC", 91), false},
        {"61 s earlier", contact("JA1ABC", -31), false},
        {"letter case and blanks", contact(" ja1abc ", 35), true},
        {"another call", contact("JA1ABD", 30), false},
        {"a portable call", contact("JA1ABC/1", 30), false},
        {"no time in the log", contact("JA1ABC", std::nullopt), false},
    };
    // sameContact must give the same answer both ways round. When it holds, the log's copy is
    // dropped and JA3OLD moves up to A-2. The cases set the limit at 60 seconds either way,
    // compare calls ignoring letter case and surrounding blanks but not a portable suffix, and
    // need a start on both sides.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sameContact(datagram, c.logged), c.one);
        EXPECT_EQ(sameContact(c.logged, datagram), c.one);
        const std::vector<OtherRow> rows =
            otherContactRows({datagram}, {contact("JA2NEW", 0), c.logged, contact("JA3OLD", 0)});
        std::vector<std::string> captions;
        for (const OtherRow& row : rows)
            captions.push_back(row.caption + " " + row.contact.fields[fieldCall]);
        const std::string logged = c.logged.fields[fieldCall];
        const std::vector<std::string> expected =
            c.one ? std::vector<std::string>{"W-1 JA1ABC", "A-1 JA2NEW", "A-2 JA3OLD"}
                  : std::vector<std::string>{"W-1 JA1ABC", "A-1 JA2NEW", "A-2 " + logged,
                                             "A-3 JA3OLD"};
        EXPECT_EQ(captions, expected);
    }
    // Neither is one without a time; a datagram's contact beyond the ten shown leaves its
    // log twin a row of its own.
    EXPECT_FALSE(sameContact(contact("JA1ABC", std::nullopt), contact("JA1ABC", std::nullopt)));
    std::vector<OtherContact> eleven(10, contact("JA9ZZZ", 0));
    eleven.push_back(datagram);
    // The ten JA9ZZZ rows plus the log contact as A-1 make 11.
    EXPECT_EQ(otherContactRows(eleven, {datagram}).size(), 11u);
    // The log keeps ten rows of its own behind the ones left out.
    std::vector<OtherContact> log{datagram};
    for (int i = 0; i < 11; ++i)
        log.push_back(contact("JA2LOG", 200 + 100 * i));
    // The matching log contact is dropped before the cut at ten. The eleven JA2LOG contacts then
    // give A-1 to A-10 after the single W row.
    const auto rows = otherContactRows({datagram}, log);
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows.back().caption, "A-10");
}

// Both conversions keep one line: CR, LF, tab and other control characters each become one space.
// A lead byte left without its trail becomes a question mark.
TEST(OtherContacts, FieldsAreOneLineOfTheCodePage)
{
    EXPECT_EQ(ansiFieldFromUtf8("a\r\nb\tc\x01"), "a  b c ");
    EXPECT_EQ(ansiFieldFromUtf8("\xE5\xA4\xAA"), "\x91\xBE"); // 太
    EXPECT_EQ(ansiFieldFromAnsi("\x91\xBE\r\n"), "\x91\xBE  ");
    EXPECT_EQ(ansiFieldFromAnsi("JA\x81"), "JA?"); // a lead byte without its trail
}
