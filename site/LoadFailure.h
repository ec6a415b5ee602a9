#pragma once
// Why a page could not be opened, as the browser pane's failure line names it: a Japanese text
// for the common cases, followed by the engine's own code so that a rarer case can still be
// looked up.

#include <string>
#include <string_view>

namespace site {

enum class LoadFailure {
    Network,  // the engine's network error `code` (its negative net error number)
    Http,     // the server answered with HTTP status `code` and no page
    NoAnswer, // nothing came back within the pane's time limit
    NoPage,   // the answer held no page to show (204, a download)
};

// "<reason>、<engine code>" for the failure line. `engineName` is the engine's name of the
// code (as "net::ERR_CONNECTION_REFUSED"); when empty, the number stands for it.
std::u16string failureReason(LoadFailure kind, int code, std::u16string_view engineName);

} // namespace site
