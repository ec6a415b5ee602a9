#include "logger/WsjtxMessage.h"

#include <algorithm>

namespace logger {
namespace {

// Julian day number of 1970-01-01.
constexpr std::int64_t julianDayOfEpoch = 2440588;
constexpr std::int64_t msPerDay = 24 * 60 * 60 * 1000;

// A date-time as read: the UTC moment it names, when it names one that can be known here.
using Stamp = std::optional<UtcMoment>;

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
    bool i32(std::int32_t& out)
    {
        std::uint32_t v = 0;
        if (!u32(v))
            return false;
        out = static_cast<std::int32_t>(v);
        return true;
    }
    bool u64(std::uint64_t& out) { return number(8, out); }

    // A byte array; a null one reads as empty.
    bool text(std::string_view& out) { return bytes(out, 1); }
    bool text()
    {
        std::string_view unused;
        return text(unused);
    }

    // A QString, UTF-16 big-endian; its ASCII letters in `ascii`, anything else as '?'.
    bool qstring(std::string& ascii)
    {
        std::string_view units;
        if (!bytes(units, 2))
            return false;
        ascii.clear();
        for (std::size_t i = 0; i < units.size(); i += 2) {
            const bool plain = units[i] == 0 && static_cast<unsigned char>(units[i + 1]) < 0x80;
            ascii += plain ? units[i + 1] : '?';
        }
        return true;
    }
    bool qstring()
    {
        std::string unused;
        return qstring(unused);
    }

    // A QDateTime as the UTC moment it names.
    bool dateTime(Stamp& out)
    {
        std::uint64_t julian = 0;
        std::uint32_t ms = 0;
        std::uint8_t zoneKind = 0;
        if (!u64(julian) || !u32(ms) || !u8(zoneKind))
            return false;
        std::int32_t offsetSeconds = 0;
        bool known = true;
        switch (zoneKind) {
        case 0: // the sender's local time: taken as UTC, which is what the senders keep
        case 1: break;
        case 2:
            if (!i32(offsetSeconds))
                return false;
            break;
        case 3:
            if (!timeZone(offsetSeconds, known))
                return false;
            break;
        default: return false;
        }
        out.reset();
        const auto day = static_cast<std::int64_t>(julian);
        // A null date is the lowest qint64; a null time 0xffffffff.
        if (!known || ms >= msPerDay || day < -1000000000 || day > 1000000000)
            return true;
        std::int64_t days = day - julianDayOfEpoch;
        std::int64_t msOfDay = static_cast<std::int64_t>(ms) - offsetSeconds * 1000LL;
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
    // A QTimeZone: the offset of one with a fixed offset; `known` false for one named by its
    // IANA id, whose offset needs a zone database.
    bool timeZone(std::int32_t& offsetSeconds, bool& known)
    {
        std::string id;
        if (!qstring(id))
            return false;
        known = id == "OffsetFromUtc";
        if (!known)
            return true;
        std::int32_t country = 0;
        return qstring() && i32(offsetSeconds) && qstring() && qstring() && i32(country)
               && qstring();
    }

    // A byte array or QString whose byte length is a multiple of `unit`.
    bool bytes(std::string_view& out, std::size_t unit)
    {
        std::uint32_t length = 0;
        if (!u32(length))
            return false;
        if (length == 0xffffffffu) {
            out = {};
            return true;
        }
        if (length > wsjtxTextLimit || length % unit != 0 || length > bytes_.size() - pos_)
            return false;
        out = bytes_.substr(pos_, length);
        pos_ += length;
        return true;
    }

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

// The fields behind Tx Enabled of a status, in the order the versions added them.
enum class Later { flag, number, text };
constexpr Later laterStatusFields[] = {
    Later::flag,   // Transmitting
    Later::flag,   // Decoding
    Later::number, // Rx DF
    Later::number, // Tx DF
    Later::text,   // DE call
    Later::text,   // DE grid
    Later::text,   // DX grid
    Later::flag,   // Tx Watchdog
    Later::text,   // Sub-mode
    Later::flag,   // Fast mode
    Later::flag,   // Special Operation Mode
    Later::number, // Frequency Tolerance
    Later::number, // T/R Period
    Later::text,   // Configuration Name
    Later::text,   // Tx Message
};

std::optional<WsjtxStatus> statusOf(Reader& in, std::string_view id)
{
    WsjtxStatus status{std::string(id), 0};
    std::uint8_t txEnabled = 0;
    if (!in.u64(status.dialHz) || !in.text() || !in.text() || !in.text() || !in.text()
        || !in.u8(txEnabled))
        return std::nullopt;
    // Each later field is there whole or not at all.
    for (const Later field : laterStatusFields) {
        if (in.atEnd())
            break;
        std::uint8_t flag = 0;
        std::uint32_t number = 0;
        const bool whole = field == Later::flag     ? in.u8(flag)
                           : field == Later::number ? in.u32(number)
                                                    : in.text();
        if (!whole)
            return std::nullopt;
    }
    return status;
}

std::optional<WsjtxLogged> loggedOf(Reader& in, std::string_view id)
{
    Stamp off;
    std::string_view call, grid, mode, sent, received, power, comments, name;
    std::uint64_t hz = 0;
    if (!in.dateTime(off) || !in.text(call) || !in.text(grid) || !in.u64(hz) || !in.text(mode)
        || !in.text(sent) || !in.text(received) || !in.text(power) || !in.text(comments)
        || !in.text(name))
        return std::nullopt;

    // Fields of later versions: each is there whole or not at all.
    Stamp on;
    if (!in.atEnd() && !in.dateTime(on))
        return std::nullopt;
    for (int later = 0; later < 6 && !in.atEnd(); ++later) {
        // Operator call, My call, My grid, Exchange sent, Exchange received, Propagation mode.
        if (!in.text())
            return std::nullopt;
    }

    WsjtxLogged logged{std::string(id), {}};
    OtherContact& contact = logged.contact;
    ContactFields& fields = contact.fields;
    fields[fieldCall] = ansiFieldFromUtf8(call);
    contact.start = on ? on : off;
    if (contact.start) {
        const HamlogDateTime when = hamlogDateTime(*contact.start);
        fields[fieldDate] = when.date;
        fields[fieldTime] = when.time;
    }
    fields[fieldHis] = ansiFieldFromUtf8(sent);
    fields[fieldMy] = ansiFieldFromUtf8(received);
    fields[fieldFreq] = mhzTextFromHz(hz);
    contact.loggedHz = hz;
    fields[fieldMode] = ansiFieldFromUtf8(mode);
    fields[fieldGl] = ansiFieldFromUtf8(grid);
    fields[fieldName] = ansiFieldFromUtf8(name);
    fields[fieldRemarks1] = ansiFieldFromUtf8(comments);
    return logged;
}

} // namespace

WsjtxMessage wsjtxMessageOf(std::string_view datagram)
{
    Reader in(datagram);
    std::uint32_t magic = 0;
    std::uint32_t schema = 0;
    std::uint32_t type = 0;
    std::string_view id;
    if (!in.u32(magic) || magic != wsjtxMagic || !in.u32(schema) || schema < 2 || schema > 3
        || !in.u32(type) || !in.text(id))
        return {};
    if (type == wsjtxStatus) {
        if (std::optional<WsjtxStatus> status = statusOf(in, id))
            return std::move(*status);
    } else if (type == wsjtxQsoLogged) {
        if (std::optional<WsjtxLogged> logged = loggedOf(in, id))
            return std::move(*logged);
    }
    return {};
}

std::optional<ContactFields> contactFromWsjtxDatagram(std::string_view datagram)
{
    WsjtxMessage message = wsjtxMessageOf(datagram);
    if (auto* logged = std::get_if<WsjtxLogged>(&message))
        return std::move(logged->contact.fields);
    return std::nullopt;
}

bool WsjtxContacts::take(std::string_view datagram)
{
    WsjtxMessage message = wsjtxMessageOf(datagram);
    if (auto* status = std::get_if<WsjtxStatus>(&message)) {
        const auto same = [&](const WsjtxStatus& s) { return s.id == status->id; };
        dials_.erase(std::remove_if(dials_.begin(), dials_.end(), same), dials_.end());
        if (dials_.size() == wsjtxSenderLimit)
            dials_.erase(dials_.begin());
        dials_.push_back(std::move(*status));
        return false;
    }
    auto* logged = std::get_if<WsjtxLogged>(&message);
    if (!logged)
        return false;
    OtherContact& contact = logged->contact;
    const auto sender = std::find_if(dials_.begin(), dials_.end(),
                                     [&](const WsjtxStatus& s) { return s.id == logged->id; });
    if (sender != dials_.end() && sender->dialHz != 0 && sender->dialHz <= contact.loggedHz
        && contact.loggedHz - sender->dialHz <= wsjtxMostAudioHz) {
        contact.fields[fieldFreq] = mhzTextFromHz(sender->dialHz);
        contact.freq = FreqKind::dial;
    }
    contacts_.push_front(std::move(contact));
    while (contacts_.size() > otherContactCount)
        contacts_.pop_back();
    return true;
}

} // namespace logger
