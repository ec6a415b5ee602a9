// The entry panel under the operator's real keys (sent through the X server to the focused
// window): a report typed after another replaces it field by field, and the history list still
// completes what is typed.
#include "tests/browser/BrowserFixture.h"

#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>

namespace {

// The window manager and the engine share a busy machine: generous bounds on every wait.
constexpr int kPatienceMs = 20000;

// Keys as the operator presses them (xdotool key names), to whatever has the X input focus.
void press(const QStringList& keys)
{
    ASSERT_EQ(
        QProcess::execute(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + keys), 0)
        << "xdotool key " << keys.join(QLatin1Char(' ')).toStdString();
}

void typeText(const QString& text)
{
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("type"), text}), 0)
        << "xdotool type " << text.toStdString();
}

// The X server's input focus, where the keys go.
WId xFocus()
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")});
    if (!xdotool.waitForFinished(5000))
        return 0;
    return WId(xdotool.readAllStandardOutput().trimmed().toULongLong());
}

QString pageField(const char* name)
{
    return QStringLiteral("document.querySelector('[name=%1]').value").arg(QLatin1String(name));
}

QString pageChoice(const char* name)
{
    return QStringLiteral("document.querySelector('select[name=%1]').selectedIndex")
        .arg(QLatin1String(name));
}

class TypingOverTheLastReport : public BrowserFixture {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        BrowserFixture::SetUp();
        ASSERT_TRUE(QTest::qWaitFor([&] { return xFocus() == form->winId(); }, kPatienceMs));
    }

    // Types `text` into the focused field's line edit, waits until every key has arrived, and
    // checks that the field shows `shown`.
    void typeInto(QLineEdit* edit, const QString& text, const QString& shown)
    {
        const QWidget* field =
            qobject_cast<QComboBox*>(edit->parentWidget()) ? edit->parentWidget() : edit;
        const std::string name = field->objectName().toStdString();
        QSignalSpy edits(edit, &QLineEdit::textEdited);
        typeText(text);
        EXPECT_TRUE(QTest::qWaitFor([&] { return edits.count() >= text.size(); }, kPatienceMs))
            << name << ": " << edits.count() << " of " << text.size() << " keys arrived";
        EXPECT_EQ(edit->text(), shown) << name;
    }

    // Enter, and the rule's move of the focus to `next`.
    void enterTo(QWidget* next)
    {
        press({QStringLiteral("Return")});
        EXPECT_TRUE(QTest::qWaitFor([&] { return focused(next); }, kPatienceMs))
            << "focus did not reach " << next->objectName().toStdString();
    }

    // Typed text, then what the field shows and has selected.
    struct Typing {
        QString typed;
        QString shown;
        QString selected;
    };
    struct Report {
        QString call;
        std::vector<Typing> freq; // the history list may complete what is typed
        int styleDowns;
        int style;
        int modeDowns;
        int mode;
        QString qth;
        QString comment;
    };

    // One report with the Enter chain, from the call-sign field to the posting button.
    void typeReport(const Report& r)
    {
        ASSERT_TRUE(focused(form->entryPanel().combo_CALL));
        typeInto(form->entryPanel().combo_CALL->lineEdit(), r.call.toLower(), r.call);
        enterTo(form->entryPanel().combo_Freq);
        for (const Typing& t : r.freq) {
            typeInto(form->entryPanel().combo_Freq->lineEdit(), t.typed, t.shown);
            EXPECT_EQ(form->entryPanel().combo_Freq->lineEdit()->selectedText(), t.selected)
                << t.typed.toStdString();
        }
        enterTo(form->entryPanel().combo_OperationMode);
        for (int i = 0; i < r.styleDowns; ++i)
            press({QStringLiteral("Down")});
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return form->entryPanel().combo_OperationMode->currentIndex() == r.style; },
            kPatienceMs));
        enterTo(form->entryPanel().combo_MODE);
        for (int i = 0; i < r.modeDowns; ++i)
            press({QStringLiteral("Down")});
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return form->entryPanel().combo_MODE->currentIndex() == r.mode; }, kPatienceMs));
        enterTo(form->entryPanel().combo_QTH);
        typeInto(form->entryPanel().combo_QTH->lineEdit(), r.qth.toLower(), r.qth);
        enterTo(form->entryPanel().combo_Comments);
        typeInto(form->entryPanel().combo_Comments->lineEdit(), r.comment.toLower(), r.comment);
        enterTo(form->entryPanel().edt_Password);
        typeInto(form->entryPanel().edt_Password, QString::fromLatin1(kPassword),
                 QString::fromLatin1(kPassword));
        enterTo(form->entryPanel().Button1);
        for (QWidget* field : form->entryPanel().entryFields())
            EXPECT_TRUE(green(field)) << field->objectName().toStdString();
    }
};

} // namespace

TEST_F(TypingOverTheLastReport, SecondReportReplacesTheFirstAndIsWhatThePageHolds)
{
    form->entryPanel().combo_CALL->setFocus();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return focused(form->entryPanel().combo_CALL); }, kPatienceMs));
    const Report first{QStringLiteral("JA1ABC"),
                       {{QStringLiteral("7001.5"), QStringLiteral("7001.5"), {}}},
                       1,
                       7,
                       1,
                       1,
                       QStringLiteral("TOKYO"),
                       QStringLiteral("FB SIGS")};
    typeReport(first);
    ASSERT_FALSE(HasFailure());

    // Back to the call sign with Shift+Tab, through every field.
    for (int i = 0; i < 7; ++i)
        press({QStringLiteral("shift+Tab")});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return focused(form->entryPanel().combo_CALL); }, kPatienceMs));

    // "7001" is completed from the history to "7001.5" with ".5" selected; ".8" replaces it.
    const Report second{QStringLiteral("JA2XYZ/3"),
                        {{QStringLiteral("7001"), QStringLiteral("7001.5"), QStringLiteral(".5")},
                         {QStringLiteral(".8"), QStringLiteral("7001.8"), {}}},
                        0,
                        5,
                        2,
                        3,
                        QStringLiteral("OSAKA"),
                        QStringLiteral("TNX")};
    typeReport(second);
    ASSERT_FALSE(HasFailure());

    press({QStringLiteral("Return")}); // the posting button
    ASSERT_TRUE(waitForPage(pageField("txt_CallSignTo") + QStringLiteral("=='JA2XYZ/3'")))
        << "the page holds the call sign "
        << js(pageField("txt_CallSignTo")).toString().toStdString();
    EXPECT_EQ(js(pageField("txt_Freq")).toString(), QStringLiteral("7001.8"));
    EXPECT_EQ(js(pageChoice("ddl_OperationMode")).toInt(), 5);
    EXPECT_EQ(js(pageChoice("ddl_Mode")).toInt(), 3);
    EXPECT_EQ(js(pageField("txt_QTH")).toString(), QStringLiteral("OSAKA"));
    EXPECT_EQ(js(pageField("txt_Comments")).toString(), QStringLiteral("TNX"));
    EXPECT_EQ(js(pageField("txt_Password")).toString(), QString::fromLatin1(kPassword));
}
