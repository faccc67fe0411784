// compile_show's tree line: the rule the program will use for the content
// it writes, and what that costs.
#include <gtest/gtest.h>

#include <string>

#include "authoring_fixture.h"
#include "tools/authoring/show_compiler.h"
#include "tools/authoring/tree_report.h"

namespace {

std::string treeLineOf(const std::string& extraScene)
{
    const CompiledShow show = compileShow({"scene.txt", minimalScene() + extraScene, "score.txt", minimalScore()});
    return describeTree(show.blob);
}

TEST(TreeReport, SmallSceneKeepsTheDesignedTree)
{
    const std::string line = treeLineOf("");
    EXPECT_EQ(line.rfind("tree: designed splitter search, ", 0), 0u) << line;
    EXPECT_EQ(line.find("gave up"), std::string::npos) << line;
    EXPECT_NE(line.find(" classifications, "), std::string::npos) << line;
}

// Fine spheres' designed tree is a chain thousands of nodes deep.
TEST(TreeReport, FineSpheresAreBuiltByBoxBinsAndSaysWhy)
{
    const std::string line = treeLineOf("sphere plain at 4,2,4 radius 1.5 segments 64,64\n"
                                        "sphere plain at -4,2,4 radius 1.5 segments 64,64\n"
                                        "sphere plain at 4,2,-4 radius 1.5 segments 64,64\n");
    EXPECT_EQ(line.rfind("tree: box bins, ", 0), 0u) << line;
    EXPECT_NE(line.find("the designed search gave up after "), std::string::npos) << line;
    EXPECT_NE(line.find(" of its budget of "), std::string::npos) << line;
}

}  // namespace
