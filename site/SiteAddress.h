#pragma once
// The posting site's base address, from the setting "Site" of section "リンク": a scheme and a
// host with an optional port. The submit and search pages lie at fixed paths under it.

#include <string>
#include <string_view>

namespace site {

// The base address every page of the site is opened under when the setting is absent or
// not acceptable.
inline constexpr std::string_view defaultSiteBase = "https://sorrel.example";

// "https://host[:port]" with an optional trailing "/", or "http://" for a loopback host
// (127.0.0.1, localhost, [::1]), as "scheme://host[:port]" with scheme and host in lower case
// and no trailing "/". Anything else (another scheme, a path, query, fragment or user info,
// a host that is not a DNS name, dotted IPv4 or bracketed IPv6 address, a port outside
// 1-65535, an empty value) gives defaultSiteBase.
std::string siteBaseFromSetting(std::string_view value);

// The submit page and the search page under a base from siteBaseFromSetting.
std::string submitPageUrl(std::string_view base);
std::string searchPageUrl(std::string_view base);

} // namespace site
