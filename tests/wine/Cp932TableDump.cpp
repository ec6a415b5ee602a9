// Writes the code page 932 tables exactly as the Linux build makes them (from the build
// machine's iconv) to a file, so the Windows tree's test can hold them against Windows' own
// conversion. Built for the build machine, not for Windows.
//
//   cp932-table-dump <file>
//
// The file is the three tables one after the other, each unit as two bytes, low byte first.

#include "text/Cp932Tables.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <file>\n", argv[0]);
        return 2;
    }
    const text::detail::Cp932Tables& t = text::detail::cp932Tables();
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out)
        return 1;
    auto put = [&](unsigned unit) {
        std::fputc(static_cast<int>(unit & 0xFF), out);
        std::fputc(static_cast<int>(unit >> 8), out);
    };
    for (char16_t u : t.single)
        put(u);
    for (char16_t u : t.dbcs)
        put(u);
    for (std::uint16_t u : t.encode)
        put(u);
    return std::fclose(out) == 0 ? 0 : 1;
}
