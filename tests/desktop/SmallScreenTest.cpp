// The real program's first start on a screen lower than its design size with the window's frame
// (a 1366 x 768 laptop): the window fits the screen with the entry panel whole, and what it
// showed is what the next start brings back.
#include "tests/desktop/ProgramWindow.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

namespace {

using desktop_test::labelled;
using desktop_test::xTool;

// Starts `program`, waits until its window has settled, reads where it is, then ends the program
// with SIGTERM (a normal close: the settings are saved).
std::optional<desktop_test::SettledWindow> startAndClose(const QString& program,
                                                         const QString& runtime)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return desktop_test::startReadAndClose(program, env);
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
    const QString root = xTool(QStringLiteral("xwininfo"), {QStringLiteral("-root")});
    const QRect screen(0, 0, labelled(root, QStringLiteral("Width")),
                       labelled(root, QStringLiteral("Height")));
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
