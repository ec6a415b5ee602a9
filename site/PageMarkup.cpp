/*
 * Classifies every byte of a double-byte page text as the HTML tokenizer would see it: text, tag
 * name, attribute name, value, the space and signs between them, a tag's closing '>', end tag,
 * comment or raw text. markupOf runs one Scanner over the text, and tagsOfMarkup walks that
 * classification to list each start tag closed by '>', with the byte ranges of its attributes.
 * Scanner keeps one cursor, i_, which each handler leaves just past what it classified. It also
 * keeps one output vector the size of the text.
 */
#include "site/PageMarkup.h"

#include "text/AnsiText.h"

#include <algorithm>
#include <string>

namespace site {

namespace {

// The tokenizer's white space is tab, LF, FF, CR and space; a vertical tab is not among them.
bool isSpace(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Attribute names also stop at '=', but the attribute states test for it separately.
bool endsName(char c) { return isSpace(c) || c == '/' || c == '>'; }

// The tokenizer's walk over one page. None of the bytes that steer it ("<", ">", "/", "=",
// quotes, "-", "!", white space) can be the second byte of a double-byte character, so it
// may look at single bytes, stepping over whole characters.
class Scanner {
public:
    // Every byte starts as Text; only what a handler marks changes.
    explicit Scanner(std::string_view s) : s_(s), out_(s.size(), Markup::Text) {}

    std::vector<Markup> run()
    {
        // Outside markup each character is stepped over whole, so '<' is only looked for at a
        // character start.
        while (i_ < s_.size()) {
            if (s_[i_] == '<')
                tagOpen();
            else
                i_ += text::charLength(s_, i_);
        }
        return std::move(out_);
    }

private:
    // Clamps `to` to the text's end, so a handler may pass an end past the last byte.
    void mark(std::size_t from, std::size_t to, Markup m)
    {
        std::fill(out_.begin() + static_cast<std::ptrdiff_t>(from),
                  out_.begin() + static_cast<std::ptrdiff_t>(std::min(to, s_.size())), m);
    }
    // Marks the byte at `p` and steps over it.
    void markOne(std::size_t& p, Markup m)
    {
        out_[p] = m;
        ++p;
    }
    // Past the end this gives '\0', which no handler's test matches, so lookahead needs no bounds
    // check of its own.
    char at(std::size_t p) const { return p < s_.size() ? s_[p] : '\0'; }

    // The letters from `p` on, lower case, and where they end.
    std::string lettersFrom(std::size_t p, std::size_t& end) const
    {
        std::string name;
        while (p < s_.size() && isAlpha(s_[p]))
            name += text::asciiLower(s_[p++]);
        end = p;
        return name;
    }

    void tagOpen()
    {
        // Chooses by the byte after '<'. "<!--" starts a comment; any other "<!", a "<?", or a
        // "</" not followed by a letter or '>' starts a bogus comment. "</" followed by a letter
        // is an end tag and '<' followed by a letter a start tag. Anything else leaves the '<' as
        // text.
        const std::size_t start = i_;
        const char c = at(start + 1);
        if (c == '!') {
            if (s_.substr(start + 2, 2) == "--")
                comment(start);
            else
                bogusComment(start);
        } else if (c == '/') {
            if (isAlpha(at(start + 2))) {
                tag(start, true);
            } else if (at(start + 2) == '>') {
                mark(start, start + 3, Markup::Comment); // "</>" is dropped
                i_ = start + 3;
            } else if (start + 2 >= s_.size()) {
                i_ = s_.size();
            } else {
                bogusComment(start);
            }
        } else if (isAlpha(c)) {
            tag(start, false);
        } else if (c == '?') {
            bogusComment(start);
        } else {
            i_ = start + 1; // a "<" of text
        }
    }

    // The comment runs to the first '>' after the two opening bytes, or to the end of the text
    // when there is none; "<?xml ...>" is marked Comment as a whole.
    void bogusComment(std::size_t start)
    {
        const std::size_t close = s_.find('>', start + 2);
        const std::size_t end = close == std::string_view::npos ? s_.size() : close + 1;
        mark(start, end, Markup::Comment);
        i_ = end;
    }

    // Follows the tokenizer's comment states from just after "<!--". "<!-->" and "<!--->" end at
    // once. A body ends at "-->" or "--!>", with any number of extra dashes allowed before the
    // '>'. An unclosed comment runs to the end of the text.
    void comment(std::size_t start)
    {
        enum { Start, StartDash, Body, EndDash, End, EndBang } st = Start;
        std::size_t p = start + 4;
        while (p < s_.size()) {
            const char c = s_[p];
            switch (st) {
            case Start:
            case StartDash:
                if (c == '>') {
                    ++p;
                    goto done;
                }
                if (c == '-') {
                    st = st == Start ? StartDash : End;
                    ++p;
                } else {
                    st = Body; // reconsumed there
                }
                break;
            case Body:
                if (c == '-')
                    st = EndDash;
                // Only the body steps whole characters; the other states consume a single '-', '!'
                // or '>' byte.
                p += text::charLength(s_, p);
                break;
            case EndDash:
                if (c == '-') {
                    st = End;
                    ++p;
                } else {
                    st = Body;
                }
                break;
            case End:
                if (c == '>') {
                    ++p;
                    goto done;
                }
                if (c == '!') {
                    st = EndBang;
                    ++p;
                } else if (c == '-') {
                    ++p;
                } else {
                    // After "--x" the comment goes on: the byte is read again in Body without
                    // advancing.
                    st = Body;
                }
                break;
            case EndBang:
                if (c == '>') {
                    ++p;
                    goto done;
                }
                if (c == '-') {
                    st = EndDash;
                    ++p;
                } else {
                    st = Body;
                }
                break;
            }
        }
    // Reached by goto on a closing '>' or by running off the end; either way, everything from "<!"
    // up to p is Comment.
    done:
        mark(start, p, Markup::Comment);
        i_ = p;
    }

    // A start or end tag from its "<". A tag cut off by the end of the text is dropped by
    // the parser: it counts as a comment, never as markup.
    void tag(std::size_t start, bool endTag)
    {
        // The name is lowered in ASCII only, so "<SCRIPT" and "<script" give the same name for the
        // content checks below.
        std::size_t p = start + (endTag ? 2 : 1);
        std::string name;
        while (p < s_.size() && !endsName(s_[p])) {
            name += text::asciiLower(s_[p]);
            p += text::charLength(s_, p);
        }
        // The '<', the '/' and the name are all TagName for now; an end tag is re-marked as a
        // whole once it closes.
        mark(start, p, Markup::TagName);
        enum {
            BeforeName,
            Name,
            AfterName,
            BeforeValue,
            DoubleQuoted,
            SingleQuoted,
            Unquoted,
            AfterQuoted,
            SelfClosing
        } st = BeforeName;
        // Set only on the '>' that ends the tag, with p still on that '>'.
        bool closed = false;
        while (p < s_.size() && !closed) {
            const char c = s_[p];
            const std::size_t len = text::charLength(s_, p);
            switch (st) {
            case BeforeName:
                if (isSpace(c)) {
                    markOne(p, Markup::TagSpace);
                } else if (c == '/' || c == '>') {
                    st = AfterName;
                } else {
                    mark(p, p + len, Markup::AttributeName); // "=" may begin a name here
                    p += len;
                    st = Name;
                }
                break;
            case Name:
                if (endsName(c)) {
                    st = AfterName;
                } else if (c == '=') {
                    // The '=' is marked TagSpace, belonging to neither name nor value;
                    // tagsOfMarkup finds a value by this '=' right after the name.
                    markOne(p, Markup::TagSpace);
                    st = BeforeValue;
                } else {
                    mark(p, p + len, Markup::AttributeName);
                    p += len;
                }
                break;
            case AfterName:
                if (isSpace(c)) {
                    markOne(p, Markup::TagSpace);
                } else if (c == '/') {
                    markOne(p, Markup::TagSpace);
                    st = SelfClosing;
                } else if (c == '=') {
                    markOne(p, Markup::TagSpace);
                    st = BeforeValue;
                } else if (c == '>') {
                    closed = true;
                } else {
                    // Any other byte starts a new attribute name. p is not advanced, so Name marks
                    // it.
                    st = Name;
                }
                break;
            case BeforeValue:
                if (isSpace(c)) {
                    markOne(p, Markup::TagSpace);
                } else if (c == '"' || c == '\'') {
                    // Both quotes belong to the Value run: value="a b" marks the five bytes "a b",
                    // quotes included, as Value.
                    markOne(p, Markup::Value);
                    st = c == '"' ? DoubleQuoted : SingleQuoted;
                } else if (c == '>') {
                    // A '>' right after '=' ends the tag with no Value byte at all.
                    closed = true;
                } else {
                    st = Unquoted;
                }
                break;
            case DoubleQuoted:
            case SingleQuoted:
                mark(p, p + len, Markup::Value);
                p += len;
                // The closing quote is marked before it is tested, so it ends the value's run.
                if (c == (st == DoubleQuoted ? '"' : '\''))
                    st = AfterQuoted;
                break;
            case Unquoted:
                if (isSpace(c)) {
                    markOne(p, Markup::TagSpace);
                    st = BeforeName;
                } else if (c == '>') {
                    closed = true;
                } else {
                    mark(p, p + len, Markup::Value);
                    p += len;
                }
                break;
            case AfterQuoted:
                if (isSpace(c)) {
                    markOne(p, Markup::TagSpace);
                    st = BeforeName;
                } else if (c == '/') {
                    markOne(p, Markup::TagSpace);
                    st = SelfClosing;
                } else if (c == '>') {
                    closed = true;
                } else {
                    // Without white space, as in a="x"b, the next name starts right after the
                    // quote; BeforeName reads that byte again.
                    st = BeforeName;
                }
                break;
            // A '/' not followed by '>' stays TagSpace, and the next byte is read again as the
            // start of an attribute.
            case SelfClosing:
                if (c == '>')
                    closed = true;
                else
                    st = BeforeName;
                break;
            }
        }
        // The cut-off tag reaches the end of the text, so the scan ends here as well.
        if (!closed) {
            mark(start, s_.size(), Markup::Comment);
            i_ = s_.size();
            return;
        }
        mark(p, p + 1, Markup::TagClose);
        ++p;
        if (endTag) {
            // An end tag is EndTag from '<' through '>', replacing its other marks. tagsOfMarkup
            // therefore never takes it for a start tag, and its attributes are never listed.
            mark(start, p, Markup::EndTag);
            i_ = p;
            return;
        }
        i_ = p;
        // Only a start tag changes what follows. Script text gets its own escape states. The raw
        // text elements run to their end tag as RawText. textarea and title also run to their end
        // tag but stay Text (their content is RCDATA in HTML), and plaintext takes the rest of the
        // text.
        if (name == "script")
            scriptText();
        else if (name == "style" || name == "xmp" || name == "iframe" || name == "noembed"
                 || name == "noframes" || name == "noscript")
            rawText(name, Markup::RawText);
        else if (name == "textarea" || name == "title")
            rawText(name, Markup::Text);
        else if (name == "plaintext") {
            mark(i_, s_.size(), Markup::RawText);
            i_ = s_.size();
        }
    }

    // Whether the end tag of `name` begins at `p`.
    bool endTagAt(std::size_t p, std::string_view name) const
    {
        // Needs "</", the exact lower-cased name, and then white space, '/' or '>' inside the
        // text. So "</styles" does not end a style element, and neither does "</style" at the very
        // end of the text.
        if (at(p) != '<' || at(p + 1) != '/')
            return false;
        std::size_t end = 0;
        return lettersFrom(p + 2, end) == name && end < s_.size() && endsName(s_[end]);
    }

    void rawText(std::string_view name, Markup m)
    {
        std::size_t p = i_;
        // Tries each "</" in turn, stepping two bytes past one that does not match. With no match
        // the element runs to the end of the text. A matching end tag is left for run() to scan.
        while ((p = s_.find("</", p)) != std::string_view::npos && !endTagAt(p, name))
            p += 2;
        const std::size_t end = p == std::string_view::npos ? s_.size() : p;
        mark(i_, end, m);
        i_ = end;
    }

    // Script text with its escape states: inside "<!--", a "<script" opens a part where
    // "</script>" does not end the element.
    void scriptText()
    {
        // Data is plain script. The Escaped states follow "<!--" and count the dashes toward
        // "-->". The Double states cover a "<script" inside the escaped part.
        enum {
            Data,
            Escaped,
            EscapedDash,
            EscapedDashDash,
            Double,
            DoubleDash,
            DoubleDashDash
        } st = Data;
        std::size_t p = i_;
        while (p < s_.size()) {
            const char c = s_[p];
            // The order of the enum matters: only Data and the Escaped states, all declared before
            // Double, end at "</script"; in the Double states that text is still script.
            if (c == '<' && st <= EscapedDashDash && endTagAt(p, "script"))
                break;
            switch (st) {
            case Data:
                // Entering EscapedDashDash rather than Escaped lets "<!-->" return to Data at
                // once.
                if (s_.substr(p, 4) == "<!--") {
                    st = EscapedDashDash;
                    p += 4;
                } else {
                    p += text::charLength(s_, p);
                }
                break;
            case Escaped:
            case EscapedDash:
            case EscapedDashDash:
                if (c == '-') {
                    st = st == Escaped ? EscapedDash : EscapedDashDash;
                    ++p;
                } else if (c == '<') {
                    std::size_t end = 0;
                    const std::string letters = lettersFrom(p + 1, end);
                    // Letters followed by a name end switch state: "<script" opens the
                    // double-escaped part, and other letters stay escaped. p then skips the
                    // letters and the byte after them.
                    if (!letters.empty() && end < s_.size() && endsName(s_[end])) {
                        st = letters == "script" ? Double : Escaped;
                        p = end + 1;
                    } else {
                        st = Escaped;
                        // A bare '<' advances one byte; letters not followed by a name end are
                        // skipped as a whole.
                        p = letters.empty() ? p + 1 : end;
                    }
                } else if (c == '>' && st == EscapedDashDash) {
                    st = Data;
                    ++p;
                } else {
                    st = Escaped;
                    p += text::charLength(s_, p);
                }
                break;
            case Double:
            case DoubleDash:
            case DoubleDashDash:
                if (c == '-') {
                    st = st == Double ? DoubleDash : DoubleDashDash;
                    ++p;
                } else if (c == '<') {
                    // After '<' only "</" matters: "</script" followed by a name end goes back to
                    // Escaped, and any other "</name" stays Double.
                    ++p;
                    st = Double;
                    if (at(p) == '/') {
                        std::size_t end = 0;
                        const std::string letters = lettersFrom(p + 1, end);
                        if (end < s_.size() && endsName(s_[end])) {
                            st = letters == "script" ? Escaped : Double;
                            p = end + 1;
                        } else {
                            p = end;
                        }
                    }
                } else if (c == '>' && st == DoubleDashDash) {
                    // "-->" leaves the escape entirely, even from the double-escaped part.
                    st = Data;
                    ++p;
                } else {
                    st = Double;
                    p += text::charLength(s_, p);
                }
                break;
            }
        }
        // The content is RawText up to its end tag, which is not included, or up to the end of the
        // text.
        mark(i_, p, Markup::RawText);
        i_ = p;
    }

    std::string_view s_;
    std::vector<Markup> out_;
    std::size_t i_ = 0;
};

} // namespace

// One entry per byte of `ansiPage`, so an empty text gives an empty vector.
std::vector<Markup> markupOf(std::string_view ansiPage) { return Scanner(ansiPage).run(); }

// A start tag is found by a '<' marked TagName. End tags are EndTag, and cut-off tags are Comment,
// so neither is listed. Each listed tag's attributes are the run of out.attributes from
// firstAttribute, attributeCount long.
PageTags tagsOfMarkup(std::string_view ansiPage)
{
    const std::vector<Markup> m = markupOf(ansiPage);
    const std::size_t size = ansiPage.size();
    // The end of the run of class `c` that begins at `p`.
    const auto runEnd = [&](std::size_t p, Markup c) {
        while (p < size && m[p] == c)
            ++p;
        return p;
    };
    PageTags out;
    for (std::size_t i = 0; i < size;) {
        // Only a TagName '<' starts a tag, so a '<' inside script, raw text or a comment is
        // skipped.
        if (m[i] != Markup::TagName || ansiPage[i] != '<') {
            ++i;
            continue;
        }
        StartTag tag{i, 0, out.attributes.size(), 0};
        std::size_t p = runEnd(i, Markup::TagName);
        while (p < size && m[p] != Markup::TagClose && m[p] != Markup::TagName) {
            if (m[p] != Markup::AttributeName) {
                ++p;
                continue;
            }
            // The name is the AttributeName run; without a value, the range ends at nameTo.
            TagAttribute a{p, runEnd(p, Markup::AttributeName), 0};
            a.valueTo = a.nameTo;
            // For a="x", valueTo lands just after the closing quote. For a=> there is no Value
            // byte, so valueTo is nameTo + 1 and covers only the '='.
            if (a.nameTo < size && ansiPage[a.nameTo] == '=' && m[a.nameTo] == Markup::TagSpace)
                a.valueTo = a.nameTo + 1 < size && m[a.nameTo + 1] == Markup::Value
                                ? runEnd(a.nameTo + 1, Markup::Value)
                                : a.nameTo + 1;
            out.attributes.push_back(a);
            // The search continues after the value, or after the name when there is none.
            p = a.valueTo;
        }
        // When the walk stopped elsewhere, the attributes gathered for this tag are removed. This
        // keeps each listed tag's firstAttribute and attributeCount pointing at its own entries.
        if (p < size && m[p] == Markup::TagClose) {
            tag.to = p + 1;
            tag.attributeCount = out.attributes.size() - tag.firstAttribute;
            out.tags.push_back(tag);
        } else {
            out.attributes.resize(tag.firstAttribute);
        }
        // The scan goes on at the tag's '>' or wherever the walk stopped; that byte is not a
        // TagName '<', so the next turn steps over it.
        i = p;
    }
    return out;
}

} // namespace site
