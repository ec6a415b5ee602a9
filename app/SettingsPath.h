#pragma once

#include <filesystem>

namespace app {

// The settings file of a program file: the same folder and name with the extension replaced
// by ".ini" ("/opt/x/Marlwick.exe" gives "/opt/x/Marlwick.ini"), or ".ini" appended when the
// name has no extension ("/opt/x/marlwick" gives "/opt/x/marlwick.ini"), so that each copy of
// the program has its own file and the file is never the program itself.
std::filesystem::path settingsPathFor(const std::filesystem::path& programFile);

// The user's own settings file: "marlwick.ini" in "$XDG_CONFIG_HOME/marlwick", or in
// "$HOME/.config/marlwick" when XDG_CONFIG_HOME is unset, empty or relative (the XDG rules
// ignore a relative one). Empty when neither names an absolute folder. Takes the variables'
// values (null when unset).
std::filesystem::path userSettingsPath(const char* xdgConfigHome, const char* home);

// Whether a file can be made in `folder` by this process.
bool folderWritable(const std::filesystem::path& folder);

// Where the settings live: beside the program (settingsPathFor) when the program's folder can
// be written or something already stands at that name, so a portable copy keeps its own file
// as before; otherwise `userFile`, for an installed program whose folder the user cannot
// write (a save there would fail at every close). Beside the program, too, when `userFile`
// is empty. The first form asks folderWritable about the program's folder.
std::filesystem::path chooseSettingsPath(const std::filesystem::path& programFile,
                                         const std::filesystem::path& userFile);
std::filesystem::path chooseSettingsPath(const std::filesystem::path& programFile,
                                         const std::filesystem::path& userFile,
                                         bool programFolderWritable);

// Makes the folder of `settingsFile` when it is missing (mode 0700 where modes exist), so
// that the first save into the user's configuration folder can create the file. False when
// the folder is not there afterwards.
bool makeSettingsFolder(const std::filesystem::path& settingsFile);

// Flushes the entries of `folder` (the current folder when empty) to the disk, so that a file
// just renamed or linked into it outlives a crash. Nothing to do on Windows.
void syncFolder(const std::filesystem::path& folder);

} // namespace app
