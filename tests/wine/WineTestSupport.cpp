/*
 * Shared helpers for the Wine suites: they find the running test program's folder, write numbered
 * scratch files, run a program to its end under a time limit, keep a simulated logger process
 * alive for one object's lifetime, and build sample log text. SimLogger's constructor starts the
 * process, then polls windows() until enough windows of its class show up. windows() goes through
 * the file-local collect callback, which EnumWindows calls once for each top-level window, with a
 * FindState carrying the filters and the output list. The destructor ends the process only if it
 * was started.
 */
#include "tests/wine/WineTestSupport.h"

#include <atomic>
#include <fstream>

namespace winetest {
namespace {

// Wraps the argument in double quotes and puts a backslash before each embedded quote, so a"b
// becomes "a\"b".
std::string quote(const std::string& argument)
{
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// Carries the owner process id, the class name and the output list through EnumWindows' LPARAM;
// the pointers refer to windows()' locals and are used only during that call.
struct FindState {
    DWORD processId;
    const std::string* className;
    std::vector<HWND>* found;
};

// Returns TRUE every time so the enumeration goes on over every top-level window; a window is kept
// only when both its owner process and its class name match.
BOOL CALLBACK collect(HWND window, LPARAM param)
{
    auto* state = reinterpret_cast<FindState*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    char className[256] = {};
    GetClassNameA(window, className, sizeof className);
    if (owner == state->processId && *state->className == className)
        state->found->push_back(window);
    return TRUE;
}

} // namespace

// GetModuleFileNameA with a null module gives the running program's own path; cutting after the
// last backslash keeps that backslash. With no backslash, find_last_of gives npos, npos + 1 wraps
// to 0, and the result is empty.
std::string programFolder()
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    return folder.substr(0, folder.find_last_of('\\') + 1);
}

std::string writeTempFile(const std::string& content)
{
    // A static atomic counter gives each call in one process a new name, even from several
    // threads; the process id keeps apart test programs that run at the same time, e.g.
    // marlwick-test-4321-0.txt, then -1.
    static std::atomic<int> counter{0};
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    std::string path = std::string(folder) + "marlwick-test-"
                       + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++)
                       + ".txt";
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before its path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

int runProgram(const std::string& commandLine, unsigned timeoutMs)
{
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessA may write into the command line buffer, so it gets a modifiable copy rather
    // than the caller's const string.
    std::string line = commandLine;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return -1;
    int code = -1;
    // The exit code is read only when the process ended within the limit; on a timeout or a failed
    // wait the process is killed and -1 is returned. Both handles are closed on either path.
    if (WaitForSingleObject(process.hProcess, timeoutMs) == WAIT_OBJECT_0) {
        DWORD exitCode = 0;
        GetExitCodeProcess(process.hProcess, &exitCode);
        code = static_cast<int>(exitCode);
    } else {
        TerminateProcess(process.hProcess, 1);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

// If CreateProcessA fails, process_ stays zeroed, so the destructor does nothing and started_
// stays false.
SimLogger::SimLogger(const std::vector<std::string>& arguments, int windows,
                     const std::string& className)
    : className_(className)
{
    std::string line = quote(programFolder() + "marlwick-simlogger.exe");
    for (const auto& argument : arguments)
        line += " " + quote(argument);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process_))
        return;
    // It waits up to 20 s for the first input idle, then polls every 50 ms for up to 20 s more
    // (400 polls). On a timeout started_ stays false, but the process keeps running until the
    // destructor ends it.
    WaitForInputIdle(process_.hProcess, 20000);
    for (int waited = 0; waited < 20000; waited += 50) {
        if (static_cast<int>(this->windows().size()) >= windows) {
            started_ = true;
            return;
        }
        Sleep(50);
    }
}

SimLogger::~SimLogger()
{
    if (!process_.hProcess)
        return;
    TerminateProcess(process_.hProcess, 0);
    // Waits up to 10 s for the killed process to be gone before its handles are closed.
    WaitForSingleObject(process_.hProcess, 10000);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
}

std::vector<HWND> SimLogger::windows() const
{
    // Enumerates anew on each call, so windows that appear or close between calls are reflected.
    std::vector<HWND> found;
    FindState state{process_.dwProcessId, &className_, &found};
    EnumWindows(collect, reinterpret_cast<LPARAM>(&state));
    return found;
}

// A header line names the 14 tab-separated columns; each row fills them in that order and ends in
// CRLF. The date's last digit is i % 10, so row 12 gets 24/05/02 and row 10 gets 24/05/00. With
// prefix JA1AA, row 3's call is JA1AA3.
std::string sampleLog(int count, const std::string& callPrefix)
{
    std::string log =
        "# call\tdate\ttime\this\tmy\tfreq\tmode\tcode\tgl\tqsl\tname\tqth\trmk1\trmk2\r\n";
    for (int i = 1; i <= count; ++i) {
        std::string n = std::to_string(i);
        log += callPrefix + n + "\t24/05/0" + std::to_string(i % 10)
               + "\t1200J\t59\t59\t7.0245\tCW\t1001\tPM95\tJ\t" + "\x8e\x52\x93\x63" /* 山田 */ + n
               + "\tTokyo\t\x81\xa0"
                 "10\x93\x8c\x8b\x9e\x93\x73-23,"
               + " \x88\xda\x93\xae" /* 移動 */ + "\tremark2-" + n + "\r\n";
    }
    return log;
}

} // namespace winetest
