#pragma once
// The "QSO logged" datagram of the digital-mode programs (WSJT-X, JTDX): message type 5 of
// their UDP protocol, in Qt's QDataStream framing (big-endian; schema 2 is Qt 5.2's stream,
// schema 3 Qt 5.4's, which write the fields read here alike).
//
// Layout: magic 0xadbccbda, schema, type (quint32 each), the sender's id, then Date & Time
// Off, DX call, DX grid, Tx frequency (quint64 Hz), Mode, Report sent, Report received, Tx
// power, Comments, Name, Date & Time On, and fields added by later versions. Texts are UTF-8
// byte arrays (quint32 length, 0xffffffff for a null one); a date-time is a qint64 Julian day,
// a quint32 millisecond of the day and a qint8 time-zone kind (1 UTC, 2 an offset, whose qint32
// seconds follow).

#include "logger/OtherContacts.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace logger {

inline constexpr std::uint32_t wsjtxMagic = 0xadbccbda;
inline constexpr std::uint32_t wsjtxQsoLogged = 5;
// Longer texts are no contact of a real sender: the datagram is dropped.
inline constexpr std::size_t wsjtxTextLimit = 1024;

// The contact of a "QSO logged" datagram in Hamlog's fields: Call the DX call; Date and Time
// in Japan time from Date & Time On (Off when On is absent or not valid); His the report
// sent, My the report received; Freq the Tx frequency in MHz; Mode; GL the DX grid; Name;
// Remarks1 the comments. Nothing for any other message, and for a datagram that is not whole
// and sound: another magic or schema, a field cut short, a text over the limit, a time zone
// given by name. Fields of later versions behind the known ones are ignored; a datagram of an
// older version that ends between two fields after Name is taken.
std::optional<ContactFields> contactFromWsjtxDatagram(std::string_view datagram);

} // namespace logger
