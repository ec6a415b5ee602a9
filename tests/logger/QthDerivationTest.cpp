/*
 * Tests deriveQthAndComment, which reads a remarks text and a QTH code and gives a QTH, a comment
 * and an outcome. One path finds a prefecture label in the remarks. The other combines a roadside
 * code mark with the prefecture taken from the QTH code's first two digits. A last table checks
 * the signs stripped from every comment, and all tables share one Case layout and the expectCases
 * loop.
 */
#include "logger/QthDerivation.h"

#include "text/AnsiText.h"

#include <gtest/gtest.h>

using logger::DerivationOutcome;
using logger::deriveQthAndComment;

namespace {
// Lets cases be written in UTF-16, then turns them into the code-page text deriveQthAndComment
// reads.
std::string A(const char16_t* s) { return text::toAnsi(s); }

constexpr auto notDerived = DerivationOutcome::notDerived;
constexpr auto labelWithoutNumber = DerivationOutcome::labelWithoutNumber;
constexpr auto derived = DerivationOutcome::derived;

struct Case {
    const char* name;
    std::string remarks, qthCode;
    std::string qth, comment;
    DerivationOutcome outcome;
};

// Runs each case in [begin, end) and compares all three parts of the result, each tagged with the
// case name.
void expectCases(const Case* begin, const Case* end)
{
    for (const Case* c = begin; c != end; ++c) {
        const auto result = deriveQthAndComment(c->remarks, c->qthCode);
        EXPECT_EQ(result.qth, c->qth) << c->name;
        EXPECT_EQ(result.comment, c->comment) << c->name;
        EXPECT_EQ(result.outcome, c->outcome) << c->name;
    }
}
} // namespace

// After full-width conversion, a label must be followed by two or three digits and a comma. The
// QTH is then the label's name with the number, and the comment joins the text before the label to
// what follows the first space after the comma. With one or four digits, no comma, or a kanji
// number, the outcome is labelWithoutNumber: the QTH is empty and the comment is the remarks from
// the label on.
TEST(QthDerivationLabel, NumberFormsAndComments)
{
    const Case cases[] = {
        {"two digits, words after the first space", A(u"□10東京都-23,道の駅八王子滝山 移動運用"),
         "1001", A(u"東京都-23"), A(u"移動運用"), derived},
        {"three digits, prefix trimmed and joined", A(u"移動 □01北海道-123,name  text"), "",
         A(u"北海道-123"), A(u"移動 text"), derived},
        {"no space after the comma keeps the prefix untrimmed", A(u"移動 □10東京都-12,name"), "",
         A(u"東京都-12"), A(u"移動 "), derived},
        {"comma right at the end", A(u"□13埼玉県-45,"), "", A(u"埼玉県-45"), "", derived},
        {"full-width digits hyphen and comma", A(u"□１０東京都－２３，"), "", A(u"東京都-23"), "",
         derived},
        {"full-width space separates the words", A(u"□10東京都-23,x\u3000移動"), "",
         A(u"東京都-23"), A(u"移動"), derived},
        {"three spaces become two", A(u"□10東京都-23,x a   b"), "", A(u"東京都-23"), "a  b",
         derived},
        {"prefix spaces collapse once", A(u"a   □10東京都-23,x"), "", A(u"東京都-23"), "a  ",
         derived},
        {"shortened name kanagawa", A(u"□11神奈川-05,"), "", A(u"神奈川-05"), "", derived},
        {"last prefecture", A(u"□47沖縄県-999,x y"), "", A(u"沖縄県-999"), "y", derived},
        {"one digit", A(u"前 □10東京都-1,abc"), "1001", "", A(u"□10東京都-1,abc"),
         labelWithoutNumber},
        {"four digits", A(u"前 □10東京都-1234,abc"), "1001", "", A(u"□10東京都-1234,abc"),
         labelWithoutNumber},
        {"no comma", A(u"□10東京都-23 abc"), "1001", "", A(u"□10東京都-23 abc"),
         labelWithoutNumber},
        {"full-width comma is converted but a kanji is no digit", A(u"□10東京都-二三,"), "", "",
         A(u"□10東京都-二三,"), labelWithoutNumber},
        {"label without number ignores a roadside code", A(u"□10東京都-x RS-23"), "1001", "",
         A(u"□10東京都-x RS-23"), labelWithoutNumber},
        {"first label of the table wins wherever it stands", A(u"□13埼玉県-45,a □10東京都-23,b"),
         "", A(u"東京都-23"), A(u"□13埼玉県-45,a "), derived},
        {"label without square is no label", A(u"10東京都-23,x"), "1001", "1001",
         A(u"10東京都-23,x"), notDerived},
    };
    expectCases(std::begin(cases), std::end(cases));
}

TEST(QthDerivationLabel, EveryPrefectureLabelIsFound)
{
    const auto& labels = logger::prefectureLabels();
    EXPECT_EQ(labels[0], A(u"□01北海道-"));
    // Index i holds prefecture i + 1, so index 45 is prefecture 46.
    EXPECT_EQ(labels[45], A(u"□46鹿児島-"));
    // The square takes the first two bytes of a label, so bytes 2 and 3 are the zero-padded number
    // and the name starts at byte 4. A label followed by 12, a comma and words must therefore
    // derive the name plus 12.
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const auto result = deriveQthAndComment(labels[i] + "12,x y", "");
        EXPECT_EQ(result.outcome, derived) << i + 1;
        EXPECT_EQ(result.qth, labels[i].substr(4) + "12") << i + 1;
        const std::string number = (i + 1 < 10 ? "0" : "") + std::to_string(i + 1);
        EXPECT_EQ(labels[i].substr(2, 2), number);
    }
}

// The prefecture comes from the QTH code's first two digits, which must be 01 to 47, and the code
// must have at least four characters. The number is padded to two digits and kept below a hundred
// except in prefecture 1. RS-100 with 1001 gives 東京都-00, and RS-1234 is read as 123 and gives 23.
// Anything unusable keeps the code as QTH and the remarks as comment, with notDerived.
TEST(QthDerivationRoadside, CodesCombineWithThePrefectureOfTheQthCode)
{
    const Case cases[] = {
        {"full-width code with roadside station words", A(u"ＲＳー０２３ 道の駅 八王子"), "1001",
         A(u"東京都-23"), A(u" 八王子"), derived},
        {"hundred in prefecture 10 wraps", "RS-100", "1001", A(u"東京都-00"), "", derived},
        {"hundred in prefecture 1 stays", "RS-100", "0101", A(u"北海道-100"), "", derived},
        {"prefecture 1 below a hundred", "RS-7", "01234", A(u"北海道-07"), "", derived},
        {"prefecture 47", "RS-3", "4712", A(u"沖縄県-03"), "", derived},
        {"four digits read as three", "RS-1234 abc", "1001", A(u"東京都-23"), "", derived},
        {"without hyphen", "RS023 abc", "1001", A(u"東京都-23"), " abc", derived},
        {"five digits without hyphen unusable", "RS12345", "1001", "1001", "RS12345", notDerived},
        {"text before the mark kept", "JA1 rs-5x", "1001", A(u"東京都-05"), "JA1 x", derived},
        {"table order beats text order", "rs-5 RS-1", "1001", A(u"東京都-01"), "rs-5 ", derived},
        {"three spaces become one", "RS-23 a   b", "1001", A(u"東京都-23"), " a b", derived},
        {"kanji right after the digits", A(u"RS-12道の駅です"), "1001", A(u"東京都-12"), A(u"です"),
         derived},
        {"number zero unusable", "RS0", "1001", "1001", "RS0", notDerived},
        {"qth code of three characters", "RS-23", "100", "100", "RS-23", notDerived},
        {"qth code length counts characters, not bytes", "RS-23", A(u"1東京"), A(u"1東京"), "RS-23",
         notDerived},
        {"prefecture 00", "RS-23", "0012", "0012", "RS-23", notDerived},
        {"prefecture 48", "RS-23", "4812", "4812", "RS-23", notDerived},
        {"small r capital S is not a mark", "rS-12", "1001", "1001", "rS-12", notDerived},
        {"prolonged mark becomes hyphen in the comment", A(u"ラーメン RS0"), "1001", "1001",
         A(u"ﾗ-ﾒﾝ RS0"), notDerived},
        {"R as a trail byte is not a mark", "\x8C\x52S-12", "1001", "1001", "\x8C\x52S-12",
         notDerived},
        {"empty remarks", "", "1001", "1001", "", notDerived},
        {"empty remarks and code", "", "", "", "", notDerived},
    };
    expectCases(std::begin(cases), std::end(cases));
}

TEST(QthDerivationRoadside, EveryMarkForm)
{
    // Marks run digit by digit, each in the RS, rs and Rs spellings, so the 30 hyphenated marks
    // come first and index 30 starts the forms without a hyphen.
    const auto& marks = logger::roadsideCodeMarks();
    EXPECT_EQ(marks.front(), "RS-0");
    EXPECT_EQ(marks[4], "rs-1");
    EXPECT_EQ(marks[30], "RS0");
    EXPECT_EQ(marks.back(), "Rs9");
    for (const char* remarks : {"RS-5", "rs-5", "Rs-5", "RS5", "rs5", "Rs5"}) {
        const auto result = deriveQthAndComment(remarks, "1001");
        EXPECT_EQ(result.qth, A(u"東京都-05")) << remarks;
        EXPECT_EQ(result.outcome, derived) << remarks;
    }
}

// On every path, the signs ! % $ ^ ~ are dropped from the comment, also after full-width forms are
// converted to them. Brackets, # and & stay, and a tilde byte that is the trail of a double-byte
// character stays as part of it.
TEST(QthDerivation, RemovedCharactersNeverReachTheComment)
{
    const Case cases[] = {
        {"label path", A(u"□10東京都-23,x a!%$^~b#&"), "", A(u"東京都-23"), "ab#&", derived},
        {"label without number", A(u"□10東京都-!x"), "", "", A(u"□10東京都-x"), labelWithoutNumber},
        {"roadside path", "RS-23 ~a^", "1001", A(u"東京都-23"), " a", derived},
        {"no derivation", "a!b%c$d^e~f(g)", "1001", "1001", "abcdef(g)", notDerived},
        {"full-width signs converted then removed", A(u"ａ！～"), "1001", "1001", "a", notDerived},
        {"tilde as a trail byte stays", A(u"×"), "1001", "1001", A(u"×"), notDerived},
    };
    expectCases(std::begin(cases), std::end(cases));
}
