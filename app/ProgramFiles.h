#pragma once
// Where the running program keeps what outlives a run: its settings file and its browser
// profile, decided from the program file, the environment and how the program was built.

#include "app/SettingsPath.h"

#include <QString>

#include <filesystem>

namespace app {

// Set once by the program entry before any window when the program was built for a package:
// it then keeps nothing beside itself. Off unless set.
void setPackagedProgram(bool packaged);

// The settings file of the running program (chooseSettingsPlace).
SettingsPlace programSettingsPlace();

// The folder of its browser profile (browserProfileFolder); empty when the user has no home.
std::filesystem::path programBrowserProfileFolder();

// Whether the settings at `place` may be read: beside the program always; in the user's
// configuration folder only when that folder is private to the user or not there yet.
bool settingsReadable(const SettingsPlace& place);

// Gets the folder of `place` ready for the save: makes the configuration folder when missing
// and checks it. Empty when the file may be written; otherwise the message of the error box,
// and nothing must be written.
QString prepareSettingsFolder(const SettingsPlace& place);

} // namespace app
