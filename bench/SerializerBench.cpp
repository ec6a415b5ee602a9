// The body's trip out of the engine and back, on a report page of about 1 MB: the legacy
// serializer with the write-back against the engine's own innerHTML read and write, and each
// step on its own. Prints medians and the ratio.
#include "qt/AnsiQString.h"
#include "site/CppWebBrowser.h"
#include "site/PageRewrite.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Builds the benchmark page. Rows are appended until they reach 450000 characters, and a
// 300000-character hidden value is added. Japanese text and `&amp;` entities are spread through
// it, so converting the text to the code page has real work to do. Every fourth row (i = 0, 4, 8,
// …) gets CW and the rest get SSB.
QString reportPage()
{
    QString rows;
    // The size is checked before each append, so the last row can take the rows a little past
    // 450000.
    for (int i = 0; rows.size() < 450000; ++i)
        rows += QStringLiteral("<tr class=\"row\"><td>%1</td><td><a href=\"/r?id=%1&amp;x=1\" "
                               "onclick=\"go(%1)\">JA1AB%1</a></td>"
                               "<td>東京都 八王子 &amp; 道の駅</td><td class=\"mode\">%2</td>"
                               "<td><input type=\"checkbox\" name=\"c%1\" checked></td></tr>")
                    .arg(i)
                    .arg(i % 4 ? QStringLiteral("SSB") : QStringLiteral("CW"));
    // The two-argument `arg` fills `%1` and `%2` in a single pass, so the long run of 'A's and the
    // rows are not scanned again for markers.
    return QStringLiteral(
               "<!DOCTYPE html><html><head><meta charset=utf-8></head><body><form>"
               "<input type=\"hidden\" name=\"__VIEWSTATE\" value=\"%1\">"
               "<h1>レポートの書き込み</h1><input name=\"txt_CallSignTo\" type=\"text\">"
               "<select name=\"ddl_Mode\"><option selected=\"selected\">選択してください</option>"
               "<option>SSB</option><option>CW</option></select>"
               "<input type=\"password\" value=\"\" name=\"txt_Password\">"
               "<input type=\"submit\" value=\"番号検索\">"
               "<table>%2</table></form></body></html>")
        .arg(QString(300000, QLatin1Char('A')), rows);
}

// The entry that `rewritePage` puts into the page on every run. The call and mode colours are both
// Confirmed.
site::EntrySnapshot reportEntry()
{
    site::EntrySnapshot e;
    e.call = u"JA1ABC/1";
    e.mode = u"CW";
    e.password = u"pw";
    e.callColour = e.modeColour = entry::FieldColour::Confirmed;
    return e;
}

// Spins the event loop in slices of at most 5 ms until `done` holds. There is no timeout, so a
// callback that never comes hangs the benchmark.
void waitFor(const std::function<bool()>& done)
{
    while (!done())
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Takes the vector by value so sorting leaves the caller's figures untouched. With an even count
// it returns the upper middle, and 0 when empty. With 7 runs it returns index 3, the fourth
// smallest.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Turns the browser's asynchronous calls into blocking ones: each method spins the event loop
// until its callback sets a flag. That is also why locals captured by reference stay valid.
class Bench {
public:
    explicit Bench(CppWebBrowser& browser) : browser_(browser) {}

    // With `isolated` set, the script runs in ApplicationWorld instead of the page's main world;
    // the in-page serializer measurement uses that form.
    QVariant js(const QString& script, bool isolated = false)
    {
        QVariant out;
        bool done = false;
        const auto got = [&](const QVariant& v) {
            out = v;
            done = true;
        };
        if (isolated)
            browser_.view()->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, got);
        else
            browser_.view()->page()->runJavaScript(script, got);
        waitFor([&] { return done; });
        return out;
    }

    // The handler is connected before `Navigate2` so `documentComplete` cannot be missed. The page
    // goes in as a base64 data URL, so no server is needed. Disconnecting afterwards stops later
    // loads from writing to this dead local.
    void load(const QByteArray& html)
    {
        bool loaded = false;
        auto c = QObject::connect(&browser_, &CppWebBrowser::documentComplete, &browser_,
                                  [&] { loaded = true; });
        browser_.Navigate2(QStringLiteral("data:text/html;charset=utf-8;base64,")
                           + QString::fromLatin1(html.toBase64()));
        waitFor([&] { return loaded; });
        QObject::disconnect(c);
    }

    // What one `readBodyWithTags` gives: the body text, its tags, and the token that the following
    // `write` or `writeRewritten` is handed.
    struct Read {
        QString html;
        site::PageTags tags;
        quint64 token = 0;
    };
    Read read()
    {
        Read r;
        bool done = false;
        browser_.readBodyWithTags([&](const QString& h, const site::PageTags& g, quint64 t) {
            r = {h, g, t};
            done = true;
        });
        waitFor([&] { return done; });
        return r;
    }

    void write(const QString& html, quint64 token)
    {
        bool done = false;
        browser_.writeBody(html, token, [&](bool) { done = true; });
        waitFor([&] { return done; });
        // Reading `offsetHeight` forces layout, so the timed write includes laying out what was
        // written.
        js(QStringLiteral("document.body.offsetHeight")); // layout of what was written
    }

    void writeRewritten(const QString& html, const std::string& ansi, site::RewriteResult result,
                        quint64 token)
    {
        bool done = false;
        browser_.writeRewritten(html, ansi, std::move(result), token, [&](bool) { done = true; });
        waitFor([&] { return done; });
        js(QStringLiteral("document.body.offsetHeight"));
    }

private:
    CppWebBrowser& browser_;
};

} // namespace

int main(int argc, char** argv)
{
    // Must be set before `QApplication` is constructed, as in the program itself.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    CppWebBrowser browser;
    browser.resize(800, 600);
    browser.show();
    Bench b(browser);
    const QByteArray html = reportPage().toUtf8();

    // Each figure printed is the median of these runs, which is index 3 of 7.
    constexpr int runs = 7;
    std::map<std::string, std::vector<double>> t;
    QElapsedTimer timer;
    const auto ms = [&] { return double(timer.nsecsElapsed()) / 1e6; };
    qsizetype legacySize = 0, engineSize = 0;
    std::size_t edits = 0, tagCount = 0;
    for (int i = 0; i < runs; ++i) {
        // What the program does after a load: read, rewrite, write only the edited elements.
        b.load(html);
        timer.start();
        // The timer runs across the whole callback trip, so this covers the serializer in the page
        // and the transfer out.
        auto [text, tags, token] = b.read();
        const double readMs = ms();
        timer.start();
        const std::string ansi = ansiOf(text);
        // A view of `text`'s UTF-16 buffer, not a copy. `text` lives to the end of the loop body,
        // past every use of `wide`.
        const std::u16string_view wide(reinterpret_cast<const char16_t*>(text.utf16()),
                                       static_cast<std::size_t>(text.size()));
        // Converting the tags is timed together with `ansiOf` as one step.
        const site::PageTags ansiTags = site::ansiPageTags(tags, wide, ansi);
        const double toAnsiMs = ms();
        timer.start();
        site::RewriteResult result = site::rewritePage(ansi, ansiTags, reportEntry());
        const double rewriteMs = ms();
        tagCount = tags.tags.size();
        edits = result.edits.size();
        // What the whole write would write: the text as read with the edits put in.
        timer.start();
        const QString whole = QString::fromStdU16String(site::rewrittenWide(wide, ansi, result));
        const double wholeMs = ms();
        timer.start();
        b.writeRewritten(text, ansi, std::move(result), token);
        const double editMs = ms();
        t["read (serializer and transfer)"].push_back(readMs);
        t["to code page 932, text and tags"].push_back(toAnsiMs);
        t["rewrite"].push_back(rewriteMs);
        t["write the edits, with layout"].push_back(editMs);
        t["program: read, rewrite, write edits"].push_back(readMs + toAnsiMs + rewriteMs + editMs);
        // The sizes and counts kept are those of the last run only.
        legacySize = text.size();

        // The same page written back whole.
        b.load(html);
        // The page is loaded again, so the whole write starts from an unedited page and needs a
        // fresh token from a new read.
        const quint64 token2 = b.read().token;
        t["whole text: as read, with the edits"].push_back(wholeMs);
        timer.start();
        b.write(whole, token2);
        t["write whole (script source, parse, layout)"].push_back(ms());

        // The serializer alone, inside the page, with and without the list of start tags
        // (the least of three alternating runs each, as other work on the machine only adds).
        const QVariantList inPage =
            b.js(QStringLiteral(
                     "(function(){var m=window.__marlwick,w=1e9,o=1e9;for(var k=0;k<3;++k){"
                     "var t=performance.now();m.read(-1,true);var u=performance.now();m.read(-1);"
                     "var v=performance.now();w=Math.min(w,u-t);o=Math.min(o,v-u);}return "
                     "[w,o];})()"),
                 true)
                .toList();
        t["serializer inside the page"].push_back(inPage.value(0).toDouble());
        t["serializer inside the page, text alone"].push_back(inPage.value(1).toDouble());

        // The engine's own round trip on the same page.
        b.load(html);
        timer.start();
        // Timed through `js`, so the figure includes the script call's round trip as well as
        // `innerHTML`.
        const QString engineText = b.js(QStringLiteral("document.body.innerHTML")).toString();
        const double engineRead = ms();
        timer.start();
        b.js(QStringLiteral(
            "document.body.innerHTML = document.body.innerHTML; document.body.offsetHeight"));
        t["engine innerHTML read"].push_back(engineRead);
        t["engine innerHTML write, with layout"].push_back(ms());
        t["engine: read, write"].push_back(engineRead + ms());
        engineSize = engineText.size();
    }
    std::printf("page body: %lld characters legacy, %lld characters engine; %zu start tags, "
                "%zu edits\n",
                static_cast<long long>(legacySize), static_cast<long long>(engineSize), tagCount,
                edits);
    // Each key must match a key filled in above. A misspelt one would create an empty entry and
    // print 0.
    for (const char* step :
         {"serializer inside the page", "serializer inside the page, text alone",
          "read (serializer and transfer)", "to code page 932, text and tags", "rewrite",
          "write the edits, with layout", "whole text: as read, with the edits",
          "write whole (script source, parse, layout)", "engine innerHTML read",
          "engine innerHTML write, with layout"})
        std::printf("  %-44s %8.1f ms\n", step, median(t[step]));
    const double program = median(t["program: read, rewrite, write edits"]);
    const double engine = median(t["engine: read, write"]);
    std::printf("serializer + write-back: %.1f ms (median of %d)\n", program, runs);
    std::printf("engine innerHTML read + write: %.1f ms (median of %d)\n", engine, runs);
    // Above 1 means the program's read, rewrite and write of the edits takes longer than the
    // engine's own `innerHTML` round trip.
    std::printf("ratio: %.2f\n", program / engine);
    return 0;
}
