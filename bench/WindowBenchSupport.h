#pragma once
// What the benchmarks of a real window share: a desktop that advises nothing, a wait that
// keeps the events going, and a meter of the event loop's stalls.

#include "qt/Desktop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#ifdef __linux__
#include <fcntl.h>
#include <time.h>
#include <unistd.h>
#endif

namespace bench {

class QuietDesktop final : public Desktop {
public:
    bool shiftHeld() const override { return false; }
    bool ctrlHeld() const override { return false; }
    void showAdvice(QWidget*, const QString&) override {}
};

template <typename F> bool waitFor(F done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The longest time between two ticks of a timer of `intervalMs` on this thread since the
// last reset: how long the event loop stood still at worst (plus the interval itself). On
// Linux it also tells how that gap was spent by this thread: running, or ready to run and
// waiting for a processor (the kernel's schedstat, which counts a wait once it has ended);
// the rest it slept or was blocked.
class StallMeter {
public:
    struct Stall {
        double ms = 0;
        double runningMs = 0;
        double waitingMs = 0; // for a processor, while ready to run
        qint64 endNs = 0;     // on now()'s clock
    };

    explicit StallMeter(int intervalMs = 1)
    {
#ifdef __linux__
        schedstat_ = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
#endif
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(intervalMs);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            const Sample sample = take();
            if (sample.ns - last_.ns > longestNs_) {
                longestNs_ = sample.ns - last_.ns;
                longest_ = {double(sample.ns - last_.ns) / 1e6,
                            double(sample.runningNs - last_.runningNs) / 1e6,
                            double(sample.waitingNs - last_.waitingNs) / 1e6, sample.ns};
            }
            last_ = sample;
        });
        clock_.start();
        timer_.start();
    }
    ~StallMeter()
    {
#ifdef __linux__
        if (schedstat_ >= 0)
            ::close(schedstat_);
#endif
    }
    StallMeter(const StallMeter&) = delete;
    StallMeter& operator=(const StallMeter&) = delete;

    void reset()
    {
        last_ = take();
        longest_ = {};
        longestNs_ = 0;
    }
    double longestMs() const { return longest_.ms; }
    const Stall& longest() const { return longest_; }
    qint64 now() const { return clock_.nsecsElapsed(); }

private:
    struct Sample {
        qint64 ns = 0;
        qint64 runningNs = 0;
        qint64 waitingNs = 0;
    };
    Sample take() const
    {
        Sample sample{clock_.nsecsElapsed(), 0, 0};
#ifdef __linux__
        char text[128];
        const ssize_t got = schedstat_ >= 0 ? ::pread(schedstat_, text, sizeof text - 1, 0) : -1;
        long long running = 0;
        long long waiting = 0;
        if (got > 0) {
            text[got] = 0;
            (void)std::sscanf(text, "%lld %lld", &running, &waiting);
        }
        // Exact to the call, where the schedstat's first figure moves on scheduler events.
        timespec cpu{};
        if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu) == 0)
            running = cpu.tv_sec * 1000000000LL + cpu.tv_nsec;
        sample = {sample.ns, running, waiting};
#endif
        return sample;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    int schedstat_ = -1;
    Sample last_;
    Stall longest_;
    qint64 longestNs_ = 0;
};

} // namespace bench
