#pragma once
// What the benchmarks of a real window share: a desktop that advises nothing, and a wait that
// keeps the events going.

#include "qt/Desktop.h"

#include <QApplication>
#include <QElapsedTimer>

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

} // namespace bench
