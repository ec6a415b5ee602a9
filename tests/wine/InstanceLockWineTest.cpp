// The instance guard's Windows part as the program takes it: the named mutex, seen by a
// second process and by a second lock of the same program file.

#include "app/InstanceGuardName.h"
#include "app/InstanceLock.h"
#include "tests/wine/WineTestSupport.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

std::string uniquePath(const char* folder)
{
    return std::string("C:\\") + folder + "\\Marlwick-" + std::to_string(GetCurrentProcessId())
           + ".exe";
}

TEST(InstanceLock, TakenOncePerProgramFile)
{
    const std::string path = uniquePath("Lock");
    const std::string name = app::instanceGuardName(path);
    app::InstanceLock first(name, "first");
    ASSERT_EQ(first.take(), app::InstanceLock::Result::taken);

    // A second start of the same file, in another process and in this one.
    const std::string check =
        "\"" + winetest::programFolder() + "marlwick-guard-probe.exe\" check \"" + path + "\"";
    EXPECT_EQ(winetest::runProgram(check), 1);
    app::InstanceLock second(name, "second");
    EXPECT_EQ(second.take(), app::InstanceLock::Result::heldByAnother);

    // Another program file has a guard of its own.
    app::InstanceLock elsewhere(app::instanceGuardName(uniquePath("Elsewhere")), "elsewhere");
    EXPECT_EQ(elsewhere.take(), app::InstanceLock::Result::taken);
}

} // namespace
