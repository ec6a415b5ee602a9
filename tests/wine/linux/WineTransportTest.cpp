// WineTransport end to end: the real helper and two simulated loggers under Wine, and the
// ways the helper can fail, each of which must give the no-window path without hanging.

#include "logger/WineTransport.h"
#include "logger/Exchange.h"
#include "logger/HelperProtocol.h"
#include "text/AnsiText.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Both come from build definitions: the folder holding the Windows programs, and the Wine prefix
// this suite sets up.
const QString kWin32Bin = QStringLiteral(MARLWICK_WIN32_BIN);
const QString kPrefix = QStringLiteral(MARLWICK_TEST_WINEPREFIX);

// The helper's answers arrive as code page 932 bytes, so expected values are converted the same
// way before comparing.
std::string ansi(std::u16string_view wide) { return text::toAnsi(wide); }

QString windowsPath(const QString& unixPath)
{
    // Under Wine's usual Z: drive, which maps the Unix root, /tmp/x/log0.txt becomes
    // Z:\tmp\x\log0.txt.
    return QStringLiteral("Z:") + QString(unixPath).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

// Runs a Wine command in the test prefix to its end.
bool runWine(const QStringList& arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QStringLiteral("wine"), arguments);
    // True only when wine finished within 2 minutes with exit code 0; a hang or a crash gives
    // false.
    return process.waitForFinished(120000) && process.exitCode() == 0;
}

void writeFile(const QString& path, const std::string& bytes)
{
    QFile file(path);
    // An ASSERT inside a helper returns only from this function, so the calling test goes on even
    // if the file could not be opened.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Unlike the winetest version, there is no header line and every row has the same date. With
// prefix JA1AA, row 12 has call JA1AA12, name 山田12 and remarks2 r2-12.
std::string sampleLog(int count, const std::string& callPrefix)
{
    std::string log;
    for (int i = 1; i <= count; ++i) {
        std::string n = std::to_string(i);
        log += callPrefix + n + "\t24/05/01\t1200J\t59\t59\t7.0245\tCW\t1001\tPM95\tJ\t"
               + ansi(u"山田") + n + "\tTokyo\t" + ansi(u"□10東京都-23, 移動") + "\tr2-" + n
               + "\r\n";
    }
    return log;
}

class WineTransportWithHelper : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Each start of the suite decides afresh; every early return below leaves it false, so the
        // tests skip or fail.
        ready = false;
        if (QStandardPaths::findExecutable(QStringLiteral("wine")).isEmpty()
            || !QFileInfo::exists(kWin32Bin + QStringLiteral("/marlwick-wine-helper.exe"))
            || !QFileInfo::exists(kWin32Bin + QStringLiteral("/marlwick-simlogger.exe")))
            return;
        // The environment is set for the whole test process, so every later wine, wineserver and
        // helper start uses this prefix. -all silences Wine's debug output, and the empty override
        // keeps Wine from loading mscoree and mshtml.
        qputenv("WINEPREFIX", kPrefix.toLocal8Bit());
        qputenv("WINEDEBUG", "-all");
        qputenv("WINEDLLOVERRIDES", "mscoree,mshtml=");
        // The marker is written only after wineboot, the registry change and the server restart
        // have all succeeded, so a failed setup is tried again on the next run and a finished one
        // is not repeated.
        QString marker = kPrefix + QStringLiteral("/.marlwick-ready");
        if (!QFileInfo::exists(marker)) {
            // The null graphics driver: windows and messages without a display.
            if (!runWine({QStringLiteral("wineboot"), QStringLiteral("-i")})
                || !runWine({QStringLiteral("reg"), QStringLiteral("add"),
                             QStringLiteral("HKCU\\Software\\Wine\\Drivers"), QStringLiteral("/v"),
                             QStringLiteral("Graphics"), QStringLiteral("/d"),
                             QStringLiteral("null"), QStringLiteral("/f")}))
                return;
            // Wine started by wineboot still runs with the driver it began with: end it, so
            // the next start reads the null driver.
            QProcess::execute(QStringLiteral("wineserver"), {QStringLiteral("-k")});
            // -w waits until the server has really ended, so the next wine start reads the null
            // driver.
            QProcess::execute(QStringLiteral("wineserver"), {QStringLiteral("-w")});
            QFile(marker).open(QIODevice::WriteOnly);
        }
        ready = true;
    }

    static void TearDownTestSuite()
    {
        // Ends every Wine process in the prefix, so no simulated logger or helper outlives the
        // suite.
        if (ready)
            QProcess::execute(QStringLiteral("wineserver"), {QStringLiteral("-k")});
    }

    void SetUp() override
    {
        // scripts/test builds the Windows tree first and insists on it; a bare ctest skips.
        if (!ready && qEnvironmentVariableIsSet("MARLWICK_REQUIRE_WINE"))
            FAIL() << "wine or the Windows build (scripts/build-win32) is missing";
        if (!ready)
            GTEST_SKIP() << "needs wine and the Windows build (scripts/build-win32)";
        // Log files are written into this directory, so a test cannot run without it.
        ASSERT_TRUE(temp.isValid());
    }

    void TearDown() override
    {
        // gtest makes a new fixture for each test, so only this test's loggers are killed here;
        // each gets up to 10 s to go.
        for (auto& sim : sims) {
            sim->kill();
            sim->waitForFinished(10000);
        }
    }

    // Starts a simulated logger. A UTF-8 locale carries its Japanese title through the command
    // line; the helper keeps Wine's default (non-Japanese) code page.
    void startSim(const QStringList& arguments)
    {
        auto sim = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        sim->setProcessEnvironment(environment);
        sim->setStandardOutputFile(QProcess::nullDevice());
        sim->setStandardErrorFile(QProcess::nullDevice());
        sim->start(QStringLiteral("wine"),
                   QStringList{kWin32Bin + QStringLiteral("/marlwick-simlogger.exe")} + arguments);
        // Being started means only that wine is running, not that the logger's window exists;
        // waitForLoggers waits for that.
        ASSERT_TRUE(sim->waitForStarted(30000));
        sims.push_back(std::move(sim));
    }

    // Waits until the helper sees `count` logger windows.
    bool waitForLoggers(std::size_t count)
    {
        // Each try uses a new transport and counts TThwin windows, a bool adding 0 or 1. Up to 60
        // tries 500 ms apart give about 30 s.
        for (int attempt = 0; attempt < 60; ++attempt) {
            logger::WineTransport transport;
            std::size_t found = 0;
            transport.enumerateWindows([&](const logger::TopLevelWindow& window) {
                found += window.className == "TThwin";
                return true;
            });
            if (found >= count)
                return true;
            QThread::msleep(500);
        }
        return false;
    }

    QString logFile(const std::string& content)
    {
        // The file is numbered by the loggers already started, because the argument is built
        // before startSim runs: the first logger gets log0.txt and the second log1.txt.
        QString path = temp.filePath(QStringLiteral("log%1.txt").arg(sims.size()));
        writeFile(path, content);
        // The simulated logger runs under Wine, so it gets the path in Windows form.
        return windowsPath(path);
    }

    // Static and shared by every test in the suite; only SetUpTestSuite sets it.
    static inline bool ready = false;
    QTemporaryDir temp;
    std::vector<std::unique_ptr<QProcess>> sims;
};

TEST_F(WineTransportWithHelper, ExchangeWithTwoLoggers)
{
    // The first logger has 12 records, an input of 12 and selection 3, with a Japanese title; the
    // second is the old kind with 2 records and selection 1.
    startSim({QStringLiteral("--log=") + logFile(sampleLog(12, "JA1AA")),
              QStringLiteral("--input=12"), QStringLiteral("--select=3"),
              QStringLiteral("--title=Hamlog Ver5.35 交信ログ")});
    startSim({QStringLiteral("--log=") + logFile(sampleLog(2, "JH2BB")), QStringLiteral("--old"),
              QStringLiteral("--select=1")});
    ASSERT_TRUE(waitForLoggers(2));

    auto options = logger::WineTransport::defaultOptions();
    EXPECT_EQ(options.helper, QStringLiteral(MARLWICK_WIN32_BIN "/marlwick-wine-helper.exe"));
    logger::WineTransport transport(options);
    auto result = logger::runExchange(transport, logger::defaultOldVersionList);
    ASSERT_TRUE(result.found);
    ASSERT_EQ(result.windows.size(), 2u);

    // The Japanese title arrives as code page 932 whatever the helper's own locale.
    int current = result.windows[0].title == ansi(u"Hamlog Ver5.35 交信ログ") ? 1 : 2;
    int old = 3 - current;
    EXPECT_EQ(result.windows[current - 1].title, ansi(u"Hamlog Ver5.35 交信ログ"));
    EXPECT_FALSE(result.windows[current - 1].oldVersion);
    EXPECT_TRUE(result.windows[old - 1].oldVersion);

    std::vector<logger::ReferenceRow> currentRows, oldRows;
    // Each caption starts with its window's number as a digit, so with current 1 every row whose
    // caption starts with '1' goes to currentRows.
    for (const auto& row : result.rows)
        (row.caption[0] == '0' + current ? currentRows : oldRows).push_back(row);
    // Input, selection and records 12..3; selection and records 2..1 of the old one.
    ASSERT_EQ(currentRows.size(), 12u);
    ASSERT_EQ(oldRows.size(), 3u);
    EXPECT_EQ(currentRows[0].caption, std::to_string(current) + ansi(u"-入力"));
    EXPECT_EQ(currentRows[0].fields[logger::fieldCall], "JA1AA12");
    EXPECT_EQ(currentRows[1].fields[logger::fieldCall], "JA1AA3");
    EXPECT_EQ(currentRows[11].fields[logger::fieldRemarks1], ansi(u"□10東京都-23, 移動"));
    EXPECT_EQ(oldRows[0].caption, std::to_string(old) + ansi(u"-選択"));
    EXPECT_EQ(oldRows[0].fields[logger::fieldCall], "JH2BB1");
    EXPECT_EQ(oldRows[1].fields[logger::fieldCall], "JH2BB2");
    EXPECT_EQ(oldRows[2].fields[logger::fieldRemarks2], "r2-1");

    // A second exchange over the same transport after stop() starts a new helper.
    transport.stop();
    // 15 is the 12 rows of the current logger plus the 3 of the old one, the same as the first
    // exchange.
    EXPECT_EQ(logger::runExchange(transport, logger::defaultOldVersionList).rows.size(), 15u);
}

// The exchange that waits for nothing, over helpers that misbehave in time or in size; each
// line a stand-in writes is its own, every limit short.
class WineTransportWithoutWaiting : public ::testing::Test {
protected:
    // A folder holding an empty system.reg is enough for the transport to take it as a prefix; a
    // folder without that file is refused, as WinePrefixChoice shows.
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        QDir().mkpath(temp.filePath(QStringLiteral("prefix")));
        writeFile(temp.filePath(QStringLiteral("prefix/system.reg")), "");
        qputenv("WINEPREFIX", temp.filePath(QStringLiteral("prefix")).toLocal8Bit());
    }
    void TearDown() override { qunsetenv("WINEPREFIX"); }

    // With /bin/sh as wine, the helper path is run as a shell script that first notes its pid. The
    // 300 ms answer limit makes every broken case end fast, while 10 s leaves room for the start.
    logger::WineTransport::Options options(const std::string& script)
    {
        logger::WineTransport::Options o;
        o.wine = QStringLiteral("/bin/sh");
        o.helper = temp.filePath(QStringLiteral("helper.sh"));
        writeFile(o.helper, "echo $$ > '" + temp.path().toStdString() + "/pid'\n" + script);
        o.startTimeoutMs = 10000;
        o.answerTimeoutMs = 300;
        return o;
    }
    // The helper's process, from the pid it noted; 0 before it did.
    pid_t helperPid() const
    {
        QFile file(temp.filePath(QStringLiteral("pid")));
        // A missing file, or text that is not a number, gives 0.
        return file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().trimmed().toInt()) : 0;
    }
    // Signal 0 only checks that the process exists. pid must be above 0, because kill with 0 would
    // address the whole process group.
    static bool alive(pid_t pid) { return pid > 0 && ::kill(pid, 0) == 0; }

    // Prepares and runs one exchange without waiting; the result once it is in.
    std::optional<logger::ExchangeResult> exchange(logger::WineTransport& transport,
                                                   bool& returnedAtOnce)
    {
        transport.prepare();
        bool ready = false;
        transport.whenPrepared([&] { ready = true; });
        if (!waitFor([&] { return ready; }))
            return std::nullopt;
        std::optional<logger::ExchangeResult> result;
        EXPECT_TRUE(
            transport.startExchange(logger::defaultOldVersionList,
                                    [&](logger::ExchangeResult r) { result = std::move(r); }));
        // True when the callback had not run by the time startExchange returned, i.e. the call did
        // not wait for the answer; the result comes later while qWaitFor runs the event loop.
        returnedAtOnce = !result;
        waitFor([&] { return result.has_value(); });
        return result;
    }
    static bool waitFor(const std::function<bool()>& condition, int ms = 30000)
    {
        // qWaitFor processes events while it polls, which is what lets the transport read the
        // helper's output meanwhile.
        return QTest::qWaitFor(condition, ms);
    }

    QTemporaryDir temp;
};

// One window line of the exchange answer, shared by the scripts below.
constexpr char kWindowLine[] = "V 1a 48616d6c6f67 0";

std::string rowLine(const std::string& caption, const std::string& call)
{
    // The caption and the call go in hex, followed by 13 placeholders for the other fields.
    std::string line = "O " + logger::helper::toHex(caption) + ' ' + logger::helper::toHex(call);
    for (int i = 1; i < 14; ++i)
        line += " -";
    return line;
}

TEST_F(WineTransportWithoutWaiting, RowsComeWhileTheEventLoopRuns)
{
    // Each gap is 0.2 s, under the 300 ms answer limit, so every answer comes in time. The final
    // read keeps the helper waiting for the next request, and that is why it must still be alive
    // at the end.
    const std::string script = std::string("echo 'MARLWICK-HELPER 2'\nread l\necho '") + kWindowLine
                               + "'\n" + "sleep 0.2; echo '" + rowLine(ansi(u"1-入力"), "JA1IN")
                               + "'\n" + "sleep 0.2; echo P; sleep 0.2; echo '"
                               + rowLine("1-12", "JA1R12") + "'\n" + "echo END\nread l\n";
    logger::WineTransport transport(options(script));
    bool atOnce = false;
    auto result = exchange(transport, atOnce);
    ASSERT_TRUE(result);
    EXPECT_TRUE(atOnce);
    EXPECT_TRUE(result->found);
    ASSERT_EQ(result->rows.size(), 2u);
    EXPECT_EQ(result->rows[0].fields[logger::fieldCall], "JA1IN");
    EXPECT_EQ(result->rows[1].caption, "1-12");
    EXPECT_TRUE(alive(helperPid())) << "a sound helper is kept for the next press";
}

// Each ends with what came in before it went wrong in time, or with nothing when the helper
// said what no exchange says; the helper is ended either way.
TEST_F(WineTransportWithoutWaiting, ABrokenExchangeEndsTheHelper)
{
    // The greeting reads the request, then sends one window and one input row; each case goes
    // wrong after that.
    const std::string greet = std::string("echo 'MARLWICK-HELPER 2'\nread l\necho '") + kWindowLine
                              + "'\necho '" + rowLine(ansi(u"1-入力"), "JA1IN") + "'\n";
    struct Case {
        const char* name;
        std::string script;
        std::size_t rows;
        bool found;
    } cases[] = {
        // 300 ms per answer, 14 of them for one window: over after 4.2 s whatever it sends.
        {"progress for ever", greet + "while :; do echo P; sleep 0.1; done", 1, true},
        {"silent after a row", greet + "exec sleep 60", 1, true},
        {"ends after a row", greet + "exit 0", 1, true},
        {"a 3000-byte call sign",
         greet + "echo '" + rowLine("1-3", std::string(3000, 'A')) + "'; echo END; exec sleep 60",
         0, false},
        {"a line without end", greet + "head -c 200000 /dev/zero | tr '\\0' 'P'; exec sleep 60", 0,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pid file is removed first, so helperPid reads this case's helper and not the last
        // case's.
        QFile::remove(temp.filePath(QStringLiteral("pid")));
        logger::WineTransport transport(options(c.script));
        bool atOnce = false;
        auto result = exchange(transport, atOnce);
        ASSERT_TRUE(result);
        EXPECT_TRUE(atOnce);
        EXPECT_EQ(result->rows.size(), c.rows);
        EXPECT_EQ(result->found, c.found);
        const pid_t pid = helperPid();
        // The helper must be gone within 10 s of the result.
        EXPECT_TRUE(waitFor([&] { return !alive(pid); }, 10000));
    }
}

// Output that no request waits for is read and dropped; a helper that floods is ended.
TEST_F(WineTransportWithoutWaiting, OutputThatNobodyAskedForIsDropped)
{
    struct Case {
        const char* name;
        const char* flood;
        bool ended;
    } cases[] = {
        {"a few lines", "echo noise; echo more noise", false},
        {"a flood", "head -c 100000000 /dev/zero", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(temp.filePath(QStringLiteral("pid")));
        QFile::remove(temp.filePath(QStringLiteral("flooded")));
        // The marker file is touched only once the helper has written all its noise, and only then
        // does the helper read the request.
        const std::string script = std::string("echo 'MARLWICK-HELPER 2'\n") + c.flood + "\n"
                                   + "touch '" + temp.path().toStdString() + "/flooded'\n"
                                   + "read l\necho '" + kWindowLine + "'\necho END\nread l\n";
        logger::WineTransport transport(options(script));
        transport.prepare();
        // Waits until the helper has noted its pid and the preparation is over, whether it
        // succeeded or not.
        ASSERT_TRUE(waitFor([&] { return helperPid() > 0 && !transport.preparing(); }));
        const pid_t pid = helperPid();
        if (c.ended) {
            EXPECT_TRUE(waitFor([&] { return !alive(pid); }));
        } else {
            // With the marker in place, all the noise has been written before the one-second check
            // of the helper.
            ASSERT_TRUE(
                waitFor([&] { return QFile::exists(temp.filePath(QStringLiteral("flooded"))); }));
            // A second of the event loop, which reads the noise meanwhile.
            EXPECT_FALSE(waitFor([&] { return !alive(pid); }, 1000));
            bool atOnce = false;
            auto result = exchange(transport, atOnce);
            ASSERT_TRUE(result);
            EXPECT_TRUE(result->found) << "the noise was taken for the answer";
            EXPECT_TRUE(alive(pid));
        }
    }
}

// Wine runs only in a prefix that exists, named by an absolute path; a relative one is said
// once on the standard error output and never handed to Wine.
TEST(WinePrefixChoice, OnlyAnExistingPrefixByAnAbsolutePath)
{
    // home/.wine holds system.reg and is Wine's default prefix, made is a prefix, and empty is a
    // folder without system.reg. The helper appends the WINEPREFIX it sees to starts, so each
    // start adds one line.
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString home = temp.filePath(QStringLiteral("home"));
    const QString made = temp.filePath(QStringLiteral("made"));
    const QString empty = temp.filePath(QStringLiteral("empty"));
    for (const QString& dir : {home + QStringLiteral("/.wine"), made, empty})
        QDir().mkpath(dir);
    writeFile(home + QStringLiteral("/.wine/system.reg"), "");
    writeFile(made + QStringLiteral("/system.reg"), "");
    const QString starts = temp.filePath(QStringLiteral("starts"));
    const QString helper = temp.filePath(QStringLiteral("helper.sh"));
    writeFile(helper, "echo \"$WINEPREFIX\" >> '" + starts.toStdString()
                          + "'\necho 'MARLWICK-HELPER 2'\nread l\n");

    struct Case {
        const char* name;
        std::optional<QString> environment;
        QString key;
        QString used; // empty: no start
        bool said;
    } cases[] = {
        {"the environment's", made, empty, made, false},
        {"the key's", std::nullopt, made, made, false},
        {"an empty environment: the key's", QString(), made, made, false},
        {"Wine's default", std::nullopt, QString(), home + QStringLiteral("/.wine"), false},
        {"a folder that is not a prefix", empty, QString(), QString(), false},
        {"a prefix that is not there", std::nullopt, temp.filePath(QStringLiteral("none")),
         QString(), false},
        {"no home prefix", std::nullopt, QString(), QString(), false},
        {"a relative environment", QStringLiteral("made"), made, QString(), true},
        {"a relative key", std::nullopt, QStringLiteral("prefixes/hamlog"), QString(), true},
    };
    const QByteArray savedHome = qgetenv("HOME");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(starts);
        // Only the no-home-prefix case points HOME at the temp root, which has no .wine.
        qputenv("HOME",
                (std::string(c.name) == "no home prefix" ? temp.path() : home).toLocal8Bit());
        if (c.environment)
            qputenv("WINEPREFIX", c.environment->toLocal8Bit());
        else
            qunsetenv("WINEPREFIX");
        logger::WineTransport::Options options;
        options.wine = QStringLiteral("/bin/sh");
        options.helper = helper;
        options.prefix = c.key;

        // The standard error output, caught in a file for the run.
        const QString errors = temp.filePath(QStringLiteral("stderr"));
        // stderr is flushed before the swap so earlier output goes to the real stream. dup keeps
        // the original descriptor 2 for the restore, and the extra descriptor of the file is
        // closed once dup2 has copied it.
        std::fflush(stderr);
        const int saved = ::dup(2);
        const int file =
            ::open(errors.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(file, 2);
        ::close(file);
        {
            logger::WineTransport transport(options);
            // Three presses must still give at most one start and at most one message, so a helper
            // that keeps running is reused.
            for (int press = 0; press < 3; ++press) { // each press tries again
                transport.prepare();
                bool ready = false;
                transport.whenPrepared([&] { ready = true; });
                EXPECT_TRUE(QTest::qWaitFor([&] { return ready; }, 10000));
                // When no start is allowed, preparation must already be over once the callback has
                // run.
                if (c.used.isEmpty()) {
                    EXPECT_FALSE(transport.preparing());
                }
            }
        }
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);

        QFile startFile(starts);
        const QString started = startFile.open(QIODevice::ReadOnly)
                                    ? QString::fromLocal8Bit(startFile.readAll())
                                    : QString();
        // Exactly one line, or nothing when no start is expected.
        EXPECT_EQ(started, c.used.isEmpty() ? QString() : c.used + QLatin1Char('\n'));
        QFile errorFile(errors);
        ASSERT_TRUE(errorFile.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = errorFile.readAll().split('\n');
        // Splitting "message\n" gives the message and an empty piece, 2 in all; an empty file
        // gives one empty piece.
        EXPECT_EQ(lines.size(), c.said ? 2 : 1) << "once, and only for a relative path";
        if (c.said) {
            // The message names where the relative path came from: WINEPREFIX for the environment,
            // WinePrefix for the key.
            EXPECT_TRUE(lines[0].contains(c.environment ? "WINEPREFIX" : "WinePrefix"))
                << lines[0].constData();
        }
    }
    qputenv("HOME", savedHome);
    qunsetenv("WINEPREFIX");
    // The no-home-prefix case must not have made Wine create a prefix in the temp root.
    EXPECT_FALSE(QFileInfo::exists(temp.filePath(QStringLiteral(".wine"))));
}

// Fake helpers as shell scripts: every failure must end in the no-window path.
TEST(WineTransportFailure, BrokenHelperGivesNoWindows)
{
    struct Case {
        const char* name;
        const char* wine;
        const char* script; // the helper, run by /bin/sh; null for none
    } cases[] = {
        {"no wine", "/nonexistent/wine", "exit 0"},
        {"no helper", "/bin/sh", nullptr},
        {"garbage instead of the banner", "/bin/sh", "echo 'Hello from somewhere'; cat >/dev/null"},
        {"stalls before the banner", "/bin/sh", "exec sleep 60"},
        {"dies after the banner", "/bin/sh", "echo 'MARLWICK-HELPER 1'"},
        {"stalls after the banner", "/bin/sh", "echo 'MARLWICK-HELPER 1'; exec sleep 60"},
        {"garbage window line", "/bin/sh",
         "echo 'MARLWICK-HELPER 1'; while read l; do echo 'W zz'; echo END; done"},
        {"endless window list", "/bin/sh",
         "echo 'MARLWICK-HELPER 1'; read l; while :; do echo 'W 1 54546877696e -'; done"},
        // A helper that runs the whole exchange itself.
        {"garbage exchange answer", "/bin/sh",
         "echo 'MARLWICK-HELPER 2'; while read l; do echo 'V zz 0'; echo END; done"},
        {"stalls in the exchange", "/bin/sh",
         "echo 'MARLWICK-HELPER 2'; read l; echo P; exec sleep 60"},
        {"eleven windows", "/bin/sh",
         "echo 'MARLWICK-HELPER 2'; read l; for i in 1 2 3 4 5 6 7 8 9 10 11; do "
         "echo \"V $i 54 0\"; done; echo END; cat >/dev/null"},
        {"rows without a window", "/bin/sh",
         "echo 'MARLWICK-HELPER 2'; read l; echo 'O 31 - - - - - - - - - - - - - -'; echo END; "
         "cat >/dev/null"},
        {"garbage send answer", "/bin/sh",
         "echo 'MARLWICK-HELPER 1'; while read l; do case \"$l\" in "
         "ENUM) echo 'W 1a 54546877696e -'; echo END;; *) echo 'R x';; esac; done"},
    };
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // A prefix that is there, so that each helper starts.
    QDir().mkpath(temp.filePath(QStringLiteral("prefix")));
    writeFile(temp.filePath(QStringLiteral("prefix/system.reg")), "");
    qputenv("WINEPREFIX", temp.filePath(QStringLiteral("prefix")).toLocal8Bit());
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logger::WineTransport::Options options;
        options.wine = QString::fromLatin1(c.wine);
        // Each case gets its own script file; the no-helper case writes none, so its path does not
        // exist.
        options.helper = temp.filePath(QStringLiteral("helper%1.sh").arg(index++));
        if (c.script)
            writeFile(options.helper, c.script);
        // 1.5 s limits keep each stalling case short.
        options.startTimeoutMs = 1500;
        options.answerTimeoutMs = 1500;

        logger::WineTransport transport(options);
        auto result = logger::runExchange(transport, logger::defaultOldVersionList);
        EXPECT_TRUE(result.rows.empty());
        // Window 0x1a with the input request code; a result above 0 would mean the send was
        // answered.
        bool sendAnswered = transport.sendCopyData(0x1a, logger::inputRequestCode, "").result > 0;
        EXPECT_FALSE(sendAnswered);
        // Only the garbage send answer case lists a window.
        if (std::string(c.name) != "garbage send answer") {
            EXPECT_FALSE(result.found);
        } else {
            // The window is listed, but nothing it "answers" counts.
            EXPECT_TRUE(result.found);
        }
    }
    qunsetenv("WINEPREFIX");
}

// A transport ended inside a handler, while its helper is still starting and the event loop
// then runs a nested loop (a modal box, say) past the start limit: nothing of the transport
// is reached any more, and its helper process ends with it. Under the sanitizers a touch of
// the freed transport, or a process object left behind, fails the run.
TEST(WineTransportFailure, EndedWhileStartingLeavesNothingBehind)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    QDir().mkpath(temp.filePath(QStringLiteral("prefix")));
    writeFile(temp.filePath(QStringLiteral("prefix/system.reg")), "");
    qputenv("WINEPREFIX", temp.filePath(QStringLiteral("prefix")).toLocal8Bit());
    const QString pidFile = temp.filePath(QStringLiteral("pid"));
    logger::WineTransport::Options options;
    options.wine = QStringLiteral("/bin/sh");
    options.helper = temp.filePath(QStringLiteral("helper.sh"));
    // The helper notes its pid, then stays alive far past the 100 ms start limit, so the transport
    // is destroyed while its start is still going on.
    writeFile(options.helper, ("echo $$ > '" + pidFile + "'; exec sleep 60").toStdString());
    options.startTimeoutMs = 100;

    bool ended = false;
    QEventLoop outer;
    // The work runs inside a timer handler of the outer loop, so the transport is destroyed from
    // within a running event loop.
    QTimer::singleShot(0, &outer, [&] {
        auto transport = std::make_unique<logger::WineTransport>(options);
        transport->prepare();
        EXPECT_TRUE(transport->preparing());
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(pidFile); }, 10000));
        transport.reset();
        QEventLoop nested;
        // The nested loop runs 400 ms, four times the start limit, so any timer the transport had
        // set fires while it runs.
        QTimer::singleShot(options.startTimeoutMs * 4, &nested, &QEventLoop::quit);
        nested.exec();
        ended = true;
        outer.quit();
    });
    outer.exec();
    EXPECT_TRUE(ended);
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const pid_t pid = file.readAll().trimmed().toInt();
    ASSERT_GT(pid, 0);
    // A nonzero result of kill with signal 0 means the process no longer exists.
    EXPECT_NE(::kill(pid, 0), 0) << "the helper outlived its transport";
    qunsetenv("WINEPREFIX");
}

} // namespace

int main(int argc, char** argv)
{
    // QProcess, timers and event loops need the application object, so it is made before any test
    // runs and lives until all have finished.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
