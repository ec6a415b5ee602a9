#pragma once
// What the benchmarks of a real window share: a desktop that advises nothing, a wait that
// keeps the events going, and a meter of the event loop's stalls.

#include "qt/Desktop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <algorithm>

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
// last reset: how long the event loop stood still at worst (plus the interval itself).
class StallMeter {
public:
    explicit StallMeter(int intervalMs = 1)
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(intervalMs);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            const qint64 now = clock_.nsecsElapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        clock_.start();
        timer_.start();
    }
    void reset()
    {
        last_ = clock_.nsecsElapsed();
        longest_ = 0;
    }
    double longestMs() const { return double(longest_) / 1e6; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

} // namespace bench
