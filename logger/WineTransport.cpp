#include "logger/WineTransport.h"

#include "logger/HelperProtocol.h"
#include "text/AnsiText.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace logger {
namespace {

constexpr char kHelperName[] = "marlwick-wine-helper.exe";
// Far above any real answer (about 2 KB); a longer line is garbage.
constexpr qsizetype kMaxLine = 64 * 1024;
// Far above the windows of any desktop.
constexpr std::size_t kMaxWindows = 10000;
// Far above the lines of a whole exchange's answer: 10 windows, 120 rows, and a progress line
// a second while up to 120 requests take up to 3 seconds each.
constexpr std::size_t kMaxExchangeLines = 10000;
// Output that no request asked for: the real helper writes none, so a little is noise and
// more is a helper gone wrong.
constexpr qsizetype kMaxUnasked = 64 * 1024;

} // namespace

struct WineTransport::Exchange {
    ExchangeResult result;
    std::function<void(ExchangeResult)> done;
    QElapsedTimer since;
};

// A call that waits for its answer and reads it itself; what came before it was not asked for.
class WineTransport::BlockingCall {
public:
    explicit BlockingCall(WineTransport& transport) : transport_(transport)
    {
        transport_.blockingCall_ = true;
        transport_.pending_.clear();
        transport_.dropped_ = 0;
    }
    ~BlockingCall() { transport_.blockingCall_ = false; }
    BlockingCall(const BlockingCall&) = delete;
    BlockingCall& operator=(const BlockingCall&) = delete;

private:
    WineTransport& transport_;
};

WineTransport::Options WineTransport::defaultOptions()
{
    Options options;
    QString wine = qEnvironmentVariable("MARLWICK_WINE");
    if (!wine.isEmpty())
        options.wine = wine;
    options.helper = qEnvironmentVariable("MARLWICK_WINE_HELPER");
    if (options.helper.isEmpty() && QCoreApplication::instance()) {
        QString beside =
            QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kHelperName);
        if (QFileInfo::exists(beside))
            options.helper = beside;
    }
#ifdef MARLWICK_WINE_HELPER_BUILD_PATH
    if (options.helper.isEmpty())
        options.helper = QStringLiteral(MARLWICK_WINE_HELPER_BUILD_PATH);
#endif
    return options;
}

WineTransport::WineTransport(Options options)
    : options_(std::move(options)), context_(std::make_unique<QObject>())
{
    exchangeTimer_ = new QTimer(context_.get());
    exchangeTimer_->setSingleShot(true);
    // Out of time, the whole exchange or one answer: what came in so far, and a new helper
    // next time (this one is still busy with the exchange).
    QObject::connect(exchangeTimer_, &QTimer::timeout, context_.get(), [this] {
        if (exchange_)
            finishExchange(std::move(exchange_->result), false);
    });
    startTimer_ = new QTimer(context_.get());
    startTimer_->setSingleShot(true);
    QObject::connect(startTimer_, &QTimer::timeout, context_.get(), [this] {
        if (state_ == State::Starting)
            fail();
    });
}

QString WineTransport::winePrefix() const
{
    QString prefix = qEnvironmentVariable("WINEPREFIX");
    if (prefix.isEmpty())
        prefix = options_.prefix;
    if (prefix.isEmpty())
        prefix = QDir::homePath() + QStringLiteral("/.wine");
    return prefix;
}

WineTransport::~WineTransport() { stop(); }

void WineTransport::enumerateWindows(const std::function<bool(const TopLevelWindow&)>& visit)
{
    if (!ensureStarted())
        return;
    BlockingCall call(*this);
    if (!writeLine(helper::formatEnumerate()))
        return;
    // The whole list first: a visitor that stops early must not leave lines unread.
    std::vector<TopLevelWindow> windows;
    QDeadlineTimer deadline(options_.answerTimeoutMs);
    for (;;) {
        auto line = readLine(static_cast<int>(deadline.remainingTime()));
        if (!line || windows.size() >= kMaxWindows) {
            fail();
            return;
        }
        const std::string_view entry = text::withoutTrailingCr(*line);
        if (entry == helper::kEnd)
            break;
        auto window = helper::parseWindow(entry);
        if (!window) {
            fail();
            return;
        }
        windows.push_back(std::move(*window));
    }
    for (const auto& window : windows)
        if (!visit(window))
            return;
}

CopyDataResult WineTransport::sendCopyData(std::uint64_t window, std::uint32_t code,
                                           const std::string& data)
{
    if (!ensureStarted())
        return {};
    BlockingCall call(*this);
    if (!writeLine(helper::formatSend({window, code, data})))
        return {};
    auto line = readLine(options_.answerTimeoutMs);
    auto result = line ? helper::parseResult(*line) : std::nullopt;
    if (!result) {
        fail();
        return {};
    }
    return *result;
}

bool WineTransport::exchangeWhole(std::string_view oldVersionList, ExchangeResult& result)
{
    if (!ensureStarted() || !helperExchanges_)
        return false;
    result = {};
    BlockingCall call(*this);
    if (!writeLine(helper::formatExchange(oldVersionList)))
        return true;
    // Windows, rows and progress lines are bounded; a helper that goes on and on is broken.
    for (std::size_t count = 0; count < kMaxExchangeLines; ++count) {
        auto line = readLine(options_.answerTimeoutMs);
        const auto kind =
            line ? helper::readExchangeLine(*line, result) : helper::ExchangeLine::Invalid;
        if (kind == helper::ExchangeLine::End)
            return true;
        if (kind == helper::ExchangeLine::Invalid)
            break;
    }
    fail();
    result = {};
    return true;
}

bool WineTransport::startExchange(std::string_view oldVersionList,
                                  std::function<void(ExchangeResult)> done)
{
    // runExchange then: at once for a failed helper (no prefix, no Wine, or it broke), which
    // finds nothing, and request by request for a helper without EXCHANGE.
    if (state_ == State::Failed || (state_ == State::Ready && !helperExchanges_))
        return false;
    cancelExchange();
    if (state_ != State::Ready) {
        // Not started or still starting: nothing found, as from an empty desktop.
        QMetaObject::invokeMethod(
            context_.get(), [done = std::move(done)] { done({}); }, Qt::QueuedConnection);
        return true;
    }
    exchange_ = std::make_unique<Exchange>();
    exchange_->done = std::move(done);
    exchange_->since.start();
    pending_.clear();
    dropped_ = 0;
    std::string line = helper::formatExchange(oldVersionList);
    line += '\n';
    // Small enough for the pipe; QProcess writes it from the event loop if need be.
    if (process_->write(line.data(), qint64(line.size())) != qint64(line.size())) {
        finishExchange({}, false);
        return true;
    }
    armExchangeTimer();
    return true;
}

void WineTransport::cancelExchange()
{
    if (!exchange_)
        return;
    exchange_.reset();
    exchangeTimer_->stop();
    fail(); // it is in the middle of the exchange: a new one for the next
}

void WineTransport::armExchangeTimer()
{
    // Each line within one answer's time, and the whole within that time per request that
    // the windows found allow (the search counting as one).
    const qint64 allowed = qint64(options_.answerTimeoutMs)
                           * qint64(1 + requestsPerWindow * exchange_->result.windows.size());
    const qint64 left = std::max<qint64>(0, allowed - exchange_->since.elapsed());
    exchangeTimer_->start(int(std::min<qint64>(left, options_.answerTimeoutMs)));
}

void WineTransport::takeExchangeLines()
{
    pending_ += process_->readAllStandardOutput();
    for (;;) {
        const qsizetype end = pending_.indexOf('\n');
        if (end < 0)
            break;
        const std::string line(pending_.constData(), std::size_t(end));
        pending_.remove(0, end + 1);
        switch (helper::readExchangeLine(line, exchange_->result)) {
        case helper::ExchangeLine::End: finishExchange(std::move(exchange_->result), true); return;
        case helper::ExchangeLine::Invalid:
            // A helper that says what no exchange gives: nothing it said counts.
            finishExchange({}, false);
            return;
        default: break;
        }
    }
    if (pending_.size() > kMaxLine) {
        finishExchange({}, false);
        return;
    }
    armExchangeTimer();
}

void WineTransport::finishExchange(ExchangeResult result, bool helperSound)
{
    auto done = std::move(exchange_->done);
    exchange_.reset();
    result.found = !result.windows.empty(); // also when it ran out of time
    exchangeTimer_->stop();
    pending_.clear();
    if (!helperSound)
        fail();
    // From the event loop, never from inside the process's signal: the caller may end this
    // transport in it.
    QMetaObject::invokeMethod(
        context_.get(),
        [done = std::move(done), result = std::move(result)]() mutable { done(std::move(result)); },
        Qt::QueuedConnection);
}

void WineTransport::prepare()
{
    if (state_ == State::Failed)
        dropProcess();
    if (state_ == State::Idle)
        start();
}

bool WineTransport::preparing() const { return state_ == State::Starting; }

void WineTransport::whenPrepared(std::function<void()> ready)
{
    if (state_ == State::Starting)
        waiting_.push_back(std::move(ready));
    else
        ready();
}

void WineTransport::stop()
{
    cancelExchange(); // busy with one, it would read QUIT only at its end
    if (process_) {
        process_->disconnect();
        if (process_->state() != QProcess::NotRunning) {
            process_->write(QByteArray(helper::kQuit.data(), helper::kQuit.size()) + '\n');
            process_->closeWriteChannel();
            if (!process_->waitForFinished(2000)) {
                process_->kill();
                process_->waitForFinished(2000);
            }
        }
    }
    dropProcess();
}

void WineTransport::start()
{
    // Only in a prefix that is there: Wine would make a new one, and the logger cannot be in it.
    const QString prefix = winePrefix();
    if (!prefix.startsWith(QLatin1Char('/'))) {
        if (!toldBadPrefix_) {
            toldBadPrefix_ = true;
            const bool fromEnvironment = !qEnvironmentVariable("WINEPREFIX").isEmpty();
            std::fprintf(stderr,
                         "marlwick: %s \"%s\" is not an absolute path; Hamlog is not looked for\n",
                         fromEnvironment ? "WINEPREFIX" : "WinePrefix in the settings file",
                         prefix.toLocal8Bit().constData());
            std::fflush(stderr);
        }
        state_ = State::Failed;
        return;
    }
    if (!QFileInfo(prefix + QStringLiteral("/system.reg")).isFile()) {
        state_ = State::Failed;
        return;
    }
    const bool haveWine = options_.wine.contains(QLatin1Char('/'))
                              ? QFileInfo(options_.wine).isExecutable()
                              : !QStandardPaths::findExecutable(options_.wine).isEmpty();
    if (!haveWine || options_.helper.isEmpty() || !QFileInfo::exists(options_.helper)) {
        state_ = State::Failed;
        return;
    }
    process_ = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("WINEDEBUG")))
        environment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    environment.insert(QStringLiteral("WINEPREFIX"), prefix);
    process_->setProcessEnvironment(environment);
    // Wine's own messages are of no use here, and an unread pipe could fill up.
    process_->setStandardErrorFile(QProcess::nullDevice());
    process_->setReadChannel(QProcess::StandardOutput);
    QProcess* process = process_.get();
    QObject::connect(process, &QProcess::readyReadStandardOutput, process, [this] { onOutput(); });
    QObject::connect(process, &QProcess::finished, process, [this] { onEnded(); });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [this](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart || error == QProcess::Crashed)
                             onEnded();
                     });
    state_ = State::Starting;
    startDeadline_ = QDeadlineTimer(options_.startTimeoutMs);
    startTimer_->start(options_.startTimeoutMs);
    process->start(options_.wine, {options_.helper});
    if (state_ == State::Starting && process->state() == QProcess::NotRunning)
        fail();
}

bool WineTransport::ensureStarted()
{
    if (exchange_)
        return false; // the helper is busy with it
    if (state_ == State::Idle)
        start();
    if (state_ == State::Starting)
        waitUntilStarted();
    return state_ == State::Ready;
}

void WineTransport::waitUntilStarted()
{
    while (state_ == State::Starting) {
        if (startDeadline_.hasExpired()) {
            fail();
            return;
        }
        // Output and the end of the process arrive through the signals, also while waiting.
        QProcess* process = process_.get();
        if (!process->waitForReadyRead(static_cast<int>(startDeadline_.remainingTime()))
            && state_ == State::Starting && process->state() == QProcess::NotRunning)
            fail();
    }
}

void WineTransport::onOutput()
{
    if (state_ == State::Ready) {
        if (blockingCall_)
            return; // it reads its answer itself
        if (exchange_) {
            takeExchangeLines();
            return;
        }
        dropped_ += process_->readAllStandardOutput().size();
        if (dropped_ > kMaxUnasked)
            fail();
        return;
    }
    if (state_ != State::Starting)
        return;
    pending_ += process_->readAllStandardOutput();
    const qsizetype end = pending_.indexOf('\n');
    if (end < 0) {
        if (pending_.size() > kMaxLine)
            fail();
        return;
    }
    const QByteArray banner = pending_.left(end);
    pending_.remove(0, end + 1);
    const std::string_view greeting =
        text::withoutTrailingCr(std::string_view(banner.constData(), std::size_t(banner.size())));
    helperExchanges_ = greeting == helper::kBanner;
    if (helperExchanges_ || greeting == helper::kBannerWithoutExchange)
        settle(State::Ready);
    else
        fail();
}

void WineTransport::onEnded()
{
    // A request that is reading at this moment finds out on its own; an exchange keeps what
    // came in before.
    if (exchange_ && state_ == State::Ready) {
        takeExchangeLines();
        if (exchange_)
            finishExchange(std::move(exchange_->result), false);
    }
    if (state_ == State::Starting || state_ == State::Ready)
        fail();
}

void WineTransport::settle(State state)
{
    const bool wasStarting = state_ == State::Starting;
    state_ = state;
    if (!wasStarting)
        return;
    startTimer_->stop();
    for (auto& ready : std::exchange(waiting_, {}))
        QMetaObject::invokeMethod(context_.get(), std::move(ready), Qt::QueuedConnection);
}

bool WineTransport::writeLine(const std::string& line)
{
    QByteArray bytes(line.data(), static_cast<qsizetype>(line.size()));
    bytes += '\n';
    if (process_->write(bytes) != bytes.size()
        || !process_->waitForBytesWritten(options_.answerTimeoutMs)) {
        fail();
        return false;
    }
    return true;
}

std::optional<std::string> WineTransport::readLine(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        qsizetype end = pending_.indexOf('\n');
        if (end >= 0) {
            std::string line(pending_.constData(), static_cast<std::size_t>(end));
            pending_.remove(0, end + 1);
            return line;
        }
        if (pending_.size() > kMaxLine || deadline.hasExpired() || state_ != State::Ready)
            return std::nullopt;
        QProcess* process = process_.get();
        const bool more = process->waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        if (state_ != State::Ready) // the helper ended meanwhile
            return std::nullopt;
        if (!more && process->bytesAvailable() == 0)
            return std::nullopt;
        pending_ += process->readAllStandardOutput();
    }
}

void WineTransport::fail()
{
    if (exchange_) {
        finishExchange(std::move(exchange_->result), false); // which comes back here
        return;
    }
    if (process_) {
        process_->disconnect();
        process_->kill();
        process_->waitForFinished(2000);
    }
    dropProcess();
    settle(State::Failed);
}

void WineTransport::dropProcess()
{
    startTimer_->stop();
    // It may be the sender of the signal being handled: deleted once that has returned, or
    // with the transport (a deleteLater never runs once the event loop has ended).
    if (process_) {
        process_->disconnect();
        QProcess* ended = process_.release();
        ended->setParent(context_.get());
        ended->deleteLater();
    }
    pending_.clear();
    settle(State::Idle);
}

} // namespace logger
