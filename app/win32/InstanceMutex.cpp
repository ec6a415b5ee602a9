/*
 * Keeps one process-wide mutex handle. anotherInstanceRuns only probes for the name, createGuard
 * stores the owned handle, and releaseGuard gives up ownership.
 */
#include "app/win32/InstanceMutex.h"

#include <windows.h>

namespace app::win32 {
namespace {

HANDLE guardHandle = nullptr;

} // namespace

bool anotherInstanceRuns(const std::string& name)
{
    HANDLE existing = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name.c_str());
    if (!existing)
        return false;
    CloseHandle(existing);
    return true;
}

void createGuard(const std::string& name)
{
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof attributes;
    attributes.lpSecurityDescriptor = nullptr;
    attributes.bInheritHandle = TRUE;
    // The mutex is created owned by this process. If the call fails, guardHandle stays null and
    // releaseGuard does nothing.
    HANDLE created = CreateMutexA(&attributes, TRUE, name.c_str());
    if (created)
        guardHandle = created;
}

void releaseGuard()
{
    if (guardHandle)
        ReleaseMutex(guardHandle);
}

} // namespace app::win32
