// The prefilled page in a real window (run by bench/run_window_prefill_bench.py under an X
// server with a window manager), against two references built from the same Qt:
//
//   --mode=bare      a plain WebEngine window loading the demo site's submit page;
//   --mode=autofill  the same window with a user script at DocumentReady that fills the seven
//                    fields and highlights them, as a browser's autofill would;
//   --mode=marlwick  Marlwick's main window posting a report, so that its page rewriting fills
//                    the page.
//
// The page's view is the same size in every mode. The demo site pads the page to about
// --pad-kb=N KB and, on its own clock from the page's request, reports the page's load event,
// the moment the style list carries its highlight ("styled": for Marlwick the last visible
// step of the prefill) and the first frame after each. One warm-up page, then --runs=N pages.
// Prints one line per page and "summary mode=<m> bytes=<n> <moment>=<median> ..." at the end.
#include "app/TForm1.h"
#include "bench/BenchSupport.h"
#include "bench/PrefillBenchSupport.h"
#include "entry/EntryPanel.h"
#include "qt/Desktop.h"
#include "site/CppWebBrowser.h"
#include "site/SitePane.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr QSize kViewSize(1000, 560);

// What the user script of the autofill reference does: the values and highlights Marlwick
// gives the same report (call sign, frequency and mode confirmed, the rest not).
const char* const kAutofill = R"((function () {
    function field(name) { return document.querySelector('[name=' + name + ']'); }
    function fill(name, value, colour) {
        var f = field(name);
        if (!f) return;
        f.value = value;
        f.style.background = colour;
    }
    function choose(name, text, colour) {
        var s = field(name);
        if (!s) return;
        for (var i = 0; i < s.options.length; ++i) {
            if (s.options[i].text === text) { s.selectedIndex = i; break; }
        }
        s.style.background = colour;
    }
    var green = '#3fff3f', yellow = 'yellow';
    fill('txt_CallSignTo', 'JA1ABC/1', green);
    fill('txt_Freq', '7001.5', green);
    choose('ddl_Mode', 'CW', green);
    fill('txt_QTH', '東京都 八王子市', yellow);
    fill('txt_Comments', '599 TNX', yellow);
    fill('txt_Password', 'bench', yellow);
    choose('ddl_OperationMode', '移動運用', yellow);
})())";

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
    const long runs = bench::option(count, options.data(), "runs", 5);
    QString mode = QStringLiteral("marlwick");
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]).startsWith("--mode="))
            mode = QString::fromLatin1(QByteArray(argv[i]).mid(7));
    if (mode != QLatin1String("bare") && mode != QLatin1String("autofill")
        && mode != QLatin1String("marlwick")) {
        std::fprintf(stderr, "--mode must be bare, autofill or marlwick\n");
        return 2;
    }

    QProcess site;
    const QString base = bench::startTimedDemoSite(site, padKb);
    if (base.isEmpty())
        return 1;

    // Page id -> moment -> ms since the page's request.
    std::map<int, std::map<std::string, double>> pages;
    std::map<int, long> bytesOf;
    QObject::connect(&site, &QProcess::readyReadStandardOutput, &site, [&] {
        while (site.canReadLine()) {
            const QList<QByteArray> w = site.readLine().trimmed().split(' ');
            if (w.size() != 4 || w[0] != "TIMING")
                continue;
            if (w[2] == "bytes")
                bytesOf[w[1].toInt()] = w[3].toLong();
            else
                pages[w[1].toInt()][w[2].toStdString()] = w[3].toDouble();
        }
    });

    // The moments each mode is timed by; the run ends when all have come.
    const std::vector<std::string> moments =
        mode == QLatin1String("bare")
            ? std::vector<std::string>{"load", "load-frame"}
            : std::vector<std::string>{"load", "load-frame", "styled", "styled-frame"};

    std::unique_ptr<QWebEngineView> view;
    std::unique_ptr<TForm1> form;
    bench::QuietDesktop desktop;
    std::function<void()> navigate;
    if (mode == QLatin1String("marlwick")) {
        form = std::make_unique<TForm1>(desktop);
        form->sitePane().setSiteBase(base);
        form->show();
        bench::waitFor(
            [&] { return form->isVisible() && form->sitePane().CppWebBrowser1->height() > 0; },
            10000);
        // The pane as large as the reference's view.
        form->resize(form->size() + (kViewSize - form->sitePane().CppWebBrowser1->size()));
        bench::waitFor([&] { return form->sitePane().CppWebBrowser1->size() == kViewSize; }, 10000);
        form->entryPanel().combo_CALL->setEditText(QStringLiteral("JA1ABC/1"));
        form->entryPanel().combo_Freq->setEditText(QStringLiteral("7001.5"));
        form->entryPanel().combo_OperationMode->setCurrentIndex(5);
        form->entryPanel().combo_MODE->setCurrentIndex(
            2); // CW: the recent reports' CW cells are marked too
        form->entryPanel().combo_QTH->setEditText(QStringLiteral("東京都 八王子市"));
        form->entryPanel().combo_Comments->setEditText(QStringLiteral("599 TNX"));
        form->entryPanel().edt_Password->setText(QStringLiteral("bench"));
        for (QWidget* f : {static_cast<QWidget*>(form->entryPanel().combo_CALL),
                           static_cast<QWidget*>(form->entryPanel().combo_Freq),
                           static_cast<QWidget*>(form->entryPanel().combo_MODE)})
            form->entryPanel().setFieldColour(f, entry::FieldColour::Confirmed);
        navigate = [&] { form->Button1Click(nullptr); };
    } else {
        view = std::make_unique<QWebEngineView>();
        if (mode == QLatin1String("autofill")) {
            QWebEngineScript script;
            script.setName(QStringLiteral("autofill"));
            script.setInjectionPoint(QWebEngineScript::DocumentReady);
            script.setWorldId(QWebEngineScript::ApplicationWorld);
            script.setSourceCode(QString::fromUtf8(kAutofill));
            view->page()->scripts().insert(script);
        }
        view->resize(kViewSize);
        view->show();
        bench::waitFor([&] { return view->isVisible(); }, 10000);
        const QUrl submit(base + QStringLiteral("/submit.aspx"));
        navigate = [&view, submit] {
            view->setUrl(submit);
            view->setFocus();
        };
    }

    std::map<std::string, std::vector<double>> samples;
    long bytes = 0;
    // The first page warms the engine up and is not counted.
    for (int run = 0; run <= runs; ++run) {
        const int id = run + 1;
        navigate();
        const bool complete = bench::waitFor(
            [&] {
                for (const std::string& m : moments)
                    if (!pages[id].count(m))
                        return false;
                return true;
            },
            300000);
        if (!complete) {
            std::fprintf(stderr, "page %d did not reach every moment within five minutes\n", id);
            return 1;
        }
        std::printf("run %d: %ld bytes", run, bytesOf[id]);
        for (const std::string& m : moments)
            std::printf(", %s %.1f ms", m.c_str(), pages[id][m]);
        std::printf("\n");
        std::fflush(stdout);
        if (run > 0) {
            for (const std::string& m : moments)
                samples[m].push_back(pages[id][m]);
            bytes = bytesOf[id];
        }
        bench::waitFor([] { return false; }, 300);
    }
    std::printf("summary mode=%s bytes=%ld", mode.toLatin1().constData(), bytes);
    for (const std::string& m : moments)
        std::printf(" %s=%.1f", m.c_str(), bench::spreadOf(samples[m]).median);
    std::printf("\n");
    site.terminate();
    site.waitForFinished(5000);
    return 0;
}
