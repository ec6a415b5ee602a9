// The helper's answer lines as the Linux side reads them, one per input line, into one
// exchange. A line that is taken reads back the same from its own encoding, which is the line
// itself up to hex case, leading zeros and a trailing CR; a taken row could have come out of
// one answer; a refused line changes nothing; the exchange never holds more windows and rows
// than an exchange can give.

#include "fuzz/FuzzCheck.h"
#include "logger/Exchange.h"
#include "logger/HelperProtocol.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using logger::helper::ExchangeLine;

std::vector<std::string_view> splitAt(std::string_view text, char separator)
{
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        out.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            return out;
        start = end + 1;
    }
}

std::string lower(std::string_view field)
{
    std::string out(field);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// A number field without its leading zeros (and "-0" as "0").
std::string withoutLeadingZeros(std::string_view number)
{
    const bool negative = !number.empty() && number.front() == '-';
    std::string_view digits = number.substr(negative ? 1 : 0);
    while (digits.size() > 1 && digits.front() == '0')
        digits.remove_prefix(1);
    return (negative && digits != "0" ? "-" : "") + lower(digits);
}

// `line` as the helper would have written it: no trailing CR, hex in lower case, numbers
// (the fields named in `numbers`) without leading zeros.
std::string canonical(std::string_view line, std::vector<std::size_t> numbers)
{
    line = text::withoutTrailingCr(line);
    std::string out;
    const auto fields = splitAt(line, ' ');
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += ' ';
        bool number = false;
        for (std::size_t n : numbers)
            number = number || n == i;
        out += i == 0   ? std::string(fields[i])
               : number ? withoutLeadingZeros(fields[i])
                        : lower(fields[i]);
    }
    return out;
}

void checkRowCameFromOneAnswer(const logger::ReferenceRow& row)
{
    std::string joined;
    for (std::size_t i = 0; i < row.fields.size(); ++i)
        joined += (i > 0 ? "\r\n" : "") + row.fields[i];
    FUZZ_CHECK(logger::acceptReply(joined.data(), joined.size()) == joined);
    std::vector<std::string> lines = logger::answerLines(joined);
    FUZZ_CHECK(lines.size() <= row.fields.size());
    lines.resize(row.fields.size());
    for (std::size_t i = 0; i < row.fields.size(); ++i)
        FUZZ_CHECK(lines[i] == row.fields[i]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    logger::ExchangeResult result;
    for (std::string_view line : splitAt(input, '\n')) {
        const std::size_t windows = result.windows.size(), rows = result.rows.size();
        const ExchangeLine kind = logger::helper::readExchangeLine(line, result);
        switch (kind) {
        case ExchangeLine::Window: {
            FUZZ_CHECK(result.windows.size() == windows + 1 && result.rows.size() == rows);
            const std::string encoded = logger::helper::formatExchangeWindow(result.windows.back());
            FUZZ_CHECK(encoded == canonical(line, {1}));
            logger::ExchangeResult again;
            FUZZ_CHECK(logger::helper::readExchangeLine(encoded, again) == ExchangeLine::Window);
            FUZZ_CHECK(again.windows.back().handle == result.windows.back().handle);
            FUZZ_CHECK(again.windows.back().title == result.windows.back().title);
            FUZZ_CHECK(again.windows.back().oldVersion == result.windows.back().oldVersion);
            break;
        }
        case ExchangeLine::Row: {
            FUZZ_CHECK(result.rows.size() == rows + 1 && result.windows.size() == windows);
            const logger::ReferenceRow& row = result.rows.back();
            FUZZ_CHECK(logger::helper::formatExchangeRow(row) == canonical(line, {}));
            FUZZ_CHECK(!row.caption.empty());
            checkRowCameFromOneAnswer(row);
            break;
        }
        case ExchangeLine::End:
            FUZZ_CHECK(result.found == !result.windows.empty());
            [[fallthrough]];
        case ExchangeLine::Progress:
        case ExchangeLine::Invalid:
            FUZZ_CHECK(result.windows.size() == windows && result.rows.size() == rows);
            break;
        }
        FUZZ_CHECK(result.windows.size() <= logger::maxLoggerWindows);
        FUZZ_CHECK(result.rows.size() <= 12 * result.windows.size());

        // The answers to ENUM and SEND.
        if (const auto window = logger::helper::parseWindow(line)) {
            const std::string encoded = logger::helper::formatWindow(*window);
            FUZZ_CHECK(encoded == canonical(line, {1}));
            const auto again = logger::helper::parseWindow(encoded);
            FUZZ_CHECK(again && again->handle == window->handle
                       && again->className == window->className && again->title == window->title);
        }
        if (const auto answer = logger::helper::parseResult(line)) {
            const std::string encoded = logger::helper::formatResult(*answer);
            FUZZ_CHECK(encoded == canonical(line, {1}));
            const auto again = logger::helper::parseResult(encoded);
            FUZZ_CHECK(again && again->result == answer->result && again->reply == answer->reply);
        }
    }
    return 0;
}
