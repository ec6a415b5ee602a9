#pragma once
// The line protocol between Marlwick on Linux and marlwick-wine-helper.exe under Wine.
//
// The helper reads one command per line on standard input and writes its answers on standard
// output, one line each, flushed after every answer. Byte strings travel as lowercase hex
// ("-" for an empty one) so that code page 932 bytes, zero bytes and line ends stay exact;
// numbers are hex except the send result, which is signed decimal.
//
//   at start          -> MARLWICK-HELPER 2   (1: a helper without EXCHANGE)
//   ENUM              -> W <handle> <class> <title>   (one per top-level window, in order)
//                        END
//   SEND <handle> <code> <data>
//                     -> R <result> <reply>
//   EXCHANGE <old-version list>
//                     -> V <handle> <title> <0|1>  (per logger window, right after the search;
//                                                   1: old-version mark)
//                        O <caption> <Call> ... <Remarks2>   (per row, the 14 fields, as soon
//                                                             as its answer is in)
//                        P                         (when a second has gone by without a line:
//                                                   still working)
//                        END
//   QUIT              -> (the helper ends)
//   anything else     -> ERR
//
// EXCHANGE runs the whole exchange of Exchange.h inside the helper, request after request as
// over ENUM and SEND, and gives only its windows and rows: one round trip instead of one per
// request, and the other side sees each row as it comes. A helper that greets with
// kBannerWithoutExchange knows ENUM and SEND only.
//
// Pure standard C++: the helper (Windows) and the Linux transport share it.

#include "logger/Exchange.h"
#include "logger/LoggerTransport.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace logger::helper {

inline constexpr std::string_view kBanner = "MARLWICK-HELPER 2";
inline constexpr std::string_view kBannerWithoutExchange = "MARLWICK-HELPER 1";
inline constexpr std::string_view kProgress = "P";
inline constexpr std::string_view kEnd = "END";
inline constexpr std::string_view kError = "ERR";
inline constexpr std::string_view kQuit = "QUIT";

// Bytes to lowercase hex; "-" for no bytes.
std::string toHex(std::string_view bytes);
// Hex (either case) or "-" back to bytes; nullopt for odd length or a non-hex character.
std::optional<std::string> fromHex(std::string_view hex);

struct SendCommand {
    std::uint64_t window = 0;
    std::uint32_t code = 0;
    std::string data;
};

enum class CommandKind { Enumerate, Send, Exchange, Quit, Invalid };

struct Command {
    CommandKind kind = CommandKind::Invalid;
    SendCommand send;           // for Send
    std::string oldVersionList; // for Exchange
};

// One command line (a trailing CR is ignored).
Command parseCommand(std::string_view line);

std::string formatEnumerate();
std::string formatSend(const SendCommand& command);
std::string formatWindow(const TopLevelWindow& window);
std::string formatResult(const CopyDataResult& result);
std::string formatExchange(std::string_view oldVersionList);
// Lines of the answer to EXCHANGE.
std::string formatExchangeWindow(const LoggerWindow& window);
std::string formatExchangeRow(const ReferenceRow& row);
// The answer to EXCHANGE without progress lines: windows, rows, END, one per line.
std::string formatExchangeResult(const ExchangeResult& result);

enum class ExchangeLine { Progress, Window, Row, End, Invalid };
// One line of the answer to EXCHANGE, added to `result` (a window or a row; END sets `found`).
// Invalid for any other line, for more windows or rows than an exchange can give, and for a
// row that no answer could have given: a caption other than the window number of a listed
// window and "入力", "選択" or a record number, or fields that fail rowFitsOneAnswer.
ExchangeLine readExchangeLine(std::string_view line, ExchangeResult& result);

// Answer lines; nullopt when the line is not of that form (a trailing CR is ignored).
std::optional<TopLevelWindow> parseWindow(std::string_view line);
std::optional<CopyDataResult> parseResult(std::string_view line);

// Serves commands from `readLine` until QUIT or the end of input: answers each on
// `writeLine` (which must flush) over `transport`. `readLine` returns false at end of input.
void serve(LoggerTransport& transport, const std::function<bool(std::string&)>& readLine,
           const std::function<void(std::string_view)>& writeLine);

} // namespace logger::helper
