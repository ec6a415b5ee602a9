/*
 * Checks how a page is classified by the marker texts it holds and what the rewrite does for each
 * kind: whether back stays enabled, whether the page is written back, and which edits report and
 * database-search pages receive. Pages are code-page bytes built from UTF-16 literals, rewritten
 * with rewriteMarkup from an EntrySnapshot and compared as whole texts. On a report page each
 * named text field gets a trimmed value and a colour style, option or cell text matching the style
 * or mode gets a selected mark, and the number-search button is disabled. A database-search page
 * gets only a wildcard call and the disabled button.
 */
#include "site/PageRewrite.h"
#include "tests/site/MarkupPage.h"

#include "text/AnsiText.h"

#include <gtest/gtest.h>

#include <functional>

using entry::FieldColour;
using site::EntrySnapshot;
using site::PageKind;

namespace {

std::string A(std::u16string_view s) { return text::toAnsi(s); }

// Marker texts in code-page bytes, matched against the bytes of the loaded page.
const std::string onAirMarker = A(u"最新オンエアー情報");
const std::string resultMarker = A(u"[検索結果]");
const std::string dbMarker = A(u"データベース検索");
const std::string reportMarker = A(u"レポートの書き込み");
// The number-search button as the pages carry it and as a written-back page has it, with disabled
// put in ahead of value.
const std::string numberSearch = A(u"<input type=submit value=番号検索>");
const std::string numberSearchOff = A(u"<input type=submit disabled value=番号検索>");

// Styles that follow an inserted value: yellow where no Confirmed colour is set, green for
// Confirmed.
constexpr std::string_view yellow = " style=background:yellow";
constexpr std::string_view green = " style=background:#3fff3f";

// A snapshot whose select fields name items the test pages do not offer, so only the edit
// under test changes the page.
EntrySnapshot blankEntry()
{
    EntrySnapshot e;
    e.style = u"none-on-page";
    e.mode = u"none-on-page";
    return e;
}

} // namespace

// Precedence is fixed, not set by position in the text: on-air list over search result over
// database search over report. So "report after on-air" is an on-air list even though the report
// marker comes first.
TEST(PageKindOf, FirstMarkerInOrderDecides)
{
    struct Case {
        const char* name;
        std::string page;
        PageKind kind;
    } cases[] = {
        {"on-air list", "<h1>" + onAirMarker + "</h1>", PageKind::OnAirList},
        {"search result", "<p>" + resultMarker + "</p>", PageKind::SearchResult},
        {"database search", "<h2>" + dbMarker + "</h2>", PageKind::DatabaseSearch},
        {"report", "<h2>" + reportMarker + "</h2>", PageKind::Report},
        {"none", "<p>hello</p>", PageKind::Other},
        {"empty", "", PageKind::Other},
        {"report after on-air", reportMarker + onAirMarker, PageKind::OnAirList},
        {"database search after result", dbMarker + resultMarker, PageKind::SearchResult},
        {"report with database search", reportMarker + dbMarker, PageKind::DatabaseSearch},
        {"marker cut short", reportMarker.substr(0, reportMarker.size() - 2), PageKind::Other},
        // "[検索結果]" behind a lead byte would start on a trail byte: not a marker.
        {"marker only across characters", "\x83" + resultMarker, PageKind::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(site::pageKindOf(c.page), c.kind) << c.name;
}

// In these cases back is disabled exactly where the report marker appears, whatever the kind, and
// only database-search and report pages are written back.
TEST(RewritePage, BackStateAndWriteBackByKind)
{
    // A call field and the number-search button, so a written-back page always differs from the
    // loaded one.
    const std::string form = "<input name=txt_CallSignTo>" + numberSearch;
    struct Case {
        const char* name;
        std::string page;
        PageKind kind;
        bool back;
        bool writeBack;
    } cases[] = {
        {"on-air list with report marker", onAirMarker + reportMarker + form, PageKind::OnAirList,
         false, false},
        {"on-air list", onAirMarker + form, PageKind::OnAirList, true, false},
        {"search result", resultMarker + dbMarker + form, PageKind::SearchResult, true, false},
        {"database search", dbMarker + form, PageKind::DatabaseSearch, true, true},
        {"database search with report marker", reportMarker + dbMarker + form,
         PageKind::DatabaseSearch, false, true},
        {"report", reportMarker + form, PageKind::Report, false, true},
        {"other", form, PageKind::Other, true, false},
    };
    // blankEntry names no option the pages offer, so only the call field and the button can change
    // a written-back page.
    EntrySnapshot e = blankEntry();
    e.call = u"JA1ABC";
    for (const auto& c : cases) {
        auto r = rewriteMarkup(c.page, e);
        EXPECT_EQ(r.kind, c.kind) << c.name;
        EXPECT_EQ(r.backEnabled, c.back) << c.name;
        EXPECT_EQ(r.writeBack, c.writeBack) << c.name;
        // A page not written back keeps its text even with a call set and a field to put it in.
        if (!c.writeBack)
            EXPECT_EQ(r.text(), c.page) << c.name << ": a page not rewritten stays as loaded";
        else
            EXPECT_NE(r.text(), c.page) << c.name;
    }
}

// Each case sets a few fields on blankEntry and compares the page behind the report marker. The
// value and style go in right after the field's name value, ahead of any attribute already there,
// an existing value included.
TEST(RewritePage, ReportPageTextEdits)
{
    struct Case {
        const char* name;
        // Sets the fields this case needs; the rest stay as blankEntry left them.
        std::function<void(EntrySnapshot&)> set;
        std::string before, after;
    } cases[] = {
        {"call in attention colour keeps its suffix",
         [](EntrySnapshot& e) { e.call = u"JA1ABC/1"; }, "<input name=txt_CallSignTo size=12>",
         "<input name=txt_CallSignTo value=JA1ABC/1" + std::string(yellow) + " size=12>"},
        {"every occurrence of the call field",
         [](EntrySnapshot& e) {
             e.call = u"JA1ABC";
             e.callColour = FieldColour::Confirmed;
         },
         "<a name=txt_CallSignTo><b name=txt_CallSignTo>",
         "<a name=txt_CallSignTo value=JA1ABC" + std::string(green)
             + "><b name=txt_CallSignTo value=JA1ABC" + std::string(green) + ">"},
        {"frequency in confirmed colour",
         [](EntrySnapshot& e) {
             e.freq = u"7001.5";
             e.freqColour = FieldColour::Confirmed;
         },
         "<input name=txt_Freq>", "<input name=txt_Freq value=7001.5" + std::string(green) + ">"},
        {"values are trimmed", [](EntrySnapshot& e) { e.freq = u" \t7001.5\r\n"; },
         "<input name=txt_Freq>", "<input name=txt_Freq value=7001.5" + std::string(yellow) + ">"},
        {"an existing value stays behind the inserted one",
         [](EntrySnapshot& e) { e.freq = u"7001"; }, "<input name=txt_Freq value=1>",
         "<input name=txt_Freq value=7001" + std::string(yellow) + " value=1>"},
        {"QTH skips the field whose name begins like it",
         [](EntrySnapshot& e) { e.qth = u"東京都八王子市"; },
         "<input name=txt_QTHFrom><input name=txt_QTH>",
         "<input name=txt_QTHFrom><input name=txt_QTH value=" + A(u"東京都八王子市")
             + std::string(yellow) + ">"},
        {"guard runs with an empty QTH too", [](EntrySnapshot&) {},
         "<input name=txt_QTHFrom><input name=txt_QTH>",
         "<input name=txt_QTHFrom><input name=txt_QTH>"},
        {"full-width space inside a value stays unquoted",
         [](EntrySnapshot& e) { e.qth = u"\u3000東京\u3000"; }, "<input name=txt_QTH>",
         "<input name=txt_QTH value=" + A(u"\u3000東京\u3000") + std::string(yellow) + ">"},
        {"comment in confirmed colour",
         [](EntrySnapshot& e) {
             e.comments = u"599 TNX";
             e.commentsColour = FieldColour::Confirmed;
         },
         "<input name=txt_Comments size=40>",
         "<input name=txt_Comments value=\"599 TNX\"" + std::string(green) + " size=40>"},
        {"password where the page's value is empty", [](EntrySnapshot& e) { e.password = u"ab12"; },
         "<input type=password value=\"\" name=txt_Password size=8>",
         "<input type=password value=\"ab12\" name=txt_Password" + std::string(yellow)
             + " size=8>"},
        {"password not where the page already has a value",
         [](EntrySnapshot& e) { e.password = u"ab12"; },
         "<input type=password value=x name=txt_Password>",
         "<input type=password value=x name=txt_Password>"},
        {"number search button disabled", [](EntrySnapshot&) {}, numberSearch, numberSearchOff},
        {"empty values insert nothing", [](EntrySnapshot& e) { e.call = u" \t "; },
         "<input name=txt_CallSignTo><input name=txt_Comments>",
         "<input name=txt_CallSignTo><input name=txt_Comments>"},
    };
    // Full-width spaces are not trimmed, since trimming drops only codes up to space, and they
    // need no quotes; the comment value is quoted, and a password fills only an empty quoted
    // value.
    for (const auto& c : cases) {
        EntrySnapshot e = blankEntry();
        c.set(e);
        auto r = rewriteMarkup(reportMarker + c.before, e);
        EXPECT_EQ(r.text(), reportMarker + c.after) << c.name;
    }
}

// An option or table cell whose whole text equals the style or mode gets " selected" and a quoted
// style inserted before its ">". "QRP" leaves "QRPp" alone, and when both match one text the
// style's mark goes first.
TEST(RewritePage, SelectFields)
{
    const std::string selYellow = " selected style=\"background:yellow\"";
    const std::string selGreen = " selected style=\"background:#3fff3f\"";
    struct Case {
        const char* name;
        std::u16string style, mode;
        FieldColour styleColour, modeColour;
        std::string before, after;
    } cases[] = {
        {"style option in attention colour", u"QRP", u"x", FieldColour::Attention,
         FieldColour::Attention, "<option>QRP</option><option>QRPp</option>",
         "<option" + selYellow + ">QRP</option><option>QRPp</option>"},
        {"mode option in confirmed colour", u"x", u"CW", FieldColour::Attention,
         FieldColour::Confirmed, "<option>SSB</option><option>CW</option>",
         "<option>SSB</option><option" + selGreen + ">CW</option>"},
        {"a table cell with the mode's text is marked as well", u"x", u"CW", FieldColour::Attention,
         FieldColour::Attention, "<td>CW</td>", "<td" + selYellow + ">CW</td>"},
        {"Japanese item text", u"モービル (/M)", u"x", FieldColour::Confirmed,
         FieldColour::Attention, A(u"<option>モービル (/M)</option>"),
         A(u"<option") + selGreen + A(u">モービル (/M)</option>")},
        {"style wholly before mode on a shared text", u"X", u"X", FieldColour::Attention,
         FieldColour::Confirmed, "<option>X</option>",
         "<option" + selYellow + selGreen + ">X</option>"},
        {"an empty item touches no adjacent tags", u"", u" ", FieldColour::Attention,
         FieldColour::Attention, "<tr><td>CW</td></tr>", "<tr><td>CW</td></tr>"},
        {"an item the page lacks changes nothing", u"QRP", u"RTTY", FieldColour::Attention,
         FieldColour::Confirmed, "<option>CW</option>", "<option>CW</option>"},
    };
    // A fresh snapshot per case, so only style, mode and their colours differ; an empty or blank
    // item marks nothing, not even the empty text between adjacent tags.
    for (const auto& c : cases) {
        EntrySnapshot e;
        e.style = c.style;
        e.mode = c.mode;
        e.styleColour = c.styleColour;
        e.modeColour = c.modeColour;
        auto r = rewriteMarkup(reportMarker + c.before, e);
        EXPECT_EQ(r.text(), reportMarker + c.after) << c.name;
    }
}

// On a database-search page only the call is filled: it is cut at its first slash and "*" is
// appended, so "/JA1ABC" gives "*" and a blank call gives no value. Frequency, comments and mode
// stay as loaded.
TEST(RewritePage, DatabaseSearchPageTakesWildcardCallOnly)
{
    const std::string form = "<input name=txt_CallSignTo><input name=txt_Freq>"
                             "<input name=txt_Comments><option>CW</option>"
                             + numberSearch;
    struct Case {
        const char* name;
        std::u16string call;
        std::string value; // empty: no value inserted
    } cases[] = {
        {"suffix cut, wildcard added", u"JA1ABC/1", "JA1ABC*"},
        {"no suffix gets the wildcard", u"JA1ABC", "JA1ABC*"},
        {"cut at the first slash", u"JA1ABC/P/1", "JA1ABC*"},
        {"slash alone becomes the wildcard", u"/", "*"},
        {"leading slash", u"/JA1ABC", "*"},
        {"trimmed before the test", u"  ", ""},
    };
    for (const auto& c : cases) {
        EntrySnapshot e;
        e.call = c.call;
        e.freq = u"7001";
        e.comments = u"hi";
        e.mode = u"CW";
        e.callColour = FieldColour::Confirmed;
        auto r = rewriteMarkup(dbMarker + form, e);
        // The expected call field, bare where the case gives no value, and green because
        // callColour is Confirmed.
        std::string call = c.value.empty() ? "<input name=txt_CallSignTo>"
                                           : "<input name=txt_CallSignTo value=" + c.value
                                                 + std::string(green) + ">";
        EXPECT_EQ(r.text(),
                  dbMarker + call
                      + "<input name=txt_Freq><input name=txt_Comments><option>CW</option>"
                      + numberSearchOff)
            << c.name;
        // Written back in every case, the blank call included; the button is disabled either way.
        EXPECT_TRUE(r.writeBack) << c.name;
    }
}

// With no text values set the page is still written back: the report marker keeps back disabled,
// the QRP and SSB options are selected in yellow and the button is disabled, while the text fields
// stay bare.
TEST(RewritePage, AllFieldsEmptyStillWritesBackWithButtonDisabled)
{
    const std::string page = reportMarker
                             + "<input name=txt_CallSignTo><input name=txt_Freq>"
                               "<select><option>QRP</option></select>"
                               "<select><option>SSB</option></select>"
                               "<input name=txt_QTHFrom><input name=txt_QTH>"
                               "<input name=txt_Comments>"
                               "<input type=password value=\"\" name=txt_Password>"
                             + numberSearch;
    EntrySnapshot e;
    e.style = u"QRP";
    e.mode = u"SSB";
    auto r = rewriteMarkup(page, e);
    EXPECT_TRUE(r.writeBack);
    EXPECT_FALSE(r.backEnabled);
    EXPECT_EQ(r.text(),
              reportMarker
                  + "<input name=txt_CallSignTo><input name=txt_Freq>"
                    "<select><option selected style=\"background:yellow\">QRP</option></select>"
                    "<select><option selected style=\"background:yellow\">SSB</option></select>"
                    "<input name=txt_QTHFrom><input name=txt_QTH>"
                    "<input name=txt_Comments>"
                    "<input type=password value=\"\" name=txt_Password>"
                  + numberSearchOff);
}
