// The radio link against Hamlib's rigctld with its dummy radio:
// - how long a frequency change made with rigctl takes to reach the link's readingChanged
//   (goal: at most one poll interval + 50 ms), counted from rigctl's start and from its exit;
// - the longest stall of the event loop (a 1 ms timer's longest gap) while the link polls a
//   silent rigctld (stopped with SIGSTOP: the kernel still accepts, nothing answers), with the
//   link's connection already open and with a link that opens afresh (goal: at most 50 ms);
// - how long closing the link takes while a read or an opening hangs at that rigctld.
//
//   bench_rig_link [--changes=N] [--poll=MS] [--silent-seconds=S] [--closes=N]
#include "bench/BenchSupport.h"
#include "bench/WindowBenchSupport.h"
#include "logger/RigLink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

using bench::StallMeter;
using bench::waitFor;

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool listening(quint16 port)
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    return probe.waitForConnected(200);
}

void print(const char* what, const bench::Spread& s, const char* goal)
{
    std::printf("%-58s median %7.1f  min %7.1f  max %7.1f ms  (%s)\n", what, s.median, s.min, s.max,
                goal);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int changes = int(bench::programOption(argc, argv, "changes", 20));
    const int pollMs = int(bench::programOption(argc, argv, "poll", logger::rigDefaultPollMs));
    const int silentSeconds = int(bench::programOption(argc, argv, "silent-seconds", 10));
    const int closes = int(bench::programOption(argc, argv, "closes", 5));

    const quint16 port = freePort();
    const QString where = QStringLiteral("127.0.0.1:%1").arg(port);
    QProcess rigctld;
    rigctld.start(QStringLiteral("rigctld"),
                  {QStringLiteral("-m"), QStringLiteral("1"), QStringLiteral("-T"),
                   QStringLiteral("127.0.0.1"), QStringLiteral("-t"), QString::number(port)});
    if (!rigctld.waitForStarted(10000) || !waitFor([&] { return listening(port); }, 10000)) {
        std::fprintf(stderr, "rigctld did not start (libhamlib-utils)\n");
        return 1;
    }
    const logger::RigSettings settings = logger::rigSettingsOf(2, where.toStdString(), pollMs);
    std::printf("rigctld dummy radio at %s, poll %d ms\n", qPrintable(where), settings.pollMs);

    // A change at a random moment of the poll cycle, then the wait for the link to see it.
    std::vector<double> fromStart;
    std::vector<double> fromExit;
    {
        logger::RigLink link(settings, nullptr);
        if (!waitFor([&] { return link.reading().has_value(); }, 10000)) {
            std::fprintf(stderr, "no first reading\n");
            return 1;
        }
        std::mt19937 random(7);
        for (int i = 0; i < changes; ++i) {
            waitFor([] { return false; }, int(random() % unsigned(settings.pollMs)));
            const double hz = 7000000 + 100 * (i + 1);
            QElapsedTimer sinceStart;
            sinceStart.start();
            QProcess rigctl;
            rigctl.start(QStringLiteral("rigctl"),
                         {QStringLiteral("-m"), QStringLiteral("2"), QStringLiteral("-r"), where,
                          QStringLiteral("F"), QString::number(hz, 'f', 0)});
            rigctl.waitForFinished(10000);
            QElapsedTimer sinceExit;
            sinceExit.start();
            if (!waitFor([&] { return link.reading() && link.reading()->hz == hz; }, 10000)) {
                std::fprintf(stderr, "change %d not seen\n", i);
                return 1;
            }
            fromStart.push_back(double(sinceStart.nsecsElapsed()) / 1e6);
            fromExit.push_back(double(sinceExit.nsecsElapsed()) / 1e6);
        }
    }
    char goal[64];
    std::snprintf(goal, sizeof goal, "goal <= %d ms", settings.pollMs + 50);
    print("change -> reading, from rigctl's start", bench::spreadOf(fromStart), goal);
    print("change -> reading, from rigctl's exit", bench::spreadOf(fromExit), goal);

    StallMeter meter;
    const qint64 pid = rigctld.processId();
    {
        // The link's connection is open when rigctld falls silent.
        logger::RigLink link(settings, nullptr);
        waitFor([&] { return link.reading().has_value(); }, 10000);
        int failures = 0;
        QObject::connect(&link, &logger::RigLink::failed, &link, [&] { ++failures; });
        ::kill(pid_t(pid), SIGSTOP);
        meter.reset();
        waitFor([] { return false; }, silentSeconds * 1000);
        std::printf("%-58s %7.1f ms  (goal <= 50 ms; %d failures in %d s)\n",
                    "longest stall, silent rigctld, connection open", meter.longestMs(), failures,
                    silentSeconds);
    }
    {
        // A link that opens at the silent rigctld.
        logger::RigLink link(settings, nullptr);
        int failures = 0;
        QObject::connect(&link, &logger::RigLink::failed, &link, [&] { ++failures; });
        meter.reset();
        waitFor([] { return false; }, silentSeconds * 1000);
        std::printf("%-58s %7.1f ms  (goal <= 50 ms; %d failures in %d s)\n",
                    "longest stall, silent rigctld, opening", meter.longestMs(), failures,
                    silentSeconds);
    }

    // Closing while a read hangs (the connection was open before rigctld fell silent) and
    // while the opening hangs.
    std::vector<double> closeRead;
    std::vector<double> closeOpening;
    for (int i = 0; i < closes; ++i) {
        ::kill(pid_t(pid), SIGCONT);
        auto link = std::make_unique<logger::RigLink>(settings, nullptr);
        waitFor([&] { return link->reading().has_value(); }, 10000);
        ::kill(pid_t(pid), SIGSTOP);
        link->readNow();
        waitFor([] { return false; }, 100);
        QElapsedTimer closing;
        closing.start();
        link.reset();
        closeRead.push_back(double(closing.nsecsElapsed()) / 1e6);

        link = std::make_unique<logger::RigLink>(settings, nullptr);
        waitFor([] { return false; }, 100);
        closing.start();
        link.reset();
        closeOpening.push_back(double(closing.nsecsElapsed()) / 1e6);
    }
    print("close while a read hangs", bench::spreadOf(closeRead), "bounded by 1 s");
    print("close while the opening hangs", bench::spreadOf(closeOpening), "bounded by 1 s");

    ::kill(pid_t(pid), SIGCONT);
    rigctld.kill();
    rigctld.waitForFinished(10000);
    return 0;
}
