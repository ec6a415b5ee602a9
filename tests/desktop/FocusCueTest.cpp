// Where the keyboard is, as the screen shows it: the focused entry field stands out at a glance
// whether it is yellow or lime, and only that field does.
#include "app/TForm1.h"
#include "entry/EntryPanel.h"
#include "tests/ui/TestDesktop.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

double luminance(QRgb c)
{
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// The contrast ratio of two colours (1 to 21), as accessibility guidelines measure it; 3 is
// what a mark of the user interface needs to be seen.
double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The two-pixel band just outside a field, in the panel's coordinates.
std::vector<QPoint> bandAround(const QWidget* field)
{
    const QRect outer = field->geometry().adjusted(-2, -2, 2, 2);
    std::vector<QPoint> band;
    for (int y = outer.top(); y <= outer.bottom(); ++y)
        for (int x = outer.left(); x <= outer.right(); ++x)
            if (!field->geometry().contains(x, y))
                band.emplace_back(x, y);
    return band;
}

class FocusCueOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        form = std::make_unique<TForm1>(desktop);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    // The panel as the X server shows it.
    QImage panelOnScreen() const
    {
        QApplication::processEvents();
        QTest::qWait(100);
        const QPoint corner = form->entryPanel().Panel1->mapToGlobal(QPoint(0, 0));
        return form->screen()
            ->grabWindow(0, corner.x(), corner.y(), form->entryPanel().Panel1->width(),
                         form->entryPanel().Panel1->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    TestDesktop desktop;
    std::unique_ptr<TForm1> form;
};

} // namespace

TEST_F(FocusCueOnScreen, FocusedFieldStandsOutOnYellowAndLimeAndNoOtherDoes)
{
    const QRgb yellow = qRgb(255, 255, 0);
    const QRgb lime = qRgb(0, 255, 0);
    const QRgb panel = form->entryPanel().Panel1->palette().color(QPalette::Window).rgb();
    for (const auto colour : {entry::FieldColour::Attention, entry::FieldColour::Confirmed}) {
        for (QWidget* field : form->entryPanel().entryFields())
            form->entryPanel().setFieldColour(field, colour);
        for (QWidget* focused : form->entryPanel().entryFields()) {
            const std::string name =
                focused->objectName().toStdString()
                + (colour == entry::FieldColour::Confirmed ? " lime" : " yellow");
            focused->setFocus();
            ASSERT_TRUE(QTest::qWaitFor([&] { return entry::EntryPanel::holdsFocus(focused); }))
                << name;
            const QImage shot = panelOnScreen();

            // Every pixel of the band around the focused field is a mark on either colour.
            int faint = 0;
            QRgb seen = 0;
            for (const QPoint& p : bandAround(focused)) {
                const QRgb c = shot.pixel(p);
                if (contrast(c, yellow) < 3 || contrast(c, lime) < 3 || contrast(c, panel) < 3) {
                    ++faint;
                    seen = c;
                }
            }
            EXPECT_EQ(faint, 0) << name << ": the band shows " << qRed(seen) << "," << qGreen(seen)
                                << "," << qBlue(seen);

            // Beside every other field, left of its middle, the panel shows plain.
            for (QWidget* other : form->entryPanel().entryFields()) {
                if (other == focused)
                    continue;
                const QPoint beside(other->geometry().left() - 1, other->geometry().center().y());
                EXPECT_LT(contrast(shot.pixel(beside), panel), 1.5)
                    << name << ": a mark beside " << other->objectName().toStdString();
            }
        }
    }
}

TEST_F(FocusCueOnScreen, NoMarkWhileTheKeyboardIsElsewhere)
{
    form->entryPanel().combo_QTH->setFocus();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return entry::EntryPanel::holdsFocus(form->entryPanel().combo_QTH); }));
    form->entryPanel().Button3->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->entryPanel().Button3->hasFocus(); }));
    const QImage shot = panelOnScreen();
    const QRgb panel = form->entryPanel().Panel1->palette().color(QPalette::Window).rgb();
    for (QWidget* field : form->entryPanel().entryFields()) {
        const QPoint beside(field->geometry().left() - 1, field->geometry().center().y());
        EXPECT_LT(contrast(shot.pixel(beside), panel), 1.5) << field->objectName().toStdString();
    }
}
