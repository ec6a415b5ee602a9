#pragma once
// The comma-separated Hamlog versions whose answers carry Call on line 0; program-wide for the
// run, loaded from and saved to the settings.

#include "logger/Exchange.h"

#include <string>

inline std::string oldVersionList{logger::defaultOldVersionList};
