// The reference list filled by the Hamlog button from a scripted logger, its keys, and a
// picked contact applied to the entry panel, all through the real handlers.
#include "logger/Exchange.h"
#include "logger/ReferenceColumns.h"
#include "logger/TForm2.h"
#include "site/CppWebBrowser.h"
#include "tests/logger/ScriptedLogger.h"
#include "tests/ui/FormFixture.h"

#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <optional>

namespace {

// The fields of a logged contact that applying reads; the rest are fixed filler.
struct Contact {
    // Defaults give a complete contact; each test overrides only the fields it checks and keeps
    // the rest.
    std::u16string call = u"JA1ABC";
    std::u16string freq = u"7.0245";
    std::u16string mode = u"SSB";
    std::u16string code = u"1001";
    std::u16string remarks1;
    std::u16string remarks2;

    // Each with* returns a changed copy and leaves *this as it was, so calls chain:
    // Contact().withCall(u"JA1ABC/").withFreq(u"14.074") gives a contact with both changed and the
    // other fields at their defaults.
    Contact withCall(std::u16string v) const { return with(&Contact::call, std::move(v)); }
    Contact withFreq(std::u16string v) const { return with(&Contact::freq, std::move(v)); }
    Contact withMode(std::u16string v) const { return with(&Contact::mode, std::move(v)); }
    Contact withCode(std::u16string v) const { return with(&Contact::code, std::move(v)); }
    Contact withRemarks1(std::u16string v) const { return with(&Contact::remarks1, std::move(v)); }
    Contact withRemarks2(std::u16string v) const { return with(&Contact::remarks2, std::move(v)); }

private:
    // Takes a pointer to one of the string members, so the six with* helpers share this single
    // copy-and-assign.
    Contact with(std::u16string Contact::*field, std::u16string v) const
    {
        Contact c = *this;
        c.*field = std::move(v);
        return c;
    }
};

// Lays the contact out as the fourteen fields after No, in header order: Call, Date, Time, His,
// My, Freq, Mode, Code, GL, QSL, Name, QTH, Remarks1, Remarks2. So Call lands in list column 1 and
// Freq in column 6, which rowTexts(...)[1] and [6] read back.
std::vector<std::u16string> fieldsOf(const Contact& c)
{
    return {c.call,     u"2024/05/01", u"12:34J", u"59", u"59",   c.freq,
            c.mode,     c.code,        u"PM95",   u"J",  u"Taro", u"東京都八王子市",
            c.remarks1, c.remarks2};
}

} // namespace

// Runs every test against the main window's own reference list and picker. Logger traffic goes to
// the scripted script, and posting goes to a closed local port.
class ReferenceList : public FormFixture {
protected:
    void SetUp() override
    {
        FormFixture::SetUp();
        // An ASSERT in the base SetUp only returns from that function, so a window that never
        // became active is caught here and the rest is skipped.
        if (HasFatalFailure())
            return;
        // Borrowed from the picker that form owns. TearDown nulls it before the base resets form.
        form2 = &form->contactPicker().referenceList();
        // The factory holds the same shared script, so tests reset it by assigning through the
        // pointer (*script = ...), never by replacing the pointer.
        form->contactPicker().setLoggerTransportFactory(scriptedLoggerFactory(script));
        form->sitePane().setSiteBase(
            QStringLiteral("http://127.0.0.1:9")); // a closed port: goes nowhere
    }
    void TearDown() override
    {
        form2 = nullptr;
        FormFixture::TearDown();
    }

    // Calls the handler directly with Button4 as sender. ClickingTheHamlogButtonRunsTheExchange
    // covers the real mouse path to the same result.
    void pressHamlog() { form->Button4Click(form->entryPanel().Button4); }
    void pressInList(Qt::Key key) { QTest::keyClick(form2->ListView1, key); }

    // One logger window whose input window holds `contact`; nothing else answers.
    void offer(const Contact& contact)
    {
        *script = LoggerScript{};
        const auto w = script->addWindow("TThwin");
        script->answer(w, logger::inputRequestCode, contactAnswer(1, fieldsOf(contact)));
        pressHamlog();
        // A fatal failure here returns only from offer, so callers check HasFatalFailure before
        // going on, as apply does.
        ASSERT_EQ(form2->ListView1->topLevelItemCount(), 1);
    }
    void apply(const Contact& contact)
    {
        offer(contact);
        if (!HasFatalFailure())
            pressInList(Qt::Key_Return);
    }

    // Column 0 holds the window number and source, such as "1-入力", "1-12" or "2--1".
    QStringList captions() const
    {
        QStringList list;
        for (int i = 0; i < form2->ListView1->topLevelItemCount(); ++i)
            list << form2->ListView1->topLevelItem(i)->text(0);
        return list;
    }
    // Reads all referenceColumnCount cells of the row: the caption followed by the fourteen
    // contact fields.
    QStringList rowTexts(int row) const
    {
        QStringList texts;
        const QTreeWidgetItem* item = form2->ListView1->topLevelItem(row);
        for (int c = 0; c < int(logger::referenceColumnCount); ++c)
            texts << item->text(c);
        return texts;
    }
    // The Attention counterpart of the fixture's green check.
    bool yellow(const QWidget* field) const
    {
        return form->entryPanel().fieldColour(field) == entry::FieldColour::Attention;
    }

    // Shared with the transport factory set in SetUp.
    std::shared_ptr<LoggerScript> script = std::make_shared<LoggerScript>();
    TForm2* form2 = nullptr;
};

// Only windows of class "TThwin" are asked, numbered 1 and 2 in order; the "OtherWindow" entry
// gets no rows despite its title.
TEST_F(ReferenceList, HamlogButtonListsEachWindowsContactsInOrder)
{
    const auto w1 = script->addWindow("TThwin", "Hamlog for Windows Ver 5.31");
    script->addWindow("OtherWindow", "Hamlog"); // only the class name counts
    const auto w2 = script->addWindow("TThwin", "Hamlog 5.25");
    script->answer(w1, logger::inputRequestCode,
                   contactAnswer(1, fieldsOf(Contact().withCall(u"JA1IN"))));
    script->answer(w1, logger::selectionRequestCode,
                   contactAnswer(1, fieldsOf(Contact().withCall(u"JA1SEL"))));
    // With a count of 12, records 12 down to 3 are asked: ten in all, the same number as the
    // second window's 0 to -9.
    script->answerCount(w1, 12);
    for (long n = 12; n >= 3; --n)
        script->answerRecord(w1, n,
                             contactAnswer(1, fieldsOf(Contact().withCall(
                                                  u"JA1R" + text::fromAnsi(std::to_string(n))))));
    // The second window is an old version: selection and records carry Call on line 0; its
    // count is unanswered, so its records are asked for 0 down to -9.
    script->answer(w2, logger::selectionRequestCode,
                   contactAnswer(0, fieldsOf(Contact().withCall(u""))));
    // The second window's selection has an empty Call and its input request is unscripted, so the
    // test expects neither to give a row.
    script->answerRecord(w2, 0, contactAnswer(0, fieldsOf(Contact().withCall(u"JA2OLD"))));
    // Record -1 is answered with nothing, and the test expects a row of empty cells for it.
    // Records -2 to -9 are unscripted and give no rows.
    script->answerRecord(w2, -1, std::nullopt);

    pressHamlog();

    EXPECT_TRUE(form2->isVisible());
    EXPECT_EQ(form2->windowTitle(), QStringLiteral("Marlwick v1.25  - Hamlog参照リスト"));
    QStringList headers;
    for (int c = 0; c < form2->ListView1->columnCount(); ++c)
        headers << form2->ListView1->headerItem()->text(c);
    EXPECT_EQ(headers, (QStringList{"No", "Call", "Date", "Time", "His", "My", "Freq", "Mode",
                                    "Code", "GL", "QSL", "Name", "QTH", "Remarks1", "Remarks2"}));
    // Row order: window 1 input, selection, then records 12 to 3 (rows 0 to 11), then window 2's
    // records 0 and -1 (rows 12 and 13).
    QStringList expected{QStringLiteral("1-入力"), QStringLiteral("1-選択")};
    for (int n = 12; n >= 3; --n)
        expected << QStringLiteral("1-%1").arg(n);
    expected << QStringLiteral("2-0") << QStringLiteral("2--1");
    EXPECT_EQ(captions(), expected);
    EXPECT_EQ(form2->selectedRow(), 0);

    QStringList first{QStringLiteral("1-入力")};
    for (const auto& field : fieldsOf(Contact().withCall(u"JA1IN")))
        first << QString::fromStdU16String(field);
    EXPECT_EQ(rowTexts(0), first);
    EXPECT_EQ(rowTexts(12)[1], QStringLiteral("JA2OLD"));
    // All ten record requests reach the second window even though only two of them give rows.
    std::vector<std::string> w2Records;
    for (const auto& send : script->sends) {
        if (send.window == w2 && send.code == logger::recordRequestCode)
            w2Records.push_back(send.data);
    }
    EXPECT_EQ(w2Records, (std::vector<std::string>{"0", "-1", "-2", "-3", "-4", "-5", "-6", "-7",
                                                   "-8", "-9"}));
    EXPECT_EQ(rowTexts(13), (QStringList{QStringLiteral("2--1")} + QStringList(14, QString())));

    // No logger window: the list is shown again with its earlier rows.
    form2->hide();
    *script = LoggerScript{};
    // With no "TThwin" window, the earlier rows are kept rather than cleared.
    script->addWindow("OtherWindow", "Hamlog");
    pressHamlog();
    EXPECT_TRUE(form2->isVisible());
    EXPECT_EQ(captions(), expected);
}

// A real click on Button4 reaches the same exchange as pressHamlog.
TEST_F(ReferenceList, ClickingTheHamlogButtonRunsTheExchange)
{
    const auto w = script->addWindow("TThwin");
    script->answer(w, logger::inputRequestCode, contactAnswer(1, fieldsOf(Contact())));
    QTest::mouseClick(form->entryPanel().Button4, Qt::LeftButton);
    EXPECT_TRUE(form2->isVisible());
    EXPECT_EQ(captions(), QStringList{QStringLiteral("1-入力")});
}

// Column 12 is QTH. The stored width of 300 survives every case except Shift with Ctrl, which
// resets it to 260. Column 1 shows 81 each time.
TEST_F(ReferenceList, OnlyShiftWithCtrlBringsBackTheDefaultWidths)
{
    script->addWindow("TThwin");
    struct Case {
        const char* name;
        bool shift;
        bool ctrl;
        int expectedWidth;
    } cases[] = {
        {"no modifier", false, false, 300},
        {"shift alone", true, false, 300},
        {"ctrl alone", false, true, 300},
        {"shift and ctrl", true, true, 260},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Hiding first matters, because hiding stores the shown widths into the table. Setting 300
        // afterwards keeps that stored value from being overwritten.
        form2->hide();
        form->contactPicker().referenceColumns()[12].width = 300;
        desktop.shift = c.shift;
        desktop.ctrl = c.ctrl;
        pressHamlog();
        EXPECT_EQ(form2->ListView1->columnWidth(12), c.expectedWidth);
        EXPECT_EQ(form2->ListView1->columnWidth(1), 81);
    }

    // While the list is shown, the reset changes only the stored widths; the next hiding
    // stores the shown ones over them.
    desktop.shift = desktop.ctrl = false;
    form2->ListView1->header()->resizeSection(12, 333);
    desktop.shift = desktop.ctrl = true;
    pressHamlog();
    EXPECT_EQ(form->contactPicker().referenceColumns()[12].width, 260);
    EXPECT_EQ(form2->ListView1->columnWidth(12), 333);
    form2->hide();
    EXPECT_EQ(form->contactPicker().referenceColumns()[12].width, 333);
}

// Esc leaves the panel exactly as the test set it: Call text and Confirmed colour, Freq text, MODE
// index 0, and no log record marked as applied.
TEST_F(ReferenceList, EscHidesWithoutTouchingThePanelAndKeepsAWidenedColumn)
{
    offer(Contact().withCall(u"JA9ZZZ").withFreq(u"14.074"));
    form->entryPanel().combo_CALL->setEditText(QStringLiteral("JA1XYZ"));
    form->entryPanel().combo_Freq->setEditText(QStringLiteral("7001.5"));
    form->entryPanel().setFieldColour(form->entryPanel().combo_CALL, entry::FieldColour::Confirmed);
    form2->ListView1->header()->resizeSection(13, 500); // the operator drags Remarks1 wider

    pressInList(Qt::Key_Escape);

    EXPECT_FALSE(form2->isVisible());
    EXPECT_EQ(form->entryPanel().combo_CALL->currentText(), QStringLiteral("JA1XYZ"));
    EXPECT_EQ(form->entryPanel().combo_Freq->currentText(), QStringLiteral("7001.5"));
    EXPECT_EQ(form->entryPanel().combo_MODE->currentIndex(), 0);
    EXPECT_TRUE(green(form->entryPanel().combo_CALL));
    EXPECT_TRUE(yellow(form->entryPanel().combo_Freq));
    EXPECT_FALSE(form->entryPanel().applied().appliedFromLog);
    // The widened Remarks1 is stored on hiding and shown again by the next Hamlog press.
    EXPECT_EQ(form->contactPicker().referenceColumns()[13].width, 500);

    pressHamlog();
    EXPECT_EQ(form2->ListView1->columnWidth(13), 500);
}

TEST_F(ReferenceList, EnterAndDoubleClickApplyTheRow)
{
    struct Case {
        const char* name;
        bool doubleClick;
    } cases[] = {{"enter", false}, {"double click", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing Call each round means the second case must apply the row itself, rather than
        // pass on the first case's value.
        form->entryPanel().combo_CALL->setEditText(QString());
        offer(Contact().withCall(u"JA2DEF"));
        if (c.doubleClick) {
            // The click position is taken from the laid-out viewport, so the window must be
            // exposed first.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(form2));
            QTreeWidget* list = form2->ListView1;
            // On the Call cell: the row is wider than the window.
            const QPoint at(list->columnViewportPosition(1) + 10,
                            list->visualItemRect(list->topLevelItem(0)).center().y());
            // As the system delivers one: the second press comes with the double click.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
        } else {
            pressInList(Qt::Key_Return);
        }
        EXPECT_EQ(form->entryPanel().combo_CALL->currentText(), QStringLiteral("JA2DEF"));
        EXPECT_FALSE(form2->isVisible());
    }
}

// A double click that hits no row still hides the list and runs the Enter chain. With the
// selection cleared, there is no contact to apply.
TEST_F(ReferenceList, DoubleClickBelowTheRowsStillApplies)
{
    offer(Contact().withCall(u"JA9ZZZ"));
    form2->ListView1->clearSelection();
    form->entryPanel().combo_CALL->setEditText(QStringLiteral("JA1XYZ"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form2));
    QWidget* viewport = form2->ListView1->viewport();
    // Five pixels above the viewport's bottom edge is below the single row; the next line asserts
    // that no item is there.
    const QPoint below(20, viewport->height() - 5);
    ASSERT_EQ(form2->ListView1->itemAt(below), nullptr);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, below);
    QTest::mousePress(viewport, Qt::LeftButton, {}, below);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, below);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, below);

    // No row: the list hides and the Enter chain confirms the current call sign.
    EXPECT_FALSE(form2->isVisible());
    EXPECT_EQ(form->entryPanel().combo_CALL->currentText(), QStringLiteral("JA1XYZ"));
    EXPECT_TRUE(green(form->entryPanel().combo_CALL));
}

TEST_F(ReferenceList, AppliedFrequencyAndModeFollowTheLog)
{
    struct Case {
        const char* name;
        std::u16string freq;
        std::u16string mode;
        QString khz;
        QString modeItem;
        std::string loggedFreq;
        std::string loggedMode;
    } cases[] = {
        {"half-way tenth goes up", u"14.07405", u"FT8", "14074.1", "FT8", "14.07405", "FT8"},
        {"40 m, mode case ignored", u" 7.0245 ", u"WIRES", "7024.5", "WiRES", "7.0245", "WIRES"},
        {"160 m, unknown mode", u"1.9105", u"LSB", "1910.5", QStringLiteral("選択してください"),
         "1.9105", "LSB"},
        {"unreadable frequency", u"abc", u"cw", "0.0", "CW", "abc", "cw"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A bare "/" keeps the style unchosen, so the mode rule leaves the record standing.
        apply(Contact().withCall(u"JA1ABC/").withFreq(c.freq).withMode(c.mode));
        EXPECT_EQ(form->entryPanel().combo_Freq->currentText(), c.khz);
        EXPECT_EQ(form->entryPanel().combo_MODE->currentText(), c.modeItem);
        EXPECT_EQ(form->entryPanel().applied().loggedFreqText, c.loggedFreq);
        EXPECT_EQ(form->entryPanel().applied().loggedModeText, c.loggedMode);
    }
}

// The radio button picks which remarks field is read. The cases expect a "□NN" label ending in a
// comma to give the QTH, with that label and the following word removed from the comment. The
// comment is uppercased with double spaces collapsed: "移動 □01北海道-123,name  text" gives "移動 TEXT".
// Choosing none gives Code as QTH and an empty comment.
TEST_F(ReferenceList, RemarksGiveQthAndCommentAndTheirHighlight)
{
    struct Case {
        const char* name;
        QRadioButton* choice;
        Contact contact;
        QString qth;
        QString comment;
        bool qthYellow;
        bool commentYellow;
    } cases[] = {
        {"choice none: code as QTH, empty comment", form->entryPanel().radio_RmkNone,
         Contact().withCode(u"1001").withRemarks1(u"□10東京都-23,x 移動"), "1001", "", false, true},
        {"prefecture label in remarks 1", form->entryPanel().radio_Rmk1,
         Contact().withRemarks1(u"□10東京都-23,道の駅八王子滝山 移動運用"),
         QStringLiteral("東京都-23"), QStringLiteral("移動運用"), true, true},
        {"prefecture label in remarks 2", form->entryPanel().radio_Rmk2,
         Contact().withRemarks1(u"QSL via bureau").withRemarks2(u"移動 □01北海道-123,name  text"),
         QStringLiteral("北海道-123"), QStringLiteral("移動 TEXT"), true, true},
        {"rs inside a word", form->entryPanel().radio_Rmk1,
         Contact().withCode(u"1001").withRemarks1(u"cars parked"), "1001", "CARS PARKED", true,
         true},
        {"plain comment", form->entryPanel().radio_Rmk1,
         Contact().withCode(u"1001").withRemarks1(u"QSL via bureau"), "1001", "QSL VIA BUREAU",
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.choice->setChecked(true);
        apply(c.contact);
        EXPECT_EQ(form->entryPanel().combo_QTH->currentText(), c.qth);
        EXPECT_EQ(form->entryPanel().combo_Comments->currentText(), c.comment);
        EXPECT_EQ(yellow(form->entryPanel().combo_QTH), c.qthYellow);
        EXPECT_EQ(yellow(form->entryPanel().combo_Comments), c.commentYellow);
    }
}

// Style indices follow the suffix: no suffix gives 6, "/1" gives 5, "/M" gives 2, and a bare "/"
// gives 0. Only the unchosen style keeps the record marked as applied. The logged frequency and
// mode are recorded in every case.
TEST_F(ReferenceList, StyleComesFromTheCallSignAndDecidesTheRecord)
{
    struct Case {
        const char* name;
        std::u16string call;
        int style;
        bool appliedKept;
    } cases[] = {
        {"no suffix: fixed", u"JA1ABC", 6, false},
        {"portable area", u"JA1ABC/1", 5, false},
        {"mobile", u"JA1ABC/M", 2, false},
        {"bare slash: none chosen", u"JA1ABC/", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        apply(Contact().withCall(c.call).withFreq(u"7.0245").withMode(u"SSB"));
        EXPECT_EQ(form->entryPanel().combo_CALL->currentText(), QString::fromStdU16String(c.call));
        EXPECT_EQ(form->entryPanel().combo_OperationMode->currentIndex(), c.style);
        EXPECT_EQ(form->entryPanel().applied().appliedFromLog, c.appliedKept);
        EXPECT_EQ(form->entryPanel().applied().loggedFreqText, "7.0245");
        EXPECT_EQ(form->entryPanel().applied().loggedModeText, "SSB");
    }

    // A call sign the field refuses leaves the style as it was.
    {
        // Blocking signals sets index 3 without running the panel's change handler. The blocker
        // ends with the braces.
        const QSignalBlocker block(form->entryPanel().combo_OperationMode);
        form->entryPanel().combo_OperationMode->setCurrentIndex(3);
    }
    // "AB" is refused by the Call field, so the style stays at 3 and Call turns to Attention.
    apply(Contact().withCall(u"AB"));
    EXPECT_EQ(form->entryPanel().combo_OperationMode->currentIndex(), 3);
    EXPECT_TRUE(yellow(form->entryPanel().combo_CALL));
}

// With no row selected, Enter hides the list and confirms the values already typed, giving the
// same results as typing them in the panel.
TEST_F(ReferenceList, NoSelectedRowRunsTheEnterChainOnCurrentValues)
{
    offer(Contact().withCall(u"JA9ZZZ"));
    form2->ListView1->clearSelection();
    ASSERT_EQ(form2->selectedRow(), -1);
    form->entryPanel().combo_CALL->setEditText(QStringLiteral("JA1XYZ/3"));
    form->entryPanel().combo_Freq->setEditText(QStringLiteral("7001.5"));
    form->entryPanel().combo_QTH->setEditText(QStringLiteral("東京都八王子"));
    form->entryPanel().combo_Comments->setEditText(QStringLiteral("cars"));

    pressInList(Qt::Key_Return);

    EXPECT_FALSE(form2->isVisible());
    EXPECT_EQ(form->entryPanel().combo_CALL->currentText(), QStringLiteral("JA1XYZ/3"));
    EXPECT_TRUE(green(form->entryPanel().combo_CALL));
    // "/3" counts as a portable area, like "/1", giving style 5.
    EXPECT_EQ(form->entryPanel().combo_OperationMode->currentIndex(), 5);
    EXPECT_TRUE(green(form->entryPanel().combo_Freq));
    EXPECT_EQ(form->entryPanel().combo_QTH->currentText(), QStringLiteral("東京都八王子"));
    // Highlighted by the comment text alone.
    EXPECT_TRUE(yellow(form->entryPanel().combo_QTH));
    EXPECT_TRUE(yellow(form->entryPanel().combo_Comments));
    EXPECT_FALSE(form->entryPanel().applied().appliedFromLog);
    EXPECT_TRUE(form->sitePane().CppWebBrowser1->url().isEmpty()); // no password: no posting
}

// Shift with Ctrl only keeps the list open. Whether a post happens depends on the password alone.
TEST_F(ReferenceList, ShiftCtrlKeepsTheListAndAPasswordPosts)
{
    struct Case {
        const char* name;
        bool shiftCtrl;
        QString password;
        bool posts;
    } cases[] = {
        {"plain, no password", false, "", false},
        {"plain, password", false, "pw", true},
        {"shift and ctrl, no password", true, "", false},
        {"shift and ctrl, password", true, "pw", true},
    };
    int caseNumber = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case its own closed-port address, so a navigation shows which case made it.
        form->sitePane().setSiteBase(QStringLiteral("http://127.0.0.1:9/case%1").arg(++caseNumber));
        // Modifiers are cleared for offer's Hamlog press, where Shift with Ctrl would reset the
        // stored widths. They are set again just before Enter.
        desktop.shift = desktop.ctrl = false;
        form->entryPanel().edt_Password->setText(c.password);
        offer(Contact().withCall(u"JA1ABC/1").withFreq(u"7.0245").withMode(u"SSB"));
        desktop.shift = desktop.ctrl = c.shiftCtrl;
        pressInList(Qt::Key_Return);

        EXPECT_EQ(form2->isVisible(), c.shiftCtrl);
        EXPECT_EQ(form->entryPanel().combo_CALL->currentText(), QStringLiteral("JA1ABC/1"));
        EXPECT_EQ(form->entryPanel().combo_OperationMode->currentIndex(), 5);
        EXPECT_EQ(form->entryPanel().combo_Freq->currentText(), QStringLiteral("7024.5"));
        // The style is chosen, so the mode rule found the focus in the main window and
        // cleared the record, list kept open or not.
        EXPECT_FALSE(form->entryPanel().applied().appliedFromLog);
        if (!c.posts) {
            EXPECT_TRUE(focused(form->entryPanel().edt_Password)); // the Enter chain's last stop
        }
        // A post shows as the browser navigating to exactly the address in edt_URL, which is
        // unique to each case.
        EXPECT_EQ(form->sitePane().CppWebBrowser1->url() == QUrl(form->sitePane().edt_URL->text()),
                  c.posts);
        if (c.posts) {
            EXPECT_TRUE(green(form->entryPanel().edt_Password));
            EXPECT_FALSE(form->entryPanel().postingButtonBold()); // pressed: plain again
        }
    }
}

// Malformed answers must still give predictable rows, and applying them must not fail.
TEST_F(ReferenceList, BadLoggerAnswersGiveTheirRowsAndApplyingThemHolds)
{
    const std::string contact = contactAnswer(1, fieldsOf({}));
    std::string manyLines = "0\r\nJA1ABC";
    for (int i = 0; i < 300; ++i)
        manyLines += "\r\nx";
    // The count is unanswered or unreadable in every case, so the records asked for are 0
    // down to -9.
    QStringList records;
    // Captions for the ten records asked when the count is unanswered or unreadable: "1-0" down to
    // "1--9".
    for (int n = 0; n >= -9; --n)
        records << QStringLiteral("1-%1").arg(n);
    const QStringList inputAndRecords = QStringList{QStringLiteral("1-入力")} + records;
    // The cases expect an embedded NUL to end the answer, so "JA1\0ABC" gives Call "JA1" and an
    // empty Freq. They expect a 1021-byte answer read whole but a 1022-byte one read as empty, so
    // no "1-入力" row appears and its records give empty cells. A reply-less answer gives no rows. A
    // lone lead byte shows as U+FFFD. Only CRLF splits lines, so "JA\n1" stays one Call.
    struct Case {
        const char* name;
        std::optional<std::string> input;
        std::optional<std::string> count;
        std::optional<std::string> record;
        QStringList captions;
        QString firstCall, firstFreq, lastCall;
    } cases[] = {
        {"NUL byte ends the answer",
         std::string("0\r\nJA1\0ABC\r\n7.0\r\n", 17),
         std::nullopt,
         std::nullopt,
         {QStringLiteral("1-入力")},
         "JA1",
         "",
         "JA1"},
        {"1021 bytes taken whole",
         contact + std::string(1021 - contact.size(), 'a'),
         std::nullopt,
         std::nullopt,
         {QStringLiteral("1-入力")},
         "JA1ABC",
         "7.0245",
         "JA1ABC"},
        {"1022 bytes read as empty", contact + std::string(1022 - contact.size(), 'a'),
         std::nullopt, std::string(1022, 'b'), records, "", "", ""},
        {"answered without a reply", std::nullopt, std::nullopt, std::nullopt, {}, "", "", ""},
        {"garbage count", contact, std::string("\xff\xfe\x81\x40junk\x81"), contact,
         inputAndRecords, "JA1ABC", "7.0245", "JA1ABC"},
        {"hundreds of lines", manyLines, manyLines, manyLines, inputAndRecords, "JA1ABC", "x",
         "JA1ABC"},
        {"lone lead bytes", std::string("0\r\nJA1\x81\r\n\x81\r\n\xfd\xfe\r\n"), std::nullopt,
         std::string("\x82"), inputAndRecords, QStringLiteral("JA1\uFFFD"), "", ""},
        {"bare CR and LF",
         std::string("\n\rJA1ABC\r\r\nJA\n1\r\n"),
         std::nullopt,
         std::nullopt,
         {QStringLiteral("1-入力")},
         "JA\n1",
         "",
         "JA\n1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        *script = LoggerScript{};
        const auto w = script->addWindow("TThwin");
        script->answer(w, logger::inputRequestCode, c.input);
        // An unscripted count is left out, so records are asked from 0 down to -9.
        if (c.count)
            script->answer(w, logger::countRequestCode, c.count);
        if (c.record) {
            for (long n = 0; n >= -9; --n)
                script->answerRecord(w, n, c.record);
        }
        // Clearing keeps rows from the previous case out of this case's captions.
        form2->ListView1->clear();

        pressHamlog();

        ASSERT_EQ(captions(), c.captions);
        // With no rows there is nothing to select or apply.
        if (c.captions.isEmpty())
            continue;
        EXPECT_EQ(rowTexts(0)[1], c.firstCall);
        EXPECT_EQ(rowTexts(0)[6], c.firstFreq);
        // The last row's Call checks the final record taken, such as "" for the empty record rows.
        EXPECT_EQ(rowTexts(int(c.captions.size()) - 1)[1], c.lastCall);
        EXPECT_EQ(form2->selectedRow(), 0);
        pressInList(Qt::Key_Return); // applying whatever came must not break either
        EXPECT_FALSE(form2->isVisible());
    }
}
