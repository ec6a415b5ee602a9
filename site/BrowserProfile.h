#pragma once
// The browser profile the program's pages open in. The posting site keeps the reporter's own
// call sign and QTH in cookies, so the program keeps a profile of its own on disk: cookies
// with an expiry date, the HTTP cache and the sites' storage outlive the run; session cookies
// end with it.

#include <filesystem>
#include <functional>
#include <memory>

class QWebEngineProfile;

namespace site {

// While it lives, new pages open in the program's own profile kept in `folder`. The profile
// is made at the first page (the engine starts only then), in `folder` once `makePrivate` has
// made it private to the user (mode 0700); when it cannot, the pages keep nothing after the
// run and one line on the standard error output says why. It must outlive every page and end
// before the application object, which flushes the profile to disk. One at a time.
class BrowserProfileScope {
public:
    using MakePrivateFolder = std::function<bool(const std::filesystem::path&)>;
    BrowserProfileScope(std::filesystem::path folder, MakePrivateFolder makePrivate);
    ~BrowserProfileScope();
    BrowserProfileScope(const BrowserProfileScope&) = delete;
    BrowserProfileScope& operator=(const BrowserProfileScope&) = delete;

private:
    friend QWebEngineProfile* browserProfile();
    std::filesystem::path folder_; // cleared when no profile could be kept there
    MakePrivateFolder makePrivate_;
    std::unique_ptr<QWebEngineProfile> profile_;
};

// The profile for a new page: the program's own while a BrowserProfileScope lives, else the
// engine's default profile, which keeps nothing after the run.
QWebEngineProfile* browserProfile();

} // namespace site
