// The legacy serializer in the real engine: the body is written in the form the page
// rewriting searches, and writing that text back gives the same document.
#include "tests/browser/BrowserFixture.h"

#include <QSignalSpy>

namespace {

// Pairs the serialized body with the token the pane gave for that read. writeBody takes the token
// back and refuses to write if it no longer matches the page.
struct Read {
    QString html;
    quint64 token = 0;
};

} // namespace

class Serializer : public BrowserFixture {
protected:
    // Wraps the body in a UTF-8 document and opens it as a base64 data address. The spy is made
    // before navigating so a fast documentComplete is still counted; count()>0 covers a signal
    // that came before wait().
    void load(const QString& body)
    {
        QSignalSpy complete(form->sitePane().CppWebBrowser1, &CppWebBrowser::documentComplete);
        const QByteArray page = "<!DOCTYPE html><html><head><meta charset=utf-8></head><body>"
                                + body.toUtf8() + "</body></html>";
        form->sitePane().CppWebBrowser1->Navigate2(
            QStringLiteral("data:text/html;charset=utf-8;base64,")
            + QString::fromLatin1(page.toBase64()));
        ASSERT_TRUE(complete.count() > 0 || complete.wait(30000));
    }
    // Blocks until the callback answers. If the wait fails, html stays null and token stays 0.
    Read read()
    {
        Read r;
        Awaited done;
        form->sitePane().CppWebBrowser1->readBody(
            [&, answered = done.notifier()](const QString& html, quint64 token) {
                r = {html, token};
                answered();
            });
        done.wait();
        return r;
    }
};

// Each case loads markup and compares the serialization. For example, name id type maxlength comes
// out as id maxlength type name: the other attributes come first, then type, value and name in
// that order. Plain values go unquoted, values with blanks or quotes are quoted and escaped, empty
// values are quoted and boolean attributes are bare.
TEST_F(Serializer, WritesTheLegacyForm)
{
    struct Case {
        const char* name;
        QString markup;
        QString legacy;
    } cases[] = {
        {"input attributes last in type value name order",
         QStringLiteral("<input name=\"txt_Freq\" id=\"f\" type=\"text\" maxlength=\"10\">"),
         QStringLiteral("<input id=f maxlength=10 type=text name=txt_Freq>")},
        {"empty value quoted",
         QStringLiteral(
             "<input type=\"password\" value=\"\" name=\"txt_Password\" class=\"call\">"),
         QStringLiteral("<input class=call type=password value=\"\" name=txt_Password>")},
        {"values with blanks and quotes quoted and escaped",
         QStringLiteral("<div title='a \"b\" &amp; c' data-x=\"a=b\">x</div>"),
         QStringLiteral("<div title=\"a &quot;b&quot; &amp; c\" data-x=\"a=b\">x</div>")},
        {"boolean attributes bare",
         QStringLiteral(
             "<select name=\"s\"><option selected=\"selected\" value=\"1\">CW</option></select>"),
         QStringLiteral("<select name=s><option selected value=1>CW</option></select>")},
        {"submit button",
         QStringLiteral("<input type=\"submit\" name=\"b\" value=\"番号検索\" disabled>"),
         QStringLiteral("<input disabled type=submit value=番号検索 name=b>")},
        {"void elements, text escaping, comments and scripts",
         QStringLiteral(
             "<p>a &lt;b&gt; &amp; c<br>&nbsp;</p><!-- note --><script>if (a < b) x();</script>"),
         QStringLiteral(
             "<p>a &lt;b&gt; &amp; c<br>&nbsp;</p><!-- note --><script>if (a < b) x();</script>")},
        {"inline handler",
         QStringLiteral("<a href=\"#\" onclick=\"go('x'); return false;\">リンク</a>"),
         QStringLiteral("<a href=# onclick=\"go('x'); return false;\">リンク</a>")},
    };
    // EXPECT rather than ASSERT, so one failing case doesn't hide the rest; its name goes into the
    // message.
    for (const auto& c : cases) {
        load(c.markup);
        EXPECT_EQ(read().html, c.legacy) << c.name;
    }
}

TEST_F(Serializer, LiveFieldValueIsWrittenAndWritingBackKeepsTheDocument)
{
    load(QStringLiteral(
        "<form><input name=\"q\" type=\"text\"><table><tr><td class=\"x y\">CW</td></tr>"
        "</table><select name=\"m\"><option>SSB</option><option selected>CW</option>"
        "</select><textarea name=t>a&amp;b</textarea></form><p>日本語 &amp; ©</p>"));
    // Setting the property by script changes only the live value, not the attribute, yet the
    // serializer must still write it.
    js(QStringLiteral("document.querySelector('[name=q]').value='東京 \"1\"'"));
    // The document's shape: elements with their attributes sorted, and the text.
    const QString shape = QStringLiteral(
        "(function walk(n){if(n.nodeType==3)return n.data;if(n.nodeType!=1)return '';"
        "var a=[].map.call(n.attributes,function(x){return x.name+'='+x.value;}).sort().join(',');"
        "return '<'+n.localName+' "
        "'+a+'>'+[].map.call(n.childNodes,walk).join('')+'</>';})(document.body)");
    // The shape is taken recursively. Text nodes give their data, elements give their tag with
    // sorted name=value attributes, and comments are dropped, so attribute order doesn't matter.
    const QString before = js(shape).toString();
    const Read r = read();
    // The live value sits between type and name, with its quotes escaped as &quot;.
    EXPECT_TRUE(r.html.contains(QStringLiteral("type=text value=\"東京 &quot;1&quot;\" name=q")));

    bool written = false;
    Awaited done;
    form->sitePane().CppWebBrowser1->writeBody(r.html, r.token,
                                               [&, answered = done.notifier()](bool ok) {
                                                   written = ok;
                                                   answered();
                                               });
    ASSERT_TRUE(done.wait());
    EXPECT_TRUE(written);
    EXPECT_EQ(js(QStringLiteral("document.querySelector('[name=q]').value")).toString(),
              QStringLiteral("東京 \"1\""));
    // The live value is now the attribute too; everything else is as before.
    QString after = js(shape).toString();
    // The input's sorted attributes become name=q,type=text,value=東京 "1", so removing that one
    // trailing entry must give exactly the shape from before.
    after.replace(QStringLiteral(",value=東京 \"1\""), QString());
    EXPECT_EQ(after, before);
}

// A token from the first page is used after the second page has loaded. The write must report
// false and leave the second page as it was.
TEST_F(Serializer, WriteBackNeverLandsOnAnotherPage)
{
    load(QStringLiteral("<p id=first>first</p>"));
    const Read r = read();
    load(QStringLiteral("<p id=second>second</p>"));
    // Starts as true, so a false can only come from the callback.
    bool written = true;
    Awaited done;
    form->sitePane().CppWebBrowser1->writeBody(QStringLiteral("<p>overwritten</p>"), r.token,
                                               [&, answered = done.notifier()](bool ok) {
                                                   written = ok;
                                                   answered();
                                               });
    ASSERT_TRUE(done.wait());
    EXPECT_FALSE(written);
    EXPECT_EQ(js(QStringLiteral("document.body.innerText")).toString().trimmed(),
              QStringLiteral("second"));
}
