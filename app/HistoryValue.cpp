#include "app/HistoryValue.h"

#include "text/AnsiText.h"

namespace app {

std::string encodeHistory(const std::vector<std::string>& entries)
{
    std::string value;
    for (const std::string& entry : entries) {
        value += text::trim(entry);
        value += "\\r\\n";
    }
    return value;
}

std::vector<std::string> decodeHistory(std::string_view value)
{
    // A backslash can be the trail byte of a double-byte character ("ソ" is 0x83 0x5C), so the
    // replacements go through the character-aware text operations.
    const std::string lines = text::replaceAll(text::replaceAll(value, "\\r", "\r"), "\\n", "\n");
    std::vector<std::string> entries;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < lines.size()) {
        const char c = lines[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        entries.push_back(text::trim(std::string_view(lines).substr(start, i - start)));
        i += (c == '\r' && i + 1 < lines.size() && lines[i + 1] == '\n') ? 2 : 1;
        start = i;
    }
    if (start < lines.size())
        entries.push_back(text::trim(std::string_view(lines).substr(start)));
    return entries;
}

} // namespace app
