/*
 * Linux side of the instance lock: a per-user private folder chosen once at construction holds
 * "<base>.lock", which take() flocks, and "<base>.sock" for the raise request. The flock, not the
 * file's existence, marks the owner, so a file left by a killed process does not block.
 */
#include "app/InstanceLock.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace app {
namespace {

// A runtime folder that only this user can write: $XDG_RUNTIME_DIR, else /tmp/marlwick-<uid>.
std::string privateRuntimeFolder()
{
    struct stat st {};
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    // Only an existing folder owned by this user is taken from XDG_RUNTIME_DIR.
    if (xdg && *xdg && ::stat(xdg, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid())
        return xdg;

    const std::string fallback = "/tmp/marlwick-" + std::to_string(::getuid());
    // An existing fallback is accepted only after lstat, which does not follow a symlink, so a
    // symlink fails S_ISDIR.
    if (::mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    // Refuse a folder that someone else made or that others can write (or a symlink).
    if (::lstat(fallback.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()
        || (st.st_mode & 077) != 0)
        return {};
    return fallback;
}

} // namespace

InstanceLock::InstanceLock(std::string guardName, std::string fileBase)
    : guardName_(std::move(guardName)), fileBase_(std::move(fileBase)),
      folder_(privateRuntimeFolder())
{
}

InstanceLock::~InstanceLock()
{
    if (lockFd_ >= 0)
        ::close(lockFd_); // releases the flock
}

std::string InstanceLock::lockPath() const { return folder_ + '/' + fileBase_ + ".lock"; }

std::string InstanceLock::socketName() const { return folder_ + '/' + fileBase_ + ".sock"; }

InstanceLock::Result InstanceLock::take()
{
    // Without a folder the paths would point at the root directory.
    if (folder_.empty())
        return Result::unavailable;
    // O_NOFOLLOW refuses a symlink placed at the lock path; the file is never removed.
    lockFd_ = ::open(lockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ < 0)
        return Result::unavailable;
    if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0)
        return Result::taken;
    // Saved before close(), which may change errno.
    const int err = errno;
    ::close(lockFd_);
    lockFd_ = -1;
    return err == EWOULDBLOCK ? Result::heldByAnother : Result::unavailable;
}

} // namespace app
