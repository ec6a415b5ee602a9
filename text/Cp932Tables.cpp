#include "text/Cp932Tables.h"

#include "text/AnsiText.h"

#include <memory>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace text::detail {
namespace {

constexpr char16_t kNone = 0xFFFF;

#ifdef _WIN32
// Decodes `len` bytes that should form exactly one character; kNone when they do not.
char16_t decodeOne(const unsigned char* bytes, int len)
{
    wchar_t out[4] = {};
    int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, reinterpret_cast<const char*>(bytes),
                                len, out, 4);
    return n == 1 ? static_cast<char16_t>(out[0]) : kNone;
}

std::uint16_t encodeOne(char16_t unit)
{
    wchar_t in = static_cast<wchar_t>(unit);
    char out[4] = {};
    BOOL usedDefault = FALSE;
    // The system's own conversion, best fit included ("é" becomes "e" here, "?" on Linux,
    // whose converter has no best fit); a character without any form becomes "?" on both.
    int n = WideCharToMultiByte(932, 0, &in, 1, out, 4, nullptr, &usedDefault);
    if (usedDefault || n < 1 || n > 2)
        return 0xFFFF;
    auto b0 = static_cast<unsigned char>(out[0]);
    return n == 1 ? b0 : static_cast<std::uint16_t>(b0 << 8 | static_cast<unsigned char>(out[1]));
}
#else
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (cd_ != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts one unit; returns the number of output bytes or -1.
    int run(const char* in, std::size_t inLen, char* out, std::size_t outCap)
    {
        if (cd_ == reinterpret_cast<iconv_t>(-1))
            return -1;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* inPtr = const_cast<char*>(in);
        char* outPtr = out;
        std::size_t inLeft = inLen, outLeft = outCap;
        if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)
            || inLeft != 0)
            return -1;
        return static_cast<int>(outCap - outLeft);
    }

private:
    iconv_t cd_;
};

char16_t decodeOne(Converter& dec, const unsigned char* bytes, int len)
{
    unsigned char out[8];
    int n = dec.run(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(len),
                    reinterpret_cast<char*>(out), sizeof out);
    if (n != 2)
        return kNone;
    return static_cast<char16_t>(out[0] | out[1] << 8);
}

std::uint16_t encodeOne(Converter& enc, char16_t unit)
{
    unsigned char in[2] = {static_cast<unsigned char>(unit & 0xFF),
                           static_cast<unsigned char>(unit >> 8)};
    unsigned char out[8];
    int n = enc.run(reinterpret_cast<const char*>(in), 2, reinterpret_cast<char*>(out), sizeof out);
    if (n == 1)
        return out[0];
    if (n == 2)
        return static_cast<std::uint16_t>(out[0] << 8 | out[1]);
    return 0xFFFF;
}
#endif

std::unique_ptr<Cp932Tables> build()
{
    auto t = std::make_unique<Cp932Tables>();
    t->single.fill(kNone);
    t->dbcs.fill(kNone);
    t->encode.fill(0xFFFF);
#ifndef _WIN32
    Converter dec("UTF-16LE", "CP932");
    Converter enc("CP932", "UTF-16LE");
#define DECODE(b, n) decodeOne(dec, b, n)
#define ENCODE(u) encodeOne(enc, u)
#else
#define DECODE(b, n) decodeOne(b, n)
#define ENCODE(u) encodeOne(u)
#endif
    t->single[0] = 0;
    for (unsigned b = 1; b < 256; ++b) {
        if (text::isLeadByte(static_cast<unsigned char>(b)))
            continue;
        unsigned char bytes[1] = {static_cast<unsigned char>(b)};
        t->single[b] = DECODE(bytes, 1);
    }
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!text::isLeadByte(static_cast<unsigned char>(lead)))
            continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F)
                continue;
            unsigned char bytes[2] = {static_cast<unsigned char>(lead),
                                      static_cast<unsigned char>(trail)};
            t->dbcs[lead << 8 | trail] = DECODE(bytes, 2);
        }
    }
    t->encode[0] = 0;
    for (unsigned u = 1; u < 0x10000; ++u) {
        if (text::isSurrogate(u))
            continue;
        t->encode[u] = ENCODE(static_cast<char16_t>(u));
    }
#undef DECODE
#undef ENCODE
    // Single bytes that Windows' converter maps beside its table (0x80 to U+0080, 0xA0 and
    // 0xFD-0xFF to U+F8F0-F8F3) and writes back the same; iconv knows none of them. Taken on
    // every platform, so such a byte in a file or an answer survives a read and a write.
    constexpr std::pair<unsigned char, char16_t> windowsSingleBytes[] = {
        {0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3}};
    for (auto [byte, unit] : windowsSingleBytes) {
        t->single[byte] = unit;
        t->encode[unit] = byte;
    }
    return t;
}

} // namespace

const Cp932Tables& cp932Tables()
{
    static const std::unique_ptr<Cp932Tables> tables = build();
    return *tables;
}

} // namespace text::detail
