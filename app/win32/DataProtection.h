#pragma once
// The per-user data protection of Windows (DPAPI) for the stored site password: what one
// user protects only that user (on that machine or with a roaming profile) can read back.

#include <optional>
#include <string>
#include <string_view>

namespace app::win32 {

// The protected form of `plain` (binary bytes, CryptProtectData for the current user, no
// user interface). Empty when the system refuses; a protected form is never empty.
std::string protectForUser(std::string_view plain);

// The plain bytes of a protected form; nullopt when it cannot be turned back (damaged, or
// protected by another user).
std::optional<std::string> unprotectForUser(std::string_view protectedBytes);

} // namespace app::win32
