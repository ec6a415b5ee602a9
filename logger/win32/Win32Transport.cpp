#include "logger/win32/Win32Transport.h"

#include "text/AnsiText.h"

#include <cwchar>

namespace logger {
namespace {

// The buffer size of the A functions, the terminating zero included.
constexpr int kTextBuffer = 1023;

// What the A function would have put in a 1023-byte buffer on a code page 932 system: the
// converted text, cut on a character boundary to 1022 bytes.
std::string toCp932(const wchar_t* wide, int length)
{
    std::u16string units(reinterpret_cast<const char16_t*>(wide), static_cast<std::size_t>(length));
    std::string ansi = text::toAnsi(units);
    std::size_t end = 0;
    while (end < ansi.size()) {
        std::size_t next = end + text::charLength(ansi, end);
        if (next > static_cast<std::size_t>(kTextBuffer - 1))
            break;
        end = next;
    }
    ansi.resize(end);
    return ansi;
}

struct EnumState {
    const std::function<bool(const TopLevelWindow&)>* visit;
};

BOOL CALLBACK enumProc(HWND window, LPARAM param)
{
    auto* state = reinterpret_cast<EnumState*>(param);
    wchar_t className[kTextBuffer] = {};
    wchar_t title[kTextBuffer] = {};
    int classLength = GetClassNameW(window, className, kTextBuffer);
    int titleLength = GetWindowTextW(window, title, kTextBuffer);
    TopLevelWindow found;
    found.handle = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(window));
    found.className = toCp932(className, classLength > 0 ? classLength : 0);
    found.title = toCp932(title, titleLength > 0 ? titleLength : 0);
    return (*state->visit)(found) ? TRUE : FALSE;
}

} // namespace

Win32Transport::Win32Transport(HWND replyWindow, ReplyReceiver& receiver, unsigned sendTimeoutMs)
    : replyWindow_(replyWindow), receiver_(receiver), sendTimeoutMs_(sendTimeoutMs)
{
}

void Win32Transport::enumerateWindows(const std::function<bool(const TopLevelWindow&)>& visit)
{
    // A new search starts a new exchange: a window that did not answer in an earlier one is
    // asked again (a long-lived helper keeps this transport across presses).
    hungWindows_.clear();
    EnumState state{&visit};
    EnumWindows(&enumProc, reinterpret_cast<LPARAM>(&state));
}

CopyDataResult Win32Transport::sendCopyData(std::uint64_t window, std::uint32_t code,
                                            const std::string& data)
{
    receiver_.clear();
    if (hungWindows_.count(window))
        return {};
    COPYDATASTRUCT request{};
    request.dwData = code;
    request.cbData = static_cast<DWORD>(data.size());
    request.lpData = data.empty() ? nullptr : const_cast<char*>(data.data());
    DWORD_PTR result = 0;
    // No SMTO_BLOCK: the answer is a WM_COPYDATA sent to our window while we wait, and only
    // a non-blocking wait lets sent messages through.
    LRESULT sent = SendMessageTimeoutA(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window)),
                                       WM_COPYDATA, reinterpret_cast<WPARAM>(replyWindow_),
                                       reinterpret_cast<LPARAM>(&request),
                                       SMTO_NORMAL | SMTO_ABORTIFHUNG, sendTimeoutMs_, &result);
    if (!sent) {
        // Timed out, hung, or gone: either way it will not answer in this exchange.
        hungWindows_.insert(window);
        receiver_.clear();
        return {};
    }
    return {static_cast<long long>(static_cast<LRESULT>(result)), receiver_.reply()};
}

} // namespace logger
