// A second process for the instance-guard test: "check PATH" ends with 1 when the guard of
// that program path exists, else 0; "create PATH" creates the guard and ends at once.

#include "app/InstanceGuardName.h"
#include "app/win32/InstanceMutex.h"

#include <string>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    std::string mode = argv[1];
    std::string name = app::instanceGuardName(argv[2]);
    if (mode == "check")
        return app::win32::anotherInstanceRuns(name) ? 1 : 0;
    if (mode == "create") {
        app::win32::createGuard(name);
        return 0;
    }
    return 2;
}
