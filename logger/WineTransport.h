#pragma once
// The logger transport on Linux, where the logger is a Windows program under Wine: it starts
// marlwick-wine-helper.exe under Wine and does the window search and the sends through the
// helper's line protocol (logger/HelperProtocol.h).
//
// The helper runs only in a Wine prefix that exists already (WINEPREFIX, else the prefix of
// the options, else ~/.wine): the logger cannot be in any other, and Wine would otherwise set
// up a new prefix of several hundred megabytes and keep its services running. It starts
// either ahead of time with prepare(), in the background, or at the first request, which then
// waits for it. It keeps running for later requests until stop() or the end of the transport.
// Whatever goes wrong — no prefix, no Wine, no helper, a helper that dies, stalls, floods or
// prints garbage — gives the path of no logger window: the search finds nothing and a send
// gives result 0, until prepare() or stop() lets it try again. Every wait is bounded.
//
// startExchange() runs the whole exchange while the event loop goes on; the blocking calls
// serve the tests, the benchmarks and a helper without EXCHANGE.

#include "logger/LoggerTransport.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;
class QProcess;
class QTimer;

namespace logger {

class WineTransport : public LoggerTransport {
public:
    struct Options {
        QString wine = QStringLiteral("wine"); // program that runs the helper
        QString helper;                        // path of marlwick-wine-helper.exe
        // The Wine prefix when the environment names none (WINEPREFIX wins); empty for
        // Wine's default, ~/.wine.
        QString prefix;
        // Up to the helper's first line; a new Wine prefix is set up meanwhile.
        int startTimeoutMs = 60000;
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
    // The whole exchange in the helper, when it can (one round trip); each line of its answer
    // within the answer time, the helper reporting progress while a logger takes its time.
    bool exchangeWhole(std::string_view oldVersionList, ExchangeResult& result) override;
    // The same without waiting: the answer's lines are read as they come.
    bool startExchange(std::string_view oldVersionList,
                       std::function<void(ExchangeResult)> done) override;
    void cancelExchange() override;

    // Starts the helper without waiting for it, when Wine and the helper are installed; after
    // a failure or a helper that ended, a new one.
    void prepare() override;
    bool preparing() const override;
    void whenPrepared(std::function<void()> ready) override;

    // Ends the helper (asked to quit, killed when it does not). A later call starts a new one.
    void stop();

    // The Wine prefix the helper would run in: WINEPREFIX when set, else the options' prefix,
    // else ~/.wine. The helper starts only when it is an absolute path to an existing prefix.
    QString winePrefix() const;

private:
    enum class State { Idle, Starting, Ready, Failed };
    struct Exchange;
    class BlockingCall;

    void start();
    bool ensureStarted();
    void waitUntilStarted();
    void onOutput();
    void onEnded();
    // Leaves the Starting state and hands the waiting callbacks to the event loop.
    void settle(State state);
    bool writeLine(const std::string& line);
    std::optional<std::string> readLine(int timeoutMs);
    // Lines of the answer to the running startExchange.
    void takeExchangeLines();
    // Ends the running startExchange with `result`; `helperSound` false ends the helper too.
    void finishExchange(ExchangeResult result, bool helperSound);
    void armExchangeTimer();
    void fail();
    void dropProcess();

    Options options_;
    State state_ = State::Idle;
    bool helperExchanges_ = false; // the helper greeted as one that runs EXCHANGE
    std::unique_ptr<QProcess> process_;
    QDeadlineTimer startDeadline_;
    QByteArray pending_;
    // A blocking call reads its own answer; output at any other time that no exchange waits
    // for is dropped, up to a bound.
    bool blockingCall_ = false;
    qsizetype dropped_ = 0;
    bool toldBadPrefix_ = false;
    std::unique_ptr<Exchange> exchange_;
    QTimer* exchangeTimer_ = nullptr; // a child of context_
    QTimer* startTimer_ = nullptr;    // a child of context_: up to the helper's first line
    std::vector<std::function<void()>> waiting_;
    // Context of the queued callbacks and the timers, and owner of the ended helper processes
    // until they are deleted: all go with the transport.
    std::unique_ptr<QObject> context_;
};

} // namespace logger
