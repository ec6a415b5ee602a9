// The desktop the window tests run on: a window manager frames and activates windows.
#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

TEST(Desktop, WindowManagerFramesAndActivatesWindows)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QWidget first;
    QWidget second;
    first.resize(200, 100);
    second.resize(200, 100);
    first.show();
    second.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    // The frame arrives asynchronously once the manager has reparented the window.
    EXPECT_TRUE(QTest::qWaitFor([&] { return second.frameGeometry().height() > second.height(); }));
    first.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&first));
    second.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&second));
    EXPECT_FALSE(first.isActiveWindow());
}
