// The datagram decoder against any datagram: it never fails, takes only type 1 and 5 of
// schema 2 or 3, and what it gives of a contact is Hamlog's fields, each one line of the code
// page; the contacts' list takes a datagram as a contact exactly when it reads as one.

#include "fuzz/FuzzCheck.h"
#include "logger/WsjtxMessage.h"

#include <cstdint>
#include <string_view>
#include <variant>

namespace {

bool isDateOrTime(const std::string& s, char separator, bool japan)
{
    if (s.empty())
        return true;
    const std::size_t length = japan ? 6 : 8;
    if (s.size() != length)
        return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const bool ok = i == 2 || (!japan && i == 5) ? c == separator
                        : japan && i == 5            ? c == 'J'
                                                     : c >= '0' && c <= '9';
        if (!ok)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view datagram(reinterpret_cast<const char*>(data), size);
    const logger::WsjtxMessage message = logger::wsjtxMessageOf(datagram);
    if (const auto* status = std::get_if<logger::WsjtxStatus>(&message)) {
        FUZZ_CHECK(size >= 16 && datagram.substr(8, 4) == std::string_view("\0\0\0\1", 4));
        FUZZ_CHECK(status->id.size() <= logger::wsjtxTextLimit);
    }
    logger::WsjtxContacts contacts;
    FUZZ_CHECK(contacts.take(datagram) == std::holds_alternative<logger::WsjtxLogged>(message));
    FUZZ_CHECK(contacts.take(datagram) == contacts.take(datagram)); // a status, then itself
    FUZZ_CHECK(contacts.newestFirst().size() <= logger::otherContactCount);
    for (const logger::OtherContact& contact : contacts.newestFirst()) {
        FUZZ_CHECK(contact.freq == logger::FreqKind::logged); // no status came before it
        FUZZ_CHECK(contact.fields[logger::fieldFreq] == logger::mhzTextFromHz(contact.loggedHz));
    }

    const auto fields = logger::contactFromWsjtxDatagram(datagram);
    FUZZ_CHECK(fields.has_value() == std::holds_alternative<logger::WsjtxLogged>(message));
    if (!fields)
        return 0;
    FUZZ_CHECK(size >= 16);
    FUZZ_CHECK(datagram.substr(0, 4) == "\xad\xbc\xcb\xda");
    FUZZ_CHECK(datagram.substr(4, 3) == std::string_view("\0\0\0", 3));
    FUZZ_CHECK(datagram[7] == 2 || datagram[7] == 3);
    FUZZ_CHECK(datagram.substr(8, 4) == std::string_view("\0\0\0\5", 4));
    for (const std::string& field : *fields) {
        FUZZ_CHECK(field.size() <= logger::wsjtxTextLimit);
        for (char c : field)
            FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
        FUZZ_CHECK(fuzz::isPlainCp932(field));
    }
    const auto& f = *fields;
    FUZZ_CHECK(f[logger::fieldDate].empty() == f[logger::fieldTime].empty());
    FUZZ_CHECK(isDateOrTime(f[logger::fieldDate], '/', false));
    FUZZ_CHECK(isDateOrTime(f[logger::fieldTime], ':', true));
    FUZZ_CHECK(f[logger::fieldFreq].find_first_not_of("0123456789.") == std::string::npos);
    for (auto unused :
         {logger::fieldCode, logger::fieldQsl, logger::fieldQth, logger::fieldRemarks2})
        FUZZ_CHECK(f[unused].empty());
    return 0;
}
