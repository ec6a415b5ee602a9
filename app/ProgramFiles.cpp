/*
 * Works out where the program keeps its settings file and browser profile folder from its own
 * path, the home folder, the XDG variables and the packaged flag, and checks the settings folder
 * before reading or saving. programSettingsPlace only sees the packaged flag as it stands at that
 * call.
 */
#include "app/ProgramFiles.h"

#include <QCoreApplication>

#include <cstdlib>
#include <string>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

namespace app {
namespace {

// Set by setPackagedProgram; a call to programSettingsPlace made before that sees false.
bool packagedProgram = false;

// HOME, or the account's home folder when HOME is unset (a program started by a service).
std::string homeFolder()
{
    // An empty HOME counts as unset, so the account entry is consulted instead.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
        return home;
#ifndef _WIN32
    if (const passwd* entry = ::getpwuid(::geteuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
#endif
    // Empty when neither source gives a folder (always the case on Windows without HOME).
    return {};
}

} // namespace

void setPackagedProgram(bool packaged) { packagedProgram = packaged; }

SettingsPlace programSettingsPlace()
{
    const std::filesystem::path program(QCoreApplication::applicationFilePath().toStdString());
    const std::string home = homeFolder();
    return chooseSettingsPlace(
        program, userSettingsPath(std::getenv("XDG_CONFIG_HOME"), home.c_str()), packagedProgram);
}

std::filesystem::path programBrowserProfileFolder()
{
    const std::string home = homeFolder();
    return browserProfileFolder(programSettingsPlace(),
                                userDataFolder(std::getenv("XDG_DATA_HOME"), home.c_str()));
}

bool settingsReadable(const SettingsPlace& place)
{
    if (place.besideProgram)
        return true;
    // A missing folder passes as well as a private one; every other check result makes the
    // settings unreadable.
    const FolderCheck check = checkPrivateFolder(place.file.parent_path());
    return check == FolderCheck::Private || check == FolderCheck::Missing;
}

QString prepareSettingsFolder(const SettingsPlace& place)
{
    // A file beside the program gets no folder checks; an empty message means ready to save.
    if (place.besideProgram)
        return {};
    const QString folder = QString::fromStdString(place.file.parent_path().string());
    switch (makePrivateFolder(place.file.parent_path())) {
    case FolderCheck::Private: return {};
    case FolderCheck::OtherOwner:
        return QStringLiteral("設定フォルダー %1 (またはその親フォルダー) "
                              "の所有者が別のユーザーなので、設定を保存しませんでした。")
            .arg(folder);
    case FolderCheck::OpenToOthers:
        return QStringLiteral(
                   "設定フォルダー %1 は他のユーザーも書き込めるので、設定を保存しませんでした。")
            .arg(folder);
    // These three results share the plain message naming the file.
    case FolderCheck::Missing:
    case FolderCheck::NotAFolder:
    case FolderCheck::CannotMake: break;
    }
    return QStringLiteral("%1 に書き込めません").arg(QString::fromStdString(place.file.string()));
}

} // namespace app
