// Program entry: one instance per program file, the two windows, the message loop.
#include "app/Fonts.h"
#include "app/InstanceGuard.h"
#include "app/MarlwickApplication.h"
#include "app/ProgramFiles.h"
#include "app/SettingsPath.h"
#include "app/SystemDesktop.h"
#include "app/TForm1.h"
#include "logger/ContactPicker.h"
#include "site/BrowserProfile.h"

#include <QSocketNotifier>

#include <cstdio>
#include <exception>
#include <memory>

#ifndef Q_OS_WIN
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onTerminate(int)
{
    const char byte = 1;
    [[maybe_unused]] auto n = ::write(signalPipe[1], &byte, 1);
}

// Ending the session (SIGTERM, SIGHUP) or Ctrl+C closes the window the normal way, so the
// settings and what the operator typed are saved.
void closeOnTermination(QObject* context)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [] {
        char byte;
        [[maybe_unused]] auto n = ::read(signalPipe[0], &byte, 1);
        QApplication::closeAllWindows();
        QApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(sig, &action, nullptr);
}

} // namespace
#endif

#ifndef Q_OS_WIN
// Chromium ends the whole process at the first page when root runs it with its sandbox on,
// and what the operator typed would be lost with it. Switching the sandbox off for root on
// our own would let any page that breaks the engine act as root: the operator decides that.
static bool refusedAsRoot()
{
    if (::geteuid() != 0 || MarlwickApplication::browserSandboxOff())
        return false;
    const QString message =
        QStringLiteral("Marlwick は root では起動できません。root "
                       "のままブラウザーのサンドボックスなしで Web ページを開くのは危険なため、"
                       "通常のユーザーで起動してください（どうしても root で動かすときは、環境変数 "
                       "QTWEBENGINE_DISABLE_SANDBOX=1 を"
                       "付けて起動します）。設定は何も変更していません。");
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    MarlwickApplication::showError(message);
    return true;
}
#endif

int main(int argc, char** argv)
{
    // The browser engine shares OpenGL contexts with the widgets; set before the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    MarlwickApplication::quietBrowserEngine();
    MarlwickApplication application(argc, argv);
#ifdef MARLWICK_PACKAGED
    app::setPackagedProgram(true);
#endif

#ifndef Q_OS_WIN
    // Before any file is touched: the settings stay as they are.
    if (refusedAsRoot())
        return 0;
#endif

    // A second start of the same program file raises the first and ends at once, before
    // any window or file is touched.
    InstanceGuard guard(QCoreApplication::applicationFilePath());
    if (!guard.acquire())
        return 1;

    try {
        installFontSubstitutions();
        // Outlives the window and its pages, so the profile reaches the disk whole.
        site::BrowserProfileScope browserProfile(
            app::programBrowserProfileFolder(), [](const std::filesystem::path& folder) {
                return app::makePrivateFolder(folder) == app::FolderCheck::Private;
            });
        SystemDesktop desktop;
        TForm1 form1(desktop);
        guard.setWindow(&form1);
        form1.FormCreate();
        form1.show();
        form1.contactPicker().prepareLoggerLink();
#ifndef Q_OS_WIN
        closeOnTermination(&form1);
#endif
        application.exec();
    } catch (const std::exception& e) {
        MarlwickApplication::showError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        MarlwickApplication::showError(QString());
    }
    return 0;
}
