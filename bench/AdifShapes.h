#pragma once
// ADIF logs shaped to make a reader slow, each of a given size: what the reading benchmarks
// measure the reader and the Hamlog button with.

#include <cstddef>
#include <string>
#include <vector>

namespace bench {

enum class AdifShape {
    pastTheEnd,   // lengths that run past the end of the log, each tag read again as free text
    fieldNames,   // one record of fields that all have other names
    eorsThenTags, // <eor> after <eor> with no field, then fields with no <eor>: many starts
    outOfStep,    // readings from each start that skip one another's tags to the end
    wideText,     // long fields of three-byte UTF-8 characters, counted in characters
    bracketRuns,  // <eor> after <eor>, then "<" after "<": free text, every start tried
};

inline const std::vector<std::pair<AdifShape, const char*>>& adifShapes()
{
    static const std::vector<std::pair<AdifShape, const char*>> shapes{
        {AdifShape::pastTheEnd, "past_the_end"},     {AdifShape::fieldNames, "field_names"},
        {AdifShape::eorsThenTags, "eors_then_tags"}, {AdifShape::outOfStep, "out_of_step"},
        {AdifShape::wideText, "wide_text"},          {AdifShape::bracketRuns, "bracket_runs"},
    };
    return shapes;
}

namespace detail {

inline void fillWith(std::string& log, const std::string& unit, std::size_t size)
{
    while (log.size() + unit.size() <= size)
        log += unit;
}

// <eor>s, with a field behind the 12th, 24th, 48th... counted from the last: the starts a
// reader from the end tries. The field behind each skips what follows up to a tag of the
// region behind, each a tag further on, and the tags there each skip the next 19 tags, so no
// two readings meet.
inline std::string outOfStep(std::size_t size)
{
    const std::string tag = "<a:133>"; // 7 bytes, its data the 19 tags that follow
    const std::size_t eors = size / 2 / 5;
    std::vector<std::size_t> startsFromLast;
    for (std::size_t n = 12; n < eors; n *= 2)
        startsFromLast.push_back(n);
    // Each field behind an <eor>: "<a:", 9 digits, ">".
    const std::size_t jumpWidth = 13;
    const std::size_t tagsAt = eors * 5 + startsFromLast.size() * jumpWidth;
    std::string log;
    log.reserve(size);
    std::size_t phase = 0;
    for (std::size_t i = 0; i < eors; ++i) {
        log += "<eor>";
        const std::size_t fromLast = eors - i;
        for (std::size_t n : startsFromLast) {
            if (n != fromLast)
                continue;
            // Its data ends at the tag `phase` of the region behind.
            const std::size_t dataAt = log.size() + jumpWidth;
            const std::size_t length = tagsAt + phase++ * tag.size() - dataAt;
            const std::string digits = std::to_string(length);
            log += "<a:" + std::string(jumpWidth - 4 - digits.size(), '0') + digits + ">";
        }
    }
    fillWith(log, tag, size);
    return log;
}

} // namespace detail

// A log of about `size` bytes (never more) of the shape.
inline std::string adifLog(AdifShape shape, std::size_t size)
{
    std::string log;
    log.reserve(size);
    switch (shape) {
    case AdifShape::pastTheEnd:
        log = "<call:3>JA1 <eor>\n";
        detail::fillWith(log, "<comment:99999999>x ", size);
        break;
    case AdifShape::fieldNames: {
        log = "<eor>";
        for (std::size_t i = 0;; ++i) {
            const std::string field = "<f" + std::to_string(i) + ":1>x";
            if (log.size() + field.size() + 5 > size)
                break;
            log += field;
        }
        log += "<eor>";
        break;
    }
    case AdifShape::eorsThenTags:
        detail::fillWith(log, "<eor>", size / 2);
        detail::fillWith(log, "<a:1>x", size);
        break;
    case AdifShape::outOfStep: log = detail::outOfStep(size); break;
    case AdifShape::wideText: {
        std::string text;
        for (int i = 0; i < 1000; ++i)
            text += "\xE5\x85\xAB"; // 八
        log = "<eor>";
        detail::fillWith(log, "<comment:1000>" + text + " ", size - 5);
        log += "<eor>";
        break;
    }
    case AdifShape::bracketRuns:
        detail::fillWith(log, "<eor>", size / 2);
        detail::fillWith(log, "<", size);
        break;
    }
    return log;
}

} // namespace bench
