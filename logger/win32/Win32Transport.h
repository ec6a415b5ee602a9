#pragma once
// The logger transport over the Windows desktop: EnumWindows for the top-level windows and
// SendMessageTimeoutA(WM_COPYDATA) for a request, the reply arriving at a receiver that the
// caller's window feeds. Used by the Windows build and by the helper under Wine.

#include "logger/LoggerTransport.h"
#include "logger/win32/ReplyReceiver.h"

#include <windows.h>

#include <set>

namespace logger {

class Win32Transport : public LoggerTransport {
public:
    // A few seconds: a logger that has not handled a request by then counts as unanswered.
    static constexpr unsigned kDefaultSendTimeoutMs = 3000;

    // `replyWindow` goes out as wParam of every request; its WM_COPYDATA must reach
    // `receiver` on the calling thread. Both must outlive the transport.
    Win32Transport(HWND replyWindow, ReplyReceiver& receiver,
                   unsigned sendTimeoutMs = kDefaultSendTimeoutMs);

    // Class name and title as code page 932 bytes, as GetClassNameA/GetWindowTextA give them
    // on a Japanese system, whatever this process's ANSI code page is.
    void enumerateWindows(const std::function<bool(const TopLevelWindow&)>& visit) override;

    // Result 0 with an empty reply when the send fails or times out. A window whose send
    // failed or timed out once is not asked again until the next window search: each later
    // send to it gives 0 at once, so one hung logger costs one timeout per exchange, not one
    // per request.
    CopyDataResult sendCopyData(std::uint64_t window, std::uint32_t code,
                                const std::string& data) override;

private:
    HWND replyWindow_;
    ReplyReceiver& receiver_;
    unsigned sendTimeoutMs_;
    std::set<std::uint64_t> hungWindows_;
};

} // namespace logger
