#pragma once
// The logger reply receiver: where a logger's answering WM_COPYDATA lands while our send
// still waits. On Windows the main window routes WM_COPYDATA here; the helper under Wine has
// a hidden message-only window of its own (ReplyWindow).

#include <windows.h>

#include <string>

namespace logger {

class ReplyReceiver {
public:
    // Handles one WM_COPYDATA from any sender at any time: the reply buffer takes the bytes
    // when cbData is below 1022, else it is emptied. Always answers 0.
    LRESULT receive(const COPYDATASTRUCT* data);

    void clear() { reply_.clear(); }
    const std::string& reply() const { return reply_; }

private:
    std::string reply_;
};

// A hidden message-only window whose WM_COPYDATA goes to a receiver. Not a top-level window,
// so EnumWindows never meets it. Owned by the thread that creates it; that thread must be
// the one that sends, so that replies are delivered while its send waits.
class ReplyWindow {
public:
    ReplyWindow();
    ~ReplyWindow();
    ReplyWindow(const ReplyWindow&) = delete;
    ReplyWindow& operator=(const ReplyWindow&) = delete;

    // Null when the window could not be created.
    HWND handle() const { return window_; }
    ReplyReceiver& receiver() { return receiver_; }

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    ReplyReceiver receiver_;
    HWND window_ = nullptr;
};

} // namespace logger
