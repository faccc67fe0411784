// tools/make_contact_sheet.sh run from another folder: its picture lands where
// asked, or in the current folder, and never on the committed one unasked.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "authoring_fixture.h"
#include "tools/authoring/show_compiler.h"

namespace {

// Returns 0 when both the cd and the script succeed. The folder is quoted for the shell but the
// arguments are not, so paths among them must be free of spaces.
int runScript(const std::string& folder, const std::string& arguments)
{
    const std::string command = "cd '" + folder + "' && " + SHADESHOW_SOURCE_DIR +
                                "/tools/make_contact_sheet.sh " + arguments + " > /dev/null 2>&1";
    return std::system(command.c_str());
}

// Bytes 1 to 3 of a PNG's signature spell its name; byte 0 is not a letter and is skipped. A
// missing file or one shorter than 8 bytes leaves the stream failed and gives false.
bool isPng(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char head[8] = {};
    in.read(head, 8);
    return in && std::string(head + 1, 3) == "PNG";
}

TEST(ContactSheetScript, WritesWhereAskedOrInTheCurrentFolder)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(testing::TempDir()) / "contact_sheet_script";
    // Removes what an earlier run left, as an old picture would pass the checks below.
    fs::remove_all(folder);
    fs::create_directories(folder);
    const CompiledShow show = compileShow({"scene.txt", minimalScene(), "score.txt", minimalScore()});
    const std::string blob = (folder / "show.bin").string();
    std::ofstream(blob, std::ios::binary).write(reinterpret_cast<const char*>(show.blob.data()),
                                                std::streamsize(show.blob.size()));
    const std::string build = SHADESHOW_BUILD_DIR;

    EXPECT_EQ(runScript(folder.string(), build + " " + blob), 0);
    EXPECT_TRUE(isPng((folder / "contact-sheet.png").string()));
    const std::string named = (folder / "named.png").string();
    // Started from the root folder, so the picture can land beside the blob only by following
    // --out.
    EXPECT_EQ(runScript("/", "--out " + named + " " + build + " " + blob), 0);
    EXPECT_TRUE(isPng(named));

    // Run from docs/, the default would be the committed picture.
    const std::string committed = std::string(SHADESHOW_SOURCE_DIR) + "/docs/contact-sheet.png";
    // Throws if the committed picture does not exist, so the test depends on it being there.
    const auto before = fs::last_write_time(committed);
    EXPECT_NE(runScript(std::string(SHADESHOW_SOURCE_DIR) + "/docs", build + " " + blob), 0);
    // The refusal alone is not enough: a script could fail after it had already written the
    // picture.
    EXPECT_EQ(fs::last_write_time(committed), before);
    fs::remove_all(folder);
}

}  // namespace
