#pragma once
// The real program started as a process on an X desktop, and its window as the window system
// shows it once it has settled, read with the X tools (xdotool, xwininfo, xprop).

#include <QElapsedTimer>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <optional>

namespace desktop_test {

// Output of a short X tool on `display` (the inherited one when empty), or an empty text when
// it fails.
inline QString xTool(const QString& tool, const QStringList& args, const QString& display = {})
{
    QProcess p;
    if (!display.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        p.setProcessEnvironment(env);
    }
    p.start(tool, args);
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The number behind "label:" in an X tool's output.
inline int labelled(const QString& text, const QString& label)
{
    const QRegularExpression re(QRegularExpression::escape(label)
                                + QStringLiteral(":\\s*(-?\\d+)"));
    return re.match(text).captured(1).toInt();
}

// A program's window once it has stayed the same for 400 ms.
struct SettledWindow {
    QString id;
    QRect client; // on the root window
    QString caption;
    QRect frame; // the client grown by the window manager's frame, when it has one
};

// Starts `program` with `env`, waits up to 20 s for its window to settle and reads it, then ends
// the program with SIGTERM (a normal close: the settings are saved).
inline std::optional<SettledWindow> startReadAndClose(const QString& program,
                                                      const QProcessEnvironment& env)
{
    const QString display = env.value(QStringLiteral("DISPLAY"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, {});
    if (!p.waitForStarted(10000))
        return std::nullopt;
    const QString pid = QString::number(p.processId());
    QString window, last;
    QElapsedTimer unchanged;
    const bool settled = QTest::qWaitFor(
        [&] {
            if (window.isEmpty()) {
                window = xTool(QStringLiteral("xdotool"),
                               {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                QStringLiteral("--pid"), pid},
                               display)
                             .section(QLatin1Char('\n'), 0, 0)
                             .trimmed();
                return false;
            }
            const QString info =
                xTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window}, display)
                + xTool(QStringLiteral("xprop"),
                        {QStringLiteral("-id"), window, QStringLiteral("_NET_FRAME_EXTENTS"),
                         QStringLiteral("_NET_WM_NAME")},
                        display);
            if (info != last || !info.contains(QStringLiteral("IsViewable"))) {
                last = info;
                unchanged.start();
                return false;
            }
            return unchanged.elapsed() >= 400;
        },
        20000);
    std::optional<SettledWindow> shown;
    if (settled) {
        SettledWindow w;
        w.id = window;
        w.client = QRect(labelled(last, QStringLiteral("Absolute upper-left X")),
                         labelled(last, QStringLiteral("Absolute upper-left Y")),
                         labelled(last, QStringLiteral("Width")),
                         labelled(last, QStringLiteral("Height")));
        // _NET_WM_NAME(UTF8_STRING) = "caption"
        const QString name = last.section(QStringLiteral("_NET_WM_NAME(UTF8_STRING) = "), 1)
                                 .section(QLatin1Char('\n'), 0, 0);
        w.caption = name.mid(1, name.lastIndexOf(QLatin1Char('"')) - 1);
        // _NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom
        const QStringList extents =
            last.section(QStringLiteral("_NET_FRAME_EXTENTS(CARDINAL) = "), 1)
                .section(QLatin1Char('\n'), 0, 0)
                .split(QStringLiteral(", "));
        if (extents.size() == 4)
            w.frame = w.client.adjusted(-extents[0].toInt(), -extents[2].toInt(),
                                        extents[1].toInt(), extents[3].toInt());
        shown = w;
    }
    // Only a program still running: the id of one that has ended is 0, and a signal to 0 goes
    // to this whole process group, the test runner with it.
    if (const pid_t running = pid_t(p.processId()); running > 0)
        ::kill(running, SIGTERM);
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
    }
    return shown;
}

} // namespace desktop_test
