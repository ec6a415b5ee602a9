#include "entry/History.h"

#include "text/AnsiText.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace entry {

namespace {

bool lessIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](char16_t x, char16_t y) { return text::foldCase(x) < text::foldCase(y); });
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
