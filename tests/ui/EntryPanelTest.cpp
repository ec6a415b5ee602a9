// The entry panel driven by key events, as the operator uses it.
#include "entry/FieldRules.h"
#include "tests/ui/FormFixture.h"

#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>

#include <functional>

using EntryPanel = FormFixture;

TEST_F(EntryPanel, EnterChainConfirmsEachFieldAndReadiesThePostingButton)
{
    EXPECT_FALSE(form->postingButtonBold());
    for (QWidget* field : form->entryFields())
        EXPECT_FALSE(green(field)) << field->objectName().toStdString();

    typeAndEnter(form->combo_CALL, QStringLiteral("ja1abc/1"));
    EXPECT_EQ(form->combo_CALL->currentText(), QStringLiteral("JA1ABC/1")); // typed in upper case
    EXPECT_TRUE(green(form->combo_CALL));
    EXPECT_EQ(form->combo_OperationMode->currentIndex(), 5);
    EXPECT_FALSE(green(form->combo_OperationMode)); // chosen from code: colour unchanged
    EXPECT_TRUE(focused(form->combo_Freq));

    typeInto(form->combo_Freq, QStringLiteral("7001.5"));
    enter(form->combo_Freq);
    EXPECT_TRUE(green(form->combo_Freq));
    EXPECT_TRUE(focused(form->combo_OperationMode));

    enter(form->combo_OperationMode);
    EXPECT_TRUE(green(form->combo_OperationMode));
    EXPECT_TRUE(focused(form->combo_MODE));

    QTest::keyClick(form->combo_MODE, Qt::Key_Down); // SSB, by the operator's hand
    EXPECT_EQ(form->combo_MODE->currentIndex(), 1);
    EXPECT_TRUE(green(form->combo_MODE));
    enter(form->combo_MODE);
    EXPECT_TRUE(focused(form->combo_QTH));

    typeInto(form->combo_QTH, QStringLiteral("東京都八王子"));
    enter(form->combo_QTH);
    EXPECT_TRUE(green(form->combo_QTH));
    EXPECT_TRUE(focused(form->combo_Comments));

    enter(form->combo_Comments); // an empty comment is accepted
    EXPECT_TRUE(green(form->combo_Comments));
    EXPECT_EQ(form->combo_Comments->count(), 0);
    EXPECT_TRUE(focused(form->edt_Password));

    typeInto(form->edt_Password, QStringLiteral("pw"));
    enter(form->edt_Password);
    EXPECT_TRUE(green(form->edt_Password));
    EXPECT_TRUE(focused(form->Button1));
    EXPECT_TRUE(form->postingButtonBold());
    EXPECT_TRUE(desktop.advice.isEmpty());

    EXPECT_EQ(items(form->combo_CALL), QStringList{QStringLiteral("JA1ABC/1")});
    EXPECT_EQ(items(form->combo_Freq), QStringList{QStringLiteral("7001.5")});
    EXPECT_EQ(items(form->combo_QTH), QStringList{QStringLiteral("東京都八王子")});
}

TEST_F(EntryPanel, RefusalsKeepTheFocusAndTheAttentionColour)
{
    struct Case {
        const char* name;
        QWidget* field;
        QString text;
    } cases[] = {
        {"two-letter call sign", form->combo_CALL, QStringLiteral("AB")},
        {"frequency off the band plan", form->combo_Freq, QStringLiteral("137.9")},
        {"frequency that is no number", form->combo_Freq, QStringLiteral("abc")},
        {"three-kanji QTH", form->combo_QTH, QStringLiteral(" 八王子 ")},
        {"one-letter password", form->edt_Password, QStringLiteral("a ")},
    };
    for (const auto& c : cases) {
        form->setFieldColour(c.field, entry::FieldColour::Confirmed);
        if (auto* combo = qobject_cast<QComboBox*>(c.field))
            combo->setEditText(QString());
        else
            static_cast<QLineEdit*>(c.field)->clear();
        form->setFieldColour(c.field, entry::FieldColour::Confirmed);
        typeAndEnter(c.field, c.text);
        EXPECT_FALSE(green(c.field)) << c.name;
        EXPECT_TRUE(focused(c.field)) << c.name;
    }
    EXPECT_EQ(form->combo_CALL->count(), 0);
    EXPECT_EQ(form->combo_OperationMode->currentIndex(), 0); // style left as it was

    focus(form->combo_OperationMode);
    enter(form->combo_OperationMode);
    EXPECT_FALSE(green(form->combo_OperationMode));
    EXPECT_TRUE(focused(form->combo_OperationMode));
}

TEST_F(EntryPanel, PlaceholderModeIsRefusedButTheFocusMovesOn)
{
    focus(form->combo_MODE);
    enter(form->combo_MODE);
    EXPECT_FALSE(green(form->combo_MODE));
    EXPECT_TRUE(focused(form->combo_QTH));
}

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
        {"no tenth digit", QStringLiteral("7001"), true, form->combo_Freq},
        {"point without digit", QStringLiteral("7001."), true, form->combo_Freq},
        {"tenth digit", QStringLiteral("7001.5"), false, form->combo_QTH},
        {"empty frequency", QString(), false, form->combo_QTH},
    };
    for (const auto& c : cases) {
        desktop.advice.clear();
        form->combo_Freq->setEditText(c.freq);
        form->setFieldColour(form->combo_Freq, entry::FieldColour::Confirmed);
        focus(form->combo_MODE);
        form->combo_MODE->setCurrentIndex(2);
        enter(form->combo_MODE);
        EXPECT_EQ(desktop.advice, c.advice ? QStringList{shortText} : QStringList{}) << c.name;
        EXPECT_EQ(green(form->combo_Freq), !c.advice) << c.name;
        EXPECT_TRUE(focused(c.focusAfter)) << c.name;
    }

    // In the frequency field: advice only for a refused frequency without its tenth digit.
    desktop.advice.clear();
    form->combo_Freq->setEditText(QString());
    typeAndEnter(form->combo_Freq, QStringLiteral("7001"));
    EXPECT_TRUE(desktop.advice.isEmpty());
    form->combo_Freq->setEditText(QString());
    typeAndEnter(form->combo_Freq, QStringLiteral("6999"));
    EXPECT_EQ(desktop.advice, QStringList{shortText});
    EXPECT_TRUE(focused(form->combo_Freq));
}

TEST_F(EntryPanel, HistoryKeepsTrimmedValuesOnTopWithoutDuplicates)
{
    for (const QString& call : {QStringLiteral("  JA1AAA  "), QStringLiteral("JA1BBB"),
                                QStringLiteral("JA1AAA"), QStringLiteral("JA1 AAA")}) {
        form->combo_CALL->setEditText(QString());
        typeAndEnter(form->combo_CALL, call);
    }
    EXPECT_EQ(items(form->combo_CALL),
              (QStringList{QStringLiteral("JA1 AAA"), QStringLiteral("JA1BBB"),
                           QStringLiteral("JA1AAA")}));
    // The field keeps what was typed, blanks included.
    EXPECT_EQ(form->combo_CALL->currentText(), QStringLiteral("JA1 AAA"));
}

TEST_F(EntryPanel, FullHistoryDropsTheRestoredEntryThatSortsLast)
{
    // 100 restored entries, in sorted order.
    for (int i = 0; i < 100; ++i)
        form->combo_QTH->addItem(QStringLiteral("PLACE%1").arg(i, 3, 10, QLatin1Char('0')));
    form->combo_QTH->setEditText(QString());
    typeAndEnter(form->combo_QTH, QStringLiteral("AAAA"));
    ASSERT_EQ(form->combo_QTH->count(), 100);
    EXPECT_EQ(form->combo_QTH->itemText(0), QStringLiteral("AAAA"));
    EXPECT_EQ(form->combo_QTH->itemText(99), QStringLiteral("PLACE098"));
}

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
        form->combo_CALL->setEditText(QString());
        typeAndEnter(form->combo_CALL, QStringLiteral("JA1XYZ"));
        form->combo_QTH->setEditText(QStringLiteral("OSAKA"));
        form->combo_MODE->setCurrentIndex(3);
        form->edt_Password->setText(QStringLiteral("secret"));
        form->setFieldColour(form->edt_Password, entry::FieldColour::Confirmed);
        form->setPostingButtonBold(true);
        form->radio_Rmk2->setChecked(true);
        form->state().appliedFromLog = true;
        desktop.shift = c.shift;
        desktop.ctrl = c.ctrl;

        form->Button3->click();

        EXPECT_EQ(form->combo_CALL->count() > 0, c.historyKept) << c.name;
        EXPECT_TRUE(form->combo_CALL->currentText().isEmpty()) << c.name;
        EXPECT_TRUE(form->combo_QTH->currentText().isEmpty()) << c.name;
        EXPECT_EQ(form->combo_OperationMode->currentIndex(), 0) << c.name;
        EXPECT_EQ(form->combo_MODE->currentIndex(), 0) << c.name;
        EXPECT_EQ(form->edt_Password->text(), QStringLiteral("secret")) << c.name;
        EXPECT_TRUE(form->radio_Rmk2->isChecked()) << c.name;
        for (QWidget* field : form->entryFields())
            EXPECT_FALSE(green(field)) << c.name;
        EXPECT_FALSE(form->postingButtonBold()) << c.name;
        EXPECT_FALSE(form->state().appliedFromLog) << c.name;
        EXPECT_TRUE(focused(form->combo_CALL)) << c.name;
    }
}

TEST_F(EntryPanel, OperatorEditsClearTheLoggedContactMarkButCodeDoesNot)
{
    form->state().appliedFromLog = true;
    form->combo_Freq->setEditText(QStringLiteral("7001.0")); // from code, focus elsewhere
    form->combo_MODE->setCurrentIndex(2);
    EXPECT_TRUE(form->state().appliedFromLog);

    type(form->combo_Freq, QStringLiteral("5"));
    EXPECT_FALSE(form->state().appliedFromLog);

    form->state().appliedFromLog = true;
    focus(form->combo_MODE);
    QTest::keyClick(form->combo_MODE, Qt::Key_Down);
    EXPECT_FALSE(form->state().appliedFromLog);
    EXPECT_TRUE(green(form->combo_MODE));

    // Choosing the placeholder by hand turns the style list yellow again.
    form->setFieldColour(form->combo_OperationMode, entry::FieldColour::Confirmed);
    form->combo_OperationMode->setCurrentIndex(1);
    focus(form->combo_OperationMode);
    QTest::keyClick(form->combo_OperationMode, Qt::Key_Up);
    EXPECT_FALSE(green(form->combo_OperationMode));
}

TEST_F(EntryPanel, PasswordTurnsYellowWhenEmptiedBeforeAnyEnter)
{
    form->edt_Password->setText(QStringLiteral("pw"));
    form->setFieldColour(form->edt_Password, entry::FieldColour::Confirmed);
    form->edt_Password->setText(QStringLiteral("p"));
    EXPECT_TRUE(green(form->edt_Password));
    form->edt_Password->setText(QStringLiteral("   "));
    EXPECT_FALSE(green(form->edt_Password));
}

TEST_F(EntryPanel, HandlersCalledDirectlyBehaveLikeKeys)
{
    form->combo_CALL->setEditText(QStringLiteral("JA1ABC/MM"));
    QChar other('a');
    form->combo_CALLKeyPress(form->combo_CALL, other);
    EXPECT_FALSE(green(form->combo_CALL));
    QChar enterKey(13);
    form->combo_CALLKeyPress(form->combo_CALL, enterKey);
    EXPECT_TRUE(green(form->combo_CALL));
    EXPECT_EQ(form->combo_OperationMode->currentIndex(), 9);
    EXPECT_EQ(enterKey, QChar(13));
}

TEST_F(EntryPanel, BadInputNeverCrashesAndHistoryHoldsOnlyStorableText)
{
    const QString longText(5000, QLatin1Char('X'));
    const QString outside = QStringLiteral("한국\U0001F600");
    const QString control = QStringLiteral("\x01\x02\tJA\x7F");
    for (QComboBox* combo :
         {form->combo_CALL, form->combo_Freq, form->combo_QTH, form->combo_Comments}) {
        for (const QString& text : {longText, outside, control, QString(), QStringLiteral("   ")}) {
            combo->setEditText(text);
            focus(combo);
            enter(combo);
        }
        for (int i = 0; i < combo->count(); ++i)
            EXPECT_FALSE(combo->itemText(i).contains(QStringLiteral("한")))
                << combo->objectName().toStdString();
    }
    EXPECT_TRUE(items(form->combo_Comments).contains(QStringLiteral("???")));
}

TEST_F(EntryPanel, UpperCaseLeavesTextBeingComposedAlone)
{
    focus(form->combo_QTH);
    QList<QInputMethodEvent::Attribute> none;
    QInputMethodEvent composing(QStringLiteral("tokyo"), none);
    QApplication::sendEvent(form->combo_QTH, &composing);
    // Still composing: the preedit text is shown as the input method gives it, the field's
    // committed text is untouched.
    EXPECT_EQ(form->combo_QTH->lineEdit()->text(), QString());
    EXPECT_EQ(form->combo_QTH->inputMethodQuery(Qt::ImSurroundingText).toString(), QString());

    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("tokyo東京"));
    QApplication::sendEvent(form->combo_QTH, &commit);
    EXPECT_EQ(form->combo_QTH->currentText(), QStringLiteral("TOKYO東京"));
}

TEST_F(EntryPanel, FocusComingInSelectsTheWholeTextButAClickPlacesTheCaret)
{
    // The last report is still in the fields.
    form->combo_CALL->setEditText(QStringLiteral("JA1ABC"));
    form->combo_Freq->setEditText(QStringLiteral("14025.3"));
    form->combo_OperationMode->setCurrentIndex(6);
    form->combo_MODE->setCurrentIndex(1);
    form->combo_QTH->setEditText(QStringLiteral("TOKYO"));
    form->combo_Comments->setEditText(QStringLiteral("FB"));
    form->edt_Password->setText(QStringLiteral("pa55word"));
    QWidget elsewhere;
    const auto lineEditOf = [](QWidget* field) {
        auto* combo = qobject_cast<QComboBox*>(field);
        return combo ? combo->lineEdit() : static_cast<QLineEdit*>(field);
    };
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
        {"Enter in the call sign", form->combo_Freq, rule(form->combo_CALL), true},
        {"Enter in the mode list", form->combo_QTH, rule(form->combo_MODE), true},
        {"Enter in the QTH", form->combo_Comments, rule(form->combo_QTH), true},
        {"Enter in the comment", form->edt_Password, rule(form->combo_Comments), true},
        {"a rule called as an applied contact calls it", form->combo_Freq,
         [this] {
             focus(form->Button3);
             QChar enterKey(13);
             form->combo_CALLKeyPress(form->combo_CALL, enterKey);
         },
         true},
        {"Tab", form->combo_QTH, key(form->combo_MODE, Qt::Key_Tab), true},
        {"Shift+Tab", form->combo_Comments, key(form->edt_Password, Qt::Key_Backtab), true},
        {"Shift+Tab into the call sign", form->combo_CALL, key(form->combo_Freq, Qt::Key_Backtab),
         true},
        {"a click", form->combo_QTH,
         [&] {
             focus(form->Button3);
             QLineEdit* edit = form->combo_QTH->lineEdit();
             QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(3, edit->height() / 2));
         },
         false},
        {"the window back in front with the focus where it was", form->combo_QTH,
         [&] {
             focus(form->combo_QTH);
             lineEditOf(form->combo_QTH)->deselect();
             elsewhere.show();
             elsewhere.activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
             form->activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
         },
         false},
        {"the window back in front with the focus moved meanwhile", form->combo_Comments,
         [&] {
             focus(form->combo_QTH);
             elsewhere.show();
             elsewhere.activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
             form->combo_Comments->setFocus();
             form->activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
         },
         true},
    };
    for (const Case& c : cases) {
        QLineEdit* edit = lineEditOf(c.field);
        edit->deselect();
        edit->end(false);
        const QString text = edit->text();
        c.moveIn();
        ASSERT_TRUE(focused(c.field)) << c.name;
        EXPECT_EQ(edit->selectedText(), c.selected ? text : QString()) << c.name;
        elsewhere.hide();
    }

    // Typing then replaces the old value.
    focus(form->combo_CALL);
    enter(form->combo_CALL);
    typeInto(form->combo_Freq, QStringLiteral("7001.5"));
    EXPECT_EQ(form->combo_Freq->currentText(), QStringLiteral("7001.5"));
}
