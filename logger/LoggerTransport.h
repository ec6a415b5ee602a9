#pragma once
// What the logger exchange needs of the desktop: the top-level windows and one copy-data
// request at a time. On Windows it is EnumWindows and SendMessageTimeoutA with the reply
// arriving at the main window; on Linux a Win32 helper under Wine does the same calls.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace logger {

struct ExchangeResult; // Exchange.h

struct TopLevelWindow {
    std::uint64_t handle = 0;
    std::string className; // code page 932, as GetClassNameA gives it
    std::string title;     // code page 932, as GetWindowTextA gives it
};

struct CopyDataResult {
    // What the send returned; greater than 0 means answered. An unanswered or timed-out
    // request gives 0.
    long long result = 0;
    // The reply buffer as the reply receiver left it after the send: the answer's bytes
    // when one arrived with fewer than 1022 bytes, else empty.
    std::string reply;
};

class LoggerTransport {
public:
    virtual ~LoggerTransport() = default;

    // Visits the top-level windows in enumeration order; the visitor returns false to stop
    // the enumeration (that window is then not taken).
    virtual void enumerateWindows(const std::function<bool(const TopLevelWindow&)>& visit) = 0;

    // Sends one WM_COPYDATA request with `code` as dwData and `data` as the bytes
    // (cbData = data.size(), lpData null when empty) to `window`.
    virtual CopyDataResult sendCopyData(std::uint64_t window, std::uint32_t code,
                                        const std::string& data) = 0;

    // Runs the whole exchange of Exchange.h where the windows are, request after request as
    // runExchange would over this transport, and gives its result: true when it did (also when
    // it failed on the way, with what a failed transport gives: nothing found). False when it
    // cannot, and runExchange asks request by request. The helper under Wine can.
    virtual bool exchangeWhole(std::string_view /*oldVersionList*/, ExchangeResult& /*result*/)
    {
        return false;
    }

    // Starts the whole exchange of Exchange.h and returns at once; `done` is called once, later,
    // from the event loop, with its result: all of it, or what had come in when the exchange
    // ran out of time (each answer's own limit, and one for the whole exchange that grows with
    // the windows found), or nothing found when the transport failed. False when this
    // transport cannot: runExchange, which waits, serves instead.
    virtual bool startExchange(std::string_view /*oldVersionList*/,
                               std::function<void(ExchangeResult)> /*done*/)
    {
        return false;
    }
    // Drops the exchange that startExchange began: `done` is not called.
    virtual void cancelExchange() {}

    // Starts, without waiting, what the first request would otherwise wait for (Wine and its
    // helper on Linux); a transport that failed or lost its helper tries once more. Requests
    // made while it runs wait for it as they would have without it.
    virtual void prepare() {}
    // Whether a request now would still wait for the preparation.
    virtual bool preparing() const { return false; }
    // While preparing(): calls `ready` once, from the event loop, when the preparation has
    // ended, either way. Otherwise at once.
    virtual void whenPrepared(std::function<void()> ready) { ready(); }
};

} // namespace logger
