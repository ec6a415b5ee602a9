#include "site/PageRewrite.h"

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

// The start tags of the page that fit its text: each runs from a "<" to a ">" behind the
// tags before it, its attributes lie in order between them, and a valued attribute has its
// "=" where its name ends. Tags that do not fit are left out, so no edit can go there.
class FittingTags {
public:
    FittingTags(std::string_view page, const PageTags& given)
    {
        std::size_t behind = 0; // the end of the last tag kept
        for (const StartTag& t : given.tags) {
            if (t.from < behind || t.to > page.size() || t.to < t.from + 2 || page[t.from] != '<'
                || page[t.to - 1] != '>' || t.firstAttribute > given.attributes.size()
                || t.attributeCount > given.attributes.size() - t.firstAttribute)
                continue;
            std::size_t pos = t.from + 3; // "<", a name of one character at least, a space
            bool fits = true;
            for (std::size_t i = 0; i < t.attributeCount && fits; ++i) {
                const TagAttribute& a = given.attributes[t.firstAttribute + i];
                fits = a.nameFrom >= pos && a.nameFrom < a.nameTo && a.nameTo <= a.valueTo
                       && a.valueTo < t.to && (a.valueTo == a.nameTo || page[a.nameTo] == '=');
                pos = a.valueTo;
            }
            if (!fits)
                continue;
            tags_.push_back({t.from, t.to, attributes_.size(), t.attributeCount});
            attributes_.insert(
                attributes_.end(),
                given.attributes.begin() + static_cast<std::ptrdiff_t>(t.firstAttribute),
                given.attributes.begin()
                    + static_cast<std::ptrdiff_t>(t.firstAttribute + t.attributeCount));
            behind = t.to;
        }
    }

    // The tag whose text holds byte `pos`, or null.
    const StartTag* holding(std::size_t pos) const
    {
        auto it = std::upper_bound(tags_.begin(), tags_.end(), pos,
                                   [](std::size_t p, const StartTag& t) { return p < t.from; });
        if (it == tags_.begin() || std::prev(it)->to <= pos)
            return nullptr;
        return &*std::prev(it);
    }

    // Whether `pattern`, found at `hit`, is attributes of a tag: it begins in an attribute's
    // name, its first "=" stands where that name ends, and it ends where a value ends. So each
    // value it names is the whole value: "name=txt_QTH" is not found in "name=txt_QTHFrom".
    bool attributesAt(std::size_t hit, std::string_view pattern) const
    {
        const std::size_t equals = pattern.find('=');
        const StartTag* tag = holding(hit);
        if (equals == std::string_view::npos || !tag)
            return false;
        const std::size_t end = hit + pattern.size();
        const auto first = attributes_.begin() + static_cast<std::ptrdiff_t>(tag->firstAttribute);
        const auto last = first + static_cast<std::ptrdiff_t>(tag->attributeCount);
        auto a = std::find_if(first, last, [hit](const TagAttribute& x) {
            return x.nameFrom <= hit && hit < x.nameTo;
        });
        if (a == last || a->nameTo != hit + equals)
            return false;
        for (; a != last && a->nameFrom < end; ++a) {
            if (a->valueTo == end && a->valueTo > a->nameTo)
                return true;
        }
        return false;
    }

    // Whether `pos` is the closing ">" of a tag.
    bool closeAt(std::size_t pos) const
    {
        const StartTag* tag = holding(pos);
        return tag && tag->to - 1 == pos;
    }

private:
    std::vector<StartTag> tags_;
    std::vector<TagAttribute> attributes_;
};

// The rewriting's replace-all passes, run on the page as loaded. Every pass sees the text
// that the passes before it left; an occurrence that would overlap what an earlier pass
// changed is skipped, as is one that is not where the engine parsed the markup the pass
// needs. What each pass inserts is kept once, however many fields take it.
class Rewriter {
public:
    enum class Anchor {
        Attributes, // the search text is whole attributes of a start tag
        TagClose,   // the search text begins with a start tag's closing ">"
    };

    Rewriter(std::string_view loaded, const PageTags& tags)
        : loaded_(std::make_shared<const std::string>(loaded)), tags_(*loaded_, tags)
    {
    }

    // Replaces every accepted occurrence of `pattern` by `replacement`, left to right, the
    // scan going on behind each replaced occurrence.
    void replaceAll(std::string_view pattern, std::string_view replacement, Anchor anchor)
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
            const bool markup =
                anchor == Anchor::TagClose ? tags_.closeAt(hit) : tags_.attributesAt(hit, pattern);
            if (!markup || touchesChange(hit, end)) {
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
    FittingTags tags_;
    std::vector<Change> changes_;
    std::vector<std::shared_ptr<const std::string>> pieces_;
};

using Anchor = Rewriter::Anchor;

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
void fillPlainField(Rewriter& page, std::string_view name, std::string_view value,
                    FieldColour colour)
{
    if (value.empty())
        return;
    std::string pattern = "name=" + std::string(name);
    std::string by =
        pattern + " value=" + unquotedAttribute(value) + " " + std::string(plainStyle(colour));
    page.replaceAll(pattern, by, Anchor::Attributes);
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

RewriteResult rewritePage(std::string_view ansiPage, const PageTags& tags,
                          const EntrySnapshot& entry, bool fillPassword)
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

    Rewriter page(ansiPage, tags);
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
        // its own value: the name searched must be the whole value.
        fillPlainField(page, "txt_QTH", entryValue(entry.qth), entry.qthColour);

        // The comment and the password may hold anything: quoted and escaped.
        const std::string comments = entryValue(entry.comments);
        if (!comments.empty()) {
            page.replaceAll("name=txt_Comments",
                            "name=txt_Comments value=\"" + quotedAttributeBody(comments) + "\" "
                                + std::string(plainStyle(entry.commentsColour)),
                            Anchor::Attributes);
        }
        const std::string password = fillPassword ? entryValue(entry.password) : std::string();
        if (!password.empty()) {
            page.replaceAll("value=\"\" name=txt_Password",
                            "value=\"" + quotedAttributeBody(password) + "\" name=txt_Password "
                                + std::string(plainStyle(entry.passwordColour)),
                            Anchor::Attributes);
        }
    }
    // The site's number search button is disabled on both pages.
    page.replaceAll(t.numberSearch, t.numberSearchOff, Anchor::Attributes);
    page.finish(result);
    return result;
}

namespace {

// Walks a UTF-16 text and its code page 932 form side by side, one character at a time: a
// character of the code page is one unit, or a surrogate pair that became one "?".
class SideBySide {
public:
    SideBySide(std::u16string_view wide, std::string_view ansi) : wide_(wide), ansi_(ansi) {}

    std::size_t unit() const { return unit_; }
    std::size_t byte() const { return byte_; }

    void toByte(std::size_t wanted)
    {
        while (byte_ < wanted && byte_ < ansi_.size())
            step();
    }
    void toUnit(std::size_t wanted)
    {
        while (unit_ < wanted && byte_ < ansi_.size())
            step();
    }

private:
    void step()
    {
        // Most of a page is ASCII, one byte for one unit.
        if (unit_ < wide_.size() && wide_[unit_] < 0x80) {
            ++byte_;
            ++unit_;
            return;
        }
        const std::size_t len = text::charLength(ansi_, byte_);
        const bool pair = len == 1 && unit_ + 1 < wide_.size()
                          && text::isHighSurrogate(wide_[unit_])
                          && text::isLowSurrogate(wide_[unit_ + 1]);
        byte_ += len;
        unit_ += pair ? 2 : 1;
    }

    std::u16string_view wide_;
    std::string_view ansi_;
    std::size_t unit_ = 0, byte_ = 0;
};

} // namespace

std::vector<std::size_t> wideOffsets(std::u16string_view wide, std::string_view ansi,
                                     const std::vector<std::size_t>& bytePositions)
{
    std::vector<std::size_t> out;
    out.reserve(bytePositions.size());
    SideBySide walk(wide, ansi);
    for (std::size_t wanted : bytePositions) {
        walk.toByte(wanted);
        out.push_back(walk.unit());
    }
    return out;
}

PageTags decodePageTags(std::u16string_view list)
{
    constexpr std::size_t kLargest = std::size_t(1) << 31;
    PageTags out;
    std::size_t at = 0;
    // The next number of the list; false at its end or at anything that is not one.
    const auto next = [&](std::size_t& n) {
        if (at >= list.size())
            return false;
        if (at > 0 && list[at++] != u',')
            return false;
        const std::size_t start = at;
        n = 0;
        for (; at < list.size() && list[at] >= u'0' && list[at] <= u'9'; ++at) {
            if (n > kLargest / 10)
                return false;
            n = n * 10 + static_cast<std::size_t>(list[at] - u'0');
        }
        return at > start;
    };
    std::size_t pos = 0;
    // The position `distance` behind the last one; no text is as long as the largest.
    const auto behind = [&](std::size_t& p) {
        std::size_t distance = 0;
        if (!next(distance) || distance > kLargest - pos)
            return false;
        p = pos += distance;
        return true;
    };
    for (;;) {
        StartTag tag{0, 0, out.attributes.size(), 0};
        std::size_t count = 0;
        if (!behind(tag.from) || !next(count) || count > list.size())
            break;
        bool whole = true;
        for (std::size_t i = 0; i < count && whole; ++i) {
            TagAttribute a{};
            whole = behind(a.nameFrom) && behind(a.nameTo) && behind(a.valueTo);
            if (whole)
                out.attributes.push_back(a);
        }
        if (!whole || !behind(tag.to)) {
            out.attributes.resize(tag.firstAttribute);
            break;
        }
        tag.attributeCount = count;
        out.tags.push_back(tag);
    }
    return out;
}

PageTags ansiPageTags(const PageTags& tags, std::u16string_view wide, std::string_view ansi)
{
    PageTags out;
    SideBySide walk(wide, ansi);
    // Each position of a tag at or behind the one before, as the walk goes only forward.
    const auto moved = [&walk](std::size_t unit, std::size_t& byte) {
        if (unit < walk.unit())
            return false;
        walk.toUnit(unit);
        byte = walk.byte();
        return walk.unit() == unit;
    };
    for (const StartTag& t : tags.tags) {
        if (t.firstAttribute > tags.attributes.size()
            || t.attributeCount > tags.attributes.size() - t.firstAttribute)
            continue;
        StartTag tag{0, 0, out.attributes.size(), t.attributeCount};
        bool fits = moved(t.from, tag.from);
        for (std::size_t i = 0; i < t.attributeCount && fits; ++i) {
            const TagAttribute& a = tags.attributes[t.firstAttribute + i];
            TagAttribute b{};
            fits = moved(a.nameFrom, b.nameFrom) && moved(a.nameTo, b.nameTo)
                   && moved(a.valueTo, b.valueTo);
            out.attributes.push_back(b);
        }
        if (fits && moved(t.to, tag.to)) {
            out.tags.push_back(tag);
        } else {
            out.attributes.resize(tag.firstAttribute);
        }
    }
    return out;
}

std::u16string rewrittenWide(std::u16string_view loaded, std::string_view loadedAnsi,
                             const RewriteResult& result)
{
    std::vector<std::size_t> bytes;
    bytes.reserve(result.edits.size() * 2);
    for (const PageEdit& e : result.edits) {
        bytes.push_back(e.from);
        bytes.push_back(e.to);
    }
    const std::vector<std::size_t> units = wideOffsets(loaded, loadedAnsi, bytes);
    std::u16string out;
    out.reserve(loaded.size() + loaded.size() / 8);
    std::size_t pos = 0;
    for (std::size_t i = 0; i < result.edits.size(); ++i) {
        const std::size_t from = std::max(pos, units[2 * i]);
        out.append(loaded.substr(pos, from - pos));
        out.append(text::fromAnsi(result.edits[i].text));
        pos = std::max(from, units[2 * i + 1]);
    }
    if (pos < loaded.size())
        out.append(loaded.substr(pos));
    return out;
}

} // namespace site
