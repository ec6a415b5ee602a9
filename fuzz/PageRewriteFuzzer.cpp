// Page rewriting over any entry values and three kinds of page:
// - any bytes, with the start tags that the reference tokenizer finds in them, or with any
//   list of start tags (decoded and moved to the code page's bytes as the program does);
// - a page built piece by piece in the serializer's form (start tags with plain, sloppy and
//   neighbouring field names, end tags, text, comments, raw text, and SVG and MathML content
//   whose style, script, title and textarea hold markup that a reading of the text alone
//   takes for raw text), with the start tags the engine would report, which the builder knows.
// Checks what the rewriting promises:
// - the edits lie on character boundaries, ascend, are apart and change something, and
//   applying them to the loaded page gives the new text; the whole text for the page as read
//   in UTF-16 is the same text;
// - a page without the report and database search markers comes back unchanged;
// - every edit lies inside a start tag it was given that fits the text;
// - on a built page: the serializer's list of its tags, decoded and moved to bytes, gives the
//   builder's tags; no edit lands inside an attribute value (but the empty value of the
//   password field it fills), a comment, raw text, text or an end tag; every start tag still
//   parses to its own attributes, field names and the reporter's QTH field's among them, and
//   what is added is only a value that is one of the entry values, a highlight, or a bare
//   mark: no character of a value lands outside its attribute.

#include "fuzz/FuzzCheck.h"
#include "site/PageMarkup.h"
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
                                           u"`${x}`",
                                           u"</style>",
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
    site::PageTags tags;                                         // as the serializer reports them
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

// Text, a comment's data or an attribute's value out of the builder's words.
class Builder {
public:
    explicit Builder(FuzzedDataProvider& in) : in_(in) {}

    Built build()
    {
        b_.page = text::toAnsi(in_.ConsumeBool() ? u"<h2>レポートの書き込み</h2>"
                                                 : u"<h2>データベース検索</h2>");
        b_.otherParts.push_back({0, b_.page.size()});
        const int pieces = in_.ConsumeIntegralInRange<int>(0, 24);
        for (int i = 0; i < pieces && in_.remaining_bytes() > 0; ++i) {
            switch (in_.ConsumeIntegralInRange<int>(0, 5)) {
            case 0: startTag(pick(tags_)); break;
            case 1: other("</" + std::string(pick(tags_)) + ">"); break;
            case 2: other(escapedText(word())); break;
            case 3: other(comment()); break;
            case 4: rawText(); break;
            default: foreign(); break;
            }
        }
        return std::move(b_);
    }

private:
    template <typename T, std::size_t N> const T& pick(const T (&list)[N])
    {
        return list[in_.ConsumeIntegralInRange<std::size_t>(0, N - 1)];
    }

    std::string word()
    {
        static const std::string words[] = {
            "txt_CallSignTo", "txt_Freq", "txt_QTH", "txt_QTHFrom", "txt_Comments", "txt_Password",
            "", "submit", text::toAnsi(u"番号検索"), "name=txt_Freq", ">CW<", "CW", "a b",
            "txt_***From", "value=\"\" name=txt_Password",
            // Neighbours of the field names.
            "txt_Freq2", "txt_Freq_unit", std::string("txt_Comments\0", 13), "txt_QTH;ubmi",
            "txt_CallSignTo/", "txt_Password2", text::toAnsi(u"番号検索2"),
            // What ends a raw text element to a reading of
            // the text alone.
            "</style><input name=txt_Freq>", "</title><input name=txt_QTH>", "</textarea><xmp>",
            "</script><input type=password value=\"\" "
            "name=txt_Password>"};
        if (in_.ConsumeIntegralInRange<int>(0, 4) == 0) {
            std::string s = in_.ConsumeRandomLengthString(12);
            return fuzz::isPlainCp932(s) ? s : std::string("x");
        }
        return pick(words);
    }

    static std::string escapedText(const std::string& t)
    {
        std::string out;
        for (char c : t)
            out += c == '&'   ? std::string("&amp;")
                   : c == '<' ? std::string("&lt;")
                   : c == '>' ? std::string("&gt;")
                              : std::string(1, c);
        return out;
    }

    std::string comment()
    {
        std::string data = word() + word();
        for (std::size_t p; (p = data.find("--")) != std::string::npos;)
            data[p] = ' ';
        return "<!-- " + data + " -->";
    }

    void other(const std::string& t)
    {
        b_.otherParts.push_back({b_.page.size(), b_.page.size() + t.size()});
        b_.page += t;
    }

    // A start tag with attributes of plain, sloppy and field names, as the serializer writes it.
    void startTag(std::string_view name)
    {
        static const char* const names[] = {"name",  "value",     "type", "title", "href",
                                            "class", "data-name", "\"",   "'",     "\"x"};
        const std::size_t start = b_.page.size();
        site::StartTag tag{start, 0, b_.tags.attributes.size(), 0};
        b_.page += "<" + std::string(name);
        const int attributes = in_.ConsumeIntegralInRange<int>(0, 4);
        for (int a = 0; a < attributes; ++a) {
            b_.page += " ";
            const std::string attribute = pick(names);
            site::TagAttribute span{b_.page.size(), b_.page.size() + attribute.size(), 0};
            b_.page += attribute;
            if (in_.ConsumeBool()) {
                b_.page += "=";
                const std::size_t v = b_.page.size();
                b_.page += legacyValue(word());
                b_.values.push_back({v, b_.page.size()});
            }
            span.valueTo = b_.page.size();
            b_.tags.attributes.push_back(span);
            ++tag.attributeCount;
        }
        b_.page += ">";
        tag.to = b_.page.size();
        b_.tags.tags.push_back(tag);
        b_.startTags.push_back({start, b_.page.size() - 1});
    }

    void rawText()
    {
        std::string data = word() + word();
        for (std::size_t p; (p = data.find("</")) != std::string::npos;)
            data[p] = ' ';
        const std::string tag = in_.ConsumeBool() ? "style" : "script";
        startTag(tag);
        other(data + "</" + tag + ">");
    }

    // SVG or MathML with a style, script, title or textarea whose children are markup: a child
    // element whose attributes hold what would end the raw text, or a comment holding it.
    void foreign()
    {
        static const char* const holders[] = {"style", "script", "title", "textarea"};
        const std::string root = in_.ConsumeBool() ? "svg" : "math";
        const std::string holder = pick(holders);
        startTag(root);
        startTag(holder);
        if (in_.ConsumeBool()) {
            startTag(root == "svg" ? "a" : "mi");
            other(escapedText(word()) + (root == "svg" ? "</a>" : "</mi>"));
        } else {
            other(comment());
        }
        other("</" + holder + "></" + root + ">");
    }

    static constexpr const char* tags_[] = {"input", "option", "td", "a", "p", "select", "form"};

    FuzzedDataProvider& in_;
    Built b_;
};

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
        // A name may begin with any character but white space, "/" and ">".
        name += t[i++];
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

// Whether each edit lies inside one of `tags` that fits `page`.
void checkInsideTags(std::string_view page, const site::PageTags& tags,
                     const site::RewriteResult& r)
{
    for (const site::PageEdit& e : r.edits) {
        FUZZ_CHECK(std::any_of(tags.tags.begin(), tags.tags.end(), [&](const site::StartTag& t) {
            return t.to <= page.size() && t.to > t.from + 1 && page[t.from] == '<'
                   && page[t.to - 1] == '>' && e.from > t.from && e.to < t.to;
        }));
    }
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

// The whole text for the page as read in UTF-16: outside the edits what was read, so in the
// code page it is the rewritten text.
void checkWholeText(std::u16string_view wide, std::string_view ansi, const site::RewriteResult& r)
{
    const std::u16string whole = site::rewrittenWide(wide, ansi, r);
    FUZZ_CHECK(text::toAnsi(whole) == r.text());
    if (r.edits.empty())
        FUZZ_CHECK(whole == wide);
}

// The serializer's list of `tags` of `ansi`, in the UTF-16 positions of `wide`.
std::u16string serializerList(const site::PageTags& tags, std::u16string_view wide,
                              std::string_view ansi)
{
    std::vector<std::size_t> bytes;
    for (const site::StartTag& t : tags.tags) {
        bytes.push_back(t.from);
        for (std::size_t i = 0; i < t.attributeCount; ++i) {
            const site::TagAttribute& a = tags.attributes[t.firstAttribute + i];
            bytes.insert(bytes.end(), {a.nameFrom, a.nameTo, a.valueTo});
        }
        bytes.push_back(t.to);
    }
    const std::vector<std::size_t> units = site::wideOffsets(wide, ansi, bytes);
    std::string list;
    std::size_t k = 0, last = 0;
    const auto add = [&](std::size_t n) {
        if (!list.empty())
            list += ',';
        list += std::to_string(n);
    };
    for (const site::StartTag& t : tags.tags) {
        add(units[k] - last);
        last = units[k++];
        add(t.attributeCount);
        for (std::size_t i = 0; i < 3 * t.attributeCount + 1; ++i) {
            add(units[k] - last);
            last = units[k++];
        }
    }
    return {list.begin(), list.end()};
}

void checkAnyPage(FuzzedDataProvider& in, const site::EntrySnapshot& entry)
{
    const bool givenList = in.ConsumeBool();
    std::u16string list;
    if (givenList) {
        // Mostly digits and commas, so that lists of some length come about.
        for (const unsigned char c : in.ConsumeRandomLengthString(64)) {
            const int digit = c % 11;
            list += c >= 0xF0     ? static_cast<char16_t>(c)
                    : digit == 10 ? u','
                                  : static_cast<char16_t>(u'0' + digit);
        }
    }
    const std::string page = in.ConsumeRemainingBytesAsString();
    const std::u16string wide = text::fromAnsi(page);
    // A page read from the engine is the code page form of what it read; any bytes are not.
    const bool read = text::toAnsi(wide) == page;
    const site::PageTags tags = givenList
                                    ? site::ansiPageTags(site::decodePageTags(list), wide, page)
                                    : site::tagsOfMarkup(page);
    const site::RewriteResult r = site::rewritePage(page, tags, entry);
    checkEdits(page, r);
    checkInsideTags(page, tags, r);
    if (read)
        checkWholeText(wide, page, r);
    if (!holds(page, text::toAnsi(u"レポートの書き込み"))
        && !holds(page, text::toAnsi(u"データベース検索"))) {
        FUZZ_CHECK(r.edits.empty());
        FUZZ_CHECK(r.text() == page);
    }
}

void checkBuiltPage(FuzzedDataProvider& in, const site::EntrySnapshot& entry)
{
    const Built b = Builder(in).build();
    const std::u16string wide = text::fromAnsi(b.page);
    FUZZ_CHECK(text::toAnsi(wide) == b.page);
    FUZZ_CHECK(
        site::ansiPageTags(site::decodePageTags(serializerList(b.tags, wide, b.page)), wide, b.page)
        == b.tags);
    const site::RewriteResult r = site::rewritePage(b.page, b.tags, entry);
    checkEdits(b.page, r);
    checkWholeText(wide, b.page, r);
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
        // The tag's own attributes, field names and the QTH neighbour's among them.
        FUZZ_CHECK(k == before.size());
    }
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

    if (in.ConsumeBool())
        checkAnyPage(in, entry);
    else
        checkBuiltPage(in, entry);
    return 0;
}
