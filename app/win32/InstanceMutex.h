#pragma once
// The Windows instance guard: a named mutex in the local namespace whose name comes from
// app::instanceGuardName. Names are code page 932 text, handed to the A functions.

#include <string>

namespace app::win32 {

// True when a mutex of that name exists (OpenMutexA with MUTEX_ALL_ACCESS succeeds); the
// handle opened for the test is closed again.
bool anotherInstanceRuns(const std::string& name);

// Creates the guard, owned by this process from the start, with an inheritable handle and
// the default security descriptor, and holds its handle until the process ends. A failure is
// not reported: the program then runs without a guard.
void createGuard(const std::string& name);

// Releases the ownership taken by createGuard (the handle stays open until the process
// ends). Does nothing without a guard.
void releaseGuard();

} // namespace app::win32
