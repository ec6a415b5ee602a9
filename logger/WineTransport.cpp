#include "logger/WineTransport.h"

#include "logger/win32/HelperProtocol.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <vector>

namespace logger {
namespace {

constexpr char kHelperName[] = "marlwick-wine-helper.exe";
// Far above any real answer (about 2 KB); a longer line is garbage.
constexpr qsizetype kMaxLine = 64 * 1024;
// Far above the windows of any desktop.
constexpr std::size_t kMaxWindows = 10000;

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

WineTransport::WineTransport(Options options) : options_(std::move(options)) {}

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
        std::string_view text = *line;
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        if (text == helper::kEnd)
            break;
        auto window = helper::parseWindow(text);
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

void WineTransport::stop()
{
    if (process_) {
        if (process_->state() != QProcess::NotRunning) {
            process_->write(QByteArray(helper::kQuit.data(), helper::kQuit.size()) + '\n');
            process_->closeWriteChannel();
            if (!process_->waitForFinished(2000)) {
                process_->kill();
                process_->waitForFinished(2000);
            }
        }
        process_.reset();
    }
    pending_.clear();
    failed_ = false;
}

bool WineTransport::ensureStarted()
{
    if (failed_)
        return false;
    if (process_)
        return true;
    if (options_.helper.isEmpty() || !QFileInfo::exists(options_.helper)) {
        failed_ = true;
        return false;
    }
    process_ = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("WINEDEBUG")))
        environment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    process_->setProcessEnvironment(environment);
    // Wine's own messages are of no use here, and an unread pipe could fill up.
    process_->setStandardErrorFile(QProcess::nullDevice());
    process_->setReadChannel(QProcess::StandardOutput);
    process_->start(options_.wine, {options_.helper});
    if (!process_->waitForStarted(options_.startTimeoutMs)) {
        fail();
        return false;
    }
    auto banner = readLine(options_.startTimeoutMs);
    if (banner && !banner->empty() && banner->back() == '\r')
        banner->pop_back();
    if (!banner || *banner != helper::kBanner) {
        fail();
        return false;
    }
    return true;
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
        if (pending_.size() > kMaxLine || deadline.hasExpired())
            return std::nullopt;
        if (!process_->waitForReadyRead(static_cast<int>(deadline.remainingTime())) &&
            process_->bytesAvailable() == 0)
            return std::nullopt;
        pending_ += process_->readAllStandardOutput();
    }
}

void WineTransport::fail()
{
    if (process_) {
        process_->kill();
        process_->waitForFinished(2000);
        process_.reset();
    }
    pending_.clear();
    failed_ = true;
}

} // namespace logger
