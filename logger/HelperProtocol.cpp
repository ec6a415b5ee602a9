/*
 * Encodes and parses the line protocol between this program and a helper that talks to the
 * logger's windows through a LoggerTransport. Commands ENUM, SEND, EXCHANGE and quit go to the
 * helper; W, R, V and O lines and the end, progress and error markers come back. Fields are split
 * at single spaces, byte strings travel as hex with "-" for empty, and handles and codes travel as
 * hex numbers. serve answers command lines until reading fails or quit arrives, and
 * readExchangeLine is the receiving side of serveExchange, checking each line against what a real
 * exchange could produce.
 */
#include "logger/HelperProtocol.h"

#include "text/AnsiText.h"

#include <charconv>
#include <chrono>
#include <vector>

namespace logger::helper {
namespace {

// Lowercase digits for writing; fromHex also reads uppercase.
constexpr char kDigits[] = "0123456789abcdef";

// Splits at single spaces; an empty field between two spaces stays a field.
std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t space = line.find(' ', start);
        if (space == std::string_view::npos) {
            out.push_back(line.substr(start));
            return out;
        }
        out.push_back(line.substr(start, space - start));
        start = space + 1;
    }
}

// The whole text must be one number in T's range: "1f" in base 16 gives 31, while "1f " or an
// overflowing value gives nothing, so stray bytes never pass as part of a field.
template <typename T> std::optional<T> readNumber(std::string_view text, int base)
{
    if (text.empty() || text.front() == '+')
        return std::nullopt;
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::string hexNumber(std::uint64_t value)
{
    // Twenty characters are more than the sixteen hex digits of a 64-bit value, so to_chars cannot
    // run out of room.
    char buf[20];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, 16);
    (void)ec;
    return std::string(buf, end);
}

// "<window number>-入力", "-選択" or "-<record number>", the number of a listed window.
bool isRowCaption(std::string_view caption, std::size_t windows)
{
    const std::size_t dash = caption.find('-');
    if (dash == std::string_view::npos || dash == 0 || caption[0] == '0')
        return false;
    const auto window = readNumber<std::uint64_t>(caption.substr(0, dash), 10);
    if (!window || *window == 0 || *window > windows)
        return false;
    const std::string_view text = caption.substr(dash + 1);
    if (text == text::toAnsi(u"入力") || text == text::toAnsi(u"選択"))
        return true;
    const auto number = readNumber<std::int64_t>(text, 10);
    return number && std::to_string(*number) == text;
}

} // namespace

// An empty string becomes "-" rather than nothing, because fields() keeps an empty field between
// two spaces and fromHex rejects empty text; for example "ab" gives "6162".
std::string toHex(std::string_view bytes)
{
    if (bytes.empty())
        return "-";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
    return out;
}

// Odd length, a non-hex digit or empty text gives nothing; only "-" stands for the empty string.
std::optional<std::string> fromHex(std::string_view hex)
{
    if (hex == "-")
        return std::string();
    if (hex.empty() || hex.size() % 2 != 0)
        return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int hi = nibble(hex[i]), lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        out += static_cast<char>(hi << 4 | lo);
    }
    return out;
}

// A line that matches no form exactly (keyword, field count and readable fields) keeps the Command
// as constructed, which serve answers with the error line.
Command parseCommand(std::string_view line)
{
    auto f = fields(text::withoutTrailingCr(line));
    Command command;
    if (f.size() == 1 && f[0] == "ENUM") {
        command.kind = CommandKind::Enumerate;
    } else if (f.size() == 2 && f[0] == "EXCHANGE") {
        if (auto list = fromHex(f[1])) {
            command.kind = CommandKind::Exchange;
            command.oldVersionList = std::move(*list);
        }
    } else if (f.size() == 1 && f[0] == kQuit) {
        command.kind = CommandKind::Quit;
    } else if (f.size() == 4 && f[0] == "SEND") {
        auto window = readNumber<std::uint64_t>(f[1], 16);
        auto code = readNumber<std::uint32_t>(f[2], 16);
        auto data = fromHex(f[3]);
        if (window && code && data) {
            command.kind = CommandKind::Send;
            command.send = {*window, *code, std::move(*data)};
        }
    }
    return command;
}

std::string formatEnumerate() { return "ENUM"; }

// The data is hex-encoded, so its bytes may hold spaces, NULs or line breaks without splitting the
// line.
std::string formatSend(const SendCommand& command)
{
    return "SEND " + hexNumber(command.window) + ' ' + hexNumber(command.code) + ' '
           + toHex(command.data);
}

std::string formatWindow(const TopLevelWindow& window)
{
    return "W " + hexNumber(window.handle) + ' ' + toHex(window.className) + ' '
           + toHex(window.title);
}

std::string formatResult(const CopyDataResult& result)
{
    // The result is written in decimal and may be negative; parseResult reads it back as a signed
    // number.
    return "R " + std::to_string(result.result) + ' ' + toHex(result.reply);
}

std::string formatExchange(std::string_view oldVersionList)
{
    return "EXCHANGE " + toHex(oldVersionList);
}

std::string formatExchangeWindow(const LoggerWindow& window)
{
    return "V " + hexNumber(window.handle) + ' ' + toHex(window.title) + ' '
           + (window.oldVersion ? '1' : '0');
}

std::string formatExchangeRow(const ReferenceRow& row)
{
    std::string out = "O " + toHex(row.caption);
    for (const std::string& field : row.fields)
        out += ' ' + toHex(field);
    return out;
}

// All V lines come before any O line, and readExchangeLine depends on that order, since it checks
// row captions and the row limit against the windows read so far.
std::string formatExchangeResult(const ExchangeResult& result)
{
    std::string out;
    for (const LoggerWindow& window : result.windows)
        out += formatExchangeWindow(window) + '\n';
    for (const ReferenceRow& row : result.rows)
        out += formatExchangeRow(row) + '\n';
    out += kEnd;
    return out;
}

// One line of the helper's exchange answer, added to `result`; an Invalid line leaves `result`
// unchanged.
ExchangeLine readExchangeLine(std::string_view line, ExchangeResult& result)
{
    auto f = fields(text::withoutTrailingCr(line));
    if (f.size() == 1 && f[0] == kProgress)
        return ExchangeLine::Progress;
    if (f.size() == 1 && f[0] == kEnd) {
        result.found = !result.windows.empty();
        return ExchangeLine::End;
    }
    // An eleventh window line, or a mark other than 0 or 1, is not taken as a window and ends up
    // Invalid.
    if (f.size() == 4 && f[0] == "V" && result.windows.size() < maxLoggerWindows
        && (f[3] == "0" || f[3] == "1")) {
        auto handle = readNumber<std::uint64_t>(f[1], 16);
        auto title = fromHex(f[2]);
        if (!handle || !title)
            return ExchangeLine::Invalid;
        result.windows.push_back({*handle, std::move(*title), f[3] == "1"});
        return ExchangeLine::Window;
    }
    // At most 12 rows per window: input, selection and ten records.
    if (f.size() == 2 + contactFieldCount && f[0] == "O"
        && result.rows.size() < 12 * result.windows.size()) {
        ReferenceRow row;
        auto caption = fromHex(f[1]);
        if (!caption)
            return ExchangeLine::Invalid;
        row.caption = std::move(*caption);
        for (std::size_t i = 0; i < contactFieldCount; ++i) {
            auto field = fromHex(f[2 + i]);
            if (!field)
                return ExchangeLine::Invalid;
            row.fields[i] = std::move(*field);
        }
        // The row's fields arrived whole over this channel and not as WM_COPYDATA answers, so it
        // is held to the same size and separator rule an answer would be.
        if (!isRowCaption(row.caption, result.windows.size()) || !rowFitsOneAnswer(row))
            return ExchangeLine::Invalid;
        result.rows.push_back(std::move(row));
        return ExchangeLine::Row;
    }
    return ExchangeLine::Invalid;
}

std::optional<TopLevelWindow> parseWindow(std::string_view line)
{
    auto f = fields(text::withoutTrailingCr(line));
    if (f.size() != 4 || f[0] != "W")
        return std::nullopt;
    auto handle = readNumber<std::uint64_t>(f[1], 16);
    auto className = fromHex(f[2]);
    auto title = fromHex(f[3]);
    if (!handle || !className || !title)
        return std::nullopt;
    return TopLevelWindow{*handle, std::move(*className), std::move(*title)};
}

std::optional<CopyDataResult> parseResult(std::string_view line)
{
    auto f = fields(text::withoutTrailingCr(line));
    if (f.size() != 3 || f[0] != "R")
        return std::nullopt;
    auto result = readNumber<long long>(f[1], 10);
    auto reply = fromHex(f[2]);
    if (!result || !reply)
        return std::nullopt;
    return CopyDataResult{*result, std::move(*reply)};
}

namespace {

// The exchange with each window and row written the moment it is known, and a progress line
// when a second has gone by without any line, so that the other side can tell a helper still
// at work (a logger that takes its time) from one that hangs.
void serveExchange(LoggerTransport& transport, std::string_view oldVersionList,
                   const std::function<void(std::string_view)>& writeLine)
{
    // Reset by every line written, so a progress line comes only after a full second of silence.
    auto last = std::chrono::steady_clock::now();
    auto write = [&](std::string_view line) {
        writeLine(line);
        last = std::chrono::steady_clock::now();
    };
    ExchangeSteps steps(oldVersionList);
    transport.enumerateWindows([&](const TopLevelWindow& window) { return steps.visit(window); });
    steps.searchDone();
    // Every window line is written before the first request, as readExchangeLine needs.
    for (const LoggerWindow& window : steps.result().windows)
        write(formatExchangeWindow(window));
    while (const ExchangeRequest* request = steps.next()) {
        const CopyDataResult result =
            transport.sendCopyData(request->window, request->code, request->data);
        if (const ReferenceRow* row = steps.answered(result))
            write(formatExchangeRow(*row));
        else if (std::chrono::steady_clock::now() - last >= std::chrono::seconds(1))
            write(kProgress);
    }
    // Written even when no window was found; the reader then sets found to false.
    write(kEnd);
}

} // namespace

// Commands are handled one at a time in reading order; a failed read or quit ends the loop, and
// quit writes nothing back.
void serve(LoggerTransport& transport, const std::function<bool(std::string&)>& readLine,
           const std::function<void(std::string_view)>& writeLine)
{
    std::string line;
    while (readLine(line)) {
        Command command = parseCommand(line);
        switch (command.kind) {
        case CommandKind::Enumerate: {
            // The window lines and the end marker go out in a single writeLine, so the answer is
            // one newline-joined block.
            std::string answer;
            transport.enumerateWindows([&](const TopLevelWindow& window) {
                answer += formatWindow(window);
                answer += '\n';
                return true;
            });
            answer += kEnd;
            writeLine(answer);
            break;
        }
        case CommandKind::Send:
            writeLine(formatResult(
                transport.sendCopyData(command.send.window, command.send.code, command.send.data)));
            break;
        case CommandKind::Exchange:
            serveExchange(transport, command.oldVersionList, writeLine);
            break;
        case CommandKind::Quit: return;
        case CommandKind::Invalid: writeLine(kError); break;
        }
    }
}

} // namespace logger::helper
