#include "site/SiteAddress.h"

#include <gtest/gtest.h>

TEST(SiteBaseFromSetting, AcceptedAndRefusedValues)
{
    // The base returned for every refused value, the same one the page-address test builds from
    // defaultSiteBase.
    const std::string fallback = "https://sorrel.example";
    struct Case {
        const char* name;
        const char* value;
        std::string base;
    } cases[] = {
        {"https host", "https://example.org", "https://example.org"},
        {"trailing slash dropped", "https://example.org/", "https://example.org"},
        {"with port", "https://example.org:8443", "https://example.org:8443"},
        {"scheme and host lower-cased", "HTTPS://Example.ORG", "https://example.org"},
        {"port without leading zeros", "https://example.org:08443", "https://example.org:8443"},
        {"ipv4 host", "https://192.0.2.1", "https://192.0.2.1"},
        {"ipv6 host", "https://[2001:db8::1]:443", "https://[2001:db8::1]:443"},
        {"http on 127.0.0.1", "http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http on localhost", "http://LocalHost:8080/", "http://localhost:8080"},
        {"http on ::1", "http://[::1]:8080", "http://[::1]:8080"},
        {"http elsewhere", "http://example.org", fallback},
        {"http on another loopback-looking name", "http://localhost.example.org", fallback},
        {"other scheme", "ftp://example.org", fallback},
        {"javascript", "javascript:alert(1)", fallback},
        {"no scheme", "example.org", fallback},
        {"path", "https://example.org/submit.aspx", fallback},
        {"two slashes", "https://example.org//", fallback},
        {"query", "https://example.org?x=1", fallback},
        {"fragment", "https://example.org#x", fallback},
        {"user info", "https://user:pw@example.org", fallback},
        {"user info hiding a loopback host", "http://127.0.0.1@evil.example", fallback},
        {"blank in host", "https://exa mple.org", fallback},
        {"underscore in host", "https://ex_ample.org", fallback},
        {"percent in host", "https://ex%41mple.org", fallback},
        {"empty label", "https://example..org", fallback},
        {"hyphen at label edge", "https://-example.org", fallback},
        {"bad ipv4", "https://256.1.1.1", fallback},
        {"numeric last label", "https://example.123", fallback},
        {"empty host", "https://", fallback},
        {"empty port", "https://example.org:", fallback},
        {"port zero", "https://example.org:0", fallback},
        {"port too large", "https://example.org:65536", fallback},
        {"port not a number", "https://example.org:80a", fallback},
        {"unclosed ipv6", "https://[::1", fallback},
        {"non-ascii host", "https://\x93\x8c\x8b\x9e.jp", fallback},
        {"leading blank", " https://example.org", fallback},
        {"empty", "", fallback},
    };
    // Accepted values come back with scheme and host lower-cased, one trailing slash dropped and
    // leading zeros taken off the port.
    for (const auto& c : cases)
        EXPECT_EQ(site::siteBaseFromSetting(c.value), c.base) << c.name;
}

// The trailing slash of the setting is gone from the base, so the page name joins with a single
// slash.
TEST(SiteBaseFromSetting, PageAddresses)
{
    const std::string base = site::siteBaseFromSetting("http://127.0.0.1:8080/");
    EXPECT_EQ(site::submitPageUrl(base), "http://127.0.0.1:8080/submit.aspx");
    EXPECT_EQ(site::searchPageUrl(base), "http://127.0.0.1:8080/search.aspx");
    // defaultSiteBase serves as a base without passing through siteBaseFromSetting.
    EXPECT_EQ(site::submitPageUrl(site::defaultSiteBase), "https://sorrel.example/submit.aspx");
}
