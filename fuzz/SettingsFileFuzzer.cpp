// Settings file text: any bytes read without harm, and a write reads back, repeats as a no-op
// and leaves every other key as it was. The site address taken from a read value is always
// one the pane may open.

#include "app/HistoryValue.h"
#include "app/ProfileFile.h"
#include "fuzz/FuzzCheck.h"
#include "site/SiteAddress.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>

namespace {

// Letters, digits, "-" and inner spaces: a value that reads back exactly in every encoding.
std::string plainValue(const std::string& raw)
{
    static constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789- ";
    std::string v;
    for (unsigned char c : raw)
        v += alphabet[c % alphabet.size()];
    while (!v.empty() && v.front() == ' ')
        v.erase(0, 1);
    while (!v.empty() && v.back() == ' ')
        v.pop_back();
    return v;
}

void checkSiteBase(const std::string& setting)
{
    std::string base = site::siteBaseFromSetting(setting);
    FUZZ_CHECK(site::siteBaseFromSetting(base) == base);
    FUZZ_CHECK(base.rfind("https://", 0) == 0 || base.rfind("http://", 0) == 0);
    FUZZ_CHECK(base.find_first_of(" \t\r\n\"'<>\\?#@") == std::string::npos);
    FUZZ_CHECK(base.find('/', base.find("//") + 2) == std::string::npos);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::string section = in.ConsumeRandomLengthString(24);
    const std::string key = in.ConsumeRandomLengthString(24);
    const std::string value = plainValue(in.ConsumeRandomLengthString(40));
    const std::string content = in.ConsumeRemainingBytesAsString();

    // Another key of the same section whose name never matches `key`.
    const std::string other = key + "~2";
    const std::string missing = "\x01missing";

    std::string read = app::readProfileString(content, section, key, "");
    (void)app::readProfileNumber(read, -7);
    (void)app::decodeHistory(read);
    checkSiteBase(read);
    const std::string otherBefore = app::readProfileString(content, section, other, missing);

    // Names are the program's own constants: whole code page 932 characters (a name ending
    // in a lone lead byte would swallow the closing "]" of its section line), and never the
    // nameless section (a key there could open a new file with the bytes of a byte-order mark).
    if (!fuzz::isPlainCp932(section) || !fuzz::isPlainCp932(key) || text::trim(section).empty())
        return 0;

    std::string written = content;
    if (!app::writeProfileString(written, section, key, value)) {
        FUZZ_CHECK(written == content);
        return 0;
    }
    FUZZ_CHECK(app::readProfileString(written, section, key, missing) == value);
    FUZZ_CHECK(app::readProfileString(written, section, other, missing) == otherBefore);

    std::string again = written;
    FUZZ_CHECK(app::writeProfileString(again, section, key, value));
    FUZZ_CHECK(again == written);
    return 0;
}
