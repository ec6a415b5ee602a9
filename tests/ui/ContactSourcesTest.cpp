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

#include <QCoreApplication>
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
                      std::string_view mode = "FT8")
{
    QsoLogged m;
    m.call = call;
    m.hz = hz;
    m.mode = mode;
    return m.write().bytes();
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
        return contacts.empty() ? std::string() : contacts.front()[logger::fieldCall];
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
    send(qsoLogged("JA1ABC/1", 7041500, "FT8"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return newestUdpCall() == "JA1ABC/1"; }, kPatienceMs));
    sources().setAdifFile(writeLog(adifRecord("JA2DEF", "14.080000", "FT4")));

    struct Case {
        const char* name;
        int row;
        QString call, khz, mode;
        std::string loggedFreq;
    } cases[] = {
        {"datagram", 0, "JA1ABC/1", "7041.5", "FT8", "7.0415"},
        {"log", 1, "JA2DEF", "14080.0", "FT4", "14.080"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(pressHamlogAndWaitForTheLog());
        ASSERT_EQ(captions(), (QStringList{"W-1", "A-1"}));
        form2->ListView1->setCurrentItem(form2->ListView1->topLevelItem(c.row));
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
            EXPECT_EQ(contacts[i][logger::fieldCall], "MARK");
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
    EXPECT_EQ(contacts.back()[logger::fieldCall], "JA290");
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

    // Heard through Marlwick's own membership of the group.
    sendToGroup("JA1MC");
    ASSERT_TRUE(QTest::qWaitFor([&] { return newestUdpCall() == "JA1MC"; }, kPatienceMs));

    // Another program that listens to the same group and port hears it too.
    QUdpSocket other;
    ASSERT_TRUE(other.bind(QHostAddress::AnyIPv4, port,
                           QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint));
    ASSERT_TRUE(other.joinMulticastGroup(group, loopback));
    sendToGroup("JA2MC");
    ASSERT_TRUE(QTest::qWaitFor([&] { return newestUdpCall() == "JA2MC"; }, kPatienceMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return other.hasPendingDatagrams(); }, kPatienceMs));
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
    static fs::path iniPath()
    {
        return app::settingsPathFor(
            fs::path(QCoreApplication::applicationFilePath().toStdString()));
    }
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
