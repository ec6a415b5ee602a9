#include "site/PageRewrite.h"

#include "text/AnsiText.h"

namespace site {

namespace {

using entry::FieldColour;

// The site's marker texts and search texts that hold Japanese, in code page 932.
struct SiteTexts {
    std::string onAirList = text::toAnsi(u"最新オンエアー情報");
    std::string searchResult = text::toAnsi(u"[検索結果]");
    std::string databaseSearch = text::toAnsi(u"データベース検索");
    std::string report = text::toAnsi(u"レポートの書き込み");
    std::string numberSearch = text::toAnsi(u"type=submit value=番号検索");
    std::string numberSearchOff = text::toAnsi(u"type=submit disabled value=番号検索");
};

const SiteTexts& siteTexts()
{
    static const SiteTexts texts;
    return texts;
}

constexpr std::string_view qthGuardOn = "txt_***From";
constexpr std::string_view qthGuardOff = "txt_QTHFrom";

std::string_view plainStyle(FieldColour c) // groups A to C
{
    return c == FieldColour::Confirmed ? "style=background:#3fff3f" : "style=background:yellow";
}

std::string_view optionStyle(FieldColour c) // group D
{
    return c == FieldColour::Confirmed ? " style=\"background:#3fff3f\""
                                       : " style=\"background:yellow\"";
}

std::string entryValue(std::u16string_view wide)
{
    return text::toAnsi(text::trim(wide));
}

// Every character that could end or reshape an attribute value, or make a later edit's
// search text match inside an inserted value, becomes a character reference. "=" matters
// because every later search text but the QTH guard holds one; "*" only where the value
// must survive the guard's own search text.
std::string escapeAttribute(std::string_view value, bool escapeStar)
{
    std::string out;
    out.reserve(value.size() + 16);
    for (std::size_t pos = 0; pos < value.size();) {
        std::size_t len = text::charLength(value, pos);
        if (len == 1) {
            switch (value[pos]) {
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '=': out += "&#61;"; break;
            case '*':
                out += escapeStar ? "&#42;" : "*";
                break;
            default: out += value[pos]; break;
            }
        } else {
            out.append(value.substr(pos, len));
        }
        pos += len;
    }
    return out;
}

bool needsQuotes(std::string_view value)
{
    for (std::size_t pos = 0; pos < value.size();) {
        std::size_t len = text::charLength(value, pos);
        if (len == 1) {
            unsigned char c = static_cast<unsigned char>(value[pos]);
            if (c <= 0x20 || c == 0x7F)
                return true;
            switch (c) {
            case '"': case '\'': case '=': case '<': case '>': case '`': case '&':
                return true;
            default:
                break;
            }
        }
        pos += len;
    }
    // The QTH guard would turn this text into the guarded name on its way back.
    return text::find(value, qthGuardOn) > 0;
}

// An unquoted attribute value as the site expects it, or a quoted, escaped one when the
// value could not stand unquoted.
std::string unquotedAttribute(std::string_view value)
{
    if (!needsQuotes(value))
        return std::string(value);
    return "\"" + escapeAttribute(value, true) + "\"";
}

// The body of a value that the edit itself puts between double quotes.
std::string quotedAttributeBody(std::string_view value)
{
    return escapeAttribute(value, false);
}

// E1, E2, E6: an unquoted value behind the field's name.
std::string fillPlainField(std::string_view page, std::string_view name, std::string_view value,
                           FieldColour colour)
{
    if (value.empty())
        return std::string(page);
    std::string pattern = "name=" + std::string(name);
    std::string by = pattern + " value=" + unquotedAttribute(value) + " " +
                     std::string(plainStyle(colour));
    return text::replaceAll(page, pattern, by);
}

// E3, E4: the option mark, then the highlight, each before every ">item<" of the page. An
// empty item has no option to mark; its pattern "><" would hit every pair of adjacent tags.
std::string selectOption(std::string_view page, std::string_view item, FieldColour colour)
{
    if (item.empty())
        return std::string(page);
    std::string p = text::join(text::join(">", item), "<");
    std::string marked = text::replaceAll(page, p, " selected" + p);
    return text::replaceAll(marked, p, std::string(optionStyle(colour)) + p);
}

std::string databaseSearchCall(std::string_view call)
{
    std::string v(call);
    std::size_t slash = text::find(v, "/");
    if (slash > 0)
        v = text::copy(v, 1, static_cast<long long>(slash) - 1);
    return text::join(v, "*");
}

} // namespace

PageKind pageKindOf(std::string_view ansiPage)
{
    const SiteTexts& t = siteTexts();
    if (text::find(ansiPage, t.onAirList) > 0)
        return PageKind::OnAirList;
    if (text::find(ansiPage, t.searchResult) > 0)
        return PageKind::SearchResult;
    if (text::find(ansiPage, t.databaseSearch) > 0)
        return PageKind::DatabaseSearch;
    if (text::find(ansiPage, t.report) > 0)
        return PageKind::Report;
    return PageKind::Other;
}

RewriteResult rewritePage(std::string_view ansiPage, const EntrySnapshot& entry)
{
    const SiteTexts& t = siteTexts();
    RewriteResult result{pageKindOf(ansiPage), text::find(ansiPage, t.report) == 0,
                         std::string(ansiPage), false};
    const bool report = result.kind == PageKind::Report;
    if (!report && result.kind != PageKind::DatabaseSearch)
        return result;
    result.writeBack = true;

    std::string& page = result.text;
    const std::string call = entryValue(entry.call);

    // E1: on the database search page the call goes in without its suffix, as a wildcard.
    if (!call.empty()) {
        page = fillPlainField(page, "txt_CallSignTo", report ? call : databaseSearchCall(call),
                              entry.callColour);
    }
    if (report) {
        page = fillPlainField(page, "txt_Freq", entryValue(entry.freq), entry.freqColour); // E2
        page = selectOption(page, entryValue(entry.style), entry.styleColour);              // E3
        page = selectOption(page, entryValue(entry.mode), entry.modeColour);                // E4

        // E5 to E7: "txt_QTHFrom" begins with the QTH field's name; hide it from E6.
        page = text::replaceAll(page, qthGuardOff, qthGuardOn);
        page = fillPlainField(page, "txt_QTH", entryValue(entry.qth), entry.qthColour);
        page = text::replaceAll(page, qthGuardOn, qthGuardOff);

        const std::string comments = entryValue(entry.comments); // E8
        if (!comments.empty()) {
            page = text::replaceAll(page, "name=txt_Comments",
                                    "name=txt_Comments value=\"" + quotedAttributeBody(comments) +
                                        "\" " + std::string(plainStyle(entry.commentsColour)));
        }
        const std::string password = entryValue(entry.password); // E9
        if (!password.empty()) {
            page = text::replaceAll(page, "value=\"\" name=txt_Password",
                                    "value=\"" + quotedAttributeBody(password) +
                                        "\" name=txt_Password " +
                                        std::string(plainStyle(entry.passwordColour)));
        }
    }
    page = text::replaceAll(page, t.numberSearch, t.numberSearchOff); // E10
    return result;
}

} // namespace site
