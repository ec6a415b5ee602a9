/*
 * Builds the reference list's fifteen columns with each current width set to its default, and
 * restores those defaults later.
 */
#include "logger/ReferenceColumns.h"

namespace logger {

ReferenceColumns defaultReferenceColumns()
{
    return {{
        {"No", 56, 56},
        {"Call", 81, 81},
        {"Date", 63, 63},
        {"Time", 49, 49},
        {"His", 34, 34},
        {"My", 34, 34},
        {"Freq", 64, 64},
        {"Mode", 40, 40},
        {"Code", 52, 52},
        {"GL", 49, 49},
        {"QSL", 31, 31},
        {"Name", 100, 100},
        {"QTH", 260, 260},
        {"Remarks1", 340, 340},
        {"Remarks2", 340, 340},
    }};
}

void resetReferenceColumnWidths(ReferenceColumns& columns)
{
    // Only width changes; caption and defaultWidth stay, so a reset can be repeated.
    for (ReferenceColumn& column : columns)
        column.width = column.defaultWidth;
}

} // namespace logger
