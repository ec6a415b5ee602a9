#pragma once

#include <filesystem>

namespace app {

// The settings file of a program file: the same folder and name with the extension replaced
// by ".ini" ("/opt/x/Marlwick.exe" gives "/opt/x/Marlwick.ini"), or ".ini" appended when the
// name has no extension ("/opt/x/marlwick" gives "/opt/x/marlwick.ini"), so that each copy of
// the program has its own file and the file is never the program itself.
std::filesystem::path settingsPathFor(const std::filesystem::path& programFile);

} // namespace app
