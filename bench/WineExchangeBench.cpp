// The logger link measured from Linux: the same count request and the same whole exchange as
// bench/win32/DirectRequestBench.cpp, but through WineTransport and the helper under Wine.
// bench/run_wine_bench.py starts the simulated loggers and the Wine environment, runs both
// programs and prints the ratio.
//
//   bench_wine_exchange request [--requests=N] [--warmup=N]
//       one count request to the first logger window, N times after a warm-up, over one
//       running helper
//   bench_wine_exchange exchange [--runs=N] [--loggers=N] [--cold=N]
//       the whole exchange N times over one running helper (as the program keeps it), with the
//       time of each kind of call; then cold times with a new transport each (so a new helper
//       to start); it must find N loggers
//   bench_wine_exchange first-press [--delay-ms=N]
//       the helper prepared in the background from the start, one press N ms later: how long
//       the press takes and when the helper was ready
//   bench_wine_exchange stall [--runs=N] [--rows=N] [--idle-ms=N]
//       presses as the main window makes them (LoggerLink over one running helper), with a
//       timer ticking every millisecond: the longest time the event loop did not run from the
//       press until the rows were in, and how long that took; it must get N rows. First the
//       same for N ms of an idle loop, which is what the machine itself costs.
//
// The helper is the one WineTransport::defaultOptions() names (MARLWICK_WINE_HELPER first).
// Prints one line "<what> key=value ..." per figure; exit code 1 when a logger does not
// answer or is missing.

#include "bench/BenchSupport.h"
#include "logger/Exchange.h"
#include "logger/LoggerLink.h"
#include "logger/WineTransport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using bench::loggerWindows;
using bench::option;
using bench::Spread;
using bench::spreadOf;

void printSpread(const char* what, const char* unit, const Spread& spread, std::size_t count,
                 const std::string& extra = {})
{
    std::printf("%s median_%s=%.2f min_%s=%.2f max_%s=%.2f n=%zu%s\n", what, unit, spread.median,
                unit, spread.min, unit, spread.max, count, extra.c_str());
    std::fflush(stdout);
}

int benchRequest(long requests, long warmup)
{
    logger::WineTransport transport;
    // The first enumeration also starts the helper, so no sample pays for that.
    auto windows = loggerWindows(transport, 1);
    if (windows.empty()) {
        std::fprintf(stderr, "no logger window (is the helper there? MARLWICK_WINE_HELPER)\n");
        return 1;
    }
    std::uint64_t window = windows.front();
    std::vector<double> samples;
    QElapsedTimer timer;
    for (long i = 0; i < warmup + requests; ++i) {
        timer.start();
        auto result = transport.sendCopyData(window, logger::countRequestCode, {});
        double elapsed = double(timer.nsecsElapsed()) / 1e3;
        if (result.result <= 0 || result.reply.empty()) {
            std::fprintf(stderr, "the logger did not answer request %ld\n", i + 1);
            return 1;
        }
        if (i >= warmup)
            samples.push_back(elapsed);
    }
    printSpread("helper_request", "us", spreadOf(samples), samples.size());
    return 0;
}

// Times every call that passes through it, by kind: a whole exchange run by the helper, or
// else the window search and each request code.
class TimingTransport final : public logger::LoggerTransport {
public:
    // `whole`: let the inner transport run a whole exchange itself when it can; without it,
    // the exchange goes request by request, as it does over a helper without that.
    TimingTransport(logger::LoggerTransport& inner, bool whole) : inner_(inner), whole_(whole) {}

    void enumerateWindows(const std::function<bool(const logger::TopLevelWindow&)>& visit) override
    {
        QElapsedTimer timer;
        timer.start();
        inner_.enumerateWindows(visit);
        add("search", timer);
    }
    logger::CopyDataResult sendCopyData(std::uint64_t window, std::uint32_t code,
                                        const std::string& data) override
    {
        QElapsedTimer timer;
        timer.start();
        auto result = inner_.sendCopyData(window, code, data);
        add(code == logger::inputRequestCode       ? "input"
            : code == logger::selectionRequestCode ? "selection"
            : code == logger::countRequestCode     ? "count"
                                                   : "record",
            timer);
        return result;
    }
    bool exchangeWhole(std::string_view oldVersionList, logger::ExchangeResult& result) override
    {
        QElapsedTimer timer;
        timer.start();
        const bool whole = whole_ && inner_.exchangeWhole(oldVersionList, result);
        if (whole)
            add("whole_exchange", timer);
        return whole;
    }
    // Per kind: the median time of one call and its share of all the time measured.
    void print() const
    {
        double total = 0;
        for (const auto& [kind, samples] : samples_)
            for (double s : samples)
                total += s;
        for (const auto& [kind, samples] : samples_) {
            double sum = 0;
            for (double s : samples)
                sum += s;
            std::printf("helper_call_%s median_us=%.1f share_pct=%.1f n=%zu\n", kind.c_str(),
                        spreadOf(samples).median, total > 0 ? 100 * sum / total : 0,
                        samples.size());
        }
        std::fflush(stdout);
    }

private:
    void add(const std::string& kind, const QElapsedTimer& timer)
    {
        samples_[kind].push_back(double(timer.nsecsElapsed()) / 1e3);
    }

    logger::LoggerTransport& inner_;
    bool whole_;
    std::map<std::string, std::vector<double>> samples_;
};

// Runs the exchange once and checks that it met every logger; the time in milliseconds, or a
// negative value when a logger was missing.
double timedExchange(logger::LoggerTransport& transport, std::size_t loggers, std::size_t& rows)
{
    QElapsedTimer timer;
    timer.start();
    auto result = logger::runExchange(transport, logger::defaultOldVersionList);
    double elapsed = double(timer.nsecsElapsed()) / 1e6;
    if (result.windows.size() != loggers) {
        std::fprintf(stderr, "the exchange found %zu windows, not %zu\n", result.windows.size(),
                     loggers);
        return -1;
    }
    rows = result.rows.size();
    return elapsed;
}

int benchExchange(long runs, long loggers, long coldRuns)
{
    auto wanted = static_cast<std::size_t>(loggers);
    {
        logger::WineTransport probe;
        if (loggerWindows(probe, wanted).size() < wanted) {
            std::fprintf(stderr, "fewer than %ld logger windows\n", loggers);
            return 1;
        }
    }
    std::size_t rows = 0;
    std::string extra;

    // The link alone, as every press after the first meets it: one helper, started and warmed
    // by an untimed exchange. First, so that no helper of the series below is still ending.
    {
        std::vector<double> warm;
        logger::WineTransport transport;
        for (long i = 0; i <= runs; ++i) {
            double elapsed = timedExchange(transport, wanted, rows);
            if (elapsed < 0)
                return 1;
            if (i > 0)
                warm.push_back(elapsed);
        }
        extra = " windows=" + std::to_string(loggers) + " rows=" + std::to_string(rows);
        printSpread("helper_exchange_running", "ms", spreadOf(warm), warm.size(), extra);

        // The same request by request, and where that time goes, call by call (the timing
        // adds a little of its own).
        TimingTransport timing(transport, false);
        std::vector<double> stepwise;
        for (long i = 0; i < runs; ++i) {
            double elapsed = timedExchange(timing, wanted, rows);
            if (elapsed < 0)
                return 1;
            stepwise.push_back(elapsed);
        }
        printSpread("helper_exchange_stepwise", "ms", spreadOf(stepwise), stepwise.size(), extra);
        timing.print();
    }

    // With a helper to start, as a press that finds none ready costs (Wine itself running).
    std::vector<double> cold;
    for (long i = 0; i < coldRuns; ++i) {
        logger::WineTransport transport;
        double elapsed = timedExchange(transport, wanted, rows);
        if (elapsed < 0)
            return 1;
        cold.push_back(elapsed);
    }
    if (!cold.empty())
        printSpread("helper_exchange_with_start", "ms", spreadOf(cold), cold.size(), extra);
    return 0;
}

// The first press after the program starts: the helper is prepared in the background at start
// (as the main window does once it is painted), the operator presses `delayMs` later, and the
// press waits for whatever of the preparation is left, then runs the exchange. A delay of 0 is
// a press at the very start, which is what every press cost when each started its own helper.
int benchFirstPress(long delayMs)
{
    QElapsedTimer sinceStart;
    sinceStart.start();
    logger::WineTransport transport;
    double readyMs = -1;
    transport.prepare();
    if (transport.preparing())
        transport.whenPrepared([&] { readyMs = double(sinceStart.nsecsElapsed()) / 1e6; });
    // The operator's first moments: the event loop runs, as the program's would.
    QEventLoop loop;
    QTimer::singleShot(int(delayMs), &loop, &QEventLoop::quit);
    if (delayMs > 0)
        loop.exec();

    QElapsedTimer press;
    press.start();
    auto result = logger::runExchange(transport, logger::defaultOldVersionList);
    const double pressMs = double(press.nsecsElapsed()) / 1e6;
    QCoreApplication::processEvents(); // a readiness noted during the press
    std::printf("first_press delay_ms=%ld press_ms=%.1f ready_ms=%.1f windows=%zu\n", delayMs,
                pressMs, readyMs, result.windows.size());
    std::fflush(stdout);
    return 0;
}

// The event loop while presses run: a timer ticks every millisecond, and the longest gap
// between two ticks from a press until its rows are in is the longest the window would not
// have painted or taken a key.
int benchStall(long runs, long rows, long idleMs)
{
    {
        logger::WineTransport probe;
        if (loggerWindows(probe, 1).empty()) {
            std::fprintf(stderr, "no logger window (is the helper there? MARLWICK_WINE_HELPER)\n");
            return 1;
        }
    }
    logger::LoggerLink link([] { return std::make_unique<logger::WineTransport>(); }, nullptr);
    link.prepare();
    QEventLoop loop;

    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    bool measuring = false;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (measuring)
            longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });
    ticker.start();

    // The same loop with nothing to do, for comparison: what the machine itself costs.
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    measuring = true;
    longestGap = 0;
    QTimer::singleShot(int(idleMs), &loop, &QEventLoop::quit);
    loop.exec();
    measuring = false;
    std::printf("stall_idle longest_gap_ms=%.2f idle_ms=%ld\n", double(longestGap) / 1e6, idleMs);

    std::vector<double> gaps, totals;
    for (long run = 0; run < runs; ++run) {
        // A moment of ticks first, so that the press lands in a running loop.
        QTimer::singleShot(200, &loop, &QEventLoop::quit);
        loop.exec();
        std::size_t got = 0;
        bool found = false, done = false;
        longestGap = 0;
        qint64 pressed = 0;
        QTimer::singleShot(0, &loop, [&] {
            measuring = true;
            lastTick = pressed = clock.nsecsElapsed();
            link.exchange(
                std::string(logger::defaultOldVersionList), [] {},
                [&](const logger::ExchangeResult& result) {
                    got = result.rows.size();
                    found = result.found;
                    done = true;
                    measuring = false;
                    // The press's own last stretch counts too.
                    longestGap = std::max(longestGap, clock.nsecsElapsed() - lastTick);
                    loop.quit();
                });
        });
        loop.exec();
        const double total = double(clock.nsecsElapsed() - pressed) / 1e6;
        if (!done || !found || got != std::size_t(rows)) {
            std::fprintf(stderr, "the exchange gave %zu rows, not %ld (found: %d)\n", got, rows,
                         int(found));
            return 1;
        }
        gaps.push_back(double(longestGap) / 1e6);
        totals.push_back(total);
        std::printf("stall_run longest_gap_ms=%.2f exchange_ms=%.0f rows=%zu\n", gaps.back(), total,
                    got);
        std::fflush(stdout);
    }
    printSpread("stall_longest_gap", "ms", spreadOf(gaps), gaps.size());
    printSpread("stall_exchange", "ms", spreadOf(totals), totals.size());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const bool stall = argc > 1 && std::string(argv[1]) == "stall";
    // The link's busy cursor needs the widgets' application; no screen is needed.
    if (stall && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> application =
        stall ? std::make_unique<QApplication>(argc, argv)
              : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication& app = *application;
    QStringList arguments = app.arguments();
    QString what = arguments.size() > 1 ? arguments[1] : QString();
    if (what == QLatin1String("request"))
        return benchRequest(option(argc, argv, "requests", 50), option(argc, argv, "warmup", 10));
    if (what == QLatin1String("exchange"))
        return benchExchange(option(argc, argv, "runs", 5), option(argc, argv, "loggers", 10),
                             option(argc, argv, "cold", 5));
    if (what == QLatin1String("first-press"))
        return benchFirstPress(option(argc, argv, "delay-ms", 0));
    if (stall)
        return benchStall(option(argc, argv, "runs", 2), option(argc, argv, "rows", 12),
                          option(argc, argv, "idle-ms", 30000));
    std::fprintf(stderr, "usage: bench_wine_exchange request [--requests=N] [--warmup=N]\n"
                         "       bench_wine_exchange exchange [--runs=N] [--loggers=N] [--cold=N]\n"
                         "       bench_wine_exchange first-press [--delay-ms=N]\n"
                         "       bench_wine_exchange stall [--runs=N] [--rows=N] [--idle-ms=N]\n");
    return 2;
}
