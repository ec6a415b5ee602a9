#pragma once
// What the radio link reads and how it is shown: the "Rig" settings, the frequency field's
// text and the mode list's item for a reading, the pause between tries, and the status line.
// Standard C++ only; the link itself (a worker thread over Hamlib) is RigLink.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace logger {

// Hamlib's "NET rigctl": talks to a rigctld, which shares one radio among several programs.
inline constexpr int rigNetModel = 2;
inline constexpr int rigDefaultPollMs = 1000;
inline constexpr int rigShortestPollMs = 200;
// Where a rigctld listens by default.
inline constexpr std::string_view rigNetDefaultPort = "127.0.0.1:4532";
// The longest wait for one reading; a reply that comes later is dropped.
inline constexpr int rigAnswerLimitMs = 1000;
// The longest pause between tries while the radio does not answer.
inline constexpr int rigLongestPauseMs = 10000;

// The read-only section "Rig" of the settings file. Only made when the section exists:
// without it no link runs.
struct RigSettings {
    int model = rigNetModel; // Hamlib's model number
    std::string port;        // "host:port" for the NET rigctl model, else a device path
    int pollMs = rigDefaultPollMs;
    bool operator==(const RigSettings&) const = default;
};

// The settings from the keys "Model", "Port" and "Poll", the numbers as the settings file reads
// them (a missing or damaged number is its default). A model below 1 takes the default too;
// the poll is never shorter than 200 ms. An empty port of the NET rigctl model is rigctld's own
// address; of another model it stays empty (Hamlib's default device of that model).
RigSettings rigSettingsOf(long model, std::string_view port, long poll);

// How long a reading may take: one second, or the poll interval when that is shorter.
int rigAnswerLimit(const RigSettings& settings);

// The pause before the next try after `failures` failed tries in a row (the poll interval when
// none): doubling from the poll interval, at most 10 s.
int rigRetryPauseMs(int pollMs, int failures);

// Frequency in Hz as the frequency field takes it: kHz rounded to 0.1 kHz, one decimal
// (7041500 -> "7041.5"). Empty for a value that is no frequency (negative, not finite).
std::string kHzText(double hz);

// The item of the mode list (an index of entry::modeItems) for a mode as Hamlib names it
// ("USB", "CWR", "D-STAR"...); nothing for a mode the list has no item for (the mode list then
// stays as it is).
std::optional<std::size_t> modeItemOfRigMode(std::string_view hamlibMode);

// Hamlib's debug level asked for by the user (the environment variable MARLWICK_RIG_DEBUG):
// 0 (none, Hamlib stays silent) to 6; anything else is 0.
int rigDebugLevelOf(std::string_view value);

// One reading of the radio.
struct RigReading {
    double hz = 0;
    std::string mode; // as Hamlib names it, e.g. "USB"
    bool operator==(const RigReading&) const = default;
};

enum class RigState {
    Connecting,  // no answer yet, nor a failure
    Reading,     // the last try read the radio
    NoAnswer,    // the last try failed: absent, refused, silent or an error
    UnknownModel // Hamlib has no such model: nothing is tried
};

struct RigStatus {
    RigState state = RigState::Connecting;
    int model = rigNetModel;
    std::string port;   // as in the settings
    RigReading reading; // the last one (Reading)
};

// The status line's text (UTF-8), e.g. "無線機: 7074.0 kHz USB" or
// "無線機: 応答なし (127.0.0.1:4532)".
std::string rigStatusText(const RigStatus& status);

} // namespace logger
