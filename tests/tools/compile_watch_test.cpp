// compile_show --watch: a good compile replaces the output whole, a broken
// one leaves it as it was and says why.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "authoring_fixture.h"
#include "tools/authoring/show_compiler.h"

namespace {

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string blobOf(const std::string& scene, const std::string& score)
{
    const CompiledShow show = compileShow({"scene.txt", scene, "score.txt", score});
    return std::string(show.blob.begin(), show.blob.end());
}

// The watching tool, its output and errors going to `log`, stopped when the test ends.
struct Watcher {
    pid_t pid = -1;

    Watcher(const std::string& scene, const std::string& score, const std::string& out, const std::string& log)
    {
        const std::string tool = std::string(SHADESHOW_BUILD_DIR) + "/tools/compile_show";
        pid = fork();
        if (pid == 0) {
            const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            dup2(fd, 2);
            execl(tool.c_str(), tool.c_str(), "--watch", scene.c_str(), score.c_str(), out.c_str(), nullptr);
            _exit(127);
        }
    }
    ~Watcher()
    {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
};

// Polls until `done` holds, for at most 20 s.
bool waitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 2000; ++i) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(CompileWatch, WritesOnlyGoodBlobsEachWhole)
{
    const std::string dir = testing::TempDir();
    const std::string scene = dir + "watch_scene.txt", score = dir + "watch_score.txt";
    const std::string out = dir + "watch.bin", log = dir + "watch_log.txt";
    std::remove(out.c_str());
    const std::string firstScene = minimalScene();
    std::ofstream(scene) << firstScene;
    std::ofstream(score) << minimalScore();
    const std::string first = blobOf(firstScene, minimalScore());

    Watcher watcher(scene, score, out, log);
    ASSERT_TRUE(waitFor([&] { return readAll(out) == first; })) << readAll(log);

    // Broken: the message as a single compile prints it, and the blob stays.
    std::ofstream(scene) << firstScene << "sphre plain radius 2\n";
    ASSERT_TRUE(waitFor([&] { return readAll(log).find("unknown statement 'sphre'") != std::string::npos; }))
        << readAll(log);
    EXPECT_NE(readAll(log).find("compile_show: watch_scene.txt:13: unknown statement 'sphre', did you mean 'sphere'?"),
              std::string::npos)
        << readAll(log);
    EXPECT_EQ(readAll(out), first);

    // Good again, and different: every read sees one whole blob or the other.
    const std::string secondScene = firstScene + "sphere plain at 0,3,4 radius 1\n";
    const std::string second = blobOf(secondScene, minimalScore());
    ASSERT_NE(second, first);
    std::ofstream(scene) << secondScene;
    bool whole = true;
    ASSERT_TRUE(waitFor([&] {
        const std::string now = readAll(out);
        whole = whole && (now == first || now == second);
        return now == second;
    })) << readAll(log);
    EXPECT_TRUE(whole) << "a read saw a blob half written";
    EXPECT_FALSE(std::ifstream(out + ".tmp").good()) << "the temporary file was left";
    for (const std::string& file : {scene, score, out, log})
        std::remove(file.c_str());
}

}  // namespace
