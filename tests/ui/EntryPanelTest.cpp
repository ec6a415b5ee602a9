// The entry panel driven by key events, as the operator uses it.
#include "entry/FieldRules.h"
#include "tests/ui/FormFixture.h"

#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>

#include <functional>

using EntryPanel = FormFixture;

// The same chain runs inside the full form, checking the effects between Enters: upper-casing, the
// style chosen by code, and an empty comment.
TEST_F(EntryPanel, EnterChainConfirmsEachFieldAndReadiesThePostingButton)
{
    EXPECT_FALSE(form->entryPanel().postingButtonBold());
    for (QWidget* field : form->entryPanel().entryFields())
        EXPECT_FALSE(green(field)) << field->objectName().toStdString();

    typeAndEnter(form->entryPanel().combo_CALL, QStringLiteral("ja1abc/1"));
    EXPECT_EQ(form->entryPanel().combo_CALL->currentText(),
              QStringLiteral("JA1ABC/1")); // typed in upper case
    EXPECT_TRUE(green(form->entryPanel().combo_CALL));
    // The call sign's Enter sets the style to index 5, but a value set from code keeps its colour;
    // only the style list's own Enter turns it green.
    EXPECT_EQ(form->entryPanel().combo_OperationMode->currentIndex(), 5);
    EXPECT_FALSE(
        green(form->entryPanel().combo_OperationMode)); // chosen from code: colour unchanged
    EXPECT_TRUE(focused(form->entryPanel().combo_Freq));

    typeInto(form->entryPanel().combo_Freq, QStringLiteral("7001.5"));
    enter(form->entryPanel().combo_Freq);
    EXPECT_TRUE(green(form->entryPanel().combo_Freq));
    EXPECT_TRUE(focused(form->entryPanel().combo_OperationMode));

    enter(form->entryPanel().combo_OperationMode);
    EXPECT_TRUE(green(form->entryPanel().combo_OperationMode));
    EXPECT_TRUE(focused(form->entryPanel().combo_MODE));

    // Down moves the mode list from index 0 to 1 and turns it green at once, before any Enter.
    QTest::keyClick(form->entryPanel().combo_MODE, Qt::Key_Down); // SSB, by the operator's hand
    EXPECT_EQ(form->entryPanel().combo_MODE->currentIndex(), 1);
    EXPECT_TRUE(green(form->entryPanel().combo_MODE));
    enter(form->entryPanel().combo_MODE);
    EXPECT_TRUE(focused(form->entryPanel().combo_QTH));

    typeInto(form->entryPanel().combo_QTH, QStringLiteral("東京都八王子"));
    enter(form->entryPanel().combo_QTH);
    EXPECT_TRUE(green(form->entryPanel().combo_QTH));
    EXPECT_TRUE(focused(form->entryPanel().combo_Comments));

    // Enter on an empty comment confirms it, but the empty value is kept out of the history.
    enter(form->entryPanel().combo_Comments); // an empty comment is accepted
    EXPECT_TRUE(green(form->entryPanel().combo_Comments));
    EXPECT_EQ(form->entryPanel().combo_Comments->count(), 0);
    EXPECT_TRUE(focused(form->entryPanel().edt_Password));

    typeInto(form->entryPanel().edt_Password, QStringLiteral("pw"));
    enter(form->entryPanel().edt_Password);
    EXPECT_TRUE(green(form->entryPanel().edt_Password));
    EXPECT_TRUE(focused(form->entryPanel().Button1));
    EXPECT_TRUE(form->entryPanel().postingButtonBold());
    // desktop.advice collects every advice the panel shows; none is expected along a valid chain.
    EXPECT_TRUE(desktop.advice.isEmpty());

    EXPECT_EQ(items(form->entryPanel().combo_CALL), QStringList{QStringLiteral("JA1ABC/1")});
    EXPECT_EQ(items(form->entryPanel().combo_Freq), QStringList{QStringLiteral("7001.5")});
    EXPECT_EQ(items(form->entryPanel().combo_QTH), QStringList{QStringLiteral("東京都八王子")});
}

// For each case the field is emptied, set to Confirmed, typed into and entered. A refusal must
// drop the green colour and hold the focus.
TEST_F(EntryPanel, RefusalsKeepTheFocusAndTheAttentionColour)
{
    struct Case {
        const char* name;
        QWidget* field;
        QString text;
    } cases[] = {
        {"two-letter call sign", form->entryPanel().combo_CALL, QStringLiteral("AB")},
        {"frequency off the band plan", form->entryPanel().combo_Freq, QStringLiteral("137.9")},
        {"frequency that is no number", form->entryPanel().combo_Freq, QStringLiteral("abc")},
        {"three-kanji QTH", form->entryPanel().combo_QTH, QStringLiteral(" 八王子 ")},
        {"one-letter password", form->entryPanel().edt_Password, QStringLiteral("a ")},
    };
    for (const auto& c : cases) {
        form->entryPanel().setFieldColour(c.field, entry::FieldColour::Confirmed);
        // Combos are emptied through their edit text. Every other case is the password, a
        // QLineEdit, which the static_cast relies on.
        if (auto* combo = qobject_cast<QComboBox*>(c.field))
            combo->setEditText(QString());
        else
            static_cast<QLineEdit*>(c.field)->clear();
        // Emptying a field can change its colour by itself (an emptied password turns yellow).
        // Confirmed is therefore set again just before typing, so only the Enter can explain the
        // final colour.
        form->entryPanel().setFieldColour(c.field, entry::FieldColour::Confirmed);
        typeAndEnter(c.field, c.text);
        EXPECT_FALSE(green(c.field)) << c.name;
        EXPECT_TRUE(focused(c.field)) << c.name;
    }
    EXPECT_EQ(form->entryPanel().combo_CALL->count(), 0);
    // No valid call sign was entered here, so nothing moved the style off index 0.
    EXPECT_EQ(form->entryPanel().combo_OperationMode->currentIndex(), 0); // style left as it was

    // Enter on the style placeholder is refused, and unlike the mode list the focus stays on it.
    focus(form->entryPanel().combo_OperationMode);
    enter(form->entryPanel().combo_OperationMode);
    EXPECT_FALSE(green(form->entryPanel().combo_OperationMode));
    EXPECT_TRUE(focused(form->entryPanel().combo_OperationMode));
}

// The mode placeholder is refused as well, but the focus still moves on to the QTH.
TEST_F(EntryPanel, PlaceholderModeIsRefusedButTheFocusMovesOn)
{
    focus(form->entryPanel().combo_MODE);
    enter(form->entryPanel().combo_MODE);
    EXPECT_FALSE(green(form->entryPanel().combo_MODE));
    EXPECT_TRUE(focused(form->entryPanel().combo_QTH));
}

// With mode index 2 chosen and Enter pressed in the mode list, a frequency without its tenth digit
// ("7001", "7001.") raises the short advice, loses green and draws the focus back to the
// frequency. "7001.5" and an empty frequency raise nothing, and the focus goes on to the QTH.
TEST_F(EntryPanel, CwAdviceFromTheModeAndFrequencyRules)
{
    const QString shortText =
        QString::fromStdU16String(entry::cwAdviceText(entry::CwAdvice::Short));
    struct Case {
        const char* name;
        QString freq;
        bool advice;
        QWidget* focusAfter;
    } cases[] = {
        {"no tenth digit", QStringLiteral("7001"), true, form->entryPanel().combo_Freq},
        {"point without digit", QStringLiteral("7001."), true, form->entryPanel().combo_Freq},
        {"tenth digit", QStringLiteral("7001.5"), false, form->entryPanel().combo_QTH},
        {"empty frequency", QString(), false, form->entryPanel().combo_QTH},
    };
    for (const auto& c : cases) {
        desktop.advice.clear();
        form->entryPanel().combo_Freq->setEditText(c.freq);
        // The frequency is forced green so the advice cases can show it being turned back.
        form->entryPanel().setFieldColour(form->entryPanel().combo_Freq,
                                          entry::FieldColour::Confirmed);
        focus(form->entryPanel().combo_MODE);
        // The index is set from code after focusing, so only the Enter on the mode list applies
        // the rule.
        form->entryPanel().combo_MODE->setCurrentIndex(2);
        enter(form->entryPanel().combo_MODE);
        EXPECT_EQ(desktop.advice, c.advice ? QStringList{shortText} : QStringList{}) << c.name;
        EXPECT_EQ(green(form->entryPanel().combo_Freq), !c.advice) << c.name;
        EXPECT_TRUE(focused(c.focusAfter)) << c.name;
    }

    // In the frequency field: advice only for a refused frequency without its tenth digit.
    desktop.advice.clear();
    form->entryPanel().combo_Freq->setEditText(QString());
    // Traced: "7001" is an accepted frequency, so no advice comes even without a tenth digit.
    // "6999" is refused and has no tenth digit, so the advice appears and the focus stays.
    typeAndEnter(form->entryPanel().combo_Freq, QStringLiteral("7001"));
    EXPECT_TRUE(desktop.advice.isEmpty());
    form->entryPanel().combo_Freq->setEditText(QString());
    typeAndEnter(form->entryPanel().combo_Freq, QStringLiteral("6999"));
    EXPECT_EQ(desktop.advice, QStringList{shortText});
    EXPECT_TRUE(focused(form->entryPanel().combo_Freq));
}

// Traced: "  JA1AAA  " is stored trimmed as "JA1AAA"; "JA1BBB" goes on top; the second "JA1AAA" is
// already present and leaves the order as it is; "JA1 AAA" has an inner blank, so it is a new
// entry on top.
TEST_F(EntryPanel, HistoryKeepsTrimmedValuesOnTopWithoutDuplicates)
{
    for (const QString& call : {QStringLiteral("  JA1AAA  "), QStringLiteral("JA1BBB"),
                                QStringLiteral("JA1AAA"), QStringLiteral("JA1 AAA")}) {
        form->entryPanel().combo_CALL->setEditText(QString());
        typeAndEnter(form->entryPanel().combo_CALL, call);
    }
    EXPECT_EQ(items(form->entryPanel().combo_CALL),
              (QStringList{QStringLiteral("JA1 AAA"), QStringLiteral("JA1BBB"),
                           QStringLiteral("JA1AAA")}));
    // The field keeps what was typed, blanks included.
    EXPECT_EQ(form->entryPanel().combo_CALL->currentText(), QStringLiteral("JA1 AAA"));
}

// With 100 entries, PLACE000 to PLACE099, a new "AAAA" goes on top. PLACE099, which sorts last, is
// dropped, so the count stays 100 and PLACE098 ends the list.
TEST_F(EntryPanel, FullHistoryDropsTheRestoredEntryThatSortsLast)
{
    // 100 restored entries, in sorted order.
    for (int i = 0; i < 100; ++i)
        form->entryPanel().combo_QTH->addItem(
            QStringLiteral("PLACE%1").arg(i, 3, 10, QLatin1Char('0')));
    form->entryPanel().combo_QTH->setEditText(QString());
    typeAndEnter(form->entryPanel().combo_QTH, QStringLiteral("AAAA"));
    ASSERT_EQ(form->entryPanel().combo_QTH->count(), 100);
    EXPECT_EQ(form->entryPanel().combo_QTH->itemText(0), QStringLiteral("AAAA"));
    EXPECT_EQ(form->entryPanel().combo_QTH->itemText(99), QStringLiteral("PLACE098"));
}

// Clear always empties the fields, resets both lists to index 0, uncolours every field, unbolds
// the button, drops the log mark and focuses the call sign. The password and the Rmk2 choice
// survive, and the history goes only when both Shift and Ctrl are down.
TEST_F(EntryPanel, ClearEmptiesHistoryOnlyWithShiftAndCtrl)
{
    struct Case {
        const char* name;
        bool shift, ctrl, historyKept;
    } cases[] = {
        {"no modifier", false, false, true},
        {"shift only", true, false, true},
        {"ctrl only", false, true, true},
        {"shift and ctrl", true, true, false},
    };
    for (const auto& c : cases) {
        // Each case re-enters a call sign so the history is non-empty again, even after the
        // previous case emptied it.
        form->entryPanel().combo_CALL->setEditText(QString());
        typeAndEnter(form->entryPanel().combo_CALL, QStringLiteral("JA1XYZ"));
        form->entryPanel().combo_QTH->setEditText(QStringLiteral("OSAKA"));
        form->entryPanel().combo_MODE->setCurrentIndex(3);
        form->entryPanel().edt_Password->setText(QStringLiteral("secret"));
        form->entryPanel().setFieldColour(form->entryPanel().edt_Password,
                                          entry::FieldColour::Confirmed);
        form->entryPanel().setPostingButtonBold(true);
        form->entryPanel().radio_Rmk2->setChecked(true);
        form->entryPanel().applied().appliedFromLog = true;
        // The modifiers are read from the desktop, not from a real keyboard, so each case sets
        // them before the click.
        desktop.shift = c.shift;
        desktop.ctrl = c.ctrl;

        form->entryPanel().Button3->click();

        EXPECT_EQ(form->entryPanel().combo_CALL->count() > 0, c.historyKept) << c.name;
        EXPECT_TRUE(form->entryPanel().combo_CALL->currentText().isEmpty()) << c.name;
        EXPECT_TRUE(form->entryPanel().combo_QTH->currentText().isEmpty()) << c.name;
        EXPECT_EQ(form->entryPanel().combo_OperationMode->currentIndex(), 0) << c.name;
        EXPECT_EQ(form->entryPanel().combo_MODE->currentIndex(), 0) << c.name;
        EXPECT_EQ(form->entryPanel().edt_Password->text(), QStringLiteral("secret")) << c.name;
        EXPECT_TRUE(form->entryPanel().radio_Rmk2->isChecked()) << c.name;
        for (QWidget* field : form->entryPanel().entryFields())
            EXPECT_FALSE(green(field)) << c.name;
        EXPECT_FALSE(form->entryPanel().postingButtonBold()) << c.name;
        EXPECT_FALSE(form->entryPanel().applied().appliedFromLog) << c.name;
        EXPECT_TRUE(focused(form->entryPanel().combo_CALL)) << c.name;
    }
}

TEST_F(EntryPanel, OperatorEditsClearTheLoggedContactMarkButCodeDoesNot)
{
    // Changes made from code keep the log mark; a key typed or a choice made by key clears it.
    form->entryPanel().applied().appliedFromLog = true;
    form->entryPanel().combo_Freq->setEditText(
        QStringLiteral("7001.0")); // from code, focus elsewhere
    form->entryPanel().combo_MODE->setCurrentIndex(2);
    EXPECT_TRUE(form->entryPanel().applied().appliedFromLog);

    // One typed character, without Enter, is enough to drop the mark.
    type(form->entryPanel().combo_Freq, QStringLiteral("5"));
    EXPECT_FALSE(form->entryPanel().applied().appliedFromLog);

    form->entryPanel().applied().appliedFromLog = true;
    focus(form->entryPanel().combo_MODE);
    QTest::keyClick(form->entryPanel().combo_MODE, Qt::Key_Down);
    EXPECT_FALSE(form->entryPanel().applied().appliedFromLog);
    EXPECT_TRUE(green(form->entryPanel().combo_MODE));

    // Choosing the placeholder by hand turns the style list yellow again.
    form->entryPanel().setFieldColour(form->entryPanel().combo_OperationMode,
                                      entry::FieldColour::Confirmed);
    // Index 1 is set from code, then Up moves the list back to the placeholder at index 0 by hand.
    form->entryPanel().combo_OperationMode->setCurrentIndex(1);
    focus(form->entryPanel().combo_OperationMode);
    QTest::keyClick(form->entryPanel().combo_OperationMode, Qt::Key_Up);
    EXPECT_FALSE(green(form->entryPanel().combo_OperationMode));
}

TEST_F(EntryPanel, PasswordTurnsYellowWhenEmptiedBeforeAnyEnter)
{
    // Shortening the password keeps it green, but text of blanks only counts as empty and turns it
    // yellow, with no Enter involved.
    form->entryPanel().edt_Password->setText(QStringLiteral("pw"));
    form->entryPanel().setFieldColour(form->entryPanel().edt_Password,
                                      entry::FieldColour::Confirmed);
    form->entryPanel().edt_Password->setText(QStringLiteral("p"));
    EXPECT_TRUE(green(form->entryPanel().edt_Password));
    form->entryPanel().edt_Password->setText(QStringLiteral("   "));
    EXPECT_FALSE(green(form->entryPanel().edt_Password));
}

TEST_F(EntryPanel, HandlersCalledDirectlyBehaveLikeKeys)
{
    // The handler is called without key events. A plain character changes nothing; character 13
    // runs the Enter rule, turning the field green and setting style index 9.
    form->entryPanel().combo_CALL->setEditText(QStringLiteral("JA1ABC/MM"));
    QChar other('a');
    form->entryPanel().combo_CALLKeyPress(form->entryPanel().combo_CALL, other);
    EXPECT_FALSE(green(form->entryPanel().combo_CALL));
    QChar enterKey(13);
    form->entryPanel().combo_CALLKeyPress(form->entryPanel().combo_CALL, enterKey);
    EXPECT_TRUE(green(form->entryPanel().combo_CALL));
    EXPECT_EQ(form->entryPanel().combo_OperationMode->currentIndex(), 9);
    // The key is passed as a variable, and the Enter handling must leave it as 13.
    EXPECT_EQ(enterKey, QChar(13));
}

// Over-long, unstorable, control-character, empty and blank-only texts are entered into every
// combo. No crash is allowed, and the Korean text may never appear in any history.
TEST_F(EntryPanel, BadInputNeverCrashesAndHistoryHoldsOnlyStorableText)
{
    const QString longText(5000, QLatin1Char('X'));
    const QString outside = QStringLiteral("한국\U0001F600");
    const QString control = QStringLiteral("\x01\x02\tJA\x7F");
    for (QComboBox* combo : {form->entryPanel().combo_CALL, form->entryPanel().combo_Freq,
                             form->entryPanel().combo_QTH, form->entryPanel().combo_Comments}) {
        for (const QString& text : {longText, outside, control, QString(), QStringLiteral("   ")}) {
            combo->setEditText(text);
            focus(combo);
            enter(combo);
        }
        for (int i = 0; i < combo->count(); ++i)
            EXPECT_FALSE(combo->itemText(i).contains(QStringLiteral("한")))
                << combo->objectName().toStdString();
    }
    EXPECT_TRUE(items(form->entryPanel().combo_Comments).contains(QStringLiteral("???")));
}

TEST_F(EntryPanel, UpperCaseLeavesTextBeingComposedAlone)
{
    focus(form->entryPanel().combo_QTH);
    // With an empty attribute list the event carries plain preedit text, with no cursor or
    // formatting.
    QList<QInputMethodEvent::Attribute> none;
    QInputMethodEvent composing(QStringLiteral("tokyo"), none);
    QApplication::sendEvent(form->entryPanel().combo_QTH, &composing);
    // Still composing: the preedit text is shown as the input method gives it, the field's
    // committed text is untouched.
    EXPECT_EQ(form->entryPanel().combo_QTH->lineEdit()->text(), QString());
    EXPECT_EQ(form->entryPanel().combo_QTH->inputMethodQuery(Qt::ImSurroundingText).toString(),
              QString());

    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("tokyo東京"));
    QApplication::sendEvent(form->entryPanel().combo_QTH, &commit);
    // Only the committed text is upper-cased, and the Latin letters change while the CJK
    // characters stay as given.
    EXPECT_EQ(form->entryPanel().combo_QTH->currentText(), QStringLiteral("TOKYO東京"));
}

// Entering a field by Enter, Tab, Shift+Tab or a directly called rule selects its whole text. A
// click leaves only a caret. Reactivating the window selects nothing if the focus stayed put, but
// selects the whole text if the focus moved while the window was inactive.
TEST_F(EntryPanel, FocusComingInSelectsTheWholeTextButAClickPlacesTheCaret)
{
    // The last report is still in the fields.
    form->entryPanel().combo_CALL->setEditText(QStringLiteral("JA1ABC"));
    form->entryPanel().combo_Freq->setEditText(QStringLiteral("14025.3"));
    form->entryPanel().combo_OperationMode->setCurrentIndex(6);
    form->entryPanel().combo_MODE->setCurrentIndex(1);
    form->entryPanel().combo_QTH->setEditText(QStringLiteral("TOKYO"));
    form->entryPanel().combo_Comments->setEditText(QStringLiteral("FB"));
    form->entryPanel().edt_Password->setText(QStringLiteral("pa55word"));
    // A second top-level window is used only to take the activation away from the form.
    QWidget elsewhere;
    const auto lineEditOf = [](QWidget* field) {
        auto* combo = qobject_cast<QComboBox*>(field);
        return combo ? combo->lineEdit() : static_cast<QLineEdit*>(field);
    };
    // rule(from) returns an action that focuses from and presses Enter there; the case's field is
    // where the focus should land.
    const auto rule = [&](QWidget* from) {
        return [this, from] {
            focus(from);
            enter(from);
        };
    };
    const auto key = [&](QWidget* from, Qt::Key k) {
        return [this, from, k] {
            focus(from);
            QTest::keyClick(from, k);
        };
    };
    struct Case {
        const char* name;
        QWidget* field;
        std::function<void()> moveIn;
        bool selected;
    } cases[] = {
        {"Enter in the call sign", form->entryPanel().combo_Freq,
         rule(form->entryPanel().combo_CALL), true},
        {"Enter in the mode list", form->entryPanel().combo_QTH,
         rule(form->entryPanel().combo_MODE), true},
        {"Enter in the QTH", form->entryPanel().combo_Comments, rule(form->entryPanel().combo_QTH),
         true},
        {"Enter in the comment", form->entryPanel().edt_Password,
         rule(form->entryPanel().combo_Comments), true},
        {"a rule called as an applied contact calls it", form->entryPanel().combo_Freq,
         [this] {
             // The handler runs while Button3 holds the focus, as it does when an applied contact
             // calls it, and must still land in the frequency with its text selected.
             focus(form->entryPanel().Button3);
             QChar enterKey(13);
             form->entryPanel().combo_CALLKeyPress(form->entryPanel().combo_CALL, enterKey);
         },
         true},
        {"Tab", form->entryPanel().combo_QTH, key(form->entryPanel().combo_MODE, Qt::Key_Tab),
         true},
        {"Shift+Tab", form->entryPanel().combo_Comments,
         key(form->entryPanel().edt_Password, Qt::Key_Backtab), true},
        {"Shift+Tab into the call sign", form->entryPanel().combo_CALL,
         key(form->entryPanel().combo_Freq, Qt::Key_Backtab), true},
        {"a click", form->entryPanel().combo_QTH,
         [&] {
             focus(form->entryPanel().Button3);
             QLineEdit* edit = form->entryPanel().combo_QTH->lineEdit();
             // The click lands 3 pixels in from the left, halfway down the edit, and must place
             // the caret without selecting.
             QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(3, edit->height() / 2));
         },
         false},
        {"the window back in front with the focus where it was", form->entryPanel().combo_QTH,
         [&] {
             focus(form->entryPanel().combo_QTH);
             // The selection made by focusing is cleared first, so after the return the field must
             // show no selection at all.
             lineEditOf(form->entryPanel().combo_QTH)->deselect();
             elsewhere.show();
             elsewhere.activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
             form->activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
         },
         false},
        {"the window back in front with the focus moved meanwhile",
         form->entryPanel().combo_Comments,
         [&] {
             focus(form->entryPanel().combo_QTH);
             elsewhere.show();
             elsewhere.activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
             // setFocus while the form is inactive moves its focus widget. On activation, the
             // comment field counts as entered anew and is selected.
             form->entryPanel().combo_Comments->setFocus();
             form->activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
         },
         true},
    };
    // Each case clears the selection, moves the caret to the end and remembers the text. It then
    // compares the selection after the move with all of that text or with nothing.
    for (const Case& c : cases) {
        QLineEdit* edit = lineEditOf(c.field);
        edit->deselect();
        edit->end(false);
        const QString text = edit->text();
        c.moveIn();
        ASSERT_TRUE(focused(c.field)) << c.name;
        EXPECT_EQ(edit->selectedText(), c.selected ? text : QString()) << c.name;
        // The helper window is hidden again so it stays out of the way of the next case.
        elsewhere.hide();
    }

    // Typing then replaces the old value.
    focus(form->entryPanel().combo_CALL);
    enter(form->entryPanel().combo_CALL);
    typeInto(form->entryPanel().combo_Freq, QStringLiteral("7001.5"));
    EXPECT_EQ(form->entryPanel().combo_Freq->currentText(), QStringLiteral("7001.5"));
}
