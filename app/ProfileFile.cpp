/*
 * Holds a profile (INI) file as a list of lines, each remembering where its raw bytes lie (the
 * original source_ or a rewritten copy in owned_), its line break, its code page 932 text (the raw
 * bytes themselves, or a converted copy in views_), its kind and the span of its name. Reads go
 * through locate(), which finds the first matching section and key by ASCII-case-insensitive
 * names; writes rewrite one line's raw bytes or insert new lines. bytes() joins byte-order mark,
 * raw lines and breaks, so untouched lines come back exactly as read. The free functions wrap a
 * one-off document.
 */
#include "app/ProfileFile.h"

#include "text/AnsiText.h"
#include "text/Utf8.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace app {
namespace {

// Wine's PROFILE_isspace: the C white space plus ^Z, which DOS editors left at the end.
bool isProfileSpace(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x1A; }

// None of these bytes can be a trail byte of code page 932 (trail bytes start at 0x40), so
// trimming byte-wise never splits a character.
std::string_view trimSpace(std::string_view s)
{
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && isProfileSpace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && isProfileSpace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

// Walks whole characters so that a trail byte that looks like a letter is never folded.
bool sameName(std::string_view a, std::string_view b)
{
    // Folding changes no length, so names of different byte lengths never match.
    if (a.size() != b.size())
        return false;
    std::size_t i = 0;
    while (i < a.size()) {
        // Both names must split into characters at the same offsets; single bytes are compared
        // folded, longer characters byte for byte.
        const std::size_t n = text::charLength(a, i);
        if (n != text::charLength(b, i))
            return false;
        if (n == 1) {
            if (text::asciiLower(a[i]) != text::asciiLower(b[i]))
                return false;
        } else if (a.compare(i, n, b, i, n) != 0) {
            return false;
        }
        i += n;
    }
    return true;
}

// Last "]" that is a character of its own (0x5D is also a trail byte in code page 932).
std::size_t lastCloseBracket(std::string_view s)
{
    std::size_t found = std::string_view::npos;
    // Stepping by whole characters skips a 0x5D that is the trail byte of a double-byte character.
    for (std::size_t i = 0; i < s.size(); i += text::charLength(s, i)) {
        if (s[i] == ']')
            found = i;
    }
    return found;
}

// name and value point into the text that was classified and are valid only while it lives.
struct Entry {
    bool isSection = false;
    bool isKey = false;
    std::string_view name;
    bool hasValue = false;
    std::string_view value;
};

// What a line's code page 932 text is: blank, a section, or a key with or without a value.
Entry classify(std::string_view view)
{
    Entry entry;
    const std::string_view line = trimSpace(view);
    if (line.empty())
        return entry;
    // A line opening with "[" but holding no "]" is a key, e.g. "[abc" is a key named "[abc"
    // without a value.
    if (line.front() == '[') {
        const std::size_t close = lastCloseBracket(line);
        if (close != std::string_view::npos) {
            entry.isSection = true;
            // Text after the last "]" is ignored: "[ Main ]x" gives close 7 and the name "Main".
            entry.name = trimSpace(line.substr(1, close - 1));
            return entry;
        }
    }
    entry.isKey = true;
    // "=" (0x3D) is never a trail byte, so the first byte found is the first character.
    const std::size_t eq = line.find('=');
    // A key without "=" has no value; readString then returns the default.
    if (eq == std::string_view::npos) {
        entry.name = line;
    } else {
        entry.name = trimSpace(line.substr(0, eq));
        entry.hasValue = true;
        // "Name = Bob" gives the name "Name" and the value "Bob".
        entry.value = trimSpace(line.substr(eq + 1));
    }
    return entry;
}

// ---- encodings of files with a byte-order mark ----

std::u16string bytesToUtf16(std::string_view s, bool bigEndian)
{
    std::u16string out;
    // The bound i + 1 < size drops an odd last byte.
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
        const unsigned char a = static_cast<unsigned char>(s[i]);
        const unsigned char b = static_cast<unsigned char>(s[i + 1]);
        out.push_back(static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a));
    }
    return out;
}

std::string utf16ToBytes(std::u16string_view s, bool bigEndian)
{
    std::string out;
    for (const char16_t u : s) {
        const char hi = static_cast<char>(u >> 8);
        const char lo = static_cast<char>(u & 0xFF);
        out.push_back(bigEndian ? hi : lo);
        out.push_back(bigEndian ? lo : hi);
    }
    return out;
}

using Encoding = ProfileDocument::Encoding;

bool isWide(Encoding encoding)
{
    return encoding == Encoding::Utf16Le || encoding == Encoding::Utf16Be;
}

// The text cut at the first NUL, so a line reads as it would as a C string.
std::string toView(std::string_view raw, Encoding encoding)
{
    std::string view;
    switch (encoding) {
    case Encoding::Ansi: view = std::string(raw); break;
    case Encoding::Utf8: view = text::toAnsi(text::fromUtf8(raw)); break;
    case Encoding::Utf16Le: view = text::toAnsi(bytesToUtf16(raw, false)); break;
    case Encoding::Utf16Be: view = text::toAnsi(bytesToUtf16(raw, true)); break;
    }
    const std::size_t nul = view.find('\0');
    if (nul != std::string::npos)
        view.resize(nul);
    return view;
}

std::string fromView(std::string_view ansi, Encoding encoding)
{
    switch (encoding) {
    case Encoding::Ansi: return std::string(ansi);
    case Encoding::Utf8: return text::toUtf8(text::fromAnsi(ansi));
    case Encoding::Utf16Le: return utf16ToBytes(text::fromAnsi(ansi), false);
    case Encoding::Utf16Be: return utf16ToBytes(text::fromAnsi(ansi), true);
    }
    // Reached only for a value outside the four encodings.
    return std::string(ansi);
}

std::string_view stripQuotes(std::string_view v)
{
    // Only a matching pair is removed: "'abc'" gives abc, while "'abc\"" and a lone quote stay.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

bool hasLineBreakOrNul(std::string_view s)
{
    // The explicit length 3 makes the NUL part of the set; the literal alone would end before it.
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Windows' own treatment of a default: trailing spaces go, the first character stays, and
// one pair of enclosing quotes goes.
std::string defaultAsRead(std::string_view defaultValue)
{
    // n > 1 keeps the first character even when it is a space: "   " gives " ", and "\"x\"  "
    // gives x.
    std::size_t n = defaultValue.size();
    while (n > 1 && defaultValue[n - 1] == ' ')
        --n;
    return std::string(stripQuotes(defaultValue.substr(0, n)));
}

} // namespace

ProfileDocument::ProfileDocument(std::string content)
{
    const std::string_view head(content);
    if (head.substr(0, 3) == "\xEF\xBB\xBF")
        encoding_ = Encoding::Utf8;
    else if (head.substr(0, 2) == "\xFF\xFE")
        encoding_ = Encoding::Utf16Le;
    else if (head.substr(0, 2) == "\xFE\xFF")
        encoding_ = Encoding::Utf16Be;
    // The mark is kept apart and written back unchanged by bytes().
    bom_ = content.substr(0, encoding_ == Encoding::Utf8 ? 3 : encoding_ == Encoding::Ansi ? 0 : 2);
    source_ = std::move(content);
    source_.erase(0, bom_.size());
    const bool wide = isWide(encoding_);
    const std::size_t unit = wide ? 2 : 1;
    // A stray last byte of a UTF-16 file is no character; kept, it would shift every unit
    // written behind it by one byte.
    if (wide && source_.size() % 2 != 0)
        source_.pop_back();
    // Break bytes in the file's encoding: in UTF-16LE a CR is the two bytes 0D 00.
    breaks_[static_cast<int>(Break::Cr)] = fromView("\r", encoding_);
    breaks_[static_cast<int>(Break::Lf)] = fromView("\n", encoding_);
    breaks_[static_cast<int>(Break::CrLf)] = fromView("\r\n", encoding_);

    // The code of the unit at `i`: a byte, or a UTF-16 code unit.
    auto codeAt = [&](std::size_t i) -> unsigned {
        if (!wide)
            return static_cast<unsigned char>(source_[i]);
        // UTF-16 units are decoded so that a 0x0A or 0x0D byte inside another character is not
        // taken for a break.
        const unsigned a = static_cast<unsigned char>(source_[i]);
        const unsigned b = static_cast<unsigned char>(source_[i + 1]);
        return encoding_ == Encoding::Utf16Be ? (a << 8) | b : (b << 8) | a;
    };
    // Room for every line at once: a large file is not copied again and again as it grows.
    lines_.reserve(
        1 + static_cast<std::size_t>(std::count_if(source_.begin(), source_.end(), [](char c) {
            return c == '\n' || c == '\r';
        })));
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < source_.size()) {
        const unsigned c = wide ? codeAt(i) : static_cast<unsigned char>(source_[i]);
        if (c != '\r' && c != '\n') {
            i += unit;
            continue;
        }
        Line line;
        line.begin = start;
        line.size = i - start;
        line.brk = c == '\n' ? Break::Lf : Break::Cr;
        i += unit;
        // CR followed by LF forms one CrLf break; a lone CR or LF is a break of its own.
        if (c == '\r' && i < source_.size() && codeAt(i) == '\n') {
            line.brk = Break::CrLf;
            i += unit;
        }
        describe(line);
        lines_.push_back(line);
        start = i;
    }
    // Text after the last break is a line too; a file ending in a break gains no empty last line.
    if (start < source_.size()) {
        Line line;
        line.begin = start;
        line.size = source_.size() - start;
        describe(line);
        lines_.push_back(line);
    }
}

std::string_view ProfileDocument::rawOf(const Line& line) const
{
    // A rewritten line owns a whole string in owned_; otherwise it is a span of source_.
    const std::string& bytes = line.owned == kNone ? source_ : owned_[line.owned];
    return std::string_view(bytes).substr(line.begin, line.size);
}

std::string_view ProfileDocument::viewOf(const Line& line) const
{
    return line.view == kNone ? rawOf(line) : std::string_view(views_[line.view]);
}

std::string_view ProfileDocument::nameOf(const Line& line) const
{
    return viewOf(line).substr(line.nameBegin, line.nameSize);
}

std::string_view ProfileDocument::breakBytes(Break brk) const
{
    return breaks_[static_cast<int>(brk)];
}

// Works out the line's text and what it is, from its raw bytes.
void ProfileDocument::describe(Line& line)
{
    const std::string_view raw = rawOf(line);
    // A code page 932 line without a NUL is its own text: no second copy of a large value.
    if (encoding_ == Encoding::Ansi && raw.find('\0') == std::string_view::npos) {
        line.view = kNone;
    } else {
        std::string view = toView(raw, encoding_);
        // A rewritten line reuses its views_ slot instead of adding another.
        if (line.view == kNone) {
            line.view = views_.size();
            views_.push_back(std::move(view));
        } else {
            views_[line.view] = std::move(view);
        }
    }
    const std::string_view view = viewOf(line);
    const Entry entry = classify(view);
    line.kind = entry.isSection ? Kind::Section : entry.isKey ? Kind::Key : Kind::Blank;
    // entry.name points into view, so the pointer difference is its offset; an empty name gets 0.
    line.nameBegin =
        entry.name.empty() ? 0 : static_cast<std::size_t>(entry.name.data() - view.data());
    line.nameSize = entry.name.size();
}

void ProfileDocument::setRaw(Line& line, std::string raw)
{
    if (line.owned == kNone) {
        // Slots in owned_ are reused on later writes to the same line.
        line.owned = owned_.size();
        owned_.push_back(std::move(raw));
    } else {
        owned_[line.owned] = std::move(raw);
    }
    line.begin = 0;
    line.size = owned_[line.owned].size();
    describe(line);
}

// The first section named `section` (the lines before any section form the one named ""),
// and in it the first key named `key`.
ProfileDocument::Place ProfileDocument::locate(std::string_view section, std::string_view key) const
{
    Place place;
    // With an empty section name the lines before the first header are searched, and the first
    // header ends them.
    bool inTarget = sameName(section, "");
    place.sectionFound = inTarget;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const Line& line = lines_[i];
        if (line.kind == Kind::Section) {
            // Only the first matching section is searched; a later section of the same name is
            // skipped, as sectionFound is already set.
            if (inTarget)
                break;
            if (!place.sectionFound && sameName(nameOf(line), section)) {
                inTarget = place.sectionFound = true;
                // insertAt starts after the header and moves past each key line, so a new key goes
                // after the section's last key and before trailing blank lines.
                place.insertAt = i + 1;
            }
            continue;
        }
        if (!inTarget || line.kind == Kind::Blank)
            continue;
        place.insertAt = i + 1;
        // The first matching key wins; duplicates below it are never read or written.
        if (place.keyLine == kNone && sameName(nameOf(line), key))
            place.keyLine = i;
    }
    return place;
}

std::string ProfileDocument::readString(std::string_view section, std::string_view key,
                                        std::string_view defaultValue) const
{
    const Place place = locate(trimSpace(section), trimSpace(key));
    if (place.keyLine != kNone) {
        const Entry entry = classify(viewOf(lines_[place.keyLine]));
        // A key line without "=" reads as absent.
        if (entry.hasValue)
            return std::string(stripQuotes(entry.value));
    }
    return defaultAsRead(defaultValue);
}

// The value goes through readProfileNumber, so "0x10" reads as 16 and "12a" as the default.
long ProfileDocument::readInt(std::string_view section, std::string_view key,
                              long defaultValue) const
{
    // A missing key reads as "", which is no number either.
    return readProfileNumber(readString(section, key, ""), defaultValue);
}

bool ProfileDocument::hasSection(std::string_view section) const
{
    const std::string_view name = trimSpace(section);
    // An empty name is refused even though the lines before any header form the section "".
    return !name.empty() && locate(name, "").sectionFound;
}

// Rewrites every line into code page 932 and drops the byte-order mark, so the file is written
// back without it; old owned_ and views_ slots are cleared and each line described afresh.
void ProfileDocument::toCodePage()
{
    // The text without the NUL cut, so bytes behind a NUL are kept as they are elsewhere.
    std::string source;
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    ranges.reserve(lines_.size());
    for (const Line& line : lines_) {
        // The raw bytes are used, not the NUL-cut view.
        const std::string ansi = text::toAnsi(text::fromUtf8(rawOf(line)));
        ranges.emplace_back(source.size(), ansi.size());
        source += ansi;
    }
    encoding_ = Encoding::Ansi;
    bom_.clear();
    source_ = std::move(source);
    owned_.clear();
    views_.clear();
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        Line& line = lines_[i];
        line.begin = ranges[i].first;
        line.size = ranges[i].second;
        line.owned = kNone;
        line.view = kNone;
        describe(line);
    }
}

bool ProfileDocument::writeString(std::string_view section, std::string_view key,
                                  std::string_view value)
{
    section = trimSpace(section);
    key = trimSpace(key);
    // A key with "=" or a leading "[" would read back as another key or a section header.
    if (hasLineBreakOrNul(section) || hasLineBreakOrNul(key) || key.empty()
        || key.find('=') != std::string_view::npos || key.front() == '[')
        return false;

    std::string safeValue(value);
    // "a\r\nb" is stored as "a  b", keeping the value on one line.
    for (char& c : safeValue) {
        if (c == '\r' || c == '\n' || c == '\0')
            c = ' ';
    }

    // UTF-16 files keep their encoding; UTF-8 files become code page 932 before the first write.
    if (encoding_ == Encoding::Utf8)
        toCodePage();

    const Place place = locate(section, key);
    if (place.keyLine != kNone) {
        Line& line = lines_[place.keyLine];
        // The file's spelling of the name stays, but its spacing around "=" is lost: "UserName =
        // x" becomes "UserName=new".
        const std::string name(nameOf(line)); // as the file spells it
        setRaw(line, fromView(name + "=" + safeValue, encoding_));
        return true;
    }
    std::vector<Line> added;
    std::size_t at = place.insertAt;
    auto addLine = [&](const std::string& ansi) {
        Line line;
        line.brk = Break::CrLf;
        setRaw(line, fromView(ansi, encoding_));
        added.push_back(line);
    };
    // A missing section is added at the end of the file, after every other line.
    if (!place.sectionFound) {
        at = lines_.size();
        addLine("[" + std::string(section) + "]");
    }
    addLine(std::string(key) + "=" + safeValue);
    // A last line without a break gets CR LF so that the inserted line starts on a line of its
    // own.
    if (at > 0 && lines_[at - 1].brk == Break::None)
        lines_[at - 1].brk = Break::CrLf;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
    return true;
}

std::string ProfileDocument::bytes() const
{
    // The size is summed first so that out is allocated once.
    std::size_t size = bom_.size();
    for (const Line& line : lines_)
        size += line.size + breakBytes(line.brk).size();
    std::string out;
    out.reserve(size);
    out += bom_;
    for (const Line& line : lines_) {
        out += rawOf(line);
        out += breakBytes(line.brk);
    }
    return out;
}

std::string readProfileString(std::string_view content, std::string_view section,
                              std::string_view key, std::string_view defaultValue)
{
    return ProfileDocument(std::string(content)).readString(section, key, defaultValue);
}

long readProfileNumber(std::string_view value, long defaultValue)
{
    // Accepts an optional sign, then either "0x" and up to 8 hex digits read as a 32-bit pattern,
    // or decimal digits; anything else gives the default.
    std::size_t i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
        negative = value[i] == '-';
        ++i;
    }
    std::int64_t number = 0;
    // At least one digit must follow "0x"; "0x" alone falls to the decimal branch and fails at
    // "x".
    if (value.size() - i > 2 && value[i] == '0' && (value[i + 1] == 'x' || value[i + 1] == 'X')) {
        i += 2;
        if (value.size() - i > 8)
            return defaultValue;
        std::uint32_t bits = 0;
        for (; i < value.size(); ++i) {
            const char c = value[i];
            unsigned digit = 0;
            if (c >= '0' && c <= '9')
                digit = static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                digit = static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                digit = static_cast<unsigned>(c - 'A' + 10);
            else
                return defaultValue;
            bits = (bits << 4) | digit;
        }
        // The pattern is reinterpreted as signed: "0xFFFFFFFF" gives -1, and "-0x1" gives -1 as
        // well.
        number = static_cast<std::int32_t>(bits);
    } else {
        if (i == value.size())
            return defaultValue;
        for (; i < value.size(); ++i) {
            const char c = value[i];
            if (c < '0' || c > '9')
                return defaultValue;
            number = number * 10 + (c - '0');
            // The cap lets "-2147483648" through while "2147483648" fails the range check below,
            // and keeps number from overflowing.
            if (number > 2147483648LL)
                return defaultValue;
        }
    }
    if (negative)
        number = -number;
    if (number < INT32_MIN || number > INT32_MAX)
        return defaultValue;
    return static_cast<long>(number);
}

bool writeProfileString(std::string& content, std::string_view section, std::string_view key,
                        std::string_view value)
{
    // content is left unchanged when the write is refused.
    ProfileDocument doc(content);
    if (!doc.writeString(section, key, value))
        return false;
    content = doc.bytes();
    return true;
}

} // namespace app
