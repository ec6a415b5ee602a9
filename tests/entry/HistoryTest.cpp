/*
 * Tests for the input history lists. historyAdd trims a value, converts it to the code page, and
 * puts it on top only when no stored entry equals it exactly, then cuts the list to kHistoryLimit
 * from the bottom. historyInsertSorted places restored entries in case-insensitive order, so the
 * bottom of a full list is the entry that sorts last.
 */
#include "entry/History.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

using namespace entry;
using List = std::vector<std::u16string>;

namespace {
// "JR000".."JR099" style names; fixed width so byte order is numeric order.
std::u16string numbered(const char* prefix, int n)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%s%03d", prefix, n);
    // The buffer holds only ASCII here, so widening each byte to char16_t gives the same text.
    return std::u16string(buffer, buffer + std::char_traits<char>::length(buffer));
}
} // namespace

// Comparison happens after trimming and conversion, so " JA1ABC " matches JA1ABC and ca한 matches
// ca?. Case and inner spaces still make a value new. A repeated value neither moves nor adds, so
// the order stays.
TEST(HistoryAdd, TrimsConvertsAndKeepsOrder)
{
    struct Case {
        const char* name;
        List before;
        std::u16string value;
        List after;
        bool added;
    } cases[] = {
        {"first value", {}, u"JA1ABC", {u"JA1ABC"}, true},
        {"new value on top", {u"A1", u"B1"}, u"C1", {u"C1", u"A1", u"B1"}, true},
        {"trimmed before storing", {}, u" \tJA1ABC \r\n", {u"JA1ABC"}, true},
        {"empty not added", {u"X"}, u"", {u"X"}, false},
        {"only spaces not added", {u"X"}, u"   ", {u"X"}, false},
        {"outer spaces do not make it new", {u"JA1ABC"}, u" JA1ABC ", {u"JA1ABC"}, false},
        {"case makes it new", {u"ja1abc"}, u"JA1ABC", {u"JA1ABC", u"ja1abc"}, true},
        {"inner spaces make it new",
         {u"MINATO KU"},
         u"MINATO  KU",
         {u"MINATO  KU", u"MINATO KU"},
         true},
        {"repeat keeps the order", {u"A1", u"B1", u"C1"}, u"B1", {u"A1", u"B1", u"C1"}, false},
        {"full-width space stays", {}, u"\u3000港区", {u"\u3000港区"}, true},
        {"outside the code page becomes ?", {}, u"ca한", {u"ca?"}, true},
        {"compared after conversion", {u"ca?"}, u"ca한", {u"ca?"}, false},
    };
    for (auto& c : cases) {
        List list = c.before;
        EXPECT_EQ(historyAdd(list, c.value), c.added) << c.name;
        EXPECT_EQ(list, c.after) << c.name;
    }
}

TEST(HistoryAdd, CutToLimitFromTheBottom)
{
    struct Case {
        const char* name;
        int restored;
        std::u16string value;
        std::size_t size;
    } cases[] = {
        {"full list stays full", 100, u"NEW", 100},
        {"longer restored list is cut", 150, u"NEW", 100},
        {"duplicate leaves a long list alone", 150, u"JR120", 150},
    };
    for (const auto& c : cases) {
        List list;
        for (int i = 0; i < c.restored; ++i)
            list.push_back(numbered("JR", i));
        historyAdd(list, c.value);
        EXPECT_EQ(list.size(), c.size) << c.name;
        // From 100 restored entries JR000..JR099, adding NEW makes 101, and the cut drops JR099,
        // leaving JR098 last. From 150 entries the cut leaves NEW plus JR000..JR098. A duplicate
        // skips the cut, so all 150 stay.
        if (c.size == kHistoryLimit) {
            EXPECT_EQ(list.front(), c.value) << c.name;
            EXPECT_EQ(list.back(), numbered("JR", 98)) << c.name;
        }
    }
}

TEST(HistoryAdd, DropsTheRestoredEntryThatSortsLast)
{
    // Restored in a scrambled order, as the settings file may hold them; the sorted insert
    // puts them in order, so the bottom of a full list is the entry that sorts last, not
    // the one stored last.
    List list;
    // 37 and 100 share no factor, so (i * 37) % 100 visits each of 0..99 once, in scrambled order.
    for (int i = 0; i < 100; ++i)
        historyInsertSorted(list, numbered("JR", (i * 37) % 100));
    ASSERT_TRUE(std::is_sorted(list.begin(), list.end()));

    historyAdd(list, u"7001");
    historyAdd(list, u"ZZ9ZZZ");
    // Each new value pushes one entry off the bottom, first JR099 and then JR098, so JR097 ends
    // last.
    ASSERT_EQ(list.size(), kHistoryLimit);
    EXPECT_EQ(list[0], u"ZZ9ZZZ");
    EXPECT_EQ(list[1], u"7001");
    EXPECT_EQ(list[2], numbered("JR", 0));
    EXPECT_EQ(list.back(), numbered("JR", 97));
}

// Ordering ignores case, including for full-width letters. An entry equal to others ignoring case
// goes after them. Exact duplicates and empty entries are kept, and an empty entry sorts first.
TEST(HistoryInsertSorted, LikeASortedDropDownList)
{
    struct Case {
        const char* name;
        List before;
        std::u16string entry;
        List after;
    } cases[] = {
        {"into empty", {}, u"A", {u"A"}},
        {"between", {u"A", u"C"}, u"B", {u"A", u"B", u"C"}},
        {"case is ignored", {u"apple", u"Cherry"}, u"banana", {u"apple", u"banana", u"Cherry"}},
        {"equal ignoring case goes after",
         {u"abc", u"ABC", u"abd"},
         u"Abc",
         {u"abc", u"ABC", u"Abc", u"abd"}},
        {"exact duplicate kept", {u"A"}, u"A", {u"A", u"A"}},
        {"empty entry kept, first", {u"A"}, u"", {u"", u"A"}},
        {"prefix sorts first", {u"ABC"}, u"AB", {u"AB", u"ABC"}},
        {"full-width letters ignore case", {u"ａ", u"ｃ"}, u"Ｂ", {u"ａ", u"Ｂ", u"ｃ"}},
        {"kanji by code", {u"大阪", u"東京"}, u"京都", {u"京都", u"大阪", u"東京"}},
    };
    for (auto& c : cases) {
        List list = c.before;
        historyInsertSorted(list, c.entry);
        EXPECT_EQ(list, c.after) << c.name;
    }
}
