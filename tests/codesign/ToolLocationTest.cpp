// Which code-signing program a program of this project runs, built or installed.
#include <gtest/gtest.h>

#include "platform/codesign/ToolLocation.hpp"

using ns::codesign::codesignToolFor;

TEST(ToolLocation, TheBuildTreesToolWhileRunningFromIt) {
    const char* built = "/src/build/bin/codesign";
    const char* installed = "/usr/local/bin/codesign";
    EXPECT_EQ(
        codesignToolFor("/src/build/bin/Pelloray.app/Contents/PlugIns/PellorayExt.appex/Contents/MacOS/PellorayExt",
                        "/src/build", built, installed),
        built);
    EXPECT_EQ(codesignToolFor("/usr/local/bin/Pelloray.app/Contents/MacOS/Pelloray", "/src/build", built, installed),
              installed);
    // A sibling folder that merely starts with the build tree's name is not inside it.
    EXPECT_EQ(codesignToolFor("/src/build-old/bin/finder", "/src/build", built, installed), installed);
    EXPECT_EQ(codesignToolFor("/src/build/bin/finder", "", built, installed), installed);
}
