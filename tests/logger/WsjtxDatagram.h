#pragma once
// Datagrams of the digital-mode programs' UDP protocol, written field by field by Qt's own
// QDataStream, as the senders write them (schema 2 is the stream of Qt 5.2, schema 3 that of
// Qt 5.4), for the tests.

#include <QByteArray>
#include <QDataStream>
#include <QDate>
#include <QDateTime>
#include <QIODevice>
#include <QTime>
#include <QTimeZone>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class WsjtxDatagram {
public:
    explicit WsjtxDatagram(std::uint32_t schema = 2)
        : version_(schema == 3 ? QDataStream::Qt_5_4 : QDataStream::Qt_5_2)
    {
    }

    WsjtxDatagram& flag(bool v) { return put(v); }
    WsjtxDatagram& u8(quint8 v) { return put(v); }
    WsjtxDatagram& u32(quint32 v) { return put(v); }
    WsjtxDatagram& u64(quint64 v) { return put(v); }
    // A byte array; nothing for a null one.
    WsjtxDatagram& text(std::optional<std::string_view> v)
    {
        return put(v ? QByteArray(v->data(), qsizetype(v->size())) : QByteArray());
    }
    WsjtxDatagram& dateTime(const QDateTime& v) { return put(v); }
    // The parts of a date-time, for those that QDateTime does not make (a null time on a
    // date, a zone kind that Qt does not have).
    WsjtxDatagram& date(const QDate& v) { return put(v); }
    WsjtxDatagram& time(const QTime& v) { return put(v); }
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
    template <typename T> WsjtxDatagram& put(const T& v)
    {
        QByteArray field;
        QDataStream out(&field, QIODevice::WriteOnly);
        out.setVersion(version_);
        out << v;
        bytes_.append(field.constData(), std::size_t(field.size()));
        return mark();
    }
    WsjtxDatagram& mark()
    {
        ends_.push_back(bytes_.size());
        return *this;
    }

    int version_;
    std::string bytes_;
    std::vector<std::size_t> ends_;
};

inline QDateTime utc(int year, int month, int day, int h, int m, int s = 0, int ms = 0)
{
    return QDateTime(QDate(year, month, day), QTime(h, m, s, ms), Qt::UTC);
}

// A "QSO logged" message as WSJT-X 2.6 sends it: JA1ABC in PM95 on FT8, 14.0755 MHz, logged
// 2024-05-01 03:04:30 UTC (on) to 03:05:45 (off). Fields after Name as the caller gives.
struct QsoLogged {
    std::uint32_t schema = 2;
    QDateTime off = utc(2024, 5, 1, 3, 5, 45);
    QDateTime on = utc(2024, 5, 1, 3, 4, 30);
    std::optional<std::string_view> call = "JA1ABC";
    std::optional<std::string_view> grid = "PM95";
    std::uint64_t hz = 14075500;
    std::optional<std::string_view> mode = "FT8";
    std::optional<std::string_view> sent = "-10";
    std::optional<std::string_view> received = "+03";
    std::optional<std::string_view> power = "50";
    std::optional<std::string_view> comments = "TNX QSO";
    std::optional<std::string_view> name = "Taro";
    std::string_view id = "WSJT-X";

    // Up to Name; then Date & Time On and the six texts of later versions.
    WsjtxDatagram write(bool later = true) const
    {
        WsjtxDatagram d(schema);
        d.header(schema, 5, id)
            .dateTime(off)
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
            d.dateTime(on);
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

// A status message as WSJT-X 2.6 sends it about once a second: dial 14.074 MHz on FT8, Tx
// offset 1500 Hz. `later` false ends it after Tx Enabled, as the first senders did.
struct Status {
    std::uint32_t schema = 2;
    std::string_view id = "WSJT-X";
    std::uint64_t dialHz = 14074000;

    WsjtxDatagram write(bool later = true) const
    {
        WsjtxDatagram d(schema);
        d.header(schema, 1, id)
            .u64(dialHz)
            .text("FT8")
            .text("JA1ABC")
            .text("-10")
            .text("FT8")
            .flag(false);
        if (later) {
            d.flag(false)                    // Transmitting
                .flag(false)                 // Decoding
                .u32(1200)                   // Rx DF
                .u32(1500)                   // Tx DF
                .text("JA1XYZ")              // DE call
                .text("PM96")                // DE grid
                .text("PM95")                // DX grid
                .flag(false)                 // Tx Watchdog
                .text(std::nullopt)          // Sub-mode
                .flag(false)                 // Fast mode
                .u8(0)                       // Special Operation Mode
                .u32(0xffffffffu)            // Frequency Tolerance
                .u32(0xffffffffu)            // T/R Period
                .text("Default")             // Configuration Name
                .text("JA1ABC JA1XYZ R+03"); // Tx Message
        }
        return d;
    }
};
