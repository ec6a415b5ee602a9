// What the operator sees of the radio link in the real window on a real desktop (Xvfb with
// openbox, started by this program through tests/desktop/with-desktop): the settings file
// names a [Rig] with the default poll of 1000 ms, and the window runs as the program runs it.
//
// - how long a frequency change made with rigctl at rigctld's dummy radio takes until the
//   frequency field's line edit has painted the new text, counted from rigctl's start and
//   from its exit (goal: at most one poll interval + 50 ms), and rigctl's own run between;
// - the longest stall of the window's event loop (a 1 ms timer's longest gap) while the link
//   polls rigctld present, a silent one (a loopback server that accepts and never answers)
//   and an absent one (nothing listening), for --stall-seconds each (goal: at most 50 ms),
//   beside the same window without a radio; with how the window's thread spent that gap
//   (running, or waiting for a processor) and how far it was from the link's answers;
// - how long a press of the posting button waits for the radio before the page opens (the
//   site's address is a loopback server of this program), with each of those radios.
//
//   bench_radio_window [--rounds=N] [--stall-seconds=S] [--presses=N]
#include "app/MarlwickApplication.h"
#include "app/ProgramFiles.h"
#include "app/SettingsPath.h"
#include "app/TForm1.h"
#include "bench/BenchSupport.h"
#include "bench/WindowBenchSupport.h"
#include "entry/EntryPanel.h"
#include "logger/RigLink.h"
#include "logger/RigReading.h"
#include "site/CppWebBrowser.h"
#include "site/SitePane.h"
#include "tests/logger/Rigctld.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using bench::QuietDesktop;
using bench::StallMeter;
using bench::waitFor;

constexpr int kPollMs = logger::rigDefaultPollMs;
constexpr int kPatienceMs = 20000;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void pause(int ms)
{
    waitFor([] { return false; }, ms);
}

// A loopback server in a thread of its own, off the window's event loop. A silent one accepts
// and holds every connection without a byte; a site answers each request with a small page
// and notes when a request for `path` came.
class LoopbackServer {
public:
    enum class Kind { Silent, Site };

    explicit LoopbackServer(Kind kind, std::string path = {}) : kind_(kind), path_(std::move(path))
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0
            || ::listen(listener_, 64) != 0
            || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackServer()
    {
        // Wakes the accept; the held connections close with it.
        ::shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
        ::close(listener_);
        for (int held : held_)
            ::close(held);
    }
    quint16 port() const { return port_; }
    // The moment of the first request for the path after `since`.
    std::optional<Clock::time_point> requestAfter(Clock::time_point since) const
    {
        std::lock_guard lock(mutex_);
        for (Clock::time_point at : requests_)
            if (at > since)
                return at;
        return std::nullopt;
    }

private:
    void serve()
    {
        for (;;) {
            const int connection = ::accept(listener_, nullptr, nullptr);
            if (connection < 0)
                return;
            if (kind_ == Kind::Silent) {
                held_.push_back(connection);
                continue;
            }
            answer(connection);
            ::close(connection);
        }
    }
    void answer(int connection)
    {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = ::read(connection, buffer, sizeof buffer);
            if (got <= 0)
                return;
            request.append(buffer, std::size_t(got));
        }
        const Clock::time_point at = Clock::now();
        if (request.find(" " + path_ + " ") != std::string::npos) {
            std::lock_guard lock(mutex_);
            requests_.push_back(at);
        }
        const std::string body = "<html><body><form><input name=txt_Freq></form></body></html>";
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
                                  + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n"
                                  + body;
        (void)!::write(connection, reply.data(), reply.size());
    }

    const Kind kind_;
    const std::string path_;
    int listener_ = -1;
    quint16 port_ = 0;
    std::thread thread_;
    std::vector<int> held_; // the server thread's only
    mutable std::mutex mutex_;
    std::vector<Clock::time_point> requests_;
};

// rigctl turning the dummy radio's frequency beside the event loop, which keeps the window
// going meanwhile.
class KnobTurn {
public:
    KnobTurn(const tests::Rigctld& rigctld, double hz)
        : thread_([this, &rigctld, hz] {
              started = Clock::now();
              ok = rigctld.set({"F", QString::number(hz, 'f', 0)});
              exited = Clock::now();
              done_ = true;
          })
    {
    }
    ~KnobTurn() { thread_.join(); }
    // Once true, the figures below hold.
    bool done() const { return done_; }

    Clock::time_point started;
    Clock::time_point exited;
    bool ok = false;

private:
    std::atomic<bool> done_ = false;
    std::thread thread_; // last: it starts once the rest is made
};

// When the watched line edit first painted the text it waits for, and when it took that text.
class PaintWatch final : public QObject {
public:
    explicit PaintWatch(QLineEdit* edit) : QObject(edit), edit_(edit)
    {
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
            if (text == expected_ && !textAt)
                textAt = Clock::now();
        });
    }
    void expect(const QString& text)
    {
        expected_ = text;
        textAt.reset();
        paintedAt.reset();
    }
    std::optional<Clock::time_point> textAt;
    std::optional<Clock::time_point> paintedAt;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == edit_ && event->type() == QEvent::Paint && !paintedAt
            && edit_->text() == expected_)
            paintedAt = Clock::now();
        return false;
    }

private:
    QLineEdit* edit_;
    QString expected_;
};

// When the posting button was enabled again: the press's end, just after the page was asked
// for. Also what the frequency field showed then.
class PressWatch final : public QObject {
public:
    PressWatch(QPushButton* button, QComboBox* freq) : QObject(button), button_(button), freq_(freq)
    {
        button->installEventFilter(this);
    }
    void reset()
    {
        enabledAt.reset();
        freqThen.clear();
    }
    std::optional<Clock::time_point> enabledAt;
    QString freqThen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == button_ && event->type() == QEvent::EnabledChange && button_->isEnabled()
            && !enabledAt) {
            enabledAt = Clock::now();
            freqThen = freq_->currentText();
        }
        return false;
    }

private:
    QPushButton* button_;
    QComboBox* freq_;
};

// The window as the program opens it, with a settings file that names the radio at `port`.
// Without a port, the settings name no radio.
std::unique_ptr<TForm1> openWindow(Desktop& desktop, const fs::path& ini,
                                   std::optional<quint16> port, const QString& site)
{
    std::ofstream file(ini, std::ios::binary | std::ios::trunc);
    if (port)
        file << "[Rig]\r\nModel=2\r\nPort=127.0.0.1:" << *port << "\r\nPoll=" << kPollMs << "\r\n";
    file.close();
    auto form = std::make_unique<TForm1>(desktop);
    form->FormCreate();
    form->sitePane().setSiteBase(site);
    form->show();
    form->activateWindow();
    if (bool(form->rigLink()) != port.has_value()
        || !waitFor([&] { return form->isActiveWindow(); }, kPatienceMs)) {
        std::fprintf(stderr, "the window did not open as its settings say\n");
        std::exit(1);
    }
    pause(500); // the window settles
    return form;
}

// The longest stall over `seconds` of polling, how the window's thread spent it, and how far
// it was from the link's nearest answer (failed read or new reading) in the window's thread.
void measureStall(TForm1& form, StallMeter& meter, int seconds, const char* what)
{
    std::vector<qint64> answers;
    std::vector<QMetaObject::Connection> counters;
    int failures = 0;
    if (logger::RigLink* link = form.rigLink()) {
        counters.push_back(QObject::connect(link, &logger::RigLink::failed, link, [&] {
            ++failures;
            answers.push_back(meter.now());
        }));
        counters.push_back(QObject::connect(link, &logger::RigLink::readingChanged, link,
                                            [&] { answers.push_back(meter.now()); }));
    }
    meter.reset();
    pause(seconds * 1000);
    const StallMeter::Stall stall = meter.longest();
    for (const QMetaObject::Connection& c : counters)
        QObject::disconnect(c);
    const qint64 from = stall.endNs - qint64(stall.ms * 1e6);
    std::optional<double> nearest;
    for (qint64 at : answers) {
        const double away = at < from          ? double(from - at) / 1e6
                            : at > stall.endNs ? double(at - stall.endNs) / 1e6
                                               : 0.0;
        if (!nearest || away < *nearest)
            nearest = away;
    }
    std::printf("%-44s %7.1f ms  (goal <= 50 ms; %d failed reads in %d s)\n", what, stall.ms,
                failures, seconds);
    std::printf("%-44s running %.1f ms, waiting for a CPU %.1f ms; link's nearest answer %s\n",
                "  ... of which", stall.runningMs, stall.waitingMs,
                nearest ? qPrintable(QStringLiteral("%1 ms away").arg(*nearest, 0, 'f', 1))
                        : "none");
    std::fflush(stdout);
}

struct PressFigures {
    bench::Spread wait;
    bench::Spread request; // press to the site's request for the page
    int withRadio = 0;     // presses that opened the page with the radio's new frequency
    int count = 0;
};

// Presses of the posting button at random moments of the poll cycle. With `rigctld`, the
// radio moves just before each press, so the page should open with the new frequency.
PressFigures measurePresses(TForm1& form, const LoopbackServer& site, tests::Rigctld* rigctld,
                            int presses, std::mt19937& random)
{
    QPushButton* button = form.entryPanel().Button1;
    PressWatch watch(button, form.entryPanel().combo_Freq);
    CppWebBrowser* browser = form.sitePane().CppWebBrowser1;
    std::vector<double> waits;
    std::vector<double> requests;
    PressFigures figures;
    // The first press makes the browser view and starts the engine: not counted.
    for (int i = -1; i < presses; ++i) {
        pause(int(random() % unsigned(kPollMs)));
        QString expected;
        if (rigctld) {
            // The operator turns the knob, then presses as soon as rigctl is done.
            const double hz = 14000000 + 1000 * (i + 2);
            KnobTurn turn(*rigctld, hz);
            if (!waitFor([&] { return turn.done(); }, kPatienceMs) || !turn.ok) {
                std::fprintf(stderr, "rigctl failed\n");
                std::exit(1);
            }
            expected = QString::fromStdString(logger::kHzText(hz));
        }
        watch.reset();
        const Clock::time_point pressed = Clock::now();
        button->click();
        if (!waitFor([&] { return watch.enabledAt.has_value(); }, kPatienceMs)) {
            std::fprintf(stderr, "the press did not end\n");
            std::exit(1);
        }
        std::optional<Clock::time_point> request;
        waitFor([&] { return (request = site.requestAfter(pressed)).has_value(); }, kPatienceMs);
        // The page has loaded and been filled before the next press.
        waitFor([&] { return !browser->covered(); }, kPatienceMs);
        if (i < 0)
            continue;
        waits.push_back(msBetween(pressed, *watch.enabledAt));
        if (request)
            requests.push_back(msBetween(pressed, *request));
        if (rigctld && watch.freqThen == expected)
            ++figures.withRadio;
        else if (rigctld)
            std::printf("press %d: the page was asked for with %s, the radio was on %s\n", i,
                        qPrintable(watch.freqThen), qPrintable(expected));
        // The focus went to the page; the next press starts from the fields again.
        form.entryPanel().combo_CALL->setFocus();
    }
    figures.wait = bench::spreadOf(waits);
    figures.request = bench::spreadOf(requests);
    figures.count = int(waits.size());
    return figures;
}

void print(const char* what, const bench::Spread& s, const char* goal)
{
    std::printf("%-44s median %7.1f  min %7.1f  max %7.1f ms  (%s)\n", what, s.median, s.min, s.max,
                goal);
    std::fflush(stdout);
}

void printPresses(const char* what, const PressFigures& p, bool withRadio)
{
    print(what, p.wait, "press -> page asked for");
    std::printf("%-44s median %7.1f  min %7.1f  max %7.1f ms", "  ... press -> site's request",
                p.request.median, p.request.min, p.request.max);
    if (withRadio)
        std::printf("  (%d/%d with the radio's new frequency)", p.withRadio, p.count);
    std::printf("\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (qgetenv("MARLWICK_WINDOW_BENCH") != "1") {
        // Once more, on a private display with a window manager.
        ::setenv("MARLWICK_WINDOW_BENCH", "1", 1);
        ::setenv("MARLWICK_DESKTOP_SCREEN", "1366x768x24", 0);
        const std::string desktop = MARLWICK_SOURCE_DIR "/tests/desktop/with-desktop";
        std::vector<char*> args{const_cast<char*>(desktop.c_str())};
        args.insert(args.end(), argv, argv + argc);
        args.push_back(nullptr);
        ::execv(desktop.c_str(), args.data());
        std::perror("with-desktop");
        return 1;
    }
    // As the program starts.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    MarlwickApplication::quietBrowserEngine();
    QApplication app(argc, argv);
    const int rounds = int(bench::programOption(argc, argv, "rounds", 20));
    const int stallSeconds = int(bench::programOption(argc, argv, "stall-seconds", 10));
    const int presses = int(bench::programOption(argc, argv, "presses", 20));

    const app::SettingsPlace place = app::programSettingsPlace();
    if (!place.besideProgram) {
        std::fprintf(stderr, "the settings file would not be beside this program\n");
        return 1;
    }
    const fs::path ini = place.file;
    struct RemoveIni {
        fs::path path;
        ~RemoveIni()
        {
            std::error_code ec;
            fs::remove(path, ec);
        }
    } removeIni{ini};

    const quint16 rigPort = tests::freeTcpPort();
    tests::Rigctld rigctld(rigPort);
    if (!rigctld.start()) {
        std::fprintf(stderr, "rigctld did not start (libhamlib-utils)\n");
        return 1;
    }
    LoopbackServer site(LoopbackServer::Kind::Site, "/submit.aspx");
    const QString siteBase = QStringLiteral("http://127.0.0.1:%1").arg(site.port());
    QuietDesktop desktop;
    StallMeter meter;
    std::mt19937 random(7);
    std::printf("platform %s, rigctld dummy radio at %s, poll %d ms, load %s\n",
                qPrintable(QGuiApplication::platformName()), qPrintable(tests::where(rigPort)),
                kPollMs, [] {
                    static char load[32] = "?";
                    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
                        (void)!std::fscanf(f, "%31s", load);
                        std::fclose(f);
                    }
                    return load;
                }());

    char goal[64];
    std::snprintf(goal, sizeof goal, "goal <= %d ms", kPollMs + 50);
    {
        // The floor: the same window without a radio.
        std::unique_ptr<TForm1> form = openWindow(desktop, ini, std::nullopt, siteBase);
        measureStall(*form, meter, stallSeconds, "longest stall, no radio in the settings");
    }
    PressFigures presentPresses;
    {
        std::unique_ptr<TForm1> form = openWindow(desktop, ini, rigPort, siteBase);
        QComboBox* freq = form->entryPanel().combo_Freq;
        if (!waitFor([&] { return !freq->currentText().isEmpty(); }, kPatienceMs)) {
            std::fprintf(stderr, "the field never showed the radio\n");
            return 1;
        }
        PaintWatch watch(freq->lineEdit());
        std::vector<double> paintFromStart;
        std::vector<double> paintFromExit;
        std::vector<double> textFromExit;
        std::vector<double> paintAfterText;
        std::vector<double> rigctlRun;
        for (int i = 0; i < rounds; ++i) {
            pause(int(random() % unsigned(kPollMs)));
            const double hz = 7000000 + 100 * (i + 1);
            watch.expect(QString::fromStdString(logger::kHzText(hz)));
            KnobTurn turn(rigctld, hz);
            const bool seen = waitFor([&] { return turn.done() && watch.paintedAt; }, kPatienceMs);
            if (!turn.ok || !seen || !watch.textAt) {
                std::fprintf(stderr, "change %d not shown\n", i);
                return 1;
            }
            paintFromStart.push_back(msBetween(turn.started, *watch.paintedAt));
            paintFromExit.push_back(msBetween(turn.exited, *watch.paintedAt));
            textFromExit.push_back(msBetween(turn.exited, *watch.textAt));
            paintAfterText.push_back(msBetween(*watch.textAt, *watch.paintedAt));
            rigctlRun.push_back(msBetween(turn.started, turn.exited));
        }
        print("change -> painted, from rigctl's start", bench::spreadOf(paintFromStart), goal);
        print("change -> painted, from rigctl's exit", bench::spreadOf(paintFromExit), goal);
        print("  ... change -> text set, from rigctl's exit", bench::spreadOf(textFromExit), goal);
        print("  ... text set -> painted", bench::spreadOf(paintAfterText), "part of the above");
        print("  ... rigctl's own run, start -> exit", bench::spreadOf(rigctlRun),
              "start - exit figures");

        measureStall(*form, meter, stallSeconds, "longest stall, rigctld present");
        presentPresses = measurePresses(*form, site, &rigctld, presses, random);
    }
    PressFigures silentPresses;
    {
        LoopbackServer silent(LoopbackServer::Kind::Silent);
        std::unique_ptr<TForm1> form = openWindow(desktop, ini, silent.port(), siteBase);
        measureStall(*form, meter, stallSeconds, "longest stall, silent rigctld");
        silentPresses = measurePresses(*form, site, nullptr, presses, random);
    }
    PressFigures absentPresses;
    {
        const quint16 nobody = tests::freeTcpPort();
        std::unique_ptr<TForm1> form = openWindow(desktop, ini, nobody, siteBase);
        measureStall(*form, meter, stallSeconds, "longest stall, rigctld absent");
        absentPresses = measurePresses(*form, site, nullptr, presses, random);
    }
    printPresses("posting press, rigctld present", presentPresses, true);
    printPresses("posting press, silent rigctld", silentPresses, false);
    printPresses("posting press, rigctld absent", absentPresses, false);
    return 0;
}
