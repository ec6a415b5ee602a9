#include "logger/WsjtxMessage.h"

namespace logger {
namespace {

// Julian day number of 1970-01-01.
constexpr std::int64_t julianDayOfEpoch = 2440588;
constexpr std::int64_t msPerDay = 24 * 60 * 60 * 1000;

// Reads big-endian fields one after the other; a read past the end fails and stays failed.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    bool atEnd() const { return pos_ == bytes_.size(); }

    bool u8(std::uint8_t& out)
    {
        std::uint64_t v = 0;
        if (!number(1, v))
            return false;
        out = static_cast<std::uint8_t>(v);
        return true;
    }
    bool u32(std::uint32_t& out)
    {
        std::uint64_t v = 0;
        if (!number(4, v))
            return false;
        out = static_cast<std::uint32_t>(v);
        return true;
    }
    bool u64(std::uint64_t& out) { return number(8, out); }

    // A byte array; a null one reads as empty.
    bool text(std::string_view& out)
    {
        std::uint32_t length = 0;
        if (!u32(length))
            return false;
        if (length == 0xffffffffu) {
            out = {};
            return true;
        }
        if (length > wsjtxTextLimit || length > bytes_.size() - pos_)
            return false;
        out = bytes_.substr(pos_, length);
        pos_ += length;
        return true;
    }

    // A QDateTime as the UTC moment it names; nothing in `out` for a null or local one.
    bool dateTime(std::optional<UtcMoment>& out)
    {
        std::uint64_t julian = 0;
        std::uint32_t ms = 0;
        std::uint8_t zoneKind = 0;
        if (!u64(julian) || !u32(ms) || !u8(zoneKind))
            return false;
        std::int64_t offsetSeconds = 0;
        switch (zoneKind) {
        case 0: // local time of the sender, whose zone is unknown here
        case 1: break;
        case 2: {
            std::uint32_t offset = 0;
            if (!u32(offset))
                return false;
            offsetSeconds = static_cast<std::int32_t>(offset);
            break;
        }
        default: // a named zone (3) has a layout of its own; the senders never use it
            return false;
        }
        out.reset();
        const auto day = static_cast<std::int64_t>(julian);
        // A null date is the lowest qint64; a null time 0xffffffff.
        if (zoneKind == 0 || ms >= msPerDay || day < -1000000000 || day > 1000000000)
            return true;
        std::int64_t days = day - julianDayOfEpoch;
        std::int64_t msOfDay = static_cast<std::int64_t>(ms) - offsetSeconds * 1000;
        days += msOfDay / msPerDay;
        msOfDay %= msPerDay;
        if (msOfDay < 0) {
            msOfDay += msPerDay;
            --days;
        }
        out = UtcMoment{days, msOfDay};
        return true;
    }

private:
    bool number(std::size_t size, std::uint64_t& out)
    {
        if (size > bytes_.size() - pos_)
            return false;
        out = 0;
        for (std::size_t i = 0; i < size; ++i)
            out = (out << 8) | static_cast<unsigned char>(bytes_[pos_ + i]);
        pos_ += size;
        return true;
    }

    std::string_view bytes_;
    std::size_t pos_ = 0;
};

} // namespace

std::optional<ContactFields> contactFromWsjtxDatagram(std::string_view datagram)
{
    Reader in(datagram);
    std::uint32_t magic = 0;
    std::uint32_t schema = 0;
    std::uint32_t type = 0;
    std::string_view id;
    if (!in.u32(magic) || magic != wsjtxMagic || !in.u32(schema) || schema < 2 || schema > 3
        || !in.u32(type) || type != wsjtxQsoLogged || !in.text(id))
        return std::nullopt;

    std::optional<UtcMoment> off;
    std::string_view call, grid, mode, sent, received, power, comments, name;
    std::uint64_t hz = 0;
    if (!in.dateTime(off) || !in.text(call) || !in.text(grid) || !in.u64(hz) || !in.text(mode)
        || !in.text(sent) || !in.text(received) || !in.text(power) || !in.text(comments)
        || !in.text(name))
        return std::nullopt;

    // Fields of later versions: each is there whole or not at all.
    std::optional<UtcMoment> on;
    if (!in.atEnd() && !in.dateTime(on))
        return std::nullopt;
    for (int later = 0; later < 6 && !in.atEnd(); ++later) {
        // Operator call, My call, My grid, Exchange sent, Exchange received, Propagation mode.
        std::string_view unused;
        if (!in.text(unused))
            return std::nullopt;
    }

    ContactFields fields;
    fields[fieldCall] = ansiFieldFromUtf8(call);
    if (const std::optional<UtcMoment>& start = on ? on : off) {
        const HamlogDateTime when = hamlogDateTime(*start);
        fields[fieldDate] = when.date;
        fields[fieldTime] = when.time;
    }
    fields[fieldHis] = ansiFieldFromUtf8(sent);
    fields[fieldMy] = ansiFieldFromUtf8(received);
    fields[fieldFreq] = mhzTextFromHz(hz);
    fields[fieldMode] = ansiFieldFromUtf8(mode);
    fields[fieldGl] = ansiFieldFromUtf8(grid);
    fields[fieldName] = ansiFieldFromUtf8(name);
    fields[fieldRemarks1] = ansiFieldFromUtf8(comments);
    return fields;
}

} // namespace logger
