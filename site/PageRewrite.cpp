#include "site/PageRewrite.h"

#include "site/PageMarkup.h"
#include "text/AnsiText.h"

#include <algorithm>
#include <iterator>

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

// The rewriting's replace-all passes, run on the page as loaded. Every pass sees the text
// that the passes before it left; an occurrence that would overlap what an earlier pass
// changed is skipped, as is one that is not markup where the pass needs it. What each pass
// inserts is kept once, however many fields take it.
class Rewriter {
public:
    enum class Anchor {
        AttributeName, // the search text begins among a start tag's attributes
        TagClose,      // the search text begins with a start tag's closing ">"
    };

    explicit Rewriter(std::string_view loaded)
        : loaded_(std::make_shared<const std::string>(loaded)), markup_(markupOf(loaded))
    {
    }

    // Replaces every accepted occurrence of `pattern` by `replacement`, left to right, the
    // scan going on behind each replaced occurrence. `keep` may refuse an occurrence by the
    // loaded text that follows it.
    template <typename Keep>
    void replaceAll(std::string_view pattern, std::string_view replacement, Anchor anchor,
                    Keep keep)
    {
        const std::string_view page = *loaded_;
        // The one change each hit makes, as short as the two texts allow.
        std::size_t front = 0;
        while (front < pattern.size() && front < replacement.size()) {
            const std::size_t len = text::charLength(pattern, front);
            if (text::charLength(replacement, front) != len
                || pattern.substr(front, len) != replacement.substr(front, len))
                break;
            front += len;
        }
        std::size_t back = 0;
        while (back < pattern.size() - front && back < replacement.size() - front
               && pattern[pattern.size() - 1 - back] == replacement[replacement.size() - 1 - back])
            ++back;
        const auto endsCharacter = [front](std::string_view t, std::size_t cut) {
            return cut == front || !text::isLeadByte(static_cast<unsigned char>(t[cut - 1]));
        };
        while (back > 0
               && !(endsCharacter(pattern, pattern.size() - back)
                    && endsCharacter(replacement, replacement.size() - back)))
            --back;
        if (pattern.size() == front + back && replacement.size() == front + back)
            return;
        const std::string_view inserted =
            keepPiece(replacement.substr(front, replacement.size() - front - back));

        std::vector<Change> added;
        for (std::size_t pos = 0;;) {
            const std::size_t hit = text::findNext(page, pattern, pos);
            if (hit == std::string_view::npos)
                break;
            const std::size_t end = hit + pattern.size();
            const Markup wanted =
                anchor == Anchor::TagClose ? Markup::TagClose : Markup::AttributeName;
            if (markup_[hit] != wanted || !keep(page.substr(end)) || touchesChange(hit, end)) {
                pos = hit + text::charLength(page, hit);
                continue;
            }
            added.push_back({hit + front, end - back, inserted});
            pos = end;
        }
        if (added.empty())
            return;
        // Kept in order of position, changes of earlier passes first where two begin alike.
        std::vector<Change> merged;
        merged.reserve(changes_.size() + added.size());
        std::merge(changes_.begin(), changes_.end(), added.begin(), added.end(),
                   std::back_inserter(merged),
                   [](const Change& a, const Change& b) { return a.from < b.from; });
        changes_ = std::move(merged);
    }

    void replaceAll(std::string_view pattern, std::string_view replacement, Anchor anchor)
    {
        replaceAll(pattern, replacement, anchor, [](std::string_view) { return true; });
    }

    // The changes as edits: those that touch become one.
    void finish(RewriteResult& result)
    {
        for (std::size_t i = 0; i < changes_.size();) {
            PageEdit edit{changes_[i].from, changes_[i].to, changes_[i].text};
            std::string joined;
            bool joins = false;
            for (++i; i < changes_.size() && changes_[i].from <= edit.to; ++i) {
                if (!joins)
                    joined = std::string(edit.text);
                joins = true;
                joined += changes_[i].text;
                edit.to = std::max(edit.to, changes_[i].to);
            }
            if (joins)
                edit.text = keepPiece(joined);
            result.edits.push_back(edit);
        }
        result.loaded = loaded_;
        result.pieces = std::move(pieces_);
    }

private:
    struct Change {
        std::size_t from, to;
        std::string_view text;
    };

    // Whether [from, to) overlaps an earlier change, or an earlier insertion lies inside it.
    bool touchesChange(std::size_t from, std::size_t to) const
    {
        auto it = std::lower_bound(changes_.begin(), changes_.end(), from,
                                   [](const Change& c, std::size_t pos) { return c.from < pos; });
        if (it != changes_.begin() && std::prev(it)->to > from)
            return true;
        for (; it != changes_.end() && it->from < to; ++it) {
            if (it->from > from || it->to > it->from)
                return true;
        }
        return false;
    }

    std::string_view keepPiece(std::string_view text)
    {
        pieces_.push_back(std::make_shared<const std::string>(text));
        return *pieces_.back();
    }

    std::shared_ptr<const std::string> loaded_;
    std::vector<Markup> markup_;
    std::vector<Change> changes_;
    std::vector<std::shared_ptr<const std::string>> pieces_;
};

using Anchor = Rewriter::Anchor;

// The name of the field for the reporter's own QTH, which begins with the QTH field's name.
constexpr std::string_view qthFromRest = "From";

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

std::string entryValue(std::u16string_view wide) { return text::toAnsi(text::trim(wide)); }

// Every character that could end or reshape an attribute value, or make a later edit's
// search text match inside an inserted value, becomes a character reference ("=": every
// search text holds one).
std::string escapeAttribute(std::string_view value)
{
    std::string out;
    out.reserve(value.size() + 16);
    for (std::size_t pos = 0; pos < value.size();) {
        std::size_t len = text::charLength(value, pos);
        if (len == 1) {
            switch (value[pos]) {
            case '&': {
                // Only an "&" that could begin a reference needs one; the others stay one
                // byte, which keeps a long value short and quick for the engine to parse.
                const char next = pos + 1 < value.size() ? value[pos + 1] : '\0';
                const bool alnum = (next >= '0' && next <= '9') || (next >= 'A' && next <= 'Z')
                                   || (next >= 'a' && next <= 'z') || next == '#';
                out += alnum ? "&amp;" : "&";
                break;
            }
            case '"': out += "&quot;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '=': out += "&#61;"; break;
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
            case '"':
            case '\'':
            case '=':
            case '<':
            case '>':
            case '`':
            case '&': return true;
            default: break;
            }
        }
        pos += len;
    }
    return false;
}

// An unquoted attribute value as the site expects it, or a quoted, escaped one when the
// value could not stand unquoted.
std::string unquotedAttribute(std::string_view value)
{
    if (!needsQuotes(value))
        return std::string(value);
    return "\"" + escapeAttribute(value) + "\"";
}

// The body of a value that the edit itself puts between double quotes.
std::string quotedAttributeBody(std::string_view value) { return escapeAttribute(value); }

// Call sign, frequency and QTH: an unquoted value and the highlight behind the field's name.
// `keep` may refuse an occurrence by the text behind it.
template <typename Keep>
void fillPlainField(Rewriter& page, std::string_view name, std::string_view value,
                    FieldColour colour, Keep keep)
{
    if (value.empty())
        return;
    std::string pattern = "name=" + std::string(name);
    std::string by =
        pattern + " value=" + unquotedAttribute(value) + " " + std::string(plainStyle(colour));
    page.replaceAll(pattern, by, Anchor::AttributeName, keep);
}

void fillPlainField(Rewriter& page, std::string_view name, std::string_view value,
                    FieldColour colour)
{
    fillPlainField(page, name, value, colour, [](std::string_view) { return true; });
}

// Style and mode: the option mark, then the highlight, each before every ">item<" of the
// page. An empty item has no option to mark; its pattern "><" would hit every pair of
// adjacent tags.
void selectOption(Rewriter& page, std::string_view item, FieldColour colour)
{
    if (item.empty())
        return;
    std::string p = text::join(text::join(">", item), "<");
    // Without angle brackets in the item, the second pass finds exactly the occurrences of the
    // first (nothing inserted holds a ">"), so one pass does both.
    if (item.find_first_of("<>") == std::string_view::npos) {
        page.replaceAll(p, " selected" + std::string(optionStyle(colour)) + p, Anchor::TagClose);
        return;
    }
    page.replaceAll(p, " selected" + p, Anchor::TagClose);
    page.replaceAll(p, std::string(optionStyle(colour)) + p, Anchor::TagClose);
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

std::string RewriteResult::text() const
{
    if (!loaded)
        return {};
    std::string out;
    std::size_t size = loaded->size();
    for (const PageEdit& e : edits)
        size += e.text.size() - (e.to - e.from);
    out.reserve(size);
    std::size_t pos = 0;
    for (const PageEdit& e : edits) {
        out.append(*loaded, pos, e.from - pos);
        out.append(e.text);
        pos = e.to;
    }
    out.append(*loaded, pos);
    return out;
}

RewriteResult rewritePage(std::string_view ansiPage, const EntrySnapshot& entry, bool fillPassword)
{
    const SiteTexts& t = siteTexts();
    RewriteResult result;
    result.kind = pageKindOf(ansiPage);
    result.backEnabled = text::find(ansiPage, t.report) == 0;
    const bool report = result.kind == PageKind::Report;
    if (!report && result.kind != PageKind::DatabaseSearch) {
        result.loaded = std::make_shared<const std::string>(ansiPage);
        return result;
    }
    result.writeBack = true;

    Rewriter page(ansiPage);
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

        // "txt_QTHFrom" (the reporter's own QTH) begins with the QTH field's name and keeps
        // its own value.
        fillPlainField(page, "txt_QTH", entryValue(entry.qth), entry.qthColour,
                       [](std::string_view behind) {
                           return behind.substr(0, qthFromRest.size()) != qthFromRest;
                       });

        // The comment and the password may hold anything: quoted and escaped.
        const std::string comments = entryValue(entry.comments);
        if (!comments.empty()) {
            page.replaceAll("name=txt_Comments",
                            "name=txt_Comments value=\"" + quotedAttributeBody(comments) + "\" "
                                + std::string(plainStyle(entry.commentsColour)),
                            Anchor::AttributeName);
        }
        const std::string password = fillPassword ? entryValue(entry.password) : std::string();
        if (!password.empty()) {
            page.replaceAll("value=\"\" name=txt_Password",
                            "value=\"" + quotedAttributeBody(password) + "\" name=txt_Password "
                                + std::string(plainStyle(entry.passwordColour)),
                            Anchor::AttributeName);
        }
    }
    // The site's number search button is disabled on both pages.
    page.replaceAll(t.numberSearch, t.numberSearchOff, Anchor::AttributeName);
    page.finish(result);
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
            const bool pair = len == 1 && unit + 1 < wide.size() && wide[unit] >= 0xD800
                              && wide[unit] <= 0xDBFF && wide[unit + 1] >= 0xDC00
                              && wide[unit + 1] <= 0xDFFF;
            byte += len;
            unit += pair ? 2 : 1;
        }
        out.push_back(unit);
    }
    return out;
}

} // namespace site
