#pragma once
// What the Wine suites share: simulated loggers started as real processes, the programs
// built beside the tests, and scratch files.

#include <windows.h>

#include <string>
#include <vector>

namespace winetest {

// The folder of the running test program, with a trailing backslash; the helper, the
// simulated logger and the probes are built into the same folder.
std::string programFolder();

// Writes `content` to a new file in the temporary folder and returns its path.
std::string writeTempFile(const std::string& content);

// Runs a program to its end; its exit code, or -1 when it could not start or ran past
// `timeoutMs`.
int runProgram(const std::string& commandLine, unsigned timeoutMs = 20000);

// A simulated logger process, ended when the object goes.
class SimLogger {
public:
    // Starts marlwick-simlogger.exe with `arguments` and waits until it has `windows`
    // top-level windows of class `className`. started() tells whether that happened.
    explicit SimLogger(const std::vector<std::string>& arguments, int windows = 1,
                       const std::string& className = "TThwin");
    ~SimLogger();
    SimLogger(const SimLogger&) = delete;
    SimLogger& operator=(const SimLogger&) = delete;

    bool started() const { return started_; }
    DWORD processId() const { return process_.dwProcessId; }
    // Its top-level windows of the class, in enumeration order.
    std::vector<HWND> windows() const;

private:
    PROCESS_INFORMATION process_{};
    std::string className_;
    bool started_ = false;
};

// A log of `count` contacts: call JA1xxx with the number, every field filled and unique.
std::string sampleLog(int count, const std::string& callPrefix);

} // namespace winetest
