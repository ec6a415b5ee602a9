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
        std::string_view entry = list.substr(start, comma == std::string_view::npos
                                                        ? std::string_view::npos
                                                        : comma - start);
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

// Sends one request; the answer's lines when it was answered.
bool ask(LoggerTransport& transport, std::uint64_t window, std::uint32_t code,
         const std::string& data, std::vector<std::string>& lines)
{
    CopyDataResult result = transport.sendCopyData(window, code, data);
    if (result.result <= 0)
        return false;
    // The transport hands over the reply buffer; the receiver's rule again keeps any
    // transport honest about the size limit and the C-string end.
    lines = answerLines(acceptReply(result.reply.data(), result.reply.size()));
    return true;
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

ExchangeResult runExchange(LoggerTransport& transport, std::string_view oldVersionList)
{
    ExchangeResult result;
    if (transport.exchangeWhole(oldVersionList, result))
        return result;
    transport.enumerateWindows([&](const TopLevelWindow& window) {
        if (window.className != loggerWindowClass)
            return true;
        if (result.windows.size() == maxLoggerWindows)
            return false; // a further window stops the search and is left out
        result.windows.push_back({window.handle, window.title, false});
        return true;
    });
    result.found = !result.windows.empty();
    if (!result.found)
        return result;

    const std::vector<std::string> entries = oldVersionEntries(oldVersionList);
    for (LoggerWindow& window : result.windows)
        window.oldVersion = isOldVersion(window.title, entries);

    static const std::string inputCaption = text::toAnsi(u"入力");
    static const std::string selectionCaption = text::toAnsi(u"選択");

    std::size_t windowNumber = 0;
    for (const LoggerWindow& window : result.windows) {
        ++windowNumber;
        const std::size_t recordFirstLine = window.oldVersion ? 0 : 1;
        std::vector<std::string> lines;

        // The input window's answer carries Call on line 1 even in old versions.
        if (ask(transport, window.handle, inputRequestCode, {}, lines) &&
            !lineAt(lines, 1).empty())
            result.rows.push_back(rowFrom(windowNumber, inputCaption, lines, 1));
        if (ask(transport, window.handle, selectionRequestCode, {}, lines) &&
            !lineAt(lines, recordFirstLine).empty())
            result.rows.push_back(rowFrom(windowNumber, selectionCaption, lines, recordFirstLine));

        std::int64_t newest = 0;
        if (ask(transport, window.handle, countRequestCode, {}, lines))
            newest = newestRecordNumber(lines);

        // Ten requests whatever the count, so also numbers of 0 and below.
        for (std::int64_t k = 0; k < 10; ++k) {
            const std::string number = std::to_string(newest - k);
            if (ask(transport, window.handle, recordRequestCode, number, lines))
                result.rows.push_back(rowFrom(windowNumber, number, lines, recordFirstLine));
        }
    }
    return result;
}

} // namespace logger
