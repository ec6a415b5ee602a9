// Page rewriting over any entry values and two kinds of page: any bytes, and a page built
// piece by piece in the serializer's form (start tags, end tags, text, comments, raw text),
// where the test knows what every byte is. Checks what the rewriting promises:
// - the edits lie on character boundaries, ascend, are apart and change something, and
//   applying them to the loaded page gives the new text;
// - a page without the report and database search markers comes back unchanged;
// - no edit lands inside an attribute value (but the empty value of the password field it
//   fills), a comment, raw text, text or an end tag;
// - every start tag still parses to its own attributes, the reporter's QTH field keeps its
//   name, and what is added is only a value that is one of the entry values, a highlight, or
//   a bare mark: no character of a value lands outside its attribute.

#include "fuzz/FuzzCheck.h"
#include "site/PageRewrite.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

namespace {

std::u16string wideText(FuzzedDataProvider& in)
{
    static const std::u16string words[] = {u"CW",
                                           u"txt_QTHFrom",
                                           u"name=txt_Freq",
                                           u"\"",
                                           u"'",
                                           u"&amp;",
                                           u"<",
                                           u">",
                                           u" ",
                                           u"=",
                                           u"/",
                                           u"東京",
                                           u"*",
                                           u"value=\"\" name=txt_Password"};
    std::u16string out;
    std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, 8);
    for (std::size_t i = 0; i < n && in.remaining_bytes() > 0; ++i) {
        if (in.ConsumeBool())
            out += words[in.ConsumeIntegralInRange<std::size_t>(0, std::size(words) - 1)];
        else
            out += static_cast<char16_t>(in.ConsumeIntegral<std::uint16_t>());
    }
    return out;
}

// 1-based search on character boundaries, walked here apart from the code under test.
bool holds(std::string_view page, std::string_view pattern)
{
    for (std::size_t pos = 0; pos < page.size(); pos += text::charLength(page, pos))
        if (page.substr(pos, pattern.size()) == pattern)
            return true;
    return false;
}

// What the builder knows about the page it made.
struct Built {
    std::string page;
    std::vector<std::pair<std::size_t, std::size_t>> startTags;  // "<" to ">" inclusive
    std::vector<std::pair<std::size_t, std::size_t>> values;     // quotes included
    std::vector<std::pair<std::size_t, std::size_t>> otherParts; // no markup of a start tag
};

// An attribute value in the serializer's form.
std::string legacyValue(const std::string& v)
{
    if (!v.empty() && v.find_first_of(" \t\n\f\r\"'=<>`") == std::string::npos
        && v.find('&') == std::string::npos)
        return v;
    std::string out = "\"";
    for (char c : v)
        out += c == '&'   ? std::string("&amp;")
               : c == '"' ? std::string("&quot;")
                          : std::string(1, c);
    return out + "\"";
}

Built buildPage(FuzzedDataProvider& in)
{
    static const char* const tags[] = {"input", "option", "td", "a", "p", "select", "form"};
    static const char* const names[] = {"name", "value", "type",     "title",
                                        "href", "class", "data-name"};
    static const std::string words[] = {"txt_CallSignTo",
                                        "txt_Freq",
                                        "txt_QTH",
                                        "txt_QTHFrom",
                                        "txt_Comments",
                                        "txt_Password",
                                        "",
                                        "submit",
                                        text::toAnsi(u"番号検索"),
                                        "name=txt_Freq",
                                        ">CW<",
                                        "CW",
                                        "a b",
                                        "txt_***From",
                                        "value=\"\" name=txt_Password"};
    const auto word = [&] {
        if (in.ConsumeIntegralInRange<int>(0, 4) == 0) {
            std::string s = in.ConsumeRandomLengthString(12);
            return fuzz::isPlainCp932(s) ? s : std::string("x");
        }
        return words[in.ConsumeIntegralInRange<std::size_t>(0, std::size(words) - 1)];
    };
    Built b;
    b.page = text::toAnsi(in.ConsumeBool() ? u"<h2>レポートの書き込み</h2>"
                                           : u"<h2>データベース検索</h2>");
    b.otherParts.push_back({0, b.page.size()});
    const int pieces = in.ConsumeIntegralInRange<int>(0, 24);
    for (int i = 0; i < pieces && in.remaining_bytes() > 0; ++i) {
        const std::size_t start = b.page.size();
        switch (in.ConsumeIntegralInRange<int>(0, 4)) {
        case 0: { // a start tag
            b.page +=
                "<"
                + std::string(tags[in.ConsumeIntegralInRange<std::size_t>(0, std::size(tags) - 1)]);
            const int attributes = in.ConsumeIntegralInRange<int>(0, 4);
            for (int a = 0; a < attributes; ++a) {
                b.page +=
                    " "
                    + std::string(
                        names[in.ConsumeIntegralInRange<std::size_t>(0, std::size(names) - 1)]);
                if (in.ConsumeBool()) {
                    b.page += "=";
                    const std::size_t v = b.page.size();
                    b.page += legacyValue(word());
                    b.values.push_back({v, b.page.size()});
                }
            }
            b.page += ">";
            b.startTags.push_back({start, b.page.size() - 1});
            continue;
        }
        case 1:
            b.page +=
                "</"
                + std::string(tags[in.ConsumeIntegralInRange<std::size_t>(0, std::size(tags) - 1)])
                + ">";
            break;
        case 2: { // text, escaped
            for (char c : word())
                b.page += c == '&'   ? std::string("&amp;")
                          : c == '<' ? std::string("&lt;")
                          : c == '>' ? std::string("&gt;")
                                     : std::string(1, c);
            break;
        }
        case 3: { // a comment
            std::string data = word() + word();
            for (std::size_t p; (p = data.find("--")) != std::string::npos;)
                data[p] = ' ';
            b.page += "<!-- " + data + " -->";
            break;
        }
        default: { // raw text
            std::string data = word() + word();
            for (std::size_t p; (p = data.find("</")) != std::string::npos;)
                data[p] = ' ';
            const char* tag = in.ConsumeBool() ? "style" : "script";
            b.page += "<" + std::string(tag) + ">" + data + "</" + tag + ">";
            b.startTags.push_back({start, start + std::string_view(tag).size() + 1});
            b.otherParts.push_back({start + std::string_view(tag).size() + 2, b.page.size()});
            continue;
        }
        }
        b.otherParts.push_back({start, b.page.size()});
    }
    return b;
}

bool strictlyInside(std::size_t pos, std::pair<std::size_t, std::size_t> range)
{
    return pos > range.first && pos < range.second;
}

// A start tag's attributes as an HTML parser reads them, values decoded; false when the text
// is not one start tag.
bool parseTag(std::string_view t, std::vector<std::pair<std::string, std::string>>& out)
{
    const auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
    };
    if (t.size() < 2 || t.front() != '<' || t.back() != '>')
        return false;
    std::size_t i = 1;
    while (i < t.size() - 1 && !space(t[i]))
        ++i;
    const std::size_t end = t.size() - 1;
    while (i < end) {
        while (i < end && space(t[i]))
            ++i;
        if (i >= end)
            break;
        std::string name, value;
        while (i < end && !space(t[i]) && t[i] != '=')
            name += t[i++];
        if (i < end && t[i] == '=') {
            ++i;
            if (i < end && (t[i] == '"' || t[i] == '\'')) {
                const char q = t[i++];
                const std::size_t close = t.find(q, i);
                if (close == std::string_view::npos || close >= end)
                    return false;
                value = t.substr(i, close - i);
                i = close + 1;
            } else {
                while (i < end && !space(t[i]))
                    value += t[i++];
            }
        }
        for (const char* bad : {">", "<"})
            if (name.find(bad) != std::string::npos)
                return false;
        std::string decoded;
        static const std::pair<std::string_view, char> refs[] = {
            {"&amp;", '&'}, {"&quot;", '"'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&#61;", '='}};
        for (std::size_t k = 0; k < value.size();) {
            bool hit = false;
            for (const auto& [ref, ch] : refs) {
                if (std::string_view(value).substr(k, ref.size()) == ref) {
                    decoded += ch;
                    k += ref.size();
                    hit = true;
                    break;
                }
            }
            if (!hit)
                decoded += value[k++];
        }
        out.emplace_back(name, decoded);
    }
    return true;
}

void checkEdits(std::string_view page, const site::RewriteResult& r)
{
    std::string applied;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < r.edits.size(); ++i) {
        const site::PageEdit& e = r.edits[i];
        FUZZ_CHECK(e.from <= e.to && e.to <= page.size());
        FUZZ_CHECK(i == 0 || r.edits[i - 1].to < e.from);
        FUZZ_CHECK(page.substr(e.from, e.to - e.from) != e.text);
        FUZZ_CHECK(fuzz::onCharBoundary(page, e.from) && fuzz::onCharBoundary(page, e.to));
        FUZZ_CHECK(fuzz::isPlainCp932(e.text));
        applied.append(page.substr(pos, e.from - pos));
        applied.append(e.text);
        pos = e.to;
    }
    applied.append(page.substr(pos));
    FUZZ_CHECK(applied == r.text());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    site::EntrySnapshot entry;
    for (std::u16string* field : {&entry.call, &entry.freq, &entry.style, &entry.mode, &entry.qth,
                                  &entry.comments, &entry.password})
        *field = wideText(in);
    for (entry::FieldColour* c :
         {&entry.callColour, &entry.freqColour, &entry.styleColour, &entry.modeColour,
          &entry.qthColour, &entry.commentsColour, &entry.passwordColour})
        *c = in.ConsumeBool() ? entry::FieldColour::Confirmed : entry::FieldColour::Attention;

    if (in.ConsumeBool()) {
        const std::string page = in.ConsumeRemainingBytesAsString();
        const site::RewriteResult r = site::rewritePage(page, entry);
        checkEdits(page, r);
        if (!holds(page, text::toAnsi(u"レポートの書き込み"))
            && !holds(page, text::toAnsi(u"データベース検索"))) {
            FUZZ_CHECK(r.edits.empty());
            FUZZ_CHECK(r.text() == page);
        }
        return 0;
    }

    const Built b = buildPage(in);
    const site::RewriteResult r = site::rewritePage(b.page, entry);
    checkEdits(b.page, r);
    std::set<std::string> values;
    for (const std::u16string* v :
         {&entry.call, &entry.freq, &entry.qth, &entry.comments, &entry.password})
        values.insert(text::toAnsi(text::trim(*v)));
    {
        std::string call = text::toAnsi(text::trim(entry.call));
        values.insert(call.substr(0, std::min(call.size(),
                                              static_cast<std::size_t>(text::find(call, "/") - 1)))
                      + "*");
    }
    for (const site::PageEdit& e : r.edits) {
        for (const auto& part : b.otherParts)
            FUZZ_CHECK(!(e.from >= part.first && e.from < part.second)
                       && !strictlyInside(e.to, part));
        for (const auto& v : b.values) {
            const bool emptyValue = v.second - v.first == 2 && b.page[v.first] == '"';
            FUZZ_CHECK(emptyValue || (!strictlyInside(e.from, v) && !strictlyInside(e.to, v)));
        }
        const bool inTag = std::any_of(b.startTags.begin(), b.startTags.end(), [&](const auto& t) {
            return e.from > t.first && e.to <= t.second;
        });
        if (!inTag && std::getenv("PAGE_REWRITE_DEBUG"))
            std::fprintf(stderr, "page: %s\nedit %zu-%zu: %.*s\n", b.page.c_str(), e.from, e.to,
                         static_cast<int>(e.text.size()), e.text.data());
        FUZZ_CHECK(inTag);
    }
    // Each start tag after the edits: its own attributes in their order, plus only marks,
    // highlights and entry values.
    for (const auto& t : b.startTags) {
        std::string tag;
        std::size_t pos = t.first;
        for (const site::PageEdit& e : r.edits) {
            if (e.from < t.first || e.to > t.second)
                continue;
            tag += b.page.substr(pos, e.from - pos);
            tag += e.text;
            pos = e.to;
        }
        tag += b.page.substr(pos, t.second + 1 - pos);
        std::vector<std::pair<std::string, std::string>> before, after;
        FUZZ_CHECK(
            parseTag(std::string_view(b.page).substr(t.first, t.second + 1 - t.first), before));
        FUZZ_CHECK(parseTag(tag, after));
        std::size_t k = 0;
        for (const auto& [name, value] : after) {
            if (k < before.size() && before[k].first == name && before[k].second == value) {
                ++k;
                continue;
            }
            if (name == "value")
                FUZZ_CHECK(values.count(value) > 0);
            else if (name == "style")
                FUZZ_CHECK(value == "background:yellow" || value == "background:#3fff3f");
            else
                FUZZ_CHECK((name == "selected" || name == "disabled") && value.empty());
        }
        FUZZ_CHECK(
            k == before.size()); // the tag's own attributes, the QTH neighbour's name among them
    }
    return 0;
}
