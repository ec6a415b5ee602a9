#pragma once
// The pure rules behind the entry panel's Enter and change handlers: what makes a call sign,
// a frequency, a QTH or a password acceptable, which operating style a call sign's suffix
// selects, and the CW advice with its 0.1 kHz test. The handlers in TForm1 read their
// widgets, ask these functions and apply colour, focus and history themselves.
//
// Texts named "ansi" are code page 932 bytes (convert with text::toAnsi), because lengths
// and positions of these rules are counted in that form.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace entry {

// Accepted when the call sign holds more than 2 bytes. Not trimmed: spaces count, and a
// full-width character counts two.
bool callSignAccepted(std::string_view ansiCall);

// Index into the style list chosen by the call sign's suffix: a portable area ("/0".."/9",
// "/JD1") 5, "/MM" 9, "/M" 2, "/QRP" 1, any other "/" 0 (no choice), none 6 (fixed station).
// The first test that holds wins, so "B/1/M" is portable and "B/MM" maritime. Matches never
// start inside a double-byte character.
int styleIndexForCallSign(std::string_view ansiCall);

// One amateur band in kHz, both bounds inclusive; each upper bound carries 0.0001 above the
// band's edge.
struct BandRow {
    double lower;
    double upper;
};

// The Japanese amateur bands from 135.7 kHz to 10.5 GHz, in the order they are tested.
inline constexpr std::array<BandRow, 24> bandPlan{{
    {135.7, 137.8001},       {1810, 1825.0001},         {1907.5, 1912.5001},
    {3500, 3575.0001},       {3599, 3612.0001},         {3680, 3687.0001},
    {3702, 3716.0001},       {3745, 3770.0001},         {3791, 3805.0001},
    {7000, 7200.0001},       {10100, 10150.0001},       {14000, 14350.0001},
    {18068, 18168.0001},     {21000, 21450.0001},       {24890, 24990.0001},
    {28000, 29700.0001},     {50000, 54000.0001},       {144000, 146000.0001},
    {430000, 440000.0001},   {1260000, 1300000.0001},   {2400000, 2450000.0001},
    {5650000, 5850000.0001}, {10000000, 10250000.0001}, {10450000, 10500000.0001},
}};

// The number at the start of a kHz text, read like strtod with "." as the decimal point
// (text that does not start with a number reads as 0), plus 0.000001.
double frequencyValue(std::string_view ansi);

// True when frequencyValue(ansiFreqText) lies within some row of bandPlan.
bool inBandPlan(std::string_view ansiFreqText);

// The 0.1 kHz test of a kHz text: after trimming codes <= 32 it holds a "." with at least
// one character after the first one. "7001" and "7001." fail, "7001.5" passes.
bool hasTenthKhzDigit(std::string_view ansiFreqText);

// The same test for a logged frequency in MHz (already trimmed by whoever stored it): a "."
// exists and at least four characters follow the first one, the digits that give 0.1 kHz.
bool loggedFreqHasTenthKhz(std::string_view loggedFreqAnsi);

// Whether the CW advice is due: the mode list has cwModeIndex ("CW") chosen and the
// frequency text fails hasTenthKhzDigit. An empty frequency (nothing left once codes <= 32
// are trimmed) fails that test too: the frequency field's own Enter advises on it
// (Blank::Advised), the mode field's Enter and the posting button leave it alone
// (Blank::Ignored).
enum class Blank { Advised, Ignored };
bool cwAdviceDue(int modeIndex, std::string_view ansiFreqText, Blank blank);

// The two texts of the CW advice: Short for the frequency and mode fields, Long for the
// posting button, which also tells the operator to add the digit on the site's page.
enum class CwAdvice { Short, Long };

// The advice text exactly as shown, line breaks as single "\n".
std::u16string cwAdviceText(CwAdvice which);

// Number of characters left after trimming codes <= 32 at both ends, counted as the code
// page holds them: one per character, so a kanji counts one (not two bytes) and a character
// outside the Basic Multilingual Plane counts one (not two UTF-16 units). The QTH needs 4,
// the password 2.
std::size_t trimmedLength(std::u16string_view text);

} // namespace entry
