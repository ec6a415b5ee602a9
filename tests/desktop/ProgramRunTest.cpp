// The real program run as an operator runs it, in a home of the test's own: what it keeps from
// one run to the next (the site's cookies, the settings), what it prints on the terminal, and
// a start as root with the browser's sandbox on.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/desktop/RealProgram.h"

#include <csignal>
#include <memory>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}

namespace {

constexpr int kPatienceMs = 90000;
// Places in the entry panel, in window coordinates (the panel keeps its design layout).
using desktop_test::kPostingButton;
const QPoint kHamlogButton(775, 37);

// The program driven as the other program-run suites drive it.
using desktop_test::click;
using desktop_test::closeByWindow;
using desktop_test::finished;
using desktop_test::mainWindow;
using desktop_test::stop;
using desktop_test::windowsOf;
const auto tool = desktop_test::xdotool;

// How `p` ended, with what it wrote on its standard error output, for a failure's message.
std::string howItEnded(QProcess& p)
{
    std::string how;
    if (p.state() != QProcess::NotRunning)
        how = "still runs";
    else if (p.exitStatus() == QProcess::CrashExit)
        how = "crashed";
    else
        how = "ended with exit code " + std::to_string(p.exitCode());
    return how + ": " + p.readAllStandardError().toStdString();
}

int modeOf(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777)
                                                                    : -1;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What lies under `folder` outside `kept` (a folder below it), as paths relative to `folder`;
// the folders on the way to `kept` are not counted.
QStringList besides(const QString& folder, const QString& kept)
{
    QStringList found;
    const QDir base(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = base.relativeFilePath(it.next());
        if (entry != kept && !entry.startsWith(kept + QLatin1Char('/'))
            && !kept.startsWith(entry + QLatin1Char('/')))
            found << entry;
    }
    found.sort();
    return found;
}

using desktop_test::siteSection;

// A home of the test's own for the started program, and copies of the program in it.
class ProgramRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(path("run"));
        QFile::setPermissions(path("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(path("home"));
    }

    QString path(const QString& relative) const { return dir.filePath(relative); }

    // The program file `exe` copied to `folder` in the test's folder.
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
        env.insert(QStringLiteral("HOME"), path("home"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("home/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path("home/.local/share"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path("home/.cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("run"));
        return env;
    }

    // Starts `program` and waits for its main window; false when none came up.
    bool start(QProcess& p, const QString& program, const QProcessEnvironment& env) const
    {
        p.setProcessEnvironment(env);
        p.start(program, {});
        return p.waitForStarted(10000)
               && QTest::qWaitFor(
                   [&] { return !windowsOf(p).isEmpty() || p.state() == QProcess::NotRunning; },
                   kPatienceMs)
               && p.state() == QProcess::Running;
    }

    QTemporaryDir dir;
};

// ---- the site's cookies ----

// A site on loopback that sets one cookie with an expiry date and one for the session, and
// notes the cookies each request brings.
class CookieSite {
public:
    struct Request {
        QByteArray path;
        QByteArray cookie;
    };

    CookieSite()
    {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket,
                                 [this, socket] { serve(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
    // The first request for `path` from `from` on, or null.
    const Request* find(const QByteArray& path, qsizetype from = 0) const
    {
        for (qsizetype i = from; i < requests_.size(); ++i) {
            if (requests_[i].path == path)
                return &requests_[i];
        }
        return nullptr;
    }
    qsizetype count() const { return requests_.size(); }

private:
    void serve(QTcpSocket* socket)
    {
        QByteArray& buffer = pending_[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        pending_.remove(socket);
        Request request{lines.value(0).split(' ').value(1), {}};
        for (const QByteArray& line : lines) {
            if (line.toLower().startsWith("cookie:"))
                request.cookie = line.mid(7).trimmed();
        }
        requests_.push_back(request);
        QByteArray answer;
        if (request.path == "/submit.aspx") {
            // The image is asked for once the answer, cookies and all, has been taken in.
            const QByteArray body =
                "<html><body><p>submit</p><img src=\"/seen.png\"></body></html>";
            answer = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nCache-Control: no-store\r\n"
                     "Set-Cookie: Kept=yes; Max-Age=31536000; Path=/\r\n"
                     "Set-Cookie: Session=yes; Path=/\r\n"
                     "Content-Length: "
                     + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        } else {
            answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        }
        socket->write(answer);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> pending_;
    QList<Request> requests_;
};

// Cookies with an expiry date outlive the run, session cookies end with it; both for a copy
// that keeps its files beside itself and for the package's build, which never does, even for
// root in a folder root may write: its settings and profile are in the user's folders. All of
// the profile stays in its one folder: after pages and closes, the user's data folder holds
// nothing else.
TEST_F(ProgramRun, CookiesWithAnExpiryDateOutliveTheRun)
{
    struct Case {
        const char* name;
        QString exe;
        QString folder;
        QString settings;
        QString profile;
    } cases[] = {
        {"portable copy", qEnvironmentVariable("MARLWICK_TEST_EXE"), QStringLiteral("portable"),
         QStringLiteral("portable/marlwick.ini"), QStringLiteral("portable/marlwick.browser")},
        {"package's build", qEnvironmentVariable("MARLWICK_TEST_PACKAGED_EXE"),
         QStringLiteral("packaged"), QStringLiteral("home/.config/marlwick/marlwick.ini"),
         QStringLiteral("home/.local/share/marlwick/browser")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.exe.isEmpty()) << "the program's path is not given";
        CookieSite site;
        const QString program = copyProgram(c.exe, c.folder);
        writeFile(path(c.settings), siteSection(site.base()));
        QFile::setPermissions(QFileInfo(path(c.settings)).path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run == 0 ? "first run" : "second run");
            QProcess marlwick;
            marlwick.setProcessChannelMode(QProcess::ForwardedChannels);
            ASSERT_TRUE(start(marlwick, program, environment())) << "no window came up";
            const qsizetype before = site.count();
            click(marlwick, kPostingButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return site.find("/seen.png", before) != nullptr; },
                                        kPatienceMs));
            const QByteArray first = site.find("/submit.aspx", before)->cookie;
            if (run == 0) {
                EXPECT_EQ(first, QByteArray());
                // Within the run both are sent.
                EXPECT_TRUE(site.find("/seen.png", before)->cookie.contains("Session=yes"));
            } else {
                EXPECT_EQ(first, QByteArray("Kept=yes"));
            }
            EXPECT_TRUE(closeByWindow(marlwick));
            stop(marlwick);
            EXPECT_EQ(marlwick.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(marlwick.exitCode(), 0);
        }
        EXPECT_EQ(modeOf(path(c.profile)), 0700);
        const QString data = QStringLiteral("home/.local/share");
        EXPECT_EQ(besides(path(data), QDir(path(data)).relativeFilePath(path(c.profile))),
                  QStringList())
            << "written outside the profile folder";
        EXPECT_TRUE(readFile(path(c.settings)).contains("[Window]"))
            << "the close saved the settings";
        if (c.folder == QLatin1String("packaged")) {
            EXPECT_EQ(QDir(path(c.folder))
                          .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                      QStringList{QStringLiteral("marlwick")})
                << "nothing beside the package's program";
            for (const char* made :
                 {"home/.local/share/marlwick", "home/.local/share/marlwick/browser"})
                EXPECT_EQ(modeOf(path(QString::fromLatin1(made))), 0700) << made;
        }
    }
}

// ---- the configuration folder ----

// A configuration folder that others may write is neither read nor written: the close says why
// in the error box, and the program still ends normally.
TEST_F(ProgramRun, SettingsFolderOpenToOthersIsReportedAndNothingWritten)
{
    const QString program =
        copyProgram(qEnvironmentVariable("MARLWICK_TEST_PACKAGED_EXE"), QStringLiteral("open"));
    const QString folder = path("home/.config/marlwick");
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0777);
    // Planted by someone else: it must not steer the program (the site address among others).
    const QByteArray planted = siteSection(QStringLiteral("http://127.0.0.1:9"));
    writeFile(folder + QStringLiteral("/marlwick.ini"), planted);

    QProcess marlwick;
    marlwick.setProcessChannelMode(QProcess::ForwardedChannels);
    ASSERT_TRUE(start(marlwick, program, environment())) << "no window came up";
    tool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), mainWindow(marlwick)});
    tool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("alt+F4")});
    QString box;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            box = tool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                        QStringLiteral("--name"), QStringLiteral("^Marlwick$")});
            return !box.isEmpty();
        },
        kPatienceMs))
        << "no error box at the close";
    tool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
          box.section(QLatin1Char('\n'), 0, 0)});
    tool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("Return")});
    EXPECT_TRUE(finished(marlwick, 30000));
    stop(marlwick);
    EXPECT_EQ(marlwick.exitCode(), 0);
    EXPECT_EQ(readFile(folder + QStringLiteral("/marlwick.ini")), planted);
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("marlwick.ini")});
    EXPECT_EQ(modeOf(folder), 0777) << "the user's folder is left as it is";
}

// ---- the terminal ----

// The demo site, whose submit page reports when Marlwick has filled it.
class TimedDemoSite {
public:
    TimedDemoSite()
    {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral("python3"),
                       {QStringLiteral(MARLWICK_SOURCE_DIR "/tools/demo_site/demo_site.py"),
                        QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--password"),
                        QStringLiteral("pa55word"), QStringLiteral("--timing")});
        (void)QTest::qWaitFor(
            [&] { return output().contains('\n') || process_.state() == QProcess::NotRunning; },
            30000);
        const QList<QByteArray> words = output().split('\n').value(0).trimmed().split(' ');
        if (words.size() == 2 && words[0] == "PORT")
            base_ = QStringLiteral("http://127.0.0.1:%1").arg(QString::fromLatin1(words[1]));
    }
    ~TimedDemoSite()
    {
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
    }
    QString base() const { return base_; }
    // How many submit pages have been filled.
    qsizetype filled() { return output().count(" filled "); }

private:
    const QByteArray& output()
    {
        output_ += process_.readAllStandardOutput();
        return output_;
    }
    QProcess process_;
    QByteArray output_;
    QString base_;
};

// A normal run (start, post, Hamlog, close) prints nothing on the standard error output but
// the program's own messages: the engine's set-up report, its log and the pages' console stay
// off it, while a message of the program itself still shows.
TEST_F(ProgramRun, NormalRunPrintsOnlyTheProgramsOwnMessages)
{
    TimedDemoSite site;
    ASSERT_FALSE(site.base().isEmpty()) << "the demo site did not start";
    struct Case {
        const char* name;
        bool openProfileFolder; // a profile folder others may write: the program says so
    } cases[] = {{"normal run", false}, {"with a message of the program's own", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = QString::fromLatin1(c.openProfileFolder ? "open" : "quiet");
        const QString program = copyProgram(qEnvironmentVariable("MARLWICK_TEST_EXE"), folder);
        writeFile(path(folder + QStringLiteral("/marlwick.ini")),
                  siteSection(site.base()) + "[Main]\r\nCall=JA1XYZ\r\nFreq=7001.5\r\n");
        if (c.openProfileFolder) {
            QDir().mkpath(path(folder + QStringLiteral("/marlwick.browser")));
            ::chmod(
                QFile::encodeName(path(folder + QStringLiteral("/marlwick.browser"))).constData(),
                0777);
        }

        QProcess marlwick;
        marlwick.setProcessChannelMode(QProcess::SeparateChannels);
        ASSERT_TRUE(start(marlwick, program, environment())) << "no window came up";
        const qsizetype filledBefore = site.filled();
        click(marlwick, kPostingButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return site.filled() > filledBefore; }, kPatienceMs))
            << "the page was not filled";
        click(marlwick, kHamlogButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return windowsOf(marlwick).size() >= 2; }, kPatienceMs))
            << "the reference list did not come up; windows: "
            << windowsOf(marlwick).join(u' ').toStdString();
        EXPECT_TRUE(closeByWindow(marlwick));
        stop(marlwick);
        EXPECT_EQ(marlwick.exitCode(), 0);

        const QString errors = QString::fromLocal8Bit(marlwick.readAllStandardError());
        if (!c.openProfileFolder) {
            EXPECT_EQ(errors, QString());
        } else {
            const QStringList lines = errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            ASSERT_EQ(lines.size(), 1) << errors.toStdString();
            EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Marlwick: "))) << errors.toStdString();
            EXPECT_TRUE(lines[0].contains(QStringLiteral("marlwick.browser")))
                << errors.toStdString();
        }
    }
}

// ---- root ----

// As root with the browser's sandbox on, the engine would end the whole process at the first
// page and the settings with it: the program says why at start, in the error box and on the
// terminal, and ends without touching a file. A user who is not root plays root in a user
// namespace of its own.
TEST_F(ProgramRun, RootWithTheSandboxOnIsToldWhyAndNothingIsTouched)
{
    const QString program =
        copyProgram(qEnvironmentVariable("MARLWICK_TEST_EXE"), QStringLiteral("root"));
    const QByteArray settings =
        siteSection(QStringLiteral("http://127.0.0.1:9")) + "[Main]\r\nCall=JA1XYZ\r\n";
    writeFile(path("root/marlwick.ini"), settings);
    QProcessEnvironment env = environment();
    env.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
    env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));

    const QStringList asRoot{QStringLiteral("--user"), QStringLiteral("--map-root-user")};
    if (::geteuid() != 0) {
        // Asked apart from the program, so that a program that ends without its box is never
        // taken for a machine without user namespaces.
        QProcess probe;
        probe.start(QStringLiteral("unshare"), asRoot + QStringList{QStringLiteral("true")});
        if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit
            || probe.exitCode() != 0) {
            GTEST_SKIP() << "no user namespace can be made here: "
                         << probe.readAllStandardError().toStdString();
        }
    }

    QProcess marlwick;
    marlwick.setProcessChannelMode(QProcess::SeparateChannels);
    marlwick.setProcessEnvironment(env);
    if (::geteuid() == 0)
        marlwick.start(program, {});
    else
        marlwick.start(QStringLiteral("unshare"), asRoot + QStringList{program});
    ASSERT_TRUE(marlwick.waitForStarted(10000));
    QString box;
    (void)QTest::qWaitFor(
        [&] {
            box = tool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                        QStringLiteral("--name"), QStringLiteral("^Marlwick$")});
            return !box.isEmpty() || marlwick.state() == QProcess::NotRunning;
        },
        kPatienceMs);
    ASSERT_FALSE(box.isEmpty()) << "no error box came up; the program " << howItEnded(marlwick);
    EXPECT_EQ(windowsOf(marlwick).size(), 1) << "no main window beside the box";
    tool({QStringLiteral("windowactivate"), QStringLiteral("--sync"),
          box.section(QLatin1Char('\n'), 0, 0)});
    tool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("Return")});
    EXPECT_TRUE(finished(marlwick, 30000));
    stop(marlwick);
    EXPECT_EQ(marlwick.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(marlwick.exitCode(), 0);
    EXPECT_TRUE(QString::fromLocal8Bit(marlwick.readAllStandardError())
                    .contains(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX=1")));
    EXPECT_EQ(readFile(path("root/marlwick.ini")), settings);
    EXPECT_EQ(QDir(path("root")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{QStringLiteral("marlwick"), QStringLiteral("marlwick.ini")}));
    EXPECT_FALSE(QFileInfo::exists(path("home/.config/marlwick")));
    EXPECT_FALSE(QFileInfo::exists(path("home/.local/share/marlwick")));
}

} // namespace
