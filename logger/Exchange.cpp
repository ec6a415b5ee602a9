#include "logger/Exchange.h"

#include "text/AnsiText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace logger {
namespace {

std::vector<std::string> oldVersionEntries(std::string_view list)
{
    std::vector<std::string> entries;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = list.find(',', start);
        std::string_view entry = list.substr(
            start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        if (!entry.empty())
            entries.emplace_back(entry);
        if (comma == std::string_view::npos)
            return entries;
        start = comma + 1;
    }
}

bool isOldVersion(std::string_view title, const std::vector<std::string>& entries)
{
    return std::any_of(entries.begin(), entries.end(), [&](const std::string& entry) {
        return title.find(entry) != std::string_view::npos;
    });
}

// The newest record number from the count answer: line 0 without its first six characters,
// read like strtol. Kept to 32 bits as on Windows, where long is 32 bits, so the numbers
// below it never overflow and both platforms send the same requests.
std::int64_t newestRecordNumber(const std::vector<std::string>& lines)
{
    if (lines.empty())
        return 0;
    const std::string_view line = lines[0];
    std::int64_t n = text::readLong(line.substr(text::charOffset(line, 0, 6)));
    return std::clamp<std::int64_t>(n, INT32_MIN, INT32_MAX);
}

std::string lineAt(const std::vector<std::string>& lines, std::size_t index)
{
    return index < lines.size() ? lines[index] : std::string();
}

ReferenceRow rowFrom(std::size_t windowNumber, std::string_view captionText,
                     const std::vector<std::string>& lines, std::size_t firstFieldLine)
{
    ReferenceRow row;
    row.caption = std::to_string(windowNumber) + "-" + std::string(captionText);
    for (std::size_t i = 0; i < contactFieldCount; ++i)
        row.fields[i] = lineAt(lines, firstFieldLine + i);
    return row;
}

// The answer's lines when the request was answered.
bool answerOf(const CopyDataResult& result, std::vector<std::string>& lines)
{
    if (result.result <= 0)
        return false;
    // The transport hands over the reply buffer; the receiver's rule again keeps any
    // transport honest about the size limit and the C-string end.
    lines = answerLines(acceptReply(result.reply.data(), result.reply.size()));
    return true;
}

const std::string& inputCaption()
{
    static const std::string caption = text::toAnsi(u"入力");
    return caption;
}

const std::string& selectionCaption()
{
    static const std::string caption = text::toAnsi(u"選択");
    return caption;
}

} // namespace

std::string acceptReply(const char* data, std::size_t cbData)
{
    if (data == nullptr || cbData >= replyLimit)
        return {};
    const void* nul = std::memchr(data, '\0', cbData);
    std::size_t length =
        nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - data) : cbData;
    return std::string(data, length);
}

std::vector<std::string> answerLines(std::string_view answer)
{
    // CR and LF are never trail bytes in code page 932, so a byte search splits on whole
    // characters; an invalid lead byte before a CR LF stays at the end of its line.
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < answer.size()) {
        std::size_t end = answer.find("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(answer.substr(start));
            break;
        }
        lines.emplace_back(answer.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

ExchangeSteps::ExchangeSteps(std::string_view oldVersionList) : oldVersionList_(oldVersionList) {}

bool ExchangeSteps::visit(const TopLevelWindow& window)
{
    if (searched_ || window.className != loggerWindowClass)
        return !searched_;
    if (result_.windows.size() == maxLoggerWindows)
        return false; // a further window stops the search and is left out
    result_.windows.push_back({window.handle, window.title, false});
    return true;
}

void ExchangeSteps::searchDone()
{
    if (searched_)
        return;
    searched_ = true;
    result_.found = !result_.windows.empty();
    const std::vector<std::string> entries = oldVersionEntries(oldVersionList_);
    for (LoggerWindow& window : result_.windows)
        window.oldVersion = isOldVersion(window.title, entries);
    prepareRequest();
}

const ExchangeRequest* ExchangeSteps::next() const
{
    return searched_ && window_ < result_.windows.size() ? &request_ : nullptr;
}

void ExchangeSteps::prepareRequest()
{
    if (window_ >= result_.windows.size())
        return;
    request_.window = result_.windows[window_].handle;
    request_.data.clear();
    switch (step_) {
    case 0: request_.code = inputRequestCode; break;
    case 1: request_.code = selectionRequestCode; break;
    case 2: request_.code = countRequestCode; break;
    default:
        // Ten requests whatever the count, so also numbers of 0 and below.
        request_.code = recordRequestCode;
        request_.data = std::to_string(newest_ - std::int64_t(step_ - 3));
        break;
    }
}

const ReferenceRow* ExchangeSteps::answered(const CopyDataResult& result)
{
    if (!next())
        return nullptr;
    const std::size_t windowNumber = window_ + 1;
    const std::size_t recordFirstLine = result_.windows[window_].oldVersion ? 0 : 1;
    std::vector<std::string> lines;
    const bool answered = answerOf(result, lines);
    const std::size_t rows = result_.rows.size();
    switch (step_) {
    case 0:
        // The input window's answer carries Call on line 1 even in old versions.
        if (answered && !lineAt(lines, 1).empty())
            result_.rows.push_back(rowFrom(windowNumber, inputCaption(), lines, 1));
        break;
    case 1:
        if (answered && !lineAt(lines, recordFirstLine).empty())
            result_.rows.push_back(
                rowFrom(windowNumber, selectionCaption(), lines, recordFirstLine));
        break;
    case 2: newest_ = answered ? newestRecordNumber(lines) : 0; break;
    default:
        if (answered)
            result_.rows.push_back(rowFrom(windowNumber, request_.data, lines, recordFirstLine));
        break;
    }
    if (++step_ == requestsPerWindow) {
        step_ = 0;
        newest_ = 0;
        ++window_;
    }
    prepareRequest();
    return result_.rows.size() > rows ? &result_.rows.back() : nullptr;
}

ExchangeResult runExchange(LoggerTransport& transport, std::string_view oldVersionList)
{
    ExchangeResult whole;
    if (transport.exchangeWhole(oldVersionList, whole))
        return whole;
    ExchangeSteps steps(oldVersionList);
    transport.enumerateWindows([&](const TopLevelWindow& window) { return steps.visit(window); });
    steps.searchDone();
    while (const ExchangeRequest* request = steps.next())
        steps.answered(transport.sendCopyData(request->window, request->code, request->data));
    return steps.take();
}

bool rowFitsOneAnswer(const ReferenceRow& row)
{
    std::size_t length = 0;
    for (const std::string& field : row.fields) {
        if (field.find('\0') != std::string::npos || field.find("\r\n") != std::string::npos)
            return false;
        length += field.size() + 2;
    }
    return length - 2 < replyLimit;
}

} // namespace logger
