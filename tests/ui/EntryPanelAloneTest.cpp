// The entry panel on its own, in a plain window: its Enter chain, refusals and signals need
// nothing of the main window.
#include "entry/EntryPanel.h"
#include "logger/LoggedContact.h"
#include "tests/ui/OperatorKeys.h"
#include "tests/ui/TestDesktop.h"

#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

namespace {

// Fixture that places a real EntryPanel, built on a TestDesktop, alone in a plain top-level
// window. Each test therefore sees only the panel's own Enter handling, colours, focus moves and
// signals, plus whatever advice the desktop collects.
class EntryPanelAlone : public ::testing::Test {
protected:
    // The window must be shown and active before any test runs, because the focus checks and key
    // clicks depend on it. The ASSERT ends the test at once if activation never happens, instead
    // of letting every focus expectation fail one by one.
    void SetUp() override
    {
        // Constructing the layout with the window as parent installs it on the window, which then
        // owns it; the zero margins let the panel fill the window.
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(&panel);
        window.resize(817, 120);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // These forwarders make the tests read as operator actions and keep the key handling identical
    // to the shared operator_keys helpers.
    static void focus(QWidget* field) { operator_keys::focus(field); }
    static void typeInto(QWidget* target, const QString& text)
    {
        operator_keys::typeInto(target, text);
    }
    // The Return key is sent straight to the given widget, not to whatever holds the focus, so a
    // wrong focus shows up in the focus checks rather than in where the key landed.
    static void enter(QWidget* field) { QTest::keyClick(field, Qt::Key_Return); }
    // A field counts as green only when the panel reports FieldColour::Confirmed; the attention
    // colour and any other colour count as not green.
    bool green(const QWidget* field) const
    {
        return panel.fieldColour(field) == entry::FieldColour::Confirmed;
    }
    // Focus is judged by EntryPanel::holdsFocus, so tests accept exactly what the panel itself
    // treats as holding the focus.
    static bool focused(const QWidget* field) { return entry::EntryPanel::holdsFocus(field); }
    static QStringList items(const QComboBox* combo) { return operator_keys::items(combo); }

    // Declaration order matters. The desktop and window exist before the panel's initializer uses
    // them. The panel, declared last, is destroyed first and leaves the window's child list, so
    // the window never deletes a member object.
    TestDesktop desktop;
    QWidget window;
    entry::EntryPanel panel{desktop, &window};
};

} // namespace

// Walks the whole chain by keys, from the call sign to the posting button. After each Enter it
// checks that the field turned green and that the focus moved to the step's next field.
TEST_F(EntryPanelAlone, TypedChainConfirmsFieldByFieldAndEndsOnTheBoldPostingButton)
{
    // The spy is attached before any input, so a post made anywhere in the chain would be counted.
    QSignalSpy posted(&panel, &entry::EntryPanel::postingButtonClicked);
    // What the operator does in each field (typing at the focus), and where the focus goes.
    struct Step {
        // The field must hold the focus before act runs; next must hold it after that field's
        // Enter.
        QWidget* field;
        std::function<void()> act;
        QWidget* next;
    } steps[] = {
        {panel.combo_CALL, [&] { typeInto(panel.combo_CALL, QStringLiteral("ja1abc/1")); },
         panel.combo_Freq},
        {panel.combo_Freq, [&] { typeInto(panel.combo_Freq, QStringLiteral("7001.5")); },
         panel.combo_OperationMode},
        {panel.combo_OperationMode, [] {}, panel.combo_MODE}, // the call sign chose the style
        {panel.combo_MODE, [&] { QTest::keyClick(panel.combo_MODE, Qt::Key_Down); },
         panel.combo_QTH},
        {panel.combo_QTH, [&] { typeInto(panel.combo_QTH, QStringLiteral("東京都八王子")); },
         panel.combo_Comments},
        {panel.combo_Comments, [&] { typeInto(panel.combo_Comments, QStringLiteral("fb")); },
         panel.edt_Password},
        {panel.edt_Password, [&] { typeInto(panel.edt_Password, QStringLiteral("pw")); },
         panel.Button1},
    };
    // Nothing starts confirmed and the button starts plain, so every green field and the bold
    // button below can only come from the chain.
    for (QWidget* field : panel.entryFields())
        EXPECT_FALSE(green(field)) << field->objectName().toStdString();
    EXPECT_FALSE(panel.postingButtonBold());

    // Only the first field is focused by hand; every later step depends on the previous Enter
    // having moved the focus.
    focus(panel.combo_CALL);
    for (const Step& s : steps) {
        const std::string name = s.field->objectName().toStdString();
        // ASSERT rather than EXPECT, because typing into a field without focus would make every
        // later step meaningless.
        ASSERT_TRUE(focused(s.field)) << name;
        s.act();
        enter(s.field);
        EXPECT_TRUE(green(s.field)) << name;
        EXPECT_TRUE(focused(s.next)) << name;
    }

    // Index 5 was chosen by the panel from the typed call sign, since that step's act does
    // nothing.
    EXPECT_EQ(panel.combo_OperationMode->currentIndex(), 5);
    // A single Down key from the starting index is expected to land on SSB.
    EXPECT_EQ(panel.combo_MODE->currentText(), QStringLiteral("SSB"));
    // Each history holds exactly the one confirmed value. Call sign and comment come back
    // upper-cased ("ja1abc/1" becomes "JA1ABC/1", "fb" becomes "FB").
    EXPECT_EQ(items(panel.combo_CALL), QStringList{QStringLiteral("JA1ABC/1")});
    EXPECT_EQ(items(panel.combo_Freq), QStringList{QStringLiteral("7001.5")});
    EXPECT_EQ(items(panel.combo_QTH), QStringList{QStringLiteral("東京都八王子")});
    EXPECT_EQ(items(panel.combo_Comments), QStringList{QStringLiteral("FB")});
    EXPECT_TRUE(panel.postingButtonBold());
    EXPECT_TRUE(desktop.advice.isEmpty());
    EXPECT_EQ(posted.count(), 0); // the chain readies the button, it does not press it

    // After the password step Button1 holds the focus, so this Enter reaches it and emits the
    // signal exactly once.
    enter(panel.Button1); // one more Enter posts
    EXPECT_EQ(posted.count(), 1);
}

// Each refused value is entered into a field first forced to Confirmed. The field must then lose
// the green colour and keep the focus, which shows the refusal actively resets the colour.
TEST_F(EntryPanelAlone, RefusedValuesKeepTheFocusAndTheAttentionColour)
{
    struct Case {
        const char* name;
        QWidget* field;
        QString text;
    } cases[] = {
        {"two-letter call sign", panel.combo_CALL, QStringLiteral("AB")},
        {"frequency off the band plan", panel.combo_Freq, QStringLiteral("137.9")},
        {"style placeholder", panel.combo_OperationMode, QString()},
        {"three-kanji QTH", panel.combo_QTH, QStringLiteral(" 八王子 ")},
        {"one-letter password", panel.edt_Password, QStringLiteral("a ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        panel.setFieldColour(c.field, entry::FieldColour::Confirmed);
        focus(c.field);
        // In the style case the text is empty, so nothing is typed and Enter hits the placeholder
        // itself.
        typeInto(c.field, c.text);
        enter(c.field);
        EXPECT_FALSE(green(c.field));
        EXPECT_TRUE(focused(c.field));
    }
    // Refused values never enter a history, so these three lists stay empty.
    for (QComboBox* combo : {panel.combo_CALL, panel.combo_Freq, panel.combo_QTH})
        EXPECT_EQ(combo->count(), 0) << combo->objectName().toStdString();
    EXPECT_FALSE(panel.postingButtonBold());
}

// For each button, a fresh spy is attached to every signal, then the button is clicked. Exactly
// the button's own signal must fire, once. Button3 has no signal of its own, so its click must
// fire none.
TEST_F(EntryPanelAlone, EachButtonSaysItWasPressedAndNothingElse)
{
    // The window enables stop and back as the page allows; here they are simply enabled.
    panel.Button5->setEnabled(true);
    panel.Button6->setEnabled(true);
    struct Case {
        QPushButton* button;
        void (entry::EntryPanel::*signal)();
    } cases[] = {
        {panel.Button1, &entry::EntryPanel::postingButtonClicked},
        {panel.Button2, &entry::EntryPanel::searchButtonClicked},
        {panel.Button4, &entry::EntryPanel::hamlogButtonClicked},
        {panel.Button5, &entry::EntryPanel::stopButtonClicked},
        {panel.Button6, &entry::EntryPanel::backButtonClicked},
        {panel.Button3, nullptr}, // the clear button is the panel's own business
    };
    for (const auto& pressed : cases) {
        SCOPED_TRACE(pressed.button->objectName().toStdString());
        // QSignalSpy is a QObject and cannot be copied, so it is held by unique_ptr. Rebuilding
        // the spies for every click keeps counts from earlier clicks from carrying over.
        std::vector<std::pair<const Case*, std::unique_ptr<QSignalSpy>>> spies;
        for (const auto& c : cases) {
            if (c.signal)
                spies.emplace_back(&c, std::make_unique<QSignalSpy>(&panel, c.signal));
        }
        QTest::mouseClick(pressed.button, Qt::LeftButton);
        for (const auto& [c, spy] : spies) {
            // Member-function pointers are compared. For Button3, pressed.signal is nullptr, which
            // matches no spied signal, so every count must be 0.
            EXPECT_EQ(spy->count(), c->signal == pressed.signal ? 1 : 0)
                << "signal of " << c->button->objectName().toStdString();
        }
    }
}

// A logged contact is first only filled into the fields, then confirmed. With a password the
// confirmation posts once; without one it stops at the password field.
TEST_F(EntryPanelAlone, ALoggedContactFillsTheFieldsAndAPasswordPostsItOnce)
{
    logger::ReferenceRow contact;
    contact.caption = "1-入力";
    // The blanks around the call sign are expected to be trimmed, and "7.0245" to be shown as
    // "7024.5".
    contact.fields[logger::fieldCall] = " JA1ABC/1 ";
    contact.fields[logger::fieldFreq] = "7.0245";
    contact.fields[logger::fieldMode] = "SSB";
    contact.fields[logger::fieldCode] = "1001";
    contact.fields[logger::fieldRemarks1] = "QSL VIA BUREAU";

    struct Case {
        const char* name;
        QString password;
        int posts;
        QWidget* focusAfter;
    } cases[] = {
        {"no password", QString(), 0, panel.edt_Password},
        {"password", QStringLiteral("pw"), 1, panel.Button1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clicking clear first keeps the fill, colours and post of the previous case from leaking
        // into this one.
        panel.Button3->click();
        // The clear leaves the password as it was, so the case's password is set explicitly,
        // including the empty one.
        panel.edt_Password->setText(c.password);
        QSignalSpy posted(&panel, &entry::EntryPanel::postingButtonClicked);

        // fillFromContact only fills: no field turns green and nothing posts until confirmFilled
        // receives its outcome.
        const logger::DerivationOutcome outcome = panel.fillFromContact(&contact);
        EXPECT_EQ(panel.combo_CALL->currentText(), QStringLiteral("JA1ABC/1"));
        EXPECT_EQ(panel.combo_Freq->currentText(), QStringLiteral("7024.5"));
        EXPECT_EQ(panel.combo_MODE->currentText(), QStringLiteral("SSB"));
        EXPECT_EQ(panel.combo_QTH->currentText(), QStringLiteral("1001"));
        EXPECT_EQ(panel.combo_Comments->currentText(), QStringLiteral("QSL VIA BUREAU"));
        // applied() records that the values came from the log, along with the logged frequency and
        // mode text as given, before conversion.
        EXPECT_TRUE(panel.applied().appliedFromLog);
        EXPECT_EQ(panel.applied().loggedFreqText, "7.0245");
        EXPECT_EQ(panel.applied().loggedModeText, "SSB");
        for (QWidget* field : panel.entryFields()) // filled, not yet confirmed
            EXPECT_FALSE(green(field)) << field->objectName().toStdString();
        EXPECT_EQ(posted.count(), 0);

        panel.confirmFilled(outcome);
        EXPECT_EQ(panel.combo_OperationMode->currentIndex(), 5); // from the call sign's "/1"
        for (QWidget* field : {panel.combo_CALL, panel.combo_Freq, panel.combo_OperationMode,
                               panel.combo_MODE, panel.combo_QTH, panel.combo_Comments})
            EXPECT_TRUE(green(field)) << field->objectName().toStdString();
        // Only when a password was present does the password turn green, the post happen and the
        // focus reach Button1.
        EXPECT_EQ(green(panel.edt_Password), c.posts == 1);
        EXPECT_EQ(posted.count(), c.posts);
        EXPECT_TRUE(focused(c.focusAfter));
    }

    // No chosen row: the fields keep their values and no contact is recorded.
    panel.applied().appliedFromLog = false;
    panel.combo_CALL->setEditText(QStringLiteral("JA9ZZZ"));
    // A null contact returns notDerived and leaves the typed call sign untouched.
    EXPECT_EQ(panel.fillFromContact(nullptr), logger::DerivationOutcome::notDerived);
    EXPECT_EQ(panel.combo_CALL->currentText(), QStringLiteral("JA9ZZZ"));
    EXPECT_FALSE(panel.applied().appliedFromLog);
}
