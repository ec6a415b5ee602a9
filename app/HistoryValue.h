#pragma once
// The settings file's form of a history list: one value holding every entry, each followed by
// the four characters backslash, "r", backslash, "n" (never real line breaks, which a profile
// value cannot hold).

#include <string>
#include <string_view>
#include <vector>

namespace app {

// Each entry (code page 932), trimmed of characters of code 32 or below, followed by the
// four characters \r\n; the last entry too. An empty list gives "".
std::string encodeHistory(const std::vector<std::string>& entries);

// Every backslash-"r" becomes CR, then every backslash-"n" becomes LF (case-sensitive, on
// character boundaries); the text then splits into lines at CR LF, and also at a lone CR or a
// lone LF, so that a hand-edited value never gives an entry with a line break inside. The
// empty rest after the last break is not a line. Each line is trimmed; empty and repeated
// lines are kept, in the value's order.
std::vector<std::string> decodeHistory(std::string_view value);

} // namespace app
