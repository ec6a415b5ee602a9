// WineTransport end to end: the real helper and two simulated loggers under Wine, and the
// ways the helper can fail, each of which must give the no-window path without hanging.

#include "logger/Exchange.h"
#include "logger/WineTransport.h"
#include "logger/win32/HelperProtocol.h"
#include "text/AnsiText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kWin32Bin = QStringLiteral(MARLWICK_WIN32_BIN);
const QString kPrefix = QStringLiteral(MARLWICK_TEST_WINEPREFIX);

std::string ansi(std::u16string_view wide) { return text::toAnsi(wide); }

QString windowsPath(const QString& unixPath)
{
    return QStringLiteral("Z:") + QString(unixPath).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

// Runs a Wine command in the test prefix to its end.
bool runWine(const QStringList& arguments)
{
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QStringLiteral("wine"), arguments);
    return process.waitForFinished(120000) && process.exitCode() == 0;
}

void writeFile(const QString& path, const std::string& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

std::string sampleLog(int count, const std::string& callPrefix)
{
    std::string log;
    for (int i = 1; i <= count; ++i) {
        std::string n = std::to_string(i);
        log += callPrefix + n + "\t24/05/01\t1200J\t59\t59\t7.0245\tCW\t1001\tPM95\tJ\t" +
               ansi(u"山田") + n + "\tTokyo\t" + ansi(u"□10東京都-23, 移動") + "\tr2-" + n +
               "\r\n";
    }
    return log;
}

class WineTransportWithHelper : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ready = false;
        if (QStandardPaths::findExecutable(QStringLiteral("wine")).isEmpty() ||
            !QFileInfo::exists(kWin32Bin + QStringLiteral("/marlwick-wine-helper.exe")) ||
            !QFileInfo::exists(kWin32Bin + QStringLiteral("/marlwick-simlogger.exe")))
            return;
        qputenv("WINEPREFIX", kPrefix.toLocal8Bit());
        qputenv("WINEDEBUG", "-all");
        qputenv("WINEDLLOVERRIDES", "mscoree,mshtml=");
        QString marker = kPrefix + QStringLiteral("/.marlwick-ready");
        if (!QFileInfo::exists(marker)) {
            // The null graphics driver: windows and messages without a display.
            if (!runWine({QStringLiteral("wineboot"), QStringLiteral("-i")}) ||
                !runWine({QStringLiteral("reg"), QStringLiteral("add"),
                          QStringLiteral("HKCU\\Software\\Wine\\Drivers"), QStringLiteral("/v"),
                          QStringLiteral("Graphics"), QStringLiteral("/d"),
                          QStringLiteral("null"), QStringLiteral("/f")}))
                return;
            // Wine started by wineboot still runs with the driver it began with: end it, so
            // the next start reads the null driver.
            QProcess::execute(QStringLiteral("wineserver"), {QStringLiteral("-k")});
            QProcess::execute(QStringLiteral("wineserver"), {QStringLiteral("-w")});
            QFile(marker).open(QIODevice::WriteOnly);
        }
        ready = true;
    }

    static void TearDownTestSuite()
    {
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
        ASSERT_TRUE(temp.isValid());
    }

    void TearDown() override
    {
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
        ASSERT_TRUE(sim->waitForStarted(30000));
        sims.push_back(std::move(sim));
    }

    // Waits until the helper sees `count` logger windows.
    bool waitForLoggers(std::size_t count)
    {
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
        QString path = temp.filePath(QStringLiteral("log%1.txt").arg(sims.size()));
        writeFile(path, content);
        return windowsPath(path);
    }

    static inline bool ready = false;
    QTemporaryDir temp;
    std::vector<std::unique_ptr<QProcess>> sims;
};

TEST_F(WineTransportWithHelper, ExchangeWithTwoLoggers)
{
    startSim({QStringLiteral("--log=") + logFile(sampleLog(12, "JA1AA")),
              QStringLiteral("--input=12"), QStringLiteral("--select=3"),
              QStringLiteral("--title=ハムログ Ver5.35")});
    startSim({QStringLiteral("--log=") + logFile(sampleLog(2, "JH2BB")),
              QStringLiteral("--old"), QStringLiteral("--select=1")});
    ASSERT_TRUE(waitForLoggers(2));

    auto options = logger::WineTransport::defaultOptions();
    EXPECT_EQ(options.helper, QStringLiteral(MARLWICK_WIN32_BIN "/marlwick-wine-helper.exe"));
    logger::WineTransport transport(options);
    auto result = logger::runExchange(transport, logger::defaultOldVersionList);
    ASSERT_TRUE(result.found);
    ASSERT_EQ(result.windows.size(), 2u);

    // The Japanese title arrives as code page 932 whatever the helper's own locale.
    int current = result.windows[0].title == ansi(u"ハムログ Ver5.35") ? 1 : 2;
    int old = 3 - current;
    EXPECT_EQ(result.windows[current - 1].title, ansi(u"ハムログ Ver5.35"));
    EXPECT_FALSE(result.windows[current - 1].oldVersion);
    EXPECT_TRUE(result.windows[old - 1].oldVersion);

    std::vector<logger::ReferenceRow> currentRows, oldRows;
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
    EXPECT_EQ(logger::runExchange(transport, logger::defaultOldVersionList).rows.size(), 15u);
}

// The answer of a whole exchange in the helper reads back as the exchange gave it, progress
// lines anywhere before its end.
TEST(HelperExchangeAnswer, ReadsBackWhatTheHelperFound)
{
    logger::ExchangeResult sent;
    sent.found = true;
    sent.windows = {{0x20044, ansi(u"ハムログ Ver5.35"), false}, {0x1a, "", true}};
    logger::ReferenceRow row;
    row.caption = ansi(u"1-入力");
    row.fields[logger::fieldCall] = "JA1AA";
    row.fields[logger::fieldRemarks1] = ansi(u"□10東京都-23, 移動") + "\r\n\t";
    sent.rows = {row, logger::ReferenceRow{}};

    const std::string answer = std::string(logger::helper::kProgress) + "\n" +
                               logger::helper::formatExchangeResult(sent);
    logger::ExchangeResult read;
    std::vector<logger::helper::ExchangeLine> kinds;
    std::size_t start = 0;
    while (start <= answer.size()) {
        const std::size_t end = std::min(answer.find('\n', start), answer.size());
        kinds.push_back(logger::helper::readExchangeLine(answer.substr(start, end - start), read));
        start = end + 1;
    }
    using Line = logger::helper::ExchangeLine;
    EXPECT_EQ(kinds, (std::vector<Line>{Line::Progress, Line::Window, Line::Window, Line::Row, Line::Row, Line::End}));
    EXPECT_TRUE(read.found);
    ASSERT_EQ(read.windows.size(), 2u);
    EXPECT_EQ(read.windows[0].title, sent.windows[0].title);
    EXPECT_EQ(read.windows[1].handle, 0x1au);
    EXPECT_TRUE(read.windows[1].oldVersion);
    ASSERT_EQ(read.rows.size(), 2u);
    EXPECT_EQ(read.rows[0].caption, row.caption);
    EXPECT_EQ(read.rows[0].fields, row.fields);
    EXPECT_EQ(read.rows[1].fields, logger::ReferenceRow{}.fields);

    logger::ExchangeResult none;
    EXPECT_EQ(logger::helper::readExchangeLine("END", none), Line::End);
    EXPECT_FALSE(none.found);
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
        {"stalls in the exchange", "/bin/sh", "echo 'MARLWICK-HELPER 2'; read l; echo P; exec sleep 60"},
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
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logger::WineTransport::Options options;
        options.wine = QString::fromLatin1(c.wine);
        options.helper = temp.filePath(QStringLiteral("helper%1.sh").arg(index++));
        if (c.script)
            writeFile(options.helper, c.script);
        options.startTimeoutMs = 1500;
        options.answerTimeoutMs = 1500;

        logger::WineTransport transport(options);
        auto result = logger::runExchange(transport, logger::defaultOldVersionList);
        EXPECT_TRUE(result.rows.empty());
        bool sendAnswered = transport.sendCopyData(0x1a, logger::inputRequestCode, "").result > 0;
        EXPECT_FALSE(sendAnswered);
        if (std::string(c.name) != "garbage send answer") {
            EXPECT_FALSE(result.found);
        } else {
            // The window is listed, but nothing it "answers" counts.
            EXPECT_TRUE(result.found);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
