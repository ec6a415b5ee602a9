#include "entry/FieldRules.h"

#include "entry/FieldItems.h"
#include "text/AnsiText.h"

namespace entry {

bool callSignAccepted(std::string_view ansiCall) { return ansiCall.size() > 2; }

int styleIndexForCallSign(std::string_view ansiCall)
{
    struct SuffixRule {
        std::string_view suffix;
        int style;
    };
    // Order matters: a portable area beats everything, "/MM" must be seen before "/M", and
    // a bare "/" only catches what no named suffix did.
    static constexpr SuffixRule rules[] = {
        {"/0", 5}, {"/1", 5}, {"/2", 5},   {"/3", 5},  {"/4", 5}, {"/5", 5},   {"/6", 5}, {"/7", 5},
        {"/8", 5}, {"/9", 5}, {"/JD1", 5}, {"/MM", 9}, {"/M", 2}, {"/QRP", 1}, {"/", 0},
    };
    for (const auto& rule : rules) {
        if (text::find(ansiCall, rule.suffix) != 0)
            return rule.style;
    }
    return 6;
}

double frequencyValue(std::string_view ansi) { return text::readDouble(ansi) + 0.000001; }

bool inBandPlan(std::string_view ansiFreqText)
{
    const double v = frequencyValue(ansiFreqText);
    // Written as two <= tests so that a NaN fails every row.
    for (const auto& row : bandPlan) {
        if (row.lower <= v && v <= row.upper)
            return true;
    }
    return false;
}

bool hasTenthKhzDigit(std::string_view ansiFreqText)
{
    const std::string trimmed = text::trim(ansiFreqText);
    const std::size_t dot = text::find(trimmed, ".");
    return dot != 0 && dot < trimmed.size();
}

bool cwAdviceDue(int modeIndex, std::string_view ansiFreqText, Blank blank)
{
    if (modeIndex != cwModeIndex)
        return false;
    if (blank == Blank::Ignored && text::trim(ansiFreqText).empty())
        return false;
    return !hasTenthKhzDigit(ansiFreqText);
}

bool loggedFreqHasTenthKhz(std::string_view loggedFreqAnsi)
{
    const std::size_t dot = text::find(loggedFreqAnsi, ".");
    if (dot == 0)
        return false;
    return text::charCount(loggedFreqAnsi.substr(dot)) >= 4;
}

std::u16string cwAdviceText(CwAdvice which)
{
    static constexpr std::u16string_view recommend =
        u"ＣＷモードのときは０.１ＫＨｚ単位の記述を推奨します。";
    static constexpr std::u16string_view addOnSite =
        u"変更が必要なときはSorrel投稿画面で０.１ＫＨｚ単位を追記して下さい。";
    std::u16string advice(recommend);
    advice += u"\n\n";
    if (which == CwAdvice::Long) {
        advice += addOnSite;
        advice += u"     \n";
    }
    return advice;
}

std::size_t trimmedLength(std::u16string_view text)
{
    // Counting code page characters rather than UTF-16 units or bytes: a kanji is one
    // character, as is a surrogate pair (which the code page turns into one "?").
    return text::charCount(text::toAnsi(text::trim(text)));
}

} // namespace entry
