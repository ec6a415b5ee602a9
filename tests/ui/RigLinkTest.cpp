// The radio link against Hamlib's own rigctld and its dummy radio, started here on a free
// loopback port and changed with rigctl as a radio's knobs would change it; and against peers
// that misbehave: nothing listening, a peer that accepts and never answers, one that answers
// late, one that stops answering while the link is closed.
#include "logger/RigLink.h"

#include "entry/FieldItems.h"
#include "tests/logger/Rigctld.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <optional>

using namespace logger;

namespace logger {
inline void PrintTo(const RigReading& r, std::ostream* os) { *os << r.hz << ' ' << r.mode; }
} // namespace logger

namespace {

constexpr int kPatienceMs = tests::kRigPatienceMs;

using tests::freeTcpPort;
using tests::listening;
using tests::Rigctld;
using tests::where;

// A peer on a loopback port of its own. Passes what the link asks on to rigctld at once and
// rigctld's replies back, after a delay when one is set; with no rigctld behind it, or once
// stalled, it accepts and never answers.
class Peer {
public:
    explicit Peer(quint16 rigctld = 0, int delayMs = 0) : rigctld_(rigctld), delayMs_(delayMs)
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { accept(); });
    }
    quint16 port() const { return server_.serverPort(); }
    void stall() { stalled_ = true; }
    void setDelay(int ms) { delayMs_ = ms; }
    int accepted() const { return accepted_; }
    int closedByLink() const { return closed_; }
    int requests() const { return requests_; }
    // How many replies rigctld has given, whether passed on yet or not.
    int radioAnswers() const { return radioAnswers_; }
    int repliesPassed() const { return replies_; }

private:
    void accept()
    {
        while (QTcpSocket* link = server_.nextPendingConnection()) {
            ++accepted_;
            QTcpSocket* radio = nullptr;
            if (rigctld_) {
                radio = new QTcpSocket(link);
                radio->connectToHost(QHostAddress::LocalHost, rigctld_);
                QObject::connect(radio, &QTcpSocket::readyRead, link, [this, link, radio] {
                    const QByteArray reply = radio->readAll();
                    ++radioAnswers_;
                    if (stalled_)
                        return;
                    QTimer::singleShot(delayMs_, link, [this, link, reply] {
                        link->write(reply);
                        ++replies_;
                    });
                });
            }
            QObject::connect(link, &QTcpSocket::readyRead, link, [this, link, radio] {
                const QByteArray request = link->readAll();
                ++requests_;
                if (radio && !stalled_)
                    radio->write(request);
            });
            QObject::connect(link, &QTcpSocket::disconnected, link, [this] { ++closed_; });
        }
    }

    QTcpServer server_;
    quint16 rigctld_;
    int delayMs_;
    bool stalled_ = false;
    int accepted_ = 0;
    int closed_ = 0;
    int requests_ = 0;
    int replies_ = 0;
    int radioAnswers_ = 0;
};

// The process's open file descriptors.
int openFiles()
{
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::NoDotAndDotDot | QDir::System)
                   .size());
}

bool haveTool(const char* name)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty();
}

std::u16string_view itemOf(const std::string& hamlibMode)
{
    const std::optional<std::size_t> item = modeItemOfRigMode(hamlibMode);
    return item ? entry::modeItems[*item] : std::u16string_view();
}

} // namespace

class RigLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"rigctld", "rigctl"}) {
            if (!haveTool(tool)) {
                if (qEnvironmentVariableIsSet("CI"))
                    FAIL() << tool << " is not installed (scripts/test installs it)";
                GTEST_SKIP() << tool << " is not installed";
            }
        }
    }

    static RigSettings settingsFor(quint16 port, int pollMs)
    {
        return RigSettings{rigNetModel, where(port).toStdString(), pollMs};
    }
    static bool waitForReading(const RigLink& link, const RigReading& expected)
    {
        return QTest::qWaitFor([&] { return link.reading() == expected; }, kPatienceMs);
    }
};

TEST_F(RigLinkTest, ReadingsFollowTheRadio)
{
    Rigctld rigctld(freeTcpPort());
    ASSERT_TRUE(rigctld.start());
    RigLink link(settingsFor(rigctld.port(), 200), nullptr);
    QSignalSpy changed(&link, &RigLink::readingChanged);
    QSignalSpy status(&link, &RigLink::statusChanged);
    ASSERT_TRUE(waitForReading(link, {145000000, "FM"})) << "the dummy radio's start";

    struct Case {
        const char* name;
        QStringList knobs;
        RigReading reading;
        std::u16string_view item; // empty: the mode list stays as it is
        const char* status;
    };
    const Case cases[] = {
        {"CW on 40 m",
         {"F", "7041500", "M", "CW", "500"},
         {7041500, "CW"},
         u"CW",
         "無線機: 7041.5 kHz CW"},
        {"upper sideband on 20 m",
         {"F", "14074000", "M", "USB", "2400"},
         {14074000, "USB"},
         u"SSB",
         "無線機: 14074.0 kHz USB"},
        {"reverse CW, same frequency",
         {"M", "CWR", "500"},
         {14074000, "CWR"},
         u"CW",
         "無線機: 14074.0 kHz CWR"},
        {"D-STAR on 430 MHz",
         {"F", "433300000", "M", "D-STAR", "0"},
         {433300000, "D-STAR"},
         u"DV",
         "無線機: 433300.0 kHz D-STAR"},
        {"packet has no item",
         {"F", "7074030", "M", "PKTUSB", "3000"},
         {7074030, "PKTUSB"},
         u"",
         "無線機: 7074.0 kHz PKTUSB"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(rigctld.set(c.knobs)) << c.name;
        ASSERT_TRUE(waitForReading(link, c.reading)) << c.name;
        ASSERT_FALSE(changed.isEmpty()) << c.name;
        EXPECT_EQ(changed.last().at(0).value<RigReading>(), c.reading) << c.name;
        EXPECT_TRUE(itemOf(link.reading()->mode) == c.item) << c.name;
        EXPECT_EQ(link.statusText().toStdString(), c.status) << c.name;
        EXPECT_EQ(status.last().at(0).toString().toStdString(), c.status) << c.name;
    }
}

TEST_F(RigLinkTest, AbsentRadioFailsThenRecoversWhenRigctldStarts)
{
    const quint16 port = freeTcpPort();
    RigLink link(settingsFor(port, 200), nullptr);
    QSignalSpy failed(&link, &RigLink::failed);
    QSignalSpy changed(&link, &RigLink::readingChanged);
    ASSERT_TRUE(failed.wait(kPatienceMs));
    EXPECT_EQ(link.status().state, RigState::NoAnswer);
    EXPECT_EQ(link.statusText(), QStringLiteral("無線機: 応答なし (%1)").arg(where(port)));
    // Tries go on, each after a longer pause.
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.count() >= 3; }, kPatienceMs));
    EXPECT_FALSE(link.reading());
    EXPECT_TRUE(changed.isEmpty());

    Rigctld rigctld(port);
    ASSERT_TRUE(rigctld.start());
    ASSERT_TRUE(changed.wait(kPatienceMs));
    EXPECT_EQ(link.reading(), (RigReading{145000000, "FM"}));
    EXPECT_EQ(link.status().state, RigState::Reading);
}

TEST_F(RigLinkTest, SilentPeerFailsAndGivesNoReading)
{
    // Poll 1000: Hamlib's own time limit ends the read; poll 200: the link's own comes first.
    for (const int pollMs : {1000, 200}) {
        Peer silent;
        RigLink link(settingsFor(silent.port(), pollMs), nullptr);
        QSignalSpy failed(&link, &RigLink::failed);
        QSignalSpy changed(&link, &RigLink::readingChanged);
        QSignalSpy now(&link, &RigLink::readNowDone);
        ASSERT_TRUE(failed.wait(kPatienceMs)) << pollMs;
        EXPECT_GE(silent.accepted(), 1) << pollMs;
        EXPECT_GE(silent.requests(), 1) << pollMs;
        link.readNow();
        ASSERT_TRUE(now.wait(kPatienceMs)) << pollMs;
        EXPECT_FALSE(now.last().at(0).toBool()) << pollMs;
        EXPECT_TRUE(changed.isEmpty()) << pollMs;
        EXPECT_FALSE(link.reading()) << pollMs;
        EXPECT_EQ(link.statusText(),
                  QStringLiteral("無線機: 応答なし (%1)").arg(where(silent.port())))
            << pollMs;
    }
}

TEST_F(RigLinkTest, RepliesLaterThanTheNextPollAreDropped)
{
    Rigctld rigctld(freeTcpPort());
    ASSERT_TRUE(rigctld.start());
    Peer slow(rigctld.port());
    {
        RigLink link(settingsFor(slow.port(), 200), nullptr);
        QSignalSpy failed(&link, &RigLink::failed);
        QSignalSpy changed(&link, &RigLink::readingChanged);
        ASSERT_TRUE(waitForReading(link, {145000000, "FM"}));
        // Every reply 150 ms late from now: a read (two replies) outlasts the poll of 200 ms.
        slow.setDelay(150);
        ASSERT_TRUE(rigctld.set({"F", "7041500", "M", "CW", "500"}));
        // Reads go one at a time: once six more replies have reached the link, the reads of
        // the first four of them (taken after the change) have been answered.
        const int before = slow.repliesPassed();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return slow.repliesPassed() >= before + 6; }, kPatienceMs));
        EXPECT_GE(failed.count(), 2);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(link.reading(), (RigReading{145000000, "FM"}));
        EXPECT_EQ(link.status().state, RigState::NoAnswer);
    }
    // The same late replies within a poll of one second are readings.
    RigLink link(settingsFor(slow.port(), 1000), nullptr);
    EXPECT_TRUE(waitForReading(link, {7041500, "CW"}));
}

TEST_F(RigLinkTest, ReadNowReadsAtOnceAndAFailureKeepsTheLastReading)
{
    Rigctld rigctld(freeTcpPort());
    ASSERT_TRUE(rigctld.start());
    // No poll comes within the test's patience: what follows is readNow's doing.
    RigLink link(settingsFor(rigctld.port(), 600000), nullptr);
    QSignalSpy now(&link, &RigLink::readNowDone);
    QSignalSpy changed(&link, &RigLink::readingChanged);
    ASSERT_TRUE(waitForReading(link, {145000000, "FM"}));

    ASSERT_TRUE(rigctld.set({"F", "7074000", "M", "USB", "2400"}));
    link.readNow();
    ASSERT_TRUE(now.wait(kPatienceMs));
    ASSERT_EQ(now.count(), 1);
    EXPECT_TRUE(now.last().at(0).toBool());
    const RigReading usb{7074000, "USB"};
    EXPECT_EQ(now.last().at(1).value<RigReading>(), usb);
    EXPECT_EQ(changed.last().at(0).value<RigReading>(), usb);

    rigctld.stop();
    QSignalSpy failed(&link, &RigLink::failed);
    link.readNow();
    ASSERT_TRUE(now.wait(kPatienceMs));
    EXPECT_FALSE(now.last().at(0).toBool());
    EXPECT_EQ(now.last().at(1).value<RigReading>(), RigReading{});
    EXPECT_EQ(failed.count(), 1);
    EXPECT_EQ(link.reading(), usb) << "the fields keep the last reading";
    EXPECT_EQ(link.status().state, RigState::NoAnswer);
}

TEST_F(RigLinkTest, ReadNowDuringAReadAnswersWithAReadThatBeganAfterIt)
{
    Rigctld rigctld(freeTcpPort());
    ASSERT_TRUE(rigctld.start());
    Peer peer(rigctld.port());
    RigLink link(settingsFor(peer.port(), 600000), nullptr);
    ASSERT_TRUE(waitForReading(link, {145000000, "FM"}));
    QSignalSpy now(&link, &RigLink::readNowDone);

    // A read is under way: rigctld has answered it with the old frequency, which comes late.
    peer.setDelay(100); // well within Hamlib's own wait for each reply
    const int answered = peer.radioAnswers();
    link.readNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.radioAnswers() > answered; }, kPatienceMs));
    // The knob turns, and the posting button asks for the radio's frequency of now.
    ASSERT_TRUE(rigctld.setFrequencyAtOnce("7041500"));
    link.readNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return now.count() > 0; }, kPatienceMs));
    EXPECT_EQ(now.count(), 1);
    EXPECT_TRUE(now.last().at(0).toBool());
    EXPECT_EQ(now.last().at(1).value<RigReading>().hz, 7041500) << "not the read asked before";
}

TEST_F(RigLinkTest, ClosingLetsGoOfTheRadioWithoutWaitingForItsAnswer)
{
    Rigctld rigctld(freeTcpPort());
    ASSERT_TRUE(rigctld.start());
    struct Case {
        const char* name;
        bool throughRigctld; // else nothing ever answers, not even the opening
        bool stall;          // rigctld's answers stop after the first reading
        bool hang;           // a read waits for an answer as the link is closed
    };
    const Case cases[] = {
        {"idle between polls", true, false, false},
        {"a read at a rigctld that stopped answering", true, true, true},
        {"the opening at a peer that never answers", false, false, true},
    };
    for (const Case& c : cases) {
        const int filesBefore = openFiles();
        {
            Peer peer(c.throughRigctld ? rigctld.port() : 0);
            auto link = std::make_unique<RigLink>(settingsFor(peer.port(), 60000), nullptr);
            QSignalSpy changed(link.get(), &RigLink::readingChanged);
            if (c.throughRigctld) {
                ASSERT_TRUE(changed.wait(kPatienceMs)) << c.name;
            }
            if (c.stall)
                peer.stall();
            if (c.hang) {
                const int asked = peer.requests();
                link->readNow();
                ASSERT_TRUE(QTest::qWaitFor([&] { return peer.requests() > asked; }, kPatienceMs))
                    << c.name;
            }
            link.reset();
            // The link let go of its peer, which never answered its last request.
            EXPECT_TRUE(QTest::qWaitFor([&] { return peer.closedByLink() == peer.accepted(); },
                                        kPatienceMs))
                << c.name;
            EXPECT_GE(peer.accepted(), 1) << c.name;
        }
        // Nothing of the link is left open: Hamlib's handle was closed, not abandoned.
        EXPECT_EQ(openFiles(), filesBefore) << c.name;
    }
}

TEST_F(RigLinkTest, HamlibSaysNothingOnTheTerminalUnlessAsked)
{
    struct Case {
        const char* debug; // MARLWICK_RIG_DEBUG, nullptr: unset
        bool says;
    };
    for (const Case c : {Case{nullptr, false}, Case{"5", true}}) {
        if (c.debug)
            qputenv("MARLWICK_RIG_DEBUG", c.debug);
        else
            qunsetenv("MARLWICK_RIG_DEBUG");
        QTemporaryFile terminal;
        ASSERT_TRUE(terminal.open());
        fflush(stderr);
        const int saved = dup(STDERR_FILENO);
        ASSERT_GE(saved, 0);
        dup2(terminal.handle(), STDERR_FILENO);
        bool tried = false;
        {
            RigLink link(settingsFor(freeTcpPort(), 200), nullptr); // nothing listens
            QSignalSpy failed(&link, &RigLink::failed);
            tried = failed.wait(kPatienceMs);
        }
        fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
        qunsetenv("MARLWICK_RIG_DEBUG");
        ASSERT_TRUE(tried);
        terminal.seek(0);
        const QByteArray said = terminal.readAll();
        EXPECT_EQ(!said.isEmpty(), c.says)
            << (c.debug ? c.debug : "unset") << ": " << said.left(300).toStdString();
    }
}

TEST(RigLinkModel, ModelHamlibDoesNotHaveIsToldAndNotTried)
{
    RigLink link(RigSettings{999999, "", 200}, nullptr);
    QSignalSpy failed(&link, &RigLink::failed);
    QSignalSpy now(&link, &RigLink::readNowDone);
    ASSERT_TRUE(failed.wait(kPatienceMs));
    EXPECT_EQ(link.status().state, RigState::UnknownModel);
    EXPECT_EQ(link.statusText(), QStringLiteral("無線機: 機種番号 999999 は使えません"));
    link.readNow();
    ASSERT_TRUE(now.wait(kPatienceMs));
    EXPECT_FALSE(now.last().at(0).toBool());
    EXPECT_EQ(failed.count(), 1) << "readNow tries nothing";
}
