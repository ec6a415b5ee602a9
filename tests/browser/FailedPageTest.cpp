// A load that gives no page must not leave the previous, prefilled report page in front of the
// operator: the pane then shows one plain line with the address and the reason, and nothing
// else (no engine error page, no message box). A server's own error page is shown as it came.
#include "tests/browser/BrowserFixture.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>

namespace {

// A loopback port on which nothing listens.
quint16 deadPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

const char* const kBodyText = "document.body ? document.body.innerText : ''";

} // namespace

class FailedPage : public BrowserFixture {
protected:
    QString bodyText() { return js(QString::fromLatin1(kBodyText)).toString(); }
    // From now on counts in ownPageEnds the ends of loads of the pane's own failure page (its
    // address is a data: URL), as the engine reports them to the pane.
    void countOwnPageEnds()
    {
        if (counting_)
            return;
        counting_ = true;
        QObject::connect(page(), &QWebEnginePage::loadingChanged, form.get(),
                         [this](const QWebEngineLoadingInfo& info) {
                             if (info.url().scheme() == QLatin1String("data")
                                 && info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
                                 ++ownPageEnds;
                         });
    }
    // Runs an empty script in the world of the pane's own checks and waits for its answer:
    // the engine answers in order, so every check the pane sent before has been answered.
    void waitForPaneScripts()
    {
        Awaited answer;
        page()->runJavaScript(QString(), QWebEngineScript::ApplicationWorld,
                              [answered = answer.notifier()](const QVariant&) { answered(); });
        ASSERT_TRUE(answer.wait(10000));
    }

    int ownPageEnds = 0;

private:
    bool counting_ = false;
};

TEST_F(FailedPage, ShowsOneLineWithTheAddressAndTheReason)
{
    struct Case {
        const char* name;
        QString url;
        QString reason;
    };
    const QString dead = QStringLiteral("http://127.0.0.1:%1").arg(deadPort());
    const Case cases[] = {
        {"nothing listens", dead + QStringLiteral("/submit.aspx"),
         QStringLiteral("ERR_CONNECTION_REFUSED")},
        {"connection closed unanswered", site->base() + QStringLiteral("/fault/hang-up.aspx"),
         QStringLiteral("ERR_EMPTY_RESPONSE")},
        {"error status with an empty body",
         site->base() + QStringLiteral("/fault/empty-error.aspx"), QStringLiteral("HTTP 500")},
        {"no content", site->base() + QStringLiteral("/fault/no-content.aspx"),
         QStringLiteral("応答にページがありません")},
        // Even an address with markup in it comes out as text.
        {"markup in the address", dead + QStringLiteral("/submit.aspx?q=<b>bold</b>"),
         QStringLiteral("ERR_CONNECTION_REFUSED")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openPrefilledReportPage();
        QSignalSpy completed(form->sitePane().CppWebBrowser1, &CppWebBrowser::documentComplete);
        countOwnPageEnds();
        const int ownPageEndsBefore = ownPageEnds;
        form->sitePane().CppWebBrowser1->Navigate2(c.url);
        ASSERT_TRUE(waitForPage(
            QStringLiteral("document.body&&document.body.innerText.indexOf('開けませんでした')>=0"),
            20000))
            << bodyText().toStdString();
        const QString line = bodyText().trimmed();
        EXPECT_FALSE(line.contains(QLatin1Char('\n'))) << line.toStdString();
        EXPECT_TRUE(line.contains(QUrl(c.url).toDisplayString())) << line.toStdString();
        EXPECT_TRUE(line.contains(c.reason)) << line.toStdString();
        EXPECT_EQ(form->sitePane().CppWebBrowser1->url().toDisplayString(),
                  QUrl(c.url).toDisplayString());
        EXPECT_EQ(js(QStringLiteral("document.querySelectorAll('input,select,b').length")).toInt(),
                  0);
        // The pane's own page is not a site page: its load ends without the event that
        // rewrites site pages.
        ASSERT_TRUE(waitFor([&] { return ownPageEnds > ownPageEndsBefore; }, 10000));
        EXPECT_EQ(completed.count(), 0);
    }
    EXPECT_TRUE(desktop.advice.isEmpty());
}

TEST_F(FailedPage, ServerErrorPageIsShownAsItCame)
{
    openPrefilledReportPage();
    QSignalSpy loadsEnded(form->sitePane().CppWebBrowser1, &CppWebBrowser::downloadComplete);
    form->sitePane().CppWebBrowser1->Navigate2(site->base() + QStringLiteral("/fault/error.aspx"));
    ASSERT_TRUE(loadsEnded.count() > 0 || loadsEnded.wait(30000));
    // The pane decides on a replacement by a check of the loaded body; once it has its answer,
    // a replacement would have been made.
    waitForPaneScripts();
    EXPECT_FALSE(form->sitePane().CppWebBrowser1->showsFailure());
    ASSERT_TRUE(waitForPage(
        QStringLiteral("document.querySelector('h1')&&"
                       "document.querySelector('h1').innerText.indexOf('Server Error')>=0")));
    EXPECT_TRUE(bodyText().contains(QStringLiteral("Runtime Error")));
    EXPECT_FALSE(bodyText().contains(QStringLiteral("開けませんでした")));
}

TEST_F(FailedPage, StoppedByTheOperatorShowsTheStoppedAddressNotTheCoveredPage)
{
    openPrefilledReportPage();
    // A load that cannot finish quickly: a port that accepts and never answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    const QString address =
        QStringLiteral("http://127.0.0.1:%1/submit.aspx").arg(silent.serverPort());
    form->sitePane().CppWebBrowser1->Navigate2(address);
    ASSERT_TRUE(waitFor([&] { return silent.hasPendingConnections(); }, 10000));
    QSignalSpy loadsEnded(form->sitePane().CppWebBrowser1, &CppWebBrowser::downloadComplete);
    form->sitePane().CppWebBrowser1->Stop();
    ASSERT_TRUE(loadsEnded.count() > 0 || loadsEnded.wait(10000));
    // The prefilled page under the cover is not the page of the address now asked for.
    ASSERT_TRUE(
        waitForPage(QStringLiteral("document.body&&document.body.innerText.indexOf('中止')>=0")))
        << bodyText().toStdString();
    EXPECT_TRUE(form->sitePane().CppWebBrowser1->showsFailure());
    EXPECT_EQ(form->sitePane().CppWebBrowser1->url().toString(), address);
    EXPECT_EQ(bodyText().trimmed(), QStringLiteral("読み込みを中止しました: ") + address);
    EXPECT_TRUE(waitFor([&] { return !form->sitePane().CppWebBrowser1->covered(); }, 5000));
}
