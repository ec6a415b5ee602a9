#include "logger/WineTransport.h"

#include "logger/win32/HelperProtocol.h"
#include "text/AnsiText.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTimer>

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

} // namespace

WineTransport::Options WineTransport::defaultOptions()
{
    Options options;
    QString wine = qEnvironmentVariable("MARLWICK_WINE");
    if (!wine.isEmpty())
        options.wine = wine;
    options.helper = qEnvironmentVariable("MARLWICK_WINE_HELPER");
    if (options.helper.isEmpty() && QCoreApplication::instance()) {
        QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                         QLatin1String(kHelperName);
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
}

WineTransport::~WineTransport() { stop(); }

void WineTransport::enumerateWindows(const std::function<bool(const TopLevelWindow&)>& visit)
{
    if (!ensureStarted() || !writeLine(helper::formatEnumerate()))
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
    if (!ensureStarted() || !writeLine(helper::formatSend({window, code, data})))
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
    if (!writeLine(helper::formatExchange(oldVersionList)))
        return true;
    // Windows, rows and progress lines are bounded; a helper that goes on and on is broken.
    for (std::size_t count = 0; count < kMaxExchangeLines; ++count) {
        auto line = readLine(options_.answerTimeoutMs);
        const auto kind = line ? helper::readExchangeLine(*line, result) : helper::ExchangeLine::Invalid;
        if (kind == helper::ExchangeLine::End)
            return true;
        if (kind == helper::ExchangeLine::Invalid)
            break;
    }
    fail();
    result = {};
    return true;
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
    if (environment.value(QStringLiteral("WINEPREFIX")).isEmpty() && !options_.prefix.isEmpty())
        environment.insert(QStringLiteral("WINEPREFIX"), options_.prefix);
    process_->setProcessEnvironment(environment);
    // Wine's own messages are of no use here, and an unread pipe could fill up.
    process_->setStandardErrorFile(QProcess::nullDevice());
    process_->setReadChannel(QProcess::StandardOutput);
    QProcess* process = process_.get();
    QObject::connect(process, &QProcess::readyReadStandardOutput, process, [this] { onOutput(); });
    QObject::connect(process, &QProcess::finished, process, [this] { onEnded(); });
    QObject::connect(process, &QProcess::errorOccurred, process, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart || error == QProcess::Crashed)
            onEnded();
    });
    state_ = State::Starting;
    startDeadline_ = QDeadlineTimer(options_.startTimeoutMs);
    QTimer::singleShot(options_.startTimeoutMs, process, [this, process] {
        if (state_ == State::Starting && process_.get() == process)
            fail();
    });
    process->start(options_.wine, {options_.helper});
    if (state_ == State::Starting && process->state() == QProcess::NotRunning)
        fail();
}

bool WineTransport::ensureStarted()
{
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
        if (!process->waitForReadyRead(static_cast<int>(startDeadline_.remainingTime())) &&
            state_ == State::Starting && process->state() == QProcess::NotRunning)
            fail();
    }
}

void WineTransport::onOutput()
{
    if (state_ != State::Starting)
        return; // answers are read by the request that waits for them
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
    // A request that is reading at this moment finds out on its own.
    if (state_ == State::Starting || state_ == State::Ready)
        fail();
}

void WineTransport::settle(State state)
{
    const bool wasStarting = state_ == State::Starting;
    state_ = state;
    if (!wasStarting)
        return;
    for (auto& ready : std::exchange(waiting_, {}))
        QMetaObject::invokeMethod(context_.get(), std::move(ready), Qt::QueuedConnection);
}

bool WineTransport::writeLine(const std::string& line)
{
    QByteArray bytes(line.data(), static_cast<qsizetype>(line.size()));
    bytes += '\n';
    if (process_->write(bytes) != bytes.size() || !process_->waitForBytesWritten(options_.answerTimeoutMs)) {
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
    // It may be the sender of the signal being handled: deleted once that has returned.
    if (process_)
        process_.release()->deleteLater();
    pending_.clear();
    settle(State::Idle);
}

} // namespace logger
