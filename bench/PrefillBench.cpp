// The prefilled page as the operator sees it: Marlwick's window posts a report against the
// demo site, whose submit page is padded to about --pad-kb=N KB with recent reports and
// reports, on the server's clock, the time from its request to its own load event and to the
// moment its call-sign field is filled. Prints one line per run and a summary line
// "summary bytes=<n> load_ms=<median> filled_ms=<median> ratio=<filled/load>".
// With --probe=1 each page is also asked, as soon as the pane reports it complete, how long
// ago its load event ended ("load end to first script turn"), and how much of that had passed
// when the pane reported it. The question is queued behind the program's own read of the
// page, so the turn includes that read; the rest is the engine's wait before any script of
// the program runs (after the load event it first renders the page).
#include "app/TForm1.h"
#include "bench/BenchSupport.h"
#include "bench/PrefillBenchSupport.h"
#include "entry/EntryPanel.h"
#include "qt/Desktop.h"
#include "site/CppWebBrowser.h"
#include "site/SitePane.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <cstdio>
#include <map>

namespace {

struct PageTimes {
    double load = -1;
    double filled = -1;
    long bytes = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // bench::option reads from argv[2]; this program has no leading mode argument.
    std::vector<char*> options{argv[0]};
    options.insert(options.end(), argv, argv + argc);
    const int count = static_cast<int>(options.size());
    const long padKb = bench::option(count, options.data(), "pad-kb", 0);
    const long runs = bench::option(count, options.data(), "runs", 9);
    const bool probe = bench::option(count, options.data(), "probe", 0) > 0;

    QProcess site;
    const QString base = bench::startTimedDemoSite(site, padKb);
    if (base.isEmpty())
        return 1;

    std::map<int, PageTimes> pages;
    QObject::connect(&site, &QProcess::readyReadStandardOutput, &site, [&] {
        while (site.canReadLine()) {
            const QList<QByteArray> w = site.readLine().trimmed().split(' ');
            if (w.size() != 4 || w[0] != "TIMING")
                continue;
            PageTimes& p = pages[w[1].toInt()];
            if (w[2] == "load")
                p.load = w[3].toDouble();
            else if (w[2] == "filled")
                p.filled = w[3].toDouble();
            else if (w[2] == "bytes")
                p.bytes = w[3].toLong();
        }
    });

    bench::QuietDesktop desktop;
    TForm1 form(desktop);
    form.sitePane().setSiteBase(base);
    form.resize(1000, 800);
    form.show();
    form.entryPanel().combo_CALL->setEditText(QStringLiteral("JA1ABC/1"));
    form.entryPanel().combo_Freq->setEditText(QStringLiteral("7001.5"));
    form.entryPanel().combo_OperationMode->setCurrentIndex(5);
    form.entryPanel().combo_MODE->setCurrentIndex(
        2); // CW: the recent reports' CW cells are marked too
    form.entryPanel().combo_QTH->setEditText(QStringLiteral("東京都 八王子市"));
    form.entryPanel().combo_Comments->setEditText(QStringLiteral("599 TNX"));
    form.entryPanel().edt_Password->setText(QStringLiteral("bench"));
    for (QWidget* f : {static_cast<QWidget*>(form.entryPanel().combo_CALL),
                       static_cast<QWidget*>(form.entryPanel().combo_Freq),
                       static_cast<QWidget*>(form.entryPanel().combo_MODE)})
        form.entryPanel().setFieldColour(f, entry::FieldColour::Confirmed);

    std::vector<double> load, filled, turn, signal;
    if (probe) {
        QObject::connect(
            form.sitePane().CppWebBrowser1, &CppWebBrowser::documentComplete, &form, [&] {
                const double at = static_cast<double>(QDateTime::currentMSecsSinceEpoch());
                form.sitePane().CppWebBrowser1->view()->page()->runJavaScript(
                    QStringLiteral(
                        "[performance.timeOrigin+performance.now(),"
                        "performance.timeOrigin+performance.timing.loadEventEnd-performance."
                        "timing.navigationStart]"),
                    QWebEngineScript::ApplicationWorld, [&, at](const QVariant& v) {
                        const QVariantList t = v.toList();
                        if (t.size() != 2)
                            return;
                        turn.push_back(t[0].toDouble() - t[1].toDouble());
                        signal.push_back(at - t[1].toDouble());
                    });
            });
    }
    long bytes = 0;
    // The first page warms the engine up and is not counted.
    for (int run = 0; run <= runs; ++run) {
        const int id = run + 1;
        form.Button1Click(nullptr);
        if (!bench::waitFor([&] { return pages[id].load >= 0 && pages[id].filled >= 0; }, 60000)) {
            std::fprintf(stderr, "page %d was not filled within a minute\n", id);
            return 1;
        }
        const PageTimes p = pages[id];
        std::printf("run %d: %ld bytes, loaded %.1f ms, filled %.1f ms\n", run, p.bytes, p.load,
                    p.filled);
        std::fflush(stdout);
        if (run > 0) {
            load.push_back(p.load);
            filled.push_back(p.filled);
            bytes = p.bytes;
        }
        bench::waitFor([] { return false; }, 300);
    }
    const bench::Spread l = bench::spreadOf(load), f = bench::spreadOf(filled);
    if (probe)
        std::printf("load end to first script turn: %.1f ms (median), of which to the pane's "
                    "event: %.1f ms\n",
                    bench::spreadOf(turn).median, bench::spreadOf(signal).median);
    std::printf("summary bytes=%ld load_ms=%.1f filled_ms=%.1f ratio=%.2f (load %.1f..%.1f, filled "
                "%.1f..%.1f)\n",
                bytes, l.median, f.median, f.median / l.median, l.min, l.max, f.min, f.max);
    site.terminate();
    site.waitForFinished(5000);
    return 0;
}
