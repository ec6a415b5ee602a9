#pragma once
// The real main window with its real browser pane against the demo site.

#include "site/CppWebBrowser.h"
#include "tests/browser/Awaited.h"
#include "tests/browser/DemoSite.h"
#include "tests/ui/FormFixture.h"

#include <QComboBox>
#include <QPushButton>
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
        form->sitePane().setSiteBase(site->base());
    }

    // Waits, processing events, until `done` holds or the time is up.
    static bool waitFor(const std::function<bool()>& done, int ms = 30000)
    {
        return QTest::qWaitFor(done, ms);
    }

    QWebEnginePage* page() const
    {
        return form->sitePane().CppWebBrowser1->view()
                   ? form->sitePane().CppWebBrowser1->view()->page()
                   : nullptr;
    }

    // Runs a script in the page's own world and returns its result.
    QVariant js(const QString& script) { return pageAnswer(page(), script); }

    // Waits until the page's body satisfies the JavaScript condition.
    bool waitForPage(const QString& condition, int ms = 30000)
    {
        return waitFor(
            [&] { return page() && js(QStringLiteral("!!(%1)").arg(condition)).toBool(); }, ms);
    }

    // Posts a report with call sign JA1ABC and waits until the submit page shows it prefilled.
    void openPrefilledReportPage()
    {
        form->entryPanel().combo_CALL->setEditText(QStringLiteral("JA1ABC"));
        form->entryPanel().Button1->click();
        ASSERT_TRUE(waitForPage(
            QStringLiteral("document.querySelector('[name=txt_CallSignTo]')&&"
                           "document.querySelector('[name=txt_CallSignTo]').value=='JA1ABC'")));
    }

    static DemoSite* site;
};

inline DemoSite* BrowserFixture::site = nullptr;
