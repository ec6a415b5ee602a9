// The rewriting edits only inside the start tags that the engine's serializer reports with the
// page text: the list it hands over, its move to the code page's byte positions, tags that do
// not fit the text, field names that must be whole attribute values, and the whole text kept
// as read around the edits.
#include "site/PageRewrite.h"
#include "tests/site/MarkupPage.h"
#include "text/AnsiText.h"

#include <gtest/gtest.h>

using entry::FieldColour;
using site::EntrySnapshot;
using site::PageTags;
using site::StartTag;
using site::TagAttribute;

namespace {

// Converts UTF-16 to code-page bytes with text::toAnsi, the form every page here is rewritten in.
std::string A(std::u16string_view s) { return text::toAnsi(s); }

// The report heading put ahead of the pages, so their fields get filled.
const std::string marker = A(u"<h2>レポートの書き込み</h2>");

// A value for every text field of the test pages, so a missed or misplaced fill shows in the text;
// with no colour set, the expected styles are background:yellow.
EntrySnapshot everyField()
{
    EntrySnapshot e;
    e.call = u"JA1ABC";
    e.freq = u"7050";
    e.qth = u"Tokyo";
    e.comments = u"FB";
    e.password = u"pw";
    e.mode = u"CW";
    return e;
}

// A page built as the serializer writes it, with the start tags the engine has in it: text
// added with `text` (text, comments, end tags, whatever it looks like) holds no start tag,
// each `tag` is one, as it stands alone.
class EnginePage {
public:
    // Adds text with no tag recorded, so the rewrite must give it back unchanged however tag-like
    // it looks.
    EnginePage& text(std::string_view t)
    {
        page_ += t;
        return *this;
    }
    // Parses the fragment alone, then shifts its positions by the page length so far and its
    // attribute index by the attributes gathered so far: "<svg>" after a 10-byte page is recorded
    // from 10 to 15, and the page grows only after the shift.
    EnginePage& tag(std::string_view t)
    {
        const PageTags one = site::tagsOfMarkup(t);
        // A fragment with no tag or with several fails here, but whatever tags it held are still
        // added.
        EXPECT_EQ(one.tags.size(), 1u) << t;
        for (const StartTag& s : one.tags)
            tags_.tags.push_back({s.from + page_.size(), s.to + page_.size(),
                                  s.firstAttribute + tags_.attributes.size(), s.attributeCount});
        for (const TagAttribute& a : one.attributes)
            tags_.attributes.push_back(
                {a.nameFrom + page_.size(), a.nameTo + page_.size(), a.valueTo + page_.size()});
        page_ += t;
        return *this;
    }
    const std::string& page() const { return page_; }
    const PageTags& tags() const { return tags_; }

private:
    std::string page_;
    PageTags tags_;
};

} // namespace

// Each number counts from the position the one before it reached: per tag the gap to "<" and the
// attribute count, then per attribute the gap to its name, the name's length and the gap to its
// value's end, then the gap to the tag's end; in "0,0,5,2,0,3" the second tag starts at 5 + 2 = 7
// and ends at 7 + 3 = 10.
TEST(DecodePageTags, ReadsTheSerializersListUpToAFault)
{
    const StartTag bare{0, 5, 0, 0};
    // "<" at 3, name from 6 to 10, value to 12, end at 13.
    const PageTags oneAttribute{{{3, 13, 0, 1}}, {{6, 10, 12}}};
    struct Case {
        const char* name;
        std::u16string list;
        PageTags tags;
    } cases[] = {
        {"empty list", u"", {}},
        {"tag without attributes", u"0,0,5", {{bare}, {}}},
        {"distances add up", u"3,1,3,4,2,1", oneAttribute},
        {"second tag behind the first", u"0,0,5,2,0,3", {{bare, {7, 10, 0, 0}}, {}}},
        {"bare attribute", u"0,1,3,4,0,1", {{{0, 8, 0, 1}}, {{3, 7, 7}}}},
        {"list cut inside a tag", u"0,0,5,2,0", {{bare}, {}}},
        {"fewer attributes than counted", u"3,2,3,4,2,1", {}},
        {"something not a number", u"0,0,5,x,0,1", {{bare}, {}}},
        {"a sign", u"0,0,5,-1,0,1", {{bare}, {}}},
        {"digits of another script", u"0,0,5,\u0661,0,1", {{bare}, {}}},
        {"two commas", u"0,0,5,,0,1", {{bare}, {}}},
        {"a distance past any text", u"0,0,5,99999999999999999999,0,1", {{bare}, {}}},
        {"positions adding up past any text",
         u"0,0,2000000000,0,0,200000000",
         {{{0, 2000000000, 0, 0}}, {}}},
        {"a count past the list", u"0,4000000000,1", {}},
    };
    // A fault keeps the whole tags decoded before it and drops the tag it falls in, so a tag short
    // of its counted attributes leaves nothing.
    for (const auto& c : cases)
        EXPECT_EQ(site::decodePageTags(c.list), c.tags) << c.name;
}

// Each character before a position adds its byte length instead of its unit count: the two
// double-byte characters add one each and the surrogate pair, one "?" in bytes, takes one back, so
// unit 10 becomes byte 11.
TEST(AnsiPageTags, MovesPositionsToTheBytesOfTheCodePage)
{
    // Units:  < a _ b = ソ ソ € 😀(2) > x < i >
    // Bytes:  < a _ b = ソ(2) ソ(2) ? ? > x < i >
    const std::u16string wide = u"<a b=ソソ€😀>x<i>";
    const std::string ansi = text::toAnsi(wide);
    ASSERT_EQ(wide.size(), 15u);
    ASSERT_EQ(ansi.size(), 16u);
    // "<i>" sits behind that one-byte gain, hence 12 to 15 in units but 13 to 16 in bytes.
    const StartTag i{12, 15, 1, 0};
    const StartTag iInBytes{13, 16, 1, 0};
    struct Case {
        const char* name;
        PageTags units, bytes;
    } cases[] = {
        {"both tags",
         {{{0, 11, 0, 1}, i}, {{3, 4, 10}}},
         {{{0, 12, 0, 1}, iInBytes}, {{3, 4, 11}}}},
        {"a position inside a surrogate pair",
         {{{0, 11, 0, 1}, i}, {{3, 4, 9}}},
         {{{13, 16, 0, 0}}, {}}},
        {"positions going back", {{{0, 11, 0, 1}, i}, {{4, 3, 10}}}, {{{13, 16, 0, 0}}, {}}},
        {"attributes out of the list", {{{0, 11, 0, 2}, i}, {{3, 4, 10}}}, {{{13, 16, 0, 0}}, {}}},
        {"a position past the end", {{i, {15, 17, 1, 0}}, {{3, 4, 10}}}, {{iInBytes}, {}}},
    };
    // A tag that cannot be mapped is dropped with its attributes, while later tags are still
    // mapped; that covers a position splitting a surrogate pair, a range running backwards, too
    // few attributes and a position past the text.
    for (const auto& c : cases) {
        // Mapped tags without attributes point at the end of the attribute list whatever index
        // they had, so the expectation is set that way.
        PageTags expected = c.bytes;
        for (StartTag& t : expected.tags)
            t.firstAttribute =
                t.attributeCount == 0 ? expected.attributes.size() : t.firstAttribute;
        EXPECT_EQ(site::ansiPageTags(c.units, wide, ansi), expected) << c.name;
    }
}

// Faked tags around the real page are tried: one not starting with "<", one not ending with ">",
// one listed behind a later tag, one past the text and one counting more attributes than exist.
// Each must leave the page before the input as it was, so the txt_Freq text in the paragraph stays
// unfilled.
TEST(RewriteByTags, NoEditOutsideATagThatFitsTheText)
{
    const std::string page = marker + "<p>x name=txt_Freq y</p><input name=txt_CallSignTo>";
    const std::size_t p = marker.size(); // "<p>": a name at p + 5, its "=" at p + 9
    const std::size_t input = page.find("<input");
    const std::size_t name = page.find("name=txt_CallSignTo");
    // The input runs to the end of the page; its name's value ends one byte short, at the final
    // ">".
    const StartTag inputTag{input, page.size(), 0, 1};
    const TagAttribute inputName{name, name + 4, page.size() - 1};
    const TagAttribute inP{p + 5, p + 9, p + 18};
    struct Case {
        const char* name;
        PageTags tags;
    } cases[] = {
        {"tag not beginning with <", {{{p + 1, p + 24, 0, 1}}, {inP}}},
        {"tag not ending with >", {{{p, p + 20, 0, 1}}, {inP}}},
        {"tag behind the one before", {{inputTag, {p, p + 24, 1, 1}}, {inputName, inP}}},
        {"tag past the text", {{{input, page.size() + 1, 0, 1}}, {inputName}}},
        {"attributes past the list", {{{input, page.size(), 0, 2}}, {inputName}}},
    };
    EntrySnapshot e = everyField();
    for (const auto& c : cases) {
        const auto r = site::rewritePage(page, c.tags, e);
        // Only the text before the input is compared, because where the input's tag is valid it
        // gets filled.
        EXPECT_EQ(r.text().substr(0, input), page.substr(0, input)) << c.name;
    }
    // The input's own tag: filled.
    EXPECT_EQ(site::rewritePage(page, {{inputTag}, {inputName}}, e).text(),
              marker
                  + "<p>x name=txt_Freq y</p>"
                    "<input name=txt_CallSignTo value=JA1ABC style=background:yellow>");
}

// Neighbour tags whose name values only begin like a field's, or go on past it, stay as they are
// while the real fields behind them are filled; the comment value comes quoted and the empty
// password value is filled inside its quotes.
TEST(RewriteByTags, AFieldNameIsTheWholeValue)
{
    const std::string fields = A(u"<input name=txt_CallSignTo><input name=txt_Freq>"
                                 u"<input name=txt_QTH><input name=txt_Comments>"
                                 u"<input type=password value=\"\" name=txt_Password>"
                                 u"<input type=submit value=番号検索>");
    const std::string filled =
        A(u"<input name=txt_CallSignTo value=JA1ABC style=background:yellow>"
          u"<input name=txt_Freq value=7050 style=background:yellow>"
          u"<input name=txt_QTH value=Tokyo style=background:yellow>"
          u"<input name=txt_Comments value=\"FB\" style=background:yellow>"
          u"<input type=password value=\"pw\" name=txt_Password style=background:yellow>"
          u"<input type=submit disabled value=番号検索>");
    struct Case {
        const char* name;
        std::string neighbour; // stays as it is
    } cases[] = {
        {"a digit behind", "<input name=txt_Freq2>"},
        {"a word behind", "<input name=txt_Freq_unit value=kHz>"},
        {"a NUL behind", std::string("<input name=txt_Comments\0>", 26)},
        {"the reporter's own QTH", "<input name=txt_QTHFrom value=X>"},
        {"a semicolon and more", "<p name=txt_QTH;ubmi title=x>"},
        {"a slash in an unquoted value", "<input name=txt_CallSignTo/>"},
        {"a password field of another name", "<input type=password value=\"\" name=txt_Password2>"},
        {"another button's text", A(u"<input type=submit value=番号検索2>")},
    };
    for (const auto& c : cases) {
        const auto r = rewriteMarkup(marker + c.neighbour + fields, everyField());
        EXPECT_EQ(r.text(), marker + c.neighbour + filled) << c.name;
    }
    // Where a name's value ends in the text: white space, ">", or "/" after white space.
    struct End {
        const char* name;
        std::string field, expected;
    } ends[] = {
        {"closing >", "<input name=txt_Freq>",
         "<input name=txt_Freq value=7050 style=background:yellow>"},
        {"white space", "<input name=txt_Freq\tsize=4>",
         "<input name=txt_Freq value=7050 style=background:yellow\tsize=4>"},
        {"self-closing slash", "<input name=txt_Freq />",
         "<input name=txt_Freq value=7050 style=background:yellow />"},
    };
    // Only the frequency is set, so each case shows one insertion, right where the name's value
    // ends and ahead of whatever ended it.
    EntrySnapshot freq;
    freq.freq = u"7050";
    for (const auto& c : ends)
        EXPECT_EQ(rewriteMarkup(marker + c.field, freq).text(), marker + c.expected) << c.name;
}

// Text the engine does not take as start tags, such as tag-like text in attribute values or
// comments, goes in with text and has no entry in the list, so only the form inputs added behind
// it may be filled.
TEST(RewriteByTags, EditsOnlyWhereTheEngineHasAStartTag)
{
    // Children of SVG and MathML style, script, title and textarea are markup to the engine:
    // a "</style>" in an attribute value or a comment there ends nothing, and what follows it
    // is no tag of the page.
    struct Case {
        const char* name;
        EnginePage page;
    } cases[] = {
        {"svg style, field name in a handler",
         EnginePage()
             .text(marker)
             .tag("<svg>")
             .tag("<style>")
             .tag("<animate onrepeat=\"`</style><input name=txt_CallSignTo>`\">")
             .text("</animate></style></svg>")},
        {"svg title, field name in a comment",
         EnginePage().text(marker).tag("<svg>").tag("<title>").text(
             "<!--</title><a name=txt_QTH>--></title></svg>")},
        {"svg style, xmp in an attribute", EnginePage()
                                               .text(marker)
                                               .tag("<svg>")
                                               .tag("<style>")
                                               .tag("<a title=\"</style><xmp>\">")
                                               .text("</a></style></svg>")},
        {"math style", EnginePage()
                           .text(marker)
                           .tag("<math>")
                           .tag("<style>")
                           .tag("<mi title=\"</style><input name=txt_Freq>\">")
                           .text("</mi></style></math>")},
        {"svg textarea", EnginePage()
                             .text(marker)
                             .tag("<svg>")
                             .tag("<textarea>")
                             .tag("<a title=\"</textarea><input name=txt_Comments>\">")
                             .text("</a></textarea></svg>")},
        {"svg script", EnginePage()
                           .text(marker)
                           .tag("<svg>")
                           .tag("<script>")
                           .text("<!--</script><input type=password value=\"\" "
                                 "name=txt_Password>--></script></svg>")},
    };
    // The cases are extended in place, hence the non-const reference.
    for (auto& c : cases) {
        // Taken before the form is appended; all of it must come back byte for byte, field names
        // included.
        const std::string before = c.page.page();
        c.page.text("<form>")
            .tag("<input name=txt_CallSignTo>")
            .tag("<input name=txt_QTH>")
            .tag("<input name=txt_Freq>");
        const auto r = site::rewritePage(c.page.page(), c.page.tags(), everyField());
        EXPECT_EQ(r.text(), before
                                + "<form><input name=txt_CallSignTo value=JA1ABC "
                                  "style=background:yellow><input name=txt_QTH value=Tokyo "
                                  "style=background:yellow><input name=txt_Freq value=7050 "
                                  "style=background:yellow>")
            << c.name;
    }
}

// Edits are found in the code-page bytes, then rewrittenWide lays them onto the UTF-16 page as
// loaded, so characters the code page lacks survive everywhere outside the two insertions.
TEST(RewrittenWide, EveryCharacterOutsideTheEditsStaysAsRead)
{
    const std::u16string loaded =
        u"<h2>レポートの書き込み</h2><p>— naïve © 😀 \\ ～</p>"
        u"<input type=hidden value=\"Müller € ©\" name=h><input name=txt_Freq>"
        u"<select><option>CW</option></select><p>½</p>";
    const std::string ansi = text::toAnsi(loaded);
    // A plain fromAnsi of the bytes loses characters, so only carrying the loaded text through can
    // give the expected result.
    ASSERT_NE(text::fromAnsi(ansi), loaded) << "the page holds characters outside the code page";
    EntrySnapshot e;
    e.freq = u"7050";
    e.mode = u"CW";
    e.modeColour = FieldColour::Confirmed;
    const auto r = site::rewritePage(ansi, site::tagsOfMarkup(ansi), e);
    // One edit is for the CW option and one for the frequency; no other field has a value.
    ASSERT_EQ(r.edits.size(), 2u);
    std::u16string expected = loaded;
    expected.insert(expected.find(u">CW<"), u" selected style=\"background:#3fff3f\"");
    // 13 is the length of "name=txt_Freq", so the text goes right after the name's value.
    expected.insert(expected.find(u"name=txt_Freq") + 13, u" value=7050 style=background:yellow");
    EXPECT_EQ(site::rewrittenWide(loaded, ansi, r), expected);
}
