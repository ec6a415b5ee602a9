// The real digital-mode program as the peer of both other contact sources: WSJT-X runs on this
// desktop with a home of its own, its UDP server pointed at Marlwick's port; a contact logged
// in it (DX Call and DX Grid typed, "Log QSO", the log dialog's OK, all with xdotool) reaches
// Marlwick as a datagram and through the ADIF log WSJT-X writes, and each row, picked with
// Enter in the reference list, opens the demo site's submit page prefilled with its call, kHz
// and mode. The datagram's row holds the dial frequency of WSJT-X's status messages; the log's
// row, the Tx frequency the log holds.
#include "app/SettingsPath.h"
#include "app/TForm1.h"
#include "entry/EntryPanel.h"
#include "logger/ContactPicker.h"
#include "logger/ContactSources.h"
#include "logger/TForm2.h"
#include "site/CppWebBrowser.h"
#include "site/SitePane.h"
#include "tests/browser/Awaited.h"
#include "tests/browser/DemoSite.h"
#include "tests/ui/SuiteSettings.h"
#include "tests/ui/TestDesktop.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUdpSocket>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QtEndian>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>

#include <unistd.h>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}

namespace {

namespace fs = std::filesystem;

constexpr int kPatienceMs = 60000; // a bound only: WSJT-X starts slowly on a busy machine
constexpr const char* kPassword = "pa55word";

// Where WSJT-X 2.6 lays out its main window on this desktop: the DX Call and DX Grid fields,
// relative to the window.
constexpr int kDxCallX = 175, kDxCallY = 506;
constexpr int kDxGridX = 261, kDxGridY = 506;

// Runs xdotool; its output, or nothing when it failed.
std::optional<QString> xdotool(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    if (!p.waitForFinished(15000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished(1000);
        return std::nullopt;
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Passes WSJT-X's datagrams on to Marlwick's port and notes the first status that carries a
// dial frequency: only then has WSJT-X laid out its main window for good (until then its
// frequency display is blank and the fields below it stand higher).
class StatusRelay : public QObject {
public:
    explicit StatusRelay(quint16 target) : target_(target)
    {
        socket_.bind(QHostAddress::LocalHost, 0);
        connect(&socket_, &QUdpSocket::readyRead, this, [this] {
            while (socket_.hasPendingDatagrams()) {
                QByteArray datagram(int(socket_.pendingDatagramSize()), '\0');
                socket_.readDatagram(datagram.data(), datagram.size());
                dialKnown = dialKnown || carriesDial(datagram);
                socket_.writeDatagram(datagram, QHostAddress::LocalHost, target_);
            }
        });
    }
    quint16 port() const { return socket_.localPort(); }
    bool dialKnown = false;

private:
    // A status message (type 1): magic, schema, type, the client's id, then the dial in Hz.
    static bool carriesDial(const QByteArray& d)
    {
        const auto u32 = [&](int at) { return qFromBigEndian<quint32>(d.constData() + at); };
        if (d.size() < 16 || u32(0) != 0xADBCCBDAu || u32(8) != 1)
            return false;
        const quint32 idLength = u32(12);
        const qint64 dialAt = 16 + (idLength == 0xFFFFFFFFu ? 0 : qint64(idLength));
        return d.size() >= dialAt + 8 && qFromBigEndian<quint64>(d.constData() + dialAt) != 0;
    }

    QUdpSocket socket_;
    quint16 target_;
};

// The first visible window whose name matches `pattern`, waiting for it.
QString waitForWindow(const QString& pattern)
{
    QString found;
    (void)QTest::qWaitFor(
        [&] {
            const auto out = xdotool({"search", "--onlyvisible", "--name", pattern});
            if (out && !out->isEmpty())
                found = out->split(QLatin1Char('\n')).first();
            return !found.isEmpty();
        },
        kPatienceMs);
    return found;
}

quint16 freePort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

bool have(const char* program)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty();
}

// WSJT-X in a session of its own, so that it and its decoder go together at the end.
class Wsjtx {
public:
    Wsjtx(const QString& home, quint16 port) : home_(home)
    {
        QDir().mkpath(home + QStringLiteral("/.config"));
        QFile ini(home + QStringLiteral("/.config/WSJT-X.ini"));
        if (ini.open(QIODevice::WriteOnly))
            ini.write(QStringLiteral("[Configuration]\nMyCall=JA1XYZ\nMyGrid=PM96\n"
                                     "UDPServer=127.0.0.1\nUDPServerPort=%1\n")
                          .arg(port)
                          .toUtf8());
        ini.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        env.remove(QStringLiteral("XDG_DATA_HOME"));
        // Its lock file and shared-memory keys go to the temporary folder: one of its own, so a
        // run that ended badly never leaves the next one facing "another instance" dialogs.
        QDir(home).mkpath(QStringLiteral("tmp"));
        env.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
        process_.setProcessEnvironment(env);
        process_.setWorkingDirectory(home);
        // Into files of its home: its decoder may outlive a crashed test and must not hold the
        // test runner's pipes open.
        process_.setStandardOutputFile(home + QStringLiteral("/wsjtx.out"));
        process_.setStandardErrorFile(home + QStringLiteral("/wsjtx.err"));
        process_.setChildProcessModifier([] { ::setsid(); });
        process_.start(QStringLiteral("wsjtx"), {});
    }
    ~Wsjtx()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        // Closed as the operator closes it, so it stops its decoder and frees its shared memory.
        if (!window.isEmpty() && xdotool({"windowactivate", "--sync", window}))
            xdotool({"key", "--clearmodifiers", "alt+F4"});
        if (!process_.waitForFinished(15000)) {
            // Its own session's group; never group 0, which is the test runner's.
            if (const pid_t running = pid_t(process_.processId()); running > 0)
                ::kill(-running, SIGKILL);
            process_.waitForFinished(5000);
        }
    }
    bool started() { return process_.waitForStarted(10000); }
    QString adifLog() const { return home_ + QStringLiteral("/.local/share/WSJT-X/wsjtx_log.adi"); }

    QString window;

private:
    QString home_;
    QProcess process_;
};

} // namespace

class WsjtxPeer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { site = new DemoSite(QString::fromLatin1(kPassword)); }
    static void TearDownTestSuite()
    {
        delete site;
        site = nullptr;
    }
    void SetUp() override
    {
        const bool ci = qEnvironmentVariableIsSet("CI");
        for (const char* tool : {"wsjtx", "xdotool"}) {
            if (!have(tool)) {
                if (ci)
                    FAIL() << tool << " is not installed (scripts/test installs it)";
                GTEST_SKIP() << tool << " is not installed";
            }
        }
        ASSERT_TRUE(home.isValid());
        ASSERT_FALSE(site->base().isEmpty()) << "the demo site did not start";
        port = freePort();
        ASSERT_NE(port, 0);
        // The program's settings file names both sources, as an operator writes them.
        std::ofstream(iniPath(), std::ios::binary)
            << "[WSJT-X]\r\nUDP=127.0.0.1:" << port << "\r\n[ADIF]\r\nFile="
            << (home.path() + QStringLiteral("/.local/share/WSJT-X/wsjtx_log.adi")).toStdString()
            << "\r\n";
        form = std::make_unique<TForm1>(desktop);
        form->FormCreate();
        form2 = &form->contactPicker().referenceList();
        form->sitePane().setSiteBase(site->base());
        form->entryPanel().edt_Password->setText(QString::fromLatin1(kPassword));
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_TRUE(form->contactPicker().contactSources().listening());
    }
    void TearDown() override
    {
        form2 = nullptr;
        form.reset();
        std::error_code ec;
        fs::remove(iniPath(), ec);
    }
    static fs::path iniPath() { return suiteSettingsPath(); }

    QWebEnginePage* page() const
    {
        return form->sitePane().CppWebBrowser1->view()
                   ? form->sitePane().CppWebBrowser1->view()->page()
                   : nullptr;
    }
    QVariant js(const QString& script) { return pageAnswer(page(), script); }
    QString pageValue(const QString& name)
    {
        return js(QStringLiteral("(function(){var e=document.querySelector('[name=%1]');"
                                 "return e ? (e.tagName=='SELECT' ? "
                                 "e.options[e.selectedIndex].text : e.value) : '';})()")
                      .arg(name))
            .toString();
    }

    // Brings Marlwick to the front, presses the Hamlog button, waits for `rows` rows (the log's
    // come once the file has been read, off the window's thread) and picks `row` with Enter.
    void pick(int row, int rows)
    {
        form->activateWindow();
        if (!QTest::qWaitForWindowActive(form.get(), 5000))
            xdotool({"windowactivate", "--sync", QString::number(form->winId())});
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), kPatienceMs));
        QTest::mouseClick(form->entryPanel().Button4, Qt::LeftButton);
        ASSERT_TRUE(form2->isVisible());
        ASSERT_TRUE(QTest::qWaitFor([&] { return form2->ListView1->topLevelItemCount() >= rows; },
                                    kPatienceMs));
        ASSERT_TRUE(QTest::qWaitForWindowActive(form2, kPatienceMs));
        form2->ListView1->setCurrentItem(form2->ListView1->topLevelItem(row));
        QTest::keyClick(form2->ListView1, Qt::Key_Return);
    }

    static DemoSite* site;
    QTemporaryDir home;
    quint16 port = 0;
    TestDesktop desktop;
    std::unique_ptr<TForm1> form;
    TForm2* form2 = nullptr;
};

inline DemoSite* WsjtxPeer::site = nullptr;

TEST_F(WsjtxPeer, AContactLoggedInWsjtxIsPickedAndPosted)
{
    StatusRelay relay(port);
    ASSERT_NE(relay.port(), 0);
    Wsjtx wsjtx(home.path(), relay.port());
    ASSERT_TRUE(wsjtx.started()) << "wsjtx did not start";
    wsjtx.window = waitForWindow(QStringLiteral("^WSJT-X +v[0-9.]+ +by K1JT"));
    ASSERT_FALSE(wsjtx.window.isEmpty()) << "no WSJT-X main window";
    ASSERT_TRUE(QTest::qWaitFor([&] { return relay.dialKnown; }, kPatienceMs))
        << "WSJT-X sent no status with its dial frequency";

    // Types the contact into WSJT-X as its operator does, and logs it.
    ASSERT_TRUE(xdotool({"windowactivate", "--sync", wsjtx.window}));
    for (const auto& [x, y, text] :
         {std::tuple{kDxCallX, kDxCallY, "JA1ABC"}, {kDxGridX, kDxGridY, "PM95"}}) {
        ASSERT_TRUE(xdotool({"mousemove", "--window", wsjtx.window, QString::number(x),
                             QString::number(y), "click", "1"}));
        ASSERT_TRUE(xdotool({"type", "--delay", "40", QString::fromLatin1(text)}));
    }
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "alt+q"})); // "Log &QSO"
    const QString dialog = waitForWindow(QStringLiteral("Log QSO$"));
    // Screen positions fit WSJT-X 2.6 with this desktop's fonts; another layout shows as a
    // skip, never as a pass.
    if (dialog.isEmpty())
        GTEST_SKIP() << "WSJT-X's Log QSO dialog did not open from its window";
    ASSERT_TRUE(xdotool({"windowactivate", "--sync", dialog}));
    ASSERT_TRUE(xdotool({"key", "--clearmodifiers", "Return"})); // its OK

    // The datagram, and the record in the log WSJT-X writes.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !form->contactPicker().contactSources().udpContacts().empty(); }, kPatienceMs))
        << "no QSO logged message from WSJT-X";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QFile log(wsjtx.adifLog());
            return log.open(QIODevice::ReadOnly) && log.readAll().toLower().contains("<eor>");
        },
        kPatienceMs))
        << "no record in " << wsjtx.adifLog().toStdString();

    // WSJT-X logs the contact twice, as a datagram and in its log: the list shows it once, and
    // the ADIF source gets a contact of its own, typed into the log as another logger would.
    {
        QFile log(wsjtx.adifLog());
        ASSERT_TRUE(log.open(QIODevice::Append));
        log.write("<call:6>JA2DEF <qso_date:8>20240501 <time_on:6>030430 <freq:9>7.075500 "
                  "<mode:3>FT8 <eor>\n");
    }

    struct Case {
        const char* name;
        int row;
        QString caption, call, khz;
    } cases[] = {
        // The dial, 14.074 MHz, rather than the Tx frequency 1500 Hz above it.
        {"datagram", 0, "W-1", "JA1ABC", "14074.0"},
        {"ADIF log", 1, "A-1", "JA2DEF", "7075.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (page()) // the page of the row before, emptied, so this row's page shows itself
            js(QStringLiteral("document.querySelector('[name=txt_CallSignTo]').value=''"));
        pick(c.row, 2);
        ASSERT_EQ(form2->ListView1->topLevelItemCount(), 2);
        EXPECT_EQ(form2->ListView1->topLevelItem(c.row)->text(0), c.caption);
        EXPECT_EQ(form->entryPanel().combo_CALL->currentText(), c.call);
        EXPECT_EQ(form->entryPanel().combo_Freq->currentText(), c.khz);
        EXPECT_EQ(form->entryPanel().combo_MODE->currentText(), QStringLiteral("FT8"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return page() && pageValue(QStringLiteral("txt_CallSignTo")) == c.call; },
            kPatienceMs))
            << "the submit page was not prefilled";
        EXPECT_EQ(pageValue(QStringLiteral("txt_Freq")), c.khz);
        EXPECT_EQ(pageValue(QStringLiteral("ddl_Mode")), QStringLiteral("FT8"));
    }
}
