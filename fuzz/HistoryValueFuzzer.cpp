// History values from the settings file: decoding gives trimmed entries without line breaks,
// and a decoded list survives encoding and decoding again unchanged.

#include "app/HistoryValue.h"
#include "fuzz/FuzzCheck.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string value(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> entries = app::decodeHistory(value);
    bool plain = true;
    for (const std::string& e : entries) {
        FUZZ_CHECK(e == text::trim(e));
        FUZZ_CHECK(e.find_first_of("\r\n") == std::string::npos);
        plain = plain && fuzz::isPlainCp932(e);
    }
    // Only text the code page can hold reaches a history list from the window.
    if (plain) {
        const std::string encoded = app::encodeHistory(entries);
        FUZZ_CHECK(app::decodeHistory(encoded) == entries);
    }
    return 0;
}
