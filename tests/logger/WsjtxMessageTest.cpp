// The digital-mode programs' "QSO logged" datagram into Hamlog's fields, and every way a
// datagram can be unfit.
#include "logger/WsjtxMessage.h"
#include "tests/logger/WsjtxDatagram.h"

#include "text/AnsiText.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace logger;

namespace {

std::string A(const char16_t* s) { return text::toAnsi(s); }

std::optional<ContactFields> decode(const WsjtxDatagram& d)
{
    return contactFromWsjtxDatagram(d.bytes());
}

ContactFields expectedDefault()
{
    return {"JA1ABC", "24/05/01", "12:04J", "-10",  "+03", "14.0755", "FT8",
            "",       "PM95",     "",       "Taro", "",    "TNX QSO", ""};
}

} // namespace

TEST(WsjtxMessage, QsoLoggedGivesHamlogFields)
{
    struct Case {
        const char* name;
        QsoLogged message;
        bool later;
        ContactFields expected;
    };
    const ContactFields plain = expectedDefault();
    ContactFields japanese = plain;
    japanese[fieldName] = A(u"太郎");
    japanese[fieldRemarks1] = A(u"八王子市 移動");
    ContactFields empty = plain;
    for (auto f : {fieldGl, fieldHis, fieldMy, fieldName, fieldRemarks1})
        empty[f].clear();
    ContactFields offTime = plain;
    offTime[fieldTime] = "12:05J"; // Date & Time Off, without a Date & Time On
    ContactFields noFreq = plain;
    noFreq[fieldFreq].clear();

    QsoLogged schema3;
    schema3.schema = 3;
    QsoLogged jp;
    jp.name = "\xE5\xA4\xAA\xE9\x83\x8E"; // 太郎 in UTF-8
    jp.comments =
        "\xE5\x85\xAB\xE7\x8E\x8B\xE5\xAD\x90\xE5\xB8\x82 \xE7\xA7\xBB\xE5\x8B\x95"; // 八王子市
                                                                                     // 移動
    QsoLogged nulls;
    nulls.grid = nulls.sent = nulls.received = nulls.power = nulls.comments = nulls.name =
        std::nullopt;
    QsoLogged empties;
    empties.grid = empties.sent = empties.received = empties.power = empties.comments =
        empties.name = "";
    QsoLogged zeroHz;
    zeroHz.hz = 0;

    const Case cases[] = {
        {"schema 2, as WSJT-X 2.6 sends it", QsoLogged(), true, plain},
        {"schema 3", schema3, true, plain},
        {"an older sender that ends after Name", QsoLogged(), false, offTime},
        {"Japanese UTF-8 texts", jp, true, japanese},
        {"null texts", nulls, true, empty},
        {"empty texts", empties, true, empty},
        {"no frequency", zeroHz, true, noFreq},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fields = decode(c.message.write(c.later));
        ASSERT_TRUE(fields.has_value());
        EXPECT_EQ(*fields, c.expected);
    }
}

// As WSJT-X 2.6.1 sent it for a contact logged with only DX Call and DX Grid filled in: its
// empty texts as empty byte arrays, the propagation mode as a null one.
TEST(WsjtxMessage, ADatagramOfWsjtx261)
{
    const std::string datagram("\xad\xbc\xcb\xda\x00\x00\x00\x02\x00\x00\x00\x05\x00\x00\x00\x06"
                               "\x57\x53\x4a\x54\x2d\x58\x00\x00"
                               "\x00\x00\x00\x25\x8e\xcd\x02\xfb\xe0\x3b\x01\x00\x00\x00\x06\x4a"
                               "\x41\x31\x41\x42\x43\x00\x00\x00"
                               "\x04\x50\x4d\x39\x35\x00\x00\x00\x00\x00\xd6\xc6\x6c\x00\x00\x00"
                               "\x03\x46\x54\x38\x00\x00\x00\x00"
                               "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                               "\x00\x00\x00\x00\x00\x25\x8e\xcd"
                               "\x02\xfb\xe0\x3b\x01\x00\x00\x00\x00\x00\x00\x00\x06\x4a\x41\x31"
                               "\x58\x59\x5a\x00\x00\x00\x04\x50"
                               "\x4d\x39\x35\x00\x00\x00\x00\x00\x00\x00\x00\xff\xff\xff\xff",
                               135);
    const auto fields = contactFromWsjtxDatagram(datagram);
    ASSERT_TRUE(fields.has_value());
    const ContactFields expected{"JA1ABC", "26/12/14", "22:54J", "", "", "14.0755", "FT8",
                                 "",       "PM95",     "",       "", "", "",        ""};
    EXPECT_EQ(*fields, expected);
}

TEST(WsjtxMessage, TimesBecomeJapanTime)
{
    struct Case {
        const char* name;
        WsjtxDatagram on; // Date & Time On
        std::string date, time;
    } cases[] = {
        {"UTC", WsjtxDatagram().dateTime(julian2024May1, 3 * 3600000 + 4 * 60000), "24/05/01",
         "12:04J"},
        {"next day in Japan",
         WsjtxDatagram().dateTime(julian2024Dec31, 15 * 3600000 + 30 * 60000 + 59999), "25/01/01",
         "00:30J"},
        {"an offset from UTC",
         WsjtxDatagram().dateTime(julian2024May1, 12 * 3600000 + 4 * 60000, 2, 9 * 3600),
         "24/05/01", "12:04J"},
        {"a negative offset past midnight",
         WsjtxDatagram().dateTime(julian2024May1, 20 * 3600000, 2, -5 * 3600), "24/05/02",
         "10:00J"},
        // Unusable stamps leave the fields empty: Off is not used either, as On was sent.
        {"local time of an unknown zone", WsjtxDatagram().dateTime(julian2024May1, 0, 0), "", ""},
        {"null time", WsjtxDatagram().dateTime(julian2024May1, 0xffffffffu), "", ""},
        {"null date", WsjtxDatagram().dateTime(INT64_MIN, 0), "", ""},
        {"past year 9999", WsjtxDatagram().dateTime(5373484 + 1, 0), "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QsoLogged m;
        m.julianDay = 0; // an unusable Off: only On can give the fields
        m.offMs = 0xffffffffu;
        WsjtxDatagram d = m.write(false);
        d.raw(c.on.bytes());
        const auto fields = decode(d);
        ASSERT_TRUE(fields.has_value());
        EXPECT_EQ((*fields)[fieldDate], c.date);
        EXPECT_EQ((*fields)[fieldTime], c.time);
    }
}

TEST(WsjtxMessage, UnfitDatagramsAreDroppedWhole)
{
    const std::string good = QsoLogged().write().bytes();
    std::string badMagic = good;
    badMagic[0] = '\x00';
    std::string lyingLength = QsoLogged().write(false).bytes();
    // The Name's length says a gigabyte.
    lyingLength.replace(lyingLength.size() - 8, 4, std::string("\x3f\xff\xff\xff", 4));
    QsoLogged longName;
    const std::string over(wsjtxTextLimit + 1, 'x');
    longName.name = over;
    QsoLogged longLater;
    WsjtxDatagram laterLong = longLater.write(false);
    laterLong.dateTime(julian2024May1, 0).text(over);

    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"another magic", badMagic},
        {"schema 1", QsoLogged{1}.write().bytes()},
        {"schema 4", QsoLogged{4}.write().bytes()},
        {"status message", WsjtxDatagram().header(2, 1).u64(14074000).text("FT8").bytes()},
        {"logged ADIF message", WsjtxDatagram().header(2, 12).text("<call:6>JA1ABC <eor>").bytes()},
        {"heartbeat", WsjtxDatagram().header(2, 0).u32(3).text("2.6.1").text("").bytes()},
        {"lying length", lyingLength},
        {"text over the limit", longName.write().bytes()},
        {"later text over the limit", laterLong.bytes()},
        {"named time zone",
         WsjtxDatagram().header(2, 5).dateTime(julian2024May1, 0, 3).text("Asia/Tokyo").bytes()},
        {"unknown time-zone kind",
         WsjtxDatagram().header(2, 5).dateTime(julian2024May1, 0, 7).bytes()},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(contactFromWsjtxDatagram(c.bytes).has_value()) << c.name;

    // Exactly at the limit is still a text of a real sender.
    QsoLogged atLimit;
    const std::string limit(wsjtxTextLimit, 'x');
    atLimit.comments = limit;
    EXPECT_TRUE(decode(atLimit.write()).has_value());
}

// Cut anywhere: before the end of Name nothing is taken; after it, a cut between two fields
// is an older sender, a cut inside one is a broken datagram.
TEST(WsjtxMessage, EveryCutIsTakenOnlyBetweenFieldsAfterName)
{
    const WsjtxDatagram full = QsoLogged().write();
    const std::size_t nameEnd = QsoLogged().write(false).bytes().size();
    const auto& ends = full.fieldEnds();
    for (std::size_t n = 0; n <= full.bytes().size(); ++n) {
        const bool boundary = std::find(ends.begin(), ends.end(), n) != ends.end();
        const bool taken = n >= nameEnd && boundary;
        EXPECT_EQ(contactFromWsjtxDatagram(std::string_view(full.bytes()).substr(0, n)).has_value(),
                  taken)
            << "cut at " << n;
    }
    // Fields of a later version behind the known ones are ignored.
    WsjtxDatagram longer = QsoLogged().write();
    longer.text("a field of tomorrow").u32(7);
    ASSERT_TRUE(decode(longer).has_value());
    EXPECT_EQ(*decode(longer), expectedDefault());
}

TEST(WsjtxMessage, TextsStayOneLineOfTheCodePage)
{
    QsoLogged m;
    m.comments = "line one\r\nline\ttwo\x7f";
    m.name = "\xF0\x9F\x93\xBB Taro \xE2\x98\x83"; // a radio and a snowman: not in the code page
    m.call = "JA1\xFF\xFE";                        // not UTF-8
    const auto fields = decode(m.write());
    ASSERT_TRUE(fields.has_value());
    EXPECT_EQ((*fields)[fieldRemarks1], "line one  line two ");
    EXPECT_EQ((*fields)[fieldName], "? Taro ?");
    EXPECT_EQ((*fields)[fieldCall], "JA1??");
}
