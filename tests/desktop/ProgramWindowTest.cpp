// The real program on a desktop: where its window comes up, start after start, and what the
// window system shows as its caption.
#include "tests/desktop/ProgramWindow.h"
#include "app/TForm1.h"
#include "tests/ui/TestDesktop.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QRect& r, std::ostream* os)
{
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

namespace {

using desktop_test::labelled;
using desktop_test::xTool;

// A copy of the program in a folder of its own, started and closed as the operator does.
struct ProgramCopy {
    QTemporaryDir dir;
    QString program = dir.filePath(QStringLiteral("marlwick"));
    QString runtime = dir.filePath(QStringLiteral("run"));
    QString settings = dir.filePath(QStringLiteral("marlwick.ini"));

    ProgramCopy()
    {
        QFile::copy(qEnvironmentVariable("MARLWICK_TEST_EXE"), program);
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void writeSettings(const QByteArray& text) const
    {
        QFile f(settings);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    QString windowSection() const
    {
        QFile f(settings);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QString all = QString::fromLatin1(f.readAll());
        const qsizetype start = all.indexOf(QStringLiteral("[Window]"));
        return start < 0 ? QString()
                         : all.mid(start, all.indexOf(QLatin1Char('['), start + 1) - start);
    }

    // Starts the program, waits until its window has settled, reads it, then ends the program
    // with SIGTERM (a normal close: the settings are saved).
    std::optional<desktop_test::SettledWindow> startAndClose(const QString& display,
                                                             const QString& scale = QString()) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        if (!scale.isEmpty())
            env.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
        return desktop_test::startReadAndClose(program, env);
    }
};

// A second X display with no window manager at all.
struct BareDisplay {
    QProcess server;
    QString name;
    BareDisplay()
    {
        server.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                      QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                      QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (server.waitForReadyRead(20000))
            name = QStringLiteral(":") + QString::fromLatin1(server.readLine()).trimmed();
    }
    ~BareDisplay()
    {
        server.terminate();
        server.waitForFinished(5000);
    }
};

const QString kDesktop = qEnvironmentVariable("DISPLAY");

} // namespace

TEST(ProgramWindow, SamePlaceAndSizeAtEveryStart)
{
    ProgramCopy copy;
    const auto first = copy.startAndClose(kDesktop);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->client.size(), QSize(817, 749));
    const QString stored = copy.windowSection();
    EXPECT_EQ(stored,
              QStringLiteral("[Window]\r\nTop=25\r\nLeft=25\r\nHeight=749\r\nWidth=817\r\n"));

    // A run at another scale factor leaves the next normal start as it was.
    for (const QString& scale : {QString(), QString(), QStringLiteral("2"), QString()}) {
        const auto again = copy.startAndClose(kDesktop, scale);
        ASSERT_TRUE(again);
        if (scale.isEmpty())
            EXPECT_EQ(again->client, first->client);
        else
            EXPECT_EQ(again->client.size(), QSize(817 * 2, 749 * 2));
        EXPECT_EQ(copy.windowSection(), stored) << "scale " << scale.toStdString();
    }

    // Without a window manager the stored place is the window's own corner.
    BareDisplay bare;
    ASSERT_FALSE(bare.name.isEmpty());
    for (int i = 0; i < 2; ++i) {
        const auto plain = copy.startAndClose(bare.name);
        ASSERT_TRUE(plain);
        EXPECT_EQ(plain->client, QRect(25, 25, 817, 749));
        EXPECT_EQ(copy.windowSection(), stored);
    }
}

TEST(ProgramWindow, CaptionIsExactlyTheWindowsOwnText)
{
    TestDesktop desktop;
    TForm1 form(desktop);
    form.FormCreate();
    ProgramCopy copy;
    const auto shown = copy.startAndClose(kDesktop);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->caption, form.windowTitle());
}

TEST(ProgramWindow, StoredPlaceThatCannotShowTheWindowIsMovedIntoView)
{
    const QRect screen(0, 0, 1280, 1024);
    struct Case {
        const char* name;
        QByteArray window;
    } cases[] = {
        {"zero width", "Top=25\r\nLeft=25\r\nHeight=749\r\nWidth=0\r\n"},
        {"negative size", "Top=25\r\nLeft=25\r\nHeight=-40\r\nWidth=-800\r\n"},
        {"far left of the screen", "Top=25\r\nLeft=-30000\r\nHeight=749\r\nWidth=817\r\n"},
        {"below the screen", "Top=5000\r\nLeft=25\r\nHeight=749\r\nWidth=817\r\n"},
        {"tiny", "Top=25\r\nLeft=25\r\nHeight=3\r\nWidth=3\r\n"},
    };
    for (const Case& c : cases) {
        ProgramCopy copy;
        copy.writeSettings("[Window]\r\n" + c.window);
        const auto shown = copy.startAndClose(kDesktop);
        ASSERT_TRUE(shown) << c.name;
        EXPECT_GE(shown->client.width(), 817) << c.name;
        EXPECT_GE(shown->client.height(), 75) << c.name;
        // The entry panel lies whole on the screen.
        EXPECT_TRUE(screen.contains(QRect(shown->client.topLeft(), QSize(817, 75))))
            << c.name << " at " << shown->client.x() << "," << shown->client.y();
        // What the close stored brings the same window back.
        const auto again = copy.startAndClose(kDesktop);
        ASSERT_TRUE(again) << c.name;
        EXPECT_EQ(again->client, shown->client) << c.name;
    }

    // A good place, here partly past the screen's right edge, is left exactly as it was.
    ProgramCopy copy;
    const QString good =
        QStringLiteral("[Window]\r\nTop=40\r\nLeft=900\r\nHeight=700\r\nWidth=900\r\n");
    copy.writeSettings(good.toLatin1());
    const auto shown = copy.startAndClose(kDesktop);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->client.size(), QSize(900, 700));
    EXPECT_EQ(copy.windowSection(), good);
}
