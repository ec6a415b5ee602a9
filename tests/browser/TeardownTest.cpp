// The pane, or the whole main window, ended while the engine still owes it something: the
// read, a write, the empty-body check of an error status, a failed load's own line, a popup
// window on its way. The engine answers every pending script as its page ends; none of it may
// reach the pane, its handlers or the window. Under the sanitizers a touch of freed memory
// fails the run; here every answer and event that comes once the end has begun is counted.
#include "site/CppWebBrowser.h"
#include "tests/browser/BrowserFixture.h"
#include "tests/browser/ReportPages.h"

#include <QTcpServer>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

enum class Pending { Read, Write, EmptyBodyCheck, FailedLoad, Popup };

// Keeps the engine busy in the page's own world for a while: what is sent next waits for it.
const QString kBusy = QStringLiteral("var t=Date.now();while(Date.now()-t<1500);");

} // namespace

class Teardown : public BrowserFixture {
protected:
    // What a case saw.
    struct Seen {
        bool ended = false;
        bool pendingAtEnd = false; // the answer the case waits for had not come when it ended
        int late = 0;              // answers and events that came once the end had begun
    };

    // Sets `what` pending in `pane` and, in the next turn of the event loop, calls `end`, which
    // ends the pane (alone, or with its window).
    Seen endWhilePending(CppWebBrowser* pane, Pending what, const std::function<void()>& end)
    {
        auto seen = std::make_shared<Seen>();
        auto ending = std::make_shared<bool>(false);
        auto answered = std::make_shared<bool>(false);
        const auto endNextTurn = [this, seen, ending, answered, end] {
            QTimer::singleShot(0, &listener_, [seen, ending, answered, end] {
                seen->pendingAtEnd = !*answered;
                *ending = true;
                end();
                seen->ended = true;
            });
        };
        const auto countLate = [seen, ending] {
            if (*ending)
                ++seen->late;
        };
        QObject::connect(pane, &CppWebBrowser::documentComplete, &listener_, countLate);
        QObject::connect(pane, &CppWebBrowser::downloadComplete, &listener_, countLate);
        QObject::connect(pane, &CppWebBrowser::navigateError, &listener_,
                         [countLate](bool& cancel) {
                             cancel = true;
                             countLate();
                         });
        QObject::connect(pane, &CppWebBrowser::newWindow2, &listener_,
                         [countLate](bool&) { countLate(); });

        switch (what) {
        case Pending::Read:
            QObject::connect(pane, &CppWebBrowser::documentComplete, &listener_, [=] {
                pane->readBody([=](const QString&, quint64) {
                    *answered = true;
                    countLate();
                });
                endNextTurn();
            });
            pane->Navigate2(busyReportPageUrl(1500));
            break;
        case Pending::Write:
            QObject::connect(pane, &CppWebBrowser::documentComplete, &listener_, [=] {
                pane->readBody([=](const QString& html, quint64 token) {
                    if (*ending || html.isNull()) {
                        countLate();
                        return;
                    }
                    pane->view()->page()->runJavaScript(kBusy);
                    pane->writeBody(html, token, [=](bool) {
                        *answered = true;
                        countLate();
                    });
                    endNextTurn();
                });
            });
            pane->Navigate2(reportPageUrl(QStringLiteral("<input name=txt_CallSignTo>")));
            break;
        case Pending::EmptyBodyCheck:
            QObject::connect(pane, &CppWebBrowser::navigateError, &listener_,
                             [=](bool&) { endNextTurn(); });
            pane->Navigate2(site->base() + QStringLiteral("/fault/empty-error.aspx"));
            break;
        case Pending::FailedLoad: {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            const quint16 port = probe.serverPort();
            probe.close();
            QObject::connect(pane, &CppWebBrowser::navigateError, &listener_,
                             [=](bool&) { endNextTurn(); });
            pane->Navigate2(QStringLiteral("http://127.0.0.1:%1/submit.aspx").arg(port));
            break;
        }
        case Pending::Popup:
            QObject::connect(pane, &CppWebBrowser::newWindow2, &listener_,
                             [=](bool&) { endNextTurn(); });
            pane->Navigate2(reportPageUrl(QStringLiteral(
                "<script>window.open('about:blank','_blank','width=320,height=240');</script>")));
            break;
        }
        EXPECT_TRUE(waitFor([&] { return seen->ended; }));
        // Whatever the engine still had queued for the ended pane gets its turns.
        QTest::qWait(0);
        return *seen;
    }

    QObject listener_;
};

TEST_F(Teardown, NoAnswerReachesAnEndedPaneOrWindow)
{
    struct Case {
        const char* name;
        Pending what;
        bool answerAwaited; // the case waits for an answer of its own (read, write)
    };
    const Case cases[] = {
        {"read", Pending::Read, true},
        {"write", Pending::Write, true},
        {"empty-body check", Pending::EmptyBodyCheck, false},
        {"failed load", Pending::FailedLoad, false},
        {"popup window", Pending::Popup, false},
    };
    for (const Case& c : cases) {
        {
            SCOPED_TRACE(std::string("pane alone: ") + c.name);
            auto* pane = new CppWebBrowser;
            pane->resize(480, 360);
            pane->show();
            const Seen seen = endWhilePending(pane, c.what, [pane] { delete pane; });
            EXPECT_TRUE(seen.ended);
            EXPECT_EQ(seen.late, 0);
            if (c.answerAwaited) {
                EXPECT_TRUE(seen.pendingAtEnd) << "the answer came before the end";
            }
        }
        {
            SCOPED_TRACE(std::string("main window: ") + c.name);
            if (!form) {
                form = std::make_unique<TForm1>(desktop);
                form->sitePane().setSiteBase(site->base());
                form->show();
            }
            form->entryPanel().combo_CALL->setEditText(QStringLiteral("JA1ABC"));
            const Seen seen =
                endWhilePending(form->sitePane().CppWebBrowser1, c.what, [this] { form.reset(); });
            EXPECT_TRUE(seen.ended);
            EXPECT_EQ(seen.late, 0);
            if (c.answerAwaited) {
                EXPECT_TRUE(seen.pendingAtEnd) << "the answer came before the end";
            }
        }
    }
}
