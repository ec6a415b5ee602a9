/*
 * Wraps the Windows per-user data protection. blobOf only points a DATA_BLOB at the caller's bytes
 * and copies nothing. Each result is copied out of the buffer the system allocates, and that
 * buffer is then freed with LocalFree.
 */
#include "app/win32/DataProtection.h"

#include <windows.h>

#include <dpapi.h>

namespace app::win32 {
namespace {

constexpr wchar_t kDescription[] = L"Marlwick";

DATA_BLOB blobOf(std::string_view bytes)
{
    DATA_BLOB blob{};
    blob.cbData = static_cast<DWORD>(bytes.size());
    blob.pbData = reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()));
    return blob;
}

} // namespace

std::string protectForUser(std::string_view plain)
{
    DATA_BLOB in = blobOf(plain);
    DATA_BLOB out{};
    // With this flag the call fails instead of prompting the user, and the failure becomes an
    // empty result.
    if (!CryptProtectData(&in, kDescription, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                          &out))
        return {};
    std::string result(reinterpret_cast<const char*>(out.pbData), out.cbData);
    LocalFree(out.pbData);
    return result;
}

std::optional<std::string> unprotectForUser(std::string_view protectedBytes)
{
    // An empty input returns nullopt without asking the system, because a protected form is never
    // empty.
    if (protectedBytes.empty())
        return std::nullopt;
    DATA_BLOB in = blobOf(protectedBytes);
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &out))
        return std::nullopt;
    std::string result(reinterpret_cast<const char*>(out.pbData), out.cbData);
    // The plain password should not linger in freed memory.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return result;
}

} // namespace app::win32
