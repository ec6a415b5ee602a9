#pragma once
// The platform part of the instance guard: a lock named after the guard name, taken in one
// atomic step and held until the object goes, so two starts in the same instant cannot both
// win and a killed instance leaves nothing that blocks the next start. On Linux an exclusive
// flock on a file in the user's private runtime folder; on Windows the named mutex. Plain
// C++ on both sides, so the Windows part is built and tested by the mingw-w64 tree.

#include <string>
#include <utility>

namespace app {

class InstanceLock {
public:
    enum class Result {
        taken,         // this process holds the guard now
        heldByAnother, // another instance of the same program file holds it
        unavailable,   // no guard can be set up here; the program runs on without one
    };

    // `guardName` as app::instanceGuardName gives it; `fileBase` a short plain name made from
    // it, for the lock file and the socket.
    InstanceLock(std::string guardName, std::string fileBase);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    Result take();

    // Where the owner serves the raise request (a socket path on Linux, a pipe name on
    // Windows), and the lock file (Linux). Empty folder parts when no private folder exists.
    std::string socketName() const;
    std::string lockPath() const;

private:
    std::string guardName_;
    std::string fileBase_;
    std::string folder_;
    int lockFd_ = -1; // Linux: the open lock file
};

} // namespace app
