// The logger link of the main window with a stand-in helper (a shell script run as "Wine"):
// the helper starts once the window is up, before any press, and serves every later press; a
// press that comes while it is still getting ready returns at once, shows the busy cursor,
// and the exchange follows whole and in its usual order once the helper is there (or fails
// cleanly when it never is). The exchange itself runs while the window goes on. The helper
// runs only in a Wine prefix that exists: the environment's, else the settings file's (never
// written), else ~/.wine; a fresh home with Wine installed starts no Wine at all.
#include "app/SettingsPath.h"
#include "app/TForm1.h"
#include "entry/EntryPanel.h"
#include "logger/ContactPicker.h"
#include "logger/Exchange.h"
#include "logger/HelperProtocol.h"
#include "logger/TForm2.h"
#include "site/SitePane.h"
#include "tests/logger/ScriptedLogger.h"
#include "tests/ui/TestDesktop.h"
#include "text/AnsiText.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPaintEvent>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>

#include <csignal>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}

namespace {

constexpr int kPatienceMs = 20000; // bounds only: the machine is shared and busy

QStringList linesOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

void writeBytes(const QString& path, const std::string& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), qint64(bytes.size()));
}

// What the helper is sent by one exchange with two logger windows that answer only the first
// one's input request: the search, then per window in turn its input, selection, count, and
// records 0 down to -9.
QStringList oneExchange()
{
    using logger::helper::formatSend;
    QStringList commands{QStringLiteral("ENUM")};
    for (std::uint64_t window : {0x1a, 0x2b}) {
        for (std::uint32_t code :
             {logger::inputRequestCode, logger::selectionRequestCode, logger::countRequestCode})
            commands << QString::fromStdString(formatSend({window, code, {}}));
        for (int n = 0; n >= -9; --n)
            commands << QString::fromStdString(
                formatSend({window, logger::recordRequestCode, std::to_string(n)}));
    }
    return commands;
}

class LoggerLinkWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("MARLWICK_WINE", "/bin/sh");
        qputenv("MARLWICK_WINE_HELPER", path("helper.sh").toLocal8Bit());
        qputenv("WINEPREFIX", makePrefix("prefix").toLocal8Bit());
        writeHelper("echo 'MARLWICK-HELPER 1'");
    }
    void TearDown() override
    {
        form2 = nullptr;
        form.reset();
        qunsetenv("MARLWICK_WINE");
        qunsetenv("MARLWICK_WINE_HELPER");
        qunsetenv("WINEPREFIX");
        if (!savedHome.isEmpty())
            qputenv("HOME", savedHome);
    }

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // A folder that Wine would take for a prefix it made.
    QString makePrefix(const char* name)
    {
        const QString prefix = path(name);
        QDir().mkpath(prefix);
        writeBytes(prefix + QStringLiteral("/system.reg"), "");
        return prefix;
    }

    // A stand-in for the real helper, which runs the whole exchange itself: one logger window
    // whose input row comes at once and whose record 12 follows once the file "go" is there,
    // with a progress line now and then meanwhile.
    void writeExchangingHelper()
    {
        const std::string d = dir.path().toStdString();
        auto row = [](const std::u16string& caption, const std::u16string& call) {
            std::string line = "O " + logger::helper::toHex(text::toAnsi(caption)) + ' '
                               + logger::helper::toHex(text::toAnsi(call));
            for (int i = 1; i < 14; ++i)
                line += " -";
            return line;
        };
        const std::string script = "d='" + d + "'\n" + "echo $$ > \"$d/pid\"\n"
                                   + "echo \"${WINEPREFIX-}\" >> \"$d/starts\"\n"
                                   + "echo 'MARLWICK-HELPER 2'\n"
                                     "while IFS= read -r line; do\n"
                                     "  echo \"$line\" >> \"$d/commands\"\n"
                                     "  case \"$line\" in\n"
                                     "    EXCHANGE*) echo 'V 1a "
                                   + logger::helper::toHex("Hamlog Ver5.35")
                                   + " 0'\n"
                                     "      echo '"
                                   + row(u"1-入力", u"JA1IN")
                                   + "'\n"
                                     "      while [ ! -e \"$d/go\" ]; do sleep 0.2; echo P; done\n"
                                     "      echo '"
                                   + row(u"1-12", u"JA1R12")
                                   + "'\n"
                                     "      echo END;;\n"
                                     "    QUIT) exit 0;;\n"
                                     "  esac\n"
                                     "done\n";
        writeBytes(path("helper.sh"), script);
    }
    pid_t helperPid() const
    {
        const QStringList lines = linesOf(path("pid"));
        return lines.isEmpty() ? 0 : pid_t(lines.front().toInt());
    }
    static bool alive(pid_t pid) { return pid > 0 && ::kill(pid, 0) == 0; }
    QStringList rowCaptions() const
    {
        QStringList captions;
        for (int i = 0; i < form2->ListView1->topLevelItemCount(); ++i)
            captions << form2->ListView1->topLevelItem(i)->text(0);
        return captions;
    }

    // The stand-in helper: notes each start (with its WINEPREFIX) and each command; waits for
    // the file "go" when asked to, and then notes in the file "early" whether anything was
    // sent to it before it greets with `greeting`; two logger windows, the first answering its
    // input request with a contact, every other request unanswered.
    void writeHelper(const std::string& greeting, bool waitForGo = false)
    {
        const std::string d = dir.path().toStdString();
        const std::string input = logger::helper::toHex(
            contactAnswer(1, {u"JA1IN", u"2024/05/01", u"12:34J", u"59", u"59", u"7.0245", u"CW",
                              u"1001", u"PM95", u"J", u"Taro", u"Tokyo", u"", u""}));
        std::string script = "d='" + d + "'\n" + "echo \"${WINEPREFIX-}\" >> \"$d/starts\"\n";
        if (waitForGo) {
            script += "while [ ! -e \"$d/go\" ]; do sleep 0.05; done\n"
                      // bash's "read -t 0" looks without taking anything.
                      "if bash -c 'read -t 0'; then echo early >> \"$d/early\"; fi\n";
        }
        script += greeting + "\n"
                  + "while IFS= read -r line; do\n"
                    "  echo \"$line\" >> \"$d/commands\"\n"
                    "  case \"$line\" in\n"
                    "    ENUM) printf 'W 1a 54546877696e -\\nW 2b 54546877696e -\\nEND\\n';;\n"
                    "    'SEND 1a 100073 -') echo 'R 1 "
                  + input
                  + "';;\n"
                    "    QUIT) exit 0;;\n"
                    "    *) echo 'R 0 -';;\n"
                    "  esac\n"
                    "done\n";
        writeBytes(path("helper.sh"), script);
    }

    // The main window and its list as the program starts them.
    void start(bool withSettings = false)
    {
        form = std::make_unique<TForm1>(desktop);
        if (withSettings)
            form->FormCreate();
        form2 = &form->contactPicker().referenceList();
        form->sitePane().setSiteBase(QStringLiteral("http://127.0.0.1:9"));
        form->show();
        form->contactPicker().prepareLoggerLink();
    }

    QStringList starts() const { return linesOf(path("starts")); }
    QStringList commands() const { return linesOf(path("commands")); }
    bool helperStarted(int count) const
    {
        return QTest::qWaitFor([&] { return starts().size() >= count; }, kPatienceMs);
    }
    bool busyCursor() const
    {
        return QApplication::overrideCursor()
               && QApplication::overrideCursor()->shape() == Qt::BusyCursor;
    }
    QString firstCall() const
    {
        const QTreeWidgetItem* item = form2->ListView1->topLevelItem(0);
        return item ? item->text(1) : QString();
    }

    // Whether the window goes on handling events: `widget`, asked to, paints again.
    static bool repaints(QWidget* widget)
    {
        struct PaintWatch : QObject {
            int paints = 0;
            bool eventFilter(QObject*, QEvent* event) override
            {
                paints += event->type() == QEvent::Paint;
                return false;
            }
        } watch;
        widget->installEventFilter(&watch);
        widget->update();
        const bool painted = QTest::qWaitFor([&] { return watch.paints > 0; }, kPatienceMs);
        widget->removeEventFilter(&watch);
        return painted;
    }

    QTemporaryDir dir;
    QByteArray savedHome = qgetenv("HOME");
    TestDesktop desktop;
    std::unique_ptr<TForm1> form;
    TForm2* form2 = nullptr;
};

TEST_F(LoggerLinkWindow, HelperStartsWithTheWindowAndServesEveryPress)
{
    start();
    ASSERT_TRUE(helperStarted(1)) << "the helper should start without a press";
    EXPECT_TRUE(commands().isEmpty());

    for (int press = 1; press <= 3; ++press) {
        SCOPED_TRACE(press);
        QTest::mouseClick(form->entryPanel().Button4, Qt::LeftButton);
        // The first press may still find the helper greeting; the helper it met then answers
        // later presses within the press itself.
        if (press == 1) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return form2->isVisible(); }, kPatienceMs));
        }
        EXPECT_TRUE(form2->isVisible());
        EXPECT_EQ(form2->ListView1->topLevelItemCount(), 1);
        EXPECT_EQ(firstCall(), QStringLiteral("JA1IN"));
        EXPECT_FALSE(busyCursor());
        QStringList expected;
        for (int i = 0; i < press; ++i)
            expected += oneExchange();
        EXPECT_EQ(commands(), expected);
        form2->hide();
    }
    EXPECT_EQ(starts().size(), 1); // one helper for the whole run
}

TEST_F(LoggerLinkWindow, APressWhileTheHelperGetsReadyWaitsWithoutHoldingTheWindow)
{
    struct Case {
        const char* name;
        std::string greeting;
        int rows; // once the wait is over
    } cases[] = {
        {"greets", "echo 'MARLWICK-HELPER 1'", 1},
        {"greets with garbage", "echo 'Welcome to somewhere'", 0},
        {"ends instead", "exit 3", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : {"go", "starts", "commands", "early"})
            QFile::remove(path(name));
        writeHelper(c.greeting, true);
        start();
        ASSERT_TRUE(helperStarted(1));

        form->Button4Click(
            form->entryPanel().Button4); // returns although the helper has not greeted
        EXPECT_TRUE(busyCursor());
        EXPECT_FALSE(form2->isVisible());
        form->Button4Click(
            form->entryPanel().Button4); // a second press while one waits adds nothing
        EXPECT_TRUE(repaints(form->entryPanel().Button1))
            << "the window stopped while a press waits";

        writeBytes(path("go"), "");
        EXPECT_TRUE(QTest::qWaitFor([&] { return form2->isVisible(); }, kPatienceMs));
        // The list shows once the helper has greeted or ended, which it does after its look.
        EXPECT_FALSE(QFileInfo::exists(path("early")))
            << "the helper was sent something before it greeted";
        EXPECT_FALSE(busyCursor());
        EXPECT_EQ(form2->ListView1->topLevelItemCount(), c.rows);
        EXPECT_EQ(commands(), c.rows ? oneExchange() : QStringList());

        // After a helper that failed, the next press tries a new one.
        form2->hide();
        form->Button4Click(form->entryPanel().Button4);
        EXPECT_TRUE(QTest::qWaitFor([&] { return form2->isVisible(); }, kPatienceMs));
        EXPECT_EQ(starts().size(), c.rows ? 1 : 2);
        EXPECT_FALSE(busyCursor());

        form.reset();
    }
}

TEST_F(LoggerLinkWindow, ClosingWhileAPressWaitsLeavesNoBusyCursor)
{
    writeHelper("echo 'MARLWICK-HELPER 1'", true);
    start();
    ASSERT_TRUE(helperStarted(1));
    form->Button4Click(form->entryPanel().Button4);
    EXPECT_TRUE(busyCursor());
    form.reset();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The program itself, started as the operator starts it: its helper comes up without a press,
// and only once the main window is on the screen (the stand-in notes whether the window of its
// parent, the program, was viewable when it started).
TEST_F(LoggerLinkWindow, TheProgramStartsItsHelperOnceItsWindowIsUp)
{
    QTemporaryDir programDir;
    ASSERT_TRUE(programDir.isValid());
    const QString program = programDir.filePath(QStringLiteral("marlwick"));
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("MARLWICK_TEST_EXE"), program));
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString runtime = programDir.filePath(QStringLiteral("run"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    writeHelper(
        "xdotool search --onlyvisible --pid \"$PPID\" >/dev/null && echo shown >> \"$d/window\"\n"
        "echo 'MARLWICK-HELPER 1'");

    QProcess marlwick;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    marlwick.setProcessEnvironment(env);
    marlwick.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    marlwick.start(program, {});
    ASSERT_TRUE(marlwick.waitForStarted(10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return starts().size() >= 1; }, 60000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(path("window")); }, kPatienceMs))
        << "the helper started before the main window was up";
    EXPECT_EQ(starts().size(), 1);
    marlwick.terminate(); // a normal close
    if (!marlwick.waitForFinished(20000)) {
        marlwick.kill();
        marlwick.waitForFinished();
    }
    // Nothing asked of the logger without a press; at the close the helper is told to end.
    EXPECT_EQ(commands(), QStringList{QStringLiteral("QUIT")});
}

// The exchange runs while the window goes on: it paints and takes keys, the cursor is busy
// until the rows are in, and a second press meanwhile adds nothing. The rows then come in
// their order and the list has the keyboard.
TEST_F(LoggerLinkWindow, TheWindowGoesOnDuringAnExchange)
{
    writeExchangingHelper();
    start();
    ASSERT_TRUE(helperStarted(1));
    QTest::mouseClick(form->entryPanel().Button4,
                      Qt::LeftButton); // returns although no row has come
    EXPECT_TRUE(busyCursor());
    ASSERT_TRUE(QTest::qWaitFor([&] { return commands().size() == 1; }, kPatienceMs));
    EXPECT_TRUE(commands().front().startsWith(QStringLiteral("EXCHANGE ")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return form2->isVisible(); }, kPatienceMs));

    // Painting while the logger takes its time.
    EXPECT_TRUE(repaints(form->entryPanel().Button1));
    form->Button4Click(
        form->entryPanel().Button4); // adds nothing (counted after the next press below)
    EXPECT_TRUE(busyCursor());

    writeBytes(path("go"), "");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !busyCursor(); }, kPatienceMs));
    EXPECT_EQ(rowCaptions(), (QStringList{QStringLiteral("1-入力"), QStringLiteral("1-12")}));
    EXPECT_EQ(firstCall(), QStringLiteral("JA1IN"));
    EXPECT_EQ(form2->selectedRow(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == form2->ListView1; },
                                kPatienceMs));

    // The helper serves the next press too.
    form2->hide();
    form->Button4Click(form->entryPanel().Button4);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !busyCursor(); }, kPatienceMs));
    EXPECT_EQ(commands().size(), 2);
    EXPECT_EQ(rowCaptions().size(), 2);
    EXPECT_EQ(starts().size(), 1);
}

TEST_F(LoggerLinkWindow, ClosingTheWindowDuringAnExchangeEndsIt)
{
    writeExchangingHelper();
    start();
    ASSERT_TRUE(helperStarted(1));
    form->Button4Click(form->entryPanel().Button4);
    ASSERT_TRUE(QTest::qWaitFor([&] { return commands().size() == 1; }, kPatienceMs));
    const pid_t helper = helperPid();
    ASSERT_TRUE(alive(helper));

    form->close();
    form.reset();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !alive(helper); }, kPatienceMs));
}

// The settings file is the test binary's "<name>.ini"; the key is read, never written.
TEST_F(LoggerLinkWindow, WinePrefixFromTheEnvironmentElseTheSettingsFile)
{
    const std::filesystem::path ini = app::settingsPathFor(
        std::filesystem::path(QCoreApplication::applicationFilePath().toStdString()));
    const std::string link = text::toAnsi(u"[リンク]");
    const QString keyPrefix = makePrefix("hamlog prefix");
    const QString environmentPrefix = makePrefix("env-prefix");
    QDir().mkpath(path("home"));
    const QString homePrefix = makePrefix("home/.wine");
    qputenv("HOME", path("home").toLocal8Bit());
    struct Case {
        const char* name;
        std::optional<QString> environment;
        std::optional<std::string> key;
        QString used;
    } cases[] = {
        {"key only", std::nullopt, keyPrefix.toStdString(), keyPrefix},
        {"environment wins", environmentPrefix, keyPrefix.toStdString(), environmentPrefix},
        {"empty environment", QString(), keyPrefix.toStdString(), keyPrefix},
        {"neither", std::nullopt, std::nullopt, homePrefix},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path("starts"));
        std::string file = link + "\r\nSite=http://127.0.0.1:9\r\n";
        if (c.key)
            file += "WinePrefix=" + *c.key + "\r\n";
        writeBytes(QString::fromStdString(ini.string()), file);
        if (c.environment)
            qputenv("WINEPREFIX", c.environment->toLocal8Bit());
        else
            qunsetenv("WINEPREFIX");

        start(true);
        ASSERT_TRUE(helperStarted(1));
        EXPECT_EQ(starts(), QStringList{c.used});

        form->close(); // saves the settings
        form.reset();
        QFile saved(QString::fromStdString(ini.string()));
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        EXPECT_EQ(bytes.count("WinePrefix="), c.key ? 1 : 0);
        if (c.key) {
            EXPECT_TRUE(bytes.contains(QByteArray::fromStdString("WinePrefix=" + *c.key + "\r\n")));
        }
    }
    std::filesystem::remove(ini);
}

// Without a prefix there is no Hamlog: the list shows at once, without rows, and no helper
// starts, at start or at the press.
TEST_F(LoggerLinkWindow, WithoutAPrefixThePressShowsTheListAtOnce)
{
    qputenv("WINEPREFIX", path("no-prefix").toLocal8Bit());
    start();
    form->Button4Click(form->entryPanel().Button4);
    EXPECT_TRUE(form2->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !busyCursor(); }, kPatienceMs));
    EXPECT_EQ(form2->ListView1->topLevelItemCount(), 0);
    EXPECT_TRUE(starts().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path("no-prefix")));
}

// The program as a new operator starts it: a fresh home, Wine installed, no Wine prefix. It
// starts no Wine, at start or at a press of the Hamlog button (a stand-in "wine" first on the
// path notes every call and runs the real one), and leaves no ~/.wine behind.
TEST_F(LoggerLinkWindow, AFreshHomeStartsNoWine)
{
    const QString realWine = QStandardPaths::findExecutable(QStringLiteral("wine"));
    if (realWine.isEmpty() && qEnvironmentVariableIsSet("MARLWICK_REQUIRE_WINE"))
        FAIL() << "wine is missing";
    if (realWine.isEmpty())
        GTEST_SKIP() << "needs wine";
    const QString home = path("fresh-home");
    const QString bin = path("bin");
    const QString runtime = path("run");
    for (const QString& folder : {home, bin, runtime})
        QDir().mkpath(folder);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString calls = path("wine-calls");
    writeBytes(bin + QStringLiteral("/wine"), "#!/bin/sh\necho \"$*\" >> '" + calls.toStdString()
                                                  + "'\nexec '" + realWine.toStdString()
                                                  + "' \"$@\"\n");
    QFile::setPermissions(bin + QStringLiteral("/wine"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString program = path("marlwick");
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("MARLWICK_TEST_EXE"), program));
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcess marlwick;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name :
         {"WINEPREFIX", "MARLWICK_WINE", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("MARLWICK_WINE_HELPER"),
               path("helper.sh")); // there: only the prefix is missing
    marlwick.setProcessEnvironment(env);
    marlwick.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    marlwick.start(program, {});
    ASSERT_TRUE(marlwick.waitForStarted(10000));
    auto windows = [&] {
        QProcess search;
        search.start(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                      QStringLiteral("--pid"), QString::number(marlwick.processId())});
        if (!search.waitForFinished(5000))
            return QStringList();
        return QString::fromUtf8(search.readAllStandardOutput())
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !windows().isEmpty(); }, 60000));
    // The helper would start after the window's first picture, or else at the Hamlog button's
    // press, which shows the list once it is past that.
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QStringLiteral("--window"), windows().front(),
                       QStringLiteral("775"), QStringLiteral("37"), QStringLiteral("click"),
                       QStringLiteral("1")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return windows().size() >= 2; }, kPatienceMs))
        << "the list did not come up";
    marlwick.terminate(); // a normal close
    if (!marlwick.waitForFinished(20000)) {
        marlwick.kill();
        marlwick.waitForFinished();
    }
    EXPECT_FALSE(QFile::exists(calls)) << "Wine was started";
    EXPECT_FALSE(QFileInfo::exists(home + QStringLiteral("/.wine")));
}

} // namespace
