// A select takes the background of its chosen option, in the document that was read and
// nowhere else.
#include "tests/browser/BrowserFixture.h"

#include <QSignalSpy>

// Loads a fixed page of three selects and sets their backgrounds from a read token, to check that
// a token from an earlier document changes nothing.
class ChosenSelect : public BrowserFixture {
protected:
    void load()
    {
        // The spy is made before Navigate2, so a completion signalled during the navigation is
        // still counted.
        QSignalSpy complete(form->sitePane().CppWebBrowser1, &CppWebBrowser::documentComplete);
        const QByteArray page =
            "<!DOCTYPE html><html><head><meta charset=utf-8></head><body>"
            "<select id=marked><option>a</option><option selected "
            "style=\"background:yellow\">b</option>"
            "<option>c</option></select>"
            "<select id=own style=\"background:#ccc\"><option "
            "style=\"background:#3fff3f\">a</option>"
            "<option>b</option></select>"
            "<select id=plain><option>a</option><option selected>b</option></select></body></html>";
        // The page goes in as a base64 data URL, which needs no site and keeps its UTF-8 intact.
        form->sitePane().CppWebBrowser1->Navigate2(
            QStringLiteral("data:text/html;charset=utf-8;base64,")
            + QString::fromLatin1(page.toBase64()));
        // A count above zero means the document was complete before the wait began; wait alone
        // would then run out.
        ASSERT_TRUE(complete.count() > 0 || complete.wait(30000));
    }
    quint64 read()
    {
        // The token names the document that was read; it stays 0 if the answer does not come.
        quint64 token = 0;
        Awaited done;
        form->sitePane().CppWebBrowser1->readBody(
            [&, answered = done.notifier()](const QString&, quint64 t) {
                token = t;
                answered();
            });
        // Waits for the callback's notifier, so the token is set before it is returned.
        done.wait();
        return token;
    }
    QString background(const char* id)
    {
        return js(QStringLiteral("document.getElementById('%1').style.backgroundColor")
                      .arg(QLatin1String(id)))
            .toString();
    }
    // Lets a script sent to the page run.
    void settle() { js(QStringLiteral("1")); }
};

TEST_F(ChosenSelect, FollowsTheChosenOptionInTheDocumentThatWasRead)
{
    load();
    // This token belongs to the first document, which the second load replaces.
    const quint64 stale = read();
    load(); // another document
    form->sitePane().CppWebBrowser1->highlightChosenSelects(stale);
    settle();
    // A stale token leaves the new document alone: the selected yellow option has not coloured its
    // select.
    EXPECT_EQ(background("marked"), QString());

    form->sitePane().CppWebBrowser1->highlightChosenSelects(read());
    ASSERT_TRUE(waitForPage(
        QStringLiteral("document.getElementById('marked').style.backgroundColor=='yellow'")));
    // The select without a selection shows its first option's #3fff3f, which the engine reports as
    // rgb(63, 255, 63).
    EXPECT_EQ(background("own"), QStringLiteral("rgb(63, 255, 63)"));
    EXPECT_EQ(background("plain"), QString());

    // Another choice on the page: the select shows that option's background, or its own.
    js(QStringLiteral(
        "var s=document.getElementById('marked');s.selectedIndex=2;s.dispatchEvent(new "
        "Event('change'));"
        "s=document.getElementById('own');s.selectedIndex=1;s.dispatchEvent(new "
        "Event('change'));"));
    // Option c has no background, so the select has none; the other select falls back to its own
    // #ccc.
    EXPECT_EQ(background("marked"), QString());
    EXPECT_EQ(background("own"), QStringLiteral("rgb(204, 204, 204)"));
}
