#pragma once
// Small report pages (the report page's marker, then the given body) as data addresses.

#include <QString>

inline QString reportPageUrl(const QString& body)
{
    const QByteArray page =
        "<!DOCTYPE html><html><head><meta charset=utf-8></head><body><h2>レポートの書き込み</h2>"
        + body.toUtf8() + "</body></html>";
    return QStringLiteral("data:text/html;charset=utf-8;base64,")
           + QString::fromLatin1(page.toBase64());
}

// A report page whose own script keeps the engine busy for `ms` right after its load, so that
// what the pane asks of the page then waits that long for its answer.
inline QString busyReportPageUrl(int ms)
{
    return reportPageUrl(QStringLiteral("<form><input name=txt_CallSignTo></form><script>"
                                        "addEventListener('load',function(){setTimeout(function(){"
                                        "var t=Date.now();while(Date.now()-t<%1);},0);});</script>")
                             .arg(ms));
}
