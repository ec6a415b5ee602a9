/*
 * Builds the guard name from the program path, turning separators, colons and dots into "_", e.g.
 * "C:\App\m.exe" gives "BrannochMarlwickC__App_m_exe".
 */
#include "app/InstanceGuardName.h"

#include "text/AnsiText.h"

namespace app {

std::string instanceGuardName(std::string_view programPath)
{
    std::string name = text::join("BrannochMarlwick", programPath);
    name = text::replaceAll(name, "\\", "_");
#ifndef _WIN32
    name = text::replaceAll(name, "/", "_");
#endif
    name = text::replaceAll(name, ":", "_");
    name = text::replaceAll(name, ".", "_");
    return name;
}

} // namespace app
