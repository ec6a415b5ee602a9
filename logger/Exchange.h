#pragma once
// The exchange with the logger's windows: find up to ten windows of class "TThwin", ask each
// for the contact in its input window, the selected contact, its newest record number and the
// ten newest records, and turn every answer into a reference-list row. It runs over a
// LoggerTransport, so the same code drives the Win32 calls and the tests' scripted peer.

#include "logger/LoggedContact.h"
#include "logger/LoggerTransport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace logger {

// Request codes (WM_COPYDATA dwData).
inline constexpr std::uint32_t inputRequestCode = 0x00100073;
inline constexpr std::uint32_t selectionRequestCode = 0x00100076;
inline constexpr std::uint32_t countRequestCode = 0x00100074;
inline constexpr std::uint32_t recordRequestCode = 0x00100077;

inline constexpr std::string_view loggerWindowClass = "TThwin";
inline constexpr std::size_t maxLoggerWindows = 10;
// Per window: input, selection, count and ten records.
inline constexpr std::size_t requestsPerWindow = 13;
// An answer of this many bytes or more is not taken: the reply buffer holds 1024 bytes.
inline constexpr std::size_t replyLimit = 1022;
// The old-version list at program start, before the settings file is read.
inline constexpr std::string_view defaultOldVersionList =
    "5.21,5.22,5.23,5.24,5.25,5.26,5.27,5.28,5.29";

// The reply receiver's rule for one WM_COPYDATA answer: fewer than 1022 bytes are taken, else
// nothing. The taken bytes are read as a C string, so the text ends at the first NUL byte.
// `data` may be null when cbData is 0.
std::string acceptReply(const char* data, std::size_t cbData);

// An answer split into lines at each CR LF. A lone CR or LF stays inside its line (the edit
// control that the split was made for breaks only at CR LF); a trailing CR LF does not start
// another line, and an empty answer has no lines.
std::vector<std::string> answerLines(std::string_view answer);

// One logger window taking part in an exchange.
struct LoggerWindow {
    std::uint64_t handle = 0;
    std::string title;
    // The title holds an entry of the old-version list: its selection and record answers
    // start with Call on line 0 instead of line 1.
    bool oldVersion = false;
};

struct ExchangeResult {
    // False when no logger window was found: the caller keeps the rows it shows.
    bool found = false;
    std::vector<LoggerWindow> windows;
    // In order: per window its input row, selection row and record rows, newest first.
    std::vector<ReferenceRow> rows;
};

// One request of the exchange.
struct ExchangeRequest {
    std::uint64_t window = 0;
    std::uint32_t code = 0;
    std::string data;
};

// The exchange step by step, for a caller that sends each request its own way and sees every
// row as it comes: the window search first (visit each top-level window, then searchDone),
// then next() and answered() in turn until next() gives nothing.
class ExchangeSteps {
public:
    // `oldVersionList` is comma separated; empty entries are ignored and the others are
    // matched as exact byte substrings of the window title.
    explicit ExchangeSteps(std::string_view oldVersionList);

    // One top-level window of the search, in enumeration order; false stops the search.
    bool visit(const TopLevelWindow& window);
    // The windows are all there: sets their old-version marks.
    void searchDone();
    // The request to send now, or null when the exchange is complete.
    const ExchangeRequest* next() const;
    // What the send of next() gave; the row it added, or null.
    const ReferenceRow* answered(const CopyDataResult& result);

    const ExchangeResult& result() const { return result_; }
    ExchangeResult take() { return std::move(result_); }

private:
    void prepareRequest();

    std::string oldVersionList_;
    ExchangeResult result_;
    bool searched_ = false;
    std::size_t window_ = 0; // index into result_.windows
    std::size_t step_ = 0;   // 0 input, 1 selection, 2 count, 3.. records
    std::int64_t newest_ = 0;
    ExchangeRequest request_;
};

// Runs the whole exchange over `transport`: in one go where it can (exchangeWhole), else
// request after request.
ExchangeResult runExchange(LoggerTransport& transport, std::string_view oldVersionList);

// Whether a row could have come out of one answer: its fields, joined by CR LF, fit the reply
// buffer, and none holds a zero byte or a CR LF. For rows that arrive whole, not as answers.
bool rowFitsOneAnswer(const ReferenceRow& row);

} // namespace logger
