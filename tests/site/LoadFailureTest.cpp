/*
 * Checks site::failureReason against a table in which each row gives a failure kind, a numeric
 * code and the engine's error name, along with the exact reason text expected. The expected text
 * puts a Japanese description first, then a Japanese comma, then the engine name, "HTTP" with the
 * status, or "エラー" with the number.
 */
#include "site/LoadFailure.h"

#include <gtest/gtest.h>

using site::LoadFailure;

TEST(FailureReason, NamesTheCommonCasesInJapaneseWithTheEngineCodeAfter)
{
    struct Case {
        const char* name;
        LoadFailure kind;
        int code;
        std::u16string engine;
        std::u16string reason;
    } cases[] = {
        {"connection refused", LoadFailure::Network, -102, u"net::ERR_CONNECTION_REFUSED",
         u"接続を拒否されました、net::ERR_CONNECTION_REFUSED"},
        {"host not found", LoadFailure::Network, -105, u"net::ERR_NAME_NOT_RESOLVED",
         u"ホストが見つかりません、net::ERR_NAME_NOT_RESOLVED"},
        {"engine's own time-out", LoadFailure::Network, -118, u"net::ERR_CONNECTION_TIMED_OUT",
         u"応答がありません (時間切れ)、net::ERR_CONNECTION_TIMED_OUT"},
        {"no answer in the pane's time", LoadFailure::NoAnswer, 0, u"",
         u"応答がありません (時間切れ)、net::ERR_TIMED_OUT"},
        {"HTTP status", LoadFailure::Http, 503, u"", u"サーバーがエラーを返しました、HTTP 503"},
        {"certificate", LoadFailure::Network, -202, u"net::ERR_CERT_AUTHORITY_INVALID",
         u"サーバーの証明書に問題があります、net::ERR_CERT_AUTHORITY_INVALID"},
        {"another network error", LoadFailure::Network, -999, u"net::ERR_SOMETHING",
         u"読み込みに失敗しました、net::ERR_SOMETHING"},
        {"no engine name: the number", LoadFailure::Network, -999, u"",
         u"読み込みに失敗しました、エラー -999"},
        {"no page in the answer", LoadFailure::NoPage, 0, u"", u"応答にページがありません"},
    };
    // The two -999 rows differ only in the engine name: with it empty the reason ends in the
    // number instead, and the NoAnswer row with no name still ends in net::ERR_TIMED_OUT.
    for (const Case& c : cases)
        EXPECT_EQ(site::failureReason(c.kind, c.code, c.engine), c.reason) << c.name;
}
