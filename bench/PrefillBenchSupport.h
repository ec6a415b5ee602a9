#pragma once
// What the prefill benchmarks share: a desktop that advises nothing, a wait that keeps the
// events going, and the demo site started with its timing beacons.

#include "app/Desktop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>

namespace bench {

class QuietDesktop final : public Desktop {
public:
    bool shiftHeld() const override { return false; }
    bool ctrlHeld() const override { return false; }
    void showAdvice(QWidget*, const QString&) override {}
};

template <typename F> bool waitFor(F done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Starts the demo site in `site` with its timing beacons, its submit page padded to about
// `padKb` KB; its address, or an empty one (said on stderr) when it did not start.
inline QString startTimedDemoSite(QProcess& site, long padKb)
{
    site.setProgram(QStringLiteral("python3"));
    QStringList args{QStringLiteral(MARLWICK_SOURCE_DIR "/tools/demo_site/demo_site.py"),
                     QStringLiteral("--port"),
                     QStringLiteral("0"),
                     QStringLiteral("--password"),
                     QStringLiteral("bench"),
                     QStringLiteral("--timing")};
    if (padKb > 0)
        args << QStringLiteral("--pad-kb") << QString::number(padKb);
    site.setArguments(args);
    site.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    site.start();
    if (site.waitForStarted(10000) && waitFor([&] { return site.canReadLine(); }, 30000)) {
        const QList<QByteArray> portLine = site.readLine().trimmed().split(' ');
        if (portLine.size() == 2 && portLine[0] == "PORT")
            return QStringLiteral("http://127.0.0.1:") + QString::fromLatin1(portLine[1]);
    }
    std::fprintf(stderr, "the demo site did not start\n");
    return {};
}

} // namespace bench
