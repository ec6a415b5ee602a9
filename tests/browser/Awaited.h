#pragma once
// Waiting in tests for an answer the browser engine gives through a callback. The wait runs an
// event loop that the answer itself ends: the answer takes several turns of the loop, and a
// polling wait (QTest::qWaitFor) sleeps between turns, which made the suites ten times slower.

#include <QEventLoop>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>

#include <functional>
#include <memory>

class Awaited {
public:
    // What the callback calls last, once it has kept what it was given.
    std::function<void()> notifier() const
    {
        return [weak = std::weak_ptr<State>(state_)] {
            if (const auto s = weak.lock()) {
                s->done = true;
                s->loop.quit();
            }
        };
    }

    // Whether the answer came within `ms`.
    bool wait(int ms = 30000)
    {
        if (!state_->done) {
            QTimer::singleShot(ms, &state_->loop, &QEventLoop::quit);
            state_->loop.exec();
        }
        return state_->done;
    }

private:
    struct State {
        bool done = false;
        QEventLoop loop;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Runs a script in the page's own world and returns its result (null after `ms`).
inline QVariant pageAnswer(QWebEnginePage* page, const QString& script, int ms = 10000)
{
    Awaited answer;
    const auto value = std::make_shared<QVariant>();
    page->runJavaScript(script, [value, done = answer.notifier()](const QVariant& v) {
        *value = v;
        done();
    });
    answer.wait(ms);
    return *value;
}
