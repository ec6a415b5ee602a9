#pragma once
// Conversion tables for code page 932, built once from the system's own converter (iconv on
// Linux, the code page functions on Windows) so that conversions are plain lookups.

#include <array>
#include <cstdint>

namespace text::detail {

struct Cp932Tables {
    // Single bytes: UTF-16 unit, or 0xFFFF for a lead byte or an unmapped byte.
    std::array<char16_t, 256> single{};
    // Two-byte characters indexed by (lead << 8) | trail; 0xFFFF when not a character.
    std::array<char16_t, 65536> dbcs{};
    // UTF-16 unit to code page 932: 0xFFFF when the code page cannot hold it, a value
    // below 0x100 for one byte, else lead << 8 | trail.
    std::array<std::uint16_t, 65536> encode{};
};

const Cp932Tables& cp932Tables();

} // namespace text::detail
