#include "logger/RigLink.h"

#include <QDeadlineTimer>
#include <QThread>

#include <hamlib/rig.h>
#include <sys/socket.h>

#include <clocale>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>

namespace logger {

// What the window's thread may do to a read that hangs in the worker.
struct RigInterrupt {
    std::mutex mutex;
    int socket = -1; // the open radio's network socket; only the worker closes it
    bool stopping = false;
};

namespace {

enum Outcome { readOk = 0, readFailed = 1, noSuchModel = 2 };

// Hamlib keeps process-wide state (its model table, the text of its last messages) that its
// calls change unguarded; links in several threads take turns.
std::mutex& hamlibMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Per reply of a rigctld. Opening waits for two replies, so a silent one fails within the
// link's limit of one second.
constexpr const char* netReplyTimeoutMs = "400";
// How long the close waits for the worker: opening at a silent rigctld, with room to spare.
constexpr int closeWaitMs = 1500;

// Hamlib 4.5's NET rigctl opening allocates the tone lists of rigctld's radio into the model's
// capabilities, which every radio of the model shares, in place of the lists there before:
// each reopening would leave those behind. The lists an opening put there (with the Hamlib
// mutex held); the model's own lists, before any opening, are not Hamlib's to free.
tone_t* netCtcssList = nullptr;
tone_t* netDcsList = nullptr;

// After an opening: frees a list that an earlier opening allocated and this one replaced. No
// radio points to it: radios reach the lists through the shared capabilities only.
void freeReplacedList(tone_t* before, tone_t* now, tone_t*& allocated)
{
    if (now == before)
        return;
    if (allocated == before)
        std::free(allocated);
    allocated = now;
}

void setConf(RIG* rig, const char* name, const char* value)
{
    rig_set_conf(rig, rig_token_lookup(rig, name), value);
}

} // namespace

// Owns the Hamlib handle; every call of it is made in the worker thread.
class RigWorker : public QObject {
    Q_OBJECT
public:
    RigWorker(RigSettings settings, std::shared_ptr<RigInterrupt> interrupt)
        : settings_(std::move(settings)), interrupt_(std::move(interrupt))
    {
    }
    // Runs in the worker thread as it ends.
    ~RigWorker() override
    {
        std::lock_guard hamlib(hamlibMutex());
        close();
    }

    void read(quint64 serial)
    {
        const auto [outcome, reading] = readOnce();
        emit answered(serial, outcome, reading.hz, QString::fromStdString(reading.mode));
    }

signals:
    void answered(quint64 serial, int outcome, double hz, const QString& mode);

private:
    std::pair<int, RigReading> readOnce()
    {
        if (stopping())
            return {readFailed, {}};
        std::lock_guard hamlib(hamlibMutex());
        if (!rig_) {
            const int opened = open();
            if (opened != readOk)
                return {opened, {}};
        }
        freq_t hz = 0;
        rmode_t mode = RIG_MODE_NONE;
        pbwidth_t width = 0;
        if (rig_get_freq(rig_, RIG_VFO_CURR, &hz) != RIG_OK
            || rig_get_mode(rig_, RIG_VFO_CURR, &mode, &width) != RIG_OK) {
            // The link may be out of step with its peer: the next try opens it afresh.
            close();
            return {readFailed, {}};
        }
        const char* name = rig_strrmode(mode);
        return {readOk, {hz, name ? name : ""}};
    }

    int open()
    {
        rig_set_debug(
            rig_debug_level_e(rigDebugLevelOf(qgetenv("MARLWICK_RIG_DEBUG").toStdString())));
        rig_ = rig_init(rig_model_t(settings_.model));
        if (!rig_)
            return noSuchModel;
        if (!settings_.port.empty())
            setConf(rig_, "rig_pathname", settings_.port.c_str());
        if (settings_.model == RIG_MODEL_NETRIGCTL) {
            setConf(rig_, "timeout", netReplyTimeoutMs);
            setConf(rig_, "retry", "0");
        }
        // Every poll asks the radio: Hamlib's own cache would show a change late.
        rig_set_cache_timeout_ms(rig_, HAMLIB_CACHE_ALL, 0);
        tone_t* const ctcssBefore = rig_->caps->ctcss_list;
        tone_t* const dcsBefore = rig_->caps->dcs_list;
        const bool opened = rig_open(rig_) == RIG_OK;
        if (settings_.model == RIG_MODEL_NETRIGCTL) {
            freeReplacedList(ctcssBefore, rig_->caps->ctcss_list, netCtcssList);
            freeReplacedList(dcsBefore, rig_->caps->dcs_list, netDcsList);
        }
        if (!opened) {
            rig_cleanup(rig_);
            rig_ = nullptr;
            return readFailed;
        }
        bool stop = false;
        {
            std::lock_guard lock(interrupt_->mutex);
            stop = interrupt_->stopping;
            if (!stop && rig_->state.rigport.type.rig == RIG_PORT_NETWORK)
                interrupt_->socket = rig_->state.rigport.fd;
        }
        if (stop) {
            close();
            return readFailed;
        }
        return readOk;
    }

    // With the Hamlib mutex held.
    void close()
    {
        if (!rig_)
            return;
        int socket = -1;
        {
            std::lock_guard lock(interrupt_->mutex);
            socket = std::exchange(interrupt_->socket, -1);
        }
        // rig_close waits for rigctld's goodbye, which a silent one never gives.
        if (socket >= 0)
            ::shutdown(socket, SHUT_RDWR);
        rig_close(rig_);
        rig_cleanup(rig_);
        rig_ = nullptr;
    }

    bool stopping() const
    {
        std::lock_guard lock(interrupt_->mutex);
        return interrupt_->stopping;
    }

    const RigSettings settings_;
    const std::shared_ptr<RigInterrupt> interrupt_;
    RIG* rig_ = nullptr;
};

RigLink::RigLink(const RigSettings& settings, QObject* parent)
    : QObject(parent), settings_(settings), thread_(std::make_unique<QThread>()),
      interrupt_(std::make_shared<RigInterrupt>())
{
    // Hamlib 4.5 switches LC_NUMERIC to "C" around its exchanges and then back to the name it
    // asked for before, which that switch has freed unless the name is "C" already. Qt keeps
    // its own number formats, so the C library's can stay "C" for the whole run.
    std::setlocale(LC_NUMERIC, "C");
    status_.model = settings_.model;
    status_.port = settings_.port;
    worker_ = new RigWorker(settings_, interrupt_);
    worker_->moveToThread(thread_.get());
    connect(worker_, &RigWorker::answered, this, &RigLink::takeAnswer);
    // The worker (and with it the Hamlib handle) goes in its own thread as the thread ends.
    connect(thread_.get(), &QThread::finished, worker_, &QObject::deleteLater);
    thread_->setObjectName(QStringLiteral("rig"));
    thread_->start();

    pollTimer_.setSingleShot(true);
    limitTimer_.setSingleShot(true);
    connect(&pollTimer_, &QTimer::timeout, this, &RigLink::request);
    connect(&limitTimer_, &QTimer::timeout, this, &RigLink::timedOut);
    pollTimer_.start(0);
}

RigLink::~RigLink()
{
    // No answer of the worker reaches this object from here on; one already queued goes with
    // this object's posted events, undelivered.
    disconnect(worker_, nullptr, this, nullptr);
    {
        std::lock_guard lock(interrupt_->mutex);
        interrupt_->stopping = true;
        // Wakes a read that waits on a silent rigctld.
        if (interrupt_->socket >= 0)
            ::shutdown(interrupt_->socket, SHUT_RDWR);
    }
    thread_->quit();
    if (!thread_->wait(QDeadlineTimer(closeWaitMs))) {
        // Still inside Hamlib (opening a radio slower than its limits): the thread ends on its
        // own and closes the radio then; the close of the window does not wait for it.
        (void)thread_.release();
    }
}

QString RigLink::statusText() const { return QString::fromStdString(rigStatusText(status_)); }

void RigLink::readNow()
{
    if (status_.state == RigState::UnknownModel) {
        QTimer::singleShot(0, this, [this] { emit readNowDone(false, {}); });
        return;
    }
    askedNow_ = true;
    if (waiting_)
        readAgainForNow_ = true;
    else
        request();
}

void RigLink::request()
{
    if (waiting_ || status_.state == RigState::UnknownModel)
        return;
    pollTimer_.stop();
    ++issued_;
    waiting_ = true;
    sent_ = false;
    limitTimer_.start(rigAnswerLimit(settings_));
    dispatch();
}

void RigLink::dispatch()
{
    // One read in Hamlib at a time: after a read given up on, the next goes once it is back.
    if (!waiting_ || sent_ || busy_)
        return;
    sent_ = true;
    busy_ = true;
    QMetaObject::invokeMethod(
        worker_, [worker = worker_, serial = issued_] { worker->read(serial); },
        Qt::QueuedConnection);
}

void RigLink::takeAnswer(quint64 serial, int outcome, double hz, const QString& mode)
{
    busy_ = false;
    if (waiting_ && serial == issued_) {
        waiting_ = false;
        limitTimer_.stop();
        finish(outcome == readOk, RigReading{hz, mode.toStdString()}, outcome == noSuchModel);
        return;
    }
    dispatch();
}

void RigLink::timedOut()
{
    if (!waiting_)
        return;
    waiting_ = false;
    finish(false, {}, false);
}

void RigLink::finish(bool ok, const RigReading& reading, bool noModel)
{
    RigStatus status = status_;
    bool changed = false;
    if (ok) {
        failures_ = 0;
        status.state = RigState::Reading;
        status.reading = reading;
        changed = !last_ || *last_ != reading;
        last_ = reading;
        pollTimer_.start(settings_.pollMs);
    } else if (noModel) {
        status.state = RigState::UnknownModel;
    } else {
        ++failures_;
        status.state = RigState::NoAnswer;
        pollTimer_.start(rigRetryPauseMs(settings_.pollMs, failures_));
    }
    // A read asked before readNow answers it only by failing; a good one is followed by a
    // fresh read, which answers.
    const bool readAgain = askedNow_ && std::exchange(readAgainForNow_, false) && ok;
    const bool answerNow = !readAgain && std::exchange(askedNow_, false);
    const QString before = statusText();
    status_ = status;
    const QString after = statusText();

    if (after != before)
        emit statusChanged(after);
    if (changed)
        emit readingChanged(reading);
    if (!ok)
        emit failed();
    if (readAgain)
        request();
    if (answerNow)
        emit readNowDone(ok, ok ? reading : RigReading{});
}

} // namespace logger

#include "RigLink.moc"
