/*
 * Stores the bytes of an incoming WM_COPYDATA in a reply buffer, either through receive called
 * directly or through a hidden message-only window that each ReplyWindow creates. The window keeps
 * a pointer to its ReplyWindow from WM_NCCREATE on, so each later WM_COPYDATA reaches that
 * object's receiver.
 */
#include "logger/win32/ReplyReceiver.h"

#include "logger/Exchange.h"

namespace logger {
namespace {

constexpr char kClassName[] = "MarlwickReplyWindow";

} // namespace

LRESULT ReplyReceiver::receive(const COPYDATASTRUCT* data)
{
    // A null struct, or a size with no bytes behind it, empties the buffer so no earlier reply can
    // be read as this one's.
    if (!data || (data->cbData > 0 && !data->lpData)) {
        reply_.clear();
        return 0;
    }
    reply_ = acceptReply(static_cast<const char*>(data->lpData), data->cbData);
    return 0;
}

ReplyWindow::ReplyWindow()
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = &ReplyWindow::windowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kClassName;
    // A second registration (another ReplyWindow in this process) fails harmlessly.
    RegisterClassA(&windowClass);
    window_ =
        CreateWindowExA(0, kClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, this);
}

ReplyWindow::~ReplyWindow()
{
    if (window_)
        DestroyWindow(window_);
}

LRESULT CALLBACK ReplyWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The `this` given to CreateWindowExA arrives here before any other message that needs it, and
    // is kept in the window's user data.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    } else if (message == WM_COPYDATA) {
        auto* self = reinterpret_cast<ReplyWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
        // Null before WM_NCCREATE has stored the pointer.
        if (self)
            return self->receiver_.receive(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace logger
