// While a page is on its way the pane covers what it showed before, under a busy cursor, so
// that the last prefilled report can be neither taken for the new one nor typed into nor
// submitted; the page is shown once its prefilling is done. A server that never answers ends
// as a failed load after the answer time, with the pane's one failure line naming the reason.
#include "tests/browser/BrowserFixture.h"
#include "tests/browser/ReportPages.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <vector>

namespace {

// A loopback server that accepts every connection and never answers.
class SilentServer {
public:
    SilentServer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection())
                accepted_.push_back(s);
        });
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()); }
    bool connected() const { return !accepted_.empty(); }
    std::size_t connections() const { return accepted_.size(); }

private:
    QTcpServer server_;
    std::vector<QTcpSocket*> accepted_; // owned by the server
};

// Calls `hidden` each time `widget` is hidden.
class HideWatch : public QObject {
public:
    HideWatch(QWidget* widget, std::function<void()> hidden) : hidden_(std::move(hidden))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            hidden_();
        return false;
    }

private:
    std::function<void()> hidden_;
};

const char* const kCallField = "document.querySelector('[name=txt_CallSignTo]')";

} // namespace

class PendingPage : public BrowserFixture {
protected:
    // The prefilled report page, its handling by the pane ended.
    void openPrefilledReportPage()
    {
        BrowserFixture::openPrefilledReportPage();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(waitFor([&] { return !form->sitePane().CppWebBrowser1->covered(); }));
    }
    // The widget the operator's pointer meets in the middle of the pane.
    QWidget* underPointer() const
    {
        CppWebBrowser* pane = form->sitePane().CppWebBrowser1;
        return pane->childAt(pane->rect().center());
    }
    bool showsPage() const
    {
        QWidget* w = underPointer();
        return w
               && (w == form->sitePane().CppWebBrowser1->view()
                   || form->sitePane().CppWebBrowser1->view()->isAncestorOf(w));
    }
    QString bodyText()
    {
        return js(QStringLiteral("document.body ? document.body.innerText : ''")).toString();
    }
};

TEST_F(PendingPage, NoAnswerCoversTheLastPageThenFailsWithTheReason)
{
    openPrefilledReportPage();
    js(QStringLiteral("%1.focus()").arg(QLatin1String(kCallField)));
    form->sitePane().CppWebBrowser1->setAnswerTimeout(3000);
    int failed = 0;
    QObject::connect(form->sitePane().CppWebBrowser1, &CppWebBrowser::navigateError, form.get(),
                     [&](bool&) { ++failed; });
    QSignalSpy completed(form->sitePane().CppWebBrowser1, &CppWebBrowser::documentComplete);
    SilentServer silent;
    form->sitePane().setSiteBase(silent.base());
    form->entryPanel().Button1->click();
    ASSERT_TRUE(waitFor([&] { return silent.connected(); }, 10000));

    // Pending: the last report is out of sight and out of reach, under a busy cursor.
    EXPECT_TRUE(form->sitePane().CppWebBrowser1->covered());
    EXPECT_FALSE(form->sitePane().CppWebBrowser1->view()->isEnabled());
    ASSERT_NE(underPointer(), nullptr);
    EXPECT_FALSE(showsPage());
    EXPECT_EQ(underPointer()->cursor().shape(), Qt::BusyCursor);
    QWidget* keys = QApplication::focusWidget();
    ASSERT_NE(keys, nullptr);
    EXPECT_TRUE(form->sitePane().CppWebBrowser1->isAncestorOf(keys))
        << "the pane keeps the keyboard";
    QTest::keyClicks(keys, QStringLiteral("ZZ"));
    QTest::keyClick(keys, Qt::Key_Return);
    EXPECT_EQ(js(QStringLiteral("%1.value").arg(QLatin1String(kCallField))).toString(),
              QStringLiteral("JA1ABC"));

    // The answer time passes: a failed load, shown as the one line with the reason.
    ASSERT_TRUE(waitForPage(
        QStringLiteral("document.body&&document.body.innerText.indexOf('開けませんでした')>=0"),
        20000))
        << bodyText().toStdString();
    const QString line = bodyText().trimmed();
    EXPECT_FALSE(line.contains(QLatin1Char('\n'))) << line.toStdString();
    EXPECT_TRUE(line.contains(silent.base())) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("応答がありません"))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("ERR_TIMED_OUT"))) << line.toStdString();
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(completed.count(), 0);
    ASSERT_TRUE(waitFor([&] { return !form->sitePane().CppWebBrowser1->covered(); }, 5000));
    EXPECT_TRUE(showsPage());
    EXPECT_NE(underPointer()->cursor().shape(), Qt::BusyCursor);
    EXPECT_TRUE(desktop.advice.isEmpty());
}

TEST_F(PendingPage, FailureLineNamesTheReasonInJapaneseWithTheEngineCode)
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const QString dead = QStringLiteral("http://127.0.0.1:%1/submit.aspx").arg(probe.serverPort());
    probe.close();
    struct Case {
        const char* name;
        QString url;
        QString reason;
        QString code;
    };
    const Case cases[] = {
        {"connection refused", dead, QStringLiteral("接続を拒否されました"),
         QStringLiteral("ERR_CONNECTION_REFUSED")},
        {"host not found", QStringLiteral("http://no-such-host.invalid/submit.aspx"),
         QStringLiteral("ホストが見つかりません"), QStringLiteral("ERR_NAME_NOT_RESOLVED")},
        {"error status without a page", site->base() + QStringLiteral("/fault/empty-error.aspx"),
         QStringLiteral("サーバーがエラーを返しました"), QStringLiteral("HTTP 500")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->sitePane().CppWebBrowser1->Navigate2(c.url);
        // The line of this address, not the one before.
        ASSERT_TRUE(waitForPage(
            QStringLiteral("document.body&&document.body.innerText.indexOf('開けませんでした')>=0&&"
                           "document.body.innerText.indexOf('%1')>=0")
                .arg(QUrl(c.url).toDisplayString()),
            20000))
            << bodyText().toStdString();
        const QString line = bodyText().trimmed();
        EXPECT_TRUE(line.contains(c.reason + QStringLiteral("、"))) << line.toStdString();
        EXPECT_TRUE(line.contains(c.code)) << line.toStdString();
        EXPECT_LT(line.indexOf(c.reason), line.indexOf(c.code)) << line.toStdString();
    }
}

TEST_F(PendingPage, ThePageIsFirstShownPrefilled)
{
    form->entryPanel().combo_CALL->setEditText(QStringLiteral("JA1ABC"));
    form->entryPanel().combo_OperationMode->setCurrentIndex(5);
    openPrefilledReportPage();
    // The moment the cover goes, the page is asked what it holds; the question runs behind
    // every script the pane sent before, so it sees what the operator is first shown.
    QWidget* cover = form->sitePane().CppWebBrowser1->findChild<QWidget*>(QStringLiteral("cover"));
    ASSERT_NE(cover, nullptr);
    QStringList shown;
    HideWatch watch(cover, [&] {
        page()->runJavaScript(
            QStringLiteral("(function(){var c=document.querySelector('[name=txt_CallSignTo]'),"
                           "s=document.querySelector('[name=ddl_OperationMode]');"
                           "return (c?c.value:'')+'|'+(s?s.style.backgroundColor:'');})()"),
            [&](const QVariant& v) { shown << v.toString(); });
    });
    js(QStringLiteral("%1.value='';%1.removeAttribute('value')").arg(QLatin1String(kCallField)));
    form->entryPanel().Button1->click();
    ASSERT_TRUE(waitFor([&] { return !shown.isEmpty(); })) << "never shown";
    EXPECT_EQ(shown.first(), QStringLiteral("JA1ABC|yellow"));
    EXPECT_TRUE(showsPage());
    EXPECT_TRUE(form->sitePane().CppWebBrowser1->isAncestorOf(QApplication::focusWidget()))
        << "the page has the keyboard";
}

TEST_F(PendingPage, StopDuringAHangShowsThatLoadingWasStoppedForThatAddress)
{
    SilentServer silent;
    form->sitePane().setSiteBase(silent.base());
    form->sitePane().CppWebBrowser1->setAnswerTimeout(1500);
    form->entryPanel().Button1->click();
    ASSERT_TRUE(waitForPage(
        QStringLiteral("document.body&&document.body.innerText.indexOf('開けませんでした')>=0"),
        20000));
    // The failed load's end enabled Stop; the next navigation hangs too.
    ASSERT_TRUE(form->entryPanel().Button5->isEnabled());
    form->sitePane().CppWebBrowser1->setAnswerTimeout(120000);
    const std::size_t before = silent.connections();
    form->entryPanel().Button2->click();
    ASSERT_TRUE(waitFor([&] { return silent.connections() > before; }, 10000));
    ASSERT_TRUE(form->sitePane().CppWebBrowser1->covered());
    form->entryPanel().Button5->click();

    // One line of its own for the stopped address: not the earlier failure, not what the
    // cover hid.
    ASSERT_TRUE(waitForPage(
        QStringLiteral("document.body&&document.body.innerText.indexOf('中止')>=0"), 20000))
        << bodyText().toStdString();
    const QString line = bodyText().trimmed();
    EXPECT_FALSE(line.contains(QLatin1Char('\n'))) << line.toStdString();
    EXPECT_TRUE(line.contains(silent.base() + QStringLiteral("/search.aspx")))
        << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("開けませんでした"))) << line.toStdString();
    ASSERT_TRUE(waitFor([&] { return !form->sitePane().CppWebBrowser1->covered(); }, 5000));
    EXPECT_TRUE(showsPage());
    EXPECT_EQ(form->sitePane().CppWebBrowser1->url().toString(),
              silent.base() + QStringLiteral("/search.aspx"));
    EXPECT_TRUE(desktop.advice.isEmpty());
}

TEST_F(PendingPage, AWriteLateForTheHandlingLimitLeavesWhatTheOperatorTyped)
{
    form->sitePane().CppWebBrowser1->setHandlingLimit(300);
    form->entryPanel().combo_CALL->setEditText(QStringLiteral("JA1ABC"));
    QSignalSpy completed(form->sitePane().CppWebBrowser1, &CppWebBrowser::documentComplete);
    // The page's script holds the engine well past the limit: the window's read is unanswered
    // when the page is shown.
    form->sitePane().CppWebBrowser1->Navigate2(busyReportPageUrl(2500));
    ASSERT_TRUE(completed.count() > 0 || completed.wait(30000));
    ASSERT_TRUE(waitFor([&] { return !form->sitePane().CppWebBrowser1->covered(); }, 2000));
    // The operator types into the page's field (taken once the page's script lets go).
    page()->runJavaScript(QStringLiteral("%1.value='TYPED'").arg(QLatin1String(kCallField)));
    // A read of our own answers after the window's, in whose turn the window's write went out;
    // what the page holds is asked after that write.
    Awaited read;
    form->sitePane().CppWebBrowser1->readBody(
        [done = read.notifier()](const QString&, quint64) { done(); });
    ASSERT_TRUE(read.wait());
    EXPECT_EQ(js(QStringLiteral("%1.value").arg(QLatin1String(kCallField))).toString(),
              QStringLiteral("TYPED"));
    EXPECT_TRUE(showsPage());
}
