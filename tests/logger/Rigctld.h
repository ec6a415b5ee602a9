#pragma once
// Hamlib's rigctld with its dummy radio on a free loopback port, for the tests of the radio
// link and of the window that follows it; rigctl turns its knobs.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace tests {

inline constexpr int kRigPatienceMs = 20000; // a bound only: the machine is shared and busy

inline QString where(quint16 port) { return QStringLiteral("127.0.0.1:%1").arg(port); }

inline quint16 freeTcpPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

inline bool listening(quint16 port)
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    return probe.waitForConnected(200);
}

// Hamlib's rigctld with its dummy radio (145 MHz FM at start).
class Rigctld {
public:
    explicit Rigctld(quint16 port) : port_(port) {}
    ~Rigctld() { stop(); }
    bool start()
    {
        process_.start(QStringLiteral("rigctld"),
                       {QStringLiteral("-m"), QStringLiteral("1"), QStringLiteral("-T"),
                        QStringLiteral("127.0.0.1"), QStringLiteral("-t"), QString::number(port_)});
        return process_.waitForStarted(kRigPatienceMs)
               && QTest::qWaitFor([&] { return listening(port_); }, kRigPatienceMs);
    }
    void stop()
    {
        process_.kill();
        process_.waitForFinished(kRigPatienceMs);
    }
    // Runs rigctl against it, e.g. {"F", "7041500", "M", "CW", "500"}.
    bool set(const QStringList& commands) const
    {
        QProcess rigctl;
        rigctl.start(QStringLiteral("rigctl"),
                     QStringList{QStringLiteral("-m"), QStringLiteral("2"), QStringLiteral("-r"),
                                 where(port_)}
                         + commands);
        return rigctl.waitForFinished(kRigPatienceMs) && rigctl.exitStatus() == QProcess::NormalExit
               && rigctl.exitCode() == 0;
    }
    // Sets the frequency with one command on rigctld's own socket: at once, where rigctl
    // would take a start of its own.
    bool setFrequencyAtOnce(const char* hz) const
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port_);
        if (!socket.waitForConnected(kRigPatienceMs))
            return false;
        socket.write(QByteArray("F ") + hz + '\n');
        QByteArray reply;
        while (!reply.contains('\n') && socket.waitForReadyRead(kRigPatienceMs))
            reply += socket.readAll();
        return reply.startsWith("RPRT 0");
    }
    quint16 port() const { return port_; }

private:
    quint16 port_;
    QProcess process_;
};

} // namespace tests
