// The frequency and mode fields follow Hamlib's rigctld with its dummy radio, in the real
// window on a real desktop: until the operator types, chooses or applies a logged contact,
// not while a field holds the focus, once more before a post and again after it; and a radio
// that is silent or absent leaves the fields as they are.
#include "app/SettingsPath.h"
#include "logger/ContactSources.h"
#include "logger/RigLink.h"
#include "logger/TForm2.h"
#include "tests/browser/BrowserFixture.h"
#include "tests/logger/Rigctld.h"

#include <QLineEdit>
#include <QTcpServer>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

constexpr int kPatienceMs = 20000;

QString modeText(const TForm1& form) { return form.entryPanel().combo_MODE->currentText(); }
QString freqText(const TForm1& form) { return form.entryPanel().combo_Freq->currentText(); }

class RadioFollow : public BrowserFixture {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        port = tests::freeTcpPort();
        rigctld = std::make_unique<tests::Rigctld>(port);
        if (startsRigctld()) {
            ASSERT_TRUE(rigctld->start());
        }
        std::ofstream(iniPath(), std::ios::binary)
            << "[Rig]\r\nModel=2\r\nPort=127.0.0.1:" << radioPort() << "\r\nPoll=200\r\n";
        BrowserFixture::SetUp();
        if (HasFatalFailure())
            return;
        form->FormCreate(); // reads the settings file, which names the radio
        form->sitePane().setSiteBase(site->base());
        ASSERT_NE(form->rigLink(), nullptr);
    }
    void TearDown() override
    {
        BrowserFixture::TearDown();
        rigctld.reset();
        std::error_code ec;
        fs::remove(iniPath(), ec);
    }
    virtual bool startsRigctld() const { return true; }
    virtual quint16 radioPort() const { return port; }
    static fs::path iniPath()
    {
        return app::settingsPathFor(
            fs::path(QCoreApplication::applicationFilePath().toStdString()));
    }

    // Turns the radio's knobs and waits until the window's link has read them.
    void tune(const char* hz, const char* mode, const QString& status)
    {
        ASSERT_TRUE(rigctld->set({"F", hz, "M", mode, "0"}));
        ASSERT_TRUE(waitFor([&] { return form->statusLineText() == status; }, kPatienceMs))
            << form->statusLineText().toStdString();
        QApplication::processEvents();
    }
    bool fieldsShow(const QString& freq, const QString& mode)
    {
        return waitFor([&] { return freqText(*form) == freq && modeText(*form) == mode; },
                       kPatienceMs);
    }

    quint16 port = 0;
    std::unique_ptr<tests::Rigctld> rigctld;
};

TEST_F(RadioFollow, FieldsFollowUntilTheOperatorTypesOrChooses)
{
    tune("7041500", "CW", QStringLiteral("無線機: 7041.5 kHz CW"));
    ASSERT_TRUE(fieldsShow(QStringLiteral("7041.5"), QStringLiteral("CW")));
    EXPECT_TRUE(green(form->entryPanel().combo_Freq)) << "in the band plan";
    EXPECT_TRUE(green(form->entryPanel().combo_MODE));
    EXPECT_TRUE(desktop.advice.isEmpty()) << "a poll never asks the operator";
    EXPECT_TRUE(focused(form->entryPanel().combo_CALL)) << "nor moves the focus";
    EXPECT_EQ(form->entryPanel().combo_Freq->count(), 0) << "nor adds to the history";

    // Out of the band plan: yellow, as the Enter rule would colour it.
    tune("7250000", "USB", QStringLiteral("無線機: 7250.0 kHz USB"));
    ASSERT_TRUE(fieldsShow(QStringLiteral("7250.0"), QStringLiteral("SSB")));
    EXPECT_FALSE(green(form->entryPanel().combo_Freq));

    // Enter on the radio's own value confirms it and holds nothing.
    tune("7041500", "CW", QStringLiteral("無線機: 7041.5 kHz CW"));
    ASSERT_TRUE(fieldsShow(QStringLiteral("7041.5"), QStringLiteral("CW")));
    focus(form->entryPanel().combo_Freq);
    enter(form->entryPanel().combo_Freq);
    ASSERT_FALSE(focused(form->entryPanel().combo_Freq));
    tune("7074000", "USB", QStringLiteral("無線機: 7074.0 kHz USB"));
    EXPECT_TRUE(fieldsShow(QStringLiteral("7074.0"), QStringLiteral("SSB")));

    // The operator types a frequency (and leaves without Enter) and chooses a mode: both stay
    // through the next readings.
    type(form->entryPanel().combo_Freq, QStringLiteral("7100"));
    form->entryPanel().combo_MODE->setFocus();
    QTest::keyClick(form->entryPanel().combo_MODE, Qt::Key_Down); // the list's next item
    const QString chosen = modeText(*form);
    ASSERT_NE(chosen, QStringLiteral("SSB"));
    focus(form->entryPanel().combo_QTH);
    tune("14074000", "PKTUSB", QStringLiteral("無線機: 14074.0 kHz PKTUSB"));
    tune("21074000", "FM", QStringLiteral("無線機: 21074.0 kHz FM"));
    EXPECT_EQ(freqText(*form), QStringLiteral("7100"));
    EXPECT_EQ(modeText(*form), chosen);

    // The clear button starts a new report: the fields take the radio's values at once.
    form->entryPanel().Button3->click();
    EXPECT_TRUE(fieldsShow(QStringLiteral("21074.0"), QStringLiteral("FM")));
}

TEST_F(RadioFollow, AFieldWithTheFocusTakesTheRadioOnceLeft)
{
    tune("3535000", "CW", QStringLiteral("無線機: 3535.0 kHz CW"));
    ASSERT_TRUE(fieldsShow(QStringLiteral("3535.0"), QStringLiteral("CW")));
    focus(form->entryPanel().combo_Freq);
    tune("7041500", "CW", QStringLiteral("無線機: 7041.5 kHz CW"));
    EXPECT_EQ(freqText(*form), QStringLiteral("3535.0")) << "not under the operator's caret";
    QTest::keyClick(form->entryPanel().combo_Freq, Qt::Key_Tab);
    EXPECT_TRUE(fieldsShow(QStringLiteral("7041.5"), QStringLiteral("CW")));
}

TEST_F(RadioFollow, AnAppliedContactHoldsBothFieldsAsLogged)
{
    tune("7041500", "CW", QStringLiteral("無線機: 7041.5 kHz CW"));
    TForm2& list = form->contactPicker().referenceList();
    logger::ReferenceRow row;
    row.caption = "1";
    row.fields = {"JA1XYZ", "26/12/14", "0512J", "599", "599", "14.0255", "CW",
                  "1001",   "",         "",      "",    "",    "",        ""};
    list.ListView1->addTopLevelItem(logger::referenceItem(row));
    list.show();
    list.ListView1->setCurrentItem(list.ListView1->topLevelItem(0));
    QTest::keyClick(list.ListView1, Qt::Key_Return);
    ASSERT_EQ(freqText(*form), QStringLiteral("14025.5"));

    tune("21074000", "USB", QStringLiteral("無線機: 21074.0 kHz USB"));
    EXPECT_EQ(freqText(*form), QStringLiteral("14025.5"));
    EXPECT_EQ(modeText(*form), QStringLiteral("CW"));
    EXPECT_EQ(form->entryPanel().applied().loggedFreqText, "14.0255");
}

TEST_F(RadioFollow, APostReadsTheRadioOnceMoreAndTheFieldsFollowAgainAfterIt)
{
    form->entryPanel().combo_CALL->setEditText(QStringLiteral("JA1ABC"));
    tune("7041500", "CW", QStringLiteral("無線機: 7041.5 kHz CW"));
    ASSERT_TRUE(fieldsShow(QStringLiteral("7041.5"), QStringLiteral("CW")));

    // The radio moves and the posting button is pressed before the next poll could tell.
    ASSERT_TRUE(rigctld->set({"F", "7012300", "M", "CW", "0"}));
    form->entryPanel().Button1->click();
    ASSERT_TRUE(waitForPage(QStringLiteral("document.querySelector('[name=txt_Freq]')&&"
                                           "document.querySelector('[name=txt_Freq]').value=="
                                           "'7012.3'")))
        << "the page was not filled with the radio's frequency of the press";

    // A typed frequency is posted as typed; after the post the field follows the radio again.
    typeAndEnter(form->entryPanel().combo_Freq, QStringLiteral("7100"));
    form->entryPanel().Button1->click();
    ASSERT_TRUE(waitForPage(QStringLiteral("document.querySelector('[name=txt_Freq]')&&"
                                           "document.querySelector('[name=txt_Freq]').value=="
                                           "'7100'")));
    tune("10136000", "USB", QStringLiteral("無線機: 10136.0 kHz USB"));
    EXPECT_TRUE(fieldsShow(QStringLiteral("10136.0"), QStringLiteral("SSB")));
}

// Nothing listens on the radio's port.
class AbsentRadio : public RadioFollow {
protected:
    bool startsRigctld() const override { return false; }
};

TEST_F(AbsentRadio, FieldsKeepTheirValuesAndThePostStillOpens)
{
    form->entryPanel().combo_Freq->setEditText(QStringLiteral("7041.5"));
    ASSERT_TRUE(waitFor(
        [&] {
            return form->statusLineText()
                   == QStringLiteral("無線機: 応答なし (127.0.0.1:%1)").arg(port);
        },
        kPatienceMs));
    EXPECT_EQ(freqText(*form), QStringLiteral("7041.5"));
    openPrefilledReportPage();
}

// A rigctld that accepts and never answers.
class SilentRadio : public RadioFollow {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
        RadioFollow::SetUp();
    }
    bool startsRigctld() const override { return false; }
    quint16 radioPort() const override { return silent.serverPort(); }
    QTcpServer silent;
};

TEST_F(SilentRadio, FieldsKeepTheirValuesAndThePostStillOpens)
{
    form->entryPanel().combo_Freq->setEditText(QStringLiteral("7041.5"));
    ASSERT_TRUE(waitFor(
        [&] {
            return form->statusLineText()
                   == QStringLiteral("無線機: 応答なし (127.0.0.1:%1)").arg(silent.serverPort());
        },
        kPatienceMs));
    EXPECT_EQ(freqText(*form), QStringLiteral("7041.5"));
    openPrefilledReportPage();
    EXPECT_EQ(freqText(*form), QStringLiteral("7041.5"));
}

} // namespace
