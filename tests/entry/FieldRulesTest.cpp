/*
 * Table-driven tests for the entry form's field rules: whether a call sign is accepted, which
 * style its suffix selects, whether a frequency lies in the band plan, when the advice to give CW
 * frequencies to 0.1 kHz is due, and how many characters a trimmed text holds. Most inputs are
 * written as UTF-16 and passed through text::toAnsi first. The rules are therefore checked on
 * converted bytes, where a full-width character takes two bytes and a full-width slash or point is
 * not the ASCII one.
 */
#include "entry/FieldRules.h"

#include "entry/FieldItems.h"
#include "text/AnsiText.h"

#include <gtest/gtest.h>

using namespace entry;

// Acceptance counts converted bytes, not characters. One full-width character is two bytes and is
// rejected, while two are four bytes and pass. Spaces count as given, so two spaces and one letter
// pass.
TEST(CallSignRule, AcceptedWhenLongerThanTwoBytes)
{
    struct Case {
        const char* name;
        std::u16string call;
        bool accepted;
    } cases[] = {
        {"empty", u"", false},
        {"two characters", u"JA", false},
        {"three characters", u"JA1", true},
        {"spaces count, no trimming", u"  A", true},
        {"two spaces", u"  ", false},
        {"one full-width character is two bytes", u"Ｊ", false},
        {"two full-width characters are four bytes", u"ＪＡ", true},
        {"full-width and ascii", u"Ｊ1", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(callSignAccepted(text::toAnsi(c.call)), c.accepted) << c.name;
}

// Suffixes are tried in a fixed order and the first match wins. /MM yields 9 rather than mobile's
// 2, and JA1ABC/1/M yields the area style 5 even though it ends in /M. An unmatched or lower-case
// suffix yields 0, and no ASCII slash at all yields the fixed-station 6.
TEST(CallSignRule, SuffixChoosesStyleInTableOrder)
{
    struct Case {
        const char* name;
        std::u16string call;
        int style;
    } cases[] = {
        {"no suffix is a fixed station", u"JA1ABC", 6},
        {"spaces around a plain call", u" JA1ABC ", 6},
        {"area 1", u"JA1ABC/1", 5},
        {"area 0", u"JA1ABC/0", 5},
        {"area 9", u"JA1ABC/9", 5},
        {"Ogasawara", u"JA1ABC/JD1", 5},
        {"maritime before mobile", u"JA1ABC/MM", 9},
        {"mobile", u"JA1ABC/M", 2},
        {"qrp", u"JA1ABC/QRP", 1},
        {"portable before mobile", u"JA1ABC/1/M", 5},
        {"mobile with a digit after M", u"JA1ABC/M1", 2},
        {"unknown suffix", u"JA1ABC/P", 0},
        {"lower case is no named suffix", u"JA1ABC/mm", 0},
        {"slash in front", u"JA/JA1ABC", 0},
        {"full-width slash is no slash", u"JA1ABC／1", 6},
        {"full-width base with mobile", u"ＪＡ１ＡＢＣ/M", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(styleIndexForCallSign(text::toAnsi(c.call)), c.style) << c.name;
}

// Ties the indices above to the item lists, so reordering styleItems without the rule, or the
// reverse, fails here.
TEST(CallSignRule, ChosenStyleIsTheItemItNames)
{
    struct Case {
        const char* call;
        std::u16string_view item;
    } cases[] = {
        {"JA1ABC/1", u"移動運用"}, {"JA1ABC/MM", u"海上移動"}, {"JA1ABC/M", u"モービル (/M)"},
        {"JA1ABC/QRP", u"QRP"},    {"JA1ABC/P", u"選択なし"},  {"JA1ABC", u"設・常置場所 (固定局)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(styleItems.at(std::size_t(styleIndexForCallSign(c.call))), c.item) << c.call;
    EXPECT_EQ(modeItems.at(cwModeIndex), u"CW");
}

// Plan edges are inclusive, and a value just past one falls outside once the small addend is
// included. A reading takes the leading number: spaces before it are skipped, and it stops at the
// first character that cannot continue it, so 7,001 reads as 7. Text with no number reads as zero,
// which lies in no block.
TEST(BandPlan, EdgesAndReading)
{
    struct Case {
        const char* name;
        const char* freq;
        bool inPlan;
    } cases[] = {
        {"136k lower edge", "135.7", true},
        {"136k upper edge", "137.8", true},
        {"136k above", "137.9", false},
        {"margin plus addend goes above", "137.8001", false},
        {"160m lower edge", "1810", true},
        {"160m upper edge", "1825", true},
        {"160m below", "1809.9", false},
        {"160m above", "1825.1", false},
        {"160m second block lower", "1907.5", true},
        {"160m second block upper", "1912.5", true},
        {"160m second block above", "1912.6", false},
        {"80m upper edge", "3575", true},
        {"80m gap", "3576", false},
        {"80m second block lower", "3599", true},
        {"80m gap between blocks", "3650", false},
        {"40m lower edge", "7000", true},
        {"40m upper edge", "7200", true},
        {"40m below", "6999.9", false},
        {"40m above", "7200.1", false},
        {"2m", "145000", true},
        {"10.5 GHz", "10500000", true},
        {"between 10 GHz blocks", "10300000", false},
        {"leading space skipped", " 7001", true},
        {"reading stops at the space", "7001 kHz", true},
        {"comma stops the number", "7,001", false},
        {"exponent", "7e3", true},
        {"empty reads as zero", "", false},
        {"letters read as zero", "ABC", false},
        {"negative", "-7001", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(inBandPlan(c.freq), c.inPlan) << c.name;
}

// frequencyValue adds 0.000001 to what it reads, so 7001.5 gives 7001.500001 and unreadable text
// gives the addend alone.
TEST(BandPlan, ValueCarriesTheAddend)
{
    EXPECT_DOUBLE_EQ(frequencyValue("7001.5"), 7001.500001);
    EXPECT_DOUBLE_EQ(frequencyValue("junk"), 0.000001);
}

// The text is trimmed and passes only if some character follows its first ASCII point. Which
// character it is does not matter, so 7001.X and 7001.. both pass.
TEST(CwAdvice, TenthKhzDigitOfTypedFrequency)
{
    struct Case {
        const char* name;
        std::u16string freq;
        bool passes;
    } cases[] = {
        {"no point", u"7001", false},
        {"one digit after point", u"7001.5", true},
        {"ends in the point", u"7001.", false},
        {"point then space is trimmed away", u"7001. ", false},
        {"spaces around", u" 7001.5 ", true},
        {"empty", u"", false},
        {"only spaces", u"   ", false},
        {"only the first point counts", u"7001..", true},
        {"any character after the point", u"7001.X", true},
        {"full-width point is no point", u"7001．5", false},
        {"full-width digit after the point", u"7001.５", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hasTenthKhzDigit(text::toAnsi(c.freq)), c.passes) << c.name;
}

// Advice is due only in the CW mode (index 2 in these cases) when the tenth digit is missing. A
// blank frequency is advised under Blank::Advised and skipped under Blank::Ignored.
TEST(CwAdvice, DueInCwModeForATypedFrequencyWithoutItsTenth)
{
    struct Case {
        const char* name;
        int mode;
        std::u16string freq;
        Blank blank;
        bool due;
    } cases[] = {
        {"CW, whole kHz", 2, u"7001", Blank::Ignored, true},
        {"CW, whole kHz, frequency field", 2, u"7001", Blank::Advised, true},
        {"CW, ends in the point", 2, u"7001.", Blank::Ignored, true},
        {"CW, with the tenth", 2, u"7001.5", Blank::Advised, false},
        {"CW, tenth with spaces around", 2, u" 7001.5 ", Blank::Ignored, false},
        {"CW, empty, frequency field advises", 2, u"", Blank::Advised, true},
        {"CW, spaces only, frequency field advises", 2, u"  ", Blank::Advised, true},
        {"CW, empty, mode field and button skip it", 2, u"", Blank::Ignored, false},
        {"CW, spaces only, skipped", 2, u" \t ", Blank::Ignored, false},
        {"CW, text that is no number", 2, u"abc", Blank::Ignored, true},
        {"SSB, whole kHz", 1, u"7001", Blank::Advised, false},
        {"placeholder, whole kHz", 0, u"7001", Blank::Advised, false},
        {"no mode chosen, whole kHz", -1, u"7001", Blank::Advised, false},
        {"FM, empty", 3, u"", Blank::Advised, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cwAdviceDue(c.mode, text::toAnsi(c.freq), c.blank), c.due) << c.name;
}

// A logged frequency is in MHz, so 0.1 kHz is the fourth digit after the point: 7.001 fails and
// 7.0015 passes. A full-width digit counts as one character, so 7.00１ still has three.
TEST(CwAdvice, TenthKhzDigitOfLoggedFrequency)
{
    struct Case {
        const char* name;
        std::u16string freq;
        bool passes;
    } cases[] = {
        {"three digits are 1 kHz", u"7.001", false},
        {"four digits are 0.1 kHz", u"7.0015", true},
        {"more digits", u"144.123450", true},
        {"no point", u"7", false},
        {"empty", u"", false},
        {"ends in the point", u"7.", false},
        {"full-width digit counts one character", u"7.00１", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(loggedFreqHasTenthKhz(text::toAnsi(c.freq)), c.passes) << c.name;
}

// Compared character for character, including blank lines and the trailing spaces before the long
// form's final line break.
TEST(CwAdvice, TextsExactly)
{
    EXPECT_EQ(
        cwAdviceText(CwAdvice::Short),
        u"\uFF23\uFF37モードのときは\uFF10.\uFF11\uFF2B\uFF28\uFF5A単位の記述を推奨します。\n\n");
    EXPECT_EQ(
        cwAdviceText(CwAdvice::Long),
        u"\uFF23\uFF37モードのときは\uFF10.\uFF11\uFF2B\uFF28\uFF5A単位の記述を推奨します。\n"
        u"\n"
        u"変更が必要なときはSorrel投稿画面で\uFF10.\uFF11\uFF2B\uFF28\uFF5A単位を追記して下さい。"
        u"     \n");
}

// Spaces and controls are trimmed from both ends, but U+3000 is kept and counted. A surrogate
// pair, or a character with no code-page form, counts once.
TEST(TrimmedLength, CountsCharactersNotBytesOrUnits)
{
    struct Case {
        const char* name;
        std::u16string text;
        std::size_t length;
    } cases[] = {
        {"empty", u"", 0},
        {"only spaces and controls", u" \t\r\n ", 0},
        {"ascii", u"ab", 2},
        {"inner space counts", u"A B", 3},
        {"three kanji are three", u"東京都", 3},
        {"four kanji are four", u"東京都港", 4},
        {"spaces around kanji", u"  東京都\t", 3},
        {"full-width space is kept", u"\u3000東京", 3},
        {"surrogate pair is one", u"\U00020BB7田町", 3},
        {"outside the code page is one each", u"한국", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(trimmedLength(c.text), c.length) << c.name;
}
