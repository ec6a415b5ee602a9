#pragma once
// Contacts from other programs than Hamlog (the digital-mode programs' "QSO logged" datagrams,
// an ADIF log) in Hamlog's 14 fields, so that the reference list shows them beside Hamlog's
// rows and applyLoggedContact takes them as it takes Hamlog's.

#include "logger/LoggedContact.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace logger {

// Call, Date, Time, His, My, Freq, Mode, Code, GL, QSL, Name, QTH, Remarks1, Remarks2 in code
// page 932, as Hamlog answers them.
using ContactFields = decltype(ReferenceRow::fields);

// How many contacts of each source the list shows.
inline constexpr std::size_t otherContactCount = 10;

// A moment in UTC: days since 1970-01-01 and milliseconds into that day.
struct UtcMoment {
    std::int64_t days = 0;
    std::int64_t msOfDay = 0;

    bool operator==(const UtcMoment&) const = default;
};

// What the Freq field of a contact holds.
enum class FreqKind {
    logged, // the frequency as the source logged it (the transmit frequency of a datagram)
    dial,   // the dial frequency the sender reported last before the contact
};

// A contact of another source: its row's fields, and what the list needs beside them.
struct OtherContact {
    ContactFields fields;
    // When it began, to the second; nothing when the source gave no usable time.
    std::optional<UtcMoment> start;
    FreqKind freq = FreqKind::logged;
    // The frequency as logged, in Hz (0 when none): Freq holds it unless `freq` is dial.
    std::uint64_t loggedHz = 0;

    bool operator==(const OtherContact&) const = default;
};

// Whether two contacts are one: the same call (ASCII letter case ignored, outer blanks
// dropped) and starts known and within 60 seconds of each other.
bool sameContact(const OtherContact& a, const OtherContact& b);

// Hamlog's Date "yy/mm/dd" and Time "hh:mmJ" of a UTC moment, in Japan time (UTC+9).
// Empty texts for a moment out of the years 1 to 9999 or a time of day past 24 hours.
struct HamlogDateTime {
    std::string date;
    std::string time;
};
HamlogDateTime hamlogDateTime(const UtcMoment& utc);

// Days since 1970-01-01 of a proleptic Gregorian date; nothing for a date that does not exist.
std::optional<std::int64_t> daysFromCivil(int year, int month, int day);

// The MHz text of a frequency in Hz, as Hamlog keeps it: whole Hz, trailing zeros dropped
// down to kHz (7074000 -> "7.074", 14075500 -> "14.0755"); empty for 0.
std::string mhzTextFromHz(std::uint64_t hz);

// A text of any source in code page 932: UTF-8 decoded, then each character the code page
// lacks becomes "?" as everywhere else; control characters (CR and LF too) become spaces, so
// a field stays one line.
std::string ansiFieldFromUtf8(std::string_view utf8);
std::string ansiFieldFromAnsi(std::string_view ansi);

// A row of the reference list from another source: its caption and the contact it shows.
struct OtherRow {
    std::string caption;
    OtherContact contact;

    ReferenceRow row() const { return {caption, contact.fields}; }
};

// Rows of the reference list: the digital-mode programs' contacts captioned "W-1" to "W-10",
// then the ADIF log's "A-1" to "A-10", each list newest first and cut at ten. A log contact
// that is one of the datagrams' shown (sameContact) is left out: the datagram's row keeps the
// texts the log may have lost and the dial frequency.
std::vector<OtherRow> otherContactRows(const std::vector<OtherContact>& wsjtxNewestFirst,
                                       const std::vector<OtherContact>& adifNewestFirst);

} // namespace logger
