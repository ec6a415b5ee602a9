// The sealed password on Windows: DPAPI for the current user, in the same stored form as on
// Linux ("MWSEAL1:" and URL-safe base64 without padding), so the settings file reads alike.
// A value sealed on the other platform or for another user does not open and gives "".
#include "app/PasswordVault.h"
#include "app/win32/DataProtection.h"

#include <array>
#include <optional>

namespace app {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string toBase64(std::string_view bytes)
{
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (unsigned char c : bytes) {
        buffer = buffer << 8 | c;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out.push_back(kAlphabet[(buffer >> bits) & 63]);
        }
    }
    if (bits > 0)
        out.push_back(kAlphabet[(buffer << (6 - bits)) & 63]);
    return out;
}

std::optional<std::string> fromBase64(std::string_view text)
{
    std::array<int, 256> value{};
    value.fill(-1);
    for (int i = 0; i < 64; ++i)
        value[static_cast<unsigned char>(kAlphabet[i])] = i;
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    for (unsigned char c : text) {
        if (value[c] < 0)
            return std::nullopt;
        buffer = buffer << 6 | unsigned(value[c]);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return out;
}

} // namespace

std::string sealPassword(std::string_view plain)
{
    if (plain.empty())
        return {};
    const std::string sealedBytes = win32::protectForUser(plain);
    if (sealedBytes.empty())
        return {}; // not kept rather than kept in the clear
    return std::string(sealedPasswordPrefix) + toBase64(sealedBytes);
}

std::string openPassword(std::string_view stored)
{
    if (!isSealedPassword(stored))
        return std::string(stored); // a clear password of an earlier version
    const auto bytes = fromBase64(stored.substr(sealedPasswordPrefix.size()));
    if (!bytes)
        return {};
    return win32::unprotectForUser(*bytes).value_or(std::string());
}

} // namespace app
