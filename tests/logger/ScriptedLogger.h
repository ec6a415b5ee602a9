#pragma once
// A scripted logger desktop for the exchange and the window tests: top-level windows and the
// answer each gives to each request, set up by the test. Every transport made over a script
// reads the same script, so a test can change the answers between two presses of the Hamlog
// button and read back what was sent.

#include "logger/Exchange.h"
#include "logger/LoggerTransport.h"
#include "text/AnsiText.h"

#include <cstdint>
#include <functional>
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
    struct Answer {
        long long result = 1;             // what the send returns
        std::optional<std::string> reply; // the reply message, if one is sent
    };

    std::vector<logger::TopLevelWindow> windows;
    // Keyed by window, request code and request data (the record number text). A request
    // without an entry is not answered (result 0).
    std::map<std::tuple<std::uint64_t, std::uint32_t, std::string>, Answer> answers;
    std::vector<Send> sends;
    int visited = 0; // windows shown to the exchange's enumeration

    // Adds a top-level window; the logger's own are of class "TThwin". Returns its handle.
    std::uint64_t addWindow(std::string_view className, std::string_view title = "Hamlog")
    {
        const std::uint64_t handle = 0x1000 + windows.size();
        windows.push_back({handle, std::string(className), std::string(title)});
        return handle;
    }
    // A positive result with `reply`; nullopt sends no reply message.
    void answer(std::uint64_t window, std::uint32_t code, std::optional<std::string> reply,
                std::string data = {})
    {
        answers[{window, code, std::move(data)}] = {1, std::move(reply)};
    }
    // A result of 0 or below: the request counts as unanswered.
    void refuse(std::uint64_t window, std::uint32_t code, long long result, std::string data = {})
    {
        answers[{window, code, std::move(data)}] = {result, std::nullopt};
    }
    void answerRecord(std::uint64_t window, long long number, std::optional<std::string> reply)
    {
        answer(window, logger::recordRequestCode, std::move(reply), std::to_string(number));
    }
    // A count answer whose newest record number is `newest` (six characters before it).
    void answerCount(std::uint64_t window, long long newest)
    {
        answer(window, logger::countRequestCode, "COUNT=" + std::to_string(newest) + "\r\n");
    }
    // The data of the record requests, in the order sent.
    std::vector<std::string> recordData() const
    {
        std::vector<std::string> out;
        for (const Send& send : sends)
            if (send.code == logger::recordRequestCode)
                out.push_back(send.data);
        return out;
    }
};

// Lines joined by CR LF, each line ended by one, as the logger writes its answers.
inline std::string answerText(const std::vector<std::string>& lines)
{
    std::string answer;
    for (const auto& line : lines)
        answer += line + "\r\n";
    return answer;
}

// A contact answer: `lead` lines before Call (1 for a current logger, 0 for an old one's
// selection and records), then the fields as UTF-16 in field order.
inline std::string contactAnswer(int lead, const std::vector<std::u16string>& fields)
{
    std::vector<std::string> lines(std::size_t(lead), "0");
    for (const auto& field : fields)
        lines.push_back(text::toAnsi(field));
    return answerText(lines);
}

class ScriptedLogger final : public logger::LoggerTransport {
public:
    explicit ScriptedLogger(std::shared_ptr<LoggerScript> script) : script_(std::move(script)) {}

    void enumerateWindows(const std::function<bool(const logger::TopLevelWindow&)>& visit) override
    {
        for (const auto& window : script_->windows) {
            ++script_->visited;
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
        result.result = it->second.result;
        // Handed over whole, as a careless transport would: the exchange applies the reply
        // receiver's rule (size limit, C-string end) itself.
        if (it->second.result > 0 && it->second.reply)
            result.reply = *it->second.reply;
        return result;
    }

private:
    std::shared_ptr<LoggerScript> script_;
};

// Transports over `script`, one per call (for TForm1::setLoggerTransportFactory).
inline std::function<std::unique_ptr<logger::LoggerTransport>()>
scriptedLoggerFactory(std::shared_ptr<LoggerScript> script)
{
    return [script]() -> std::unique_ptr<logger::LoggerTransport> {
        return std::make_unique<ScriptedLogger>(script);
    };
}
