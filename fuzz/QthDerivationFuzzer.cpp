// Remarks and codes from the logger: the derivation keeps its promises for any text, and the
// half-width conversion and the logged frequency's reading hold theirs.

#include "entry/FieldItems.h"
#include "fuzz/FuzzCheck.h"
#include "logger/HalfWidth.h"
#include "logger/LoggedContact.h"
#include "logger/QthDerivation.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>

namespace {

// Splits the fuzzer's bytes into a logger code and remarks, then checks the QTH and comment
// derivation, the half-width conversion, the kHz text read from a logged MHz value and the mode
// lookup against each promise. The local helper accepts an optional leading minus, at least one
// digit, one dot and exactly one digit after it.
bool oneDecimalNumber(const std::string& s)
{
    std::size_t i = s.rfind('-', 0) == 0 ? 1 : 0;
    std::size_t dot = s.find('.');
    // Rejects a missing dot, no digit before it, or other than one character after it; "-12.5" has
    // i 1, dot 3 and size 5, so it passes.
    if (dot == std::string::npos || dot == i || dot + 2 != s.size())
        return false;
    for (std::size_t k = i; k < s.size(); ++k)
        if (k != dot && (s[k] < '0' || s[k] > '9'))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    // The code takes at most 16 bytes first, so the remarks get every byte left.
    const std::string code = in.ConsumeRandomLengthString(16);
    const std::string remarks = in.ConsumeRemainingBytesAsString();

    const logger::Derivation d = logger::deriveQthAndComment(remarks, code);
    for (char c : fuzz::firstBytes(d.comment))
        FUZZ_CHECK(std::string_view("!%$^~").find(c) == std::string_view::npos);
    if (d.outcome == logger::DerivationOutcome::labelWithoutNumber)
        FUZZ_CHECK(d.qth.empty());
    if (d.outcome == logger::DerivationOutcome::notDerived)
        FUZZ_CHECK(d.qth == code);
    (void)logger::qthAndCommentNeedAttention(d.outcome, d.comment);

    const std::string half = logger::toHalfWidth(remarks);
    FUZZ_CHECK(half.size() <= remarks.size());
    // Converting again must change nothing.
    FUZZ_CHECK(logger::toHalfWidth(half) == half);

    const double mhz = text::readDouble(remarks);
    const std::string khz = logger::khzTextFromLoggedMhz(remarks);
    // Only a reading whose kHz value is finite must give the one-decimal form.
    if (std::isfinite(mhz * 1000.0))
        FUZZ_CHECK(oneDecimalNumber(khz));

    // The form's mode list, plus a full-width item for the case fold to meet.
    static const std::vector<std::u16string> modes = [] {
        std::vector<std::u16string> items(entry::modeItems.begin(), entry::modeItems.end());
        items.push_back(u"ＦＴ８");
        return items;
    }();
    // Any code, even one matching no item, must give an index inside the list.
    const int index = logger::modeIndexFor(code, modes);
    FUZZ_CHECK(index >= 0 && index < static_cast<int>(modes.size()));
    return 0;
}
