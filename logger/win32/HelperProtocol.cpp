/*
 * Encodes and decodes the line protocol between the Wine helper and its caller, and runs the
 * helper's side of it. Each request is one line of space-separated fields, with byte strings in
 * hex and numbers in hex, except the decimal result. serve() reads requests until input ends or a
 * quit, and answers each on the transport it is given. Window lists and exchange answers are
 * several lines closed by kEnd, written in one call. The reader functions (parseWindow,
 * parseResult, readExchangeLine) turn the helper's answer lines back into values.
 */
#include "logger/win32/HelperProtocol.h"

#include "text/AnsiText.h"

#include <charconv>
#include <chrono>
#include <vector>

namespace logger::helper {
namespace {

// Lowercase digits, so toHex and hexNumber always write lowercase.
constexpr char kDigits[] = "0123456789abcdef";


// Splits at single spaces; an empty field between two spaces stays a field.
std::vector<std::string_view> fields(std::string_view line)
{
    // An empty line gives one empty field, and a trailing space gives an empty last field, so
    // field counts reject such lines.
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

template <typename T> std::optional<T> readNumber(std::string_view text, int base)
{
    // Rejects a leading '+' and leaves the sign to std::from_chars, which takes '-' only for
    // signed types such as the result's long long. The whole text must be consumed and overflow
    // fails, so "1a2b" in base 16 gives 6699 and "1a2b " gives nothing.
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
    // Twenty characters hold the sixteen hex digits of any 64-bit value, so the conversion cannot
    // run out of room. For example, 255 gives "ff", with no prefix.
    char buf[20];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, 16);
    (void)ec;
    return std::string(buf, end);
}

// The transport of a whole exchange in the helper: the same requests, and a progress line
// when a second has gone by without any line, so that the other side can tell a helper still
// at work (a logger that takes its time) from one that hangs.
class ProgressReporting final : public LoggerTransport {
public:
    // Keeps a reference to the writer, so it must not outlive the caller's writeLine, as in serve,
    // where it lives only for one exchange.
    ProgressReporting(LoggerTransport& inner, const std::function<void(std::string_view)>& writeLine)
        : inner_(inner), writeLine_(writeLine)
    {
    }
    void enumerateWindows(const std::function<bool(const TopLevelWindow&)>& visit) override
    {
        inner_.enumerateWindows(visit);
        // Reported after the request returns, so a single call that stalls longer than a second
        // writes nothing until it ends.
        report();
    }
    CopyDataResult sendCopyData(std::uint64_t window, std::uint32_t code, const std::string& data) override
    {
        CopyDataResult result = inner_.sendCopyData(window, code, data);
        report();
        return result;
    }

private:
    void report()
    {
        const auto now = std::chrono::steady_clock::now();
        // Timed from construction or from the previous progress line. Lines the exchange's result
        // writes later do not reset it.
        if (now - last_ >= std::chrono::seconds(1)) {
            writeLine_(kProgress);
            last_ = now;
        }
    }

    LoggerTransport& inner_;
    const std::function<void(std::string_view)>& writeLine_;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

} // namespace

std::string toHex(std::string_view bytes)
{
    // An empty string is written as "-" so that its field is never empty; fromHex reads "-" back
    // as empty.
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

std::optional<std::string> fromHex(std::string_view hex)
{
    // An empty field is not a valid encoding; only "-" stands for no bytes.
    if (hex == "-")
        return std::string();
    if (hex.empty() || hex.size() % 2 != 0)
        return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        // Uppercase digits are read too, though toHex never writes them.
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
        // Each pair makes one byte, high nibble first: "a5" gives 0xa5. An odd length or any
        // non-hex character fails the whole string.
        out += static_cast<char>(hi << 4 | lo);
    }
    return out;
}

Command parseCommand(std::string_view line)
{
    auto f = fields(text::withoutTrailingCr(line));
    Command command;
    // Each form needs its exact field count. A line that fits none, or has a bad number or hex
    // field, leaves the command as default-constructed, which serve answers with kError.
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

std::string formatSend(const SendCommand& command)
{
    // Shaped so that parseCommand reads it back: window and code in hex, then the data in hex.
    return "SEND " + hexNumber(command.window) + ' ' + hexNumber(command.code) + ' ' +
           toHex(command.data);
}

std::string formatWindow(const TopLevelWindow& window)
{
    return "W " + hexNumber(window.handle) + ' ' + toHex(window.className) + ' ' +
           toHex(window.title);
}

std::string formatResult(const CopyDataResult& result)
{
    // The result is written in decimal, unlike the other numbers, because parseResult reads it as
    // a signed long long.
    return "R " + std::to_string(result.result) + ' ' + toHex(result.reply);
}

std::string formatExchange(std::string_view oldVersionList)
{
    return "EXCHANGE " + toHex(oldVersionList);
}

std::string formatExchangeResult(const ExchangeResult& result)
{
    std::string out;
    // Each V and O line ends in a newline, but the final kEnd does not; the writer ends the whole
    // answer.
    for (const LoggerWindow& window : result.windows)
        out += "V " + hexNumber(window.handle) + ' ' + toHex(window.title) + ' ' +
               (window.oldVersion ? '1' : '0') + '\n';
    for (const ReferenceRow& row : result.rows) {
        out += "O " + toHex(row.caption);
        for (const std::string& field : row.fields)
            out += ' ' + toHex(field);
        out += '\n';
    }
    out += kEnd;
    return out;
}

ExchangeLine readExchangeLine(std::string_view line, ExchangeResult& result)
{
    auto f = fields(text::withoutTrailingCr(line));
    if (f.size() == 1 && f[0] == kProgress)
        return ExchangeLine::Progress;
    if (f.size() == 1 && f[0] == kEnd) {
        // found is set only when the end line arrives: any window line seen means a logger was
        // found.
        result.found = !result.windows.empty();
        return ExchangeLine::End;
    }
    // Window lines past maxLoggerWindows, or with an old-version flag other than 0 or 1, fall
    // through to Invalid.
    if (f.size() == 4 && f[0] == "V" && result.windows.size() < maxLoggerWindows &&
        (f[3] == "0" || f[3] == "1")) {
        auto handle = readNumber<std::uint64_t>(f[1], 16);
        auto title = fromHex(f[2]);
        if (!handle || !title)
            return ExchangeLine::Invalid;
        result.windows.push_back({*handle, std::move(*title), f[3] == "1"});
        return ExchangeLine::Window;
    }
    // At most 12 rows per window: input, selection and ten records.
    if (f.size() == 2 + contactFieldCount && f[0] == "O" &&
        result.rows.size() < 12 * result.windows.size()) {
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
    // Base 10 and signed, so a negative result such as "-1" is read.
    auto result = readNumber<long long>(f[1], 10);
    auto reply = fromHex(f[2]);
    if (!result || !reply)
        return std::nullopt;
    return CopyDataResult{*result, std::move(*reply)};
}

void serve(LoggerTransport& transport, const std::function<bool(std::string&)>& readLine,
           const std::function<void(std::string_view)>& writeLine)
{
    std::string line;
    // Stops when readLine reports no more input or on the quit command, without answering it.
    while (readLine(line)) {
        Command command = parseCommand(line);
        switch (command.kind) {
        case CommandKind::Enumerate: {
            std::string answer;
            // The visitor always returns true, so every window is listed; the whole answer is
            // written in one call after the search.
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
        case CommandKind::Exchange: {
            // Wrapped per exchange so that progress is timed from this request's start.
            ProgressReporting reporting(transport, writeLine);
            writeLine(formatExchangeResult(runExchange(reporting, command.oldVersionList)));
            break;
        }
        case CommandKind::Quit:
            return;
        case CommandKind::Invalid:
            writeLine(kError);
            break;
        }
    }
}

} // namespace logger::helper
