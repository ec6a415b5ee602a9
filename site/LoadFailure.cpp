/*
 * Turns a failed load into the reason text of the pane's failure line. HTTP failures, a missing
 * answer and a missing page each get a fixed text; a network error is looked up by its code in a
 * short table. Network-error texts are followed by the engine's name for the code, or by the
 * number when the engine gives no name.
 */
#include "site/LoadFailure.h"

#include <string>

namespace site {

namespace {

// Chromium's net error numbers of the cases an operator meets.
struct NetReason {
    int code;
    const char16_t* text;
};
constexpr NetReason kNetReasons[] = {
    {-7, u"応答がありません (時間切れ)"},          // ERR_TIMED_OUT
    {-100, u"接続が切断されました"},               // ERR_CONNECTION_CLOSED
    {-101, u"接続がリセットされました"},           // ERR_CONNECTION_RESET
    {-102, u"接続を拒否されました"},               // ERR_CONNECTION_REFUSED
    {-105, u"ホストが見つかりません"},             // ERR_NAME_NOT_RESOLVED
    {-106, u"ネットワークに接続されていません"},   // ERR_INTERNET_DISCONNECTED
    {-109, u"ホストに到達できません"},             // ERR_ADDRESS_UNREACHABLE
    {-118, u"応答がありません (時間切れ)"},        // ERR_CONNECTION_TIMED_OUT
    {-137, u"ホストが見つかりません"},             // ERR_NAME_RESOLUTION_FAILED
    {-324, u"サーバーから空の応答が返されました"}, // ERR_EMPTY_RESPONSE
};

// Widens the decimal digits one byte per UTF-16 unit, which is exact because they are all ASCII;
// for example, -105 gives u"-105".
std::u16string number(int code)
{
    const std::string digits = std::to_string(code);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

std::u16string failureReason(LoadFailure kind, int code, std::u16string_view engineName)
{
    // Only the Network path below appends this. Http uses the number alone, and NoAnswer and
    // NoPage ignore both `code` and `engineName`.
    const std::u16string engine =
        engineName.empty() ? u"エラー " + number(code) : std::u16string(engineName);
    switch (kind) {
    case LoadFailure::Http: return u"サーバーがエラーを返しました、HTTP " + number(code);
    case LoadFailure::NoAnswer: return u"応答がありません (時間切れ)、net::ERR_TIMED_OUT";
    case LoadFailure::NoPage: return u"応答にページがありません";
    case LoadFailure::Network: break;
    }
    // The first matching code wins. -7 and -118 share one text, as do -105 and -137. For example,
    // -202 with an empty name is not in the table, falls in -299..-200, and gives the certificate
    // text followed by the number -202.
    for (const NetReason& r : kNetReasons)
        if (r.code == code)
            return r.text + (u"、" + engine);
    // Certificate errors share one range.
    if (code <= -200 && code > -300)
        return u"サーバーの証明書に問題があります、" + engine;
    return u"読み込みに失敗しました、" + engine;
}

} // namespace site
