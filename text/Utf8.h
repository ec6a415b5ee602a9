#pragma once
// UTF-8, as files with a byte-order mark, the digital-mode programs' datagrams and ADIF logs
// carry it, to and from the user interface's UTF-16.

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// UTF-8 to UTF-16. A byte that does not start a well-formed sequence (overlong forms,
// surrogates and values past U+10FFFF included) decodes to U+FFFD and the next byte is read
// afresh; this never throws.
std::u16string fromUtf8(std::string_view utf8);

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string toUtf8(std::u16string_view wide);

// Whether every byte belongs to a well-formed UTF-8 sequence (pure ASCII included).
bool isUtf8(std::string_view bytes);

// Byte length of the well-formed sequence that starts at `pos`, 0 when none starts there.
std::size_t utf8SequenceLength(std::string_view bytes, std::size_t pos);

} // namespace text
