#pragma once
// A logger desktop for window tests: top-level windows and the answers each gives, set up by
// the test. Every press of the Hamlog button gets a fresh transport over the same script, so
// a test can change the answers between presses and read back what was sent.

#include "app/TForm1.h"
#include "logger/Exchange.h"
#include "logger/LoggerTransport.h"
#include "text/AnsiText.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

struct LoggerScript {
    struct Send {
        std::uint64_t window = 0;
        std::uint32_t code = 0;
        std::string data;
    };

    std::vector<logger::TopLevelWindow> windows;
    // Keyed by window, request code and request data (the record number text). A request
    // without an entry is not answered (result 0); an entry of nullopt answers with a
    // positive result but no reply message.
    std::map<std::tuple<std::uint64_t, std::uint32_t, std::string>, std::optional<std::string>>
        answers;
    std::vector<Send> sends;

    // Adds a top-level window; the logger's own are of class "TThwin". Returns its handle.
    std::uint64_t addWindow(std::string_view className, std::string_view title = "Hamlog")
    {
        const std::uint64_t handle = 0x1000 + windows.size();
        windows.push_back({handle, std::string(className), std::string(title)});
        return handle;
    }
    void answer(std::uint64_t window, std::uint32_t code, std::optional<std::string> reply,
                std::string data = {})
    {
        answers[{window, code, std::move(data)}] = std::move(reply);
    }
    void answerRecord(std::uint64_t window, long number, std::optional<std::string> reply)
    {
        answer(window, logger::recordRequestCode, std::move(reply), std::to_string(number));
    }
    // A count answer whose newest record number is `newest` (six characters before it).
    void answerCount(std::uint64_t window, long newest)
    {
        answer(window, logger::countRequestCode, "COUNT=" + std::to_string(newest) + "\r\n");
    }
};

// A contact answer: `lead` lines before Call (1 for a current logger, 0 for an old one's
// selection and records), then the fields as UTF-16 in field order, joined by CR LF.
inline std::string contactAnswer(int lead, const std::vector<std::u16string>& fields)
{
    std::string answer;
    for (int i = 0; i < lead; ++i)
        answer += "0\r\n";
    for (const auto& field : fields)
        answer += text::toAnsi(field) + "\r\n";
    return answer;
}

class ScriptedLogger final : public logger::LoggerTransport {
public:
    explicit ScriptedLogger(std::shared_ptr<LoggerScript> script) : script_(std::move(script)) {}

    void enumerateWindows(const std::function<bool(const logger::TopLevelWindow&)>& visit) override
    {
        for (const auto& window : script_->windows) {
            if (!visit(window))
                return;
        }
    }

    logger::CopyDataResult sendCopyData(std::uint64_t window, std::uint32_t code,
                                        const std::string& data) override
    {
        script_->sends.push_back({window, code, data});
        const auto it = script_->answers.find({window, code, data});
        if (it == script_->answers.end())
            return {};
        logger::CopyDataResult result;
        result.result = 1;
        // The reply receiver's rule: an answer of 1022 bytes or more leaves the buffer empty.
        if (it->second)
            result.reply = logger::acceptReply(it->second->data(), it->second->size());
        return result;
    }

private:
    std::shared_ptr<LoggerScript> script_;
};

// A factory for TForm1::setLoggerTransportFactory over `script`.
inline TForm1::LoggerTransportFactory scriptedLoggerFactory(std::shared_ptr<LoggerScript> script)
{
    return [script]() -> std::unique_ptr<logger::LoggerTransport> {
        return std::make_unique<ScriptedLogger>(script);
    };
}
