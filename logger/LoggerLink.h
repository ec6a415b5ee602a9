#pragma once
// The main window's way to the logger: one transport for the whole run, prepared in the
// background ahead of the first press (on Linux, Wine sets up its prefix and the helper
// starts) and kept for every later press.
//
// A press that finds the transport still preparing does not block: the window keeps painting
// under a busy cursor, and the exchange runs once the preparation has ended, whole and in its
// usual order, on the user-interface thread like every other handler.

#include "logger/LoggerTransport.h"

#include <QObject>

#include <functional>
#include <memory>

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

    // Runs `exchange` over the transport: now when it is ready (or has failed), else once its
    // preparation has ended. While one run waits, another is dropped (returns false).
    bool run(std::function<void(LoggerTransport&)> exchange);
    // Whether a run waits for the preparation.
    bool waiting() const { return waiting_; }

    // Ends the current transport; the next use makes a new one. A waiting run is dropped.
    void reset();

private:
    LoggerTransport& transport();
    void endWait();

    Factory factory_;
    std::unique_ptr<LoggerTransport> transport_;
    bool waiting_ = false;
};

} // namespace logger
