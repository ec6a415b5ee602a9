/*
 * Windows build of SystemTransport, where the main Qt window itself takes the replies. make gives
 * a Win32Transport that sends the main window's handle as the reply address and reads the one
 * shared receiver. Replies reach that receiver only when the main window's native messages are
 * passed to takeNativeMessage.
 */
#include "logger/SystemTransport.h"

#include "logger/win32/ReplyReceiver.h"
#include "logger/win32/Win32Transport.h"

#include <QWidget>

#include <windows.h>

namespace logger {

// The reply buffer lives as long as the main window, like the window's own.
struct SystemTransport::Platform {
    ReplyReceiver receiver;
};

SystemTransport::SystemTransport(QWidget& mainWindow, QObject* parent)
    : QObject(parent), mainWindow_(mainWindow), platform_(std::make_unique<Platform>())
{
}

SystemTransport::~SystemTransport() = default;

std::unique_ptr<LoggerTransport> SystemTransport::make(const QString& /*winePrefix*/)
{
    // winId gives the main window a native handle if it has none yet.
    return std::make_unique<Win32Transport>(reinterpret_cast<HWND>(mainWindow_.winId()),
                                            platform_->receiver);
}

bool SystemTransport::takeNativeMessage(void* message, qintptr* result)
{
    const auto* msg = static_cast<const MSG*>(message);
    // Returning false leaves every other message to Qt.
    if (msg->message != WM_COPYDATA)
        return false;
    *result = platform_->receiver.receive(reinterpret_cast<const COPYDATASTRUCT*>(msg->lParam));
    return true;
}

} // namespace logger
