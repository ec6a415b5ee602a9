#pragma once
// The entry panel's record of the last applied logged contact, program-wide for the run.
// Set when a logged contact is applied; cleared by the posting button, the clear button and
// the operator's own edits of frequency and mode. While set, the posting button checks the
// contact's logged frequency and mode (code page 932 text) instead of the frequency field.

#include <string>

inline bool appliedFromLog = false;
inline std::string loggedFreqText;
inline std::string loggedModeText;
