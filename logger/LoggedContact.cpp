/*
 * Turns one reference row into the values the entry panel takes. entryFromContact trims Call, Freq
 * and Mode, converts the MHz frequency with khzTextFromLoggedMhz, and hands the chosen remarks
 * column and the trimmed Code to deriveQthAndComment. The mode index and the attention checks are
 * separate steps that the caller runs on those values.
 */
#include "logger/LoggedContact.h"

#include "text/AnsiText.h"

#include <charconv>
#include <climits>

namespace logger {
namespace {

// Texts are equal only when they have the same length and every UTF-16 unit matches after
// text::foldCase.
bool equalIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (text::foldCase(a[i]) != text::foldCase(b[i]))
            return false;
    return true;
}

} // namespace

std::string khzTextFromLoggedMhz(std::string_view mhzAnsi)
{
    // The added 0.00001 makes a product stored a hair below a .x5 boundary still round up when
    // written to one decimal.
    const double khz = text::readDouble(mhzAnsi) * 1000.0 + 0.00001;
    // Room for the largest double written in fixed notation.
    char buffer[512];
    auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, khz, std::chars_format::fixed, 1);
    // On a conversion error the result falls back to the same "0.0" that an unreadable frequency
    // gives.
    if (ec != std::errc())
        return "0.0";
    return std::string(buffer, end);
}

int modeIndexFor(std::string_view modeAnsi, const std::vector<std::u16string>& items)
{
    if (items.empty())
        return -1;
    const std::u16string mode = text::fromAnsi(modeAnsi);
    // The INT_MAX bound keeps the returned index within int.
    for (std::size_t i = 0; i < items.size() && i < static_cast<std::size_t>(INT_MAX); ++i)
        if (equalIgnoringCase(items[i], mode))
            return static_cast<int>(i);
    // When no item matches, the first item is still selected rather than none.
    return 0;
}

bool commentNeedsAttention(std::string_view commentAnsi)
{
    static const std::string roadsideStation = text::toAnsi(u"道の駅");
    // Any nonzero text::find result counts as found. The kanji text is converted to code page 932
    // once, on first use, so both sides are compared in the same encoding.
    return text::find(commentAnsi, "RS") != 0 || text::find(commentAnsi, "rs") != 0
           || text::find(commentAnsi, roadsideStation) != 0;
}

bool qthAndCommentNeedAttention(DerivationOutcome outcome, std::string_view commentAnsi)
{
    return outcome != DerivationOutcome::notDerived || commentNeedsAttention(commentAnsi);
}

std::string remarksFor(RemarksChoice choice, const ReferenceRow& row)
{
    switch (choice) {
    case RemarksChoice::remarks1: return text::trim(row.fields[fieldRemarks1]);
    case RemarksChoice::remarks2: return text::trim(row.fields[fieldRemarks2]);
    case RemarksChoice::none: break;
    }
    return {};
}

ContactEntry entryFromContact(const ReferenceRow& row, RemarksChoice choice)
{
    ContactEntry entry;
    entry.call = text::trim(row.fields[fieldCall]);
    entry.loggedFreq = text::trim(row.fields[fieldFreq]);
    entry.khzText = khzTextFromLoggedMhz(entry.loggedFreq);
    entry.loggedMode = text::trim(row.fields[fieldMode]);
    entry.derivation =
        deriveQthAndComment(remarksFor(choice, row), text::trim(row.fields[fieldCode]));
    return entry;
}

} // namespace logger
