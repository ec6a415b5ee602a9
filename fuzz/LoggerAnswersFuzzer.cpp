// The logger exchange against a peer that answers anything: windows of any class and title,
// answers of any size and content. The exchange never takes more than ten windows, builds
// full rows, and asks for the ten records below the newest number as strtol reads it.

#include "fuzz/FuzzCheck.h"
#include "logger/Exchange.h"
#include "logger/LoggedContact.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

class AnyPeer : public logger::LoggerTransport {
public:
    explicit AnyPeer(FuzzedDataProvider& in) : in_(in) {}

    void enumerateWindows(const std::function<bool(const logger::TopLevelWindow&)>& visit) override
    {
        const int count = in_.ConsumeIntegralInRange(0, 13);
        for (int i = 0; i < count; ++i) {
            logger::TopLevelWindow w;
            w.handle = static_cast<std::uint64_t>(i) + 1;
            w.className = in_.ConsumeBool() ? "TThwin" : in_.ConsumeRandomLengthString(8);
            w.title = in_.ConsumeRandomLengthString(24);
            if (!visit(w))
                return;
        }
    }

    logger::CopyDataResult sendCopyData(std::uint64_t, std::uint32_t code,
                                        const std::string& data) override
    {
        if (code == logger::recordRequestCode)
            records.push_back(data);
        logger::CopyDataResult r;
        r.result = in_.ConsumeIntegralInRange<long long>(-1, 2);
        // Mostly short answers; now and then one at or past the reply buffer's limit.
        std::size_t length = in_.ConsumeBool() ? in_.ConsumeIntegralInRange<std::size_t>(0, 1100)
                                               : in_.ConsumeIntegralInRange<std::size_t>(0, 200);
        r.reply = in_.ConsumeBytesAsString(length);
        if (code == logger::countRequestCode && r.result > 0)
            countAnswers.push_back(r.reply);
        else if (code == logger::countRequestCode)
            countAnswers.push_back(std::nullopt);
        return r;
    }

    std::vector<std::string> records;
    std::vector<std::optional<std::string>> countAnswers;

private:
    FuzzedDataProvider& in_;
};

// The newest record number as Windows reads it: strtol (32-bit long) on the first line of
// the taken answer, after its first six characters.
long long expectedNewest(const std::optional<std::string>& answer)
{
    if (!answer)
        return 0;
    std::vector<std::string> lines =
        logger::answerLines(logger::acceptReply(answer->data(), answer->size()));
    if (lines.empty())
        return 0;
    const std::string& line = lines[0];
    std::size_t pos = 0;
    for (int k = 0; k < 6 && pos < line.size(); ++k)
        pos += text::charLength(line, pos);
    std::string rest = line.substr(std::min(pos, line.size()));
    long long n = std::strtoll(rest.c_str(), nullptr, 10);
    return std::clamp<long long>(n, INT32_MIN, INT32_MAX);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::string oldVersions = in.ConsumeRandomLengthString(40);
    AnyPeer peer(in);
    const logger::ExchangeResult result = logger::runExchange(peer, oldVersions);

    FUZZ_CHECK(result.found == !result.windows.empty());
    FUZZ_CHECK(result.windows.size() <= logger::maxLoggerWindows);
    FUZZ_CHECK(result.rows.size() <= result.windows.size() * 12);
    FUZZ_CHECK(peer.records.size() == result.windows.size() * 10);
    FUZZ_CHECK(peer.countAnswers.size() == result.windows.size());
    for (std::size_t w = 0; w < result.windows.size(); ++w) {
        const long long newest = expectedNewest(peer.countAnswers[w]);
        for (std::size_t k = 0; k < 10; ++k)
            FUZZ_CHECK(peer.records[w * 10 + k]
                       == std::to_string(newest - static_cast<long long>(k)));
    }
    for (const logger::ReferenceRow& row : result.rows) {
        FUZZ_CHECK(!row.caption.empty());
        for (const std::string& field : row.fields) {
            FUZZ_CHECK(field.size() < logger::replyLimit);
            FUZZ_CHECK(field.find('\0') == std::string::npos);
            FUZZ_CHECK(field.find("\r\n") == std::string::npos);
        }
        // Applying any row gives a frequency text with one decimal.
        for (auto choice : {logger::RemarksChoice::remarks1, logger::RemarksChoice::remarks2,
                            logger::RemarksChoice::none}) {
            const logger::ContactEntry e = logger::entryFromContact(row, choice);
            FUZZ_CHECK(e.call == text::trim(e.call));
            FUZZ_CHECK(!e.khzText.empty());
        }
    }
    return 0;
}
