#include "app/SettingsPath.h"

namespace app {

std::filesystem::path settingsPathFor(const std::filesystem::path& programFile)
{
    // Replacing the name's last three characters would turn "marlwick" into "marlwini";
    // the extension is what is replaced. A leading dot (".marlwick") is part of the name,
    // not an extension.
    std::filesystem::path settings = programFile;
    settings.replace_extension(".ini");
    return settings;
}

} // namespace app
