/*
 * Turns the Rig settings into checked values, and readings into what the window shows.
 * rigSettingsOf falls back to the NET model and rigctld's address, rigAnswerLimit and
 * rigRetryPauseMs give the link's timing, and rigStatusText builds the status line with kHzText.
 */
#include "logger/RigReading.h"

#include "entry/FieldItems.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace logger {
namespace {

// Only spaces and tabs count as blank; the result views the caller's text.
std::string_view trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<std::size_t> modeItem(std::u16string_view text)
{
    const auto found = std::find(entry::modeItems.begin(), entry::modeItems.end(), text);
    if (found == entry::modeItems.end())
        return std::nullopt;
    return std::size_t(found - entry::modeItems.begin());
}

} // namespace

RigSettings rigSettingsOf(long model, std::string_view port, long poll)
{
    RigSettings settings;
    // A model below 1 or beyond int's range gives rigNetModel: 0 or -5 both give 2.
    settings.model =
        model >= 1 && model <= std::numeric_limits<int>::max() ? int(model) : rigNetModel;
    settings.port = std::string(trimmed(port));
    if (settings.port.empty() && settings.model == rigNetModel)
        settings.port = std::string(rigNetDefaultPort);
    // Clamped as long before narrowing, so a poll of 50 becomes 200.
    settings.pollMs =
        int(std::clamp<long>(poll, rigShortestPollMs, std::numeric_limits<int>::max()));
    return settings;
}

int rigAnswerLimit(const RigSettings& settings)
{
    return std::min(rigAnswerLimitMs, settings.pollMs);
}

int rigRetryPauseMs(int pollMs, int failures)
{
    if (failures <= 0)
        return pollMs;
    // Doubles once per failure after the first, up to the cap: poll 1000 with 3 failures gives
    // 4000, with 5 gives 16000, cut to 10000. The max with 1 keeps a zero poll growing.
    long long pause = std::max(pollMs, 1);
    for (int i = 1; i < failures && pause < rigLongestPauseMs; ++i)
        pause *= 2;
    return int(std::min<long long>(pause, rigLongestPauseMs));
}

std::string kHzText(double hz)
{
    if (!std::isfinite(hz) || hz < 0 || hz > 1e15)
        return {};
    // Rounds to hundreds of Hz, then splits: 7041549 Hz gives 70415 tenths, printed 7041.5.
    const long long tenths = std::llround(hz / 100.0);
    return std::to_string(tenths / 10) + '.' + char('0' + tenths % 10);
}

std::optional<std::size_t> modeItemOfRigMode(std::string_view hamlibMode)
{
    // Hamlib 4.5's names (rig_strrmode). The digital voice modes are the list's "DV"; digital
    // data over a voice mode (PKTUSB, the IC-9700's DD) has no item.
    static constexpr std::array<std::pair<std::string_view, std::u16string_view>, 19> modes{{
        {"USB", u"SSB"},    {"LSB", u"SSB"},   {"CW", u"CW"},      {"CWR", u"CW"},
        {"FM", u"FM"},      {"FMN", u"FM"},    {"WFM", u"FM"},     {"AM", u"AM"},
        {"AMS", u"AM"},     {"RTTY", u"RTTY"}, {"RTTYR", u"RTTY"}, {"D-STAR", u"DV"},
        {"C4FM", u"DV"},    {"DMR", u"DV"},    {"P25", u"DV"},     {"DPMR", u"DV"},
        {"NXDN-VN", u"DV"}, {"NXDN-N", u"DV"}, {"DCR", u"DV"},
    }};
    // The first matching name decides; its item can still be missing from the list, giving
    // nullopt.
    for (const auto& [name, item] : modes)
        if (name == hamlibMode)
            return modeItem(item);
    return std::nullopt;
}

int rigDebugLevelOf(std::string_view value)
{
    value = trimmed(value);
    int level = 0;
    // Trailing text such as "3x", or a level outside 0 to 6, gives 0.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), level);
    if (error != std::errc() || end != value.data() + value.size() || level < 0 || level > 6)
        return 0;
    return level;
}

std::string rigStatusText(const RigStatus& status)
{
    std::string text = "無線機: ";
    const std::string where = status.port.empty() ? std::string() : " (" + status.port + ")";
    switch (status.state) {
    case RigState::Connecting: return text + "接続中" + where;
    case RigState::Reading:
        text += kHzText(status.reading.hz) + " kHz";
        if (!status.reading.mode.empty())
            text += ' ' + status.reading.mode;
        return text;
    case RigState::NoAnswer: return text + "応答なし" + where;
    case RigState::UnknownModel:
        return text + "機種番号 " + std::to_string(status.model) + " は使えません";
    }
    // Reached only for a value outside the enumerators.
    return text;
}

} // namespace logger
