#pragma once
// What the fuzz targets share: a check that stops the run with the failed condition, so that
// libFuzzer keeps the input that broke a promise as it keeps one that crashed.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/AnsiText.h"

#define FUZZ_CHECK(cond)                                                                           \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);          \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

namespace fuzz {

// Whether `ansi` is code page 932 that decodes without a replacement character and encodes
// back to the same bytes (so it can travel through UTF-16 unchanged).
inline bool isPlainCp932(std::string_view ansi)
{
    std::u16string wide = text::fromAnsi(ansi);
    return wide.find(u'\uFFFD') == std::u16string::npos && text::toAnsi(wide) == ansi;
}

// Whether byte position `pos` starts a character of `ansi`.
inline bool onCharBoundary(std::string_view ansi, std::size_t pos)
{
    std::size_t i = 0;
    while (i < pos)
        i += text::charLength(ansi, i);
    return i == pos;
}

// `ansi` with one byte per character: single-byte characters as they are, each double-byte
// character as 0x81, so a search for an ASCII byte finds only whole characters.
inline std::string firstBytes(std::string_view ansi)
{
    std::string out;
    for (std::size_t i = 0; i < ansi.size(); i += text::charLength(ansi, i))
        out += text::charLength(ansi, i) == 1 ? ansi[i] : '\x81';
    return out;
}

} // namespace fuzz
