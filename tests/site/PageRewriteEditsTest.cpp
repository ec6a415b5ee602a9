// The edit list that lets the browser pane change only what the rewriting changed, the
// mapping of its byte positions to the pane's UTF-16 text, and the page searches on texts
// long enough for the block-wise search.
#include "site/PageRewrite.h"
#include "tests/site/MarkupPage.h"

#include "text/AnsiText.h"

#include <gtest/gtest.h>

#include <random>

using entry::FieldColour;
using site::EntrySnapshot;
using site::PageEdit;

namespace {

std::string A(std::u16string_view s) { return text::toAnsi(s); }

// Rebuilds a page from the loaded bytes and an edit list by copying the gap before each edit, then
// the edit's text in place of [from, to). This needs the edits sorted and not overlapping, which
// the next test checks.
std::string applied(std::string_view loaded, const std::vector<PageEdit>& edits)
{
    std::string out;
    std::size_t pos = 0;
    for (const PageEdit& e : edits) {
        out.append(loaded.substr(pos, e.from - pos));
        out.append(e.text);
        pos = e.to;
    }
    out.append(loaded.substr(pos));
    return out;
}

// A report form with every field the rewriting fills, a preselected option, a QTHFrom value that
// must stay, a password, the number search button, and a table cell with CW beside double-byte
// text holding a backslash.
const std::string reportForm = A(
    u"<h2>レポートの書き込み</h2><form><input maxlength=20 type=text name=txt_CallSignTo>"
    u"<input type=text name=txt_Freq><select name=ddl_OperationMode><option selected "
    u"value=0>選択なし"
    u"</option><option value=5>移動運用</option></select><select name=ddl_Mode><option value=1>SSB"
    u"</option><option value=2>CW</option></select><input type=text value=東京都 name=txt_QTHFrom>"
    u"<input type=text name=txt_QTH><input type=text name=txt_Comments>"
    u"<input type=password value=\"\" name=txt_Password><input type=submit value=番号検索 name=b>"
    u"</form><table><tr><td class=mode>CW</td><td>ソ\\表</td></tr></table>");

// Values that need quoting, references or double-byte bytes, with call and frequency marked
// Confirmed.
EntrySnapshot fullEntry()
{
    EntrySnapshot e;
    e.call = u"JA1ABC/1";
    e.freq = u"7001.5";
    e.style = u"移動運用";
    e.mode = u"CW";
    e.qth = u"東京都 八王子";
    e.comments = u"599 \"FB\" <b>";
    e.password = u"パス12";
    e.callColour = e.freqColour = FieldColour::Confirmed;
    return e;
}

} // namespace

// For each page, the edits must rebuild the rewritten text, start and end on character boundaries,
// survive an ANSI round trip, really change something, and keep a gap between neighbours.
TEST(RewriteEdits, LeadFromTheLoadedPageToTheRewrittenOne)
{
    EntrySnapshot angled = fullEntry();
    angled.style = u"<選択なし>"; // the two-pass form of the option mark
    EntrySnapshot blank;
    blank.style = u"選択なし";
    EntrySnapshot kanji = fullEntry();
    kanji.style = u"ソ表";
    struct Case {
        const char* name;
        std::string page;
        EntrySnapshot entry;
    } cases[] = {
        {"report page, every field", reportForm, fullEntry()},
        {"report page, empty fields", reportForm, blank},
        {"option item with angle brackets", reportForm + A(u"<p><<選択なし></p>"), angled},
        {"touching hits of a double-byte item", reportForm + A(u"<p>>ソ表<>ソ表<ソ表<</p>"), kanji},
        {"guarded name already on the page", reportForm + "<p>txt_***From txt_QTHFrom</p>",
         fullEntry()},
        {"database search page",
         A(u"データベース検索<input type=text name=txt_CallSignTo>"
           u"<input type=submit value=番号検索>"),
         fullEntry()},
        {"no edit matches", A(u"レポートの書き込み<p>ソソソ</p>"), fullEntry()},
        {"page not rewritten", A(u"最新オンエアー情報 name=txt_Freq"), fullEntry()},
    };
    // Steps whole characters from the start; a position inside a character is stepped over, so pos
    // ends past at and the result is false. For "aソ", 0, 1 and 3 are starts and 2 is not.
    const auto startsCharacter = [](std::string_view t, std::size_t at) {
        std::size_t pos = 0;
        while (pos < at)
            pos += text::charLength(t, pos);
        return pos == at;
    };
    for (const auto& c : cases) {
        const auto r = rewriteMarkup(c.page, c.entry);
        EXPECT_EQ(applied(c.page, r.edits), r.text()) << c.name;
        for (std::size_t i = 0; i < r.edits.size(); ++i) {
            const PageEdit& e = r.edits[i];
            EXPECT_LE(e.from, e.to) << c.name;
            EXPECT_TRUE(startsCharacter(c.page, e.from) && startsCharacter(c.page, e.to)) << c.name;
            // The edit text must survive conversion to UTF-16 and back unchanged, since the pane
            // inserts it as wide text.
            EXPECT_EQ(text::toAnsi(text::fromAnsi(e.text)), e.text) << c.name;
            // An edit equal to the bytes it replaces would change nothing, and none may appear.
            EXPECT_NE(std::string_view(c.page).substr(e.from, e.to - e.from), e.text) << c.name;
            if (i > 0) {
                // Strictly less: edits may neither overlap nor touch.
                EXPECT_LT(r.edits[i - 1].to, e.from) << c.name;
            }
        }
    }
}

// Checks the exact minimal edits: each one is a zero-length insertion (from == to), and the
// Confirmed mode colour gives the #3fff3f mark instead of yellow.
TEST(RewriteEdits, EachEditIsOnlyWhatChanged)
{
    EntrySnapshot e;
    e.call = u"JA1ABC";
    e.mode = u"CW";
    e.modeColour = FieldColour::Confirmed;
    const std::string page =
        A(u"レポートの書き込み<input type=text name=txt_CallSignTo><option>CW</option>"
          u"<td>CW</td><input type=submit value=番号検索><p>txt_QTHFrom</p>");
    const auto r = rewriteMarkup(page, e);
    const auto at = [&](std::string_view s) { return page.find(s); };
    const std::string mark = " selected style=\"background:#3fff3f\"";
    const std::vector<PageEdit> expected = {
        {at("name=txt_CallSignTo") + 19, at("name=txt_CallSignTo") + 19,
         " value=JA1ABC style=background:yellow"},
        {at(">CW<"), at(">CW<"), mark},
        {page.rfind(">CW<"), page.rfind(">CW<"), mark},
        {at("value="), at("value="), "disabled "},
    };
    // The guard around the QTH edit leaves no trace.
    EXPECT_EQ(r.edits, expected);
}

// Byte offsets in the ANSI text map to UTF-16 unit offsets. Byte 3, after a and the two-byte ソ, is
// unit 2. The pair becomes one byte but two units, so byte 7 maps to unit 7, and byte 9, after
// two-byte 東, maps to unit 8.
TEST(WideOffsets, MapBytePositionsToTheTextTheyCameFrom)
{
    const std::u16string wide = u"aソ\\ｱ€😀東b";
    const std::string ansi = text::toAnsi(wide);
    // a | ソ(2) | \ | ｱ(1) | € unmappable "?" | pair "?" | 東(2) | b
    ASSERT_EQ(ansi.size(), 1u + 2 + 1 + 1 + 1 + 1 + 2 + 1);
    const std::vector<std::size_t> bytes = {0, 1, 3, 4, 5, 6, 7, 9, 10};
    const std::vector<std::size_t> units = {0, 1, 2, 3, 4, 5, 7, 8, 9};
    EXPECT_EQ(site::wideOffsets(wide, ansi, bytes), units);
}

// text::find must return one past the hit position, or 0 for none, exactly as walk does.
TEST(PageTextSearch, LongTextsAgreeWithCharacterWalk)
{
    // Random pages of ASCII, double-byte characters whose second byte is "\" or "|" or in the
    // lead range, and long runs of such bytes, searched for patterns that also occur on second
    // bytes: every result is checked against a walk over whole characters.
    std::mt19937 rng(932);
    const std::vector<std::string> pieces = {"a",        "<",        ">",        "\\",
                                             "|",        "\x83\x5C", "\x83\x7C", "\x93\x8C",
                                             "\x88\xEA", "\x81\x81", ">CW<",     "ab"};
    const std::vector<std::string> patterns = {"\\",   "|",     "\x5C\x83", "\x81\x81",
                                               ">CW<", "a\x83", "ab"};
    const auto walk = [](std::string_view t, std::string_view p) -> std::size_t {
        for (std::size_t pos = 0; pos < t.size(); pos += text::charLength(t, pos))
            if (t.substr(pos, p.size()) == p)
                return pos + 1;
        return 0;
    };
    // 300 rounds of 5 to 124 pieces each; the fixed seed makes a failing round repeatable.
    for (int round = 0; round < 300; ++round) {
        std::string page;
        const int count = 5 + static_cast<int>(rng() % 120);
        for (int i = 0; i < count; ++i)
            page += pieces[rng() % pieces.size()];
        for (const std::string& p : patterns) {
            EXPECT_EQ(text::find(page, p), walk(page, p)) << round;
            std::string expected;
            std::size_t pos = 0;
            // Builds the expected replaceAll output: each search resumes after the previous hit,
            // so hits never overlap, and walk tries only character starts, so a match that begins
            // on a trail byte is never replaced.
            for (std::size_t hit; (hit = walk(page.substr(pos), p)) > 0;) {
                expected += page.substr(pos, hit - 1) + "#";
                pos += hit - 1 + p.size();
            }
            expected += page.substr(pos);
            EXPECT_EQ(text::replaceAll(page, p, "#"), expected) << round;
        }
    }
}
