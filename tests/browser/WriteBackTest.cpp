// Writing back only the elements that the rewriting changed leaves the live page exactly as
// writing the whole rewritten text does: the same elements, attributes, texts and field
// values, with the page's inline handlers working. Each page is loaded twice, rewritten once
// each way, and the two pages are compared.
#include "site/CppWebBrowser.h"
#include "site/PageRewrite.h"
#include "tests/browser/Awaited.h"
#include "tests/browser/DemoSite.h"
#include "tests/browser/Rewriting.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using entry::FieldColour;

// The body as a text that holds every element with its attributes (sorted), every text and
// comment, and each field's live state.
const QString kSnapshot = QStringLiteral(R"((function walk(n) {
    if (n.nodeType === 3) return 'T' + JSON.stringify(n.data);
    if (n.nodeType === 8) return 'C' + JSON.stringify(n.data);
    if (n.nodeType !== 1) return '';
    var a = [].map.call(n.attributes, function (x) { return x.name + '=' + JSON.stringify(x.value); });
    var live = '';
    if (n.localName === 'input') live = ' |value=' + JSON.stringify(n.value) + ' checked=' + n.checked;
    if (n.localName === 'option') live = ' |selected=' + n.selected;
    if (n.localName === 'select') live = ' |index=' + n.selectedIndex;
    if (n.localName === 'textarea') live = ' |value=' + JSON.stringify(n.value);
    var kids = n.localName === 'template' ? n.content.childNodes : n.childNodes;
    return '<' + n.localName + ' ' + a.sort().join(' ') + live + '>' +
        [].map.call(kids, walk).join('') + '</' + n.localName + '>';
})(document.body))");

// Builds the entry most cases rewrite with: a portable call sign, a style and QTH in Japanese, and
// call, frequency, mode and password coloured FieldColour::Confirmed.
site::EntrySnapshot reportEntry()
{
    site::EntrySnapshot e;
    e.call = u"JA1ABC/1";
    e.freq = u"7001.5";
    e.style = u"移動運用";
    e.mode = u"CW";
    e.qth = u"東京都 八王子";
    // The comment holds a double quote, a tag and an entity, so both write paths must carry
    // characters that are markup in HTML as plain text and agree on how they are escaped.
    e.comments = u"5/9 \"QSB\" <b>&amp;</b>";
    e.password = u"pa55word";
    e.callColour = e.freqColour = e.modeColour = e.passwordColour = FieldColour::Confirmed;
    return e;
}

// Wraps `body` in a whole UTF-8 document whose head defines mark(), which the inline onchange
// handlers of some cases call.
QString dataUrl(const QString& body)
{
    const QByteArray page = "<!DOCTYPE html><html><head><meta charset=utf-8><script>"
                            "function mark(el){el.className+=' changed';}</script></head><body>"
                            + body.toUtf8() + "</body></html>";
    // Base64 keeps '#', '%' and non-ASCII bytes of the page out of the URL's own syntax; the
    // encoded text is ASCII, so fromLatin1 loses nothing.
    return QStringLiteral("data:text/html;charset=utf-8;base64,")
           + QString::fromLatin1(page.toBase64());
}

} // namespace

class WriteBack : public ::testing::Test {
protected:
    // One demo site serves every test of the suite; its password is the one reportEntry fills in.
    static void SetUpTestSuite() { site = new DemoSite(QStringLiteral("pa55word")); }
    static void TearDownTestSuite()
    {
        delete site;
        site = nullptr;
    }
    void SetUp() override
    {
        // An empty base means the site never started; the assertion in SetUp skips the test body.
        ASSERT_FALSE(site->base().isEmpty()) << "the demo site did not start";
        // Each test gets a new browser, so no page or script state carries over from the test
        // before.
        browser = std::make_unique<CppWebBrowser>();
        browser->resize(900, 700);
        browser->show();
    }

    // Runs `script` in the page shown now and returns the value of its last expression.
    QVariant js(const QString& script) { return pageAnswer(browser->view()->page(), script); }

    // A default Outcome, with an empty page and kept false, is what rewrite returns on any
    // failure, so the caller's check of an empty page catches it.
    struct Outcome {
        QString page;      // the snapshot after the write
        bool kept = false; // the marked element is still the same object
    };

    // Loads `url`, runs `prepare` in the page, reads, rewrites with `entry` and writes back,
    // whole or through the edits.
    Outcome rewrite(const QString& url, const QString& prepare, const site::EntrySnapshot& entry,
                    bool whole)
    {
        // The spy is made before Navigate2 so a documentComplete emitted during the call is still
        // counted; only if none has come does it wait, up to 30 seconds.
        QSignalSpy complete(browser.get(), &CppWebBrowser::documentComplete);
        browser->Navigate2(url);
        if (!(complete.count() > 0 || complete.wait(30000)))
            return {};
        // The prepare script changes live state first; then the first input, td or p gets a script
        // property that only that element object holds, so a write that rebuilds the element loses
        // the mark.
        js(prepare + QStringLiteral(";document.body.querySelector('input,td,p').__kept=1;"));
        const BodyRead read = readWithTags(*browser);
        // A failed read or a failed write gives the empty Outcome.
        if (!read.ok || !rewriteAndWrite(*browser, read, entry, whole))
            return {};
        // querySelector takes the first match in document order again; if the element was rebuilt,
        // the new one lacks __kept and kept comes out false.
        return {
            js(kSnapshot).toString(),
            js(QStringLiteral("document.body.querySelector('input,td,p').__kept===1")).toBool()};
    }

    static DemoSite* site;
    std::unique_ptr<CppWebBrowser> browser;
};

DemoSite* WriteBack::site = nullptr;

TEST_F(WriteBack, EditsLeaveThePageAsTheWholeWrite)
{
    site::EntrySnapshot searchEntry;
    searchEntry.call = u"JA1ABC/1";
    site::EntrySnapshot plain; // only the select marks and the number search button
    plain.style = u"選択なし";
    plain.mode = u"選択してください";
    struct Case {
        const char* name;
        QString url;
        QString prepare;
        site::EntrySnapshot entry;
        bool targeted; // false: only the whole write reproduces this page
    } cases[] = {
        {"submit page with live changes to fields the rewriting does not fill",
         site->base() + QStringLiteral("/submit.aspx"),
         QStringLiteral("document.getElementById('txt_QTHFrom').value='大阪府 \"北\"';"
                        "document.getElementById('ddl_OperationMode').selectedIndex=3;"),
         reportEntry(), true},
        {"submit page, empty entry", site->base() + QStringLiteral("/submit.aspx"), QString(),
         plain, true},
        {"database search page", site->base() + QStringLiteral("/search.aspx"), QString(),
         searchEntry, true},
        {"fields of every kind with live state",
         dataUrl(QStringLiteral(
             "<h2>レポートの書き込み</h2><form><input name=txt_CallSignTo type=text>"
             "<input type=checkbox name=c1 checked><input type=checkbox name=c2 value=x>"
             "<input type=radio name=r value=1 checked><input type=radio name=r value=2>"
             "<textarea name=t>a &amp; b</textarea><input name=n type=text>"
             "<select name=m multiple><option selected>SSB</option><option>CW</option></select>"
             "<select name=s onchange=\"mark(this)\"><option>FM</option><option "
             "selected=selected>CW</option></select>"
             "<input disabled=disabled type=submit value=番号検索><p "
             "title=\"a&nbsp;b\">x&nbsp;y</p>"
             "<table><tr><td class=mode>CW</td></tr></table></form>")),
         QStringLiteral("document.querySelector('[name=c1]').checked=false;"
                        "document.querySelector('[name=c2]').checked=true;"
                        "document.querySelector('[name=r][value=\"2\"]').checked=true;"
                        "document.querySelector('[name=t]').value='typed';"
                        "document.querySelector('[name=n]').value='live';"
                        "document.querySelector('[name=m]').options[1].selected=true;"),
         reportEntry(), true},
        {"a field name in a paragraph's text",
         dataUrl(QStringLiteral(
             "<h2>レポートの書き込み</h2><p>see name=txt_Freq here</p><input name=txt_Freq>")),
         QString(), reportEntry(), true},
        {"a leading line break in a pre",
         dataUrl(QStringLiteral(
             "<h2>レポートの書き込み</h2><pre>\n\nx</pre><input name=txt_CallSignTo>")),
         QString(), reportEntry(), true},
        {"a field with a sloppy quote, characters outside the code page",
         dataUrl(QStringLiteral("<h2>レポートの書き込み</h2><p title=\"½\">— naïve © 😀</p>"
                                "<form><input name=txt_Freq style=\"width:9em;\"\">"
                                "<input type=hidden name=h value=\"Müller € ©\"></form>")),
         QString(), reportEntry(), true},
        {"fields on SVG and MathML elements",
         dataUrl(QStringLiteral("<h2>レポートの書き込み</h2><p>x</p><svg><a name=txt_CallSignTo "
                                "xlink:href=#x><text>CW</text></a></svg><math><mi "
                                "name=txt_QTH>x</mi></math>")),
         QString(), reportEntry(), true},
        {"an element a script made that the parser makes otherwise",
         dataUrl(QStringLiteral("<h2>レポートの書き込み</h2><p>— ©</p><form id=f>"
                                "<input name=txt_Comments></form>")),
         QStringLiteral("var i=document.createElement('image');i.setAttribute('name','txt_Freq');"
                        "document.getElementById('f').appendChild(i);"),
         reportEntry(), false},
    };
    // Each case loads its page twice, whole write first, then through the edits; each call
    // navigates afresh, so the first write's result cannot leak into the second.
    for (const auto& c : cases) {
        const Outcome whole = rewrite(c.url, c.prepare, c.entry, true);
        const Outcome edited = rewrite(c.url, c.prepare, c.entry, false);
        // An empty snapshot means the load, read or whole write failed, and the loop stops there
        // rather than comparing against nothing.
        ASSERT_FALSE(whole.page.isEmpty()) << c.name;
        EXPECT_EQ(edited.page, whole.page) << c.name;
        // A whole write always rebuilds the marked element. The edits keep it exactly when the
        // case is targeted; for the case that is not, the edit path must have rebuilt it as a
        // whole write does.
        EXPECT_FALSE(whole.kept) << c.name;
        EXPECT_EQ(edited.kept, c.targeted) << c.name;
    }
}

TEST_F(WriteBack, InlineHandlersWorkAfterTheEdits)
{
    const Outcome o =
        rewrite(site->base() + QStringLiteral("/submit.aspx"), QString(), reportEntry(), false);
    // The marked element survived, so the edit path was taken and the handlers tried next sit on
    // the page's own elements.
    ASSERT_TRUE(o.kept);
    EXPECT_EQ(js(QStringLiteral("document.getElementById('txt_CallSignTo').value")).toString(),
              QStringLiteral("JA1ABC/1"));
    // The site's own handlers in attributes: the select marks itself changed, and the submit
    // button's check passes with the call sign filled.
    EXPECT_TRUE(
        js(QStringLiteral("var s=document.getElementById('ddl_Mode');"
                          "s.dispatchEvent(new Event('change'));s.className.indexOf('changed')>=0"))
            .toBool());
    // Calling onclick directly yields the handler's return value; true means its check passed with
    // the call sign filled in.
    EXPECT_TRUE(js(QStringLiteral("document.getElementById('btn_Submit').onclick()")).toBool());
    // After the edits the button labelled 番号検索 must be disabled.
    EXPECT_TRUE(js(QStringLiteral("document.querySelector('input[value=\"番号検索\"]').disabled"))
                    .toBool());
}

TEST_F(WriteBack, EditsNeverLandOnAnotherDocument)
{
    // One spy serves both loads, so its count must reach 1 and then 2.
    QSignalSpy complete(browser.get(), &CppWebBrowser::documentComplete);
    browser->Navigate2(site->base() + QStringLiteral("/submit.aspx"));
    ASSERT_TRUE(complete.count() == 1 || complete.wait(30000));
    const BodyRead read = readWithTags(*browser);
    ASSERT_TRUE(read.ok);
    // rewritePage works on the ANSI form of the text, with the tags read from the page given for
    // that text through ansiPageTags.
    const std::string page = ansiOf(read.html);
    site::RewriteResult result = site::rewritePage(
        page, site::ansiPageTags(read.tags, wideOf(read.html), page), reportEntry());
    // With at least one edit, a refused write below cannot come from having nothing to write.
    ASSERT_FALSE(result.edits.empty());

    // The same page again: a new document, though its text is the same.
    browser->Navigate2(site->base() + QStringLiteral("/submit.aspx"));
    ASSERT_TRUE(complete.count() == 2 || complete.wait(30000));
    // Starts true so that only an answer of false from writeRewritten satisfies the check further
    // down.
    bool written = true;
    Awaited done;
    // The token comes from the read of the first document, while the page now shows the second
    // one; the write must be refused.
    browser->writeRewritten(read.html, page, std::move(result), read.token,
                            [&, answered = done.notifier()](bool ok) {
                                written = ok;
                                answered();
                            });
    // The callback has run before `written` is checked.
    ASSERT_TRUE(done.wait());
    EXPECT_FALSE(written);
    // The call-sign field of the new document stays empty: none of the edits meant for the first
    // document reached it.
    EXPECT_EQ(js(QStringLiteral("document.getElementById('txt_CallSignTo').value")).toString(),
              QString());
}
