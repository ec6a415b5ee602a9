#include "logger/AdifLog.h"

#include "text/AnsiText.h"
#include "text/Utf8.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#ifdef _WIN32
#include <fstream>
#include <system_error>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace logger {
namespace {

enum class Encoding { utf8, cp932 };

// The fields a row is made of, by their names in the log.
enum UsedField {
    callField,
    qsoDateField,
    timeOnField,
    rstSentField,
    rstRcvdField,
    freqField,
    modeField,
    submodeField,
    gridField,
    nameField,
    qthField,
    commentField,
    notesField,
    otherField, // a field of any other name
};
constexpr std::array<std::string_view, otherField> usedFieldNames{
    "call",    "qso_date",   "time_on", "rst_sent", "rst_rcvd", "freq", "mode",
    "submode", "gridsquare", "name",    "qth",      "comment",  "notes"};

// One record as read: the data of the first of each used field, undecoded.
struct RawRecord {
    std::array<std::string_view, otherField> values{};
    std::uint32_t seen = 0; // a bit per used field
};

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'
           || c == '-';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The next "<" from `from`; tags mostly follow one another, so the byte there is looked at
// first.
std::size_t nextTag(std::string_view text, std::size_t from)
{
    return from < text.size() && text[from] == '<' ? from : text.find('<', from);
}

// Set bits, without depending on the processor's own count.
std::size_t bitCount(std::uint64_t bits)
{
    bits -= (bits >> 1) & 0x5555555555555555u;
    bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return std::size_t((bits * 0x0101010101010101u) >> 56);
}

// Whether `name` is `lowerName` in any letter case.
bool sameName(std::string_view name, std::string_view lowerName)
{
    if (name.size() != lowerName.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (lower(name[i]) != lowerName[i])
            return false;
    return true;
}

UsedField usedFieldOf(std::string_view name)
{
    for (std::size_t i = 0; i < usedFieldNames.size(); ++i)
        if (sameName(name, usedFieldNames[i]))
            return UsedField(i);
    return otherField;
}

// Whether an <EOR> (any letter case) starts at `pos`.
bool endOfRecordAt(std::string_view text, std::size_t pos)
{
    return text.size() - pos >= 5 && text[pos] == '<' && lower(text[pos + 1]) == 'e'
           && lower(text[pos + 2]) == 'o' && lower(text[pos + 3]) == 'r' && text[pos + 4] == '>';
}

// The high bit of each zero byte of `bits`.
std::uint64_t zeroBytes(std::uint64_t bits)
{
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Fu;
    return ~(((bits & low7) + low7) | bits | low7);
}

// Where an <EOR> starts in text[0, count), in order; it may end behind `count`. Eight places
// at a time: a "<" there and a ">" four bytes on.
std::vector<std::size_t> endsOfRecords(std::string_view text, std::size_t count)
{
    std::vector<std::size_t> ends;
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= count && i + 12 <= text.size(); i += 8) {
            std::uint64_t at = 0;
            std::uint64_t on = 0;
            std::memcpy(&at, text.data() + i, 8);
            std::memcpy(&on, text.data() + i + 4, 8);
            for (std::uint64_t both =
                     zeroBytes(at ^ 0x3C3C3C3C3C3C3C3Cu) & zeroBytes(on ^ 0x3E3E3E3E3E3E3E3Eu);
                 both != 0; both &= both - 1) {
                const std::size_t pos = i + std::size_t(std::countr_zero(both)) / 8;
                if (endOfRecordAt(text, pos))
                    ends.push_back(pos);
            }
        }
    }
    for (; i < count; ++i)
        if (text[i] == '<' && endOfRecordAt(text, i))
            ends.push_back(i);
    return ends;
}

// Where `count` characters from `from` end: UTF-16 units of UTF-8, or code page 932
// characters; npos when the text ends first or the count ends inside a character.
std::size_t walkCharacters(std::string_view text, std::size_t from, std::size_t count,
                           Encoding encoding)
{
    std::size_t pos = from;
    std::size_t units = 0;
    while (units < count) {
        if (pos >= text.size())
            return std::string_view::npos;
        std::size_t length = 1;
        std::size_t weight = 1;
        if (static_cast<unsigned char>(text[pos]) < 0x80) {
            // ASCII: one byte, one character in both
        } else if (encoding == Encoding::utf8) {
            length = std::max<std::size_t>(text::utf8SequenceLength(text, pos), 1);
            weight = length == 4 ? 2 : 1;
        } else {
            length = text::charLength(text, pos);
        }
        if (units + weight > count || length > text.size() - pos)
            return std::string_view::npos;
        units += weight;
        pos += length;
    }
    return pos;
}

// Where the characters of the text start, kept from the end of the text backwards so that it
// grows as reading goes further back: a bit per byte (a second one for the UTF-8 characters
// that count as two UTF-16 units), and the units behind every 64 bytes. It finds where a long
// field ends without walking its characters, so readings from different starts that skip over
// one another's data never walk the same bytes again.
//
// A character boundary behind a '>' holds for every reading of the text: in UTF-8 every
// boundary does; in code page 932 a byte that is no lead byte ends a character wherever the
// reading started, and a field's data and a start always follow a '>'.
class CharacterIndex {
public:
    void clear()
    {
        starts_.clear();
        wide_.clear();
        before_.assign(1, 0);
        covered_ = 0;
    }

    // Indexes text[from, size) as well, `from` being behind a '>'.
    void cover(std::string_view text, std::size_t from, Encoding encoding)
    {
        const std::size_t size = text.size();
        if (size - from <= covered_)
            return;
        const std::size_t oldEnd = size - covered_; // behind a '>' too
        const std::size_t words = (size - from + 63) / 64;
        starts_.resize(words, 0);
        wide_.resize(words, 0);
        const auto set = [&](std::vector<std::uint64_t>& bits, std::size_t pos) {
            const std::size_t i = size - 1 - pos;
            bits[i / 64] |= std::uint64_t(1) << (i % 64);
        };
        if (encoding == Encoding::utf8) {
            for (std::size_t pos = from; pos < oldEnd;) {
                // Eight ASCII bytes, each a character, at once.
                std::uint64_t eight = 0;
                if (oldEnd - pos >= 8 && (size - 1 - pos) % 8 == 7) {
                    std::memcpy(&eight, text.data() + pos, 8);
                    if ((eight & 0x8080808080808080u) == 0) {
                        const std::size_t i = size - 1 - pos - 7;
                        starts_[i / 64] |= std::uint64_t(0xFF) << (i % 64);
                        pos += 8;
                        continue;
                    }
                }
                const auto byte = static_cast<unsigned char>(text[pos]);
                if ((byte & 0xC0) != 0x80)
                    set(starts_, pos);
                if (byte >= 0xF0)
                    set(wide_, pos);
                ++pos;
            }
        } else {
            for (std::size_t pos = from; pos < oldEnd; pos += text::charLength(text, pos))
                set(starts_, pos);
        }
        const std::size_t firstChanged = covered_ / 64;
        before_.resize(words + 1);
        for (std::size_t w = firstChanged; w < words; ++w)
            before_[w + 1] = before_[w] + bitCount(starts_[w]) + bitCount(wide_[w]);
        covered_ = size - from;
    }

    // What walkCharacters gives, for `from` behind a '>' within what is covered.
    std::size_t end(std::string_view text, std::size_t from, std::size_t count) const
    {
        const std::size_t size = text.size();
        if (from >= size)
            return count == 0 ? from : std::string_view::npos;
        // The units from `from` to the end of the text.
        const std::size_t i = size - 1 - from;
        const std::uint64_t upTo =
            i % 64 == 63 ? ~std::uint64_t(0) : (std::uint64_t(1) << (i % 64 + 1)) - 1;
        const std::size_t units =
            before_[i / 64] + bitCount(starts_[i / 64] & upTo) + bitCount(wide_[i / 64] & upTo);
        if (count > units)
            return std::string_view::npos;
        // The character that leaves `behind` units after it.
        const std::size_t behind = units - count;
        if (behind == 0)
            return size;
        // The word where the units reach `behind`: searched from `from` back, in steps that
        // double, as the end is near for most lengths.
        std::size_t high = i / 64 + 1; // before_[high] >= behind
        std::size_t low = high;
        for (std::size_t step = 1; low > 0;) {
            low = high > step ? high - step : 0;
            if (before_[low] < behind)
                break;
            high = low;
            step *= 2;
        }
        const std::size_t w =
            std::size_t(std::upper_bound(before_.begin() + low, before_.begin() + high, behind - 1)
                        - before_.begin())
            - 1;
        // Then the byte, then the bit.
        std::size_t sum = before_[w];
        std::size_t bit = 0;
        for (; bit < 56; bit += 8) {
            const std::size_t units =
                bitCount((starts_[w] >> bit) & 0xFF) + bitCount((wide_[w] >> bit) & 0xFF);
            if (sum + units >= behind)
                break;
            sum += units;
        }
        for (;; ++bit) {
            sum += ((starts_[w] >> bit) & 1) + ((wide_[w] >> bit) & 1);
            if (sum >= behind)
                return sum == behind ? size - 1 - (w * 64 + bit) : std::string_view::npos;
        }
    }

private:
    // Bit i of word i / 64: the byte i bytes before the end of the text.
    std::vector<std::uint64_t> starts_;
    std::vector<std::uint64_t> wide_;
    std::vector<std::size_t> before_{0}; // units in the words below each
    std::size_t covered_ = 0;            // bytes indexed, from the end
};

// Whether data that ends at `end` is followed by what follows a field: the next tag, white
// space or the end of the text.
bool endsAtBoundary(std::string_view text, std::size_t end)
{
    return end != std::string_view::npos
           && (end == text.size() || text[end] == '<' || isSpace(text[end]));
}

enum class TagKind : std::uint8_t { none, field, endOfRecord, endOfHeader };

// What a "<" of the text is, and where the next one is looked for from.
struct Tag {
    TagKind kind = TagKind::none;
    UsedField field = otherField;
    std::size_t data = 0; // a field's data: [data, end)
    std::size_t end = 0;
    std::size_t next = 0;
};

// Reads the tags of a text. What a "<" is depends only on what follows it: readings of the
// same text from different starts that come to the same "<" go on alike.
class TagReader {
public:
    // Reading from `start`, behind a '>', onwards. The index is made to cover it when a long
    // field is first met.
    TagReader(std::string_view text, std::size_t start, Encoding encoding, CharacterIndex& index)
        : text_(text), start_(start), encoding_(encoding), index_(index)
    {
    }

    std::string_view text() const { return text_; }

    Tag at(std::size_t pos)
    {
        const std::size_t size = text_.size();
        Tag tag;
        tag.next = pos + 1; // a "<" of free text
        std::size_t p = pos + 1;
        while (p < size && isNameChar(text_[p]))
            ++p;
        const std::string_view name = text_.substr(pos + 1, p - pos - 1);
        if (name.empty() || p >= size)
            return tag;
        if (text_[p] == '>') {
            if (sameName(name, "eor"))
                tag.kind = TagKind::endOfRecord;
            else if (sameName(name, "eoh"))
                tag.kind = TagKind::endOfHeader;
            tag.next = p + 1;
            return tag;
        }
        // <NAME:LENGTH> or <NAME:LENGTH:TYPE>
        if (text_[p] != ':')
            return tag;
        std::size_t q = p + 1;
        std::size_t length = 0;
        while (q < size && isDigit(text_[q]) && q - p <= 9)
            length = length * 10 + std::size_t(text_[q++] - '0');
        if (q == p + 1 || q >= size || (text_[q] != '>' && text_[q] != ':'))
            return tag;
        if (text_[q] == ':') {
            ++q;
            while (q < size && isNameChar(text_[q]))
                ++q;
            if (q >= size || text_[q] != '>')
                return tag;
        }
        const std::size_t data = q + 1;
        // A length past the end of what was read: a record still being written, or a length
        // that lies. Its data is read as free text. No count of characters ends sooner than
        // the count of bytes, so neither is looked for.
        if (length > size - data)
            return tag;
        const std::size_t byteEnd = data + length;
        // Where the count of the encoding does not end at a field boundary and the other
        // count does, the other is taken. In code page 932 the count of characters is not
        // looked for when that of bytes ends at one.
        std::size_t end = byteEnd;
        if (encoding_ == Encoding::utf8) {
            const std::size_t charEnd = characterEnd(data, length);
            end = endsAtBoundary(text_, charEnd)      ? charEnd
                  : endsAtBoundary(text_, byteEnd)    ? byteEnd
                  : charEnd != std::string_view::npos ? charEnd
                                                      : byteEnd;
        } else if (!endsAtBoundary(text_, byteEnd)) {
            const std::size_t charEnd = characterEnd(data, length);
            if (endsAtBoundary(text_, charEnd))
                end = charEnd;
        }
        tag.kind = TagKind::field;
        tag.field = usedFieldOf(name);
        tag.data = data;
        tag.end = end;
        tag.next = end;
        return tag;
    }

private:
    std::size_t characterEnd(std::size_t from, std::size_t count)
    {
        // A short field is walked; a long one is looked up.
        if (count <= 64)
            return walkCharacters(text_, from, count, encoding_);
        index_.cover(text_, start_, encoding_);
        return index_.end(text_, from, count);
    }

    std::string_view text_;
    std::size_t start_;
    Encoding encoding_;
    CharacterIndex& index_;
};

// The newest `count` records of the text read forward from `start` up to the <EOR> at `last`,
// a record counting once its <EOR> is read; newest first. <EOH> drops what was read before it
// (the header's fields).
std::vector<RawRecord> newestRecords(TagReader& reader, std::size_t start, std::size_t last,
                                     std::size_t count)
{
    const std::string_view text = reader.text();
    std::deque<RawRecord> kept;
    RawRecord current;
    bool open = false; // a field read since the last <EOR> or <EOH>
    for (std::size_t pos = nextTag(text, start); pos != std::string_view::npos && pos <= last;) {
        const Tag tag = reader.at(pos);
        switch (tag.kind) {
        case TagKind::field:
            open = true;
            if (tag.field != otherField && !(current.seen & (1u << tag.field))) {
                current.seen |= 1u << tag.field;
                current.values[tag.field] = text.substr(tag.data, tag.end - tag.data);
            }
            break;
        case TagKind::endOfRecord:
            if (open) {
                kept.push_back(current);
                if (kept.size() > count)
                    kept.pop_front();
            }
            current = {};
            open = false;
            break;
        case TagKind::endOfHeader:
            current = {};
            open = false;
            break;
        case TagKind::none: break;
        }
        pos = nextTag(text, tag.next);
    }
    return {kept.rbegin(), kept.rend()};
}

// A record as a reading from a start finds it: its <EOR>, and the last <EOR> or <EOH> before
// it, behind which its fields begin (none: from the start).
struct RecordSpan {
    std::size_t end;
    std::size_t after;
};
constexpr std::size_t none = std::string_view::npos;

// Finds the records read forward from each start that reading from the end tries, nearest
// first, all in one encoding. Two readings that come to the same "<" go on alike from there,
// so a reading stops at the first "<" an earlier one took and takes the rest of its records
// from that one: no tag is read twice, however many starts are tried.
//
// What is kept is kept per "<", numbered from the end of the text: the numbers stay as they
// are as reading goes back, and there are far fewer "<" than bytes in any log. A "<" before
// another is free text that goes on to the next, so only the last "<" of a run is numbered:
// a reading goes through the run to it.
class RecordCounter {
public:
    // For a text of up to `room` bytes: room is taken for as many "<" at once, its pages
    // touched only as they are used.
    explicit RecordCounter(std::size_t room)
    {
        tags_.reserve(room / 64 + 1);
        tagsBefore_.reserve(room / 64 + 2);
        takenBy_.reserve(room);
        marked_.reserve(room / 64 + 1);
        recordEnds_.reserve(room / 64 + 1);
    }

    bool empty() const { return records_.empty(); }

    void clear()
    {
        tags_.clear();
        tagsBefore_.assign(1, 0);
        covered_ = 0;
        takenBy_.clear();
        marked_.clear();
        recordEnds_.clear();
        records_.clear();
    }

    // The records read from `start` on, oldest first; in numbers of "<" (positionOf).
    const std::vector<RecordSpan>& read(TagReader& reader, std::size_t start)
    {
        const std::string_view text = reader.text();
        const std::size_t size = text.size();
        if (records_.size() == std::numeric_limits<std::uint8_t>::max())
            clear(); // as if no reading had come before: slower, never wrong
        cover(text, start);
        const std::size_t tags = tagsBefore_.back();
        takenBy_.resize(tags, 0);
        marked_.resize((tags + 63) / 64, 0);
        recordEnds_.resize(marked_.size(), 0);
        const auto id = std::uint8_t(records_.size() + 1);
        const auto set = [](std::vector<std::uint64_t>& bits, std::size_t n) {
            bits[n / 64] |= std::uint64_t(1) << (n % 64);
        };

        std::vector<RecordSpan> own;
        bool open = false;
        std::size_t reset = none; // the last <EOR> or <EOH>
        for (std::size_t pos = nextTag(text, start); pos != std::string_view::npos;) {
            // A "<" before another is free text: only the last of a run is numbered.
            while (pos + 1 < size && text[pos + 1] == '<')
                ++pos;
            const std::size_t n = numberOf(size - 1 - pos);
            if (takenBy_[n] != 0) {
                followEarlier(n, open, reset, own);
                break;
            }
            const Tag tag = reader.at(pos);
            takenBy_[n] = id;
            if (tag.kind != TagKind::none)
                set(marked_, n);
            if (tag.kind == TagKind::field) {
                open = true;
            } else if (tag.kind == TagKind::endOfRecord) {
                set(recordEnds_, n);
                if (open)
                    own.push_back({n, reset});
                open = false;
                reset = n;
            } else if (tag.kind == TagKind::endOfHeader) {
                open = false;
                reset = n;
            }
            pos = nextTag(text, tag.next);
        }
        records_.push_back(std::move(own));
        return records_.back();
    }

    // Where the "<" numbered `n` is in the text.
    std::size_t positionOf(std::size_t n, std::string_view text) const
    {
        const std::size_t w =
            std::size_t(std::upper_bound(tagsBefore_.begin(), tagsBefore_.end(), n)
                        - tagsBefore_.begin())
            - 1;
        std::uint64_t bits = tags_[w];
        for (std::size_t skip = n - tagsBefore_[w]; skip > 0; --skip)
            bits &= bits - 1;
        return text.size() - 1 - (w * 64 + std::size_t(std::countr_zero(bits)));
    }

private:
    // Numbers the "<" of text[from, size) as well, `from` before what is numbered (behind a
    // '>', so that no run of "<" goes on over it).
    void cover(std::string_view text, std::size_t from)
    {
        const std::size_t size = text.size();
        if (size - from <= covered_)
            return;
        const std::size_t words = (size - from + 63) / 64;
        tags_.resize(words, 0);
        const std::size_t end = size - covered_;
        for (std::size_t pos = from; pos < end;) {
            // Eight bytes without a "<" at once.
            if (end - pos >= 8) {
                std::uint64_t eight = 0;
                std::memcpy(&eight, text.data() + pos, 8);
                eight ^= 0x3C3C3C3C3C3C3C3Cu; // a "<" is now a zero byte
                if (((eight - 0x0101010101010101u) & ~eight & 0x8080808080808080u) == 0) {
                    pos += 8;
                    continue;
                }
            }
            if (text[pos] == '<' && (pos + 1 == size || text[pos + 1] != '<')) {
                const std::size_t i = size - 1 - pos;
                tags_[i / 64] |= std::uint64_t(1) << (i % 64);
            }
            ++pos;
        }
        tagsBefore_.resize(words + 1);
        for (std::size_t w = covered_ / 64; w < words; ++w)
            tagsBefore_[w + 1] = tagsBefore_[w] + bitCount(tags_[w]);
        covered_ = size - from;
    }

    // The number of the "<" at `i` bytes from the end: how many are nearer the end.
    std::size_t numberOf(std::size_t i) const
    {
        return tagsBefore_[i / 64] + bitCount(tags_[i / 64] & ((std::uint64_t(1) << (i % 64)) - 1));
    }

    // Goes on as the earlier reading that took the "<" numbered `n` did. Up to the first field,
    // <EOR> or <EOH> from there both read the same free text; an <EOR> there ends a record
    // for this reading when a field is open, whatever it did for the earlier one; after it,
    // both have the same records, but where the earlier one's last <EOR> or <EOH> came before
    // that first tag, this reading's own last one counts.
    void followEarlier(std::size_t n, bool open, std::size_t reset,
                       std::vector<RecordSpan>& own) const
    {
        const std::size_t first = firstMarkedFrom(n);
        if (first == none)
            return;
        if (open && (recordEnds_[first / 64] >> (first % 64) & 1))
            own.push_back({first, reset});
        for (RecordSpan record : records_[takenBy_[n] - 1]) {
            if (record.end >= first)
                continue;
            if (record.after > first) // further from the end: before it, or none
                record.after = reset;
            own.push_back(record);
        }
    }

    // The first field, <EOR> or <EOH> that any reading took at or after the "<" numbered `n`.
    // Every "<" between one a reading took and its next such tag is free text taken by that
    // reading, so this is the next one for every reading through `n`.
    std::size_t firstMarkedFrom(std::size_t n) const
    {
        std::size_t w = n / 64;
        std::uint64_t bits =
            marked_[w]
            & (n % 64 == 63 ? ~std::uint64_t(0) : (std::uint64_t(1) << (n % 64 + 1)) - 1);
        while (bits == 0) {
            if (w == 0)
                return none;
            bits = marked_[--w];
        }
        return w * 64 + 63 - std::size_t(std::countl_zero(bits));
    }

    // Bit i: a "<" at i bytes from the end; and the count of them in the words below each.
    std::vector<std::uint64_t> tags_;
    std::vector<std::size_t> tagsBefore_{0};
    std::size_t covered_ = 0; // bytes numbered, from the end
    // Per "<" by number.
    std::vector<std::uint8_t> takenBy_;            // 0, or the reading that took it
    std::vector<std::uint64_t> marked_;            // bits: it was a field, <EOR> or <EOH>
    std::vector<std::uint64_t> recordEnds_;        // bits: it was an <EOR>
    std::vector<std::vector<RecordSpan>> records_; // per reading, in order
};

// Whether the text from a start to its end is UTF-8, each byte checked once however often the
// start moves back. A start is behind a '>', which ends a character in UTF-8, so the text is
// UTF-8 when both what was checked and what is added are.
class Utf8Check {
public:
    bool from(std::string_view text, std::size_t start)
    {
        const std::size_t wanted = text.size() - start;
        if (valid_ && wanted > checked_)
            valid_ = text::isUtf8(text.substr(start, wanted - checked_));
        checked_ = std::max(checked_, wanted);
        return valid_;
    }

private:
    std::size_t checked_ = 0; // bytes from the end
    bool valid_ = true;
};

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// Digits only, all of them, as a number.
std::optional<int> digitsValue(std::string_view s)
{
    if (s.empty() || s.size() > 8)
        return std::nullopt;
    int value = 0;
    for (char c : s) {
        if (!isDigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// QSO_DATE (YYYYMMDD) and TIME_ON (HHMM or HHMMSS), UTC.
std::optional<UtcMoment> startOf(const RawRecord& record)
{
    const std::string_view date = trimmed(record.values[qsoDateField]);
    const std::string_view time = trimmed(record.values[timeOnField]);
    if (date.size() != 8 || (time.size() != 4 && time.size() != 6))
        return std::nullopt;
    const auto year = digitsValue(date.substr(0, 4));
    const auto month = digitsValue(date.substr(4, 2));
    const auto day = digitsValue(date.substr(6, 2));
    const auto hour = digitsValue(time.substr(0, 2));
    const auto minute = digitsValue(time.substr(2, 2));
    const auto second = time.size() == 6 ? digitsValue(time.substr(4, 2)) : std::optional<int>(0);
    if (!year || !month || !day || !hour || !minute || !second || *hour > 23 || *minute > 59
        || *second > 59)
        return std::nullopt;
    const std::optional<std::int64_t> days = daysFromCivil(*year, *month, *day);
    if (!days)
        return std::nullopt;
    return UtcMoment{*days, ((*hour * 60 + *minute) * 60 + *second) * 1000LL};
}

// FREQ, a decimal number of MHz, in Hz (to the nearest Hz); 0 for anything else.
std::uint64_t hzOf(std::string_view mhz)
{
    mhz = trimmed(mhz);
    const std::size_t point = mhz.find('.');
    const std::string_view whole = mhz.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : mhz.substr(point + 1);
    if ((whole.empty() && fraction.empty()) || whole.size() > 9)
        return 0;
    std::uint64_t hz = 0;
    for (char c : whole) {
        if (!isDigit(c))
            return 0;
        hz = hz * 10 + std::uint64_t(c - '0');
    }
    std::uint64_t part = 0;
    for (std::size_t i = 0; i < fraction.size(); ++i) {
        if (!isDigit(fraction[i]))
            return 0;
        if (i < 6)
            part = part * 10 + std::uint64_t(fraction[i] - '0');
        else if (i == 6 && fraction[i] >= '5')
            ++part; // rounds to the nearest Hz
    }
    for (std::size_t i = fraction.size(); i < 6; ++i)
        part *= 10;
    return hz * 1000000 + part;
}

OtherContact contactOf(const RawRecord& record, Encoding encoding)
{
    const auto field = [&](UsedField name) {
        const std::string_view value = record.values[name];
        return encoding == Encoding::utf8 ? ansiFieldFromUtf8(value) : ansiFieldFromAnsi(value);
    };
    OtherContact contact;
    ContactFields& fields = contact.fields;
    fields[fieldCall] = field(callField);
    contact.start = startOf(record);
    if (contact.start) {
        const HamlogDateTime when = hamlogDateTime(*contact.start);
        fields[fieldDate] = when.date;
        fields[fieldTime] = when.time;
    }
    fields[fieldHis] = field(rstSentField);
    fields[fieldMy] = field(rstRcvdField);
    contact.loggedHz = hzOf(record.values[freqField]);
    fields[fieldFreq] = mhzTextFromHz(contact.loggedHz);
    const std::string mode = field(modeField);
    const std::string submode = field(submodeField);
    fields[fieldMode] =
        text::trim(submode).empty() || text::asciiLower(text::trim(mode)) == "ssb" ? mode : submode;
    fields[fieldGl] = field(gridField);
    fields[fieldName] = field(nameField);
    fields[fieldQth] = field(qthField);
    fields[fieldRemarks1] = field(commentField);
    fields[fieldRemarks2] = field(notesField);
    return contact;
}

std::vector<OtherContact> contactsOf(const std::vector<RawRecord>& records, Encoding encoding)
{
    std::vector<OtherContact> contacts;
    for (const RawRecord& record : records)
        contacts.push_back(contactOf(record, encoding));
    return contacts;
}

// How many <EOR>s from the end a start is tried after: twice as many each time.
constexpr std::size_t mostWanted = std::numeric_limits<std::size_t>::max() / 4;
std::size_t nextWanted(std::size_t wanted) { return std::min(wanted, mostWanted) * 2; }

// The <EOR>s seen reading back from the end, newest first: how many, and where those are that a
// start may be tried after (at each count wanted, and the oldest).
class EndsSeen {
public:
    explicit EndsSeen(std::size_t firstWanted) : next_(firstWanted) {}

    std::size_t count() const { return count_; }
    // One more, older than all before.
    void add(std::uint64_t offset)
    {
        ++count_;
        oldest_ = offset;
        if (count_ == next_) {
            atWanted_.emplace_back(count_, offset);
            next_ = nextWanted(next_);
        }
    }
    // The offset of the `n`th newest, `n` being a count wanted or all of them.
    std::uint64_t newest(std::size_t n) const
    {
        for (const auto& [at, offset] : atWanted_)
            if (at == n)
                return offset;
        return oldest_;
    }

private:
    std::size_t count_ = 0;
    std::size_t next_;
    std::uint64_t oldest_ = 0;
    std::vector<std::pair<std::size_t, std::uint64_t>> atWanted_;
};

// The most that reading holds: it goes on while less than the limit is held, a chunk at a time.
std::size_t mostHeld(std::size_t limit, std::size_t chunk)
{
    constexpr std::size_t all = std::numeric_limits<std::size_t>::max();
    return limit == 0 ? 0 : limit - 1 > all - chunk ? all : limit - 1 + chunk;
}

// The bytes read so far, [start, size) of the source, filled from the back into room for the
// most that can be read, taken at once: its pages are only touched as they are read into.
class TailBuffer {
public:
    TailBuffer(std::uint64_t size, std::size_t most)
        : size_(size), start_(size), room_(std::size_t(std::min<std::uint64_t>(size, most))),
          bytes_(new char[room_])
    {
    }

    std::uint64_t start() const { return start_; }
    std::uint64_t read() const { return size_ - start_; }
    // The most that can be held.
    std::size_t room() const { return room_; }
    std::string_view from(std::uint64_t offset) const
    {
        return std::string_view(bytes_.get() + (room_ - (size_ - offset)),
                                std::size_t(size_ - offset));
    }

    // Reads up to `chunk` bytes in front of what is held, within the room; false when the
    // source fails.
    bool extend(AdifSource& source, std::size_t chunk)
    {
        const std::size_t held = std::size_t(read());
        const std::size_t more = std::size_t(
            std::min<std::uint64_t>(std::min<std::uint64_t>(chunk, start_), room_ - held));
        if (!source.read(start_ - more, bytes_.get() + room_ - held - more, more))
            return false;
        start_ -= more;
        return true;
    }

private:
    std::uint64_t size_;
    std::uint64_t start_;
    std::size_t room_;
    std::unique_ptr<char[]> bytes_;
};

#ifdef _WIN32
class FileSource : public AdifSource {
public:
    explicit FileSource(const std::filesystem::path& path)
    {
        std::error_code ec;
        const std::filesystem::file_status status = std::filesystem::status(path, ec);
        if (!std::filesystem::exists(status)) {
            state_ = AdifFileState::missing;
        } else if (!std::filesystem::is_regular_file(status)) {
            state_ = AdifFileState::notRegular;
        } else {
            in_.open(path, std::ios::binary | std::ios::in);
            state_ = in_.is_open() ? AdifFileState::read : AdifFileState::unreadable;
        }
    }
    AdifFileState state() const { return state_; }
    std::optional<std::uint64_t> size() override
    {
        if (!in_.is_open())
            return std::nullopt;
        in_.seekg(0, std::ios::end);
        const std::streamoff end = in_.tellg();
        if (!in_ || end < 0)
            return std::nullopt;
        return std::uint64_t(end);
    }
    bool read(std::uint64_t offset, char* out, std::size_t count) override
    {
        in_.clear();
        in_.seekg(std::streamoff(offset));
        in_.read(out, std::streamsize(count));
        return in_.gcount() == std::streamsize(count);
    }

private:
    std::ifstream in_;
    AdifFileState state_ = AdifFileState::missing;
};
#else
// Opened first, without waiting, and then looked at: what is read is what was looked at, so a
// pipe or device put in the file's place meanwhile is refused and never waited for. Symbolic
// links are followed.
class FileSource : public AdifSource {
public:
    explicit FileSource(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
        if (fd_ < 0) {
            state_ = errno == ENOENT || errno == ENOTDIR ? AdifFileState::missing
                                                         : AdifFileState::unreadable;
            return;
        }
        struct stat status {};
        if (::fstat(fd_, &status) != 0) {
            state_ = AdifFileState::unreadable;
        } else if (!S_ISREG(status.st_mode) || status.st_size < 0) {
            state_ = AdifFileState::notRegular;
        } else {
            state_ = AdifFileState::read;
            size_ = std::uint64_t(status.st_size);
        }
    }
    AdifFileState state() const { return state_; }
    ~FileSource() override
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    std::optional<std::uint64_t> size() override { return size_; }
    bool read(std::uint64_t offset, char* out, std::size_t count) override
    {
        if (!size_)
            return false;
        while (count > 0) {
            const ssize_t got = ::pread(fd_, out, count, off_t(offset));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            out += got;
            offset += std::uint64_t(got);
            count -= std::size_t(got);
        }
        return true;
    }

private:
    int fd_;
    AdifFileState state_ = AdifFileState::missing;
    std::optional<std::uint64_t> size_;
};
#endif

class TextSource : public AdifSource {
public:
    explicit TextSource(std::string_view text) : text_(text) {}
    std::optional<std::uint64_t> size() override { return text_.size(); }
    bool read(std::uint64_t offset, char* out, std::size_t count) override
    {
        if (offset > text_.size() || count > text_.size() - offset)
            return false;
        std::memcpy(out, text_.data() + offset, count);
        return true;
    }

private:
    std::string_view text_;
};

} // namespace

std::vector<OtherContact> lastAdifContacts(AdifSource& source, std::size_t count,
                                           const AdifReadLimits& limits)
{
    const std::optional<std::uint64_t> size = source.size();
    if (!size || count == 0)
        return {};
    const std::size_t chunk = std::max<std::size_t>(limits.chunk, 1);
    TailBuffer tail(*size, mostHeld(limits.maxRead, chunk));
    // The <EOR>s seen. One inside a field's data is no boundary, so reading starts a record
    // further back and the oldest record read is not shown.
    std::size_t wanted = std::min(count, mostWanted) + 2;
    EndsSeen ends(wanted);
    std::vector<std::uint64_t> found; // in a chunk, oldest first
    // What the starts tried so far have found, kept for the next start further back.
    Utf8Check utf8;
    Encoding indexed = Encoding::utf8;
    CharacterIndex characters;
    RecordCounter counter(tail.room());
    while (true) {
        while (ends.count() < wanted && tail.start() > 0 && tail.read() < limits.maxRead) {
            const std::uint64_t before = tail.start();
            if (!tail.extend(source, chunk))
                return {};
            const std::string_view held = tail.from(tail.start());
            found.clear();
            for (const std::size_t at : endsOfRecords(held, std::size_t(before - tail.start())))
                found.push_back(tail.start() + at);
            for (auto end = found.rbegin(); end != found.rend(); ++end)
                ends.add(*end);
        }

        const bool fromFileStart = ends.count() < wanted && tail.start() == 0;
        const bool atLimit = ends.count() < wanted && !fromFileStart;
        std::uint64_t start = 0;
        if (!fromFileStart) {
            if (ends.count() == 0)
                return {};
            start = ends.newest(std::min(wanted, ends.count())) + 5;
        }
        const std::string_view text = tail.from(tail.start());
        const auto from = std::size_t(start - tail.start());
        const Encoding encoding = utf8.from(text, from) ? Encoding::utf8 : Encoding::cp932;
        if (encoding != indexed) {
            characters.clear();
            counter.clear();
            indexed = encoding;
        }
        TagReader reader(text, from, encoding, characters);

        // Enough when nothing lies further back: read forward once, unless earlier starts were
        // tried, whose readings this one meets.
        if ((fromFileStart || atLimit) && counter.empty())
            return contactsOf(newestRecords(reader, from, text.size(), count), encoding);
        // Or when the first record read may be dropped.
        const std::vector<RecordSpan>& records = counter.read(reader, from);
        if (fromFileStart || atLimit || records.size() > count) {
            if (records.empty())
                return {};
            // Only the newest are read again, from behind the <EOR> or <EOH> before the oldest
            // of them up to the <EOR> of the newest.
            const RecordSpan& oldest = records[records.size() - std::min(count, records.size())];
            const std::size_t begin =
                oldest.after == none ? from : counter.positionOf(oldest.after, text) + 5;
            return contactsOf(
                newestRecords(reader, begin, counter.positionOf(records.back().end, text), count),
                encoding);
        }
        wanted = nextWanted(wanted);
    }
}

AdifFileRead readAdifFile(const std::filesystem::path& file, std::size_t count)
{
    FileSource source(file);
    AdifFileRead read{source.state(), {}};
    if (read.state == AdifFileState::read)
        read.contacts = lastAdifContacts(source, count);
    return read;
}

std::vector<OtherContact> lastAdifContactsInFile(const std::filesystem::path& file,
                                                 std::size_t count)
{
    return readAdifFile(file, count).contacts;
}

std::vector<OtherContact> lastAdifContactsInText(std::string_view log, std::size_t count,
                                                 const AdifReadLimits& limits)
{
    TextSource source(log);
    return lastAdifContacts(source, count, limits);
}

} // namespace logger
