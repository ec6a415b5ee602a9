#pragma once
// What the two logger-link benchmarks share (standard C++ only, so the Linux program and the
// one that runs inside Wine use the same code): the spread of samples, the "--name=N" options
// and waiting for the simulated loggers' windows.

#include "logger/Exchange.h"
#include "text/AnsiText.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace bench {

struct Spread {
    double median = 0;
    double min = 0;
    double max = 0;
};

inline Spread spreadOf(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    if (samples.empty())
        return {};
    std::size_t middle = samples.size() / 2;
    double median =
        samples.size() % 2 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
    return {median, samples.front(), samples.back()};
}

// The value of "--name=N" among argv[first..], or `fallback` when absent or not a positive
// number.
inline long optionFrom(int first, int argc, char** argv, const std::string& name, long fallback)
{
    const std::string prefix = "--" + name + "=";
    for (int i = first; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind(prefix, 0) == 0) {
            const long value = text::readLong(argument.substr(prefix.size()));
            return value > 0 ? value : fallback;
        }
    }
    return fallback;
}

// Among argv[2..], after a leading mode argument.
inline long option(int argc, char** argv, const std::string& name, long fallback)
{
    return optionFrom(2, argc, argv, name, fallback);
}

// Among all the arguments, for a program without a mode argument.
inline long programOption(int argc, char** argv, const std::string& name, long fallback)
{
    return optionFrom(1, argc, argv, name, fallback);
}

// The logger windows in enumeration order, waiting up to 30 seconds for `wanted` of them.
inline std::vector<std::uint64_t> loggerWindows(logger::LoggerTransport& transport,
                                                std::size_t wanted)
{
    std::vector<std::uint64_t> found;
    for (int waited = 0; waited < 30000; waited += 100) {
        found.clear();
        transport.enumerateWindows([&](const logger::TopLevelWindow& window) {
            if (window.className == logger::loggerWindowClass)
                found.push_back(window.handle);
            return true;
        });
        if (found.size() >= wanted)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return found;
}

} // namespace bench
