// A simulated Hamlog for tests and the demo: top-level windows of class "TThwin" that answer
// Marlwick's four WM_COPYDATA requests from a small log file by sending WM_COPYDATA back to
// the window named in wParam, while the request is still being handled.
//
// Options (each "--name=value" or a bare "--name"):
//   --log=FILE          the log (see SimLog.h); without it the log is empty
//   --input=N           contact N is in the input window (default 0: the window is empty)
//   --select=N          contact N is selected in the log (default 0: an empty selection)
//   --title=TEXT        window title (default "Hamlog Ver5.35")
//   --old               an old version: title "Hamlog Ver5.25", and selection and
//                       record answers carry their fields from line 0
//   --class=NAME        another window class (default "TThwin")
//   --windows=N         N windows in this process, titled "<title> #1" ... "<title> #N"
//   --count-line=TEXT   line 0 of the count answer (default "COUNT=" and the count in five)
//   --answer-size=N     every contact answer padded or cut to exactly N bytes
//   --no-answer         answer nothing, result 0
//   --silent-positive   answer nothing, result 1
//   --hang=MS           sleep MS milliseconds in the handler, then result 0
//   --delay=MS          sleep MS milliseconds in the handler, then answer as usual (a slow
//                       logger)

#include "text/AnsiText.h"
#include "tools/simlogger/SimLog.h"

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr DWORD kInputRequest = 0x00100073;
constexpr DWORD kCountRequest = 0x00100074;
constexpr DWORD kSelectionRequest = 0x00100076;
constexpr DWORD kRecordRequest = 0x00100077;

struct Settings {
    std::vector<simlogger::Contact> log;
    long input = 0;
    long selection = 0;
    // Wide: a title in any script reaches the window whatever the ANSI code page.
    std::wstring title = L"Hamlog Ver5.35";
    bool oldLayout = false;
    std::wstring className = L"TThwin";
    long windows = 1;
    std::string countLine;
    bool fixedSize = false;
    std::size_t answerSize = 0;
    bool noAnswer = false;
    bool silentPositive = false;
    DWORD hangMs = 0;
    DWORD delayMs = 0;
};

Settings settings;

simlogger::Contact contactAt(long number)
{
    if (number >= 1 && static_cast<std::size_t>(number) <= settings.log.size())
        return settings.log[static_cast<std::size_t>(number - 1)];
    return {};
}

// The answer to one request; false when this request is not answered.
bool buildAnswer(DWORD code, const std::string& data, std::string& answer)
{
    switch (code) {
    case kInputRequest:
        answer = simlogger::contactAnswer(contactAt(settings.input), "INPUT", false);
        break;
    case kSelectionRequest:
        answer =
            simlogger::contactAnswer(contactAt(settings.selection), "SELECT", settings.oldLayout);
        break;
    case kCountRequest:
        answer = settings.countLine.empty()
                     ? simlogger::countAnswer(static_cast<long>(settings.log.size()))
                     : settings.countLine;
        answer += "\r\nEND";
        return true; // never resized: the count keeps working with any answer size
    case kRecordRequest: {
        long number = text::readLong(data);
        if (number < 1 || static_cast<std::size_t>(number) > settings.log.size())
            return false;
        answer = simlogger::contactAnswer(contactAt(number), "RECORD " + data, settings.oldLayout);
        break;
    }
    default: return false;
    }
    if (settings.fixedSize)
        answer = simlogger::fitToSize(std::move(answer), settings.answerSize);
    return true;
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COPYDATA: {
        if (settings.hangMs > 0) {
            Sleep(settings.hangMs);
            return 0;
        }
        if (settings.delayMs > 0)
            Sleep(settings.delayMs);
        if (settings.noAnswer)
            return 0;
        if (settings.silentPositive)
            return 1;
        const auto* request = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!request)
            return 0;
        std::string data;
        if (request->lpData && request->cbData > 0)
            data.assign(static_cast<const char*>(request->lpData), request->cbData);
        std::string answer;
        if (!buildAnswer(static_cast<DWORD>(request->dwData), data, answer))
            return 0;
        COPYDATASTRUCT reply{};
        reply.dwData = request->dwData;
        reply.cbData = static_cast<DWORD>(answer.size());
        reply.lpData = answer.empty() ? nullptr : answer.data();
        SendMessageA(reinterpret_cast<HWND>(wParam), WM_COPYDATA, reinterpret_cast<WPARAM>(window),
                     reinterpret_cast<LPARAM>(&reply));
        return 1;
    }
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

std::string readFile(const std::wstring& path)
{
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

// Text of an ASCII option value.
std::string narrow(const std::wstring& wide)
{
    return text::toAnsi(std::u16string(wide.begin(), wide.end()));
}

void parseArguments(int argc, wchar_t** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::wstring argument = argv[i];
        std::wstring name = argument, value;
        if (auto equals = argument.find(L'='); equals != std::wstring::npos) {
            name = argument.substr(0, equals);
            value = argument.substr(equals + 1);
        }
        if (name == L"--log")
            settings.log = simlogger::parseLog(readFile(value));
        else if (name == L"--input")
            settings.input = text::readLong(narrow(value));
        else if (name == L"--select")
            settings.selection = text::readLong(narrow(value));
        else if (name == L"--old")
            settings.oldLayout = true;
        else if (name == L"--class")
            settings.className = value;
        else if (name == L"--windows")
            settings.windows = text::readLong(narrow(value));
        else if (name == L"--count-line")
            settings.countLine = narrow(value);
        else if (name == L"--answer-size") {
            settings.fixedSize = true;
            settings.answerSize =
                static_cast<std::size_t>(std::max(0L, text::readLong(narrow(value))));
        } else if (name == L"--no-answer")
            settings.noAnswer = true;
        else if (name == L"--silent-positive")
            settings.silentPositive = true;
        else if (name == L"--hang")
            settings.hangMs = static_cast<DWORD>(std::max(0L, text::readLong(narrow(value))));
        else if (name == L"--delay")
            settings.delayMs = static_cast<DWORD>(std::max(0L, text::readLong(narrow(value))));
    }
    if (settings.oldLayout)
        settings.title = L"Hamlog Ver5.25";
    // An explicit title wins over the one that --old gives.
    for (int i = 1; i < argc; ++i)
        if (std::wcsncmp(argv[i], L"--title=", 8) == 0)
            settings.title = argv[i] + 8;
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv) {
        parseArguments(argc, argv);
        LocalFree(argv);
    }

    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = settings.className.c_str();
    if (!RegisterClassW(&windowClass))
        return 1;
    long count = std::max(1L, std::min(settings.windows, 64L));
    for (long i = 1; i <= count; ++i) {
        std::wstring title = settings.title;
        if (count > 1)
            title += L" #" + std::to_wstring(i);
        HWND window = CreateWindowExW(0, settings.className.c_str(), title.c_str(),
                                      WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 400, 200,
                                      nullptr, nullptr, instance, nullptr);
        if (!window)
            return 1;
        ShowWindow(window, SW_SHOWNOACTIVATE);
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
