#pragma once

// Maps the Windows font names the window design uses onto installed Japanese fonts.
void installFontSubstitutions();
