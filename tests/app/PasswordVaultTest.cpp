// The stored password: sealed under the user's key, in the Secret Service or, in a session
// without one, in a private key file.
//
// KeyFile* and Stored* run without a D-Bus session. ServiceVault* need the private session
// with an unlocked keyring that scripts/lib/vault-secret-service makes; elsewhere they skip.

#include "app/PasswordVault.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <sodium.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include <sys/stat.h>

namespace fs = std::filesystem;
using app::openPassword;
using app::sealPassword;

namespace {

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string, since the
// stream then yields nothing.
std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Masking with 07777 drops the file-type bits, so the result compares directly with plain modes
// such as 0600; when stat fails, the zeroed struct gives 0.
mode_t modeOf(const fs::path& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// A scratch folder with the user's data folder inside it.
class VaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device random;
        // Two random numbers make the folder name, so runs do not see each other's key files.
        scratch_ = fs::temp_directory_path()
                   / ("marlwick-vault-" + std::to_string(random()) + std::to_string(random()));
        fs::create_directories(scratch_);
        // Points XDG_DATA_HOME into the scratch folder, so the key file is expected under
        // scratch_/data/marlwick and not in the real user's data folder.
        useDataHome("data");
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(scratch_, ec);
    }
    // Resets XDG_DATA_HOME with overwrite set, so a test can move to a second data folder partway
    // through, as the other-user check does.
    void useDataHome(const std::string& name)
    {
        dataHome_ = scratch_ / name;
        ::setenv("XDG_DATA_HOME", dataHome_.c_str(), 1);
    }
    // Where the tests expect the key to be kept when no Secret Service is reachable.
    fs::path keyFile() const { return dataHome_ / "marlwick" / "password.key"; }

    fs::path scratch_;
    fs::path dataHome_;
};

// No D-Bus session: no address, no runtime folder with a bus, no display to start one on.
class KeyFileVault : public VaultTest {
protected:
    // Removes every route the tests know of for reaching or starting a session bus, so sealing has
    // to use the key file.
    void SetUp() override
    {
        VaultTest::SetUp();
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        // A runtime folder of the test's own with no bus socket in it, so a socket in the real one
        // is not found.
        fs::create_directories(scratch_ / "run");
        ::setenv("XDG_RUNTIME_DIR", (scratch_ / "run").c_str(), 1);
    }
};

struct PasswordCase {
    const char* name;
    std::string plain;
};

// Covers quote, backslash, semicolon, equals and blank characters, which the stored form must not
// carry; a byte string with 0x5C as a trail byte; and a 600-byte value.
const PasswordCase passwords[] = {
    {"short", "pw12"},
    {"symbols and blanks", " p=a;s\"s'\\ "},
    {"code page 932 with a 0x5C trail byte", "\x83\x5C\x82\xA0\x82\xA2"},
    {"long", std::string(600, 'k')},
};

// Seals, checks the stored form, opens it and seals again. The plain text must not appear inside
// the sealed form, and only letters, digits, '-', '_' and ':' are allowed.
void expectSealedRoundTrip(const PasswordCase& c)
{
    const std::string sealed = sealPassword(c.plain);
    ASSERT_TRUE(app::isSealedPassword(sealed)) << c.name;
    EXPECT_EQ(sealed.find(c.plain), std::string::npos) << c.name;
    for (const char ch : sealed)
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(ch)) || ch == '-' || ch == '_'
                    || ch == ':')
            << c.name << ": stored form must be plain ASCII without quotes or blanks";
    EXPECT_EQ(openPassword(sealed), c.plain) << c.name;
    EXPECT_NE(sealPassword(c.plain), sealed) << c.name << ": each seal has its own nonce";
}

} // namespace

// Only a value that starts with exactly "MWSEAL1:" counts as sealed; the check is case-sensitive
// and tied to the start. Every other value, including an empty one, comes back as it is.
TEST(StoredPassword, ClearValuesOfEarlierVersionsComeBackUnchanged)
{
    struct Case {
        const char* name;
        std::string stored;
    } cases[] = {
        {"plain password", "secret99"},
        {"empty", ""},
        {"prefix without colon", "MWSEAL1abc"},
        {"prefix in other letter case", "mwseal1:abc"},
        {"prefix not at the start", "xMWSEAL1:abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(openPassword(c.stored), c.stored) << c.name;
}

TEST_F(KeyFileVault, SealsAndOpens)
{
    for (const auto& c : passwords)
        expectSealedRoundTrip(c);
}

// The first seal makes a 32-byte key in a 0700 folder with mode 0600. A later seal reuses the same
// key bytes.
TEST_F(KeyFileVault, KeyFileIsPrivateAndKept)
{
    ASSERT_FALSE(sealPassword("pw12").empty());
    ASSERT_TRUE(fs::exists(keyFile()));
    EXPECT_EQ(modeOf(keyFile().parent_path()), 0700u);
    EXPECT_EQ(modeOf(keyFile()), 0600u);
    const std::string key = contents(keyFile());
    EXPECT_EQ(key.size(), 32u);

    const std::string sealed = sealPassword("other");
    EXPECT_EQ(contents(keyFile()), key);
    EXPECT_EQ(openPassword(sealed), "other");
    // Nothing but the key: the temporary file of its making is gone.
    EXPECT_EQ(
        std::distance(fs::directory_iterator(keyFile().parent_path()), fs::directory_iterator()),
        1);
}

// An empty password seals to an empty string without making a key at all.
TEST_F(KeyFileVault, EmptyPasswordIsStoredEmpty)
{
    EXPECT_EQ(sealPassword(""), "");
    EXPECT_EQ(openPassword(""), "");
    EXPECT_FALSE(fs::exists(keyFile()));
}

TEST_F(KeyFileVault, SealedValuesThatCannotBeOpenedGiveEmpty)
{
    const std::string sealed = sealPassword("pw12");
    ASSERT_TRUE(app::isSealedPassword(sealed));
    std::string tampered = sealed;
    // Writes 'A', or 'B' if the character is already 'A', so the text stays in the base64 alphabet
    // and only opening, not parsing, can reject it.
    tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'A' ? 'B' : 'A';

    struct Case {
        const char* name;
        std::string stored;
    } cases[] = {
        {"prefix alone", "MWSEAL1:"},
        {"not base64", "MWSEAL1:!!!!"},
        {"too short for nonce and tag", "MWSEAL1:AAAA"},
        {"changed on the way", tampered},
        {"cut short", sealed.substr(0, sealed.size() - 4)},
        {"sealed text with blank added", sealed + " "},
    };
    // Each of these carries the prefix, so opening gives an empty string rather than handing the
    // stored text back as the clear values above do.
    for (const auto& c : cases)
        EXPECT_EQ(openPassword(c.stored), "") << c.name;

    // Another user's (or a lost) key: the same value under a different key file.
    useDataHome("other-user");
    // Once the data folder has moved, the key found there is not the one the value was sealed
    // under, so opening gives empty.
    EXPECT_EQ(openPassword(sealed), "");
}

// A key file of the wrong size ("short" is 5 bytes) is not used; sealing writes a fresh 32-byte
// key, and the value sealed with it opens.
TEST_F(KeyFileVault, DamagedKeyFileIsReplaced)
{
    fs::create_directories(keyFile().parent_path());
    std::ofstream(keyFile(), std::ios::binary) << "short";
    const std::string sealed = sealPassword("pw12");
    EXPECT_EQ(contents(keyFile()).size(), 32u);
    EXPECT_EQ(openPassword(sealed), "pw12");
}

// A data folder that would sit under a regular file cannot be created, so no key can be stored and
// sealing gives an empty string.
TEST_F(KeyFileVault, NoPlaceForAKeyKeepsNoPassword)
{
    std::ofstream(scratch_ / "a-file") << "x";
    useDataHome("a-file/data");
    EXPECT_EQ(sealPassword("pw12"), "");
}

namespace {

// Lookup schema for the key in the Secret Service: one string attribute "kind", queried with
// "password-key". Being static, it stays valid for every caller that holds the pointer.
const SecretSchema* keySchema()
{
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "org.marlwick.PasswordKey";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0].name = "kind";
        s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        return s;
    }();
    return &schema;
}

// A lookup error or a missing entry gives an empty string. The returned secret is copied and then
// freed.
std::string serviceKey()
{
    GError* error = nullptr;
    gchar* secret =
        secret_password_lookup_sync(keySchema(), nullptr, &error, "kind", "password-key", nullptr);
    if (error)
        g_error_free(error);
    std::string key = secret ? secret : "";
    secret_password_free(secret);
    return key;
}

// Runs only when MARLWICK_VAULT_SECRET_SERVICE is set, and clears any stored key first so each
// test starts without one.
class ServiceVault : public VaultTest {
protected:
    void SetUp() override
    {
        if (!std::getenv("MARLWICK_VAULT_SECRET_SERVICE"))
            GTEST_SKIP() << "runs inside scripts/lib/vault-secret-service";
        VaultTest::SetUp();
        secret_password_clear_sync(keySchema(), nullptr, nullptr, "kind", "password-key", nullptr);
    }
};

} // namespace

// With the service reachable, the key goes there: no key file appears, sealed values still carry
// the prefix, and repeated seals do not replace the key.
TEST_F(ServiceVault, KeyLivesInTheServiceNotInAFile)
{
    for (const auto& c : passwords)
        expectSealedRoundTrip(c);
    const std::string key = serviceKey();
    EXPECT_EQ(key.size(), 43u) << "32 bytes in base64 without padding";
    EXPECT_FALSE(fs::exists(keyFile()));
    EXPECT_EQ(sealPassword("pw12").substr(0, 8), "MWSEAL1:");
    EXPECT_EQ(serviceKey(), key) << "the key is made once";
}

// Clearing the key from the service leaves earlier values unopenable; the next seal makes a new
// key that works.
TEST_F(ServiceVault, LostKeyLeavesTheValueUnopenable)
{
    const std::string sealed = sealPassword("pw12");
    ASSERT_TRUE(app::isSealedPassword(sealed));
    ASSERT_TRUE(
        secret_password_clear_sync(keySchema(), nullptr, nullptr, "kind", "password-key", nullptr));
    EXPECT_EQ(openPassword(sealed), "");
    const std::string resealed = sealPassword("pw12");
    EXPECT_EQ(openPassword(resealed), "pw12");
}

// Builds a sealed value by hand with libsodium secretbox, using the 32 raw bytes of the key file
// as the key. The stored form is the prefix followed by URL-safe unpadded base64 of the nonce,
// then the ciphertext with its tag.
TEST_F(ServiceVault, ValueSealedWithTheKeyFileStillOpens)
{
    // A value sealed in a session without the service, by the stored form's own rules.
    ASSERT_GE(sodium_init(), 0);
    unsigned char key[crypto_secretbox_KEYBYTES];
    randombytes_buf(key, sizeof key);
    fs::create_directories(keyFile().parent_path());
    std::ofstream(keyFile(), std::ios::binary)
        .write(reinterpret_cast<const char*>(key), sizeof key);
    ::chmod(keyFile().c_str(), 0600);

    const std::string plain = "pw12";
    // Room for the nonce, the MAC and the four bytes of "pw12". The ciphertext is written right
    // after the nonce, and the nonce is the buffer's first bytes.
    unsigned char box[crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + 4];
    randombytes_buf(box, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(box + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), box,
                          key);
    // sodium_base64_ENCODED_LEN leaves room for the terminating NUL that sodium_bin2base64 writes,
    // so text can be used as a C string.
    char text[sodium_base64_ENCODED_LEN(sizeof box, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(text, sizeof text, box, sizeof box, sodium_base64_VARIANT_URLSAFE_NO_PADDING);

    // Opening succeeds even with the service present, so the key file is still used for values
    // sealed under it.
    EXPECT_EQ(openPassword(std::string("MWSEAL1:") + text), plain);
}
