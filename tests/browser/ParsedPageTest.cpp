// The submit page is read while it is parsed and its rewriting written once its load event has
// passed; whatever the page does meanwhile, the result is the loaded page's, and a line the
// page itself logs in the program's form writes nothing.
#include "tests/browser/BrowserFixture.h"

#include <QComboBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

class ParsedPage : public BrowserFixture {
protected:
    // The site's submit page as it is served, with `script` added to its head.
    QString submitPageWith(const QString& script)
    {
        QNetworkAccessManager network;
        QNetworkReply* reply = network.get(QNetworkRequest(QUrl(form->edt_URL->text())));
        waitFor([&] { return reply->isFinished(); }, 10000);
        QByteArray page = reply->readAll();
        const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
        delete reply;
        const qsizetype head = page.toLower().indexOf("</head>");
        if (head < 0)
            return {};
        page.insert(head, "<script>" + script.toUtf8() + "</script>");
        return QStringLiteral("data:%1;base64,%2").arg(type, QString::fromLatin1(page.toBase64()));
    }
};

TEST_F(ParsedPage, RewritesThePageAsItIsAfterItsLoadHandlers)
{
    struct Case {
        const char* name;
        const char* script;
        const char* check; // in the page, once the call sign is filled
    } cases[] = {
        // The rewriting is in the page the moment the load has passed, before any later task.
        {"nothing changes after parsing",
         "addEventListener('pageshow',function(){setTimeout(function(){window.filledAtLoad="
         "document.querySelector('[name=txt_CallSignTo]').value==='JA1ABC/1';},0);});",
         "window.filledAtLoad===true"},
        {"a load handler sets a field's value without any event",
         "document.addEventListener('DOMContentLoaded',function(){"
         "var f=document.createElement('input');f.id='extra';document.body.appendChild(f);});"
         "addEventListener('load',function(){document.getElementById('extra').value='typed';});",
         "document.getElementById('extra').getAttribute('value')==='typed'"},
        {"a load handler changes a field the rewriting fills",
         "addEventListener('load',function(){"
         "document.querySelector('[name=txt_CallSignTo]').setAttribute('data-late','1');});",
         "document.querySelector('[name=txt_CallSignTo]').getAttribute('data-late')==='1'"},
        {"the page logs a body of its own in the program's form first",
         "document.addEventListener('DOMContentLoaded',function(){var t=document.body.innerHTML;"
         "console.info('\\u0001marlwick-body p1-2-3-4 '+t.length+' '+t);});",
         "document.querySelector('[name=txt_Freq]').value==='7001.5'&&"
         "document.querySelector('[name=txt_CallSignTo]').getAttribute('name')==='txt_CallSignTo'"},
    };
    form->combo_CALL->setEditText(QStringLiteral("JA1ABC/1"));
    form->combo_Freq->setEditText(QStringLiteral("7001.5"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString url = submitPageWith(QString::fromUtf8(c.script));
        ASSERT_FALSE(url.isEmpty());
        QStringList events;
        CppWebBrowser* pane = form->CppWebBrowser1;
        QList<QMetaObject::Connection> watching{
            QObject::connect(pane, &CppWebBrowser::bodyParsed, pane, [&] { events << QStringLiteral("parsed"); }),
            QObject::connect(pane, &CppWebBrowser::downloadComplete, pane, [&] { events << QStringLiteral("download"); }),
            QObject::connect(pane, &CppWebBrowser::documentComplete, pane, [&] { events << QStringLiteral("document"); })};
        pane->Navigate2(url);
        EXPECT_TRUE(waitForPage(QStringLiteral("document.querySelector('[name=txt_CallSignTo]').value==='JA1ABC/1'")));
        EXPECT_TRUE(js(QString::fromUtf8(c.check)).toBool());
        EXPECT_EQ(events, (QStringList{QStringLiteral("parsed"), QStringLiteral("download"), QStringLiteral("document")}));
        for (const auto& w : watching)
            QObject::disconnect(w);
    }
}

} // namespace
