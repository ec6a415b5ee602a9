/*
 * Checks that instanceGuardName turns an executable path into a name made of a fixed prefix and
 * the path, with backslash, colon and dot each becoming an underscore and letter case kept.
 * Underscores already in the path pass through unchanged, so paths that differ only in those
 * characters give the same name. The cases with forward slashes run only outside Windows builds.
 */
#include "app/InstanceGuardName.h"

#include <gtest/gtest.h>

TEST(InstanceGuardName, BuiltFromThePathWithSeparatorsReplaced)
{
    struct Case {
        const char* name;
        const char* path;
        const char* expected;
    } cases[] = {
        {"windows path", "C:\\Tools\\Marlwick.exe", "BrannochMarlwickC__Tools_Marlwick_exe"},
#ifndef _WIN32
        {"linux path", "/opt/marlwick/marlwick", "BrannochMarlwick_opt_marlwick_marlwick"},
#endif
        {"letter case kept", "C:\\TOOLS\\marlwick.EXE", "BrannochMarlwickC__TOOLS_marlwick_EXE"},
        {"underscores collide with separators", "C:_Tools_Marlwick_exe",
         "BrannochMarlwickC__Tools_Marlwick_exe"},
        {"colon and dot", "a:b.c", "BrannochMarlwicka_b_c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::instanceGuardName(c.path), c.expected) << c.name;
}

TEST(InstanceGuardName, PathsDifferingOnlyInReplacedCharactersCollide)
{
    EXPECT_EQ(app::instanceGuardName("C:\\a.b"), app::instanceGuardName("C:_a_b"));
#ifndef _WIN32
    EXPECT_EQ(app::instanceGuardName("/x/y.z"), app::instanceGuardName("_x_y_z"));
#endif
    // Letter case alone is enough to keep two paths apart, because the mapping replaces characters
    // but does not fold case.
    EXPECT_NE(app::instanceGuardName("/X/y"), app::instanceGuardName("/x/y"));
}
