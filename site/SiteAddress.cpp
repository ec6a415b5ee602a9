/*
 * Turns the setting value into a base address in lower case, or falls back to defaultSiteBase, and
 * appends the fixed page paths to a base. parseBase lower-cases the whole value, strips the scheme
 * and one trailing "/", splits off a port at the last ":" that lies behind any "]", and accepts
 * the host as a DNS name, dotted IPv4 or bracketed IPv6 literal. Plain http passes only for a
 * loopback host. The result is rebuilt from the parsed pieces rather than copied from the input.
 */
#include "site/SiteAddress.h"

#include "text/AnsiText.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

namespace site {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlpha(char c) { return c >= 'a' && c <= 'z'; } // after lower-casing
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f'); }

// Keeps empty pieces: "a..b" gives "a", "", "b", and an empty string gives one empty piece, so the
// result is never empty.
std::vector<std::string_view> split(std::string_view s, char sep)
{
    std::vector<std::string_view> parts;
    for (;;) {
        std::size_t at = s.find(sep);
        parts.push_back(s.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        s.remove_prefix(at + 1);
    }
}

bool allDigits(std::string_view s)
{
    return !s.empty() && std::all_of(s.begin(), s.end(), isDigit);
}

bool isIpv4(std::string_view host)
{
    auto parts = split(host, '.');
    if (parts.size() != 4)
        return false;
    for (std::string_view p : parts) {
        if (!allDigits(p) || p.size() > 3 || (p.size() > 1 && p[0] == '0'))
            return false;
        if (std::stoi(std::string(p)) > 255)
            return false;
    }
    return true;
}

// A DNS name of letters, digits and inner hyphens; a name whose last label is numeric is an
// IPv4 address to a browser and has to be a valid one.
bool isHostName(std::string_view host)
{
    if (host.empty() || host.size() > 253)
        return false;
    auto labels = split(host, '.');
    // split never returns an empty vector, so back() is valid; "host.123" is judged as IPv4 and
    // fails.
    if (allDigits(labels.back()))
        return isIpv4(host);
    for (std::string_view label : labels) {
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
            return false;
        for (char c : label) {
            if (!isAlpha(c) && !isDigit(c) && c != '-')
                return false;
        }
    }
    return true;
}

// "[...]" with hex digits, ":" and the dots of an embedded IPv4 tail.
bool isIpv6Literal(std::string_view host)
{
    if (host.size() < 4 || host.front() != '[' || host.back() != ']')
        return false;
    std::string_view inner = host.substr(1, host.size() - 2);
    // find and rfind also land one apart on ":::", so three colons in a row fail here too.
    if (inner.find("::") != inner.rfind("::")) // at most one run of zero groups
        return false;
    if (inner.find(':') == std::string_view::npos)
        return false;
    return std::all_of(inner.begin(), inner.end(),
                       [](char c) { return isHexDigit(c) || c == ':' || c == '.'; });
}

std::optional<unsigned> parsePort(std::string_view s)
{
    // At most five digits keeps stoul in range; "0" and "65536" are then rejected by the range
    // test.
    if (!allDigits(s) || s.size() > 5)
        return std::nullopt;
    unsigned port = static_cast<unsigned>(std::stoul(std::string(s)));
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

bool isLoopback(std::string_view host)
{
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

std::optional<std::string> parseBase(std::string_view value)
{
    const std::string lower = text::asciiLower(value);
    std::string_view rest = lower;
    std::string_view scheme;
    if (rest.starts_with("https://"))
        scheme = "https";
    else if (rest.starts_with("http://"))
        scheme = "http";
    else
        return std::nullopt;
    rest.remove_prefix(scheme.size() + 3);
    if (rest.ends_with('/'))
        rest.remove_suffix(1);

    // What is left must be the authority alone: host and optional port.
    std::string_view host = rest;
    std::optional<unsigned> port;
    // "[::1]:8080" has its last ":" behind the "]", giving host "[::1]" and port 8080; in "[::1]"
    // the last ":" lies before the "]", so all of it is the host. "host:" fails, since parsePort
    // rejects "".
    const std::size_t colon = rest.rfind(':');
    const std::size_t bracket = rest.rfind(']');
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        host = rest.substr(0, colon);
        port = parsePort(rest.substr(colon + 1));
        if (!port)
            return std::nullopt;
    }
    if (!isHostName(host) && !isIpv6Literal(host))
        return std::nullopt;
    if (scheme == "http" && !isLoopback(host))
        return std::nullopt;

    std::string base = std::string(scheme) + "://" + std::string(host);
    if (port)
        base += ":" + std::to_string(*port);
    return base;
}

} // namespace

std::string siteBaseFromSetting(std::string_view value)
{
    // Every rejected value, the empty one included, gives the default.
    if (auto base = parseBase(value))
        return *base;
    return std::string(defaultSiteBase);
}

// Expects a base without trailing "/", as siteBaseFromSetting returns it.
std::string submitPageUrl(std::string_view base) { return std::string(base) + "/submit.aspx"; }

std::string searchPageUrl(std::string_view base) { return std::string(base) + "/search.aspx"; }

} // namespace site
