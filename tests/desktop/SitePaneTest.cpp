// The browser pane on a desktop with a window manager: what the operator sees on the screen
// (the painted colour of the page's lists, where a window that the site opens lands).
#include "tests/browser/BrowserFixture.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace {

QRect jsonRect(const QVariant& v)
{
    const QJsonObject o = QJsonDocument::fromJson(v.toString().toUtf8()).object();
    const auto at = [&](const char* key) { return qRound(o[QLatin1String(key)].toDouble()); };
    return QRect(at("x"), at("y"), at("w"), at("h"));
}

// The share of the pixels inside `area` (inset by a few pixels, clear of the border) that
// are exactly `colour`, on the screen as the X server shows it.
double shareOnScreen(QScreen* screen, const QRect& area, QRgb colour)
{
    const QRect inner = area.adjusted(3, 3, -3, -3);
    const QImage shot = screen->grabWindow(0, inner.x(), inner.y(), inner.width(), inner.height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
    if (shot.isNull() || shot.width() * shot.height() == 0)
        return 0;
    qint64 hits = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            hits += (shot.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return double(hits) / (shot.width() * shot.height());
}

} // namespace

class SitePane : public BrowserFixture {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        BrowserFixture::SetUp();
    }

    // Sizes the main window (no smaller than it allows) and puts its frame in one corner of
    // the screen's free area, `inset` pixels from both edges, as the operator would drag it.
    QRect placeMainWindow(QSize size, Qt::Corner corner, int inset)
    {
        const QRect area = form->screen()->availableGeometry();
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return form->frameGeometry().height() > form->height();
        })) << "the window manager framed the window";
        form->resize(size.expandedTo(form->minimumSize()));
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return form->size() == size.expandedTo(form->minimumSize()); }));
        const QSize outer = form->frameGeometry().size();
        const QPoint at = corner == Qt::TopLeftCorner
                              ? area.topLeft() + QPoint(inset, inset)
                              : area.bottomRight() - QPoint(inset, inset)
                                    - QPoint(outer.width() - 1, outer.height() - 1);
        form->move(at);
        EXPECT_TRUE(QTest::qWaitFor([&] { return form->frameGeometry().topLeft() == at; }))
            << "frame at " << form->frameGeometry().x() << "," << form->frameGeometry().y();
        return form->frameGeometry();
    }

    QWebEngineView* popup() const
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != form.get() && w->isVisible() && w->inherits("QWebEngineView"))
                return static_cast<QWebEngineView*>(w);
        return nullptr;
    }
};

TEST_F(SitePane, ChosenListsShowTheirFieldColourOnScreen)
{
    form->entryPanel().combo_OperationMode->setCurrentIndex(5); // left unconfirmed: yellow
    focus(form->entryPanel().combo_MODE);
    form->entryPanel().combo_MODE->setCurrentIndex(1); // SSB, confirmed: the page's green
    enter(form->entryPanel().combo_MODE);
    ASSERT_FALSE(green(form->entryPanel().combo_OperationMode));
    ASSERT_TRUE(green(form->entryPanel().combo_MODE));
    form->entryPanel().Button1->click();
    ASSERT_TRUE(waitForPage(
        QStringLiteral("document.querySelector('select[name=ddl_Mode]').selectedIndex==1")));

    struct Case {
        const char* select;
        QRgb colour;
    };
    const Case cases[] = {{"ddl_OperationMode", qRgb(255, 255, 0)},
                          {"ddl_Mode", qRgb(0x3f, 0xff, 0x3f)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.select);
        // Where the list is now on the screen (the page may still be laid out or scrolled).
        const auto onScreen = [&] {
            const QRect box = jsonRect(
                js(QStringLiteral(
                       "(function(){var s=document.querySelector('select[name=%1]');"
                       "s.scrollIntoView({block:'nearest'});var r=s.getBoundingClientRect();"
                       "return JSON.stringify({x:r.left,y:r.top,w:r.width,h:r.height});})()")
                       .arg(QLatin1String(c.select))));
            return QRect(form->sitePane().CppWebBrowser1->view()->mapToGlobal(box.topLeft()),
                         box.size());
        };
        ASSERT_GT(onScreen().width(), 10);
        double share = 0;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return (share = shareOnScreen(form->screen(), onScreen(), c.colour)) > 0.5; },
            5000))
            << "share on screen " << share;
    }

    // Choosing another option on the page drops the cue: it no longer shows the report.
    EXPECT_EQ(js(QStringLiteral("(function(){var s=document.querySelector('select[name=ddl_Mode]');"
                                "s.selectedIndex=3;s.dispatchEvent(new Event('change'));"
                                "return s.style.backgroundColor;})()"))
                  .toString(),
              QString());
}

TEST_F(SitePane, NewWindowOpensOnTheScreenNearTheMainWindowAndClosesFromItsPage)
{
    const QRect area = form->screen()->availableGeometry();
    struct Case {
        const char* name;
        QSize mainSize;
        Qt::Corner corner;
        QSize asked;
    };
    const Case cases[] = {
        {"room beside the main window", QSize(900, 700), Qt::TopLeftCorner, QSize(500, 400)},
        {"main window in the far corner, large window asked", QSize(700, 500),
         Qt::BottomRightCorner, QSize(1000, 900)},
    };
    form->entryPanel().Button2->click();
    ASSERT_TRUE(waitForPage(QStringLiteral("document.readyState=='complete'")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect mainFrame = placeMainWindow(c.mainSize, c.corner, 100);
        js(QStringLiteral("window.open('help.aspx','help','width=%1,height=%2')")
               .arg(c.asked.width())
               .arg(c.asked.height()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return popup() != nullptr; }, 10000));
        QPointer<QWebEngineView> window = popup();
        // Framed by the window manager and settled.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return window->frameGeometry().height() > window->height(); }));
        // The page's size request is handled after the first frame: the place is waited for
        // (on a busy display the window manager takes its time), never assumed after a pause.
        const bool roomy = c.asked.width() < area.width() / 2;
        const auto placed = [&] {
            const QRect frame = window->frameGeometry();
            return area.contains(frame) && frame.intersects(mainFrame)
                   && (!roomy
                       || (window->size() == c.asked && mainFrame.contains(frame.topLeft())));
        };
        EXPECT_TRUE(QTest::qWaitFor(placed, 10000))
            << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
            << window->frameGeometry().width() << "x" << window->frameGeometry().height();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return window->windowTitle().contains(QStringLiteral("ヘルプ")); }));

        // The page's own close link closes the window.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                bool ready = false, done = false;
                window->page()->runJavaScript(
                    QStringLiteral("!!document.querySelector('a[href^=javascript]')"),
                    [&](const QVariant& v) {
                        ready = v.toBool();
                        done = true;
                    });
                return QTest::qWaitFor([&] { return done; }, 2000) && ready;
            },
            10000));
        window->page()->runJavaScript(
            QStringLiteral("document.querySelector('a[href^=javascript]').click()"));
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return window.isNull() || !window->isVisible(); }, 10000));
        if (window)
            window->close();
    }
}
