#pragma once
// The reference list's 15 columns with their current and default widths: the list window
// shows and stores the current widths, the settings file keeps them between runs, and the
// Hamlog button with Shift and Ctrl held brings back the defaults.

#include <array>
#include <string>

namespace logger {

struct ReferenceColumn {
    std::string caption; // code page 932; also the settings key of the width
    int width = 0;       // current width in pixels
    int defaultWidth = 0;
};

inline constexpr std::size_t referenceColumnCount = 15;

using ReferenceColumns = std::array<ReferenceColumn, referenceColumnCount>;

// In display order: "No", then the 14 contact fields, each at its default width.
ReferenceColumns defaultReferenceColumns();

// Every current width back to its default.
void resetReferenceColumnWidths(ReferenceColumns& columns);

} // namespace logger
