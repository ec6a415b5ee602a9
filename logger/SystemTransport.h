#pragma once
// The logger transport of the system the program runs on, for the main window. On Linux the
// helper under Wine (WineTransport). On Windows the Win32 transport over the main window's
// handle: requests name that window, and what reaches it as WM_COPYDATA (from any sender, at
// any time) is handed here by the window's nativeEvent and lands in the reply receiver.
// The window's side is the same few lines on both systems; only the platform file differs.

#include <QObject>
#include <QString>

#include <memory>

class QWidget;

namespace logger {

class LoggerTransport;

class SystemTransport : public QObject {
public:
    // `mainWindow`: the window whose handle the Windows requests carry.
    SystemTransport(QWidget& mainWindow, QObject* parent);
    ~SystemTransport() override;

    // A new transport. `winePrefix`: the Wine prefix when the environment names none (Linux).
    std::unique_ptr<LoggerTransport> make(const QString& winePrefix);

    // One native message of the main window: true when it was the logger's copy-data message,
    // taken with `*result` set; false for every other message, and always on Linux.
    bool takeNativeMessage(void* message, qintptr* result);

private:
    struct Platform;
    QWidget& mainWindow_;
    std::unique_ptr<Platform> platform_;
};

} // namespace logger
