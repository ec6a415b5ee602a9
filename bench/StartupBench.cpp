// Start-up figures: time from process start to the first painted main window, and the peak
// memory of the process, for Marlwick's window or for a bare WebEngine window built the same
// way (`--bare`). Prints one line "first_paint_ms=<n> peak_rss_kb=<n>" and exits.
#include "app/Fonts.h"
#include "app/SystemDesktop.h"
#include "app/TForm1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWebEngineView>

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Milliseconds since the process started, from the kernel's start time.
double msSinceProcessStart()
{
    std::ifstream stat("/proc/self/stat");
    std::string field;
    for (int i = 0; i < 22 && stat >> field; ++i) {
    }
    const double startTicks = std::stod(field);
    std::ifstream uptime("/proc/uptime");
    double upSeconds = 0;
    uptime >> upSeconds;
    return (upSeconds - startTicks / double(sysconf(_SC_CLK_TCK))) * 1000.0;
}

class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !done_) {
            done_ = true;
            // Let the paint finish, then report.
            QTimer::singleShot(0, qApp, [] {
                const double ms = msSinceProcessStart();
                rusage usage{};
                getrusage(RUSAGE_SELF, &usage);
                std::printf("first_paint_ms=%.0f peak_rss_kb=%ld\n", ms, usage.ru_maxrss);
                std::fflush(stdout);
                QApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool done_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    FirstPaint probe;
    // Any widget's first paint counts: the engine paints into a child of its view.
    app.installEventFilter(&probe);
    const bool bare = app.arguments().contains(QStringLiteral("--bare"));
    if (bare) {
        QWebEngineView view;
        view.resize(817, 749);
        view.setUrl(QUrl(QStringLiteral("about:blank")));
        view.show();
        return app.exec();
    }
    installFontSubstitutions();
    SystemDesktop desktop;
    TForm1 form(desktop);
    form.FormCreate();
    form.show();
    return app.exec();
}
