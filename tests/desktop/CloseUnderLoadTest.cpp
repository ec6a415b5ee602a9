// The real program closed by the window manager right after its prefilled page shows, over and
// over, while two busy loops keep both cores loaded: the page's scripts may still be pending at
// the close (from the load's end until their last answer). No run may end other than with exit
// code 0 and a quiet heap, and no start may miss the site's dated cookie of the run before.
#include "tests/desktop/RealProgram.h"

#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>

namespace {

using namespace desktop_test;

// Each round is two starts, each with a posting and a close under load. Sized to catch the
// pending-script fault of the close reliably: with it, 9 of 12 runs closed this way broke and
// all six second starts lacked the cookie.
constexpr int kRounds = 6;

// Processes that keep both cores busy for the test's length.
class BusyLoops {
public:
    BusyLoops()
    {
        for (QProcess& loop : loops_)
            loop.start(QStringLiteral("sh"),
                       {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
    }
    ~BusyLoops()
    {
        for (QProcess& loop : loops_)
            stop(loop);
    }
    bool running() const
    {
        for (const QProcess& loop : loops_)
            if (loop.state() != QProcess::Running)
                return false;
        return true;
    }

private:
    std::array<QProcess, 2> loops_;
};

// Stands between the program and the site on loopback and notes the cookies each submit page
// request brings; everything passes through unchanged.
class CookieWatch {
public:
    explicit CookieWatch(quint16 sitePort) : sitePort_(sitePort)
    {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* client = server_.nextPendingConnection())
                pass(client);
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
    // The cookies of each submit page request so far, in order.
    const QList<QByteArray>& submitCookies() const { return submitCookies_; }

private:
    void pass(QTcpSocket* client)
    {
        // Writes made while it connects are sent once it is connected.
        auto* site = new QTcpSocket(client);
        site->connectToHost(QHostAddress::LocalHost, sitePort_);
        QObject::connect(client, &QTcpSocket::readyRead, site, [this, client, site] {
            const QByteArray bytes = client->readAll();
            note(client, bytes);
            site->write(bytes);
        });
        QObject::connect(site, &QTcpSocket::readyRead, client,
                         [client, site] { client->write(site->readAll()); });
        QObject::connect(site, &QTcpSocket::disconnected, client,
                         [client] { client->disconnectFromHost(); });
        QObject::connect(client, &QTcpSocket::disconnected, client, [this, client] {
            pending_.remove(client);
            client->deleteLater();
        });
    }

    // Request heads in the stream from the program (it only asks for pages: no bodies).
    void note(QTcpSocket* client, const QByteArray& bytes)
    {
        QByteArray& buffer = pending_[client];
        buffer += bytes;
        for (qsizetype end; (end = buffer.indexOf("\r\n\r\n")) >= 0;) {
            const QList<QByteArray> lines = buffer.left(end).split('\n');
            buffer.remove(0, end + 4);
            const QList<QByteArray> request = lines.value(0).split(' ');
            if (request.value(1).toLower().split('?').value(0) != "/submit.aspx")
                continue;
            QByteArray cookie;
            for (const QByteArray& line : lines) {
                if (line.toLower().startsWith("cookie:"))
                    cookie = line.mid(7).trimmed();
            }
            submitCookies_.append(cookie);
        }
    }

    quint16 sitePort_;
    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> pending_;
    QList<QByteArray> submitCookies_;
};

// What the C library's heap checks print as they abort the program (and the sanitizers, in the
// sanitized tree).
bool heapMessage(const QByteArray& errors)
{
    for (const char* sign : {"malloc_consolidate", "double free", "corrupted", "free(): ",
                             "malloc(): ", "munmap_chunk", "AddressSanitizer", "runtime error:"})
        if (errors.contains(sign))
            return true;
    return false;
}

// One start of the program: the posting button pressed and the window closed by Alt+F4 as soon
// as the submit page reaches `closeAt`.
struct ProgramRun {
    bool broken = false; // ended otherwise than with exit code 0 and a quiet heap
    QByteArray cookie;   // what its submit page request brought
    QString failure;     // why the run could not be made at all
};

ProgramRun startPostAndClose(const QString& program, const ProgramHome& home, TimedDemoSite& site,
                             const CookieWatch& watch, const char* closeAt)
{
    ProgramRun run;
    QProcess marlwick;
    marlwick.setProcessChannelMode(QProcess::SeparateChannels);
    if (!ProgramHome::start(marlwick, program, home.environment())) {
        run.failure = QStringLiteral("no window came up");
        return run;
    }
    const qsizetype requests = watch.submitCookies().size();
    const qsizetype reached = site.reached(closeAt);
    // The key goes to the active window; xdotool reads its input line by line and sends it
    // without a start of its own.
    QProcess closer;
    closer.start(QStringLiteral("xdotool"), {QStringLiteral("-")});
    click(marlwick, kPostingButton);
    // The window system's window is made again as the browser pane first draws: the one the
    // page shows in is activated once the page is asked for.
    if (QTest::qWaitFor([&] { return watch.submitCookies().size() > requests; },
                        kProgramPatienceMs)) {
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), mainWindow(marlwick)});
        if (QTest::qWaitFor([&] { return site.reached(closeAt) > reached; }, kProgramPatienceMs)) {
            closer.write("key --clearmodifiers alt+F4\n");
            closer.closeWriteChannel();
            if (!finished(marlwick, 30000) && !closeByWindow(marlwick))
                run.failure = QStringLiteral("the window did not close");
        } else {
            run.failure = QStringLiteral("the submit page never reached ") + closeAt;
        }
        run.cookie = watch.submitCookies().at(requests);
    } else {
        run.failure = QStringLiteral("no submit page was asked for");
    }
    stop(marlwick);
    closer.closeWriteChannel();
    closer.waitForFinished(10000);
    stop(closer);

    const QByteArray errors = marlwick.readAllStandardError();
    run.broken = marlwick.exitStatus() != QProcess::NormalExit || marlwick.exitCode() != 0
                 || heapMessage(errors);
    if (run.broken && run.failure.isEmpty())
        std::printf("closed at %s: exit status %d, code %d\n%s\n", closeAt,
                    int(marlwick.exitStatus()), marlwick.exitCode(), errors.left(4000).constData());
    return run;
}

// Each round starts twice on a new browser profile: the first start gets the site's dated
// cookie and is closed at the page's load event; the second must bring the cookie, and is
// closed at the first frame after it.
TEST(CloseUnderLoad, PendingPageScriptsNeitherBreakTheCloseNorLoseTheDatedCookie)
{
    const QString exe = qEnvironmentVariable("MARLWICK_TEST_EXE");
    ASSERT_FALSE(exe.isEmpty()) << "the program's path is not given";
    ProgramHome home;
    ASSERT_TRUE(home.isValid());
    TimedDemoSite site(QStringLiteral(MARLWICK_SOURCE_DIR "/tools/demo_site/demo_site.py"));
    ASSERT_NE(site.port(), 0) << "the demo site did not start";
    CookieWatch watch(site.port());
    const QString program = home.copyProgram(exe, QStringLiteral("portable"));
    ASSERT_TRUE(writeFile(home.path(QStringLiteral("portable/marlwick.ini")),
                          siteSection(watch.base()) + "[Main]\r\nCall=JA1XYZ\r\nFreq=7001.5\r\n"));

    BusyLoops busy;
    int runs = 0;
    int brokenRuns = 0;
    int lostCookies = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(::testing::Message() << "round " << round);
        ASSERT_TRUE(
            QDir(home.path(QStringLiteral("portable/marlwick.browser"))).removeRecursively());
        const ProgramRun first = startPostAndClose(program, home, site, watch, "load");
        ASSERT_EQ(first.failure, QString());
        EXPECT_EQ(first.cookie, QByteArray()) << "a new profile has no cookies";
        const ProgramRun second = startPostAndClose(program, home, site, watch, "load-frame");
        ASSERT_EQ(second.failure, QString());
        runs += 2;
        brokenRuns += int(first.broken) + int(second.broken);
        if (!second.cookie.contains("ReporterCall=")) {
            ++lostCookies;
            std::printf("round %d: the second start brought no dated cookie\n", round);
        }
    }
    EXPECT_TRUE(busy.running()) << "the busy loops ended early";

    std::printf("%d runs closed under load: %d broken at the close; %d of %d second starts "
                "without the dated cookie\n",
                runs, brokenRuns, lostCookies, runs / 2);
    std::fflush(stdout);
    EXPECT_EQ(brokenRuns, 0);
    EXPECT_EQ(lostCookies, 0);
}

} // namespace
