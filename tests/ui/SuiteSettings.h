#pragma once
// The settings file that a window of this test program reads: beside the program, as the
// real program keeps its own.

#include "app/SettingsPath.h"

#include <QCoreApplication>

#include <filesystem>

inline std::filesystem::path suiteSettingsPath()
{
    return app::settingsPathFor(
        std::filesystem::path(QCoreApplication::applicationFilePath().toStdString()));
}
