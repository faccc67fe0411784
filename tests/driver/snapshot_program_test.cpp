// The program meeting an author's files: snapshots up to the last picture of
// the fade-out and named with the time as written, and a source text given
// where a compiled blob belongs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "program_runner.h"
#include "small_content.h"

namespace {

struct Snapshots {
    ProgramRun run;
    std::vector<std::string> names;  // files in the output folder
    std::string dir;
};

Snapshots takeSnapshots(const std::vector<uint8_t>& blob, const std::string& times,
                        const std::vector<std::string>& more = {})
{
    Snapshots result;
    const std::string content = temporaryPath("author.bin");
    writeFile(content, blob);
    result.dir = temporaryPath("author-shots");
    std::filesystem::create_directory(result.dir);
    std::vector<std::string> arguments = {"--content", content, "--snapshot", times, "--out", result.dir};
    arguments.insert(arguments.end(), more.begin(), more.end());
    result.run = runProgram(withArguments(arguments));
    for (const auto& entry : std::filesystem::directory_iterator(result.dir))
        result.names.push_back(entry.path().filename().string());
    std::sort(result.names.begin(), result.names.end());
    std::remove(content.c_str());
    return result;
}

TEST(SnapshotProgram, FilesAreNamedWithTheTimeAsWritten)
{
    // Formatted in the show's floating-point mode, 2.01 came out as 2.00999.
    Snapshots shots = takeSnapshots(smallContent(40, 4), "0.3,2.01,1");
    std::filesystem::remove_all(shots.dir);
    ASSERT_EQ(shots.run.exitCode, 0) << shots.run.errors;
    const std::vector<std::string> expected = {"render-0.3.png",   "render-1.png",   "render-2.01.png",
                                               "snapshot-0.3.png", "snapshot-1.png", "snapshot-2.01.png"};
    EXPECT_EQ(shots.names, expected);
}

std::string fileBytes(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::string bytes;
    if (!file)
        return bytes;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.append(buffer, n);
    std::fclose(file);
    return bytes;
}

TEST(SnapshotProgram, OneThreadOrFourMakeTheSamePictures)
{
    const std::vector<std::string> picture = {"--size", "70x30", "--cells", "half"};
    std::vector<std::string> alone = picture, shared = picture;
    alone.push_back("--threads=1");
    shared.push_back("--threads=4");
    Snapshots one = takeSnapshots(smallContent(40, 4), "1,3.5", alone);
    Snapshots four = takeSnapshots(smallContent(40, 4), "1,3.5", shared);
    ASSERT_EQ(one.run.exitCode, 0) << one.run.errors;
    ASSERT_EQ(four.run.exitCode, 0) << four.run.errors;
    ASSERT_EQ(one.names.size(), 4u);
    EXPECT_EQ(one.names, four.names);
    for (const std::string& name : one.names) {
        const std::string bytes = fileBytes(one.dir + "/" + name);
        EXPECT_FALSE(bytes.empty()) << name;
        EXPECT_TRUE(bytes == fileBytes(four.dir + "/" + name)) << name;
    }
    std::filesystem::remove_all(one.dir);
    std::filesystem::remove_all(four.dir);
}

// smallContent(40, 4): the eye's last key is at 9,600 path units (4,266.7 ms
// at 2.25 units per ms). The flight's last frame is the first whose previous
// frame had not reached it: 4,280 ms. The fade-out's 200 pictures follow
// from 4,320 ms, 10 ms apart, the last at 6,310 ms.
TEST(SnapshotProgram, TimesReachTheLastPictureOfTheFadeOutAndNoFurther)
{
    Snapshots shots = takeSnapshots(smallContent(40, 4), "4.24,4.28,5.3,6.31");
    ASSERT_EQ(shots.run.exitCode, 0) << shots.run.errors;
    auto picture = [&](const std::string& name) { return readFile(shots.dir + "/" + name); };
    // The flight renders a new picture every frame up to its last; the
    // fade-out renders nothing and darkens what the terminal shows.
    EXPECT_NE(picture("render-4.24.png"), picture("render-4.28.png"));
    EXPECT_EQ(picture("render-4.28.png"), picture("render-5.3.png"));
    EXPECT_EQ(picture("render-4.28.png"), picture("render-6.31.png"));
    EXPECT_NE(picture("snapshot-4.28.png"), picture("snapshot-5.3.png"));
    EXPECT_NE(picture("snapshot-5.3.png"), picture("snapshot-6.31.png"));
    std::filesystem::remove_all(shots.dir);

    for (const char* late : {"6.32", "30"}) {
        SCOPED_TRACE(late);
        shots = takeSnapshots(smallContent(40, 4), late);
        std::filesystem::remove_all(shots.dir);
        EXPECT_EQ(shots.run.exitCode, 1);
        EXPECT_NE(shots.run.errors.find("the show's last picture, at the end of its fade-out, is at 6.31 s, before " +
                                        std::string(late) + " s"),
                  std::string::npos)
            << shots.run.errors;
        EXPECT_TRUE(shots.names.empty());
    }
}

TEST(SnapshotProgram, ASourceTextGivenAsContentGetsAHint)
{
    const std::string source = temporaryPath("scene.txt");
    writeFile(source, {'#', ' ', 'a', ' ', 'r', 'o', 'o', 'm', '\n'});
    const ProgramRun run = runProgram(withArguments({"--content", source, "--wav", temporaryPath("x.wav")}));
    std::remove(source.c_str());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errors, "shadeshow: Wrong Fileversion\nshadeshow: " + source +
                              " looks like a source text; compile it with tools/compile_show\n");
}

}  // namespace
