#include "app/InstanceLock.h"

#include "app/win32/InstanceMutex.h"

namespace app {

// The named mutex is the guard; the raise request goes over a named pipe of Qt's local
// socket, whose name needs no folder.
InstanceLock::InstanceLock(std::string guardName, std::string fileBase)
    : guardName_(std::move(guardName)), fileBase_(std::move(fileBase)), folder_("marlwick")
{
}

InstanceLock::~InstanceLock() { win32::releaseGuard(); }

std::string InstanceLock::lockPath() const { return {}; }

std::string InstanceLock::socketName() const { return folder_ + '/' + fileBase_ + ".sock"; }

InstanceLock::Result InstanceLock::take()
{
    // Test and creation are two calls, as the guard has always been made on Windows; a failed
    // creation is not reported and the program runs on.
    if (win32::anotherInstanceRuns(guardName_))
        return Result::heldByAnother;
    win32::createGuard(guardName_);
    return Result::taken;
}

} // namespace app
