#pragma once
// Datagrams of the digital-mode programs' UDP protocol, written field by field as Qt's
// QDataStream writes them, for the tests and the fuzz seeds.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class WsjtxDatagram {
public:
    WsjtxDatagram& u8(std::uint8_t v) { return put(v, 1).mark(); }
    WsjtxDatagram& u32(std::uint32_t v) { return put(v, 4).mark(); }
    WsjtxDatagram& u64(std::uint64_t v) { return put(v, 8).mark(); }
    // A byte array; nothing for a null one.
    WsjtxDatagram& text(std::optional<std::string_view> v)
    {
        if (!v)
            return u32(0xffffffffu);
        put(std::uint32_t(v->size()), 4);
        bytes_ += *v;
        return mark();
    }
    // A QDateTime: Julian day, millisecond of the day, time-zone kind, the offset for kind 2.
    WsjtxDatagram& dateTime(std::int64_t julianDay, std::uint32_t ms, std::uint8_t zoneKind = 1,
                            std::int32_t offsetSeconds = 0)
    {
        put(std::uint64_t(julianDay), 8);
        put(ms, 4);
        put(zoneKind, 1);
        if (zoneKind == 2)
            put(std::uint32_t(offsetSeconds), 4);
        return mark();
    }
    WsjtxDatagram& header(std::uint32_t schema, std::uint32_t type, std::string_view id = "WSJT-X")
    {
        return u32(0xadbccbda).u32(schema).u32(type).text(id);
    }
    WsjtxDatagram& raw(std::string_view bytes)
    {
        bytes_ += bytes;
        return mark();
    }

    const std::string& bytes() const { return bytes_; }
    // Byte offsets at which a field ends.
    const std::vector<std::size_t>& fieldEnds() const { return ends_; }

private:
    WsjtxDatagram& put(std::uint64_t v, int size)
    {
        for (int i = size - 1; i >= 0; --i)
            bytes_ += char((v >> (8 * i)) & 0xff);
        return *this;
    }
    WsjtxDatagram& mark()
    {
        ends_.push_back(bytes_.size());
        return *this;
    }

    std::string bytes_;
    std::vector<std::size_t> ends_;
};

// Julian day numbers of the dates the tests use.
inline constexpr std::int64_t julian2024May1 = 2460432;
inline constexpr std::int64_t julian2024Dec31 = 2460676;

// A "QSO logged" message as WSJT-X 2.6 sends it: JA1ABC in PM95 on FT8, 14.0755 MHz, logged
// 2024-05-01 03:04:30 UTC (on) to 03:05:45 (off). Fields after Name as the caller gives.
struct QsoLogged {
    std::uint32_t schema = 2;
    std::int64_t julianDay = julian2024May1;
    std::uint32_t offMs = (3 * 3600 + 5 * 60 + 45) * 1000;
    std::uint32_t onMs = (3 * 3600 + 4 * 60 + 30) * 1000;
    std::optional<std::string_view> call = "JA1ABC";
    std::optional<std::string_view> grid = "PM95";
    std::uint64_t hz = 14075500;
    std::optional<std::string_view> mode = "FT8";
    std::optional<std::string_view> sent = "-10";
    std::optional<std::string_view> received = "+03";
    std::optional<std::string_view> power = "50";
    std::optional<std::string_view> comments = "TNX QSO";
    std::optional<std::string_view> name = "Taro";

    // Up to Name; then Date & Time On and the six texts of later versions.
    WsjtxDatagram write(bool later = true) const
    {
        WsjtxDatagram d;
        d.header(schema, 5)
            .dateTime(julianDay, offMs)
            .text(call)
            .text(grid)
            .u64(hz)
            .text(mode)
            .text(sent)
            .text(received)
            .text(power)
            .text(comments)
            .text(name);
        if (later) {
            d.dateTime(julianDay, onMs);
            d.text(std::nullopt)
                .text("JA1XYZ")
                .text("PM96")
                .text(std::nullopt)
                .text(std::nullopt)
                .text(std::nullopt);
        }
        return d;
    }
};
