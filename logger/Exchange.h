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

// Runs the whole exchange. `oldVersionList` is comma separated; empty entries are ignored
// and the others are matched as exact byte substrings of the window title.
ExchangeResult runExchange(LoggerTransport& transport, std::string_view oldVersionList);

} // namespace logger
