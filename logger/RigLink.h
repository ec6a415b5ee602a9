#pragma once
// The radio's frequency and mode, read through Hamlib (default: a rigctld, model "NET rigctl")
// in a worker thread of this object's own, since every Hamlib call blocks: the window never
// waits on one. Read only: nothing is ever sent to the radio.
//
// One read is in flight at a time. A read that has not answered within the limit (one second,
// or the poll interval when shorter) counts as failed, and its late reply is dropped; after a
// failure the next try waits longer each time, up to ten seconds, and the last reading stays.

#include "logger/RigReading.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

class QThread;

namespace logger {

class RigWorker;
struct RigInterrupt;

class RigLink : public QObject {
    Q_OBJECT
public:
    // Starts reading the radio from the event loop, so that signals connected right after
    // construction see the first reading. Hamlib stays silent on the terminal unless the
    // environment variable MARLWICK_RIG_DEBUG names a level (1 to 6).
    RigLink(const RigSettings& settings, QObject* parent);
    // Returns within the Hamlib time limit even while a read hangs; no signal comes after.
    ~RigLink() override;

    const RigSettings& settings() const { return settings_; }
    const RigStatus& status() const { return status_; }
    QString statusText() const;
    // The last reading, also after later failures; nothing before the first.
    std::optional<RigReading> reading() const { return last_; }

    // Reads the radio once more, now: readNowDone follows from the event loop with the reading
    // of a read that began after the call, or a failure. A read already in flight was asked
    // before the knob may have turned: a fresh one follows it (a failed one answers at once).
    // Also cuts short the pause after failures.
    void readNow();

signals:
    // A read found the radio on another frequency or mode than the last reading (or it is the
    // first reading).
    void readingChanged(const logger::RigReading& reading);
    // A read failed (radio absent, refused, silent or in error); the last reading stays.
    void failed();
    // The status line's text changed.
    void statusChanged(const QString& text);
    // The answer to readNow: ok and the reading, or not ok (reading then empty).
    void readNowDone(bool ok, const logger::RigReading& reading);

private:
    void request();
    void dispatch();
    void takeAnswer(quint64 serial, int outcome, double hz, const QString& mode);
    void timedOut();
    void finish(bool ok, const RigReading& reading, bool noModel);

    RigSettings settings_;
    RigStatus status_;
    std::optional<RigReading> last_;
    std::unique_ptr<QThread> thread_;
    RigWorker* worker_ = nullptr; // lives in thread_; deleted once thread_ has ended
    std::shared_ptr<RigInterrupt> interrupt_;
    QTimer pollTimer_;
    QTimer limitTimer_;
    quint64 issued_ = 0;   // the last read asked for
    bool waiting_ = false; // whether that read is still waited for
    bool sent_ = false;    // whether it has gone to the worker
    bool busy_ = false;    // whether the worker is in Hamlib (maybe with a read given up on)
    bool askedNow_ = false;
    bool readAgainForNow_ = false; // readNow came while a read was in flight
    int failures_ = 0;
};

} // namespace logger

Q_DECLARE_METATYPE(logger::RigReading)
