// Compiles the show's scene and score sources into the content blob:
//   compile_show [--watch] SCENE SCORE OUTPUT (shadeshow-compile once installed)
// Nothing is written when the content breaks a limit of the format;
// warnings are printed and the blob written all the same. With --watch it
// compiles again whenever a source changes, until interrupted.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tools/authoring/show_compiler.h"
#include "tools/authoring/source_text.h"
#include "tools/authoring/tree_report.h"

namespace {

// Named as it was started: compile_show in the build, shadeshow-compile once installed.
std::string program = "compile_show";

// %s: the program's name.
const char* const USAGE_TEXT =
    "Usage: %s [--watch] SCENE SCORE OUTPUT\n"
    "Compiles a show's scene and score sources into the content blob OUTPUT, which\n"
    "shadeshow --content OUTPUT shows. Errors name the file and line; nothing is\n"
    "written when the content breaks a limit of the format. Warnings are printed\n"
    "and the blob is written all the same. A summary of the show is printed.\n"
    "\n"
    "Options:\n"
    "  --watch      compile again whenever a source changes, writing OUTPUT only\n"
    "               after a good compile, in one step (Ctrl-C stops)\n"
    "  --help       show this help\n"
    "  --version    show the version\n";

std::string readText(const std::string& path)
{
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        throw AuthoringError(path + ": is a folder; give the source file in it, like " +
                             (std::filesystem::path(path) / "scene.txt").string());
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw AuthoringError(path + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string baseName(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// An output path that names an input would overwrite a source with the blob.
void refuseOverwritingAnInput(const std::string& output, const std::string& input)
{
    std::error_code outputError, inputError, linkError;
    const std::filesystem::path a = std::filesystem::weakly_canonical(output, outputError);
    const std::filesystem::path b = std::filesystem::weakly_canonical(input, inputError);
    // Hard links are the same file under another name.
    if ((!outputError && !inputError && a == b) || std::filesystem::equivalent(output, input, linkError))
        throw AuthoringError(output + ": the output would overwrite the input " + input);
}

void writeBlob(const std::string& path, const std::vector<uint8_t>& blob)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(blob.data()), std::streamsize(blob.size()));
    out.close();
    if (!out)
        throw AuthoringError(path + ": cannot be written");
}

// A show reading OUTPUT while it is rewritten would see half a blob: the
// whole blob goes to a file beside it, renamed over OUTPUT in one step.
void replaceBlob(const std::string& path, const std::vector<uint8_t>& blob)
{
    const std::string temporary = path + ".tmp";
    writeBlob(temporary, blob);
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        throw AuthoringError(path + ": cannot be replaced");
    }
}

// Compiles once; false (with the message printed) when nothing was written.
bool compile(const char* scene, const char* score, const char* output, bool atomically)
{
    try {
        refuseOverwritingAnInput(output, scene);
        refuseOverwritingAnInput(output, score);
        const ShowSource source{baseName(scene), readText(scene), baseName(score), readText(score)};
        const CompiledShow show = compileShow(source);
        for (const std::string& warning : show.warnings)
            std::fprintf(stderr, "%s: warning: %s\n", program.c_str(), warning.c_str());
        if (atomically)
            replaceBlob(output, show.blob);
        else
            writeBlob(output, show.blob);
        std::printf("%s", describeShow(show).c_str());
        std::fflush(stdout);
        std::printf("%s", describeTree(show.blob).c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), printable(error.what()).c_str());
        return false;
    }
    std::fflush(stdout);
    return true;
}

using Stamp = std::filesystem::file_time_type;

// A source being saved may be missing for a moment: it reads as unchanged then.
Stamp stampOf(const char* path, Stamp previous)
{
    std::error_code error;
    const Stamp stamp = std::filesystem::last_write_time(path, error);
    return error ? previous : stamp;
}

[[noreturn]] void watch(const char* scene, const char* score, const char* output)
{
    std::fprintf(stderr, "%s: watching %s and %s; writes %s after each good compile (Ctrl-C stops)\n",
                 program.c_str(), scene, score, output);
    Stamp sceneStamp = stampOf(scene, {}), scoreStamp = stampOf(score, {});
    compile(scene, score, output, true);
    while (true) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const Stamp sceneNow = stampOf(scene, sceneStamp), scoreNow = stampOf(score, scoreStamp);
        if (sceneNow == sceneStamp && scoreNow == scoreStamp)
            continue;
        sceneStamp = sceneNow;
        scoreStamp = scoreNow;
        std::fprintf(stderr, "%s: a source changed, compiling\n", program.c_str());
        compile(scene, score, output, true);
        std::fflush(stderr);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    program = baseName(argc > 0 ? argv[0] : "compile_show");
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 2 && (first == "--help" || first == "-h")) {
        std::printf(USAGE_TEXT, program.c_str());
        return 0;
    }
    if (argc == 2 && first == "--version") {
        std::printf("%s %s\n", program.c_str(), SHADESHOW_VERSION);
        return 0;
    }
    const bool watching = argc == 5 && first == "--watch";
    if (argc != 4 && !watching) {
        std::fprintf(stderr, "usage: %s [--watch] SCENE SCORE OUTPUT\nTry '%s --help' for more information.\n",
                     program.c_str(), program.c_str());
        return 2;
    }
    if (watching)
        watch(argv[2], argv[3], argv[4]);
    return compile(argv[1], argv[2], argv[3], false) ? 0 : 1;
}
