// Runs GoogleTest inside a QApplication, so window tests can drive real widgets.
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // CTest sees the whole suite as one test: a suite whose every case skipped says so, and
    // SKIP_REGULAR_EXPRESSION (tests/CMakeLists.txt) reports it as skipped, not passed.
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    if (result == 0 && unit.test_to_run_count() > 0
        && unit.skipped_test_count() == unit.test_to_run_count())
        std::puts("Every case of this suite skipped.");
    return result;
}
