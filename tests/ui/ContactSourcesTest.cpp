// Contacts of the programs beside Hamlog in the reference list: the two read-only keys of the
// settings file, real datagrams on a loopback port and a real log file, the rows after
// Hamlog's, shown while the logger link is not ready, and applied like Hamlog's. The log is
// read once per press, off the window's thread: its rows come after the press, once, and a
// window closed meanwhile takes no harm.
#include "logger/ContactSources.h"
#include "app/SettingsPath.h"
#include "logger/Exchange.h"
#include "logger/TForm2.h"
#include "tests/logger/ScriptedLogger.h"
#include "tests/logger/WsjtxDatagram.h"
#include "tests/ui/FormFixture.h"
#include "tests/ui/SuiteSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkInterface>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTreeWidget>
#include <QUdpSocket>

#include <filesystem>
#include <fstream>
#include <iterator>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}

namespace {

constexpr int kPatienceMs = 20000; // a bound only: the machine is shared and busy

// A free UDP port of the loopback address, for a listener to take next.
quint16 freePort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

std::string qsoLogged(std::string_view call, std::uint64_t hz = 14075500,
                      std::string_view mode = "FT8", std::string_view id = "WSJT-X")
{
    QsoLogged m;
    m.call = call;
    m.hz = hz;
    m.mode = mode;
    m.id = id;
    return m.write().bytes();
}

std::string status(std::uint64_t dialHz, std::string_view id = "WSJT-X")
{
    Status s;
    s.dialHz = dialHz;
    s.id = id;
    return s.write().bytes();
}

std::string adifRecord(const std::string& call, const std::string& freq = "7.047500",
                       const std::string& submode = "FT4")
{
    const auto field = [](std::string_view name, std::string_view value) {
        return "<" + std::string(name) + ":" + std::to_string(value.size()) + ">"
               + std::string(value) + " ";
    };
    return field("call", call) + field("qso_date", "20240501") + field("time_on", "030430")
           + field("freq", freq) + field("mode", "MFSK") + field("submode", submode) + "<eor>\n";
}

// A logger transport that is still getting ready (Wine starting) and never gets there.
class NeverReady final : public logger::LoggerTransport {
public:
    void enumerateWindows(const std::function<bool(const logger::TopLevelWindow&)>&) override {}
    logger::CopyDataResult sendCopyData(std::uint64_t, std::uint32_t, const std::string&) override
    {
        return {};
    }
    bool preparing() const override { return true; }
    void whenPrepared(std::function<void()> ready) override { waiting = std::move(ready); }
    std::function<void()> waiting;
};

} // namespace

class ContactSourcesWindow : public FormFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        FormFixture::SetUp();
        if (HasFatalFailure())
            return;
        form2 = &form->contactPicker().referenceList();
        form->contactPicker().setLoggerTransportFactory(scriptedLoggerFactory(script));
        form->sitePane().setSiteBase(
            QStringLiteral("http://127.0.0.1:9")); // a closed port: goes nowhere
        port = freePort();
        ASSERT_NE(port, 0);
    }
    void TearDown() override
    {
        form2 = nullptr;
        FormFixture::TearDown();
    }

    logger::ContactSources& sources() { return form->contactPicker().contactSources(); }

    void send(const std::string& datagram, quint16 to = 0)
    {
        sender.writeDatagram(datagram.data(), qint64(datagram.size()), QHostAddress::LocalHost,
                             to ? to : port);
    }
    // Sends `datagram`, then a marker contact, and waits for the marker: what the datagram
    // did is then done.
    void sendAndSettle(const std::string& datagram)
    {
        send(datagram);
        send(qsoLogged("MARK"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return newestUdpCall() == "MARK"; }, kPatienceMs));
    }
    std::string newestUdpCall()
    {
        const auto contacts = sources().udpContacts();
        return contacts.empty() ? std::string() : contacts.front().fields[logger::fieldCall];
    }
    QString writeLog(const std::string& bytes,
                     const QString& name = QStringLiteral("wsjtx_log.adi"))
    {
        const QString path = dir.filePath(name);
        std::ofstream(path.toStdString(), std::ios::binary) << bytes;
        return path;
    }

    void pressHamlog() { form->Button4Click(form->entryPanel().Button4); }
    // Presses the button and waits for the log's rows of the press.
    void pressHamlogAndWaitForTheLog()
    {
        pressHamlog();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sources().reading(); }, kPatienceMs));
    }
    // Until every read of the log has ended and what it sent has been handled: nothing more
    // can come.
    static void settle()
    {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
    }
    QStringList captions() const
    {
        QStringList list;
        for (int i = 0; i < form2->ListView1->topLevelItemCount(); ++i)
            list << form2->ListView1->topLevelItem(i)->text(0);
        return list;
    }
    QString cell(int row, int column) const
    {
        return form2->ListView1->topLevelItem(row)->text(column);
    }

    QTemporaryDir dir;
    quint16 port = 0;
    QUdpSocket sender;
    std::shared_ptr<LoggerScript> script = std::make_shared<LoggerScript>();
    TForm2* form2 = nullptr;
};

TEST_F(ContactSourcesWindow, DatagramsAndLogBecomeRowsAfterHamlogs)
{
    sources().setUdpAddress(QStringLiteral("127.0.0.1:%1").arg(port));
    ASSERT_TRUE(sources().listening());
    for (int i = 1; i <= 12; ++i)
        send(qsoLogged("JA1W" + std::to_string(i)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return newestUdpCall() == "JA1W12"; }, kPatienceMs));
    std::string log = "ADIF Export\n<adif_ver:5>3.1.1\n<eoh>\n";
    for (int i = 1; i <= 11; ++i)
        log += adifRecord("JA2A" + std::to_string(i));
    sources().setAdifFile(writeLog(log));

    const auto w = script->addWindow("TThwin");
    script->answer(
        w, logger::inputRequestCode,
        contactAnswer(1, {u"JA3HAM", u"24/05/01", u"12:00J", u"59", u"59", u"7.0245", u"SSB"}));
    ASSERT_NO_FATAL_FAILURE(pressHamlogAndWaitForTheLog());

    QStringList expected{QStringLiteral("1-入力")};
    for (int i = 1; i <= 10; ++i)
        expected << QStringLiteral("W-%1").arg(i);
    for (int i = 1; i <= 10; ++i)
        expected << QStringLiteral("A-%1").arg(i);
    EXPECT_EQ(captions(), expected);
    EXPECT_EQ(cell(1, 1), QStringLiteral("JA1W12")); // newest first, ten kept
    EXPECT_EQ(cell(10, 1), QStringLiteral("JA1W3"));
    EXPECT_EQ(cell(11, 1), QStringLiteral("JA2A11"));
    EXPECT_EQ(cell(20, 1), QStringLiteral("JA2A2"));
    EXPECT_EQ((QStringList{cell(1, 2), cell(1, 3), cell(1, 6), cell(1, 7), cell(1, 9)}),
              (QStringList{"24/05/01", "12:04J", "14.0755", "FT8", "PM95"}));
    EXPECT_EQ((QStringList{cell(11, 2), cell(11, 3), cell(11, 6), cell(11, 7)}),
              (QStringList{"24/05/01", "12:04J", "7.0475", "FT4"}));
    EXPECT_EQ(form2->selectedRow(), 0);

    // The log is read again at each press; the datagrams' rows follow what arrived.
    std::ofstream(dir.filePath(QStringLiteral("wsjtx_log.adi")).toStdString(), std::ios::app)
        << adifRecord("JA2A12");
    send(qsoLogged("JA1W13"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return newestUdpCall() == "JA1W13"; }, kPatienceMs));
    ASSERT_NO_FATAL_FAILURE(pressHamlogAndWaitForTheLog());
    EXPECT_EQ(captions(), expected);
    EXPECT_EQ(cell(1, 1), QStringLiteral("JA1W13"));
    EXPECT_EQ(cell(11, 1), QStringLiteral("JA2A12"));

    // No logger window this time: Hamlog's rows stay, the others are brought up to date.
    *script = LoggerScript{};
    send(qsoLogged("JA1W14"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return newestUdpCall() == "JA1W14"; }, kPatienceMs));
    ASSERT_NO_FATAL_FAILURE(pressHamlogAndWaitForTheLog());
    EXPECT_EQ(captions(), expected);
    EXPECT_EQ(cell(0, 1), QStringLiteral("JA3HAM"));
    EXPECT_EQ(cell(1, 1), QStringLiteral("JA1W14"));
}

TEST_F(ContactSourcesWindow, APickedRowIsAppliedLikeHamlogs)
{
    sources().setUdpAddress(QStringLiteral("127.0.0.1:%1").arg(port));
    // WSJT-X's dial is 7.040 MHz when the contact is logged 1500 Hz above it; JTDX sends no
    // status, and its mode is none of the list's.
    send(status(7040000));
    send(qsoLogged("JA1ABC/1", 7041500, "FT8"));
    send(qsoLogged("JA3Q", 50276500, "Q65", "JTDX"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return newestUdpCall() == "JA3Q"; }, kPatienceMs));
    sources().setAdifFile(writeLog(adifRecord("JA2DEF", "14.080000", "FT4")));

    const QString dialTip = QStringLiteral("ダイヤル周波数 (送信周波数 7.0415 MHz)");
    const QString txTip = QStringLiteral("送信周波数 (ダイヤル周波数の通知なし)");
    struct Case {
        const char* name;
        int row;
        QString call, listFreq, tip, listMode, khz, mode;
        std::string loggedFreq;
    } cases[] = {
        {"datagram, a mode not in the list", 0, "JA3Q", "50.2765", txTip, "Q65", "50276.5",
         QStringLiteral("選択してください"), "50.2765"},
        {"datagram after a status: the dial", 1, "JA1ABC/1", "7.040", dialTip, "FT8", "7040.0",
         "FT8", "7.040"},
        {"log", 2, "JA2DEF", "14.080", "", "FT4", "14080.0", "FT4", "14.080"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(pressHamlogAndWaitForTheLog());
        ASSERT_EQ(captions(), (QStringList{"W-1", "W-2", "A-1"}));
        QTreeWidgetItem* item = form2->ListView1->topLevelItem(c.row);
        EXPECT_EQ(item->text(1), c.call);
        EXPECT_EQ(item->text(6), c.listFreq);
        EXPECT_EQ(item->toolTip(6), c.tip);
        EXPECT_EQ(item->text(7), c.listMode);
        form2->ListView1->setCurrentItem(item);
        QTest::keyClick(form2->ListView1, Qt::Key_Return);
        EXPECT_FALSE(form2->isVisible());
        EXPECT_EQ(form->entryPanel().combo_CALL->currentText(), c.call);
        EXPECT_EQ(form->entryPanel().combo_Freq->currentText(), c.khz);
        EXPECT_EQ(form->entryPanel().combo_MODE->currentText(), c.mode);
        EXPECT_EQ(form->entryPanel().applied().loggedFreqText, c.loggedFreq);
        EXPECT_TRUE(green(form->entryPanel().combo_CALL));
        EXPECT_TRUE(green(form->entryPanel().combo_Freq));
    }
}

// WSJT-X writes "?" into its log for every character beyond Latin-1; the datagram keeps them.
TEST_F(ContactSourcesWindow, AContactBothSentAndLoggedIsOneRowTheDatagrams)
{
    sources().setUdpAddress(QStringLiteral("127.0.0.1:%1").arg(port));
    QsoLogged m;                                         // on 2024-05-01 03:04:30 UTC
    m.comments = "\xE5\x85\xAB\xE7\x8E\x8B\xE5\xAD\x90"; // 八王子
    send(m.write().bytes());
    ASSERT_TRUE(QTest::qWaitFor([&] { return newestUdpCall() == "JA1ABC"; }, kPatienceMs));
    const auto record = [](const std::string& call, const std::string& time) {
        return "<call:" + std::to_string(call.size()) + ">" + call
               + " <qso_date:8>20240501 <time_on:6>" + time
               + " <freq:9>14.075500 <mode:3>FT8 <comment:3>??? <eor>\n";
    };
    sources().setAdifFile(writeLog(record("JA1ABC", "030300") + record("JA1ABC", "030330")
                                   + record("JA2OTHER", "030430")));
    ASSERT_NO_FATAL_FAILURE(pressHamlogAndWaitForTheLog());
    // The log's 03:03:30 is 60 s before the datagram's start: the same contact. 03:03:00 is
    // another one.
    EXPECT_EQ(captions(), (QStringList{"W-1", "A-1", "A-2"}));
    EXPECT_EQ(cell(0, 13), QStringLiteral("八王子"));
    EXPECT_EQ((QStringList{cell(1, 1), cell(1, 3)}), (QStringList{"JA2OTHER", "12:04J"}));
    EXPECT_EQ((QStringList{cell(2, 1), cell(2, 3)}), (QStringList{"JA1ABC", "12:03J"}));
}

TEST_F(ContactSourcesWindow, RowsComeWhileTheLoggerLinkGetsReady)
{
    auto transport = std::make_shared<NeverReady*>(nullptr);
    form->contactPicker().setLoggerTransportFactory([transport] {
        auto made = std::make_unique<NeverReady>();
        *transport = made.get();
        return made;
    });
    sources().setAdifFile(writeLog(adifRecord("JA2DEF")));

    ASSERT_NO_FATAL_FAILURE(pressHamlogAndWaitForTheLog());

    EXPECT_TRUE(form2->isVisible());
    EXPECT_EQ(captions(), QStringList{"A-1"});
    EXPECT_EQ(form2->selectedRow(), 0);
    ASSERT_NE(*transport, nullptr);
    EXPECT_TRUE((*transport)->waiting) << "the exchange waits for the link";

    // Once the link is there, Hamlog's rows come first and the others follow them.
    const auto w = script->addWindow("TThwin");
    script->answer(w, logger::inputRequestCode, contactAnswer(1, {u"JA3HAM"}));
    form->contactPicker().setLoggerTransportFactory(scriptedLoggerFactory(script));
    ASSERT_NO_FATAL_FAILURE(pressHamlogAndWaitForTheLog());
    EXPECT_EQ(captions(), (QStringList{QStringLiteral("1-入力"), "A-1"}));
}

TEST_F(ContactSourcesWindow, TheLogIsReadOncePerPressItsRowsComingAfterThePress)
{
    sources().setUdpAddress(QStringLiteral("127.0.0.1:%1").arg(port));
    send(qsoLogged("JA1W"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return newestUdpCall() == "JA1W"; }, kPatienceMs));
    sources().setAdifFile(writeLog(adifRecord("JA2A1") + adifRecord("JA2A2")));
    const auto w = script->addWindow("TThwin");
    script->answer(w, logger::inputRequestCode, contactAnswer(1, {u"JA3HAM"}));
    QSignalSpy shown(&sources(), &logger::ContactSources::logRowsShown);
    const QStringList all{QStringLiteral("1-入力"), "W-1", "A-1", "A-2"};

    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE(press);
        pressHamlog();
        // Hamlog's rows and the datagrams' at once, the log's not yet: it is being read.
        EXPECT_EQ(captions(), (QStringList{QStringLiteral("1-入力"), "W-1"}));
        EXPECT_EQ(sources().logReads(), press);
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown.count() == press; }, kPatienceMs));
        EXPECT_EQ(captions(), all);
        EXPECT_EQ(cell(2, 1), QStringLiteral("JA2A2"));
        // Nothing more comes of the press.
        settle();
        EXPECT_EQ(shown.count(), press);
        EXPECT_EQ(sources().logReads(), press);
        EXPECT_EQ(captions(), all);
    }
}

TEST_F(ContactSourcesWindow, APressWhileTheLogIsReadShowsTheRowsOfItsOwnReadOnly)
{
    const QString log = writeLog(adifRecord("JA2OLD"));
    sources().setAdifFile(log);
    QSignalSpy shown(&sources(), &logger::ContactSources::logRowsShown);
    pressHamlog();
    ASSERT_TRUE(sources().reading());
    // The log gains a record before the second press; the first read may have seen it or not.
    std::ofstream(log.toStdString(), std::ios::app) << adifRecord("JA2NEW");
    pressHamlog();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.count() > 0; }, kPatienceMs));
    settle();
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(captions(), (QStringList{"A-1", "A-2"}));
    EXPECT_EQ(cell(0, 1), QStringLiteral("JA2NEW"));
}

TEST_F(ContactSourcesWindow, WindowsGoneWhileTheLogIsReadTakeNoHarm)
{
    // A log that is read whole, so that the read is likely still on when the windows go.
    std::string log = adifRecord("JA2A1");
    for (int i = 0; i < 100000; ++i)
        log += "<comment:99999999>x ";
    sources().setAdifFile(writeLog(log));
    QSignalSpy shown(&sources(), &logger::ContactSources::logRowsShown);

    // The list goes: the rows are put nowhere.
    {
        QTreeWidget gone;
        sources().refresh(&gone);
        ASSERT_TRUE(sources().reading());
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.count() == 1; }, kPatienceMs));

    // The main window goes, and the sources with it: the read's contacts go nowhere.
    pressHamlog();
    ASSERT_TRUE(sources().reading());
    form2 = nullptr;
    form.reset();
    settle();
}

#ifndef _WIN32
TEST_F(ContactSourcesWindow, ALogThatIsAPipeGivesNoRowsAndHoldsNothing)
{
    const QString pipe = dir.filePath(QStringLiteral("pipe.adi"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    sources().setAdifFile(pipe);
    QSignalSpy shown(&sources(), &logger::ContactSources::logRowsShown);
    pressHamlog();
    const bool read = QTest::qWaitFor([&] { return shown.count() == 1; }, kPatienceMs);
    if (!read) { // a read that waits for a writer gets one, so that it ends
        const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    }
    EXPECT_TRUE(read) << "the read waited on the pipe for a writer";
    EXPECT_TRUE(captions().isEmpty());
}
#endif

TEST_F(ContactSourcesWindow, WithoutEitherKeyTheListIsHamlogsAlone)
{
    // Nothing set, or set to what cannot be used.
    for (const QString& udp :
         {QString(), QStringLiteral("nonsense"), QStringLiteral("127.0.0.1:0")}) {
        for (const QString& file : {QString(), QStringLiteral("relative/log.adi")}) {
            SCOPED_TRACE((udp + " / " + file).toStdString());
            sources().setUdpAddress(udp);
            sources().setAdifFile(file);
            EXPECT_FALSE(sources().active());
            EXPECT_FALSE(sources().listening());
            if (udp.isEmpty() && file.isEmpty()) {
                EXPECT_EQ(sources().udpStatus(), QString());
                EXPECT_EQ(sources().adifStatus(), QString());
            }
            form2->hide();
            *script = LoggerScript{};
            const auto w = script->addWindow("TThwin");
            script->answer(w, logger::inputRequestCode, contactAnswer(1, {u"JA3HAM"}));
            pressHamlog();
            EXPECT_EQ(captions(), QStringList{QStringLiteral("1-入力")});
        }
    }
    // A log that is missing or unreadable gives no rows; the source stays set.
    sources().setAdifFile(dir.filePath(QStringLiteral("missing.adi")));
    EXPECT_TRUE(sources().active());
    ASSERT_NO_FATAL_FAILURE(pressHamlogAndWaitForTheLog());
    EXPECT_EQ(captions(), QStringList{QStringLiteral("1-入力")});
}

TEST_F(ContactSourcesWindow, BadDatagramsAreDroppedAndMemoryStaysBounded)
{
    sources().setUdpAddress(QStringLiteral("127.0.0.1:%1").arg(port));
    ASSERT_TRUE(sources().listening());
    const std::string good = qsoLogged("JA1OK");
    std::string badMagic = good;
    badMagic[0] = 'X';
    QsoLogged longName;
    const std::string tooLong(2000, 'N');
    longName.name = tooLong;
    for (const std::string& bad :
         {std::string(), badMagic, good.substr(0, good.size() / 2), longName.write().bytes(),
          std::string(65000, '\xff'), WsjtxDatagram().header(2, 1).u64(14074000).bytes()}) {
        sendAndSettle(bad);
        const auto contacts = sources().udpContacts();
        ASSERT_GE(contacts.size(), 1u);
        for (std::size_t i = 1; i < contacts.size(); ++i)
            EXPECT_EQ(contacts[i].fields[logger::fieldCall], "MARK");
    }
    // A flood keeps the ten newest. Sent in bursts that the system's receive buffer holds.
    for (int i = 0; i < 300; ++i) {
        send(qsoLogged("JA" + std::to_string(i)));
        if (i % 30 == 29) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return newestUdpCall() == "JA" + std::to_string(i); },
                                        kPatienceMs));
        }
    }
    const auto contacts = sources().udpContacts();
    ASSERT_EQ(contacts.size(), 10u);
    EXPECT_EQ(contacts.back().fields[logger::fieldCall], "JA290");
}

TEST_F(ContactSourcesWindow, AMulticastGroupIsJoinedAndShared)
{
    const QHostAddress group(QStringLiteral("239.255.19.5"));
    sources().setUdpAddress(QStringLiteral("%1:%2").arg(group.toString()).arg(port));
    ASSERT_TRUE(sources().listening());
    QNetworkInterface loopback;
    for (const QNetworkInterface& net : QNetworkInterface::allInterfaces())
        if (net.flags().testFlag(QNetworkInterface::IsLoopBack))
            loopback = net;
    ASSERT_TRUE(sender.bind(QHostAddress::AnyIPv4, 0));
    sender.setMulticastInterface(loopback);
    const auto sendToGroup = [&](std::string_view call) {
        const std::string datagram = qsoLogged(call);
        sender.writeDatagram(datagram.data(), qint64(datagram.size()), group, port);
    };
    const auto calls = [&] {
        std::vector<std::string> list;
        for (const logger::OtherContact& c : sources().udpContacts())
            list.push_back(c.fields[logger::fieldCall]);
        return list;
    };

    // Heard through Marlwick's own membership of the group, on the loopback interface.
    sendToGroup("JA1MC");
    ASSERT_TRUE(QTest::qWaitFor([&] { return newestUdpCall() == "JA1MC"; }, kPatienceMs));

    // A datagram sent to this machine's port alone is not the group's: it never becomes a row,
    // while the group's datagram after it does.
    send(qsoLogged("JA1UNI"));
    sendToGroup("JA2MC");
    ASSERT_TRUE(QTest::qWaitFor([&] { return newestUdpCall() == "JA2MC"; }, kPatienceMs));
    EXPECT_EQ(calls(), (std::vector<std::string>{"JA2MC", "JA1MC"}));

    // Another program that listens to the same group and port hears it too.
    QUdpSocket other;
    ASSERT_TRUE(other.bind(QHostAddress::AnyIPv4, port,
                           QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
    ASSERT_TRUE(other.joinMulticastGroup(group, loopback));
    sendToGroup("JA3MC");
    ASSERT_TRUE(QTest::qWaitFor([&] { return newestUdpCall() == "JA3MC"; }, kPatienceMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return other.hasPendingDatagrams(); }, kPatienceMs));
}

// The state of each source in the words of the status line, and a signal at each change.
TEST_F(ContactSourcesWindow, TheStatusTellsEachSourcesState)
{
    QSignalSpy changed(&sources(), &logger::ContactSources::statusChanged);
    const QString p = QString::number(port);
    QUdpSocket holder; // another program that holds a port for itself
    ASSERT_TRUE(holder.bind(QHostAddress::LocalHost, 0, QUdpSocket::DontShareAddress));
    const QString held = QString::number(holder.localPort());

    struct UdpCase {
        const char* name;
        QString address, interfaceName;
        QString status;
        bool listening;
    } udpCases[] = {
        {"not set", "", "", "", false},
        {"loopback", "127.0.0.1:" + p, "", "WSJT-X: 127.0.0.1:" + p + " で受信中", true},
        {"a port another program holds", "127.0.0.1:" + held, "",
         "WSJT-X: " + held + " は他のプログラムが使用中", false},
        {"not an address", "wsjt:" + p, "", "WSJT-X: UDP=wsjt:" + p + " は使えません (host:port)",
         false},
        {"a group, on the loopback interface", "239.255.19.6:" + p, "",
         "WSJT-X: 239.255.19.6:" + p + " (lo) で受信中", true},
        {"a group, on the interface named", "239.255.19.6:" + p, "lo",
         "WSJT-X: 239.255.19.6:" + p + " (lo) で受信中", true},
        {"a group, on an interface that is not there", "239.255.19.6:" + p, "nosuch0",
         QStringLiteral("WSJT-X: インターフェース nosuch0 がありません"), false},
        {"an interface is for groups alone", "127.0.0.1:" + p, "nosuch0",
         "WSJT-X: 127.0.0.1:" + p + " で受信中", true},
    };
    for (const auto& c : udpCases) {
        SCOPED_TRACE(c.name);
        const QString before = sources().udpStatus();
        const int changes = changed.count();
        sources().setUdpInterface(QString());
        sources().setUdpAddress(c.address);
        sources().setUdpInterface(c.interfaceName);
        EXPECT_EQ(sources().udpStatus(), c.status);
        EXPECT_EQ(sources().listening(), c.listening);
        if (before != c.status) {
            EXPECT_GT(changed.count(), changes);
        }
    }
    // Setting the same again says nothing new.
    const int changes = changed.count();
    sources().setUdpAddress(QStringLiteral("127.0.0.1:%1").arg(port));
    EXPECT_EQ(changed.count(), changes);

    const QString log = writeLog(adifRecord("JA2A1"));
    const QString missing = dir.filePath(QStringLiteral("missing.adi"));
    struct AdifCase {
        const char* name;
        QString path;
        QString status;
    } adifCases[] = {
        {"not set", "", ""},
        {"a log", log, QStringLiteral("ADIF: %1 を参照").arg(log)},
        {"missing", missing, QStringLiteral("ADIF: ファイルがありません (%1)").arg(missing)},
        {"a folder", dir.path(),
         QStringLiteral("ADIF: 通常のファイルではありません (%1)").arg(dir.path())},
        {"a relative path", "log.adi", QStringLiteral("ADIF: 絶対パスではありません (log.adi)")},
    };
    for (const auto& c : adifCases) {
        SCOPED_TRACE(c.name);
        const QString before = sources().adifStatus();
        const int changes = changed.count();
        sources().setAdifFile(c.path);
        EXPECT_EQ(sources().adifStatus(), c.status);
        EXPECT_EQ(changed.count(), changes + (before != c.status ? 1 : 0));
    }
    // A log that goes away after it was set: the next press tells.
    sources().setAdifFile(log);
    ASSERT_TRUE(QFile::remove(log));
    ASSERT_NO_FATAL_FAILURE(pressHamlogAndWaitForTheLog());
    EXPECT_EQ(sources().adifStatus(), QStringLiteral("ADIF: ファイルがありません (%1)").arg(log));
}

TEST(UdpAddress, HostAndPortOfTheSetting)
{
    struct Case {
        const char* value;
        const char* host; // nullptr: unusable
        quint16 port;
    } cases[] = {
        {"127.0.0.1:2237", "127.0.0.1", 2237},
        {" 224.0.0.1:2237 ", "224.0.0.1", 2237},
        {"localhost:2237", "127.0.0.1", 2237},
        {"[::1]:2237", "::1", 2237},
        {"0.0.0.0:65535", "0.0.0.0", 65535},
        {"127.0.0.1:0", nullptr, 0},
        {"127.0.0.1:65536", nullptr, 0},
        {"127.0.0.1:+22", nullptr, 0},
        {"127.0.0.1:", nullptr, 0},
        {"127.0.0.1", nullptr, 0},
        {"::1:2237", nullptr, 0},
        {"[127.0.0.1]:2237", nullptr, 0},
        {"wsjt.example:2237", nullptr, 0}, // no name lookup
        {"", nullptr, 0},
    };
    for (const auto& c : cases) {
        const auto address = logger::udpAddressOf(QString::fromLatin1(c.value));
        EXPECT_EQ(address.has_value(), c.host != nullptr) << c.value;
        if (address && c.host) {
            EXPECT_EQ(address->host, QHostAddress(QString::fromLatin1(c.host))) << c.value;
            EXPECT_EQ(address->port, c.port) << c.value;
        }
    }
}

// The keys are read when the window is created and never written: what the operator wrote
// stays as it was, and a file without them gets none.
class ContactSourcesSettings : public ::testing::Test {
protected:
    void SetUp() override { removeFile(); }
    void TearDown() override
    {
        form.reset();
        removeFile();
    }
    static fs::path iniPath() { return suiteSettingsPath(); }
    static void removeFile()
    {
        std::error_code ec;
        fs::remove(iniPath(), ec);
    }
    static std::string fileBytes()
    {
        std::ifstream in(iniPath(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void openAndClose()
    {
        form = std::make_unique<TForm1>(desktop);
        form->FormCreate();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        listeningAfterLoad = form->contactPicker().contactSources().listening();
        activeAfterLoad = form->contactPicker().contactSources().active();
        ASSERT_TRUE(form->close());
        form.reset();
    }

    TestDesktop desktop;
    std::unique_ptr<TForm1> form;
    bool listeningAfterLoad = false;
    bool activeAfterLoad = false;
};

TEST_F(ContactSourcesSettings, KeysAreReadAndNeverWritten)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string lines =
        "[WSJT-X]\r\nUDP = 127.0.0.1:" + std::to_string(freePort())
        + " \r\n[ADIF]\r\nFile=" + dir.filePath(QStringLiteral("log.adi")).toStdString() + "\r\n";
    std::ofstream(iniPath(), std::ios::binary) << lines;

    openAndClose();
    EXPECT_TRUE(listeningAfterLoad);
    EXPECT_TRUE(activeAfterLoad);
    const std::string after = fileBytes();
    EXPECT_EQ(after.find(lines), 0u) << after;
    EXPECT_EQ(after.find("WSJT-X", lines.size()), std::string::npos);

    removeFile();
    openAndClose();
    EXPECT_FALSE(activeAfterLoad);
    const std::string fresh = fileBytes();
    EXPECT_EQ(fresh.find("WSJT-X"), std::string::npos);
    EXPECT_EQ(fresh.find("[ADIF]"), std::string::npos);
}
