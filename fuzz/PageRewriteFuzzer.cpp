// Page rewriting over any page text and any entry values: no crash or hang, the page kind
// decides what is written back, and a page that offers nothing to fill stays as it came.

#include "fuzz/FuzzCheck.h"
#include "site/PageRewrite.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>

namespace {

std::u16string wideText(FuzzedDataProvider& in)
{
    std::u16string out;
    std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, 24);
    for (std::size_t i = 0; i < n && in.remaining_bytes() > 0; ++i)
        out += static_cast<char16_t>(in.ConsumeIntegral<std::uint16_t>());
    return out;
}

entry::FieldColour colour(FuzzedDataProvider& in)
{
    return in.ConsumeBool() ? entry::FieldColour::Confirmed : entry::FieldColour::Attention;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    site::EntrySnapshot entry;
    for (std::u16string* field : {&entry.call, &entry.freq, &entry.style, &entry.mode, &entry.qth,
                                  &entry.comments, &entry.password})
        *field = wideText(in);
    for (entry::FieldColour* c : {&entry.callColour, &entry.freqColour, &entry.styleColour,
                                  &entry.modeColour, &entry.qthColour, &entry.commentsColour,
                                  &entry.passwordColour})
        *c = colour(in);
    const std::string page = in.ConsumeRemainingBytesAsString();

    const site::RewriteResult r = site::rewritePage(page, entry);
    FUZZ_CHECK(r.kind == site::pageKindOf(page));
    const bool filled = r.kind == site::PageKind::Report || r.kind == site::PageKind::DatabaseSearch;
    FUZZ_CHECK(r.writeBack == filled);
    if (!filled)
        FUZZ_CHECK(r.text == page);
    if (r.kind == site::PageKind::Report)
        FUZZ_CHECK(!r.backEnabled);
    // Every edit is anchored on a field name, an option's ">item<" or the number-search
    // button; a page with none of them comes back as it was. (The QTH field's stand-in name
    // "txt_***From" is known to come back as "txt_QTHFrom" when a page holds it itself.)
    if (page.find("name=") == std::string::npos && page.find('>') == std::string::npos &&
        page.find("type=submit") == std::string::npos && page.find("txt_***From") == std::string::npos)
        FUZZ_CHECK(r.text == page);
    return 0;
}
