#pragma once
// The logger transport on Linux, where the logger is a Windows program under Wine: it starts
// marlwick-wine-helper.exe under Wine (in the user's Wine prefix, WINEPREFIX passed through)
// and does the window search and the sends through the helper's line protocol
// (logger/win32/HelperProtocol.h).
//
// The helper starts at the first call and ends with stop() or the transport, so one transport
// per exchange keeps no Wine process around between presses of the button. Whatever goes
// wrong — no Wine, no helper, a helper that dies, stalls or prints garbage — gives the path of
// no logger window: the search finds nothing and a send gives result 0. Every wait is bounded.

#include "logger/LoggerTransport.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class QProcess;

namespace logger {

class WineTransport : public LoggerTransport {
public:
    struct Options {
        QString wine = QStringLiteral("wine"); // program that runs the helper
        QString helper;                        // path of marlwick-wine-helper.exe
        // Up to the helper's first line; a Wine prefix that is not yet running takes a while.
        int startTimeoutMs = 30000;
        // Per answer: a little above the helper's own send timeout of 3 seconds.
        int answerTimeoutMs = 5000;
    };

    // MARLWICK_WINE names the Wine program (default "wine"); MARLWICK_WINE_HELPER the helper,
    // else marlwick-wine-helper.exe beside this program, else the one of the Windows build.
    static Options defaultOptions();

    explicit WineTransport(Options options = defaultOptions());
    ~WineTransport() override;
    WineTransport(const WineTransport&) = delete;
    WineTransport& operator=(const WineTransport&) = delete;

    void enumerateWindows(const std::function<bool(const TopLevelWindow&)>& visit) override;
    CopyDataResult sendCopyData(std::uint64_t window, std::uint32_t code,
                                const std::string& data) override;

    // Ends the helper (asked to quit, killed when it does not). A later call starts a new one.
    void stop();

private:
    bool ensureStarted();
    bool writeLine(const std::string& line);
    std::optional<std::string> readLine(int timeoutMs);
    void fail();

    Options options_;
    std::unique_ptr<QProcess> process_;
    QByteArray pending_;
    // Set when the helper could not be used: no more tries until stop().
    bool failed_ = false;
};

} // namespace logger
