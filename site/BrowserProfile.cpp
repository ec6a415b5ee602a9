#include "site/BrowserProfile.h"

#include <QByteArray>
#include <QString>
#include <QWebEngineProfile>

#include <cstdio>

namespace site {
namespace {

BrowserProfileScope* current = nullptr;

// The engine writes a named profile's first preferences in the profile's constructor, before
// any path can be given: at its default place under the application's data folder
// ($XDG_DATA_HOME/Marlwick/QtWebEngine/<name>). While one of these lives, that data folder is
// `folder`, so those first preferences stay in the profile's own folder too.
class DataFolderDuringSetUp {
public:
    explicit DataFolderDuringSetUp(const std::filesystem::path& folder)
        : wasSet_(qEnvironmentVariableIsSet(kName)), was_(qgetenv(kName))
    {
        qputenv(kName, QByteArray::fromStdString(folder.string()));
    }
    ~DataFolderDuringSetUp()
    {
        if (wasSet_)
            qputenv(kName, was_);
        else
            qunsetenv(kName);
    }
    DataFolderDuringSetUp(const DataFolderDuringSetUp&) = delete;
    DataFolderDuringSetUp& operator=(const DataFolderDuringSetUp&) = delete;

private:
    static constexpr char kName[] = "XDG_DATA_HOME";
    bool wasSet_;
    QByteArray was_;
};

QWebEngineProfile* makeProfile(const std::filesystem::path& folder,
                               const BrowserProfileScope::MakePrivateFolder& makePrivate)
{
    if (!makePrivate || !makePrivate(folder)) {
        std::fprintf(
            stderr,
            "Marlwick: %s をこのユーザーだけのフォルダーにできないため、クッキーを保存しません\n",
            folder.string().c_str());
        return nullptr;
    }
    const QString path = QString::fromStdString(folder.string());
    // A named profile is kept on disk; the two paths keep all of it in the one folder.
    QWebEngineProfile* profile = nullptr;
    {
        const DataFolderDuringSetUp setUp(folder);
        profile = new QWebEngineProfile(QStringLiteral("Marlwick"));
    }
    profile->setPersistentStoragePath(path);
    profile->setCachePath(path + QStringLiteral("/cache"));
    profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    return profile;
}

} // namespace

BrowserProfileScope::BrowserProfileScope(std::filesystem::path folder,
                                         MakePrivateFolder makePrivate)
    : folder_(std::move(folder)), makePrivate_(std::move(makePrivate))
{
    current = this;
}

BrowserProfileScope::~BrowserProfileScope() { current = nullptr; }

QWebEngineProfile* browserProfile()
{
    if (current != nullptr && !current->folder_.empty()) {
        if (!current->profile_)
            current->profile_.reset(makeProfile(current->folder_, current->makePrivate_));
        if (current->profile_)
            return current->profile_.get();
        current->folder_.clear(); // said once; the pages keep nothing
    }
    return QWebEngineProfile::defaultProfile();
}

} // namespace site
