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

bool LoggerLink::run(std::function<void(LoggerTransport&)> exchange)
{
    if (waiting_)
        return false;
    LoggerTransport& link = transport();
    link.prepare(); // nothing when it is ready; a new try after a failure
    if (!link.preparing()) {
        exchange(link);
        return true;
    }
    waiting_ = true;
    QApplication::setOverrideCursor(Qt::BusyCursor);
    link.whenPrepared([this, exchange = std::move(exchange)] {
        endWait();
        if (transport_)
            exchange(*transport_);
    });
    return true;
}

void LoggerLink::reset()
{
    endWait();
    transport_.reset();
}

LoggerTransport& LoggerLink::transport()
{
    if (!transport_)
        transport_ = factory_();
    return *transport_;
}

void LoggerLink::endWait()
{
    if (waiting_) {
        waiting_ = false;
        QApplication::restoreOverrideCursor();
    }
}

} // namespace logger
