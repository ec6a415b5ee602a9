#pragma once
// The main window's way to the logger: one transport for the whole run, prepared in the
// background ahead of the first press (on Linux, the helper starts under Wine when the
// logger's Wine prefix is there) and kept for every later press.
//
// An exchange never holds the window: it waits for the preparation and runs while the event
// loop goes on, the window painting and taking input under a busy cursor until its rows are in.

#include "logger/Exchange.h"
#include "logger/LoggerTransport.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>

class QWidget;

namespace logger {

class LoggerLink : public QObject {
public:
    using Factory = std::function<std::unique_ptr<LoggerTransport>()>;

    // `factory` makes the transport when it is first needed.
    LoggerLink(Factory factory, QObject* parent);
    ~LoggerLink() override;

    // Prepares the transport once `window` has been painted for the first time (at once when
    // it already has been), so the preparation never holds up the first picture.
    void prepareAfterFirstPaint(QWidget* window);
    // Prepares the transport now, without waiting for it.
    void prepare();

    // Runs the exchange over the transport: `begin` once the transport is ready (or has
    // failed), then `done` with the result, which may come later, from the event loop. The
    // busy cursor shows from the call until `done` has returned. While one runs, another is
    // dropped (returns false).
    bool exchange(std::string oldVersionList, std::function<void()> begin,
                  std::function<void(const ExchangeResult&)> done);
    // Whether an exchange runs or waits for the preparation.
    bool busy() const { return busy_; }

    // Ends the current transport; the next use makes a new one. A running exchange is dropped.
    void reset();

private:
    LoggerTransport& transport();
    void endBusy();

    Factory factory_;
    std::unique_ptr<LoggerTransport> transport_;
    bool busy_ = false;
};

} // namespace logger
