// The legacy serializer and the write-back against the engine's own innerHTML read and write,
// on a report page of about 1 MB. Prints the median times and their ratio.
#include "site/CppWebBrowser.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QString reportPage()
{
    QString rows;
    for (int i = 0; rows.size() < 450000; ++i)
        rows += QStringLiteral("<tr class=\"row\"><td>%1</td><td><a href=\"/r?id=%1&amp;x=1\" onclick=\"go(%1)\">JA1AB%1</a></td>"
                               "<td>東京都 八王子 &amp; 道の駅</td><td><input type=\"checkbox\" name=\"c%1\" checked></td></tr>")
                    .arg(i);
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=utf-8></head><body><form>"
                          "<input type=\"hidden\" name=\"__VIEWSTATE\" value=\"%1\">"
                          "<h1>レポートの書き込み</h1><input name=\"txt_CallSignTo\" type=\"text\">"
                          "<input type=\"password\" value=\"\" name=\"txt_Password\">"
                          "<table>%2</table></form></body></html>")
        .arg(QString(300000, QLatin1Char('A')), rows);
}

template <typename F>
void waitFor(F done)
{
    while (!done())
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    CppWebBrowser browser;
    browser.resize(800, 600);
    browser.show();
    bool loaded = false;
    QObject::connect(&browser, &CppWebBrowser::documentComplete, &browser, [&] { loaded = true; });
    const QByteArray html = reportPage().toUtf8();
    browser.Navigate2(QStringLiteral("data:text/html;charset=utf-8;base64,") + QString::fromLatin1(html.toBase64()));
    waitFor([&] { return loaded; });

    constexpr int runs = 7;
    std::vector<double> legacy, native;
    QElapsedTimer timer;
    for (int i = 0; i < runs; ++i) {
        timer.start();
        QString text;
        quint64 token = 0;
        bool read = false, written = false;
        browser.readBody([&](const QString& h, quint64 t) {
            text = h;
            token = t;
            read = true;
        });
        waitFor([&] { return read; });
        browser.writeBody(text, token, [&](bool) { written = true; });
        waitFor([&] { return written; });
        legacy.push_back(double(timer.nsecsElapsed()) / 1e6);

        timer.start();
        QString engineText;
        bool engineRead = false, engineWritten = false;
        browser.view()->page()->runJavaScript(QStringLiteral("document.body.innerHTML"),
                                              [&](const QVariant& v) {
                                                  engineText = v.toString();
                                                  engineRead = true;
                                              });
        waitFor([&] { return engineRead; });
        browser.view()->page()->runJavaScript(
            QStringLiteral("document.body.innerHTML = document.body.innerHTML; true"),
            [&](const QVariant&) { engineWritten = true; });
        waitFor([&] { return engineWritten; });
        native.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (i == 0)
            std::printf("page body: %lld characters legacy, %lld characters engine\n",
                        static_cast<long long>(text.size()), static_cast<long long>(engineText.size()));
    }
    std::printf("serializer + write-back: %.1f ms (median of %d)\n", median(legacy), runs);
    std::printf("engine innerHTML read + write: %.1f ms (median of %d)\n", median(native), runs);
    std::printf("ratio: %.2f\n", median(legacy) / median(native));
    return 0;
}
