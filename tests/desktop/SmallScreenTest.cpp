// The real program's first start on a screen lower than its design size with the window's frame
// (a 1366 x 768 laptop): the window fits the screen with the entry panel whole, and what it
// showed is what the next start brings back.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <optional>

namespace {

constexpr int kPatienceMs = 20000;

// Output of a short X tool, or an empty text when it fails.
QString run(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

int number(const QString& text, const QString& label)
{
    const QRegularExpression re(QRegularExpression::escape(label)
                                + QStringLiteral(":\\s*(-?\\d+)"));
    return re.match(text).captured(1).toInt();
}

struct Shown {
    QRect client; // on the root window
    QRect frame;
};

// Starts `program`, waits until its window has settled, reads where it is, then ends the program
// with SIGTERM (a normal close: the settings are saved).
std::optional<Shown> startAndClose(const QString& program, const QString& runtime)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, {});
    if (!p.waitForStarted(10000))
        return std::nullopt;
    const QString pid = QString::number(p.processId());
    QString window;
    QString last;
    int steady = 0;
    for (int i = 0; i < kPatienceMs / 100 && steady < 4; ++i) {
        QTest::qWait(100);
        if (window.isEmpty()) {
            window = run(QStringLiteral("xdotool"),
                         {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                          QStringLiteral("--pid"), pid})
                         .section(QLatin1Char('\n'), 0, 0)
                         .trimmed();
            continue;
        }
        const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window})
                             + run(QStringLiteral("xprop"), {QStringLiteral("-id"), window,
                                                             QStringLiteral("_NET_FRAME_EXTENTS")});
        steady = info == last && info.contains(QStringLiteral("IsViewable")) ? steady + 1 : 0;
        last = info;
    }
    std::optional<Shown> shown;
    if (steady >= 4) {
        const QRect client(number(last, QStringLiteral("Absolute upper-left X")),
                           number(last, QStringLiteral("Absolute upper-left Y")),
                           number(last, QStringLiteral("Width")),
                           number(last, QStringLiteral("Height")));
        // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom"
        const QStringList extents =
            last.section(QStringLiteral("_NET_FRAME_EXTENTS(CARDINAL) = "), 1)
                .section(QLatin1Char('\n'), 0, 0)
                .split(QStringLiteral(", "));
        if (extents.size() == 4)
            shown = Shown{client, client.adjusted(-extents[0].toInt(), -extents[2].toInt(),
                                                  extents[1].toInt(), extents[3].toInt())};
    }
    ::kill(pid_t(p.processId()), SIGTERM);
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
    }
    return shown;
}

QString windowSection(const QString& settings)
{
    QFile f(settings);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString all = QString::fromLatin1(f.readAll());
    const qsizetype start = all.indexOf(QStringLiteral("[Window]"));
    return start < 0 ? QString() : all.mid(start, all.indexOf(QLatin1Char('['), start + 1) - start);
}

} // namespace

TEST(SmallScreen, FirstStartFitsTheScreenAndTheNextStartShowsTheSame)
{
    const QString root = run(QStringLiteral("xwininfo"), {QStringLiteral("-root")});
    const QRect screen(0, 0, number(root, QStringLiteral("Width")),
                       number(root, QStringLiteral("Height")));
    ASSERT_LT(screen.height(), 25 + 749 + 20) << "run with a screen lower than the design size";

    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("marlwick"));
    const QString runtime = dir.filePath(QStringLiteral("run"));
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("MARLWICK_TEST_EXE"), program));
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const auto first = startAndClose(program, runtime);
    ASSERT_TRUE(first);
    EXPECT_TRUE(screen.contains(first->frame))
        << "frame " << first->frame.x() << "," << first->frame.y() << " " << first->frame.width()
        << "x" << first->frame.height() << " on " << screen.width() << "x" << screen.height();
    EXPECT_EQ(first->frame.topLeft(), QPoint(25, 25));
    EXPECT_EQ(first->client.width(), 817); // the entry panel's width, whole
    EXPECT_LT(first->client.height(), 749);
    EXPECT_EQ(first->frame.bottom(), screen.bottom()) << "shrunk no more than needed";
    const QString stored = windowSection(dir.filePath(QStringLiteral("marlwick.ini")));
    EXPECT_EQ(stored, QStringLiteral("[Window]\r\nTop=25\r\nLeft=25\r\nHeight=%1\r\nWidth=817\r\n")
                          .arg(first->client.height()));

    const auto again = startAndClose(program, runtime);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->client, first->client);
    EXPECT_EQ(windowSection(dir.filePath(QStringLiteral("marlwick.ini"))), stored);
}
