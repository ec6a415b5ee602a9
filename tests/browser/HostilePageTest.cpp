// Small hostile pages through the real engine, each rewritten with hostile entry values and
// written back both ways (the targeted write-back and the whole write): no text of the page
// or of a value turns into markup, every other node stays as it was, each field stays in its
// form, and the fields get exactly their values. The password goes only to the site's origin.
#include "site/CppWebBrowser.h"
#include "site/PageRewrite.h"
#include "tests/browser/BrowserFixture.h"
#include "tests/browser/ReportPages.h"
#include "tests/browser/Rewriting.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

namespace {

// Every element (namespace, name, attributes but the ones the rewriting sets) with every text
// and comment, in document order.
const QString kShape = QStringLiteral(R"((function () {
    var out = [];
    (function walk(n) {
        if (n.nodeType === 3) out.push('T' + n.data);
        else if (n.nodeType === 8) out.push('C' + n.data);
        if (n.nodeType !== 1) return;
        var a = [].filter.call(n.attributes, function (x) {
            return !/^(value|style|selected|disabled|form)$/.test(x.name);
        }).map(function (x) { return x.name + '=' + x.value; }).sort();
        out.push('<' + n.namespaceURI.slice(-4) + ':' + n.localName + ' ' + a.join(' '));
        var kids = n.localName === 'template' ? n.content.childNodes : n.childNodes;
        for (var i = 0; i < kids.length; ++i) walk(kids[i]);
        out.push('>');
    })(document.body);
    return JSON.stringify(out);
})())");

// For each field, the index of its form among the document's forms (-1: none).
const QString kForms =
    QStringLiteral("JSON.stringify([].map.call(document.body.querySelectorAll('button,fieldset,"
                   "input,object,output,select,textarea'),"
                   "function(e){return [].indexOf.call(document.forms,e.form);}))");

site::EntrySnapshot hostileEntry()
{
    site::EntrySnapshot e;
    e.call = u"JA1ABC/1";
    e.freq = u"]{}*{background:url(/x)}A[B";
    e.style = u"移動運用";
    e.mode = u"CW";
    e.qth = u"autofocus hidden download onfocus";
    e.comments = u"x\" onfocus=\"window.__hit=1\" autofocus \"&amp; <b>";
    e.password = u"p\"w&1 =x";
    return e;
}

} // namespace

class HostilePage : public BrowserFixture {
protected:
    struct Written {
        bool ok = false;
        QString shapeBefore, shapeAfter, formsBefore, formsAfter;
    };

    // Loads the page, rewrites it with `entry` and writes it back one way.
    Written rewrite(const QString& url, const site::EntrySnapshot& entry, bool whole)
    {
        Written w;
        QSignalSpy complete(form->sitePane().CppWebBrowser1, &CppWebBrowser::documentComplete);
        // The window's own handler must not write first: the test writes.
        QObject::disconnect(form->sitePane().CppWebBrowser1, &CppWebBrowser::documentComplete,
                            form.get(), nullptr);
        form->sitePane().CppWebBrowser1->Navigate2(url);
        if (!(complete.count() > 0 || complete.wait(30000)))
            return w;
        w.shapeBefore = js(kShape).toString();
        w.formsBefore = js(kForms).toString();
        const BodyRead read = readWithTags(*form->sitePane().CppWebBrowser1);
        w.ok = read.ok && rewriteAndWrite(*form->sitePane().CppWebBrowser1, read, entry, whole);
        w.shapeAfter = js(kShape).toString();
        w.formsAfter = js(kForms).toString();
        return w;
    }
};

TEST_F(HostilePage, NoTextBecomesMarkupAndFieldsKeepTheirForms)
{
    const QString fields = QStringLiteral(
        "<input name=txt_CallSignTo><input name=txt_Freq><input name=txt_QTHFrom value=大阪>"
        "<input name=txt_QTH><input name=txt_Comments><input type=password value=\"\" "
        "name=txt_Password>"
        "<select name=m><option>SSB</option><option>CW</option></select>");
    // The fields' values as the engine must hold them (the password field's value, quoted).
    const QString filled = QStringLiteral(
        "(function(){var v=function(n){var e=document.querySelector('[name='+n+']');return "
        "e?e.value:null;};"
        "return v('txt_CallSignTo')==='JA1ABC/1'&&v('txt_Freq')===']{}*{background:url(/x)}A[B'"
        "&&v('txt_QTH')==='autofocus hidden download onfocus'&&v('txt_QTHFrom')==='大阪'"
        "&&v('txt_Comments')==='x\" onfocus=\"window.__hit=1\" autofocus \"&amp; <b>'"
        "&&v('txt_Password')==='p\"w&1 =x'&&document.querySelector('[name=m]').value==='CW';})()");
    struct Case {
        const char* name;
        QString body;
        QString check; // true when the rewritten page is right; empty: the fields as above
    } cases[] = {
        // Foreign raw text: text in SVG and MathML style or script is text, never markup.
        {"svg style holding escaped markup",
         QStringLiteral("<svg><style>&lt;img src=x onerror=window.__hit=1&gt;</style></svg>")
             + fields,
         {}},
        {"math script holding escaped markup",
         QStringLiteral("<math><script>&lt;img src=x onerror=window.__hit=1&gt;</script></math>")
             + fields,
         {}},
        // Search texts that are no markup.
        {"field names in a link's address and title",
         QStringLiteral(
             "<a id=l href=\"/help.aspx?name=txt_Comments\" title=\"see name=txt_QTH\">help</a>")
             + fields,
         {}},
        {"field name and option text in a style element",
         QStringLiteral("<style>.x[name=txt_Freq]{color:red} a>CW<b{}</style>") + fields,
         {}},
        {"field markup in a comment",
         QStringLiteral("<!-- <input name=txt_Freq> <td>CW</td> -->") + fields,
         {}},
        {"a table cell with the mode's text is marked",
         fields + QStringLiteral("<table><tr><td id=c>CW</td></tr></table>"),
         QStringLiteral("document.getElementById('c').hasAttribute('selected')")},
        // Fields in a form that the parse would not give them again.
        {"form inside a table, with a character outside the code page",
         QStringLiteral("<p>€ 😀</p><table><form id=f><tr><td>") + fields
             + QStringLiteral("</td></tr></table>"),
         {}},
        {"misnested forms",
         QStringLiteral("<form id=outer><input name=a><div></form><form id=inner>") + fields
             + QStringLiteral("</form></div>"),
         {}},
        // The ones that held before.
        {"quotes, handlers and references in the page",
         QStringLiteral("<p title='a \"b\" &amp;amp;' onclick=\"go('x')\">&lt;b&gt; &amp;amp;</p>")
             + fields,
         {}},
        {"duplicated names", fields + QStringLiteral("<input id=d name=txt_Freq>"),
         QStringLiteral("document.getElementById('d').value===']{}*{background:url(/x)}A[B'")},
        {"unquoted and upper-case markup",
         QStringLiteral(
             "<INPUT NAME=txt_CallSignTo ID=u><SELECT NAME=m2><OPTION>CW</OPTION></SELECT>")
             + fields,
         QStringLiteral("document.getElementById('u').value==='JA1ABC/"
                        "1'&&document.querySelector('[name=m2]').value==='CW'")},
        {"a leading line break in a pre", QStringLiteral("<pre>\n\nx</pre>") + fields, {}},
    };
    for (const auto& c : cases) {
        for (const bool whole : {false, true}) {
            const QString name =
                QString::fromLatin1(c.name) + (whole ? QStringLiteral(", whole write") : QString());
            const Written w = rewrite(reportPageUrl(c.body), hostileEntry(), whole);
            ASSERT_TRUE(w.ok) << name.toStdString();
            EXPECT_TRUE(
                js(QStringLiteral("!!(%1)").arg(c.check.isEmpty() ? filled : c.check)).toBool())
                << name.toStdString();
            EXPECT_EQ(w.shapeAfter, w.shapeBefore) << name.toStdString();
            EXPECT_EQ(w.formsAfter, w.formsBefore) << name.toStdString();
            EXPECT_FALSE(js(QStringLiteral("!!window.__hit")).toBool()) << name.toStdString();
        }
    }
}

TEST_F(HostilePage, PasswordGoesToTheConfiguredSiteOnly)
{
    form->entryPanel().edt_Password->setText(QStringLiteral("pw12"));
    form->entryPanel().combo_CALL->setEditText(QStringLiteral("JA1ABC"));
    const QString passwordField = QStringLiteral("document.querySelector('[name=txt_Password]')");

    // The site's own submit page gets it.
    form->entryPanel().Button1->click();
    ASSERT_TRUE(waitForPage(passwordField + QStringLiteral(".value==='pw12'")));

    // The same page under another origin (another host name for the same server), and a page
    // of no site at all, get every field but the password.
    const QString otherHost =
        site->base().replace(QStringLiteral("127.0.0.1"), QStringLiteral("localhost"));
    for (const QString& url :
         {otherHost + QStringLiteral("/submit.aspx"),
          reportPageUrl(QStringLiteral("<input name=txt_CallSignTo>"
                                       "<input type=password value=\"\" name=txt_Password>"))}) {
        js(QStringLiteral("window.__previous=1"));
        form->sitePane().CppWebBrowser1->Navigate2(url);
        ASSERT_TRUE(waitForPage(
            QStringLiteral("!window.__previous&&"
                           "document.querySelector('[name=txt_CallSignTo]').value==='JA1ABC'")))
            << url.left(60).toStdString();
        EXPECT_EQ(js(passwordField + QStringLiteral(".value")).toString(), QString())
            << url.left(60).toStdString();
    }
}
