// Code page 932 text and its operations over any bytes: conversion is stable after one round
// trip, searches land on character boundaries, and the number readers agree with the C
// library's in the "C" locale.

#include "fuzz/FuzzCheck.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void checkConversion(const std::string& ansi)
{
    const std::u16string wide = text::fromAnsi(ansi);
    const std::string back = text::toAnsi(wide);
    FUZZ_CHECK(text::fromAnsi(text::toAnsi(text::fromAnsi(back))) == text::fromAnsi(back));
    FUZZ_CHECK(text::toAnsi(text::fromAnsi(back)) == back);
    if (fuzz::isPlainCp932(ansi))
        FUZZ_CHECK(text::roundTrip(wide) == wide);
}

void checkOperations(const std::string& s, const std::string& pattern, const std::string& by,
                     long long start, long long count)
{
    const std::size_t at = text::find(s, pattern);
    if (at > 0) {
        FUZZ_CHECK(!pattern.empty());
        FUZZ_CHECK(s.compare(at - 1, pattern.size(), pattern) == 0);
        FUZZ_CHECK(fuzz::onCharBoundary(s, at - 1));
    } else {
        FUZZ_CHECK(text::replaceAll(s, pattern, by) == s);
    }
    FUZZ_CHECK(text::replaceAll(s, pattern, pattern) == s);

    const std::string part = text::copy(s, start, count);
    FUZZ_CHECK(part.size() <= static_cast<std::size_t>(std::max(count, 0LL)));
    if (!part.empty())
        FUZZ_CHECK(s.find(part) != std::string::npos);

    const std::string t = text::trim(s);
    FUZZ_CHECK(t.empty()
               || (static_cast<unsigned char>(t.front()) > 32
                   && static_cast<unsigned char>(t.back()) > 32));
    FUZZ_CHECK(s.find(t) != std::string::npos);
}

// Only the characters the C library's number syntax is made of, so both readers see the
// same text (strtod would also take "inf", "nan" and hexadecimal forms).
std::string numberText(const std::string& raw)
{
    static constexpr std::string_view alphabet = "0123456789.eE+- \t";
    std::string out;
    for (unsigned char c : raw)
        out += alphabet[c % alphabet.size()];
    return out;
}

void checkNumbers(const std::string& raw)
{
    const std::string s = numberText(raw);
    errno = 0;
    const long expectedLong = std::strtol(s.c_str(), nullptr, 10);
    FUZZ_CHECK(text::readLong(s) == expectedLong);
    const double expectedDouble = std::strtod(s.c_str(), nullptr);
    FUZZ_CHECK(text::readDouble(s) == expectedDouble);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::string pattern = in.ConsumeRandomLengthString(8);
    const std::string by = in.ConsumeRandomLengthString(8);
    const long long start = in.ConsumeIntegralInRange<long long>(-4, 300);
    const long long count = in.ConsumeIntegralInRange<long long>(-4, 300);
    const std::string s = in.ConsumeRemainingBytesAsString();

    checkConversion(s);
    checkOperations(s, pattern, by, start, count);
    checkNumbers(s);
    return 0;
}
