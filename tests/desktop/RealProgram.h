#pragma once
// The real program run as an operator runs it, in a home of the test's own on the test's X
// desktop: started, clicked and closed with xdotool, against the demo site. (The way
// ProgramRunTest.cpp drives it, for other suites.)

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace desktop_test {

// How long the program may take for a window or a page on a loaded machine.
constexpr int kProgramPatienceMs = 90000;
// The posting button of the entry panel, in window coordinates (the panel keeps its design
// layout).
inline const QPoint kPostingButton(511, 61);

// Output of one xdotool command, or an empty text when it fails.
inline QString xdotool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The visible windows of a process, newest last.
inline QStringList windowsOf(const QProcess& p)
{
    const QString found = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                   QStringLiteral("--pid"), QString::number(p.processId())});
    return found.isEmpty() ? QStringList() : found.split(QLatin1Char('\n'));
}

// The main window of a process. Asked anew before each use: the window system's window is
// made again when the browser pane first draws.
inline QString mainWindow(const QProcess& p)
{
    for (const QString& window : windowsOf(p)) {
        if (!xdotool({QStringLiteral("getwindowname"), window}).contains(QStringLiteral("Hamlog")))
            return window;
    }
    return {};
}

inline void click(const QProcess& p, QPoint at)
{
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), mainWindow(p),
             QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
             QStringLiteral("1")});
}

inline bool finished(QProcess& p, int ms)
{
    return QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, ms);
}

// Closes the window as the operator does: Alt+F4, which the window manager turns into a close
// request. A key lost on a busy display is sent again.
inline bool closeByWindow(QProcess& p)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), mainWindow(p)});
        xdotool(
            {QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("alt+F4")});
        if (finished(p, 20000))
            return true;
    }
    return false;
}

inline void stop(QProcess& p)
{
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
    }
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// "[リンク]" in code page 932, with the site's address.
inline QByteArray siteSection(const QString& base)
{
    return QByteArray("[\x83\x8a\x83\x93\x83\x4e]\r\nSite=") + base.toLatin1() + "\r\n";
}

// A home of the test's own for the started program, and copies of the program in it.
class ProgramHome {
public:
    ProgramHome()
    {
        QDir().mkpath(path(QStringLiteral("run")));
        QFile::setPermissions(path(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(path(QStringLiteral("home")));
    }

    bool isValid() const { return dir_.isValid(); }
    QString path(const QString& relative) const { return dir_.filePath(relative); }

    // The program file `exe` copied to `folder` in the home.
    QString copyProgram(const QString& exe, const QString& folder) const
    {
        QDir().mkpath(path(folder));
        const QString program = path(folder + QStringLiteral("/marlwick"));
        QFile::copy(exe, program);
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return program;
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("home/.config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("home/.local/share")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("home/.cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("run")));
        return env;
    }

    // Starts `program` and waits for its main window; false when none came up.
    static bool start(QProcess& p, const QString& program, const QProcessEnvironment& env)
    {
        p.setProcessEnvironment(env);
        p.start(program, {});
        return p.waitForStarted(10000)
               && QTest::qWaitFor(
                   [&] { return !windowsOf(p).isEmpty() || p.state() == QProcess::NotRunning; },
                   kProgramPatienceMs)
               && p.state() == QProcess::Running;
    }

private:
    QTemporaryDir dir_;
};

// The demo site with timed submit pages: it prints "TIMING <page> <moment> <ms>" as each
// page reaches a moment of its life ("load", "filled", ...; tools/demo_site/demo_site.py).
class TimedDemoSite {
public:
    explicit TimedDemoSite(const QString& script)
    {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral("python3"),
                       {script, QStringLiteral("--port"), QStringLiteral("0"),
                        QStringLiteral("--password"), QStringLiteral("pa55word"),
                        QStringLiteral("--timing")});
        (void)QTest::qWaitFor(
            [&] { return output().contains('\n') || process_.state() == QProcess::NotRunning; },
            30000);
        const QList<QByteArray> words = output().split('\n').value(0).trimmed().split(' ');
        if (words.size() == 2 && words[0] == "PORT")
            port_ = words[1].toUShort();
    }
    ~TimedDemoSite()
    {
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
    }
    quint16 port() const { return port_; }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    // How many submit pages have reached `moment`.
    qsizetype reached(const char* moment) { return output().count(QByteArray(" ") + moment + ' '); }

private:
    const QByteArray& output()
    {
        output_ += process_.readAllStandardOutput();
        return output_;
    }
    QProcess process_;
    QByteArray output_;
    quint16 port_ = 0;
};

} // namespace desktop_test
