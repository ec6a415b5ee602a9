#pragma once
// The windows' fonts as designed: a named face at 12 pixels, whatever the screen's resolution.

#include <QFont>
#include <QString>

inline QFont designFont(const char* family)
{
    QFont font(QString::fromUtf8(family));
    font.setPixelSize(12);
    return font;
}
