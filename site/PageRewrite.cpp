#include "site/PageRewrite.h"

#include "text/AnsiText.h"

#include <algorithm>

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

// The page text under rewriting, with the spans where it differs from the text as loaded, so
// that the rewriting can tell the page exactly what changed.
class TrackedPage {
public:
    explicit TrackedPage(std::string_view loaded) : loaded_(loaded), text_(loaded) {}

    std::string takeText() { return std::move(text_); }

    // text::replaceAll on the current text.
    void replaceAll(std::string_view pattern, std::string_view replacement)
    {
        text::replaceAll(text_, pattern, replacement, hits_);
        if (!hits_.empty())
            mergeHits(pattern.size(), replacement.size());
    }

    std::vector<PageEdit> edits() const
    {
        std::vector<PageEdit> edits;
        for (const Span& span : spans_) {
            std::string_view before = std::string_view(loaded_).substr(span.loadedFrom, span.loadedTo - span.loadedFrom);
            std::string_view after = std::string_view(text_).substr(span.from, span.to - span.from);
            // Equal characters at the front go, then equal bytes at the back as long as the cut
            // stays on a character boundary in both (a byte outside the lead range ends one).
            std::size_t front = 0;
            while (front < before.size() && front < after.size()) {
                const std::size_t len = text::charLength(before, front);
                if (text::charLength(after, front) != len || before.substr(front, len) != after.substr(front, len))
                    break;
                front += len;
            }
            std::size_t back = 0;
            while (back < before.size() - front && back < after.size() - front &&
                   before[before.size() - 1 - back] == after[after.size() - 1 - back])
                ++back;
            const auto endsCharacter = [front](std::string_view t, std::size_t cut) {
                return cut == front || !text::isLeadByte(static_cast<unsigned char>(t[cut - 1]));
            };
            while (back > 0 && !(endsCharacter(before, before.size() - back) &&
                                 endsCharacter(after, after.size() - back)))
                --back;
            if (before.size() - front - back == 0 && after.size() - front - back == 0)
                continue;
            edits.push_back({span.loadedFrom + front, span.loadedTo - back,
                             std::string(after.substr(front, after.size() - front - back))});
        }
        return edits;
    }

private:
    // [from, to) of the current text stands where [loadedFrom, loadedTo) of the loaded text
    // stood; outside the spans the two texts are equal.
    struct Span {
        std::size_t from, to, loadedFrom, loadedTo;
    };

    // Folds the hits of the last replacement into the spans: overlapping or touching spans and
    // hits become one span, in the coordinates of the new text.
    void mergeHits(std::size_t patternSize, std::size_t replacementSize)
    {
        const auto grow = static_cast<long long>(replacementSize) - static_cast<long long>(patternSize);
        std::vector<Span> merged;
        merged.reserve(spans_.size() + hits_.size());
        long long spanDelta = 0; // what the spans passed so far added to the text's length
        long long hitDelta = 0;  // and what the hits passed so far added
        std::size_t i = 0, j = 0;
        const auto nextStart = [&]() -> std::size_t {
            const std::size_t a = i < spans_.size() ? spans_[i].from : std::string::npos;
            const std::size_t b = j < hits_.size() ? hits_[j] : std::string::npos;
            return std::min(a, b);
        };
        while (i < spans_.size() || j < hits_.size()) {
            const std::size_t from = nextStart();
            std::size_t to = from;
            long long spanIn = 0, hitIn = 0;
            while ((i < spans_.size() || j < hits_.size()) && nextStart() <= to) {
                if (i < spans_.size() && spans_[i].from == nextStart()) {
                    const Span& s = spans_[i++];
                    to = std::max(to, s.to);
                    spanIn += static_cast<long long>(s.to - s.from) - static_cast<long long>(s.loadedTo - s.loadedFrom);
                } else {
                    to = std::max(to, hits_[j++] + patternSize);
                    hitIn += grow;
                }
            }
            const auto at = [](std::size_t pos, long long delta) {
                return static_cast<std::size_t>(static_cast<long long>(pos) + delta);
            };
            merged.push_back({at(from, hitDelta), at(to, hitDelta + hitIn), at(from, -spanDelta),
                              at(to, -(spanDelta + spanIn))});
            spanDelta += spanIn;
            hitDelta += hitIn;
        }
        spans_ = std::move(merged);
    }

    std::string_view loaded_;
    std::string text_;
    std::vector<Span> spans_;
    std::vector<std::size_t> hits_;
};

constexpr std::string_view qthGuardOn = "txt_***From";
constexpr std::string_view qthGuardOff = "txt_QTHFrom";

// The highlight of a filled input field.
std::string_view plainStyle(FieldColour c)
{
    return c == FieldColour::Confirmed ? "style=background:#3fff3f" : "style=background:yellow";
}

// The highlight of a chosen option.
std::string_view optionStyle(FieldColour c)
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

// Call sign, frequency and QTH: an unquoted value and the highlight behind the field's name.
void fillPlainField(TrackedPage& page, std::string_view name, std::string_view value, FieldColour colour)
{
    if (value.empty())
        return;
    std::string pattern = "name=" + std::string(name);
    std::string by = pattern + " value=" + unquotedAttribute(value) + " " +
                     std::string(plainStyle(colour));
    page.replaceAll(pattern, by);
}

// Style and mode: the option mark, then the highlight, each before every ">item<" of the
// page. An empty item has no option to mark; its pattern "><" would hit every pair of
// adjacent tags.
void selectOption(TrackedPage& page, std::string_view item, FieldColour colour)
{
    if (item.empty())
        return;
    std::string p = text::join(text::join(">", item), "<");
    // Without angle brackets in the item, the second pass finds exactly the occurrences of the
    // first (nothing inserted holds a ">"), so one pass does both.
    if (item.find_first_of("<>") == std::string_view::npos) {
        page.replaceAll(p, " selected" + std::string(optionStyle(colour)) + p);
        return;
    }
    page.replaceAll(p, " selected" + p);
    page.replaceAll(p, std::string(optionStyle(colour)) + p);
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
    RewriteResult result{pageKindOf(ansiPage), text::find(ansiPage, t.report) == 0, {}, false, {}};
    const bool report = result.kind == PageKind::Report;
    if (!report && result.kind != PageKind::DatabaseSearch) {
        result.text = std::string(ansiPage);
        return result;
    }
    result.writeBack = true;

    TrackedPage page(ansiPage);
    const std::string call = entryValue(entry.call);

    // On the database search page the call goes in without its suffix, as a wildcard.
    if (!call.empty()) {
        fillPlainField(page, "txt_CallSignTo", report ? call : databaseSearchCall(call),
                       entry.callColour);
    }
    if (report) {
        fillPlainField(page, "txt_Freq", entryValue(entry.freq), entry.freqColour);
        selectOption(page, entryValue(entry.style), entry.styleColour);
        selectOption(page, entryValue(entry.mode), entry.modeColour);

        // "txt_QTHFrom" (the reporter's own QTH) begins with the QTH field's name: renamed
        // while the QTH is filled in, so that it keeps its own value.
        page.replaceAll(qthGuardOff, qthGuardOn);
        fillPlainField(page, "txt_QTH", entryValue(entry.qth), entry.qthColour);
        page.replaceAll(qthGuardOn, qthGuardOff);

        // The comment and the password may hold anything: quoted and escaped.
        const std::string comments = entryValue(entry.comments);
        if (!comments.empty()) {
            page.replaceAll("name=txt_Comments",
                            "name=txt_Comments value=\"" + quotedAttributeBody(comments) + "\" " +
                                std::string(plainStyle(entry.commentsColour)));
        }
        const std::string password = entryValue(entry.password);
        if (!password.empty()) {
            page.replaceAll("value=\"\" name=txt_Password",
                            "value=\"" + quotedAttributeBody(password) + "\" name=txt_Password " +
                                std::string(plainStyle(entry.passwordColour)));
        }
    }
    // The site's number search button is disabled on both pages.
    page.replaceAll(t.numberSearch, t.numberSearchOff);
    result.edits = page.edits();
    result.text = page.takeText();
    return result;
}

std::vector<std::size_t> wideOffsets(std::u16string_view wide, std::string_view ansi,
                                     const std::vector<std::size_t>& bytePositions)
{
    std::vector<std::size_t> out;
    out.reserve(bytePositions.size());
    std::size_t unit = 0, byte = 0;
    for (std::size_t wanted : bytePositions) {
        while (byte < wanted && byte < ansi.size()) {
            const std::size_t len = text::charLength(ansi, byte);
            // One byte stands for one unit, or for a surrogate pair that became "?".
            const bool pair = len == 1 && unit + 1 < wide.size() && wide[unit] >= 0xD800 &&
                              wide[unit] <= 0xDBFF && wide[unit + 1] >= 0xDC00 && wide[unit + 1] <= 0xDFFF;
            byte += len;
            unit += pair ? 2 : 1;
        }
        out.push_back(unit);
    }
    return out;
}

} // namespace site
