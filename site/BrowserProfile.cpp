#include "site/BrowserProfile.h"

#include "app/SettingsPath.h"

#include <QString>
#include <QWebEngineProfile>

#include <cstdio>

namespace site {
namespace {

BrowserProfileScope* current = nullptr;

QWebEngineProfile* makeProfile(const std::filesystem::path& folder)
{
    if (app::makePrivateFolder(folder) != app::FolderCheck::Private) {
        std::fprintf(
            stderr,
            "Marlwick: %s をこのユーザーだけのフォルダーにできないため、クッキーを保存しません\n",
            folder.string().c_str());
        return nullptr;
    }
    const QString path = QString::fromStdString(folder.string());
    // A named profile is kept on disk; the two paths keep all of it in the one folder.
    auto* profile = new QWebEngineProfile(QStringLiteral("Marlwick"));
    profile->setPersistentStoragePath(path);
    profile->setCachePath(path + QStringLiteral("/cache"));
    profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    return profile;
}

} // namespace

BrowserProfileScope::BrowserProfileScope(std::filesystem::path folder) : folder_(std::move(folder))
{
    current = this;
}

BrowserProfileScope::~BrowserProfileScope() { current = nullptr; }

QWebEngineProfile* browserProfile()
{
    if (current != nullptr && !current->folder_.empty()) {
        if (!current->profile_)
            current->profile_.reset(makeProfile(current->folder_));
        if (current->profile_)
            return current->profile_.get();
        current->folder_.clear(); // said once; the pages keep nothing
    }
    return QWebEngineProfile::defaultProfile();
}

} // namespace site
