#pragma once
// The site password as the settings file keeps it: sealed under a secret key of the current
// user, never in the clear.
//
// Linux: the password is sealed with libsodium's secretbox (XSalsa20-Poly1305, a random nonce
// per seal) under a random 32-byte key of the user. The key is kept in the desktop's Secret
// Service (schema "org.marlwick.PasswordKey"); where no Secret Service answers (a bare
// session), it is kept in $XDG_DATA_HOME/marlwick/password.key (default
// ~/.local/share/marlwick), a file only the user can read. A sealed value can be opened with
// either key, so a password sealed in a bare session still opens on the desktop.
//
// Stored form: "MWSEAL1:" followed by URL-safe base64 (no padding) of nonce and ciphertext,
// plain ASCII, so it survives code page 932 and a profile file unchanged. Nothing here logs or
// prints a password.

#include <string>
#include <string_view>

namespace app {

inline constexpr std::string_view sealedPasswordPrefix = "MWSEAL1:";

// Whether `stored` is in the sealed form (by its prefix). A clear password written by an
// earlier version does not start with the prefix in practice.
inline bool isSealedPassword(std::string_view stored)
{
    return stored.substr(0, sealedPasswordPrefix.size()) == sealedPasswordPrefix;
}

// The stored form of `plain`. An empty password is stored as "" (there is nothing to hide,
// and "" reads back as an empty password). When no key can be had or made (no Secret Service
// and no writable data folder), "" as well: the password is then not kept, and it is never
// stored in the clear.
std::string sealPassword(std::string_view plain);

// The password of a stored value. A value without the sealed prefix is a clear password of an
// earlier version and comes back unchanged. A sealed value that cannot be opened (sealed for
// another user, key lost, damaged) gives "", never the sealed text.
std::string openPassword(std::string_view stored);

} // namespace app
