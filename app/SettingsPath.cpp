#include "app/SettingsPath.h"

#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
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

fs::path userDataFolder(const char* xdgDataHome, const char* home)
{
    if (xdgDataHome != nullptr && fs::path(xdgDataHome).is_absolute())
        return fs::path(xdgDataHome) / "marlwick";
    if (home != nullptr && fs::path(home).is_absolute())
        return fs::path(home) / ".local" / "share" / "marlwick";
    return {};
}

namespace {

// Whether a save may replace what stands at `file`: nothing, or a regular file this user may
// write. A link is never written through; a folder there is left for the save to report.
enum class Beside { Usable, Refused, Blocked };

Beside besideFile(const fs::path& file)
{
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return Beside::Usable;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return Beside::Refused;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return Beside::Blocked;
    return (attributes & FILE_ATTRIBUTE_READONLY) ? Beside::Refused : Beside::Usable;
#else
    struct stat info {};
    if (::lstat(file.c_str(), &info) != 0)
        return errno == ENOENT ? Beside::Usable : Beside::Refused;
    if (S_ISLNK(info.st_mode))
        return Beside::Refused;
    if (!S_ISREG(info.st_mode))
        return Beside::Blocked;
    return ::access(file.c_str(), W_OK) == 0 ? Beside::Usable : Beside::Refused;
#endif
}

} // namespace

SettingsPlace chooseSettingsPlace(const fs::path& programFile, const fs::path& userFile,
                                  bool packaged, bool programFolderWritable)
{
    const fs::path beside = settingsPathFor(programFile);
    if (packaged)
        return {userFile, false};
    if (userFile.empty())
        return {beside, true};
    const Beside state = besideFile(beside);
    if (state == Beside::Blocked || (programFolderWritable && state == Beside::Usable))
        return {beside, true};
    return {userFile, false};
}

SettingsPlace chooseSettingsPlace(const fs::path& programFile, const fs::path& userFile,
                                  bool packaged)
{
    fs::path folder = settingsPathFor(programFile).parent_path();
    if (folder.empty())
        folder = ".";
    return chooseSettingsPlace(programFile, userFile, packaged, folderWritable(folder));
}

fs::path browserProfileFolder(const SettingsPlace& settings, const fs::path& userDataFolder)
{
    if (settings.besideProgram) {
        fs::path folder = settings.file;
        folder.replace_extension(".browser");
        return folder;
    }
    return userDataFolder.empty() ? fs::path() : userDataFolder / "browser";
}

FolderCheck checkPrivateFolder(const fs::path& folder)
{
#ifdef _WIN32
    // A user's own folders are closed to others by their inherited access lists.
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(folder, ec);
    if (status.type() == fs::file_type::not_found)
        return FolderCheck::Missing;
    if (ec)
        return FolderCheck::CannotMake;
    return status.type() == fs::file_type::directory ? FolderCheck::Private
                                                     : FolderCheck::NotAFolder;
#else
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0)
        return errno == ENOENT ? FolderCheck::Missing : FolderCheck::CannotMake;
    if (!S_ISDIR(info.st_mode))
        return FolderCheck::NotAFolder;
    if (info.st_uid != ::geteuid())
        return FolderCheck::OtherOwner;
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return FolderCheck::OpenToOthers;
    return FolderCheck::Private;
#endif
}

FolderCheck makePrivateFolder(const fs::path& folder)
{
    if (folder.empty())
        return FolderCheck::CannotMake;
#ifdef _WIN32
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        // Below a file the folder is simply missing; it still could not be made.
        const FolderCheck now = checkPrivateFolder(folder);
        return now == FolderCheck::Missing ? FolderCheck::CannotMake : now;
    }
#else
    // The folders to make, innermost first, down to the nearest one that exists.
    std::vector<fs::path> missing;
    fs::path existing = folder;
    struct stat info {};
    while (::lstat(existing.c_str(), &info) != 0) {
        if (errno != ENOENT || !existing.has_relative_path())
            return FolderCheck::CannotMake;
        missing.push_back(existing);
        existing = existing.parent_path();
        if (existing.empty())
            existing = ".";
    }
    if (!missing.empty()) {
        // A parent may well be a link (/home to /usr/home): its target counts.
        if (::stat(existing.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            return FolderCheck::CannotMake;
        if (info.st_uid != ::geteuid() && info.st_uid != 0)
            return FolderCheck::OtherOwner;
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
            if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST)
                return FolderCheck::CannotMake;
        }
    }
#endif
    return checkPrivateFolder(folder);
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
