#include "logger/LoggerLink.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace logger {
namespace {

// Calls `then` from the event loop after the window's first expose has been handled, which
// paints it.
class FirstPaintWatch : public QObject {
public:
    FirstPaintWatch(QWindow* window, QObject* context, std::function<void()> then)
        : QObject(window), context_(context), then_(std::move(then))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            if (context_)
                QTimer::singleShot(0, context_.data(), std::move(then_));
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QObject> context_;
    std::function<void()> then_;
};

} // namespace

LoggerLink::LoggerLink(Factory factory, QObject* parent)
    : QObject(parent), factory_(std::move(factory))
{
}

LoggerLink::~LoggerLink() { reset(); }

void LoggerLink::prepareAfterFirstPaint(QWidget* window)
{
    QWindow* handle = window->windowHandle();
    if (!handle || handle->isExposed())
        QTimer::singleShot(0, this, [this] { prepare(); });
    else
        new FirstPaintWatch(handle, this, [this] { prepare(); });
}

void LoggerLink::prepare() { transport().prepare(); }

bool LoggerLink::exchange(std::string oldVersionList, std::function<void()> begin,
                          std::function<void(const ExchangeResult&)> done)
{
    if (busy_)
        return false;
    busy_ = true;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    auto finish = [this, done](const ExchangeResult& result) {
        done(result);
        endBusy();
    };
    auto go = [this, list = std::move(oldVersionList), begin = std::move(begin), finish] {
        if (!transport_ || !busy_)
            return;
        begin();
        if (!transport_ || !busy_)
            return;
        // The transport's own way without waiting; else the exchange request by request,
        // each request within its own limit (a helper without it, the Windows transport).
        if (!transport_->startExchange(list, finish))
            finish(runExchange(*transport_, list));
    };
    LoggerTransport& link = transport();
    link.prepare(); // nothing when it is ready; a new try after a failure
    if (link.preparing())
        link.whenPrepared(go);
    else
        go();
    return true;
}

void LoggerLink::reset()
{
    if (transport_)
        transport_->cancelExchange();
    endBusy();
    transport_.reset();
}

LoggerTransport& LoggerLink::transport()
{
    if (!transport_)
        transport_ = factory_();
    return *transport_;
}

void LoggerLink::endBusy()
{
    if (busy_) {
        busy_ = false;
        QApplication::restoreOverrideCursor();
    }
}

} // namespace logger
