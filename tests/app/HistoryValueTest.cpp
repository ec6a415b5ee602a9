// History lists as one settings value.

#include "app/HistoryValue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using app::decodeHistory;
using app::encodeHistory;
using Entries = std::vector<std::string>;

// The separator is the four characters backslash, r, backslash, n (escaped in the source), not a
// real line break. Each entry ends with it, even the last, and is trimmed of blanks and control
// characters at both ends.
TEST(HistoryValue, Encodes)
{
    struct Case {
        const char* name;
        Entries entries;
        std::string expected;
    } cases[] = {
        {"empty list", {}, ""},
        {"every entry carries the separator", {"TOKYO", "OSAKA"}, "TOKYO\\r\\nOSAKA\\r\\n"},
        {"list order kept", {"B", "A"}, "B\\r\\nA\\r\\n"},
        {"blanks and controls trimmed", {" \tA B\x01 "}, "A B\\r\\n"},
        {"empty entry", {""}, "\\r\\n"},
        {"full-width space stays",
         {"\x81\x40"
          "A\x81\x40"},
         "\x81\x40"
         "A\x81\x40\\r\\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(encodeHistory(c.entries), c.expected) << c.name;
}

// Splits on the escaped pair, on a lone escaped n or r, and on real line breaks. A last piece
// without a separator is still a line, and empty and repeated lines stay. A backslash taken as a
// trail byte does not start a separator.
TEST(HistoryValue, Decodes)
{
    struct Case {
        const char* name;
        std::string value;
        Entries expected;
    } cases[] = {
        {"empty value", "", {}},
        {"two entries", "TOKYO\\r\\nOSAKA\\r\\n", {"TOKYO", "OSAKA"}},
        {"rest without separator is a line", "A\\r\\nB", {"A", "B"}},
        {"empty line kept", "A\\r\\n\\r\\nB\\r\\n", {"A", "", "B"}},
        {"repeated line kept", "A\\r\\nA\\r\\n", {"A", "A"}},
        {"lines trimmed", " A \\r\\n\t\\r\\n", {"A", ""}},
        {"separator alone", "\\r\\n", {""}},
        {"lone LF ends a line", "A\\nB\\n", {"A", "B"}},
        {"lone CR ends a line", "A\\rB", {"A", "B"}},
        {"LF then CR are two breaks", "A\\n\\rB", {"A", "", "B"}},
        {"real line breaks", "A\r\nB\r\n", {"A", "B"}},
        {"upper-case letters are no separator", "A\\R\\NB", {"A\\R\\NB"}},
        {"backslash trail byte is no separator", "\x83\\r\\r\\n", {"\x83\\r"}},
        {"other backslashes stay", "C:\\x\\r\\n", {"C:\\x"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeHistory(c.value), c.expected) << c.name;
}

// Encoding then decoding is not an identity: an entry holding the separator comes back as two
// entries, and blanks are trimmed.
TEST(HistoryValue, RoundTrip)
{
    struct Case {
        const char* name;
        Entries entries;
        Entries readBack;
    } cases[] = {
        {"plain entries", {"JA1ABC", "JR2XYZ/P"}, {"JA1ABC", "JR2XYZ/P"}},
        {"entry holding the separator splits", {"a\\r\\nb"}, {"a", "b"}},
        {"trimmed on the way", {"  7050.5 "}, {"7050.5"}},
        {"Japanese with a 0x5C trail byte", {"\x83\x5C\x83\x5C"}, {"\x83\x5C\x83\x5C"}},
    };
    // The case name goes into the failure message, so a failing case can be found in the table.
    for (const auto& c : cases)
        EXPECT_EQ(decodeHistory(encodeHistory(c.entries)), c.readBack) << c.name;
}
