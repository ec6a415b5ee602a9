// A hostile report page: N comment fields, filled with the longest comment the field takes
// (32,767 "&"). Reads the body through the serializer, rewrites it
// and writes it back through the targeted write-back, in the real engine, and prints the
// time and the peak memory of this process and of the engine's processes (the largest of
// them), once when the write-back has answered and once after the check that reads every
// field's value into the page's script.
//
//   bench_hostile_page <fields>     (run once per size: peak memory only grows)
#include "qt/AnsiQString.h"
#include "site/CppWebBrowser.h"
#include "site/PageRewrite.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdio>
#include <functional>

namespace {

void waitFor(const std::function<bool()>& done)
{
    while (!done())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// VmHWM of a process in MB, 0 when it cannot be read.
double peakMb(const QString& pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The largest peak among the engine's processes: every process descended from this one.
double enginePeakMb()
{
    QMap<QString, QString> parent;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("PPid:"))
                parent[pid] = QString::fromLatin1(line.mid(5).trimmed());
    }
    const QString self = QString::number(QCoreApplication::applicationPid());
    double peak = 0;
    for (auto it = parent.cbegin(); it != parent.cend(); ++it) {
        QString up = it.value();
        while (!up.isEmpty() && up != self && up != QLatin1String("0"))
            up = parent.value(up);
        if (up == self)
            peak = std::max(peak, peakMb(it.key()));
    }
    return peak;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int fields = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 1000;

    QByteArray html = "<!DOCTYPE html><html><head><meta "
                      "charset=utf-8></head><body><form><h2>レポートの書き込み</h2>";
    for (int i = 0; i < fields; ++i)
        html += "<p>comment " + QByteArray::number(i) + " <input type=text name=txt_Comments></p>";
    html += "</form></body></html>";

    CppWebBrowser browser;
    browser.resize(800, 600);
    browser.show();
    int complete = 0;
    QObject::connect(&browser, &CppWebBrowser::documentComplete, &browser, [&] { ++complete; });
    browser.Navigate2(QStringLiteral("data:text/html;charset=utf-8;base64,")
                      + QString::fromLatin1(html.toBase64()));
    waitFor([&] { return complete > 0; });

    QElapsedTimer timer;
    timer.start();
    QString body;
    site::PageTags tags;
    quint64 token = 0;
    bool read = false;
    browser.readBodyWithTags([&](const QString& h, const site::PageTags& g, quint64 t) {
        body = h;
        tags = g;
        token = t;
        read = true;
    });
    waitFor([&] { return read; });
    const qint64 readMs = timer.elapsed();

    site::EntrySnapshot entry;
    entry.comments = std::u16string(32767, u'&');
    const std::string page = ansiOf(body);
    const std::u16string_view wide(reinterpret_cast<const char16_t*>(body.utf16()),
                                   static_cast<std::size_t>(body.size()));
    site::RewriteResult result =
        site::rewritePage(page, site::ansiPageTags(tags, wide, page), entry);
    const qint64 rewriteMs = timer.elapsed() - readMs;
    const std::size_t edits = result.edits.size();

    bool written = false, done = false;
    browser.writeRewritten(body, page, std::move(result), token, [&](bool ok) {
        written = ok;
        done = true;
    });
    waitFor([&] { return done; });
    const qint64 totalMs = timer.elapsed();
    const double engineAtWrite = enginePeakMb();

    bool checked = false;
    int filled = 0;
    browser.view()->page()->runJavaScript(
        QStringLiteral("[].filter.call(document.querySelectorAll('[name=txt_Comments]'),"
                       "function(e){return e.value.length===32767;}).length"),
        [&](const QVariant& v) {
            filled = v.toInt();
            checked = true;
        });
    waitFor([&] { return checked; });

    std::printf("%d comment fields of 32767 '&': %zu edits, written %s, %d fields filled; "
                "read %lld ms, rewrite %lld ms, read+rewrite+write-back %lld ms; "
                "peak memory: program %.0f MB, engine processes %.0f MB when written, %.0f MB "
                "after the check\n",
                fields, edits, written ? "yes" : "no", filled, static_cast<long long>(readMs),
                static_cast<long long>(rewriteMs), static_cast<long long>(totalMs),
                peakMb(QStringLiteral("self")), engineAtWrite, enginePeakMb());
    return written && filled == fields ? 0 : 1;
}
