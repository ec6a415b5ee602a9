// A logged contact picked in the reference list fills the panel and, with a password, opens
// the submit page prefilled from it, end to end in the real engine.
#include "logger/TForm2.h"
#include "tests/browser/BrowserFixture.h"

#include <QTreeWidget>

using ApplyContact = BrowserFixture;

// Drives the reference list by its own key handler rather than by a click, so the whole path from
// a picked row to the filled submit page runs.
TEST_F(ApplyContact, PickedRowOpensThePrefilledSubmitPage)
{
    // The list belongs to the contact picker; it is shown so that picking a row can be seen to
    // hide it.
    TForm2& list = form->contactPicker().referenceList();
    list.show();
    const QStringList row{QStringLiteral("1-入力"),
                          QStringLiteral(" JA1XYZ/1 "),
                          QStringLiteral("26/12/14"),
                          QStringLiteral("0512J"),
                          QStringLiteral("599"),
                          QStringLiteral("599"),
                          QStringLiteral("7.0245"),
                          QStringLiteral("cw"),
                          QStringLiteral("1001"),
                          QStringLiteral("PM95"),
                          QStringLiteral("J"),
                          QStringLiteral("Taro"),
                          QStringLiteral("Hachioji"),
                          QStringLiteral("□10東京都-23,道の駅八王子滝山 移動運用"),
                          QString()};
    // The row's columns, in order, feed the fields checked below: the spaced call sign, the
    // frequency in MHz, the mode, and the remark from which the QTH and comment are taken.
    list.ListView1->addTopLevelItem(new QTreeWidgetItem(row));
    list.ListView1->setCurrentItem(list.ListView1->topLevelItem(0));
    // The password goes into the entry panel first; without it the pick only fills the panel and
    // opens no submit page.
    form->entryPanel().edt_Password->setText(QString::fromLatin1(kPassword));

    // Character 13 is the carriage return, so the key press acts as Enter on the current row.
    QChar enter(13);
    list.ListView1KeyPress(list.ListView1, enter);

    EXPECT_FALSE(list.isVisible());
    // The logged texts stay as they were in the row, while the frequency combo shows 7.0245 MHz as
    // 7024.5.
    EXPECT_EQ(form->entryPanel().applied().loggedFreqText, "7.0245");
    EXPECT_EQ(form->entryPanel().applied().loggedModeText, "cw");
    EXPECT_EQ(form->entryPanel().combo_Freq->currentText(), QStringLiteral("7024.5"));
    // The page loads after the pick, so this waits for the trimmed call sign rather than reading
    // at once.
    ASSERT_TRUE(waitForPage(
        QStringLiteral("document.querySelector('[name=txt_CallSignTo]').value=='JA1XYZ/1'")));
    EXPECT_EQ(js(QStringLiteral("document.querySelector('[name=txt_Freq]').value")).toString(),
              QStringLiteral("7024.5"));
    // The remark "□10東京都-23,道の駅八王子滝山 移動運用" gives 東京都-23 as the QTH and 移動運用 as the comment.
    EXPECT_EQ(js(QStringLiteral("document.querySelector('[name=txt_QTH]').value")).toString(),
              QStringLiteral("東京都-23"));
    EXPECT_EQ(js(QStringLiteral("document.querySelector('[name=txt_Comments]').value")).toString(),
              QStringLiteral("移動運用"));
    // A derived QTH and its comment are for the operator to look at: yellow on the page.
    EXPECT_TRUE(js(QStringLiteral("document.querySelector('[name=txt_QTH]').style.background"))
                    .toString()
                    .contains(QStringLiteral("yellow")));
    EXPECT_TRUE(js(QStringLiteral("document.querySelector('[name=txt_Comments]').style.background"))
                    .toString()
                    .contains(QStringLiteral("yellow")));
    EXPECT_EQ(js(QStringLiteral("document.querySelector('[name=txt_Password]').value")).toString(),
              QString::fromLatin1(kPassword));
    // The lower-case "cw" of the row chooses the option whose text is "CW".
    EXPECT_EQ(js(QStringLiteral(
                     "(function(){var s=document.querySelector('select[name=ddl_Mode]');return "
                     "s.options[s.selectedIndex].text;})()"))
                  .toString(),
              QStringLiteral("CW"));
    EXPECT_EQ(
        js(QStringLiteral(
               "(function(){var s=document.querySelector('select[name=ddl_OperationMode]');return "
               "s.options[s.selectedIndex].text;})()"))
            .toString(),
        QStringLiteral("移動運用"));
}
