#pragma once
// The digital-mode programs' (WSJT-X, JTDX) UDP messages read here, in Qt's QDataStream
// framing (big-endian; schema 2 is Qt 5.2's stream, schema 3 Qt 5.4's, which write the fields
// read here alike). Every message starts with magic 0xadbccbda, schema, type (quint32 each)
// and the sender's id.
//
// Status (type 1), sent about once a second: Dial Frequency (quint64 Hz), Mode, DX call,
// Report, Tx Mode, Tx Enabled; then, added by later versions, Transmitting, Decoding (bool
// each), Rx DF, Tx DF (quint32 each), DE call, DE grid, DX grid, Tx Watchdog (bool), Sub-mode,
// Fast mode (bool), Special Operation Mode (quint8), Frequency Tolerance, T/R Period (quint32
// each), Configuration Name, Tx Message.
//
// QSO logged (type 5): Date & Time Off, DX call, DX grid, Tx frequency (quint64 Hz: the dial
// plus the operator's audio offset), Mode, Report sent, Report received, Tx power, Comments,
// Name; then, added by later versions, Date & Time On, Operator call, My call, My grid,
// Exchange sent, Exchange received, Propagation mode.
//
// Texts are UTF-8 byte arrays (quint32 length, 0xffffffff for a null one); a bool is one
// byte. A date-time is a qint64 Julian day, a quint32 millisecond of the day (0xffffffff for a
// null time) and a qint8 time-zone kind: 0 local time, 1 UTC, 2 an offset, whose qint32
// seconds follow, 3 a zone, whose QTimeZone follows (a QString id, UTF-16 with a quint32 byte
// length; for a fixed offset the id "OffsetFromUtc", then the QString id, the qint32 offset
// seconds, the QString name and abbreviation, the qint32 country and the QString comment).

#include "logger/OtherContacts.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace logger {

inline constexpr std::uint32_t wsjtxMagic = 0xadbccbda;
inline constexpr std::uint32_t wsjtxStatus = 1;
inline constexpr std::uint32_t wsjtxQsoLogged = 5;
// Longer texts are no message of a real sender: the datagram is dropped.
inline constexpr std::size_t wsjtxTextLimit = 1024;

// A status message: who sent it and its dial frequency.
struct WsjtxStatus {
    std::string id;
    std::uint64_t dialHz = 0;

    bool operator==(const WsjtxStatus&) const = default;
};

// A "QSO logged" message: who sent it and the contact, Freq the Tx frequency as logged.
struct WsjtxLogged {
    std::string id;
    OtherContact contact;
};

// One datagram read: nothing (std::monostate) for any other message, and for a datagram that
// is not whole and sound: another magic or schema, a field cut short, a text over the limit.
// Fields of later versions behind the known ones are ignored; a datagram of an older version
// that ends between two of the fields added later is taken.
//
// The contact of "QSO logged" in Hamlog's fields: Call the DX call; Date and Time in Japan
// time from Date & Time On (Off when On is absent or not usable); His the report sent, My the
// report received; Freq the Tx frequency in MHz; Mode; GL the DX grid; Name; Remarks1 the
// comments. A time in local time (kind 0) is read as UTC, as the senders' local time is
// unknown here; a time in a zone named by its IANA id gives no Date and Time (there is no zone
// database here), but the contact is kept.
using WsjtxMessage = std::variant<std::monostate, WsjtxStatus, WsjtxLogged>;
WsjtxMessage wsjtxMessageOf(std::string_view datagram);

// The contact's fields of a "QSO logged" datagram as above; nothing for anything else.
std::optional<ContactFields> contactFromWsjtxDatagram(std::string_view datagram);

// The most the Tx frequency of a contact lies above the dial: the senders' audio offsets stay
// below it. A status whose dial lies further off was sent after a change of band.
inline constexpr std::uint64_t wsjtxMostAudioHz = 5000;
// How many senders' dial frequencies are kept.
inline constexpr std::size_t wsjtxSenderLimit = 16;

// The contacts of the datagrams as they arrive, the ten newest kept. Freq of each holds the
// dial frequency of the latest status from the same sender that came before it, when the Tx
// frequency lies on that dial's channel (at most wsjtxMostAudioHz above it); without such a
// status, the Tx frequency as logged.
class WsjtxContacts {
public:
    // Takes one datagram; true when it added a contact.
    bool take(std::string_view datagram);
    const std::deque<OtherContact>& newestFirst() const { return contacts_; }

private:
    std::vector<WsjtxStatus> dials_; // the latest of each sender, the most recent last
    std::deque<OtherContact> contacts_;
};

} // namespace logger
