// The contact picker on its own, held by a plain window, with a scripted logger: it lists the
// logger's contacts, announces the chosen row and gives its fields, and ends cleanly with an
// exchange still running.
#include "logger/ContactPicker.h"
#include "logger/Exchange.h"
#include "logger/LoggedContact.h"
#include "logger/LoggerTransport.h"
#include "logger/TForm2.h"
#include "tests/logger/ScriptedLogger.h"
#include "tests/ui/TestDesktop.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

std::vector<std::u16string> fieldsWithCall(std::u16string call)
{
    return {std::move(call),
            u"2024/05/01",
            u"12:34J",
            u"59",
            u"59",
            u"7.0245",
            u"SSB",
            u"1001",
            u"PM95",
            u"J",
            u"Taro",
            u"東京都八王子市",
            u"",
            u"QSL"};
}

// As the list gives it: code page 932.
logger::ReferenceRow rowOf(std::u16string_view caption, const std::vector<std::u16string>& fields)
{
    logger::ReferenceRow row;
    row.caption = text::toAnsi(caption);
    for (std::size_t i = 0; i < row.fields.size(); ++i)
        row.fields[i] = text::toAnsi(fields[i]);
    return row;
}

class ContactPickerAlone : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(817, 400);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        picker->setLoggerTransportFactory(scriptedLoggerFactory(script));
    }

    TForm2& list() { return picker->referenceList(); }
    // One logger window answering its input window's and its selection's contact.
    void offerTwoContacts()
    {
        const auto w = script->addWindow("TThwin");
        script->answer(w, logger::inputRequestCode, contactAnswer(1, fieldsWithCall(u"JA1IN")));
        script->answer(w, logger::selectionRequestCode,
                       contactAnswer(1, fieldsWithCall(u"JA2SEL")));
    }
    QStringList captions()
    {
        QStringList texts;
        for (int i = 0; i < list().ListView1->topLevelItemCount(); ++i)
            texts << list().ListView1->topLevelItem(i)->text(0);
        return texts;
    }

    TestDesktop desktop;
    QWidget window;
    std::shared_ptr<LoggerScript> script = std::make_shared<LoggerScript>();
    std::unique_ptr<logger::ContactPicker> picker =
        std::make_unique<logger::ContactPicker>(desktop, &window);
};

// A logger link still at work: either the link is still getting ready, or the exchange was
// started and its answer is yet to come. What it holds is shared with the test, so the test
// can see what became of it after the picker has gone.
struct Pending {
    bool exchangeStarted = false;
    bool cancelled = false;
    bool ended = false;
};

class PendingLogger final : public logger::LoggerTransport {
public:
    PendingLogger(std::shared_ptr<Pending> state, bool ready)
        : state_(std::move(state)), ready_(ready)
    {
    }
    ~PendingLogger() override { state_->ended = true; }

    void enumerateWindows(const std::function<bool(const logger::TopLevelWindow&)>&) override {}
    logger::CopyDataResult sendCopyData(std::uint64_t, std::uint32_t, const std::string&) override
    {
        return {};
    }
    bool startExchange(std::string_view, std::function<void(logger::ExchangeResult)> done) override
    {
        state_->exchangeStarted = true;
        done_ = std::move(done);
        return true;
    }
    void cancelExchange() override
    {
        state_->cancelled = true;
        done_ = nullptr;
    }
    bool preparing() const override { return !ready_; }
    void whenPrepared(std::function<void()> ready) override
    {
        if (ready_)
            ready();
        else
            waiting_ = std::move(ready);
    }

private:
    std::shared_ptr<Pending> state_;
    bool ready_;
    std::function<void(logger::ExchangeResult)> done_;
    std::function<void()> waiting_;
};

} // namespace

namespace logger {
// Readable in a failure: the fields as the list shows them.
inline void PrintTo(const ReferenceRow& row, std::ostream* os)
{
    *os << QString::fromStdU16String(text::fromAnsi(row.caption)).toStdString();
    for (const std::string& field : row.fields)
        *os << " | " << QString::fromStdU16String(text::fromAnsi(field)).toStdString();
}
} // namespace logger

TEST_F(ContactPickerAlone, ListsTheLoggersContactsAndAnnouncesTheChosenRow)
{
    offerTwoContacts();
    QSignalSpy chosen(picker.get(), &logger::ContactPicker::contactChosen);
    EXPECT_FALSE(list().isVisible());

    picker->showContacts();

    ASSERT_TRUE(list().isVisible());
    EXPECT_FALSE(picker->isVisible()); // the picker itself is never shown, only its list
    EXPECT_EQ(captions(), (QStringList{QStringLiteral("1-入力"), QStringLiteral("1-選択")}));
    EXPECT_EQ(list().ListView1->topLevelItem(1)->text(1), QStringLiteral("JA2SEL"));

    QTest::keyClick(list().ListView1, Qt::Key_Down);
    QTest::keyClick(list().ListView1, Qt::Key_Return);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.takeFirst().at(0).toInt(), 1);
    EXPECT_EQ(picker->contactAt(1), rowOf(u"1-選択", fieldsWithCall(u"JA2SEL")));
    EXPECT_EQ(picker->contactAt(0), rowOf(u"1-入力", fieldsWithCall(u"JA1IN")));
    EXPECT_FALSE(picker->contactAt(-1).has_value());
    EXPECT_FALSE(picker->contactAt(2).has_value());
}

TEST_F(ContactPickerAlone, TheListHidesAfterAChoiceUnlessShiftAndCtrlAreHeld)
{
    offerTwoContacts();
    struct Case {
        const char* name;
        bool shift, ctrl, staysShown;
    } cases[] = {
        {"no modifier", false, false, false},
        {"shift alone", true, false, false},
        {"ctrl alone", false, true, false},
        {"shift and ctrl", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        desktop.shift = desktop.ctrl = false;
        list().hide();
        picker->showContacts();
        ASSERT_TRUE(list().isVisible());
        desktop.shift = c.shift;
        desktop.ctrl = c.ctrl;
        picker->hideAfterChoice();
        EXPECT_EQ(list().isVisible(), c.staysShown);
    }
}

TEST_F(ContactPickerAlone, EndingWhileTheLoggerIsBusyTakesNoHarm)
{
    struct Case {
        const char* name;
        bool linkReady; // else the link is still getting ready
    } cases[] = {{"link getting ready", false}, {"exchange started", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto state = std::make_shared<Pending>();
        auto held = std::make_unique<logger::ContactPicker>(desktop, &window);
        held->setLoggerTransportFactory(
            [state, ready = c.linkReady] { return std::make_unique<PendingLogger>(state, ready); });

        held->showContacts();
        EXPECT_EQ(state->exchangeStarted, c.linkReady);
        EXPECT_EQ(held->referenceList().isVisible(), c.linkReady);
        ASSERT_NE(QApplication::overrideCursor(), nullptr); // busy while the logger answers

        held.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();

        EXPECT_TRUE(state->ended);
        EXPECT_TRUE(!c.linkReady || state->cancelled); // no answer can reach the picker now
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    // The window goes on as before, another picker in it included.
    offerTwoContacts();
    picker->showContacts();
    EXPECT_EQ(captions().size(), 2);
}
