// The reference list on a desktop with a window manager: shown by the Hamlog button, it takes
// the keyboard, so the operator's real keys (sent through the X server, to whichever window
// has the input focus) pick a contact or leave; hidden, it hands the keyboard back.
#include "app/TForm1.h"
#include "entry/EntryPanel.h"
#include "logger/ContactPicker.h"
#include "logger/TForm2.h"
#include "site/SitePane.h"
#include "tests/logger/ScriptedLogger.h"
#include "tests/ui/TestDesktop.h"

#include <QApplication>
#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The window manager is another process on a shared, busy machine: generous bounds on every
// wait for what it does.
constexpr int kPatienceMs = 20000;

std::vector<std::u16string> contact(const std::u16string& call)
{
    return {call,    u"2024/05/01", u"12:34J", u"59",   u"59",    u"7.0245", u"CW",
            u"1001", u"PM95",       u"J",      u"Taro", u"Tokyo", u"",       u""};
}

// A key as the operator presses it: through the X server to the focused window.
void pressKey(const char* key)
{
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                                {QStringLiteral("key"), QString::fromLatin1(key)}),
              0)
        << "xdotool key " << key;
}

bool insideOf(const QWidget* widget, const QWidget* window)
{
    return widget && widget->window() == window;
}

// The X server's input focus, where the operator's keys go.
WId xFocus()
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")});
    if (!xdotool.waitForFinished(5000))
        return 0;
    return WId(xdotool.readAllStandardOutput().trimmed().toULongLong());
}

// The window that the keyboard reaches, for the X server and for the toolkit alike.
// (QWidget::isActiveWindow() also counts a main window whose tool window is active.)
bool becomesActive(const QWidget* window)
{
    return QTest::qWaitFor(
        [&] { return QApplication::activeWindow() == window && xFocus() == window->winId(); },
        kPatienceMs);
}

class ReferenceListKeyboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        form = std::make_unique<TForm1>(desktop);
        form2 = &form->contactPicker().referenceList();
        form->sitePane().setSiteBase(
            QStringLiteral("http://127.0.0.1:9")); // nothing is posted: no password
        const auto w = script->addWindow("TThwin");
        script->answer(w, logger::inputRequestCode, contactAnswer(1, contact(u"JA1IN")));
        script->answer(w, logger::selectionRequestCode, contactAnswer(1, contact(u"JA1SEL")));
        script->answerCount(w, 2);
        script->answerRecord(w, 2, contactAnswer(1, contact(u"JA1REC")));
        form->contactPicker().setLoggerTransportFactory(scriptedLoggerFactory(script));
        form->show();
        form->activateWindow();
        ASSERT_TRUE(becomesActive(form.get()));
        // The operator is typing a call sign when he reaches for the logger.
        form->entryPanel().combo_CALL->setFocus();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return insideOf(QApplication::focusWidget(), form.get()); }, kPatienceMs));
    }
    void TearDown() override
    {
        form2 = nullptr;
        form.reset();
    }

    // The Hamlog button, clicked; the list must come up holding the keyboard.
    void showList()
    {
        QTest::mouseClick(form->entryPanel().Button4, Qt::LeftButton);
        ASSERT_TRUE(form2->isVisible());
        ASSERT_EQ(form2->ListView1->topLevelItemCount(), 3);
        EXPECT_TRUE(becomesActive(form2));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == form2->ListView1; },
                                    kPatienceMs))
            << "focus on "
            << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName())
                                            : "nothing");
        EXPECT_EQ(form2->selectedRow(), 0);
    }

    TestDesktop desktop;
    std::shared_ptr<LoggerScript> script = std::make_shared<LoggerScript>();
    std::unique_ptr<TForm1> form;
    TForm2* form2 = nullptr;
};

TEST_F(ReferenceListKeyboard, DownAndEnterApplyTheChosenRowAndGiveTheKeyboardBack)
{
    showList();
    ASSERT_FALSE(HasFailure());
    pressKey("Down");
    EXPECT_TRUE(QTest::qWaitFor([&] { return form2->selectedRow() == 1; }, kPatienceMs));
    pressKey("Down");
    EXPECT_TRUE(QTest::qWaitFor([&] { return form2->selectedRow() == 2; }, kPatienceMs));
    pressKey("Up");
    EXPECT_TRUE(QTest::qWaitFor([&] { return form2->selectedRow() == 1; }, kPatienceMs));
    EXPECT_EQ(form->entryPanel().combo_CALL->currentText(),
              QString()); // keys never reached the main window

    pressKey("Return");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form2->isVisible(); }, kPatienceMs));
    EXPECT_EQ(form->entryPanel().combo_CALL->currentText(), QStringLiteral("JA1SEL"));
    EXPECT_TRUE(becomesActive(form.get()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return insideOf(QApplication::focusWidget(), form.get()); },
                                kPatienceMs));
}

TEST_F(ReferenceListKeyboard, EscLeavesWithoutAChoiceAndTheMainWindowTypesAgain)
{
    for (int round = 0; round < 2; ++round) { // the second showing takes the keyboard as well
        SCOPED_TRACE(round);
        showList();
        ASSERT_FALSE(HasFailure());
        pressKey("Escape");
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form2->isVisible(); }, kPatienceMs));
        EXPECT_TRUE(becomesActive(form.get()));
        EXPECT_EQ(form->entryPanel().combo_CALL->currentText(), QString());
        // The main window has the keyboard: a typed key lands in its focused field.
        form->entryPanel().combo_CALL->setFocus();
        pressKey("j");
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return form->entryPanel().combo_CALL->currentText() == QStringLiteral("J"); },
            kPatienceMs));
        form->entryPanel().combo_CALL->setEditText(QString());
    }
}

TEST_F(ReferenceListKeyboard, APressWhileTheListIsUpHandsItTheKeyboardAgain)
{
    showList();
    ASSERT_FALSE(HasFailure());
    // The operator clicks the Hamlog button again with the list still up: the click brings the
    // main window to the front first, then the list must take the keyboard once more.
    ASSERT_FALSE(form2->frameGeometry().contains(
        form->entryPanel().Button4->mapToGlobal(form->entryPanel().Button4->rect().center())));
    const QPoint button =
        form->entryPanel().Button4->mapToGlobal(form->entryPanel().Button4->rect().center());
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"),
                                {QStringLiteral("mousemove"), QStringLiteral("--sync"),
                                 QString::number(button.x()), QString::number(button.y()),
                                 QStringLiteral("click"), QStringLiteral("1")}),
              0);
    EXPECT_TRUE(becomesActive(form2));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == form2->ListView1; },
                                kPatienceMs));
    EXPECT_EQ(form2->selectedRow(), 0);
    pressKey("Down");
    EXPECT_TRUE(QTest::qWaitFor([&] { return form2->selectedRow() == 1; }, kPatienceMs));
    pressKey("Escape");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form2->isVisible(); }, kPatienceMs));
    EXPECT_TRUE(becomesActive(form.get()));
}

} // namespace
