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

// The program's own folder in the user's data folder: "$XDG_DATA_HOME/marlwick", or
// "$HOME/.local/share/marlwick" when XDG_DATA_HOME is unset, empty or relative. Empty when
// neither names an absolute folder.
std::filesystem::path userDataFolder(const char* xdgDataHome, const char* home);

// Whether a file can be made in `folder` by this process.
bool folderWritable(const std::filesystem::path& folder);

// Where the settings live, and whether that is beside the program.
struct SettingsPlace {
    std::filesystem::path file;
    bool besideProgram = false;
};

// A packaged program keeps its settings in `userFile`, never beside itself (its folder is
// shared by every user of the machine). Any other copy keeps them beside itself
// (settingsPathFor), so each copy has its own file, unless it could not write there: its
// folder cannot be written, or the name there holds a symbolic link or a file this user may
// not write (settings another user left there are neither read nor written). `userFile` is
// then used. Something else standing at the name (a folder) keeps the place beside the
// program, so that the save names it in its error. Beside the program, too, when `userFile`
// is empty and the program is not packaged. The first form asks folderWritable about the
// program's folder.
SettingsPlace chooseSettingsPlace(const std::filesystem::path& programFile,
                                  const std::filesystem::path& userFile, bool packaged);
SettingsPlace chooseSettingsPlace(const std::filesystem::path& programFile,
                                  const std::filesystem::path& userFile, bool packaged,
                                  bool programFolderWritable);

// The folder of the browser profile that goes with `settings`: beside the program, the
// settings file's name with ".browser" for its extension ("/opt/x/marlwick.browser");
// otherwise "browser" in `userDataFolder`.
std::filesystem::path browserProfileFolder(const SettingsPlace& settings,
                                           const std::filesystem::path& userDataFolder);

// What a folder that is to hold the user's private files (settings, cookies) turned out to be.
enum class FolderCheck {
    Private,      // a folder (not a link) of this user that no one else may write
    Missing,      // nothing at that path
    NotAFolder,   // a file or a symbolic link stands there
    OtherOwner,   // another user's folder, or one that would be made inside another user's
    OpenToOthers, // group or others may write it
    CannotMake,   // it could not be made or looked at
};

// Checks `folder` without changing anything.
FolderCheck checkPrivateFolder(const std::filesystem::path& folder);

// Makes `folder` and its missing parents with mode 0700, unless the nearest folder that exists
// belongs to another user than this one or root (a run as root whose HOME is an operator's
// would otherwise leave folders that operator cannot use), then checks it. Private when it
// may hold private files.
FolderCheck makePrivateFolder(const std::filesystem::path& folder);

// Flushes the entries of `folder` (the current folder when empty) to the disk, so that a file
// just renamed or linked into it outlives a crash. Nothing to do on Windows.
void syncFolder(const std::filesystem::path& folder);

} // namespace app
