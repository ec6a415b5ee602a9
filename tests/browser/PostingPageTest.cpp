// The main road end to end in the real engine against the demo site: a typed report becomes a
// prefilled, highlighted submit page, which the site accepts.

#include "tests/browser/BrowserFixture.h"

#include <QDir>
#include <QPushButton>

using PostingPage = BrowserFixture;

namespace {
// Builds a page script that reads one property of the element whose name attribute matches. For
// example, ("txt_Freq", "value") gives document.querySelector('[name=txt_Freq]').value. The name
// goes into the selector unquoted, so it must be a plain identifier.
QString field(const char* name, const char* property)
{
    return QStringLiteral("document.querySelector('[name=%1]').%2")
        .arg(QLatin1String(name), QLatin1String(property));
}
// Returns the visible text of the chosen option rather than its value, so checks compare against
// labels such as SSB. The function is called at once so that its variable stays local to the
// script.
QString selectedText(const char* name)
{
    return QStringLiteral("(function(){var s=document.querySelector('select[name=%1]');"
                          "return s.options[s.selectedIndex].text;})()")
        .arg(QLatin1String(name));
}
} // namespace

// Only keys drive the panel here. Each Enter is expected to move focus on to the next entry field,
// so the focus check on Button1 shows that the whole chain from call sign to password was walked.
TEST_F(PostingPage, TypedReportPrefillsTheSubmitPageAndIsPosted)
{
    typeAndEnter(form->entryPanel().combo_CALL, QStringLiteral("JA1ABC/1"));
    typeInto(form->entryPanel().combo_Freq, QStringLiteral("7001.5"));
    enter(form->entryPanel().combo_Freq);
    enter(form->entryPanel().combo_OperationMode);
    // One step down in the mode list. The SSB expected on the page depends on the order of the
    // combo's items.
    QTest::keyClick(form->entryPanel().combo_MODE, Qt::Key_Down); // SSB
    enter(form->entryPanel().combo_MODE);
    typeInto(form->entryPanel().combo_QTH, QStringLiteral("東京都 八王子"));
    enter(form->entryPanel().combo_QTH);
    // Markup and quotes must reach the field as text, not change the page.
    form->entryPanel().combo_Comments->setEditText(QStringLiteral("5/9 \"QSB\" <b>&amp;</b>"));
    // The comment text is set directly with setEditText, then confirmed with Enter like the other
    // fields.
    enter(form->entryPanel().combo_Comments);
    typeInto(form->entryPanel().edt_Password, QString::fromLatin1(kPassword));
    enter(form->entryPanel().edt_Password);
    // This is an ASSERT because the posting Enter below only means something if Button1 holds the
    // focus.
    ASSERT_TRUE(focused(form->entryPanel().Button1));
    QTest::keyClick(form->entryPanel().Button1, Qt::Key_Return); // one more Enter posts

    // Polls until the call sign shows up, so the reads below see the filled page and not one still
    // loading.
    ASSERT_TRUE(waitForPage(field("txt_CallSignTo", "value") + QStringLiteral("=='JA1ABC/1'")));
    EXPECT_EQ(js(field("txt_Freq", "value")).toString(), QStringLiteral("7001.5"));
    EXPECT_EQ(js(field("txt_QTH", "value")).toString(), QStringLiteral("東京都 八王子"));
    // The expected value is the panel's own current text rather than a literal, so the check holds
    // whatever the combo kept of the quotes and markup.
    EXPECT_EQ(js(field("txt_Comments", "value")).toString(),
              form->entryPanel().combo_Comments->currentText());
    EXPECT_EQ(js(field("txt_Password", "value")).toString(), QString::fromLatin1(kPassword));
    EXPECT_EQ(js(selectedText("ddl_OperationMode")).toString(), QStringLiteral("移動運用"));
    EXPECT_EQ(js(selectedText("ddl_Mode")).toString(), QStringLiteral("SSB"));
    // Highlights follow the entry fields' colours: the style list was never confirmed.
    EXPECT_EQ(js(field("txt_CallSignTo", "style.background"))
                  .toString()
                  .contains(QStringLiteral("rgb(63, 255, 63)")),
              true);
    // A select's highlight is read from its chosen option's style, so the option, not the select,
    // is checked.
    const QString styleOption =
        QStringLiteral("(function(){var s=document.querySelector('select[name=ddl_OperationMode]');"
                       "return s.options[s.selectedIndex].style.background;})()");
    EXPECT_TRUE(js(styleOption).toString().contains(QStringLiteral("63, 255, 63")));
    EXPECT_TRUE(js(field("txt_Password", "style.background"))
                    .toString()
                    .contains(QStringLiteral("63, 255, 63")));
    // The disabled number-search button is the sign that the pane's rewrite reached the page.
    EXPECT_TRUE(js(QStringLiteral("document.querySelector('input[value=\"番号検索\"]').disabled"))
                    .toBool());
    // The reporter's own QTH field keeps a value of its own.
    EXPECT_FALSE(js(field("txt_QTHFrom", "value")).toString().isEmpty());
    // No b element inside the form means the comment's markup arrived as text, not as elements.
    EXPECT_EQ(js(QStringLiteral("document.querySelectorAll('form b').length")).toInt(), 0);
    // After the prefill, Button6 and Button5 are off, Button1 stays on, and the posting button is
    // no longer bold.
    EXPECT_FALSE(form->entryPanel().Button6->isEnabled());
    EXPECT_FALSE(form->entryPanel().Button5->isEnabled());
    EXPECT_TRUE(form->entryPanel().Button1->isEnabled());
    EXPECT_FALSE(form->entryPanel().postingButtonBold());

    // The operator submits with the site's own button; the report is on the on-air list.
    js(QStringLiteral("document.querySelector('input[type=submit][value=\"書き込み\"]').click()"));
    // The list page's heading together with the call sign shows that the site accepted the post.
    ASSERT_TRUE(
        waitForPage(QStringLiteral("document.body.innerText.indexOf('最新オンエアー情報')>=0 && "
                                   "document.body.innerText.indexOf('JA1ABC/1')>=0")));
    EXPECT_TRUE(js(QStringLiteral("document.body.innerText.indexOf('東京都 八王子')>=0")).toBool());
    // Button6 comes back on only after the new page, so this polls instead of checking once.
    EXPECT_TRUE(waitFor([&] { return form->entryPanel().Button6->isEnabled(); }));
    // Without the switch no dump file is written.
    EXPECT_TRUE(QDir(QCoreApplication::applicationDirPath())
                    .entryList({QStringLiteral("MarlwickDbg_*")})
                    .isEmpty());
}

// "JA1ABC/1" is searched as "JA1ABC*": the part from the slash on is dropped and a wildcard added.
TEST_F(PostingPage, SearchButtonPutsTheBaseCallWithWildcard)
{
    form->entryPanel().combo_CALL->setEditText(QStringLiteral("JA1ABC/1"));
    form->entryPanel().Button2->click();
    ASSERT_TRUE(waitForPage(field("txt_CallSignTo", "value") + QStringLiteral("=='JA1ABC*'")));
    EXPECT_TRUE(js(QStringLiteral("document.querySelector('input[value=\"番号検索\"]').disabled"))
                    .toBool());
    EXPECT_TRUE(form->entryPanel().Button6->isEnabled());
}

TEST_F(PostingPage, NewWindowLinkFollowsThePermission)
{
    form->entryPanel().Button2->click();
    ASSERT_TRUE(waitForPage(QStringLiteral("document.readyState=='complete'")));
    form->sitePane().CppWebBrowser1->Navigate2(site->base() + QStringLiteral("/onair.aspx"));
    ASSERT_TRUE(waitForPage(QStringLiteral("document.querySelector('a[target=_blank]')!=null")));
    // The count taken before the clicks, so that a new window shows up as a rise in it.
    const auto windowsBefore = QApplication::topLevelWidgets().size();

    // The pane asks before it would open the window; once asked, a window would exist.
    int requests = 0;
    // The connection's context object. The connection ends when this goes out of scope, so the
    // lambda's reference to requests never outlives the test.
    const QObject listener;
    QObject::connect(form->sitePane().CppWebBrowser1, &CppWebBrowser::newWindow2, &listener,
                     [&requests](bool&) { ++requests; });
    // With permission off, the request still arrives exactly once, but the window count must not
    // change.
    form->sitePane().setNewWindowPermission(false);
    js(QStringLiteral("document.querySelector('a[target=_blank]').click()"));
    ASSERT_TRUE(waitFor([&] { return requests == 1; }, 10000));
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore);

    form->sitePane().setNewWindowPermission(true);
    js(QStringLiteral("document.querySelector('a[target=_blank]').click()"));
    EXPECT_TRUE(
        waitFor([&] { return QApplication::topLevelWidgets().size() > windowsBefore; }, 10000));
    // Closes the opened view windows so they don't linger into later tests.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != form.get() && w->isVisible() && w->inherits("QWebEngineView"))
            w->close();
}

TEST_F(PostingPage, ClosedPortShowsNoErrorPageAndNoMessage)
{
    // Points the pane at a loopback port expected to be closed, so the load fails.
    form->sitePane().setSiteBase(QStringLiteral("http://127.0.0.1:9"));
    form->entryPanel().Button1->click();
    // Waits for Button5 to come back on before reading what the pane shows.
    ASSERT_TRUE(waitFor([&] { return form->entryPanel().Button5->isEnabled(); }));
    // Only the pane's own line naming the address, no page of the engine's.
    ASSERT_TRUE(waitForPage(QStringLiteral("document.body&&document.body.innerText.length>0")));
    // The body must begin with the pane's message, the full submit.aspx address and a space, and
    // nothing from the engine's own error page.
    EXPECT_TRUE(js(QStringLiteral("document.body.innerText"))
                    .toString()
                    .trimmed()
                    .startsWith(QStringLiteral(
                        "ページを開けませんでした: http://127.0.0.1:9/submit.aspx ")));
    // No advice was raised on the desktop side.
    EXPECT_TRUE(desktop.advice.isEmpty());
}
