#include "entry/History.h"

#include "text/AnsiText.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace entry {

namespace {

// Upper case to lower case for the cased letters the code page can hold: ASCII, Greek,
// Cyrillic, Roman numerals and full-width Latin. Other characters compare as they are.
char16_t foldCase(char16_t c)
{
    if ((c >= u'A' && c <= u'Z') || (c >= 0x0391 && c <= 0x03A9) || (c >= 0x0410 && c <= 0x042F))
        return static_cast<char16_t>(c + 0x20);
    if (c == 0x0401) // Ё
        return 0x0451;
    if (c >= 0x2160 && c <= 0x216F) // Ⅰ..Ⅿ
        return static_cast<char16_t>(c + 0x10);
    if (c >= 0xFF21 && c <= 0xFF3A) // Ａ..Ｚ
        return static_cast<char16_t>(c + 0x20);
    return c;
}

bool lessIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char16_t x, char16_t y) {
                                            return foldCase(x) < foldCase(y);
                                        });
}

} // namespace

bool historyAdd(std::vector<std::u16string>& list, std::u16string_view text)
{
    const std::u16string value = text::roundTrip(text::trim(text));
    if (value.empty())
        return false;
    if (std::find(list.begin(), list.end(), value) != list.end())
        return false;
    list.insert(list.begin(), value);
    if (list.size() > kHistoryLimit)
        list.resize(kHistoryLimit);
    return true;
}

void historyInsertSorted(std::vector<std::u16string>& list, std::u16string entry)
{
    // A binary search written out, so that a list that is not sorted (entries confirmed at
    // run time sit on top) still gets a well-defined place instead of undefined behaviour.
    std::size_t low = 0, high = list.size();
    while (low < high) {
        const std::size_t mid = low + (high - low) / 2;
        if (lessIgnoringCase(entry, list[mid]))
            high = mid;
        else
            low = mid + 1;
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(low), std::move(entry));
}

} // namespace entry
