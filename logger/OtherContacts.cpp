/*
 * Converts contacts from other sources into Hamlog's field texts and merges them into the
 * reference list's extra rows. Dates work through a day count since 1970-01-01 with the
 * civilFromDays and daysOfCivil pair; daysFromCivil uses that pair to reject impossible dates, and
 * hamlogDateTime shifts a UTC moment to Japan time before formatting it. Text fields pass through
 * oneLine so no control byte reaches a row. otherContactRows uses sameContact to drop log rows
 * that repeat a shown datagram row.
 */
#include "logger/OtherContacts.h"

#include "text/AnsiText.h"
#include "text/Utf8.h"

#include <algorithm>
#include <cstdio>

namespace logger {
namespace {

constexpr std::int64_t msPerDay = 24 * 60 * 60 * 1000;
constexpr std::int64_t japanOffsetMs = 9 * 60 * 60 * 1000;

struct Civil {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

// Howard Hinnant's days-to-civil for the proleptic Gregorian calendar.
Civil civilFromDays(std::int64_t z)
{
    // Shifting by 719468 makes day 0 fall on 0000-03-01, so each 400-year era of 146097 days
    // starts in March and the leap day is the last day of its year. The era division rounds down
    // for negative days.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {y + (m <= 2), m, d};
}

std::int64_t daysOfCivil(std::int64_t y, unsigned m, unsigned d)
{
    // January and February count as the last two months of the year before, mirroring
    // civilFromDays.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Days 0001-01-01 and 9999-12-31 counted from 1970-01-01.
constexpr std::int64_t firstDay = -719162;
constexpr std::int64_t lastDay = 2932896;

std::string oneLine(std::string ansi)
{
    for (char& c : ansi)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return ansi;
}

} // namespace

std::optional<std::int64_t> daysFromCivil(int year, int month, int day)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    const std::int64_t days = daysOfCivil(year, unsigned(month), unsigned(day));
    const Civil back = civilFromDays(days);
    // The round trip rejects a day the month lacks: 2023-02-29 comes back as 2023-03-01, so the
    // month differs.
    if (back.month != unsigned(month) || back.day != unsigned(day))
        return std::nullopt; // 31 April, 29 February of a common year
    return days;
}

HamlogDateTime hamlogDateTime(const UtcMoment& utc)
{
    if (utc.days < firstDay || utc.days > lastDay || utc.msOfDay < 0 || utc.msOfDay >= msPerDay)
        return {};
    // Adding nine hours can roll into the next day: msOfDay 72000000 (20:00 UTC) on day 0 gives
    // 104400000, which is day 1 at 10800000 ms, written "70/01/02" and "03:00J".
    const std::int64_t japanMs = utc.msOfDay + japanOffsetMs;
    const std::int64_t days = utc.days + japanMs / msPerDay;
    const std::int64_t ms = japanMs % msPerDay;
    const Civil date = civilFromDays(days);
    // The evening of lastDay in UTC becomes 10000-01-01 in Japan, which is outside the year range.
    if (date.year > 9999)
        return {};
    char dateText[16];
    char timeText[16];
    std::snprintf(dateText, sizeof dateText, "%02u/%02u/%02u", unsigned(date.year % 100),
                  date.month, date.day);
    std::snprintf(timeText, sizeof timeText, "%02u:%02uJ", unsigned(ms / 3600000),
                  unsigned(ms / 60000 % 60));
    return {dateText, timeText};
}

std::string mhzTextFromHz(std::uint64_t hz)
{
    if (hz == 0)
        return {};
    char digits[32];
    std::snprintf(digits, sizeof digits, "%llu.%06llu",
                  static_cast<unsigned long long>(hz / 1000000),
                  static_cast<unsigned long long>(hz % 1000000));
    std::string text = digits;
    // Keep kHz: three decimals at least.
    while (text.size() > text.find('.') + 4 && text.back() == '0')
        text.pop_back();
    return text;
}

std::string ansiFieldFromUtf8(std::string_view utf8)
{
    return oneLine(text::toAnsi(text::fromUtf8(utf8)));
}

std::string ansiFieldFromAnsi(std::string_view ansi)
{
    // Through UTF-16 and back, so that broken bytes become "?" as a decoded text shows them.
    return oneLine(text::toAnsi(text::fromAnsi(ansi)));
}

bool sameContact(const OtherContact& a, const OtherContact& b)
{
    if (!a.start || !b.start)
        return false;
    const std::string callA = text::asciiLower(text::trim(a.fields[fieldCall]));
    // An empty call never matches, not even another empty call.
    if (callA.empty() || callA != text::asciiLower(text::trim(b.fields[fieldCall])))
        return false;
    const std::int64_t msA = a.start->days * msPerDay + a.start->msOfDay;
    const std::int64_t msB = b.start->days * msPerDay + b.start->msOfDay;
    // The bound is inclusive: starts at 12:00:00 and 12:01:00 match, but 12:01:01 does not.
    return (msA > msB ? msA - msB : msB - msA) <= 60 * 1000;
}

std::vector<OtherRow> otherContactRows(const std::vector<OtherContact>& wsjtx,
                                       const std::vector<OtherContact>& adif)
{
    std::vector<OtherRow> rows;
    const std::size_t shownWsjtx = std::min(wsjtx.size(), otherContactCount);
    for (std::size_t i = 0; i < shownWsjtx; ++i)
        rows.push_back({"W-" + std::to_string(i + 1), wsjtx[i]});
    // Counts only the ADIF rows actually added, so captions run from A-1 without gaps and the cap
    // of ten applies to kept rows, not to skipped twins.
    std::size_t shownAdif = 0;
    for (const OtherContact& contact : adif) {
        if (shownAdif == otherContactCount)
            break;
        // A log contact is compared only with the datagram rows that are shown, not with those cut
        // off past ten.
        const bool twin =
            std::any_of(wsjtx.begin(), wsjtx.begin() + std::ptrdiff_t(shownWsjtx),
                        [&](const OtherContact& w) { return sameContact(w, contact); });
        if (!twin)
            rows.push_back({"A-" + std::to_string(++shownAdif), contact});
    }
    return rows;
}

} // namespace logger
