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
};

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

// Rows of the reference list: the digital-mode programs' contacts captioned "W-1" to "W-10",
// then the ADIF log's "A-1" to "A-10", each list newest first and cut at ten.
std::vector<ReferenceRow> otherContactRows(const std::vector<ContactFields>& wsjtxNewestFirst,
                                           const std::vector<ContactFields>& adifNewestFirst);

} // namespace logger
