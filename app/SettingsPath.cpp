#include "app/SettingsPath.h"

#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace app {

namespace fs = std::filesystem;

bool folderWritable(const fs::path& folder)
{
#ifdef _WIN32
    // Access rights on Windows are lists that no mode bit shows: a file made and removed
    // again is the honest test.
    wchar_t name[MAX_PATH];
    if (GetTempFileNameW(folder.c_str(), L"mwk", 0, name) == 0)
        return false;
    DeleteFileW(name);
    return true;
#else
    // access() also sees access lists and read-only mounts, and leaves no trace.
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
#endif
}

fs::path settingsPathFor(const fs::path& programFile)
{
    // Replacing the name's last three characters would turn "marlwick" into "marlwini";
    // the extension is what is replaced. A leading dot (".marlwick") is part of the name,
    // not an extension.
    fs::path settings = programFile;
    settings.replace_extension(".ini");
    return settings;
}

fs::path userSettingsPath(const char* xdgConfigHome, const char* home)
{
    fs::path base;
    if (xdgConfigHome != nullptr && fs::path(xdgConfigHome).is_absolute())
        base = xdgConfigHome;
    else if (home != nullptr && fs::path(home).is_absolute())
        base = fs::path(home) / ".config";
    else
        return {};
    return base / "marlwick" / "marlwick.ini";
}

fs::path chooseSettingsPath(const fs::path& programFile, const fs::path& userFile,
                            bool programFolderWritable)
{
    const fs::path beside = settingsPathFor(programFile);
    if (userFile.empty() || programFolderWritable)
        return beside;
    std::error_code ec;
    if (fs::symlink_status(beside, ec).type() != fs::file_type::not_found)
        return beside;
    return userFile;
}

fs::path chooseSettingsPath(const fs::path& programFile, const fs::path& userFile)
{
    fs::path folder = settingsPathFor(programFile).parent_path();
    if (folder.empty())
        folder = ".";
    return chooseSettingsPath(programFile, userFile, folderWritable(folder));
}

bool makeSettingsFolder(const fs::path& settingsFile)
{
    const fs::path folder = settingsFile.parent_path();
    std::error_code ec;
    if (folder.empty() || fs::is_directory(folder, ec))
        return true;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec))
        return false;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    return true;
}

void syncFolder(const fs::path& folder)
{
#ifndef _WIN32
    const char* name = folder.empty() ? "." : folder.c_str();
    const int dir = ::open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
#else
    (void)folder;
#endif
}

} // namespace app
