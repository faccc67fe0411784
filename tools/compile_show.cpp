// Compiles the show's scene and score sources into the content blob:
//   compile_show SCENE SCORE OUTPUT (shadeshow-compile once installed)
// Nothing is written when the content breaks a limit of the format;
// warnings are printed and the blob written all the same.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/authoring/show_compiler.h"
#include "tools/authoring/source_text.h"

namespace {

// %s: the program's name.
const char* const USAGE_TEXT =
    "Usage: %s SCENE SCORE OUTPUT\n"
    "Compiles a show's scene and score sources into the content blob OUTPUT, which\n"
    "shadeshow --content OUTPUT shows. Errors name the file and line; nothing is\n"
    "written when the content breaks a limit of the format. Warnings are printed\n"
    "and the blob is written all the same. A summary of the show is printed.\n"
    "\n"
    "Options:\n"
    "  --help       show this help\n"
    "  --version    show the version\n";

std::string readText(const std::string& path)
{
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

}  // namespace

int main(int argc, char** argv)
{
    // Named as it was started: compile_show in the build, shadeshow-compile once installed.
    const std::string program = baseName(argc > 0 ? argv[0] : "compile_show");
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 2 && (first == "--help" || first == "-h")) {
        std::printf(USAGE_TEXT, program.c_str());
        return 0;
    }
    if (argc == 2 && first == "--version") {
        std::printf("%s %s\n", program.c_str(), SHADESHOW_VERSION);
        return 0;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s SCENE SCORE OUTPUT\nTry '%s --help' for more information.\n",
                     program.c_str(), program.c_str());
        return 2;
    }
    try {
        refuseOverwritingAnInput(argv[3], argv[1]);
        refuseOverwritingAnInput(argv[3], argv[2]);
        const ShowSource source{baseName(argv[1]), readText(argv[1]), baseName(argv[2]), readText(argv[2])};
        const CompiledShow show = compileShow(source);
        for (const std::string& warning : show.warnings)
            std::fprintf(stderr, "%s: warning: %s\n", program.c_str(), warning.c_str());
        std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(show.blob.data()), std::streamsize(show.blob.size()));
        out.close();
        if (!out)
            throw AuthoringError(std::string(argv[3]) + ": cannot be written");
        std::printf("%s", describeShow(show).c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), error.what());
        return 1;
    }
    return 0;
}
