// The main window as the window system paints and sizes it: exact field colours in every
// widget style, the posting button's focus frame, and the smallest size the window takes.
#include "app/TForm1.h"
#include "entry/EntryPanel.h"
#include "tests/ui/TestDesktop.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionComboBox>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

class ShownForm : public ::testing::Test {
protected:
    void SetUp() override { open(); }

    void open()
    {
        form = std::make_unique<TForm1>(desktop);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return form->frameGeometry().height() > form->height(); }));
        QTest::qWait(100);
    }

    // What the screen shows of `widget`, read back from the X server.
    static QImage onScreen(const QWidget* widget)
    {
        QApplication::processEvents();
        QTest::qWait(100);
        const QPoint corner = widget->mapToGlobal(QPoint(0, 0));
        return widget->screen()
            ->grabWindow(0, corner.x(), corner.y(), widget->width(), widget->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    TestDesktop desktop;
    std::unique_ptr<TForm1> form;
};

// Pixels of an entry field where only its background shows, in the field's coordinates: just
// inside its frame on the left, and right of any text up to the drop-down arrow; a focused
// list's focus rectangle is not background.
std::vector<QPoint> backgroundPixels(QWidget* field)
{
    int stop = field->width() - 2;
    QRect focusFrame;
    if (auto* combo = qobject_cast<QComboBox*>(field)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.frame = true;
        stop = combo->style()
                   ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo)
                   .left();
        if (combo->hasFocus() && !combo->isEditable())
            focusFrame =
                combo->style()->subElementRect(QStyle::SE_ComboBoxFocusRect, &option, combo);
    }
    std::vector<QPoint> pixels;
    const int middle = field->height() / 2;
    for (const QRect area : {QRect(2, middle - 2, 2, 5), QRect(stop - 8, middle - 2, 6, 5)})
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (!focusFrame.isValid() || (x != focusFrame.left() && x != focusFrame.right()))
                    pixels.emplace_back(x, y);
    return pixels;
}

} // namespace

using MainWindowOnDesktop = ShownForm;

TEST_F(MainWindowOnDesktop, EveryFieldShowsExactlyItsColourInEveryStyle)
{
    const QRgb yellow = qRgb(255, 255, 0);
    const QRgb lime = qRgb(0, 255, 0);
    const QString original = QApplication::style()->name();
    for (const QString& styleName : QStyleFactory::keys()) {
        QApplication::setStyle(styleName);
        form.reset();
        open();
        form->entryPanel().combo_MODE->setCurrentIndex(1);
        form->entryPanel().combo_OperationMode->setCurrentIndex(1);
        // Both states on both kinds of field, and a focused fixed list.
        const std::vector<QWidget*> fields = form->entryPanel().entryFields();
        for (std::size_t i = 0; i < fields.size(); ++i)
            form->entryPanel().setFieldColour(fields[i], i % 2 ? entry::FieldColour::Confirmed
                                                               : entry::FieldColour::Attention);
        form->entryPanel().combo_MODE->setFocus();
        for (int round = 0; round < 2; ++round) {
            const QImage shot = onScreen(form->entryPanel().Panel1);
            for (QWidget* field : fields) {
                const QRgb expected =
                    form->entryPanel().fieldColour(field) == entry::FieldColour::Confirmed ? lime
                                                                                           : yellow;
                const QPoint at = field->mapTo(form->entryPanel().Panel1, QPoint(0, 0));
                int wrong = 0;
                QRgb seen = expected;
                for (const QPoint& p : backgroundPixels(field))
                    if (QRgb c = shot.pixel(at + p) & 0xFFFFFF; c != (expected & 0xFFFFFF)) {
                        ++wrong;
                        seen = c;
                    }
                EXPECT_EQ(wrong, 0)
                    << styleName.toStdString() << " " << field->objectName().toStdString()
                    << " shows " << qRed(seen) << "," << qGreen(seen) << "," << qBlue(seen);
            }
            form->entryPanel().combo_OperationMode->setFocus();
        }
    }
    QApplication::setStyle(original);
}

TEST_F(MainWindowOnDesktop, EnterOnThePasswordShowsTheFocusFrameOnThePostingButton)
{
    QCursor::setPos(0, 0); // no hover on the button
    form->entryPanel().edt_Password->setFocus();
    QTest::keyClicks(form->entryPanel().edt_Password, QStringLiteral("pw"));
    QTest::keyClick(form->entryPanel().edt_Password, Qt::Key_Return);
    ASSERT_TRUE(form->entryPanel().Button1->hasFocus());
    ASSERT_TRUE(form->entryPanel().postingButtonBold());
    const QImage byEnter = onScreen(form->entryPanel().Button1);

    form.reset();
    open();
    form->entryPanel().setPostingButtonBold(true);
    const QImage unfocused = onScreen(form->entryPanel().Button1);
    form->entryPanel().edt_Password->setFocus();
    QTest::keyClick(form->entryPanel().edt_Password, Qt::Key_Tab);
    ASSERT_TRUE(form->entryPanel().Button1->hasFocus());
    const QImage byTab = onScreen(form->entryPanel().Button1);

    EXPECT_NE(byEnter, unfocused);
    EXPECT_EQ(byEnter, byTab);
}

TEST_F(MainWindowOnDesktop, WindowCannotBeMadeTooSmallForThePanel)
{
    // A resize request through the window manager, as dragging the frame makes one.
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("windowsize"), QString::number(form->winId()),
                   QStringLiteral("300"), QStringLiteral("120")});
    const QSize before = form->size();
    ASSERT_TRUE(xdotool.waitForFinished(10000));
    ASSERT_EQ(xdotool.exitCode(), 0);
    // The window manager answers the request with the size it allows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->size() != before; }, 10000));
    EXPECT_GE(form->width(), 817);
    EXPECT_GE(form->height(), 200);
    for (QWidget* child : form->entryPanel().Panel1->findChildren<QWidget*>()) {
        if (child->isVisibleTo(form->entryPanel().Panel1)) {
            EXPECT_LE(child->geometry().right(), form->entryPanel().Panel1->width() - 1)
                << child->objectName().toStdString();
        }
    }
}
