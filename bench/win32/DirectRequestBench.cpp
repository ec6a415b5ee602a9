// The logger link measured inside Wine, with no helper in between: the Win32 transport in this
// process against running simulated loggers. bench/run_wine_bench.py sets up the loggers and
// compares these figures with the same work done from Linux through the helper.
//
//   bench_direct_request request [--requests=N] [--warmup=N]
//       one count request to the first logger window, N times after a warm-up
//   bench_direct_request exchange [--runs=N] [--loggers=N]
//       the whole exchange N times; it must find N loggers
//
// Prints one line "<what> key=value ..." with the median and the spread; exit code 1 when a
// logger does not answer or is missing.

#include "bench/BenchSupport.h"
#include "logger/Exchange.h"
#include "logger/win32/ReplyReceiver.h"
#include "logger/win32/Win32Transport.h"
#include "text/AnsiText.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double microsecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

using bench::loggerWindows;
using bench::option;
using bench::Spread;
using bench::spreadOf;

int benchRequest(long requests, long warmup)
{
    logger::ReplyWindow replyWindow;
    logger::Win32Transport transport(replyWindow.handle(), replyWindow.receiver());
    auto windows = loggerWindows(transport, 1);
    if (windows.empty()) {
        std::fprintf(stderr, "no logger window\n");
        return 1;
    }
    std::uint64_t window = windows.front();
    std::vector<double> samples;
    for (long i = 0; i < warmup + requests; ++i) {
        auto start = Clock::now();
        auto result = transport.sendCopyData(window, logger::countRequestCode, {});
        double elapsed = microsecondsSince(start);
        if (result.result <= 0 || result.reply.empty()) {
            std::fprintf(stderr, "the logger did not answer request %ld\n", i + 1);
            return 1;
        }
        if (i >= warmup)
            samples.push_back(elapsed);
    }
    Spread spread = spreadOf(samples);
    std::printf("direct_request median_us=%.1f min_us=%.1f max_us=%.1f n=%zu\n", spread.median,
                spread.min, spread.max, samples.size());
    return 0;
}

int benchExchange(long runs, long loggers)
{
    logger::ReplyWindow replyWindow;
    {
        logger::Win32Transport probe(replyWindow.handle(), replyWindow.receiver());
        if (loggerWindows(probe, static_cast<std::size_t>(loggers)).size()
            < static_cast<std::size_t>(loggers)) {
            std::fprintf(stderr, "fewer than %ld logger windows\n", loggers);
            return 1;
        }
    }
    std::vector<double> samples;
    std::size_t rows = 0;
    // One untimed run first, as for the single requests.
    for (long i = 0; i <= runs; ++i) {
        auto start = Clock::now();
        // A transport per exchange, as the program makes one per press of the button.
        logger::Win32Transport transport(replyWindow.handle(), replyWindow.receiver());
        auto result = logger::runExchange(transport, logger::defaultOldVersionList);
        double elapsed = microsecondsSince(start);
        if (result.windows.size() != static_cast<std::size_t>(loggers)) {
            std::fprintf(stderr, "the exchange found %zu windows, not %ld\n", result.windows.size(),
                         loggers);
            return 1;
        }
        rows = result.rows.size();
        if (i > 0)
            samples.push_back(elapsed / 1000);
    }
    Spread spread = spreadOf(samples);
    std::printf("direct_exchange median_ms=%.2f min_ms=%.2f max_ms=%.2f n=%zu windows=%ld "
                "rows=%zu\n",
                spread.median, spread.min, spread.max, samples.size(), loggers, rows);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string what = argc > 1 ? argv[1] : "";
    if (what == "request")
        return benchRequest(option(argc, argv, "requests", 50), option(argc, argv, "warmup", 10));
    if (what == "exchange")
        return benchExchange(option(argc, argv, "runs", 5), option(argc, argv, "loggers", 10));
    std::fprintf(stderr, "usage: bench_direct_request request [--requests=N] [--warmup=N]\n"
                         "       bench_direct_request exchange [--runs=N] [--loggers=N]\n");
    return 2;
}
