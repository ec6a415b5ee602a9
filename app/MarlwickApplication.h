#pragma once

#include <QApplication>

// The application object: an error thrown out of an event handler is shown in the standard
// error box and the program runs on, instead of ending the process.
class MarlwickApplication : public QApplication {
public:
    MarlwickApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // The standard error box with `message`.
    static void showError(const QString& message);

    // Keeps the browser engine's own chatter (its set-up report, the pages' console, the
    // browser's log) off the standard error output, where only the program's own messages
    // belong. The environment's logging rules and Chromium flags, given after these, still win
    // (for debugging). Call before the application object.
    static void quietBrowserEngine();

    // Whether the engine runs its pages without its sandbox (QTWEBENGINE_DISABLE_SANDBOX, or
    // --no-sandbox among the Chromium flags).
    static bool browserSandboxOff();
};
