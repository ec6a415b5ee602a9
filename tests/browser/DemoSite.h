#pragma once
// The demo posting site, started on a free loopback port for one test suite.

#include <QProcess>
#include <QString>

#include <csignal>
#include <sys/prctl.h>

class DemoSite {
public:
    explicit DemoSite(const QString& password)
    {
        process_.setProgram(QStringLiteral("python3"));
        process_.setArguments({QStringLiteral(MARLWICK_SOURCE_DIR "/tools/demo_site/demo_site.py"),
                               QStringLiteral("--port"), QStringLiteral("0"),
                               QStringLiteral("--password"), password});
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The site ends with the suite even when the suite dies: it holds the suite's error
        // output, which CTest would otherwise wait on until its time limit.
        process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        process_.start();
        if (!process_.waitForStarted(10000))
            return;
        while (process_.state() == QProcess::Running && !process_.canReadLine())
            process_.waitForReadyRead(200);
        const QList<QByteArray> words = process_.readLine().trimmed().split(' ');
        if (words.size() == 2 && words[0] == "PORT")
            base_ = QStringLiteral("http://127.0.0.1:%1").arg(QString::fromLatin1(words[1]));
    }
    ~DemoSite()
    {
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
    }
    // Empty when the site did not start.
    QString base() const { return base_; }

private:
    QProcess process_;
    QString base_;
};
