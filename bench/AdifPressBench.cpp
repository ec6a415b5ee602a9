// The Hamlog button with an ADIF log configured that is slow to read (bench/AdifShapes.h): how
// long the window's event loop stands still during a press, measured by a timer that ticks
// every 2 ms on the window's thread and keeps the longest gap between two ticks, and how long
// the log takes until its rows are in the list. No logger window answers, so the log is all
// there is to wait for. The goal is a stall of at most 50 ms.
//
//   bench_adif_press [--shape=NAME] [--size=BYTES] [--runs=N]
//
// Shapes: past_the_end (default), field_names, eors_then_tags, out_of_step, wide_text,
// bracket_runs. Run it in a real window under tests/desktop/with-desktop, or with
// QT_QPA_PLATFORM=offscreen.
#include "app/TForm1.h"
#include "bench/AdifShapes.h"
#include "bench/BenchSupport.h"
#include "bench/WindowBenchSupport.h"
#include "entry/EntryPanel.h"
#include "logger/ContactPicker.h"
#include "logger/ContactSources.h"
#include "logger/LoggerTransport.h"
#include "logger/TForm2.h"
#include "qt/Desktop.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

using bench::QuietDesktop;
using bench::StallMeter;
using bench::waitFor;

// A desktop without any logger window: the exchange ends at once with nothing found.
class NoLogger final : public logger::LoggerTransport {
public:
    void enumerateWindows(const std::function<bool(const logger::TopLevelWindow&)>&) override {}
    logger::CopyDataResult sendCopyData(std::uint64_t, std::uint32_t, const std::string&) override
    {
        return {};
    }
};

QString argument(const QStringList& args, const QString& name, const QString& fallback)
{
    const QString prefix = QStringLiteral("--") + name + QLatin1Char('=');
    for (const QString& a : args)
        if (a.startsWith(prefix))
            return a.mid(prefix.size());
    return fallback;
}

bool hasLogRow(const QTreeWidget* list)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == QLatin1String("A-1"))
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString shapeName = argument(args, QStringLiteral("shape"), "past_the_end");
    const long size = argument(args, QStringLiteral("size"), QString::number(16L << 20)).toLong();
    const int runs = argument(args, QStringLiteral("runs"), QStringLiteral("5")).toInt();
    const bench::AdifShape* shape = nullptr;
    for (const auto& [s, name] : bench::adifShapes())
        if (shapeName == QLatin1String(name))
            shape = &s;
    if (!shape || size <= 0 || runs <= 0) {
        std::fprintf(stderr, "unknown shape, size or runs\n");
        return 2;
    }

    const fs::path path =
        fs::temp_directory_path() / ("marlwick-bench-press-" + std::to_string(::getpid()) + ".adi");
    // One record last, so that every log gives a row to wait for.
    std::ofstream(path, std::ios::binary)
        << bench::adifLog(*shape, std::size_t(size) - 20) << "<call:3>JA1 <eor>\n";

    QuietDesktop desktop;
    TForm1 form(desktop);
    TForm2& list = form.contactPicker().referenceList();
    form.contactPicker().setLoggerTransportFactory([] { return std::make_unique<NoLogger>(); });
    form.contactPicker().contactSources().setAdifFile(QString::fromStdString(path.string()));
    form.show();
    waitFor([&] { return form.isVisible(); }, 10000);
    waitFor([] { return false; }, 500); // the window settles

    StallMeter meter(2);
    waitFor([] { return false; }, 200);
    meter.reset();
    waitFor([] { return false; }, 200);
    std::printf("platform %s, %s, %ld bytes; idle: longest gap %.1f ms\n",
                QGuiApplication::platformName().toLatin1().constData(),
                shapeName.toLatin1().constData(), size, meter.longestMs());

    std::vector<double> stalls;
    std::vector<double> rowsAfter;
    for (int run = 0; run < runs; ++run) {
        list.ListView1->clear();
        list.hide();
        waitFor([] { return false; }, 100);
        QElapsedTimer sincePress;
        meter.reset();
        QTimer::singleShot(0, &form, [&] {
            sincePress.start();
            form.Button4Click(form.entryPanel().Button4);
        });
        if (!waitFor(
                [&] {
                    return sincePress.isValid() && !form.contactPicker().contactSources().reading();
                },
                600000)) {
            std::fprintf(stderr, "the log was not read within ten minutes\n");
            return 1;
        }
        const double rowsMs = double(sincePress.nsecsElapsed()) / 1e6;
        waitFor([] { return false; }, 100);
        std::printf("run %d: rows after %.1f ms (%s), longest stall %.1f ms\n", run, rowsMs,
                    hasLogRow(list.ListView1) ? "A-1 shown" : "no row", meter.longestMs());
        std::fflush(stdout);
        stalls.push_back(meter.longestMs());
        rowsAfter.push_back(rowsMs);
    }
    const bench::Spread stall = bench::spreadOf(stalls);
    const bench::Spread rows = bench::spreadOf(rowsAfter);
    std::printf("summary shape=%s bytes=%ld stall_ms median=%.1f max=%.1f rows_ms median=%.1f\n",
                shapeName.toLatin1().constData(), size, stall.median, stall.max, rows.median);
    fs::remove(path);
    return 0;
}
