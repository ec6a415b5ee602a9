// The newest records of an ADIF log, read from its end: the fields Hamlog would give, both
// encodings and both ways of counting lengths, records that are not whole, big and growing
// logs, logs shaped to be slow to read, and files that are no log (also one swapped for a
// pipe while it is opened).
#include "logger/AdifLog.h"

#include "text/AnsiText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace logger;
namespace fs = std::filesystem;

namespace {

std::string A(const char16_t* s) { return text::toAnsi(s); }

// One ADIF field with its length counted in bytes.
std::string field(std::string_view name, std::string_view value)
{
    return "<" + std::string(name) + ":" + std::to_string(value.size()) + ">" + std::string(value)
           + " ";
}

// A record as WSJT-X writes one, for call `call` at minute `minute` of 2024-05-01 03:00 UTC.
std::string record(const std::string& call, int minute = 4)
{
    char time[8];
    std::snprintf(time, sizeof time, "03%02d30", minute % 60);
    return field("call", call) + field("gridsquare", "PM95") + field("mode", "MFSK")
           + field("submode", "FT4") + field("rst_sent", "-10") + field("rst_rcvd", "+03")
           + field("qso_date", "20240501") + field("time_on", time)
           + field("qso_date_off", "20240501") + field("time_off", time) + field("band", "20m")
           + field("freq", "14.081500") + field("station_callsign", "JA1XYZ")
           + field("my_gridsquare", "PM96") + field("comment", "TNX QSO") + "<eor>\n";
}

const std::string wsjtxHeader = "WSJT-X ADIF Export<eoh>\n";

std::vector<std::string> calls(const std::vector<OtherContact>& contacts)
{
    std::vector<std::string> out;
    for (const auto& c : contacts)
        out.push_back(c.fields[fieldCall]);
    return out;
}

std::string numbered(int i) { return "JA" + std::to_string(i); }

std::string repeated(const std::string& unit, int times)
{
    std::string out;
    out.reserve(unit.size() * std::size_t(times));
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

// A log of `count` records JA1, JA2, ...; the newest last.
std::string log(int count, const std::string& header = wsjtxHeader)
{
    std::string text = header;
    for (int i = 1; i <= count; ++i)
        text += record(numbered(i), i);
    return text;
}

std::vector<std::string> newestCalls(int last, int count = 10)
{
    std::vector<std::string> out;
    for (int i = last; i > last - count && i >= 1; --i)
        out.push_back(numbered(i));
    return out;
}

// A source over bytes in memory that counts what it is asked for and can run a step before
// each read (a writer appending to the log meanwhile).
class MemorySource : public AdifSource {
public:
    explicit MemorySource(std::string bytes) : bytes(std::move(bytes)) {}
    std::optional<std::uint64_t> size() override { return bytes.size(); }
    bool read(std::uint64_t offset, char* out, std::size_t count) override
    {
        if (beforeRead)
            beforeRead();
        bytesRead += count;
        if (offset + count > bytes.size())
            return false;
        std::copy_n(bytes.data() + offset, count, out);
        return true;
    }
    std::string bytes;
    std::size_t bytesRead = 0;
    std::function<void()> beforeRead;
};

class TempDir {
public:
    TempDir()
    {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        path = fs::temp_directory_path() / ("marlwick-adif-" + std::to_string(stamp));
        std::error_code ec;
        if (!fs::create_directory(path, ec))
            path.clear();
    }
    ~TempDir()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(path / name, std::ios::binary) << bytes;
        return path / name;
    }
    fs::path path;
};

} // namespace

TEST(AdifLog, RecordsGiveHamlogFields)
{
    const auto contacts = lastAdifContactsInText(log(1));
    ASSERT_EQ(contacts.size(), 1u);
    const ContactFields expected{"JA1", "24/05/01", "12:01J", "-10", "+03", "14.0815", "FT4",
                                 "",    "PM95",     "",       "",    "",    "TNX QSO", ""};
    EXPECT_EQ(contacts[0].fields, expected);
    // The start to the second and the frequency as logged, for matching a datagram's contact.
    EXPECT_EQ(contacts[0].start, (UtcMoment{19844, (3 * 3600 + 1 * 60 + 30) * 1000}));
    EXPECT_EQ(contacts[0].loggedHz, 14081500u);
    EXPECT_EQ(contacts[0].freq, FreqKind::logged);

    struct Case {
        const char* name;
        std::string record;
        ContactField field;
        std::string value;
    } cases[] = {
        {"mode without submode", field("call", "JA1") + field("mode", "CW") + "<eor>", fieldMode,
         "CW"},
        {"SSB keeps its mode, not the sideband",
         field("call", "JA1") + field("mode", "SSB") + field("submode", "USB") + "<eor>", fieldMode,
         "SSB"},
        {"empty submode",
         field("call", "JA1") + field("mode", "FT8") + field("submode", "") + "<eor>", fieldMode,
         "FT8"},
        {"name", field("call", "JA1") + field("name", "Taro") + "<eor>", fieldName, "Taro"},
        {"QTH", field("call", "JA1") + field("qth", "Hachioji") + "<eor>", fieldQth, "Hachioji"},
        {"notes are Remarks2", field("call", "JA1") + field("notes", "via bureau") + "<eor>",
         fieldRemarks2, "via bureau"},
        {"first of a repeated field", field("call", "JA1") + field("call", "JA2") + "<eor>",
         fieldCall, "JA1"},
        {"whole MHz", field("call", "JA1") + field("freq", "430") + "<eor>", fieldFreq, "430.000"},
        {"0.1 kHz kept", field("call", "JA1") + field("freq", "7.00150") + "<eor>", fieldFreq,
         "7.0015"},
        {"rounded to the Hz", field("call", "JA1") + field("freq", "1296.1234565") + "<eor>",
         fieldFreq, "1296.123457"},
        {"frequency that is no number", field("call", "JA1") + field("freq", "14.07x") + "<eor>",
         fieldFreq, ""},
        {"next day in Japan",
         field("call", "JA1") + field("qso_date", "20241231") + field("time_on", "1530") + "<eor>",
         fieldDate, "25/01/01"},
        {"four-digit time",
         field("call", "JA1") + field("qso_date", "20241231") + field("time_on", "1530") + "<eor>",
         fieldTime, "00:30J"},
        {"date that does not exist",
         field("call", "JA1") + field("qso_date", "20230229") + field("time_on", "1530") + "<eor>",
         fieldDate, ""},
        {"time that does not exist",
         field("call", "JA1") + field("qso_date", "20240501") + field("time_on", "2460") + "<eor>",
         fieldTime, ""},
        {"line breaks of multi-line notes",
         field("call", "JA1") + field("notes", "one\r\ntwo") + "<eor>", fieldRemarks2, "one  two"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = lastAdifContactsInText(c.record);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].fields[c.field], c.value);
        EXPECT_EQ(got[0].fields[fieldCode], "");
        EXPECT_EQ(got[0].fields[fieldQsl], "");
    }
}

// As WSJT-X 2.6.1 wrote its log: a free-text line, header fields, one record.
TEST(AdifLog, ALogOfWsjtx261)
{
    const std::string text =
        "ADIF Export\n"
        "<adif_ver:5>3.1.1\n"
        "<created_timestamp:15>20261214 135431\n"
        "<programid:6>WSJT-X\n"
        "<programversion:5>2.6.1\n"
        "<eoh>\n"
        "<call:6>JA1ABC <gridsquare:4>PM95 <mode:3>FT8 <rst_sent:0> <rst_rcvd:0> "
        "<qso_date:8>20261214 <time_on:6>135421 <qso_date_off:8>20261214 <time_off:6>135421 "
        "<band:3>20m <freq:9>14.075500 <station_callsign:6>JA1XYZ <my_gridsquare:4>PM95 <eor>\n";
    const auto contacts = lastAdifContactsInText(text);
    ASSERT_EQ(contacts.size(), 1u);
    const ContactFields expected{"JA1ABC", "26/12/14", "22:54J", "", "", "14.0755", "FT8",
                                 "",       "PM95",     "",       "", "", "",        ""};
    EXPECT_EQ(contacts[0].fields, expected);
}

TEST(AdifLog, FormsOfTheFile)
{
    const std::string two = record("JA1AAA") + record("JA2BBB");
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> calls;
    } cases[] = {
        {"free-text line before the header", wsjtxHeader + two, {"JA2BBB", "JA1AAA"}},
        {"header of fields",
         "Exported\r\n<ADIF_VER:5>3.1.0 <PROGRAMID:6>WSJT-X <EOH>\r\n" + two,
         {"JA2BBB", "JA1AAA"}},
        {"header that starts with a field", "<adif_ver:5>3.1.0<eoh>" + two, {"JA2BBB", "JA1AAA"}},
        {"no header", two, {"JA2BBB", "JA1AAA"}},
        {"tags in any case, with a type",
         "<CALL:6>JA1AAA<Freq:6:N>14.074<EOR><Call:6:s>JA2BBB<eOr>",
         {"JA2BBB", "JA1AAA"}},
        {"last record still being written",
         two + "<call:6>JA3CCC <mode:3>FT8",
         {"JA2BBB", "JA1AAA"}},
        {"last record cut in a field", two + "<call:6>JA3", {"JA2BBB", "JA1AAA"}},
        {"text and stray brackets between fields",
         "note <b>bold</b> <call:6>JA1AAA x < y <:3> <mode:> <eor>",
         {"JA1AAA"}},
        {"<eor> inside data",
         field("call", "JA1AAA") + field("comment", "a <eor> b <EOR>") + "<eor>" + record("JA2BBB"),
         {"JA2BBB", "JA1AAA"}},
        {"length that lies",
         field("call", "JA1AAA") + "<comment:99999>x <eor>" + record("JA2BBB"),
         {"JA2BBB", "JA1AAA"}},
        {"empty records are none", "<eor><eor>" + record("JA1AAA") + "<eor>", {"JA1AAA"}},
        {"header only", wsjtxHeader, {}},
        {"empty file", "", {}},
        {"no record closed", "<call:6>JA1AAA", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(calls(lastAdifContactsInText(c.text)), c.calls);
    }
}

TEST(AdifLog, TheTenNewestNewestFirst)
{
    for (int count : {0, 1, 9, 10, 11, 25}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(calls(lastAdifContactsInText(log(count))), newestCalls(count));
    }
    // The answer never depends on where the chunks end.
    std::string tricky = wsjtxHeader;
    for (int i = 1; i <= 14; ++i)
        tricky += field("call", numbered(i)) + field("comment", i % 3 ? "x<EoR>y" : "<eor><eor>")
                  + "<EOR>\r\n";
    for (std::size_t chunk : {1, 2, 5, 7, 64, 1000, 65536}) {
        SCOPED_TRACE(chunk);
        EXPECT_EQ(calls(lastAdifContactsInText(tricky, 10, {chunk, 1 << 24})), newestCalls(14));
        EXPECT_EQ(calls(lastAdifContactsInText(log(12), 10, {chunk, 1 << 24})), newestCalls(12));
    }
}

TEST(AdifLog, JapaneseTextInBothEncodings)
{
    const std::string nameUtf8 = "\xE5\xA4\xAA\xE9\x83\x8E";            // 太郎
    const std::string qthUtf8 = "\xE5\x85\xAB\xE7\x8E\x8B\xE5\xAD\x90"; // 八王子
    const std::string nameAnsi = A(u"太郎");
    const std::string qthAnsi = A(u"八王子");
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        // As WSJT-X writes: lengths in characters of UTF-8 text.
        {"UTF-8, lengths in characters",
         "<call:6>JA1AAA <name:2>" + nameUtf8 + " <qth:3>" + qthUtf8 + "<comment:2>ok <eor>"},
        {"UTF-8, lengths in bytes",
         "<call:6>JA1AAA <name:6>" + nameUtf8 + " <qth:9>" + qthUtf8 + "<comment:2>ok <eor>"},
        {"code page 932, lengths in bytes",
         "<call:6>JA1AAA <name:4>" + nameAnsi + " <qth:6>" + qthAnsi + "<comment:2>ok <eor>"},
        {"code page 932, lengths in characters",
         "<call:6>JA1AAA <name:2>" + nameAnsi + " <qth:3>" + qthAnsi + "<comment:2>ok <eor>"},
        {"code page 932 behind an ASCII header", wsjtxHeader + "<call:6>JA1AAA <name:4>" + nameAnsi
                                                     + " <qth:6>" + qthAnsi
                                                     + "<comment:2>ok <eor>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto got = lastAdifContactsInText(c.text);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].fields[fieldName], nameAnsi);
        EXPECT_EQ(got[0].fields[fieldQth], qthAnsi);
        EXPECT_EQ(got[0].fields[fieldRemarks1], "ok");
    }
    // One record in code page 932 makes the whole text read as such.
    const std::string mixed = "<call:6>JA1AAA <name:2>" + nameUtf8 + " <eor><call:6>JA2BBB <name:4>"
                              + nameAnsi + " <eor>";
    const auto got = lastAdifContactsInText(mixed);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].fields[fieldName], nameAnsi);
}

// Logs made to be slow to read give the records any reading of them gives: tags read again as
// free text, many names, many starts tried from the end, readings from those starts that meet,
// long fields counted in characters. The answer never depends on where the chunks end.
TEST(AdifLog, LogsShapedToBeSlowGiveTheirRecords)
{
    const std::string kanjiUtf8 = "\xE5\x85\xAB";    // 八, one UTF-16 unit
    const std::string faceUtf8 = "\xF0\x9F\x98\x80"; // 😀, two
    const std::string kanjiAnsi = A(u"八");
    std::string names;
    for (int i = 0; i < 5000; ++i)
        names += "<f" + std::to_string(i) + ":1>x";
    struct Case {
        const char* name;
        std::string text;
        std::size_t count;
        std::vector<std::string> calls;
        ContactField field; // of the newest, when there is one
        std::string value;
    } cases[] = {
        {"lengths past the end after the last record",
         record("JA1") + repeated("<comment:99999999>x ", 5000),
         10,
         {"JA1"},
         fieldRemarks1,
         "TNX QSO"},
        {"lengths past the end in the newest record, read as free text",
         record("JA1") + field("call", "JA2") + repeated("<notes:99999999>y ", 5000) + "<eor>",
         10,
         {"JA2", "JA1"},
         fieldRemarks2,
         ""},
        {"a record of thousands of names, the first of each taken",
         "<eor>" + field("call", "JA1") + names + field("CALL", "JA2") + field("name", "Taro")
             + "<eor>",
         10,
         {"JA1"},
         fieldName,
         "Taro"},
        {"<eor> after <eor>, then fields without one: every start tried",
         repeated("<eor>", 20000) + repeated("<a:1>x", 20000),
         10,
         {},
         fieldCall,
         ""},
        {"the same behind a record",
         record("JA1") + repeated("<eor>", 20000) + repeated("<a:1>x", 20000),
         10,
         {"JA1"},
         fieldGl,
         "PM95"},
        {"<eor> after <eor>, then \"<\" after \"<\": free text, every start tried",
         record("JA1") + repeated("<eor>", 20000) + std::string(100000, '<') + "x",
         10,
         {"JA1"},
         fieldRemarks1,
         "TNX QSO"},
        // From the third <eor> from the end no record; from the sixth, the field of JA2 skips the
        // next two and is still open at the <eor> behind the third: a second record.
        {"a reading meets a nearer one with a field open",
         "<notes:32><eor><call:3>JA1<eor><call:3>JA2<skip:10><eor><eor><<eor><eor>",
         1,
         {"JA2"},
         fieldRemarks2,
         ""},
        // From the third <eor> from the end the record of JA3; from the sixth, JA3's field is
        // data of another, so the two share one record: not enough, the file is read whole.
        {"a reading meets a nearer one where it ended a record",
         "<notes:16><eor><call:3>JA1<skip:26><eor><eor><eor><call:3>JA3<<eor><eor>",
         1,
         {""},
         fieldRemarks2,
         "<eor><call:3>JA1"},
        // From the third <eor> from the end, the <eor> behind "x" ends a record of b; from the
        // file's start, JA1's field opens it, and the <eor> inside the data of a is skipped.
        {"a reading meets a nearer one inside a record",
         "<call:3>JA1<a:8><eor><eor><b:1>x<eor>",
         1,
         {"JA1"},
         fieldCall,
         "JA1"},
        // From the third <eor> from the end UTF-8, where the field's nine characters take the
        // last <eor> in; from the file's start code page 932, where its nine bytes end sooner.
        {"a start further back turns the text to code page 932, a field ending sooner",
         "<name:2>\x82\xA0<eor><eor><eor>" + field("call", "JA1") + "<qth:9>"
             + repeated(kanjiUtf8, 4) + "<eor>",
         1,
         {"JA1"},
         fieldCall,
         "JA1"},
        {"long UTF-8 field counted in characters",
         field("call", "JA1") + "<qth:100>" + repeated(kanjiUtf8, 100) + "<eor>",
         10,
         {"JA1"},
         fieldQth,
         A(std::u16string(100, u'八').c_str())},
        {"long code page 932 field counted in characters",
         field("call", "JA1") + "<qth:70>" + repeated(kanjiAnsi, 70) + "<eor>",
         10,
         {"JA1"},
         fieldQth,
         repeated(kanjiAnsi, 70)},
        // From the third <eor> from the end UTF-8, where the field's 100 characters end at the
        // <eor>; from the sixth code page 932, where 100 bytes do not, nor 100 characters.
        {"a start further back turns the text to code page 932",
         "<eor><name:2>\x82\xA0<eor><eor><eor>" + field("call", "JA1") + "<qth:100>"
             + repeated(kanjiUtf8, 100) + "<eor><eor>",
         1,
         {"JA1"},
         fieldQth,
         ansiFieldFromAnsi(repeated(kanjiUtf8, 34).substr(0, 100))},
        {"long count that ends inside a character: the count of bytes",
         field("call", "JA1") + "<comment:70>" + std::string(69, 'a') + faceUtf8 + " <eor>",
         10,
         {"JA1"},
         fieldRemarks1,
         std::string(69, 'a') + "?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t chunk : {7, 4096, 65536}) {
            SCOPED_TRACE(chunk);
            const auto got = lastAdifContactsInText(c.text, c.count, {chunk, 1 << 24});
            EXPECT_EQ(calls(got), c.calls);
            if (!got.empty()) {
                EXPECT_EQ(got[0].fields[c.field], c.value);
            }
        }
    }
}

TEST(AdifLog, AHundredThousandRecordsAreReadFromTheEnd)
{
    const std::string big = log(100000);
    MemorySource source(big);
    EXPECT_EQ(calls(lastAdifContacts(source)), newestCalls(100000));
    // A chunk or two, not the megabytes before them.
    EXPECT_GT(big.size(), 20u << 20);
    EXPECT_LE(source.bytesRead, 128u * 1024);
}

TEST(AdifLog, ALogThatGrowsWhileReadIsReadAsItWasAtTheStart)
{
    MemorySource source(log(30));
    int appended = 0;
    source.beforeRead = [&] {
        source.bytes += record("JA9NEW" + std::to_string(++appended)) + "<call:6>JA9PAR";
    };
    EXPECT_EQ(calls(lastAdifContacts(source, 10, {64, 1 << 24})), newestCalls(30));
    EXPECT_GT(appended, 1);

    // A log that shrinks meanwhile cannot be read: no rows rather than wrong ones.
    MemorySource shrinking(log(30));
    shrinking.beforeRead = [&] { shrinking.bytes.resize(shrinking.bytes.size() / 2); };
    EXPECT_TRUE(lastAdifContacts(shrinking, 10, {64, 1 << 24}).empty());
}

TEST(AdifLog, ReadingStopsAtTheLimit)
{
    // Records beyond the limit are not looked for; those after the oldest <EOR> in reach are
    // still given.
    const std::string text =
        record("JA1OLD") + std::string(100000, ' ') + record("JA2NEW") + record("JA3NEW");
    MemorySource source(text);
    EXPECT_EQ(calls(lastAdifContacts(source, 10, {1024, 4096})),
              std::vector<std::string>{"JA3NEW"});
    EXPECT_LE(source.bytesRead, 4096u + 1024u);
    // No record in reach at all.
    MemorySource none(std::string(1 << 20, 'x'));
    EXPECT_TRUE(lastAdifContacts(none, 10, {4096, 65536}).empty());
    EXPECT_LE(none.bytesRead, 65536u + 4096u);
}

TEST(AdifLog, FilesThatAreNoLogGiveNothing)
{
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const fs::path good = dir.write("log.adi", log(12));
    EXPECT_EQ(calls(lastAdifContactsInFile(good)), newestCalls(12));
    const std::string before = log(12);

    EXPECT_EQ(readAdifFile(good).state, AdifFileState::read);

    struct Case {
        const char* name;
        fs::path path;
        AdifFileState state; // what the status line is told
    };
    std::vector<Case> cases = {
        {"missing", dir.path / "missing.adi", AdifFileState::missing},
        {"in a missing folder", dir.path / "missing" / "log.adi", AdifFileState::missing},
        {"a folder", dir.path, AdifFileState::notRegular},
        {"binary",
         dir.write("binary.adi", std::string("\0\xff\x81<\0", 5) + std::string(300000, '\x81')),
         AdifFileState::read},
    };
#ifndef _WIN32
    const fs::path fifo = dir.path / "pipe.adi";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    cases.push_back({"a pipe, which would block", fifo, AdifFileState::notRegular});
    cases.push_back({"a device", "/dev/zero", AdifFileState::notRegular});
    // Root reads any file: the case needs an ordinary user.
    if (::geteuid() != 0) {
        const fs::path locked = dir.write("locked.adi", log(1));
        ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
        cases.push_back({"without permission to read", locked, AdifFileState::unreadable});
    }
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AdifFileRead read = readAdifFile(c.path);
        EXPECT_TRUE(read.contacts.empty());
        EXPECT_EQ(read.state, c.state);
    }

    // Read only: the log is as it was.
    std::ifstream in(good, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
}

#ifndef _WIN32
// The log's name taken over by a pipe and given back, again and again, while the log is read:
// whatever the name stands for at the moment the reading opens it, a pipe is refused at once
// and never waited on for a writer; the log is read whole.
TEST(AdifLog, ALogSwappedForAPipeMeanwhileIsNeverWaitedOn)
{
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const fs::path regular = dir.write("regular.adi", log(3));
    const fs::path pipe = dir.path / "pipe.adi";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const fs::path path = dir.path / "log.adi";
    const fs::path next = dir.path / "next.adi";
    ASSERT_EQ(::link(regular.c_str(), path.c_str()), 0);

    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        for (bool toPipe = true; !stop; toPipe = !toPipe) {
            ::unlink(next.c_str());
            if (::link((toPipe ? pipe : regular).c_str(), next.c_str()) == 0)
                ::rename(next.c_str(), path.c_str());
        }
    });
    std::promise<int> done;
    std::future<int> logsRead = done.get_future();
    std::thread reader([&] {
        int logs = 0;
        for (int i = 0; i < 50000; ++i) {
            const auto contacts = lastAdifContactsInFile(path);
            if (!contacts.empty()) {
                EXPECT_EQ(calls(contacts), newestCalls(3));
                ++logs;
            }
        }
        done.set_value(logs);
    });
    // A bound only: the reads take milliseconds unless one waits for a writer.
    const bool inTime = logsRead.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    stop = true;
    swapper.join();
    // A read that waits for a writer gets one, so the thread can end.
    while (logsRead.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
        std::this_thread::yield();
    }
    reader.join();
    EXPECT_TRUE(inTime) << "a read waited on the pipe for a writer";
    EXPECT_GT(logsRead.get(), 0);
}
#endif
