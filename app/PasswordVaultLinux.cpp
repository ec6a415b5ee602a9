// The password vault on Linux: libsodium seals, the key lives in the Secret Service
// (libsecret) or, in a session without one, in a file only the user can read.

#include "app/PasswordVault.h"
#include "app/SettingsPath.h"

#include <libsecret/secret.h>
#include <sodium.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace app {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t keyBytes = crypto_secretbox_KEYBYTES;
constexpr int base64Variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
constexpr const char* keyKindAttribute = "kind";
constexpr const char* keyKindValue = "password-key";
constexpr const char* keyFileName = "password.key";
// Long enough for the user to answer the desktop's unlock prompt; short enough that a prompt
// nobody can see does not hold the program for good.
constexpr std::chrono::seconds serviceTimeout{30};

// A key that is wiped when it goes.
struct Key {
    std::array<unsigned char, keyBytes> bytes{};
    ~Key() { sodium_memzero(bytes.data(), bytes.size()); }
};

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

const SecretSchema* keySchema()
{
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "org.marlwick.PasswordKey";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0].name = keyKindAttribute;
        s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        return s;
    }();
    return &schema;
}

std::string toBase64(const unsigned char* data, std::size_t size)
{
    std::string out(sodium_base64_encoded_len(size, base64Variant), '\0');
    sodium_bin2base64(out.data(), out.size(), data, size, base64Variant);
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

bool fromBase64(std::string_view text, std::vector<unsigned char>& out)
{
    out.assign(text.size(), 0);
    std::size_t size = 0;
    const char* end = nullptr;
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &size, &end,
                          base64Variant)
            != 0
        || end != text.data() + text.size())
        return false;
    out.resize(size);
    return true;
}

// Cancels a Secret Service call that has not finished in time (a prompt nobody answers).
class Watchdog {
public:
    explicit Watchdog(GCancellable* cancellable)
        : thread_([this, cancellable] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!done_.wait_for(lock, serviceTimeout, [this] { return finished_; }))
                  g_cancellable_cancel(cancellable);
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
        }
        done_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

enum class Answer { Found, NotFound, NoService };

Answer lookupServiceKey(Key& key)
{
    GCancellable* cancellable = g_cancellable_new();
    GError* error = nullptr;
    gchar* secret = nullptr;
    {
        Watchdog watchdog(cancellable);
        secret = secret_password_lookup_sync(keySchema(), cancellable, &error, keyKindAttribute,
                                             keyKindValue, nullptr);
    }
    g_object_unref(cancellable);
    if (error) {
        g_error_free(error);
        return Answer::NoService;
    }
    if (!secret)
        return Answer::NotFound;
    std::vector<unsigned char> bytes;
    const bool ok = fromBase64(secret, bytes) && bytes.size() == keyBytes;
    if (ok)
        std::copy(bytes.begin(), bytes.end(), key.bytes.begin());
    sodium_memzero(bytes.data(), bytes.size());
    secret_password_free(secret);
    // A damaged item counts as none: a new key then replaces it.
    return ok ? Answer::Found : Answer::NotFound;
}

bool storeServiceKey(const Key& key)
{
    std::string secret = toBase64(key.bytes.data(), key.bytes.size());
    GCancellable* cancellable = g_cancellable_new();
    GError* error = nullptr;
    gboolean stored = FALSE;
    {
        Watchdog watchdog(cancellable);
        stored = secret_password_store_sync(keySchema(), SECRET_COLLECTION_DEFAULT,
                                            "Marlwick password key", secret.c_str(), cancellable,
                                            &error, keyKindAttribute, keyKindValue, nullptr);
    }
    g_object_unref(cancellable);
    sodium_memzero(secret.data(), secret.size());
    if (error)
        g_error_free(error);
    return stored && !error;
}

// ---- the key file of a session without a Secret Service ----

fs::path keyFolder()
{
    // XDG base directory rules: a relative XDG_DATA_HOME is ignored.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && dataHome[0] == '/')
        return fs::path(dataHome) / "marlwick";
    const char* home = std::getenv("HOME");
    std::string homeDir = home && home[0] == '/' ? home : "";
    if (homeDir.empty()) {
        if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_dir)
            homeDir = entry->pw_dir;
    }
    if (homeDir.empty())
        return {};
    return fs::path(homeDir) / ".local" / "share" / "marlwick";
}

// Creates missing folders with mode 0700; the last one must be a real folder of ours.
bool ensurePrivateFolder(const fs::path& folder)
{
    fs::path partial;
    for (const fs::path& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid();
}

enum class FileKey { Read, Missing, Damaged };

FileKey readFileKey(const fs::path& file, Key& key)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? FileKey::Missing : FileKey::Damaged;
    struct stat info {};
    FileKey result = FileKey::Damaged;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid()
        && info.st_size == static_cast<off_t>(keyBytes)) {
        // A key that others can read is taken back to the user alone.
        if ((info.st_mode & 077) != 0)
            ::fchmod(fd, 0600);
        std::size_t got = 0;
        while (got < keyBytes) {
            const ssize_t n = ::read(fd, key.bytes.data() + got, keyBytes - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        if (got == keyBytes)
            result = FileKey::Read;
    }
    ::close(fd);
    return result;
}

// Whether `file` is a regular file of ours (so a damaged key of ours may be replaced).
bool ownRegularFile(const fs::path& file)
{
    struct stat info {};
    return ::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid();
}

// Makes a new key file in one atomic step: the key is written to a private temporary file
// and linked into place, so no reader ever sees a half-written key and a key made meanwhile
// by another process wins.
bool createFileKey(const fs::path& folder, Key& key)
{
    const fs::path file = folder / keyFileName;
    randombytes_buf(key.bytes.data(), key.bytes.size());
    std::string temp = (folder / ".password.key.XXXXXX").string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC); // mode 0600
    if (fd < 0)
        return false;
    bool ok = ::write(fd, key.bytes.data(), keyBytes) == static_cast<ssize_t>(keyBytes)
              && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::link(temp.c_str(), file.c_str()) != 0) {
        ok = false;
        if (errno == EEXIST) {
            switch (readFileKey(file, key)) {
            case FileKey::Read: ok = true; break;
            case FileKey::Damaged:
                // Nothing sealed under a damaged key can be opened; a new key loses nothing.
                if (ownRegularFile(file) && readFileKey(temp, key) == FileKey::Read
                    && ::rename(temp.c_str(), file.c_str()) == 0)
                    ok = true;
                break;
            case FileKey::Missing: break;
            }
        }
    }
    ::unlink(temp.c_str());
    if (ok)
        app::syncFolder(folder);
    return ok;
}

bool fileKey(Key& key, bool create)
{
    const fs::path folder = keyFolder();
    if (folder.empty())
        return false;
    if (readFileKey(folder / keyFileName, key) == FileKey::Read)
        return true;
    return create && ensurePrivateFolder(folder) && createFileKey(folder, key);
}

// The key to seal with: the Secret Service's (made there on first use), else the file's.
bool sealingKey(Key& key)
{
    switch (lookupServiceKey(key)) {
    case Answer::Found: return true;
    case Answer::NotFound:
        randombytes_buf(key.bytes.data(), key.bytes.size());
        if (storeServiceKey(key))
            return true;
        break;
    case Answer::NoService: break;
    }
    return fileKey(key, true);
}

} // namespace

std::string sealPassword(std::string_view plain)
{
    if (plain.empty() || !sodiumReady())
        return {};
    Key key;
    if (!sealingKey(key))
        return {};
    std::vector<unsigned char> box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES
                                   + plain.size());
    randombytes_buf(box.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(box.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                          box.data(), key.bytes.data());
    return std::string(sealedPasswordPrefix) + toBase64(box.data(), box.size());
}

std::string openPassword(std::string_view stored)
{
    if (!isSealedPassword(stored))
        return std::string(stored);
    std::vector<unsigned char> box;
    if (!sodiumReady() || !fromBase64(stored.substr(sealedPasswordPrefix.size()), box)
        || box.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return {};
    const std::size_t cipherSize = box.size() - crypto_secretbox_NONCEBYTES;
    std::vector<unsigned char> plain(cipherSize - crypto_secretbox_MACBYTES);

    auto openWith = [&](const Key& key) {
        return crypto_secretbox_open_easy(plain.data(), box.data() + crypto_secretbox_NONCEBYTES,
                                          cipherSize, box.data(), key.bytes.data())
               == 0;
    };
    std::string result;
    Key key;
    bool opened = lookupServiceKey(key) == Answer::Found && openWith(key);
    // A value sealed in a session without a Secret Service opens with the file's key.
    if (!opened)
        opened = fileKey(key, false) && openWith(key);
    if (opened)
        result.assign(plain.begin(), plain.end());
    sodium_memzero(plain.data(), plain.size());
    return result;
}

} // namespace app
