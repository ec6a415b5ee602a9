// The profile file on disk: fresh loads, and whole-file writes that replace the file in one
// step (temporary file beside it, flushed, renamed over it).

#include "app/ProfileFile.h"
#include "app/SettingsPath.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <utility>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace app {
namespace {

namespace fs = std::filesystem;

enum class Load { Missing, Read, Failed };

Load loadFile(const fs::path& path, std::string& content)
{
    content.clear();
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (status.type() == fs::file_type::not_found)
        return Load::Missing;
    if (ec || status.type() != fs::file_type::regular)
        return Load::Failed;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Load::Failed;
    content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in.bad() ? Load::Failed : Load::Read;
}

fs::path temporaryBeside(const fs::path& target)
{
    static std::mt19937_64 generator{std::random_device{}()};
    static const char* const hex = "0123456789abcdef";
    // The clock keeps names apart where the random device repeats itself (old runtimes, a
    // forked process).
    std::uint64_t bits =
        generator()
        ^ static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::string suffix = ".tmp-";
    for (int k = 0; k < 12; ++k, bits >>= 4)
        suffix.push_back(hex[bits & 0xF]);
    fs::path name(".");
    name += target.filename();
    name += suffix;
    return target.parent_path() / name;
}

// Temporary files that a save killed before its rename left beside `target`; they hold whole
// copies of the settings and are removed after the next good save.
void removeStaleTemporaries(const fs::path& target)
{
    const std::string prefix = "." + target.filename().string() + ".tmp-";
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(
             target.parent_path().empty() ? fs::path(".") : target.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == prefix.size() + 12 && name.compare(0, prefix.size(), prefix) == 0
            && name.find_first_not_of("0123456789abcdef", prefix.size()) == std::string::npos)
            fs::remove(entry.path(), ec);
    }
}

#ifdef _WIN32

bool persist(const fs::path& target, const std::string& content)
{
    // A read-only file refuses the write, as WritePrivateProfileString does.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return false;
    fs::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temp = temporaryBeside(target);
        fd = _wopen(temp.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < content.size()) {
        const std::size_t chunk = std::min<std::size_t>(content.size() - done, 1u << 30);
        const int n = _write(fd, content.data() + done, static_cast<unsigned>(chunk));
        if (n <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(n);
    }
    ok = ok && _commit(fd) == 0;
    ok = (_close(fd) == 0) && ok;
    ok = ok
         && MoveFileExW(temp.c_str(), target.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok)
        _wunlink(temp.c_str());
    return ok;
}

#else

bool writeAll(int fd, const std::string& content)
{
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool persist(const fs::path& target, const std::string& content)
{
    struct stat old {};
    const bool exists = ::lstat(target.c_str(), &old) == 0;
    // A file the user may not write is refused, as on Windows, even though the rename would
    // get past it.
    if (exists && ::access(target.c_str(), W_OK) != 0)
        return false;
    fs::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temp = temporaryBeside(target);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    bool ok = true;
    if (exists)
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    ok = ok && writeAll(fd, content);
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder's entry.
    syncFolder(target.parent_path());
    return true;
}

#endif

} // namespace

ProfileFile::ProfileFile(std::filesystem::path path) : path_(std::move(path)) {}

ProfileDocument ProfileFile::load() const
{
    std::string content;
    loadFile(path_, content); // a missing or unreadable file reads as empty
    return ProfileDocument(std::move(content));
}

std::string ProfileFile::readString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue) const
{
    return load().readString(section, key, defaultValue);
}

long ProfileFile::readInt(std::string_view section, std::string_view key, long defaultValue) const
{
    return load().readInt(section, key, defaultValue);
}

bool ProfileFile::writeString(std::string_view section, std::string_view key,
                              std::string_view value)
{
    return writeStrings({{std::string(section), std::string(key), std::string(value)}});
}

bool ProfileFile::writeInt(std::string_view section, std::string_view key, long value)
{
    return writeString(section, key, std::to_string(value));
}

bool ProfileFile::writeStrings(const std::vector<ProfileWrite>& writes)
{
    if (writes.empty())
        return true;
    // A link is never written through: whoever could make it would choose the file that
    // changes. (The rename below replaces a link made meanwhile, it does not follow it.)
    const fs::path& target = path_;
    std::error_code ec;
    if (fs::symlink_status(path_, ec).type() == fs::file_type::symlink)
        return false;
    std::string content;
    if (loadFile(target, content) == Load::Failed)
        return false;
    ProfileDocument doc(std::move(content));
    std::size_t applied = 0;
    while (applied < writes.size()) {
        const ProfileWrite& w = writes[applied];
        if (!doc.writeString(w.section, w.key, w.value))
            break;
        ++applied;
    }
    if (applied == 0)
        return false;
    if (!persist(target, doc.bytes()))
        return false;
    if (!staleTemporariesRemoved_) {
        staleTemporariesRemoved_ = true;
        removeStaleTemporaries(target);
    }
    return applied == writes.size();
}

} // namespace app
