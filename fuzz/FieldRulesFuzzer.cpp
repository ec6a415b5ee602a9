// The field rules over any typed text: every answer lies in its rule's range and agrees with
// the simpler rules it is built on.

#include "entry/FieldRules.h"
#include "entry/History.h"
#include "fuzz/FuzzCheck.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>

// Runs the field rules on typed text made from byte pairs, with an odd last byte dropped, and on
// its code page form. It checks that a call sign is accepted exactly when it is longer than two
// bytes, and that the style index is one of six values, being 6 exactly when no whole character is
// '/'. It checks that band-plan membership matches a scan of every band row, and that a tenth-kHz
// digit implies a '.' in the trimmed text. It checks that a history add leaves the list non-empty
// exactly when it succeeds, that re-adding the top entry is refused, and that a sorted insert adds
// one entry.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    std::u16string typed;
    while (in.remaining_bytes() > 1)
        typed += static_cast<char16_t>(in.ConsumeIntegral<std::uint16_t>());
    const std::string ansi = text::toAnsi(typed);

    FUZZ_CHECK(entry::callSignAccepted(ansi) == (ansi.size() > 2));
    const int style = entry::styleIndexForCallSign(ansi);
    FUZZ_CHECK(style == 0 || style == 1 || style == 2 || style == 5 || style == 6 || style == 9);
    FUZZ_CHECK((style == 6) == (fuzz::firstBytes(ansi).find('/') == std::string::npos));

    const double khz = entry::frequencyValue(ansi);
    bool inside = false;
    for (const entry::BandRow& row : entry::bandPlan)
        inside = inside || (khz >= row.lower && khz <= row.upper);
    FUZZ_CHECK(entry::inBandPlan(ansi) == inside);
    if (entry::hasTenthKhzDigit(ansi))
        FUZZ_CHECK(text::trim(ansi).find('.') != std::string::npos);
    (void)entry::loggedFreqHasTenthKhz(ansi);

    FUZZ_CHECK(entry::trimmedLength(typed) <= typed.size());

    std::vector<std::u16string> history;
    const bool added = entry::historyAdd(history, typed);
    FUZZ_CHECK(added == !history.empty());
    FUZZ_CHECK(!entry::historyAdd(history, history.empty() ? u"" : history.front()));
    entry::historyInsertSorted(history, typed);
    FUZZ_CHECK(history.size() == (added ? 2u : 1u));
    return 0;
}
