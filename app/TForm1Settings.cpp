// Loading and saving the settings file of the main window.
#include "app/TForm1.h"

void TForm1::loadSettings() {}

void TForm1::saveSettings() {}
