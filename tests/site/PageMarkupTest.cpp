// Where the page's own shape could turn a search text in an attribute value, a comment or raw
// text into a place for an edit: the rewriting leaves every such occurrence alone and still
// fills the fields and options in the markup around it.
#include "site/PageMarkup.h"
#include "site/PageRewrite.h"
#include "tests/site/MarkupPage.h"

#include "text/AnsiText.h"

#include <gtest/gtest.h>

using entry::FieldColour;
using site::EntrySnapshot;
using site::Markup;

namespace {

// Turns UTF-16 test text into the ANSI bytes that the rewriting works on, so the Japanese literals
// match what a loaded page holds.
std::string A(std::u16string_view s) { return text::toAnsi(s); }

// Prefixed to every page below; its byte length is where the part under test begins, which is why
// edit offsets are compared against marker.size().
const std::string marker = A(u"<h2>レポートの書き込み</h2>");

// Each value copies CSS punctuation, attribute names or a quote breakout, so an edit placed in the
// wrong spot would show up as changed markup in the untouched prefix.
EntrySnapshot hostileEntry()
{
    EntrySnapshot e;
    e.call = u"JA1ABC";
    e.freq = u"]{}*{background:url(/x)}A[B";
    e.mode = u"CW";
    e.qth = u"autofocus hidden download onfocus";
    e.comments = u"x\" onfocus=\"alert(1)";
    e.password = u"pw12";
    return e;
}

} // namespace

// The letters index "tnasv>ecr" by the Markup value, so they follow the enumerator order; for
// example "<a b=1" cut off by the page end is all c, and textarea content counts as t while style
// and script content is r.
TEST(MarkupOf, ClassesOfTheParts)
{
    // Each byte's class as one letter: t text, n tag name, a attribute name, s space, v value,
    // > closing ">", e end tag, c comment, r raw text.
    const auto letters = [](std::string_view page) {
        std::string out;
        for (Markup m : site::markupOf(page))
            out += "tnasv>ecr"[static_cast<int>(m)];
        return out;
    };
    // Each classes string has one letter per page byte: "<!-->x" is six bytes, five c and one t.
    struct Case {
        const char* name;
        std::string page, classes;
    } cases[] = {
        {"tag with values", "<a b=\"x y\" c=1 d>t", "nnsasvvvvvsasvsa>t"},
        {"upper case raw text", "<STYLE>a>b<</style>", "nnnnnn>rrrreeeeeeee"},
        {"end tag of another name stays raw", "<style></styles></style>",
         "nnnnnn>rrrrrrrrreeeeeeee"},
        {"comment", "a<!-- <b c=d> -->e", "tcccccccccccccccct"},
        {"empty comment", "<!-->x", "ccccct"},
        {"comment ended by --!>", "<!--a--!>x", "ccccccccct"},
        {"bogus comments", "<!x><?y></1>", "cccccccccccc"},
        {"less-than in text", "a < b", "ttttt"},
        {"tag cut off by the end", "<a b=1", "cccccc"},
        {"single-quoted value holding >", "<a b='>'>", "nnsasvvv>"},
        {"script ends at its end tag", "<script>a</script>", "nnnnnnn>reeeeeeeee"},
        {"script escape keeps nested end tag", "<script><!--<script></script>--></script>x",
         "nnnnnnn>rrrrrrrrrrrrrrrrrrrrrrrreeeeeeeeet"},
        {"textarea text is text", "<textarea><b></textarea>", "nnnnnnnnn>ttteeeeeeeeeee"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(letters(c.page), c.classes) << c.name;
    }
}

// Each snippet holds a field name or option text outside start-tag markup, and the form after it
// holds real fields, so passing shows that edits are placed by markup class and not by the search
// text alone.
TEST(RewritePageMarkupOnly, SearchTextsOutsideStartTagMarkupStayAsTheyAre)
{
    struct Case {
        const char* name;
        std::string untouched; // holds search texts where they are no markup
    } cases[] = {
        {"field name in a link's address", "<a href=\"/help.aspx?name=txt_Comments\">help</a>"},
        {"field name in a title", "<a title=\"see name=txt_QTH\">x</a>"},
        {"field name in a single-quoted value", "<a title='name=txt_Freq'>x</a>"},
        {"option text in a value", "<a title=\"a>CW<b\">x</a>"},
        {"field name in a style element", "<style>.x[name=txt_Freq]{color:red}</style>"},
        {"option text in a style element", "<style>a>CW<b</style>"},
        {"field markup in a comment", "<!-- <input name=txt_CallSignTo> <option>CW</option> -->"},
        {"field markup in a script", "<script>var s='<input name=txt_Freq>';</script>"},
        {"field markup in text", "<p>name=txt_Freq &gt;CW&lt;</p>"},
        {"password markup in a comment",
         "<!--<input type=password value=\"\" name=txt_Password>-->"},
        {"number search button in a comment", A(u"<!--<input type=submit value=番号検索>-->")},
        {"field markup in textarea text", "<textarea>name=txt_Freq</textarea>"},
    };
    // A real call-sign field and CW option follow the snippet; their filled forms are what the two
    // EXPECT_NE checks look for.
    const std::string form =
        "<form><input name=txt_CallSignTo><select><option>CW</option></select></form>";
    for (const auto& c : cases) {
        const std::string page = marker + c.untouched + form;
        const auto r = rewriteMarkup(page, hostileEntry());
        const std::string out = r.text();
        // Everything up to the end of the snippet must come out byte for byte.
        EXPECT_EQ(out.substr(0, marker.size() + c.untouched.size()), marker + c.untouched)
            << c.name;
        // The fields in the markup are filled all the same.
        EXPECT_NE(out.find("<input name=txt_CallSignTo value=JA1ABC style=background:yellow>"),
                  std::string::npos)
            << c.name;
        EXPECT_NE(out.find("<option selected style=\"background:yellow\">CW</option>"),
                  std::string::npos)
            << c.name;
        // Every edit starts at or after the end of the snippet, so not even a zero-length
        // insertion lands inside it.
        for (const site::PageEdit& e : r.edits)
            EXPECT_GE(e.from, marker.size() + c.untouched.size()) << c.name;
    }
}

// Each page is compared whole after the marker; an expected text equal to the page means no edit.
// An option mark goes before a start tag's ">" that comes before the mode text, even on a td, but
// not after an end tag, and a field name that starts inside data-name still gets filled.
TEST(RewritePageMarkupOnly, EditsLandInStartTagsOnly)
{
    struct Case {
        const char* name;
        std::string page, expected;
    } cases[] = {
        {"table cell with the mode's text, matched by its start tag's >", "<td class=m>CW</td>",
         "<td class=m selected style=\"background:yellow\">CW</td>"},
        {"end tag followed by the mode's text", "<b></b>CW<i>", "<b></b>CW<i>"},
        {"field name begins inside an attribute name", "<input data-name=txt_CallSignTo>",
         "<input data-name=txt_CallSignTo value=JA1ABC style=background:yellow>"},
        {"reporter's own QTH keeps its name and value", "<input name=txt_QTHFrom value=X>",
         "<input name=txt_QTHFrom value=X>"},
        {"guard text on the page stays", "<p>txt_***From</p>", "<p>txt_***From</p>"},
        {"password field with its value after the name",
         "<input type=password name=txt_Password value=\"\">",
         "<input type=password name=txt_Password value=\"\">"},
    };
    for (const auto& c : cases) {
        EntrySnapshot e;
        e.call = u"JA1ABC";
        e.mode = u"CW";
        e.qth = u"Tokyo";
        EXPECT_EQ(rewriteMarkup(marker + c.page, e).text(), marker + c.expected) << c.name;
    }
}

// The same page is rewritten with fillPassword true and false: only the first may contain pw12,
// while the call sign is filled in both.
TEST(RewritePageMarkupOnly, PasswordOnlyWhenAsked)
{
    const std::string page =
        marker + "<input name=txt_CallSignTo><input type=password value=\"\" name=txt_Password>";
    EntrySnapshot e;
    e.call = u"JA1ABC";
    e.password = u"pw12";
    const std::string filled = rewriteMarkup(page, e, true).text();
    const std::string left = rewriteMarkup(page, e, false).text();
    // The password goes into the existing empty value before the name, so the attribute order
    // stays as it was.
    EXPECT_NE(filled.find("value=\"pw12\" name=txt_Password"), std::string::npos);
    EXPECT_EQ(left.find("pw12"), std::string::npos);
    EXPECT_NE(left.find("value=JA1ABC"), std::string::npos);
}

// 1000 comment fields with a 32767-character value: every edit's text must share one data()
// pointer, so the inserted text is held once and is not copied for each field.
TEST(RewritePageMarkupOnly, ManyFieldsShareOneInsertedText)
{
    std::string page = marker;
    for (int i = 0; i < 1000; ++i)
        page += "<input name=txt_Comments>";
    EntrySnapshot e;
    e.comments = std::u16string(32767, u'&');
    const auto r = rewriteMarkup(page, e);
    // One edit per field; none are merged.
    ASSERT_EQ(r.edits.size(), 1000u);
    for (const site::PageEdit& edit : r.edits)
        EXPECT_EQ(edit.text.data(), r.edits.front().text.data());
}
