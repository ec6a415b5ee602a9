// Hostile entry values must reach their page field exactly and leave every other part of the
// markup as it was. The page is read back the way an HTML parser reads attributes.
#include "site/PageRewrite.h"
#include "tests/site/MarkupPage.h"

#include "text/AnsiText.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using site::EntrySnapshot;

namespace {

std::string A(std::u16string_view s) { return text::toAnsi(s); }

using Attributes = std::vector<std::pair<std::string, std::string>>;

// A page as a parser sees it: text runs and tags with their decoded attributes.
struct Token {
    // True for a tag, whose name keeps a leading "/" for end tags; false for a text run held in
    // textOrName.
    bool isTag;
    std::string textOrName;
    // Attributes in page order with decoded values; a name with no "=" gets an empty value, as
    // disabled does.
    Attributes attributes;
    // The defaulted comparison lets whole token lists be checked with one EXPECT_EQ.
    bool operator==(const Token&) const = default;
};

// Tries the eight listed references at each position in table order and copies any other byte as
// it is. Scanning resumes after a replaced reference, so "a&amp;lt;" gives "a&lt;" and not "a<".
std::string decodeReferences(std::string_view v)
{
    static const std::pair<std::string_view, char> refs[] = {
        {"&amp;", '&'}, {"&quot;", '"'}, {"&lt;", '<'},   {"&gt;", '>'},
        {"&#61;", '='}, {"&#42;", '*'},  {"&#39;", '\''}, {"&#96;", '`'},
    };
    std::string out;
    for (std::size_t i = 0; i < v.size();) {
        bool hit = false;
        for (const auto& [ref, ch] : refs) {
            if (v.substr(i, ref.size()) == ref) {
                out += ch;
                i += ref.size();
                hit = true;
                break;
            }
        }
        if (!hit)
            out += v[i++];
    }
    return out;
}

// The white space that ends tag names, attribute names and unquoted values.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Attribute syntax of HTML: a name up to white space, "=" or ">", then an optional value in
// double or single quotes or unquoted up to white space or ">". None of these delimiters can
// be a trail byte of code page 932, so bytes can be read one by one.
std::vector<Token> tokenize(std::string_view page)
{
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < page.size()) {
        if (page[i] != '<') {
            // A text run lasts until the next "<" or the end of the page.
            std::size_t end = page.find('<', i);
            if (end == std::string_view::npos)
                end = page.size();
            tokens.push_back({false, std::string(page.substr(i, end - i)), {}});
            i = end;
            continue;
        }
        Token tag{true, "", {}};
        ++i;
        // The name runs up to white space or ">", so "/h2" keeps its slash.
        while (i < page.size() && !isSpace(page[i]) && page[i] != '>')
            tag.textOrName += page[i++];
        for (;;) {
            while (i < page.size() && isSpace(page[i]))
                ++i;
            // A ">" or the page end closes the tag; stepping past the end is harmless because the
            // outer loop tests i < size.
            if (i >= page.size() || page[i] == '>') {
                ++i;
                break;
            }
            std::string name, value;
            while (i < page.size() && !isSpace(page[i]) && page[i] != '=' && page[i] != '>')
                name += page[i++];
            if (i < page.size() && page[i] == '=') {
                ++i;
                if (i < page.size() && (page[i] == '"' || page[i] == '\'')) {
                    char q = page[i++];
                    // With no closing quote, the rest of the page becomes the value.
                    std::size_t end = page.find(q, i);
                    if (end == std::string_view::npos)
                        end = page.size();
                    value = page.substr(i, end - i);
                    i = end + 1;
                } else {
                    while (i < page.size() && !isSpace(page[i]) && page[i] != '>')
                        value += page[i++];
                }
            }
            // Values are stored decoded, so the expectations hold the plain entry bytes.
            tag.attributes.emplace_back(name, decodeReferences(value));
        }
        tokens.push_back(std::move(tag));
    }
    return tokens;
}

Token tag(std::string name, Attributes attributes)
{
    return {true, std::move(name), std::move(attributes)};
}
Token txt(std::string s) { return {false, std::move(s), {}}; }

} // namespace

// One value goes into call, frequency, QTH, comments and password. Each must appear decoded as its
// own field's value right after the name, with style after it, while QTHFrom keeps just name and
// size and the submit button gets a bare disabled.
TEST(RewritePageSafeForm, HostileValuesReachTheirFieldsAndNothingElseChanges)
{
    const std::string marker = A(u"レポートの書き込み");
    const std::string button = A(u"番号検索");
    const std::string page = "<h2>" + marker
                             + "</h2>"
                               "<input name=txt_CallSignTo size=12>"
                               "<input name=txt_Freq size=10>"
                               "<input name=txt_QTHFrom size=20>"
                               "<input name=txt_QTH size=20>"
                               "<input name=txt_Comments size=40>"
                               "<input type=password value=\"\" name=txt_Password size=8>"
                               "<input type=submit value="
                             + button + ">";
    struct Case {
        const char* name;
        std::u16string value;
    } cases[] = {
        {"blank inside", u"東京都 八王子"},
        {"tab inside", u"a\tb"},
        {"double quote", u"a\"b"},
        {"single quote", u"it's"},
        {"less-than", u"a<b"},
        {"ampersand", u"R&D"},
        {"reference-like text", u"&amp;"},
        {"markup breaking out", u"\"><script>alert(1)</script>"},
        {"single-quoted breakout", u"'><img src=x onerror=alert(1)>"},
        {"equals sign", u"x=y"},
        {"backtick", u"`x`"},
        {"a later edit's search text", u"name=txt_Comments"},
        {"the number search text", u"type=submit value=番号検索"},
        {"the empty password text", u"value=\"\" name=txt_Password"},
        {"the guarded QTH name", u"txt_***From"},
        {"the QTH neighbour's name", u"txt_QTHFrom"},
        {"wave dash has a backtick trail byte", u"東京～"},
    };
    for (const auto& c : cases) {
        EntrySnapshot e;
        // Several values are texts that other edits search for; a later edit matching inside an
        // inserted value would add attributes or break the expected tokens.
        e.call = e.freq = e.qth = e.comments = e.password = c.value;
        const std::string v = A(c.value);
        const Attributes styled = {{"style", "background:yellow"}};
        auto field = [&](std::string name, std::string size) {
            return Attributes{{"name", name}, {"value", v}, styled[0], {"size", size}};
        };
        std::vector<Token> expected = {
            tag("h2", {}),
            txt(marker),
            tag("/h2", {}),
            tag("input", field("txt_CallSignTo", "12")),
            tag("input", field("txt_Freq", "10")),
            tag("input", {{"name", "txt_QTHFrom"}, {"size", "20"}}),
            tag("input", field("txt_QTH", "20")),
            tag("input", field("txt_Comments", "40")),
            tag("input", {{"type", "password"},
                          {"value", v},
                          {"name", "txt_Password"},
                          styled[0],
                          {"size", "8"}}),
            tag("input", {{"type", "submit"}, {"disabled", ""}, {"value", button}}),
        };
        auto r = rewriteMarkup(page, e);
        // On failure this also prints the rewritten page, to show where the markup went wrong.
        EXPECT_EQ(tokenize(r.text()), expected) << c.name << "\n" << r.text();
    }
}

// Plain and double-byte values stay unquoted, a blank forces double quotes, and specials become
// references inside the quotes. In "a\"&<>=b&c" the & before < stays bare while the & before c
// becomes &amp;.
TEST(RewritePageSafeForm, QuotedFormOnlyWhenNeeded)
{
    const std::string marker = A(u"レポートの書き込み");
    struct Case {
        const char* name;
        std::u16string value;
        std::string written;
    } cases[] = {
        {"plain stays as tabled", u"JA1ABC/1", "JA1ABC/1"},
        {"multi-byte without specials", u"東京～", A(u"東京～")},
        {"blank quotes the value", u"東京都 八王子", A(u"\"東京都 八王子\"")},
        {"specials become references", u"a\"&<>=b&c", "\"a&quot;&&lt;&gt;&#61;b&amp;c\""},
        {"star stays as it is when quoting", u"a *", "\"a *\""},
    };
    for (const auto& c : cases) {
        EntrySnapshot e;
        e.freq = c.value;
        auto r = rewriteMarkup(marker + "<input name=txt_Freq>", e);
        EXPECT_EQ(r.text(),
                  marker + "<input name=txt_Freq value=" + c.written + " style=background:yellow>")
            << c.name;
    }
    // Comments use the same written form as the frequency field: the quote becomes &quot; and the
    // & before c becomes &amp;.
    EntrySnapshot e;
    e.comments = u"a\"b&c";
    EXPECT_EQ(rewriteMarkup(marker + "<input name=txt_Comments>", e).text(),
              marker
                  + "<input name=txt_Comments value=\"a&quot;b&amp;c\" style=background:yellow>");
}
