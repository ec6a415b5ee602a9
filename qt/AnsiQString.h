#pragma once
// The widgets' QString and the core's code page 932 text, in one place for the Qt layer.

#include "text/AnsiText.h"

#include <QString>

#include <string>
#include <string_view>

// Code page 932 form of a widget's text ("?" for what the code page cannot hold).
inline std::string ansiOf(const QString& s) { return text::toAnsi(s.toStdU16String()); }

// A widget's text from code page 932 bytes.
inline QString qStringOfAnsi(std::string_view ansi)
{
    return QString::fromStdU16String(text::fromAnsi(ansi));
}

// Whether the text is empty once characters of code 32 or below are trimmed at both ends.
inline bool isBlank(const QString& s)
{
    return text::trim(std::u16string_view(s.toStdU16String())).empty();
}
