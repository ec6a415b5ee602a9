// The browser pane on its own, in a plain window against the demo site: a loaded page of the
// site is filled from whatever entry source it is given, and the pane says when stop and back
// are available.
#include "site/CppWebBrowser.h"
#include "site/SitePane.h"
#include "tests/browser/Awaited.h"
#include "tests/browser/DemoSite.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <utility>
#include <vector>

// Lets gtest print a QString in failure messages, as quoted UTF-8.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

constexpr const char* kPassword = "pa55word";

class SitePaneAlone : public ::testing::Test {
protected:
    // One demo site with the test password, shared by every test in the suite.
    static void SetUpTestSuite() { site = new DemoSite(QString::fromLatin1(kPassword)); }
    static void TearDownTestSuite()
    {
        delete site;
        site = nullptr;
    }
    void SetUp() override
    {
        // An empty base means the site failed to start, and no test here can run without it.
        ASSERT_FALSE(site->base().isEmpty()) << "the demo site did not start";
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(pane);
        window.resize(817, 674);
        window.show();
        window.activateWindow();
        // Waits until the window is active before the pane is given the site base.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        pane->setSiteBase(site->base());
    }

    // Null until the pane has a view. waitForPage checks this before running any script.
    QWebEnginePage* page() const
    {
        return pane->CppWebBrowser1->view() ? pane->CppWebBrowser1->view()->page() : nullptr;
    }
    QVariant js(const QString& script) { return pageAnswer(page(), script); }
    // Wraps the condition in !!() so any truthy result becomes a bool. Polls for up to 30 seconds.
    bool waitForPage(const QString& condition)
    {
        return QTest::qWaitFor(
            [&] { return page() && js(QStringLiteral("!!(%1)").arg(condition)).toBool(); }, 30000);
    }
    static QString field(const char* name, const char* property = "value")
    {
        return QStringLiteral("document.querySelector('[name=%1]').%2")
            .arg(QLatin1String(name), QLatin1String(property));
    }
    static QString chosenOption(const char* name)
    {
        return QStringLiteral("(function(){var s=document.querySelector('select[name=%1]');"
                              "return s.options[s.selectedIndex].text;})()")
            .arg(QLatin1String(name));
    }
    static QString numberSearchDisabled()
    {
        return QStringLiteral("document.querySelector('input[value=\"番号検索\"]').disabled");
    }

    static DemoSite* site;
    QWidget window;
    // The pane is owned by window through its parent and is deleted with it. window is declared
    // first, so it already exists when the pane is built on it.
    site::SitePane* pane = new site::SitePane(&window);
};

DemoSite* SitePaneAlone::site = nullptr;

// Some fields confirmed, some not, and a password: what the entry panel would give.
site::EntrySnapshot fixedEntry()
{
    using entry::FieldColour;
    // The frequency has blanks around it but must reach the page as "7001.5". Confirmed fields are
    // expected green (rgb(63, 255, 63)) and Attention fields yellow.
    site::EntrySnapshot e;
    e.call = u"JA1ABC/1";
    e.callColour = FieldColour::Confirmed;
    e.freq = u" 7001.5 ";
    e.freqColour = FieldColour::Attention;
    e.style = u"移動運用";
    e.styleColour = FieldColour::Confirmed;
    e.mode = u"CW";
    e.modeColour = FieldColour::Confirmed;
    e.qth = u"東京都 八王子";
    e.qthColour = FieldColour::Confirmed;
    e.comments = u"FB";
    e.commentsColour = FieldColour::Attention;
    e.password = u"pa55word";
    e.passwordColour = FieldColour::Confirmed;
    return e;
}

} // namespace

TEST_F(SitePaneAlone, TheSitesFormIsFilledFromTheEntrySource)
{
    // Counts the calls to the entry source. Each page opened must ask exactly once.
    int asked = 0;
    pane->setEntrySource([&asked] {
        ++asked;
        return fixedEntry();
    });
    const QString green = QStringLiteral("rgb(63, 255, 63)");
    const QString yellow = QStringLiteral("yellow");
    struct Case {
        const char* name;
        std::function<void()> open;
        std::vector<std::pair<QString, QString>> pageValues; // script, its answer
        bool back;
    } cases[] = {
        {"submit page",
         [&] { pane->openSubmitPage(); },
         {{field("txt_CallSignTo"), "JA1ABC/1"},
          {field("txt_Freq"), "7001.5"},
          {field("txt_QTH"), QStringLiteral("東京都 八王子")},
          {field("txt_Comments"), "FB"},
          {field("txt_Password"), QString::fromLatin1(kPassword)},
          // The reporter's own QTH, whose name begins like the QTH's, keeps the site's value.
          {QStringLiteral("(function(){var v=document.querySelector('[name=txt_QTHFrom]').value;"
                          "return v.length>0&&v.indexOf('八王子')<0?'kept':v;})()"),
           "kept"},
          {chosenOption("ddl_OperationMode"), QStringLiteral("移動運用")},
          {chosenOption("ddl_Mode"), "CW"},
          {field("txt_CallSignTo", "style.backgroundColor"), green},
          {field("txt_Freq", "style.backgroundColor"), yellow},
          {field("txt_Comments", "style.backgroundColor"), yellow},
          {field("txt_Password", "style.backgroundColor"), green}},
         false},
        {"search page",
         [&] { pane->openSearchPage(); },
         {{field("txt_CallSignTo"), "JA1ABC*"},
          {field("txt_CallSignTo", "style.backgroundColor"), green}},
         true},
    };
    // The spies are made per case so their counts start at zero for each page.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy stop(pane, &site::SitePane::stopAvailable);
        QSignalSpy back(pane, &site::SitePane::backAvailable);
        const int askedBefore = asked;
        c.open();
        // Back is signalled after the read, so the disabled number-search button is awaited as the
        // sign that the write landed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return back.count() > 0; }, 30000));
        // The write follows the read that decided the back button.
        ASSERT_TRUE(waitForPage(numberSearchDisabled()));
        for (const auto& [script, expected] : c.pageValues)
            EXPECT_EQ(js(script).toString(), expected) << script.toStdString();
        EXPECT_EQ(back.count(), 1);
        // The submit page reports back as unavailable; the search page, opened after it, reports
        // it available.
        EXPECT_EQ(back.takeFirst().at(0).toBool(), c.back);
        // Stop is signalled exactly twice: true when the load ends, then false once the page is
        // complete.
        ASSERT_EQ(stop.count(), 2);
        EXPECT_TRUE(stop.at(0).at(0).toBool());  // the load has ended: stop is offered
        EXPECT_FALSE(stop.at(1).at(0).toBool()); // the page is complete: no more
        EXPECT_EQ(asked, askedBefore + 1);
    }
}

// With no entry source set, the submit page keeps its empty fields, and the mode list shows the
// site's own first option.
TEST_F(SitePaneAlone, WithoutAnEntrySourceThePageIsLeftEmpty)
{
    QSignalSpy back(pane, &site::SitePane::backAvailable);
    pane->openSubmitPage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return back.count() > 0; }, 30000));
    ASSERT_TRUE(waitForPage(numberSearchDisabled()));
    EXPECT_FALSE(back.takeFirst().at(0).toBool());
    for (const char* name :
         {"txt_CallSignTo", "txt_Freq", "txt_QTH", "txt_Comments", "txt_Password"})
        EXPECT_EQ(js(field(name)).toString(), QString()) << name;
    EXPECT_EQ(js(chosenOption("ddl_Mode")).toString(), QStringLiteral("選択してください"));

    // The pane keeps working: the next page comes as well.
    pane->openSearchPage();
    // The earlier signal was taken off the spy, so this waits for a new one, which must report
    // back as available.
    ASSERT_TRUE(QTest::qWaitFor([&] { return back.count() > 0; }, 30000));
    EXPECT_TRUE(back.takeFirst().at(0).toBool());
}
