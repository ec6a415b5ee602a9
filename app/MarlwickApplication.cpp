#include "app/MarlwickApplication.h"

#include <QByteArrayList>
#include <QLoggingCategory>
#include <QMessageBox>

#include <exception>

MarlwickApplication::MarlwickApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // No display name: the window system would append it to every caption, and the captions
    // are exact texts.
    setApplicationName(QStringLiteral("Marlwick"));
}

bool MarlwickApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        showError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        showError(QString());
    }
    return false;
}

void MarlwickApplication::showError(const QString& message)
{
    QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Marlwick"), message);
}

namespace {

constexpr char kFlags[] = "QTWEBENGINE_CHROMIUM_FLAGS";
constexpr char kNoSandbox[] = "QTWEBENGINE_DISABLE_SANDBOX";

} // namespace

void MarlwickApplication::quietBrowserEngine()
{
    // Chromium's own log: fatal errors only.
    QByteArray flags = "--log-level=3";
    // The engine confirms a sandbox switched off by its variable on every start; the same
    // switch given as a flag is taken silently.
    if (qEnvironmentVariableIsSet(kNoSandbox)) {
        flags += " --no-sandbox";
        qunsetenv(kNoSandbox);
    }
    const QByteArray given = qgetenv(kFlags).trimmed();
    if (!given.isEmpty())
        flags += ' ' + given;
    qputenv(kFlags, flags);
    // The engine's set-up report and the pages' console messages.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webengine*.info=false\n"
                                                    "qt.webengine*.debug=false\n"
                                                    "js=false"));
}

bool MarlwickApplication::browserSandboxOff()
{
    if (qEnvironmentVariableIsSet(kNoSandbox))
        return true;
    const QByteArrayList flags = qgetenv(kFlags).simplified().split(' ');
    return flags.contains("--no-sandbox");
}
