// The status line of the links beyond Hamlog: there only while the settings name the radio,
// the digital-mode programs or an ADIF log, and it says what went wrong with each.
#include "app/SettingsPath.h"
#include "app/TForm1.h"
#include "logger/ContactPicker.h"
#include "logger/ContactSources.h"
#include "tests/logger/Rigctld.h"
#include "tests/ui/SuiteSettings.h"
#include "tests/ui/TestDesktop.h"

#include <QCoreApplication>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace {

// Each case writes a settings file beside the test program, builds the window on a TestDesktop,
// runs FormCreate and shows it, then checks the status line. Most checks poll, because the links
// report their state some time after the window opens. A case fails only if the expected words
// have not appeared within this many milliseconds.
constexpr int kPatienceMs = 20000;

class StatusLine : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The window goes first, then its settings file, so no case starts with the settings of
        // the one before.
        form.reset();
        std::error_code ec;
        fs::remove(iniPath(), ec);
    }
    static fs::path iniPath() { return suiteSettingsPath(); }
    void start(const std::string& ini)
    {
        // The file is written before the window exists, in binary mode so the CRLF line ends reach
        // it unchanged.
        std::ofstream(iniPath(), std::ios::binary) << ini;
        form = std::make_unique<TForm1>(desktop);
        form->FormCreate();
        form->show();
    }
    bool says(const QString& text)
    {
        // This polls until the text appears and returns false once the patience runs out.
        return QTest::qWaitFor([&] { return form->statusLineText().contains(text); }, kPatienceMs);
    }

    QTemporaryDir dir;
    TestDesktop desktop;
    std::unique_ptr<TForm1> form;
};

TEST_F(StatusLine, NoneWithoutTheLinksKeys)
{
    start("[Main]\r\nCall=JA1ABC\r\n[リンク]\r\nSite=http://127.0.0.1:9\r\n");
    EXPECT_EQ(form->findChild<QStatusBar*>(), nullptr);
    EXPECT_EQ(form->statusLineText(), QString());
}

TEST_F(StatusLine, SaysTheUdpPortIsTakenByAnotherProgram)
{
    QUdpSocket other; // another program that does not share its port
    // Port 0 lets the system pick a free port; the socket stays bound, so the window cannot take
    // that port.
    ASSERT_TRUE(other.bind(QHostAddress::LocalHost, 0));
    const quint16 port = other.localPort();
    start("[WSJT-X]\r\nUDP=127.0.0.1:" + std::to_string(port) + "\r\n");
    EXPECT_TRUE(says(QStringLiteral("WSJT-X: %1 は他のプログラムが使用中").arg(port)))
        << form->statusLineText().toStdString();
    EXPECT_TRUE(form->statusBar()->isVisible());
}

TEST_F(StatusLine, SaysTheAdifFileIsMissing)
{
    const QString path = dir.filePath(QStringLiteral("wsjtx_log.adi"));
    start("[ADIF]\r\nFile=" + path.toStdString() + "\r\n");
    EXPECT_TRUE(says(QStringLiteral("ADIF: ファイルがありません (%1)").arg(path)))
        << form->statusLineText().toStdString();
}

TEST_F(StatusLine, SaysTheRadioDoesNotAnswerAndThenWhatItIsOn)
{
    // Nothing listens on this port yet, so the radio does not answer at first.
    const quint16 port = tests::freeTcpPort();
    start("[Rig]\r\nPort=127.0.0.1:" + std::to_string(port) + "\r\nPoll=200\r\n");
    EXPECT_TRUE(says(QStringLiteral("無線機: 応答なし (127.0.0.1:%1)").arg(port)))
        << form->statusLineText().toStdString();

    // The radio comes: the line says its frequency and mode.
    tests::Rigctld rigctld(port);
    ASSERT_TRUE(rigctld.start());
    // The frequency is given in hertz: 7041500 Hz divided by 1000 shows as 7041.5 kHz.
    ASSERT_TRUE(rigctld.set({"F", "7041500", "M", "CW", "500"}));
    EXPECT_TRUE(says(QStringLiteral("無線機: 7041.5 kHz CW")))
        << form->statusLineText().toStdString();
}

} // namespace
