// The application shell: one instance per program file, and the main window as it opens.
#include "app/InstanceGuard.h"
#include "app/SystemDesktop.h"
#include "tests/ui/FormFixture.h"
#include "tests/ui/MessageBoxAnswer.h"

#include "site/CppWebBrowser.h"

#include <QFile>
#include <QFrame>
#include <QLocalSocket>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>

TEST(InstanceGuard, SecondGuardOfTheSamePathRaisesTheFirstWindow)
{
    QWidget first;
    QWidget other;
    first.show();
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));

    InstanceGuard a(QStringLiteral("/opt/tools/marlwick"));
    a.setWindow(&first);
    ASSERT_TRUE(a.acquire());
    InstanceGuard elsewhere(QStringLiteral("/opt/other/marlwick"));
    EXPECT_TRUE(elsewhere.acquire()); // another copy runs beside it

    InstanceGuard b(QStringLiteral("/opt/tools/marlwick"));
    EXPECT_FALSE(b.acquire());
    EXPECT_TRUE(QTest::qWaitForWindowActive(&first));
}

namespace {

// A copy of the program in its own folder, so the test touches no settings of the build.
struct ProgramCopy {
    QTemporaryDir dir;
    QString program;
    QString runtime;
    ProgramCopy()
    {
        program = dir.filePath(QStringLiteral("marlwick"));
        QFile::copy(qEnvironmentVariable("MARLWICK_TEST_EXE"), program);
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        runtime = dir.filePath(QStringLiteral("run"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void start(QProcess& p) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        p.setProcessEnvironment(env);
        p.start(program, {});
    }
    // An instance that holds the guard answers on its socket; a killed one's socket refuses.
    bool answering() const
    {
        const QStringList sockets =
            QDir(runtime).entryList({QStringLiteral("*.sock")}, QDir::System);
        if (sockets.isEmpty())
            return false;
        QLocalSocket probe;
        probe.connectToServer(QDir(runtime).filePath(sockets.first()));
        return probe.waitForConnected(1000);
    }
};

// Whether the process catches SIGTERM yet: the program sets that handler last, just before
// its event loop runs, so a terminate from then on closes it the normal way.
bool catchesTermination(const QProcess& p)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(p.processId()));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    }
    return false;
}

} // namespace

TEST(InstanceGuard, RealStartsOfOneProgramFile)
{
    ProgramCopy copy;
    ASSERT_TRUE(QFile::exists(copy.program));
    QProcess first;
    copy.start(first);
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return copy.answering(); }, 20000));

    QProcess second;
    copy.start(second);
    ASSERT_TRUE(second.waitForFinished(10000));
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_FALSE(QFile::exists(copy.dir.filePath(QStringLiteral("marlwick.ini"))));

    // A killed instance leaves no guard behind. (A signal to id 0 would go to this whole
    // process group: the first must still run.)
    ASSERT_GT(first.processId(), 0);
    ::kill(pid_t(first.processId()), SIGKILL);
    first.waitForFinished(5000);
    QProcess third;
    copy.start(third);
    ASSERT_TRUE(third.waitForStarted(10000));
    // Answering means it took the guard; a second instance would have quit instead.
    EXPECT_TRUE(QTest::qWaitFor([&] { return copy.answering(); }, 20000));
    EXPECT_EQ(third.state(), QProcess::Running);
    ASSERT_TRUE(QTest::qWaitFor([&] { return catchesTermination(third); }, 20000));
    third.terminate(); // a normal close: settings saved, exit code 0
    ASSERT_TRUE(third.waitForFinished(10000));
    EXPECT_EQ(third.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(copy.dir.filePath(QStringLiteral("marlwick.ini"))));
}

using MainWindow = FormFixture;

TEST_F(MainWindow, CaptionAndFirstPlace)
{
    form->FormCreate();
    const QString caption = form->windowTitle();
    EXPECT_TRUE(
        caption.startsWith(QStringLiteral("Marlwick v1.25") + QString(65, QLatin1Char(' '))));
    EXPECT_GT(caption.size(), 14 + 65);
    EXPECT_EQ(form->size(), QSize(817, 749));
    EXPECT_EQ(form->frameGeometry().topLeft(), QPoint(25, 25));
    EXPECT_EQ(form->entryPanel().Panel1->height(), 75);
    EXPECT_FALSE(form->sitePane().Panel2->isVisible());
    EXPECT_FALSE(form->entryPanel().Button5->isEnabled());
    EXPECT_FALSE(form->entryPanel().Button6->isEnabled());
    EXPECT_EQ(form->entryPanel().combo_Comments->geometry(), QRect(513, 5, 298, 20));
    // The browser pane fills the rest and follows the window.
    form->resize(900, 800);
    QApplication::processEvents();
    EXPECT_EQ(form->sitePane().CppWebBrowser1->height(), 800 - 75);
}

TEST_F(MainWindow, CwAdviceIsAModalQuestionBoxAt200By200)
{
    form->move(40, 60);
    QApplication::processEvents();
    QString title, body;
    QPoint offset;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    const MessageBoxAnswer answer([&](QMessageBox* box) {
        title = box->windowTitle();
        body = box->text();
        icon = box->icon();
        buttons = int(box->buttons().size());
        offset = box->frameGeometry().topLeft() - form->frameGeometry().topLeft();
    });
    SystemDesktop().showAdvice(form.get(), QStringLiteral("advice\n\n"));
    EXPECT_TRUE(answer.answered());
    EXPECT_EQ(title, QStringLiteral("確認"));
    EXPECT_EQ(body, QStringLiteral("advice\n\n"));
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_EQ(buttons, 1);
    EXPECT_EQ(offset, QPoint(200, 200));
}
