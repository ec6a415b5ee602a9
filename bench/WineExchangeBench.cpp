// The logger link measured from Linux: the same count request and the same whole exchange as
// bench/win32/DirectRequestBench.cpp, but through WineTransport and the helper under Wine.
// bench/run_wine_bench.py starts the simulated loggers and the Wine environment, runs both
// programs and prints the ratio.
//
//   bench_wine_exchange request [--requests=N] [--warmup=N]
//       one count request to the first logger window, N times after a warm-up, over one
//       running helper
//   bench_wine_exchange exchange [--runs=N] [--loggers=N]
//       the whole exchange N times, each with a new transport (so a new helper, as one press
//       of the button costs), and N times over one running helper; it must find N loggers
//
// The helper is the one WineTransport::defaultOptions() names (MARLWICK_WINE_HELPER first).
// Prints one line "<what> key=value ..." per figure; exit code 1 when a logger does not
// answer or is missing.

#include "bench/BenchSupport.h"
#include "logger/Exchange.h"
#include "logger/WineTransport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using bench::Spread;
using bench::loggerWindows;
using bench::option;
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

// Runs the exchange once and checks that it met every logger; the time in milliseconds, or a
// negative value when a logger was missing.
double timedExchange(logger::WineTransport& transport, std::size_t loggers, std::size_t& rows)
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

int benchExchange(long runs, long loggers)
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

    // As the button does it: a new transport, so a new helper under Wine, per exchange.
    std::vector<double> cold;
    for (long i = 0; i < runs; ++i) {
        logger::WineTransport transport;
        double elapsed = timedExchange(transport, wanted, rows);
        if (elapsed < 0)
            return 1;
        cold.push_back(elapsed);
    }
    extra = " windows=" + std::to_string(loggers) + " rows=" + std::to_string(rows);
    printSpread("helper_exchange_with_start", "ms", spreadOf(cold), cold.size(), extra);

    // The link alone: one helper, started and warmed by an untimed exchange.
    std::vector<double> warm;
    logger::WineTransport transport;
    for (long i = 0; i <= runs; ++i) {
        double elapsed = timedExchange(transport, wanted, rows);
        if (elapsed < 0)
            return 1;
        if (i > 0)
            warm.push_back(elapsed);
    }
    printSpread("helper_exchange_running", "ms", spreadOf(warm), warm.size(), extra);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    QString what = arguments.size() > 1 ? arguments[1] : QString();
    if (what == QLatin1String("request"))
        return benchRequest(option(argc, argv, "requests", 50), option(argc, argv, "warmup", 10));
    if (what == QLatin1String("exchange"))
        return benchExchange(option(argc, argv, "runs", 5), option(argc, argv, "loggers", 10));
    std::fprintf(stderr, "usage: bench_wine_exchange request [--requests=N] [--warmup=N]\n"
                         "       bench_wine_exchange exchange [--runs=N] [--loggers=N]\n");
    return 2;
}
