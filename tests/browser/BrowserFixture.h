#pragma once
// The real main window with its real browser pane against the demo site.

#include "site/CppWebBrowser.h"
#include "tests/browser/DemoSite.h"
#include "tests/ui/FormFixture.h"

#include <QElapsedTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>

class BrowserFixture : public FormFixture {
protected:
    static constexpr const char* kPassword = "pa55word";

    static void SetUpTestSuite() { site = new DemoSite(QString::fromLatin1(kPassword)); }
    static void TearDownTestSuite()
    {
        delete site;
        site = nullptr;
    }
    void SetUp() override
    {
        FormFixture::SetUp();
        ASSERT_FALSE(site->base().isEmpty()) << "the demo site did not start";
        form->setSiteBase(site->base());
    }

    // Waits, processing events, until `done` holds or the time is up. Events are processed in
    // whole 50 ms slices, not stopped the moment `done` holds: a page's window.open is adopted
    // by the engine in the turns that follow the script's answer, and a new window whose
    // adoption is cut short by QTest::qWaitFor's early return never loads its page.
    static bool waitFor(const std::function<bool()>& done, int ms = 30000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > ms)
                return false;
            QTest::qWait(50);
        }
        return true;
    }

    QWebEnginePage* page() const
    {
        return form->CppWebBrowser1->view() ? form->CppWebBrowser1->view()->page() : nullptr;
    }

    // Runs a script in the page's own world and returns its result.
    QVariant js(const QString& script)
    {
        QVariant out;
        bool done = false;
        page()->runJavaScript(script, [&](const QVariant& v) {
            out = v;
            done = true;
        });
        waitFor([&] { return done; }, 10000);
        return out;
    }

    // Waits until the page's body satisfies the JavaScript condition.
    bool waitForPage(const QString& condition, int ms = 30000)
    {
        return waitFor(
            [&] { return page() && js(QStringLiteral("!!(%1)").arg(condition)).toBool(); }, ms);
    }

    static DemoSite* site;
};

inline DemoSite* BrowserFixture::site = nullptr;
