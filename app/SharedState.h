#pragma once
// What outlives a handler and more than one window reads: the main window owns one for its
// life and hands it to the reference list, the settings file and its own handlers, so every
// new window starts from the defaults below.

#include "logger/Exchange.h"
#include "logger/ReferenceColumns.h"

#include <string>

struct SharedState {
    // The last applied logged contact. Set when a logged contact is applied; cleared by the
    // posting button, the clear button and the operator's own edits of frequency and mode.
    // While set, the posting button checks the contact's logged frequency (MHz) and mode
    // (code page 932 text) instead of the frequency field.
    bool appliedFromLog = false;
    std::string loggedFreqText;
    std::string loggedModeText;

    // Whether pages may open new windows.
    bool newWindowPermission = true;

    // The comma-separated Hamlog versions whose answers carry Call on line 0.
    std::string oldVersionList{logger::defaultOldVersionList};

    // The reference list shows and stores the current widths; the settings file keeps them.
    logger::ReferenceColumns referenceColumns = logger::defaultReferenceColumns();
};
