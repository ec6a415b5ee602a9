/*
 * Builds the Linux system transport: a Wine helper transport on its default options, while
 * takeNativeMessage takes no message and returns false.
 */
#include "logger/SystemTransport.h"

#include "logger/WineTransport.h"

#include <QWidget>

namespace logger {

struct SystemTransport::Platform {};

SystemTransport::SystemTransport(QWidget& mainWindow, QObject* parent)
    : QObject(parent), mainWindow_(mainWindow)
{
}

SystemTransport::~SystemTransport() = default;

std::unique_ptr<LoggerTransport> SystemTransport::make(const QString& winePrefix)
{
    auto options = WineTransport::defaultOptions();
    // The transport uses this prefix only when WINEPREFIX is empty.
    options.prefix = winePrefix;
    return std::make_unique<WineTransport>(options);
}

bool SystemTransport::takeNativeMessage(void* /*message*/, qintptr* /*result*/) { return false; }

} // namespace logger
