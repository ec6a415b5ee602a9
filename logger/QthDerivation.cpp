#include "logger/QthDerivation.h"

#include "logger/HalfWidth.h"
#include "text/AnsiText.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace logger {
namespace {

std::array<std::string, 47> buildLabels()
{
    // Names cut to three characters: 神奈川, 和歌山, 鹿児島 lose their last one.
    static const char16_t* const labels[47] = {
        u"□01北海道-", u"□02青森県-", u"□03岩手県-", u"□04秋田県-", u"□05山形県-", u"□06宮城県-",
        u"□07福島県-", u"□08新潟県-", u"□09長野県-", u"□10東京都-", u"□11神奈川-", u"□12千葉県-",
        u"□13埼玉県-", u"□14茨城県-", u"□15栃木県-", u"□16群馬県-", u"□17山梨県-", u"□18静岡県-",
        u"□19岐阜県-", u"□20愛知県-", u"□21三重県-", u"□22京都府-", u"□23滋賀県-", u"□24奈良県-",
        u"□25大阪府-", u"□26和歌山-", u"□27兵庫県-", u"□28富山県-", u"□29福井県-", u"□30石川県-",
        u"□31岡山県-", u"□32島根県-", u"□33山口県-", u"□34鳥取県-", u"□35広島県-", u"□36香川県-",
        u"□37徳島県-", u"□38愛媛県-", u"□39高知県-", u"□40福岡県-", u"□41佐賀県-", u"□42長崎県-",
        u"□43熊本県-", u"□44大分県-", u"□45宮崎県-", u"□46鹿児島-", u"□47沖縄県-",
    };
    std::array<std::string, 47> out;
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = text::toAnsi(labels[i]);
    return out;
}

std::array<std::string, 60> buildMarks()
{
    std::array<std::string, 60> out;
    std::size_t i = 0;
    for (const char* separator : {"-", ""})
        for (char digit = '0'; digit <= '9'; ++digit)
            for (const char* letters : {"RS", "rs", "Rs"})
                out[i++] = std::string(letters) + separator + digit;
    return out;
}

// Label bytes before the name: the white square (two bytes) and two digits.
constexpr std::size_t labelHeadBytes = 4;

// The QTH prefix of a label: name and hyphen.
std::string_view prefixOf(const std::string& label)
{
    return std::string_view(label).substr(labelHeadBytes);
}

bool isDigitAt(std::string_view s, std::size_t pos)
{
    return pos < s.size() && s[pos] >= '0' && s[pos] <= '9';
}

// `count` characters from byte `from`.
std::string_view charsFrom(std::string_view s, std::size_t from, std::size_t count)
{
    std::size_t end = text::charOffset(s, from, count);
    return s.substr(from, end - from);
}

std::string withoutRemovedCharacters(std::string comment)
{
    for (const char* removed : {"!", "%", "$", "^", "~"})
        comment = text::replaceAll(comment, removed, "");
    return comment;
}

const std::string& fullWidthSpace()
{
    static const std::string space = text::toAnsi(u"\u3000");
    return space;
}

struct LabelResult {
    std::string qth;
    std::string comment;
    DerivationOutcome outcome = DerivationOutcome::notDerived;
};

// The label search over the half-width remarks `r`; notDerived when no label occurs.
LabelResult searchLabels(std::string r)
{
    LabelResult result;
    std::string q;
    for (const std::string& label : prefectureLabels()) {
        std::size_t found = text::find(r, label);
        if (found == 0)
            continue;
        if (found > 1)
            q = r.substr(0, found - 1);
        r.erase(0, found - 1);

        // Digits are single bytes and never lead bytes, so a byte test from the label's end
        // walks whole characters.
        const std::size_t after = label.size();
        std::size_t digits = 0;
        if (isDigitAt(r, after) && isDigitAt(r, after + 1)) {
            if (after + 2 < r.size() && r[after + 2] == ',')
                digits = 2;
            else if (isDigitAt(r, after + 2) && after + 3 < r.size() && r[after + 3] == ',')
                digits = 3;
        }
        if (digits == 0) {
            result.outcome = DerivationOutcome::labelWithoutNumber;
            result.comment = r; // the text before the label is dropped
            return result;
        }

        result.qth = std::string(prefixOf(label)) + r.substr(after, digits);
        result.outcome = DerivationOutcome::derived;
        r.erase(0, after + digits); // R now starts at the comma

        // The words after the first space, half-width or full-width, whichever comes first.
        std::size_t half = text::find(r, " ");
        std::size_t full = text::find(r, fullWidthSpace());
        std::size_t space = half == 0 ? full : (full == 0 ? half : std::min(half, full));
        if (space != 0) {
            std::size_t spaceBytes = space == half ? 1 : fullWidthSpace().size();
            std::string words = text::trim(std::string_view(r).substr(space - 1 + spaceBytes));
            q = q.empty() ? words : text::trimRight(q) + " " + words;
        }
        const std::string& fw = fullWidthSpace();
        q = text::replaceAll(q, fw + fw, " ");
        q = text::replaceAll(q, fw + " ", " ");
        q = text::replaceAll(q, " " + fw, " ");
        q = text::replaceAll(q, "  ", " ");
        result.comment = q;
        return result;
    }
    return result;
}

// The roadside-station path; `s` is the half-width remarks with ｰ turned into hyphens.
Derivation searchRoadsideCode(const std::string& s, std::string_view qthCode)
{
    Derivation result{std::string(qthCode), s, DerivationOutcome::notDerived};

    std::size_t found = 0;
    for (const std::string& mark : roadsideCodeMarks()) {
        found = text::find(s, mark);
        if (found != 0)
            break;
    }
    if (found == 0)
        return result;
    const std::size_t markPos = found - 1; // marks are ASCII: offsets 0-2 are bytes

    // The four characters after the two letters, read like strtol.
    long n = std::labs(text::readLong(charsFrom(s, markPos + 2, 4)));
    if (n <= 0 || n >= 1000 || text::charCount(qthCode) <= 3)
        return result;
    long prefecture = text::readLong(charsFrom(qthCode, 0, 2));
    if (prefecture < 1 || prefecture > 47)
        return result;

    long number = prefecture == 1 ? n % 1000 : n % 100;
    char digits[16];
    std::snprintf(digits, sizeof digits, number < 100 ? "%02ld" : "%ld", number);
    result.qth = std::string(prefixOf(prefectureLabels()[prefecture - 1])) + digits;

    // The rest of the remarks begins at the first non-digit among the characters at offsets
    // 3 to 6 of the mark; when all four are digits nothing follows.
    std::string comment = s.substr(0, markPos);
    std::size_t pos = text::charOffset(s, markPos, 3);
    for (int k = 0; k < 4; ++k) {
        if (!isDigitAt(s, pos)) {
            comment += s.substr(pos);
            break;
        }
        pos += 1;
    }
    comment = text::replaceAll(comment, text::toAnsi(u"道の駅"), "");
    comment = text::replaceAll(comment, "  ", " ");
    comment = text::replaceAll(comment, "  ", " ");
    result.comment = std::move(comment);
    result.outcome = DerivationOutcome::derived;
    return result;
}

} // namespace

const std::array<std::string, 47>& prefectureLabels()
{
    static const std::array<std::string, 47> labels = buildLabels();
    return labels;
}

const std::array<std::string, 60>& roadsideCodeMarks()
{
    static const std::array<std::string, 60> marks = buildMarks();
    return marks;
}

Derivation deriveQthAndComment(std::string_view remarksAnsi, std::string_view qthCodeAnsi)
{
    const std::string halfWidth = toHalfWidth(remarksAnsi);
    if (!halfWidth.empty()) {
        LabelResult label = searchLabels(halfWidth);
        if (label.outcome != DerivationOutcome::notDerived)
            return {label.qth, withoutRemovedCharacters(std::move(label.comment)), label.outcome};
    }
    Derivation result = searchRoadsideCode(text::replaceAll(halfWidth, "\xB0", "-"), qthCodeAnsi);
    result.comment = withoutRemovedCharacters(std::move(result.comment));
    return result;
}

} // namespace logger
