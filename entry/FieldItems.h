#pragma once
// The items of the two fixed lists, the operating style and the mode. The rules refer to
// them by index, and the posting site's page matches their texts exactly, so order and
// spelling are fixed. The demo site's tools read these two lists out of this file: keep
// each list as one array of plain u"..." literals, without escapes.

#include <array>
#include <string_view>

namespace entry {

// Item 0 of each list means that nothing has been chosen.
inline constexpr std::array<std::u16string_view, 11> styleItems{
    u"選択なし",
    u"QRP",
    u"モービル (/M)",
    u"Satellite",
    u"EME",
    u"移動運用",
    u"設・常置場所 (固定局)",
    u"設置場所 - ５０Ｗを超える局の設備の場所より",
    u"常置場所 - ５０Ｗ以下の移動する局の設備の場所より",
    u"海上移動",
    u"上空移動",
};

inline constexpr std::array<std::u16string_view, 17> modeItems{
    u"選択してください",
    u"SSB",
    u"CW",
    u"FM",
    u"AM",
    u"RTTY",
    u"PSK",
    u"SSTV",
    u"WS",
    u"WiRES",
    u"ATV",
    u"DV",
    u"JT65",
    u"FT8",
    u"FT4",
    u"BEACON",
    u"TV Stn",
};

// The mode whose frequency the CW advice looks at.
inline constexpr int cwModeIndex = 2;

} // namespace entry
