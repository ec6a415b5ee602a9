#include "logger/AdifLog.h"

#include "text/AnsiText.h"
#include "text/Utf8.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <system_error>
#include <utility>

namespace logger {
namespace {

enum class Encoding { utf8, cp932 };

// One record as read: lower-case field names with their data, undecoded.
using RawRecord = std::vector<std::pair<std::string, std::string_view>>;

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool isNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'
           || c == '-';
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Whether an <EOR> (any letter case) starts at `pos`.
bool endOfRecordAt(std::string_view text, std::size_t pos)
{
    return text.size() - pos >= 5 && text[pos] == '<' && lower(text[pos + 1]) == 'e'
           && lower(text[pos + 2]) == 'o' && lower(text[pos + 3]) == 'r' && text[pos + 4] == '>';
}

// Where `count` characters from `from` end: UTF-16 units of UTF-8, or code page 932
// characters; npos when the text ends first or the count ends inside a character.
std::size_t characterEnd(std::string_view text, std::size_t from, std::size_t count,
                         Encoding encoding)
{
    std::size_t pos = from;
    std::size_t units = 0;
    while (units < count) {
        if (pos >= text.size())
            return std::string_view::npos;
        std::size_t length = 1;
        std::size_t weight = 1;
        if (encoding == Encoding::utf8) {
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

// Whether data that ends at `end` is followed by what follows a field: the next tag, white
// space or the end of the text.
bool endsAtBoundary(std::string_view text, std::size_t end)
{
    return end != std::string_view::npos
           && (end == text.size() || text[end] == '<' || isSpace(text[end]));
}

// The records of `text`, read forward; a record counts once its <EOR> is read. <EOH> drops
// what was read before it (the header's fields).
std::vector<RawRecord> parseRecords(std::string_view text, Encoding encoding)
{
    std::vector<RawRecord> records;
    RawRecord current;
    std::size_t pos = 0;
    while (true) {
        pos = text.find('<', pos);
        if (pos == std::string_view::npos)
            break;
        std::size_t p = pos + 1;
        while (p < text.size() && isNameChar(text[p]))
            ++p;
        std::string name(text.substr(pos + 1, p - pos - 1));
        for (char& c : name)
            c = lower(c);
        if (name.empty() || p >= text.size()) {
            ++pos; // a "<" of free text
            continue;
        }
        if (text[p] == '>') {
            if (name == "eor") {
                if (!current.empty())
                    records.push_back(std::move(current));
                current.clear();
            } else if (name == "eoh") {
                current.clear();
            }
            pos = p + 1;
            continue;
        }
        // <NAME:LENGTH> or <NAME:LENGTH:TYPE>
        if (text[p] != ':') {
            ++pos;
            continue;
        }
        std::size_t q = p + 1;
        std::size_t length = 0;
        while (q < text.size() && isDigit(text[q]) && q - p <= 9)
            length = length * 10 + std::size_t(text[q++] - '0');
        if (q == p + 1 || q >= text.size() || (text[q] != '>' && text[q] != ':')) {
            ++pos;
            continue;
        }
        if (text[q] == ':') {
            ++q;
            while (q < text.size() && isNameChar(text[q]))
                ++q;
            if (q >= text.size() || text[q] != '>') {
                ++pos;
                continue;
            }
        }
        const std::size_t data = q + 1;
        const std::size_t byteEnd =
            length <= text.size() - data ? data + length : std::string_view::npos;
        const std::size_t charEnd = characterEnd(text, data, length, encoding);
        const std::size_t preferred = encoding == Encoding::utf8 ? charEnd : byteEnd;
        const std::size_t other = encoding == Encoding::utf8 ? byteEnd : charEnd;
        std::size_t end = endsAtBoundary(text, preferred)       ? preferred
                          : endsAtBoundary(text, other)         ? other
                          : preferred != std::string_view::npos ? preferred
                                                                : other;
        if (end == std::string_view::npos) {
            // A length past the end of what was read: a record still being written, or a
            // length that lies. Its data is read as free text.
            pos = data;
            continue;
        }
        const bool known = std::any_of(current.begin(), current.end(),
                                       [&](const auto& field) { return field.first == name; });
        if (!known)
            current.emplace_back(std::move(name), text.substr(data, end - data));
        pos = end;
    }
    return records;
}

std::string_view valueOf(const RawRecord& record, std::string_view name)
{
    for (const auto& [fieldName, value] : record)
        if (fieldName == name)
            return value;
    return {};
}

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
    const std::string_view date = trimmed(valueOf(record, "qso_date"));
    const std::string_view time = trimmed(valueOf(record, "time_on"));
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

ContactFields fieldsOf(const RawRecord& record, Encoding encoding)
{
    const auto field = [&](std::string_view name) {
        const std::string_view value = valueOf(record, name);
        return encoding == Encoding::utf8 ? ansiFieldFromUtf8(value) : ansiFieldFromAnsi(value);
    };
    ContactFields fields;
    fields[fieldCall] = field("call");
    if (const std::optional<UtcMoment> start = startOf(record)) {
        const HamlogDateTime when = hamlogDateTime(*start);
        fields[fieldDate] = when.date;
        fields[fieldTime] = when.time;
    }
    fields[fieldHis] = field("rst_sent");
    fields[fieldMy] = field("rst_rcvd");
    fields[fieldFreq] = mhzTextFromHz(hzOf(valueOf(record, "freq")));
    const std::string mode = field("mode");
    const std::string submode = field("submode");
    fields[fieldMode] =
        text::trim(submode).empty() || text::asciiLower(text::trim(mode)) == "ssb" ? mode : submode;
    fields[fieldGl] = field("gridsquare");
    fields[fieldName] = field("name");
    fields[fieldQth] = field("qth");
    fields[fieldRemarks1] = field("comment");
    fields[fieldRemarks2] = field("notes");
    return fields;
}

// The bytes read so far, [start, size) of the source, filled from the back.
class TailBuffer {
public:
    explicit TailBuffer(std::uint64_t size) : size_(size), start_(size) {}

    std::uint64_t start() const { return start_; }
    std::uint64_t read() const { return size_ - start_; }
    std::string_view from(std::uint64_t offset) const
    {
        return std::string_view(bytes_.data() + (bytes_.size() - (size_ - offset)),
                                std::size_t(size_ - offset));
    }

    // Reads up to `chunk` bytes in front of what is held; false when the source fails.
    bool extend(AdifSource& source, std::size_t chunk)
    {
        const std::size_t more = std::size_t(std::min<std::uint64_t>(chunk, start_));
        const std::size_t held = std::size_t(read());
        if (bytes_.size() < held + more) {
            std::string grown(std::max(bytes_.size() * 2, held + more), '\0');
            std::memcpy(grown.data() + grown.size() - held, bytes_.data() + bytes_.size() - held,
                        held);
            bytes_.swap(grown);
        }
        char* front = bytes_.data() + bytes_.size() - held - more;
        if (!source.read(start_ - more, front, more))
            return false;
        start_ -= more;
        return true;
    }

private:
    std::uint64_t size_;
    std::uint64_t start_;
    std::string bytes_;
};

class FileSource : public AdifSource {
public:
    explicit FileSource(const std::filesystem::path& path)
    {
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec))
            in_.open(path, std::ios::binary | std::ios::in);
    }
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
};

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

std::vector<ContactFields> lastAdifContacts(AdifSource& source, std::size_t count,
                                            const AdifReadLimits& limits)
{
    const std::optional<std::uint64_t> size = source.size();
    if (!size || count == 0)
        return {};
    TailBuffer tail(*size);
    // Offsets of every <EOR> seen, newest first. One inside a field's data is no boundary, so
    // reading starts a record further back and the oldest record read is not shown.
    std::vector<std::uint64_t> ends;
    constexpr std::size_t most = std::numeric_limits<std::size_t>::max() / 4;
    std::size_t wanted = std::min(count, most) + 2;
    const std::size_t chunk = std::max<std::size_t>(limits.chunk, 1);
    while (true) {
        while (ends.size() < wanted && tail.start() > 0 && tail.read() < limits.maxRead) {
            const std::uint64_t before = tail.start();
            if (!tail.extend(source, chunk))
                return {};
            const std::string_view held = tail.from(tail.start());
            std::vector<std::uint64_t> found;
            for (std::size_t i = 0; i < before - tail.start(); ++i) {
                i = held.find('<', i);
                if (i == std::string_view::npos || i >= before - tail.start())
                    break;
                if (endOfRecordAt(held, i))
                    found.push_back(tail.start() + i);
            }
            ends.insert(ends.end(), found.rbegin(), found.rend());
        }

        const bool fromFileStart = ends.size() < wanted && tail.start() == 0;
        const bool atLimit = ends.size() < wanted && !fromFileStart;
        std::uint64_t start = 0;
        if (!fromFileStart) {
            if (ends.empty())
                return {};
            start = ends[std::min(wanted, ends.size()) - 1] + 5;
        }
        const std::string_view text = tail.from(start);
        const Encoding encoding = text::isUtf8(text) ? Encoding::utf8 : Encoding::cp932;
        const std::vector<RawRecord> records = parseRecords(text, encoding);

        // Enough when the first record read may be dropped, or when nothing lies further back.
        if (records.size() > count || fromFileStart || atLimit) {
            std::vector<ContactFields> contacts;
            const std::size_t keep = std::min(count, records.size());
            for (std::size_t i = 0; i < keep; ++i)
                contacts.push_back(fieldsOf(records[records.size() - 1 - i], encoding));
            return contacts;
        }
        wanted = std::min(wanted, most) * 2;
    }
}

std::vector<ContactFields> lastAdifContactsInFile(const std::filesystem::path& file,
                                                  std::size_t count)
{
    FileSource source(file);
    return lastAdifContacts(source, count);
}

std::vector<ContactFields> lastAdifContactsInText(std::string_view log, std::size_t count,
                                                  const AdifReadLimits& limits)
{
    TextSource source(log);
    return lastAdifContacts(source, count, limits);
}

} // namespace logger
