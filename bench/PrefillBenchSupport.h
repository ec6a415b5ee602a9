#pragma once
// What the prefill benchmarks share: the window benchmarks' desktop and wait, and the demo
// site started with its timing beacons.

#include "bench/WindowBenchSupport.h"

#include <QProcess>

#include <cstdio>

namespace bench {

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
