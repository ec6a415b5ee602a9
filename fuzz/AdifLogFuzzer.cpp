// The ADIF reader against any log: it never fails or hangs, gives at most the ten asked for,
// each field one line of the code page, and the same records whatever the size of the chunks
// it reads backwards in.

#include "fuzz/FuzzCheck.h"
#include "logger/AdifLog.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::size_t chunk = in.ConsumeIntegralInRange<std::size_t>(1, 64);
    const std::size_t count = in.ConsumeIntegralInRange<std::size_t>(0, 12);
    const std::string log = in.ConsumeRemainingBytesAsString();

    const auto whole = logger::lastAdifContactsInText(log, count);
    FUZZ_CHECK(whole.size() <= count);
    for (const auto& other : whole) {
        const logger::ContactFields& contact = other.fields;
        for (const std::string& field : contact) {
            for (char c : field)
                FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
            FUZZ_CHECK(fuzz::isPlainCp932(field));
        }
        FUZZ_CHECK(contact[logger::fieldDate].empty() == contact[logger::fieldTime].empty());
        FUZZ_CHECK(contact[logger::fieldFreq].find_first_not_of("0123456789.")
                   == std::string::npos);
        FUZZ_CHECK(contact[logger::fieldCode].empty() && contact[logger::fieldQsl].empty());
    }
    FUZZ_CHECK(logger::lastAdifContactsInText(log, count, {chunk, 1 << 24}) == whole);
    return 0;
}
