// The reference list on its own, with no main window: it reports the chosen row and keeps its
// column widths in the table it is given.
#include "logger/ReferenceColumns.h"
#include "logger/TForm2.h"

#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

class ReferenceListAlone : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner.resize(400, 300);
        owner.show();
        for (const char* call : {"JA1AAA", "JA2BBB", "JA3CCC"})
            list.ListView1->addTopLevelItem(
                new QTreeWidgetItem(QStringList{QStringLiteral("1-1"), QString::fromLatin1(call)}));
    }

    // On the Call cell: the row is wider than the window.
    QPoint callCell(int row) const
    {
        return {list.ListView1->columnViewportPosition(1) + 10,
                list.ListView1->visualItemRect(list.ListView1->topLevelItem(row)).center().y()};
    }

    QWidget owner;
    logger::ReferenceColumns columns = logger::defaultReferenceColumns();
    TForm2 list{owner, columns};
};

} // namespace

TEST_F(ReferenceListAlone, EnterAndDoubleClickChooseTheSelectedRow)
{
    QSignalSpy chosen(&list, &TForm2::contactChosen);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    ASSERT_EQ(list.selectedRow(), 0); // showing selects the first row

    QTest::keyClick(list.ListView1, Qt::Key_Down);
    QTest::keyClick(list.ListView1, Qt::Key_Return);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.takeFirst().at(0).toInt(), 1);
    EXPECT_TRUE(list.isVisible()); // hiding is for whoever applies the contact

    QTest::keyClick(list.ListView1, Qt::Key_Enter);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.takeFirst().at(0).toInt(), 1);

    // As the system delivers one: the second press comes with the double click.
    QWidget* viewport = list.ListView1->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, callCell(2));
    QTest::mousePress(viewport, Qt::LeftButton, {}, callCell(2));
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, callCell(2));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, callCell(2));
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.takeFirst().at(0).toInt(), 2);

    // Esc only hides.
    QTest::keyClick(list.ListView1, Qt::Key_Escape);
    EXPECT_FALSE(list.isVisible());
    EXPECT_EQ(chosen.count(), 0);
}

TEST_F(ReferenceListAlone, ChoosingWithNothingSelectedGivesMinusOne)
{
    QSignalSpy chosen(&list, &TForm2::contactChosen);
    QTest::keyClick(list.ListView1, Qt::Key_Return); // never shown: nothing selected
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.takeFirst().at(0).toInt(), -1);
}

TEST_F(ReferenceListAlone, ShowsAndStoresTheGivenTablesWidths)
{
    columns[1].width = 123;
    list.show();
    EXPECT_EQ(list.ListView1->columnWidth(1), 123);
    list.ListView1->setColumnWidth(1, 77);
    list.hide();
    EXPECT_EQ(columns[1].width, 77);
}
