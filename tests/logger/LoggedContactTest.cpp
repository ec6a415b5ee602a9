/*
 * Checks the pure helpers that turn a logged reference-list row into an entry. They cover the
 * MHz-to-kHz text, the mode list index, the attention flag, trimming and QTH derivation in
 * entryFromContact, and the reference list's column captions and widths. Each test walks a table
 * of named cases and tags every failed expectation with the case name, so a failure points at its
 * row.
 */
#include "logger/LoggedContact.h"
#include "logger/ReferenceColumns.h"

#include "entry/FieldItems.h"
#include "text/AnsiText.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>

using namespace logger;

namespace {
// Lets cases be written as UTF-16 literals, including Japanese and full-width text, and turns them
// into the code-page text the logger functions take.
std::string A(const char16_t* s) { return text::toAnsi(s); }

// A vector copy of entry::modeItems, in the form modeIndexFor takes here, built once so every mode
// case searches the same list the entry form uses.
const std::vector<std::u16string> modeItems(entry::modeItems.begin(), entry::modeItems.end());
} // namespace

// The cases pin one-decimal rounding and a parse that stops at the first character that cannot
// continue a number. "7.1MHz" gives 7100.0, "7,1" reads only 7 and gives 7000.0, and empty or
// non-numeric text gives 0.0. For "14.07405", 14.07405 MHz is 14074.05 kHz, which comes out as
// 14074.1.
TEST(LoggedContact, KhzTextFromLoggedMhz)
{
    struct Case {
        const char* name;
        std::string mhz, khz;
    } cases[] = {
        {"half-way lifted up", "14.07405", "14074.1"},
        {"7 MHz tenth", "7.0245", "7024.5"},
        {"160 m tenth", "1.9105", "1910.5"},
        {"whole MHz", "430.00", "430000.0"},
        {"empty", "", "0.0"},
        {"not a number", "abc", "0.0"},
        {"leading number only", "7.1MHz", "7100.0"},
        {"comma is no decimal point", "7,1", "7000.0"},
        {"leading white space", " 21.2", "21200.0"},
        {"negative", "-1.5", "-1500.0"},
        {"exponent", "1.4e1", "14000.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(khzTextFromLoggedMhz(c.mhz), c.khz) << c.name;
    // The largest values still come out whole, in fixed notation: 1e303 has 304 digits.
    const std::string huge = khzTextFromLoggedMhz("1e300");
    // 1e300 MHz is 1e303 kHz. Its 304 integer digits plus the point and one decimal make 306
    // characters, so no exponent notation may appear.
    EXPECT_EQ(huge.size(), 306u);
    EXPECT_EQ(huge.substr(huge.size() - 2), ".0");
    // A value past the double range parses as infinity, and the text is then "inf" rather than
    // digits.
    EXPECT_EQ(khzTextFromLoggedMhz("1e999"), "inf");
}

// An item matches only when it equals the whole text with letter case ignored. Against the real
// list, an unmatched, partial, longer or empty text gives 0.
TEST(LoggedContact, ModeIndexIgnoresLetterCaseOfTheWholeText)
{
    struct Case {
        const char* name;
        std::string mode;
        int index;
    } cases[] = {
        {"exact", "CW", 2},
        {"small letters", "ssb", 1},
        {"mixed case item", "WIRES", 9},
        {"digits", "FT8", 13},
        {"with a space", "tv stn", 16},
        {"not listed", "LSB", 0},
        {"prefix is not enough", "FT", 0},
        {"longer is not enough", "CWX", 0},
        {"empty", "", 0},
        {"full-width letters are other letters", A(u"ＣＷ"), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(modeIndexFor(c.mode, modeItems), c.index) << c.name;
    // Full-width small letters match the full-width capital item at index 1, so case folding
    // reaches beyond ASCII while a change of width still makes a different letter.
    EXPECT_EQ(modeIndexFor(A(u"ｃｗ"), {u"x", u"ＣＷ"}), 1);
    // An empty list yields -1, which is distinct from the 0 an unmatched text gets from the real
    // list.
    EXPECT_EQ(modeIndexFor("CW", {}), -1);
}

// A derived or label-only outcome asks for attention whatever the comment, so only notDerived lets
// the comment decide. Among comments, RS in capitals or rs in small letters counts anywhere, even
// inside a word, and mixed Rs does not. The whole roadside-station word counts but a part of it
// does not, and an R that is the trail byte of a double-byte character is not read as a letter.
TEST(LoggedContact, AttentionForRoadsideWordsAndDerivedResults)
{
    struct Case {
        const char* name;
        DerivationOutcome outcome;
        std::string comment;
        bool attention;
    } cases[] = {
        {"plain comment", DerivationOutcome::notDerived, "QRP 5W", false},
        {"capital RS", DerivationOutcome::notDerived, "RS-12", true},
        {"small rs inside a word", DerivationOutcome::notDerived, "Mars", true},
        {"mixed Rs alone", DerivationOutcome::notDerived, "Rs", false},
        {"roadside station", DerivationOutcome::notDerived, A(u"八王子道の駅"), true},
        {"part of the word", DerivationOutcome::notDerived, A(u"道の"), false},
        {"R as a trail byte", DerivationOutcome::notDerived, "\x8C\x52S", false},
        {"empty", DerivationOutcome::notDerived, "", false},
        {"derived", DerivationOutcome::derived, "", true},
        {"label without number", DerivationOutcome::labelWithoutNumber, "x", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qthAndCommentNeedAttention(c.outcome, c.comment), c.attention) << c.name;
        // commentNeedsAttention is compared only for notDerived cases, where the outcome adds
        // nothing and both functions must agree.
        if (c.outcome == DerivationOutcome::notDerived) {
            EXPECT_EQ(commentNeedsAttention(c.comment), c.attention) << c.name;
        }
    }
}

// One row with padded fields is read three ways; the remarks choice picks which remarks field
// feeds the derivation. With remarks1 the prefecture label gives the QTH. With remarks2, RS-5
// combines with prefecture 10 from code 1001 into 東京都-05. With none, the trimmed code itself is
// the QTH and nothing is derived.
TEST(LoggedContact, EntryFromContactTrimsAndDerives)
{
    ReferenceRow row;
    row.caption = "1-12";
    // Field order follows the columns after No: call, date, time, the two reports, frequency,
    // mode, code, GL, QSL, name, QTH, remarks 1 and remarks 2.
    row.fields = {" JA1ABC/1 ",
                  "d",
                  "t",
                  "59",
                  "59",
                  " 7.0245\t",
                  " cw ",
                  " 1001 ",
                  "gl",
                  "q",
                  "n",
                  "qth",
                  A(u" □10東京都-23,道の駅 移動 "),
                  " RS-5 x"};

    struct Case {
        const char* name;
        RemarksChoice choice;
        std::string remarks, qth, comment;
        DerivationOutcome outcome;
    } cases[] = {
        {"remarks 1", RemarksChoice::remarks1, A(u"□10東京都-23,道の駅 移動"), A(u"東京都-23"),
         A(u"移動"), DerivationOutcome::derived},
        {"remarks 2", RemarksChoice::remarks2, "RS-5 x", A(u"東京都-05"), " x",
         DerivationOutcome::derived},
        {"none gives the code", RemarksChoice::none, "", "1001", "", DerivationOutcome::notDerived},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(remarksFor(c.choice, row), c.remarks) << c.name;
        const ContactEntry entry = entryFromContact(row, c.choice);
        EXPECT_EQ(entry.call, "JA1ABC/1") << c.name;
        // The logged frequency keeps its own text once the space and tab are trimmed, while
        // khzText holds its kHz form.
        EXPECT_EQ(entry.loggedFreq, "7.0245") << c.name;
        EXPECT_EQ(entry.khzText, "7024.5") << c.name;
        EXPECT_EQ(entry.loggedMode, "cw") << c.name;
        EXPECT_EQ(entry.derivation.qth, c.qth) << c.name;
        EXPECT_EQ(entry.derivation.comment, c.comment) << c.name;
        EXPECT_EQ(entry.derivation.outcome, c.outcome) << c.name;
    }
}

// Every column must start with its width equal to its default width. resetReferenceColumnWidths
// must bring widths all set to 7 back to those defaults, with captions unchanged and in the same
// order.
TEST(ReferenceColumns, StartAndResetAtTheListsDefaultWidths)
{
    const std::pair<std::string, int> expected[] = {
        {"No", 56},  {"Call", 81},  {"Date", 63}, {"Time", 49},      {"His", 34},
        {"My", 34},  {"Freq", 64},  {"Mode", 40}, {"Code", 52},      {"GL", 49},
        {"QSL", 31}, {"Name", 100}, {"QTH", 260}, {"Remarks1", 340}, {"Remarks2", 340},
    };
    ReferenceColumns columns = defaultReferenceColumns();
    ASSERT_EQ(columns.size(), std::size(expected));
    const auto expectWidths = [&](const char* when) {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            EXPECT_EQ(columns[i].caption, expected[i].first) << when << i;
            EXPECT_EQ(columns[i].width, expected[i].second) << when << i;
            EXPECT_EQ(columns[i].defaultWidth, expected[i].second) << when << i;
        }
    };
    expectWidths("at start, column ");
    // A column index is a field index plus one because the No column leads, so fieldQth + 1 must
    // land on QTH.
    EXPECT_EQ(columns[fieldQth + 1].caption, "QTH"); // the No column comes first

    for (auto& column : columns)
        column.width = 7;
    resetReferenceColumnWidths(columns);
    expectWidths("after the reset, column ");
}
