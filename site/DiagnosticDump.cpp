#include "site/DiagnosticDump.h"

#include "site/PageMarkup.h"
#include "text/AnsiText.h"

#include <fstream>
#include <system_error>

namespace site {

namespace {

constexpr std::string_view passwordName = "\" name=txt_Password";
constexpr std::string_view valueOpen = "value=\"";

// 0-based start of the last `pattern` in `region`, npos when there is none. `region` starts
// on a character boundary; the pattern is plain ASCII, so each match ends on one too.
std::size_t findLast(std::string_view region, std::string_view pattern)
{
    std::size_t last = std::string_view::npos;
    std::size_t from = 0;
    while (std::size_t hit = text::find(region.substr(from), pattern)) {
        last = from + hit - 1;
        from = last + pattern.size();
    }
    return last;
}

bool isAsciiAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Byte length of the character reference ("&amp;", "&#61;", "&#x3D;") that starts at `pos`,
// or 0 when none does. The page holds the password escaped, and one reference stands for one
// character of it.
std::size_t referenceLength(std::string_view s, std::size_t pos)
{
    if (pos >= s.size() || s[pos] != '&')
        return 0;
    std::size_t i = pos + 1;
    if (i < s.size() && s[i] == '#') {
        ++i;
        if (i < s.size() && (s[i] == 'x' || s[i] == 'X'))
            ++i;
    } else if (i >= s.size() || !((s[i] >= 'A' && s[i] <= 'Z') || (s[i] >= 'a' && s[i] <= 'z'))) {
        return 0;
    }
    const std::size_t digits = i;
    while (i < s.size() && isAsciiAlnum(s[i]))
        ++i;
    if (i == digits || i >= s.size() || s[i] != ';')
        return 0;
    return i + 1 - pos;
}

// `count` stars for the characters of `value`, a character reference counting as one.
void appendStars(std::string& out, std::string_view value)
{
    for (std::size_t pos = 0; pos < value.size();) {
        const std::size_t reference = referenceLength(value, pos);
        pos += reference > 0 ? reference : text::charLength(value, pos);
        out.push_back('*');
    }
}

// The value of every "value" attribute of each start tag whose "name" is "txt_Password",
// quoted or not, wherever it stands among the tag's attributes, masked.
std::string maskPasswordFields(std::string_view page)
{
    const std::vector<Markup> markup = markupOf(page);
    struct Attribute {
        std::string_view name, value; // the value without its quotes
    };
    std::string out;
    std::size_t done = 0;
    std::vector<Attribute> attributes;
    for (std::size_t i = 0; i < page.size();) {
        if (markup[i] != Markup::TagName || page[i] != '<') {
            ++i;
            continue;
        }
        // One start tag: its attributes up to the closing ">".
        attributes.clear();
        std::size_t j = i + 1;
        while (j < page.size() && markup[j] == Markup::TagName)
            ++j;
        for (; j < page.size() && markup[j] != Markup::TagClose && markup[j] != Markup::TagName
               && markup[j] != Markup::Text;) {
            const Markup m = markup[j];
            std::size_t end = j;
            while (end < page.size() && markup[end] == m)
                ++end;
            if (m == Markup::AttributeName) {
                attributes.push_back({page.substr(j, end - j), {}});
            } else if (m == Markup::Value && !attributes.empty()) {
                std::string_view v = page.substr(j, end - j);
                if (v.front() == '"' || v.front() == '\'') {
                    v.remove_prefix(1);
                    if (!v.empty() && v.back() == page[j])
                        v.remove_suffix(1);
                }
                attributes.back().value = v;
            } else if (m != Markup::TagSpace) {
                break;
            }
            j = end;
        }
        bool password = false;
        for (const Attribute& a : attributes)
            password =
                password || (text::asciiLower(a.name) == "name" && a.value == "txt_Password");
        if (password) {
            for (const Attribute& a : attributes) {
                if (text::asciiLower(a.name) != "value" || a.value.empty())
                    continue;
                const std::size_t from = static_cast<std::size_t>(a.value.data() - page.data());
                out.append(page.substr(done, from - done));
                appendStars(out, a.value);
                done = from + a.value.size();
            }
        }
        i = j > i ? j : i + 1;
    }
    out.append(page.substr(done));
    return out;
}

} // namespace

bool dumpSwitchGiven(const std::vector<std::string>& args)
{
    constexpr std::string_view wanted = "/textout";
    for (const std::string& arg : args) {
        if (arg.size() == wanted.size() && text::asciiLower(arg) == wanted)
            return true;
    }
    return false;
}

std::string maskPassword(std::string_view loadedPage)
{
    const std::string fieldsMasked = maskPasswordFields(loadedPage);
    const std::string_view ansiPage = fieldsMasked;
    std::string out;
    out.reserve(ansiPage.size());
    std::size_t done = 0; // everything before this is in `out`; always a character boundary
    while (std::size_t hit = text::find(ansiPage.substr(done), passwordName)) {
        const std::size_t name = done + hit - 1;
        // Only back to the previous name, so one value is never masked across another field.
        const std::size_t open = findLast(ansiPage.substr(done, name - done), valueOpen);
        if (open == std::string_view::npos) {
            out.append(ansiPage.substr(done, name - done));
        } else {
            const std::size_t valueStart = done + open + valueOpen.size();
            out.append(ansiPage.substr(done, valueStart - done));
            appendStars(out, ansiPage.substr(valueStart, name - valueStart));
        }
        out.append(passwordName);
        done = name + passwordName.size();
    }
    out.append(ansiPage.substr(done));
    return out;
}

void dumpPage(int stage, std::string_view ansiPage, const std::filesystem::path& programDir,
              const std::vector<std::string>& args)
{
    if (stage != 1 && stage != 2)
        return;
    try {
        if (!dumpSwitchGiven(args))
            return;
        const std::string stem = "MarlwickDbg_" + std::to_string(stage);
        const std::filesystem::path dumpFile = programDir / (stem + ".txt");
        const std::filesystem::path backup = programDir / (stem + ".bak");

        std::error_code ec;
        if (std::filesystem::exists(dumpFile, ec)) {
            std::filesystem::remove(backup, ec);
            std::filesystem::rename(dumpFile, backup, ec); // on failure the file is overwritten
        }

        const std::string masked = maskPassword(ansiPage);
        std::ofstream file(dumpFile, std::ios::binary | std::ios::trunc);
        if (!file)
            return;
        // The page may hold what the operator typed: readable by the owner only, set while
        // the file is still empty. The backup may come from an older, laxer run.
        constexpr auto ownerOnly =
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
        std::filesystem::permissions(dumpFile, ownerOnly, std::filesystem::perm_options::replace,
                                     ec);
        if (std::filesystem::exists(backup, ec))
            std::filesystem::permissions(backup, ownerOnly, std::filesystem::perm_options::replace,
                                         ec);
        file.write(masked.data(), static_cast<std::streamsize>(masked.size()));
    } catch (...) {
        // The dump is a diagnostic aid: it must never disturb the page handling.
    }
}

} // namespace site
