/*
 * Parses the simulated logger's tab-separated log into contacts of exactly kFieldCount fields and
 * formats the answer text sent back for requests. contactAnswer joins one contact's fields with CR
 * LF, countAnswer formats the count line, and fitToSize pads or cuts a finished answer to a set
 * size.
 */
#include "tools/simlogger/SimLog.h"

#include "text/AnsiText.h"

#include <cstdio>

namespace simlogger {

std::vector<Contact> parseLog(std::string_view content)
{
    std::vector<Contact> contacts;
    std::size_t pos = 0;
    while (pos < content.size()) {
        std::size_t end = content.find('\n', pos);
        if (end == std::string_view::npos)
            end = content.size();
        const std::string_view line = text::withoutTrailingCr(content.substr(pos, end - pos));
        // A last line without LF sets end to size, so pos passes the end and the loop stops.
        pos = end + 1;
        if (line.empty() || line.front() == '#')
            continue;
        // A tab is never the second byte of a double-byte character, so splitting bytes is safe.
        Contact contact;
        std::size_t field = 0, start = 0;
        while (field < kFieldCount) {
            std::size_t tab = line.find('\t', start);
            // With no tab left, tab - start wraps, but substr clamps it to the rest of the line.
            // Text after the fourteenth field is dropped, and fields not reached stay empty.
            contact.fields[field++] = std::string(line.substr(start, tab - start));
            if (tab == std::string_view::npos)
                break;
            start = tab + 1;
        }
        contacts.push_back(std::move(contact));
    }
    return contacts;
}

std::string contactAnswer(const Contact& contact, std::string_view header, bool fieldsAtLineZero)
{
    std::string answer;
    if (!fieldsAtLineZero) {
        answer += header;
        answer += "\r\n";
    }
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        if (i > 0)
            answer += "\r\n";
        answer += contact.fields[i];
    }
    return answer;
}

std::string countAnswer(long count)
{
    char line[32];
    // Counts wider than five digits widen the field instead of being cut.
    std::snprintf(line, sizeof line, "COUNT=%5ld", count);
    return line;
}

std::string fitToSize(std::string answer, std::size_t size)
{
    // Cuts from the end, or appends 'x' after the last line.
    answer.resize(size, 'x');
    return answer;
}

} // namespace simlogger
