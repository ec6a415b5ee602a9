// The digital-mode programs' datagrams: "QSO logged" into Hamlog's fields, the status's dial
// frequency, which frequency a contact's row then holds, and every way a datagram can be
// unfit. The datagrams are written by Qt's QDataStream.
#include "logger/WsjtxMessage.h"
#include "tests/logger/WsjtxDatagram.h"

#include "text/AnsiText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace logger;

namespace {

// Converts UTF-16 to the code-page bytes the Hamlog fields hold, so expected texts can be written
// as Unicode literals and compared byte for byte.
std::string A(const char16_t* s) { return text::toAnsi(s); }

// Runs the contact decoder on a written datagram's bytes; nullopt means the datagram was not taken
// as a contact.
std::optional<ContactFields> decode(const WsjtxDatagram& d)
{
    return contactFromWsjtxDatagram(d.bytes());
}

// The fields QsoLogged's defaults give: the On time 03:04:30 UTC plus nine hours is 12:04, shown
// with seconds dropped and a J mark, and 14075500 Hz is written in MHz as 14.0755; fields the
// message has nothing for stay empty.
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
    // These five are the fields that the nulls and empties messages blank below; both must yield
    // this same set.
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
    // The grid, reports, power, comments and name go as null byte arrays here and as empty ones in
    // empties, so a null text and an empty text must read alike.
    nulls.grid = nulls.sent = nulls.received = nulls.power = nulls.comments = nulls.name =
        std::nullopt;
    QsoLogged empties;
    empties.grid = empties.sent = empties.received = empties.power = empties.comments =
        empties.name = "";
    QsoLogged zeroHz;
    // A Tx frequency of 0 Hz must leave Freq empty rather than write a zero.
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
        // With later false the message stops after Name, so there is no Date & Time On and the
        // time must come from Off: 03:05:45 UTC gives 12:05J.
        const auto fields = decode(c.message.write(c.later));
        ASSERT_TRUE(fields.has_value());
        EXPECT_EQ(*fields, c.expected);
    }

    // Beside the fields: the sender, the start to the second, the Tx frequency in Hz.
    QsoLogged jtdx;
    // Another sender's id is taken just like WSJT-X; wsjtxMessageOf keeps the id and the parsed
    // contact beside the fields.
    jtdx.id = "JTDX";
    const WsjtxMessage message = wsjtxMessageOf(jtdx.write().bytes());
    ASSERT_TRUE(std::holds_alternative<WsjtxLogged>(message));
    const WsjtxLogged& logged = std::get<WsjtxLogged>(message);
    EXPECT_EQ(logged.id, "JTDX");
    EXPECT_EQ(logged.contact.fields, plain);
    // 19844 is the count of days from 1970-01-01 to 2024-05-01, and 03:04:30 is 11070000 ms into
    // that day.
    EXPECT_EQ(logged.contact.start, (UtcMoment{19844, (3 * 3600 + 4 * 60 + 30) * 1000}));
    // The raw Tx frequency is kept in Hz, and the row shows it as logged because no status came
    // before.
    EXPECT_EQ(logged.contact.loggedHz, 14075500u);
    EXPECT_EQ(logged.contact.freq, FreqKind::logged);
}

// As WSJT-X 2.6.1 sent it for a contact logged with only DX Call and DX Grid filled in: its
// empty texts as empty byte arrays, the propagation mode as a null one.
TEST(WsjtxMessage, ADatagramOfWsjtx261)
{
    // The length is passed because the literal holds zero bytes, at the first of which a plain C
    // string would end.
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
    // Only the call, date, time, frequency, mode and grid are filled; every empty byte array gives
    // an empty field.
    const ContactFields expected{"JA1ABC", "26/12/14", "22:54J", "", "", "14.0755", "FT8",
                                 "",       "PM95",     "",       "", "", "",        ""};
    EXPECT_EQ(*fields, expected);
}

TEST(WsjtxMessage, TimesBecomeJapanTime)
{
    const QDate may1(2024, 5, 1);
    // Each case is a Date & Time On alone, appended behind an older sender's message whose Off is
    // null, so only On can set the date and time.
    struct Case {
        const char* name;
        WsjtxDatagram on; // Date & Time On
        std::string date, time;
    } cases[] = {
        {"UTC", WsjtxDatagram().dateTime(utc(2024, 5, 1, 3, 4)), "24/05/01", "12:04J"},
        {"next day in Japan", WsjtxDatagram().dateTime(utc(2024, 12, 31, 15, 30, 59, 999)),
         "25/01/01", "00:30J"},
        {"an offset from UTC",
         WsjtxDatagram().dateTime(QDateTime(may1, QTime(12, 4), Qt::OffsetFromUTC, 9 * 3600)),
         "24/05/01", "12:04J"},
        {"a negative offset past midnight",
         WsjtxDatagram().dateTime(QDateTime(may1, QTime(20, 0), Qt::OffsetFromUTC, -5 * 3600)),
         "24/05/02", "10:00J"},
        // The senders keep UTC; a time without a zone is taken as such.
        {"local time", WsjtxDatagram().dateTime(QDateTime(may1, QTime(3, 4), Qt::LocalTime)),
         "24/05/01", "12:04J"},
        {"a zone of a fixed offset",
         WsjtxDatagram().dateTime(QDateTime(may1, QTime(12, 4), QTimeZone(9 * 3600))), "24/05/01",
         "12:04J"},
        // Unusable stamps leave the fields empty: Off is not used either, as On was sent.
        {"a zone by its name, which needs a zone database",
         WsjtxDatagram().dateTime(QDateTime(may1, QTime(3, 4), QTimeZone("Asia/Tokyo"))), "", ""},
        {"null time", WsjtxDatagram().date(may1).time(QTime()).u8(1), "", ""},
        {"null date and time", WsjtxDatagram().dateTime(QDateTime()), "", ""},
        {"past year 9999", WsjtxDatagram().dateTime(utc(10000, 1, 1, 0, 0)), "", ""},
    };
    // Traces: 15:30:59.999 UTC on 31 Dec plus nine hours is 00:30:59.999 on 1 Jan, shown as
    // 25/01/01 00:30J; 20:00 at UTC-5 is 01:00 UTC on 2 May, so 10:00J.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QsoLogged m;
        m.off = QDateTime(); // an unusable Off: only On can give the fields
        // write(false) ends after Name; raw then appends the On bytes and marks them as one more
        // field.
        WsjtxDatagram d = m.write(false);
        d.raw(c.on.bytes());
        const auto fields = decode(d);
        ASSERT_TRUE(fields.has_value()) << "a contact is never dropped for its time zone";
        EXPECT_EQ((*fields)[fieldDate], c.date);
        EXPECT_EQ((*fields)[fieldTime], c.time);
    }
}

TEST(WsjtxMessage, UnfitDatagramsAreDroppedWhole)
{
    const std::string good = QsoLogged().write().bytes();
    std::string badMagic = good;
    // Zeroing the first byte spoils the 0xadbccbda magic that header writes.
    badMagic[0] = '\x00';
    // write(false) ends with Name "Taro", a 4-byte length then 4 bytes, so size minus 8 is where
    // that length starts; 0x3fffffff there claims far more bytes than follow.
    std::string lyingLength = QsoLogged().write(false).bytes();
    // The Name's length says a gigabyte.
    lyingLength.replace(lyingLength.size() - 8, 4, std::string("\x3f\xff\xff\xff", 4));
    QsoLogged longName;
    // One byte past wsjtxTextLimit; the check at the end of this test shows that the limit itself
    // still passes.
    const std::string over(wsjtxTextLimit + 1, 'x');
    longName.name = over;
    QsoLogged longLater;
    // The over-long text is the first later text after Date & Time On, past the point where an
    // older sender would have ended.
    WsjtxDatagram laterLong = longLater.write(false);
    laterLong.dateTime(utc(2024, 5, 1, 0, 0)).text(over);
    Status longStatus;
    longStatus.id = over;
    // After Tx Enabled come Transmitting, Decoding, Rx DF and Tx DF, then the over-long text in
    // the DE call's place.
    WsjtxDatagram longStatusText = Status().write(false);
    longStatusText.flag(false).flag(false).u32(0).u32(0).text(over);
    const std::string status = Status().write().bytes();

    // Schemas 1 and 4 lie outside the two read; the status cut drops only its last byte, the
    // one-byte Tx Enabled flag; types 12 and 0 are neither contacts nor statuses.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"another magic", badMagic},
        {"schema 1", QsoLogged{1}.write().bytes()},
        {"schema 4", QsoLogged{4}.write().bytes()},
        {"status of schema 4", Status{4}.write().bytes()},
        {"status without Tx Enabled", status.substr(0, Status().write(false).bytes().size() - 1)},
        {"status with an id over the limit", longStatus.write().bytes()},
        {"status with a later text over the limit", longStatusText.bytes()},
        {"logged ADIF message", WsjtxDatagram().header(2, 12).text("<call:6>JA1ABC <eor>").bytes()},
        {"heartbeat", WsjtxDatagram().header(2, 0).u32(3).text("2.6.1").text("").bytes()},
        {"lying length", lyingLength},
        {"text over the limit", longName.write().bytes()},
        {"later text over the limit", laterLong.bytes()},
        {"a time-zone kind that Qt does not have, whose layout is unknown",
         WsjtxDatagram().header(2, 5).date(QDate(2024, 5, 1)).time(QTime(3, 4)).u8(7).bytes()},
    };
    // Each entry point must reject every case: the contact decoder with nullopt, the message
    // reader with monostate, never a partial result.
    for (const auto& c : cases) {
        EXPECT_FALSE(contactFromWsjtxDatagram(c.bytes).has_value()) << c.name;
        EXPECT_TRUE(std::holds_alternative<std::monostate>(wsjtxMessageOf(c.bytes))) << c.name;
    }

    // Exactly at the limit is still a text of a real sender.
    QsoLogged atLimit;
    // A text of exactly wsjtxTextLimit bytes must still be accepted.
    const std::string limit(wsjtxTextLimit, 'x');
    atLimit.comments = limit;
    EXPECT_TRUE(decode(atLimit.write()).has_value());
}

// Cut anywhere: before the end of the fields every version sends nothing is taken; after
// it, a cut between two fields is an older sender, a cut inside one is a broken datagram.
TEST(WsjtxMessage, EveryCutIsTakenOnlyBetweenFieldsOfLaterVersions)
{
    // firstFieldsEnd is the length of the shortest form every sender writes, the one write(false)
    // makes.
    struct Kind {
        const char* name;
        WsjtxDatagram full;
        std::size_t firstFieldsEnd;
        std::function<bool(const WsjtxMessage&)> taken;
    } kinds[] = {
        {"QSO logged", QsoLogged().write(), QsoLogged().write(false).bytes().size(),
         [](const WsjtxMessage& m) { return std::holds_alternative<WsjtxLogged>(m); }},
        {"status", Status().write(), Status().write(false).bytes().size(),
         [](const WsjtxMessage& m) { return std::holds_alternative<WsjtxStatus>(m); }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        // ends also holds the four header fields' ends, so cuts there are boundaries yet fall
        // below firstFieldsEnd and must be dropped; n = 0 is never in ends, since each field
        // writes at least one byte.
        const auto& ends = kind.full.fieldEnds();
        const std::string& bytes = kind.full.bytes();
        for (std::size_t n = 0; n <= bytes.size(); ++n) {
            const bool boundary = std::find(ends.begin(), ends.end(), n) != ends.end();
            const WsjtxMessage message = wsjtxMessageOf(std::string_view(bytes).substr(0, n));
            EXPECT_EQ(kind.taken(message), n >= kind.firstFieldsEnd && boundary) << "cut at " << n;
            // Anything not taken must be monostate, never the other kind of message.
            if (!kind.taken(message)) {
                EXPECT_TRUE(std::holds_alternative<std::monostate>(message)) << "cut at " << n;
            }
        }
    }
    // Fields of a later version behind the known ones are ignored.
    WsjtxDatagram longer = QsoLogged().write();
    // Unknown trailing fields after the last known one must neither break decoding nor change any
    // field.
    longer.text("a field of tomorrow").u32(7);
    ASSERT_TRUE(decode(longer).has_value());
    EXPECT_EQ(*decode(longer), expectedDefault());
    WsjtxDatagram longerStatus = Status().write();
    longerStatus.text("a field of tomorrow");
    // The status reader keeps only the sender id and the dial, whatever follows.
    EXPECT_EQ(std::get<WsjtxStatus>(wsjtxMessageOf(longerStatus.bytes())),
              (WsjtxStatus{"WSJT-X", 14074000}));
}

TEST(WsjtxMessage, TextsStayOneLineOfTheCodePage)
{
    QsoLogged m;
    // Control characters each become one space: CR, LF, tab and DEL give the two spaces after
    // "one", the space in "line two" and the trailing one.
    m.comments = "line one\r\nline\ttwo\x7f";
    m.name = "\xF0\x9F\x93\xBB Taro \xE2\x98\x83"; // a radio and a snowman: not in the code page
    m.call = "JA1\xFF\xFE";                        // not UTF-8
    const auto fields = decode(m.write());
    ASSERT_TRUE(fields.has_value());
    // The emoji and the snowman each become one "?", and each of the two bytes that are not UTF-8
    // becomes one "?".
    EXPECT_EQ((*fields)[fieldRemarks1], "line one  line two ");
    EXPECT_EQ((*fields)[fieldName], "? Taro ?");
    EXPECT_EQ((*fields)[fieldCall], "JA1??");
}

// As WSJT-X 2.6.1 sent its status every second while idle on 20 m FT8.
TEST(WsjtxMessage, AStatusOfWsjtx261)
{
    // The length is passed because the literal holds zero bytes that would otherwise end it.
    const std::string datagram("\xad\xbc\xcb\xda\x00\x00\x00\x02\x00\x00\x00\x01\x00\x00\x00\x06"
                               "WSJT-X\x00\x00\x00\x00\x00\xd6\xc0\x90\x00\x00\x00\x03"
                               "FT8\xff\xff\xff\xff\x00\x00\x00\x03-15\x00\x00\x00\x03FT8"
                               "\x00\x00\x00\x00\x00\x05\xdc\x00\x00\x05\xdc\x00\x00\x00\x06"
                               "JA1XYZ\x00\x00\x00\x04PM96\xff\xff\xff\xff\x00\xff\xff\xff\xff"
                               "\x00\x00\xff\xff\xff\xff\xff\xff\xff\xff\x00\x00\x00\x07"
                               "Default\xff\xff\xff\xff",
                               118);
    const WsjtxMessage message = wsjtxMessageOf(datagram);
    ASSERT_TRUE(std::holds_alternative<WsjtxStatus>(message));
    EXPECT_EQ(std::get<WsjtxStatus>(message), (WsjtxStatus{"WSJT-X", 14074000}));
    // A status is never a contact, so the contact decoder gives nothing for it.
    EXPECT_FALSE(contactFromWsjtxDatagram(datagram).has_value());
}

TEST(WsjtxMessage, AStatusGivesItsSenderAndDial)
{
    // The last case shows that a dial of 0 Hz is still reported as the status's dial, not dropped.
    struct Case {
        const char* name;
        Status status;
        bool later;
    } cases[] = {
        {"schema 2", {2, "WSJT-X", 14074000}, true},
        {"schema 3", {3, "WSJT-X", 7074000}, true},
        {"a first version's, ending at Tx Enabled", {2, "WSJT-X", 7074000}, false},
        {"another program", {2, "JTDX", 50313000}, true},
        {"no dial yet", {2, "WSJT-X", 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WsjtxMessage message = wsjtxMessageOf(c.status.write(c.later).bytes());
        ASSERT_TRUE(std::holds_alternative<WsjtxStatus>(message));
        EXPECT_EQ(std::get<WsjtxStatus>(message),
                  (WsjtxStatus{std::string(c.status.id), c.status.dialHz}));
    }
}

// The row of a contact holds the dial frequency of its sender's latest status before it,
// when the contact's Tx frequency lies on that dial's channel.
TEST(WsjtxMessage, AContactTakesTheDialOfItsSendersLatestStatus)
{
    // Builds a full status datagram for a given sender id and dial frequency.
    const auto status = [](std::string_view id, std::uint64_t hz) {
        Status s;
        s.id = id;
        s.dialHz = hz;
        return s.write().bytes();
    };
    // Builds a full QSO logged datagram for a given sender id and Tx frequency.
    const auto logged = [](std::string_view id, std::uint64_t hz) {
        QsoLogged m;
        m.id = id;
        m.hz = hz;
        return m.write().bytes();
    };
    // Sixteen distinct sender ids, "other 0" to "other 15", all on 7074000 Hz.
    std::vector<std::string> sixteenOthers;
    for (int i = 0; i < 16; ++i)
        sixteenOthers.push_back(status("other " + std::to_string(i), 7074000));
    // Joins the first datagrams, the middle ones and the last ones in that order.
    const auto with = [](std::vector<std::string> first, const std::vector<std::string>& more,
                         std::vector<std::string> last) {
        first.insert(first.end(), more.begin(), more.end());
        first.insert(first.end(), last.begin(), last.end());
        return first;
    };
    // The same list without "other 0", so fifteen other senders follow the WSJT-X status.
    const std::vector<std::string> fifteenOthers(sixteenOthers.begin() + 1, sixteenOthers.end());

    // Worked cases: a Tx of 14079000 Hz is 5000 Hz above a 14074000 dial and still takes the dial,
    // while one Hz more or any Tx below the dial keeps the logged frequency; with sixteen other
    // senders after it, the WSJT-X status is forgotten, but with fifteen it is kept.
    struct Case {
        const char* name;
        std::vector<std::string> datagrams;
        std::string freq; // of the newest contact
        FreqKind kind;
    } cases[] = {
        {"no status", {logged("WSJT-X", 14075500)}, "14.0755", FreqKind::logged},
        {"a status before",
         {status("WSJT-X", 14074000), logged("WSJT-X", 14075500)},
         "14.074",
         FreqKind::dial},
        {"the latest status",
         {status("WSJT-X", 7074000), status("WSJT-X", 14074000), logged("WSJT-X", 14075500)},
         "14.074",
         FreqKind::dial},
        {"a change of band after the contact",
         {status("WSJT-X", 14074000), status("WSJT-X", 7074000), logged("WSJT-X", 14075500)},
         "14.0755",
         FreqKind::logged},
        {"another program's status",
         {status("JTDX", 14074000), logged("WSJT-X", 14075500)},
         "14.0755",
         FreqKind::logged},
        {"each program its own",
         {status("WSJT-X", 14074000), status("JTDX", 7074000), logged("WSJT-X", 14075500)},
         "14.074",
         FreqKind::dial},
        {"a status after the contact",
         {logged("WSJT-X", 14075500), status("WSJT-X", 14074000)},
         "14.0755",
         FreqKind::logged},
        {"audio offset at the top",
         {status("WSJT-X", 14074000), logged("WSJT-X", 14079000)},
         "14.074",
         FreqKind::dial},
        {"audio offset past the top",
         {status("WSJT-X", 14074000), logged("WSJT-X", 14079001)},
         "14.079001",
         FreqKind::logged},
        {"Tx below the dial",
         {status("WSJT-X", 14074000), logged("WSJT-X", 14073999)},
         "14.073999",
         FreqKind::logged},
        {"a status without a dial",
         {status("WSJT-X", 0), logged("WSJT-X", 14075500)},
         "14.0755",
         FreqKind::logged},
        {"a broken status is none",
         {status("WSJT-X", 14074000), status("WSJT-X", 7074000).substr(0, 30),
          logged("WSJT-X", 14075500)},
         "14.074",
         FreqKind::dial},
        {"fifteen other programs since",
         with({status("WSJT-X", 14074000)}, fifteenOthers, {logged("WSJT-X", 14075500)}), "14.074",
         FreqKind::dial},
        {"sixteen other programs since: the oldest is forgotten",
         with({status("WSJT-X", 14074000)}, sixteenOthers, {logged("WSJT-X", 14075500)}), "14.0755",
         FreqKind::logged},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh WsjtxContacts per case, so no status is carried over from one case to the next.
        WsjtxContacts contacts;
        for (const std::string& d : c.datagrams)
            EXPECT_EQ(contacts.take(d), std::holds_alternative<WsjtxLogged>(wsjtxMessageOf(d)));
        ASSERT_FALSE(contacts.newestFirst().empty());
        const OtherContact& newest = contacts.newestFirst().front();
        EXPECT_EQ(newest.fields[fieldFreq], c.freq);
        EXPECT_EQ(newest.freq, c.kind);
        // The Tx frequency is kept beside, whichever the row shows.
        std::uint64_t txHz = 0;
        // The expected loggedHz is that of the last logged datagram in the case.
        for (const std::string& d : c.datagrams) {
            const WsjtxMessage m = wsjtxMessageOf(d);
            if (const auto* l = std::get_if<WsjtxLogged>(&m))
                txHz = l->contact.loggedHz;
        }
        EXPECT_EQ(newest.loggedHz, txHz);
    }
}
