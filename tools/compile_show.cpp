// Compiles the show's scene and score sources into the content blob:
//   compile_show SCENE SCORE OUTPUT
// Nothing is written when the content breaks a limit of the format.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tools/authoring/show_compiler.h"
#include "tools/authoring/source_text.h"

namespace {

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

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: compile_show SCENE SCORE OUTPUT\n");
        return 2;
    }
    try {
        const ShowSource source{baseName(argv[1]), readText(argv[1]), baseName(argv[2]), readText(argv[2])};
        const CompiledShow show = compileShow(source);
        std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(show.blob.data()), std::streamsize(show.blob.size()));
        out.close();
        if (!out)
            throw AuthoringError(std::string(argv[3]) + ": cannot be written");
        std::printf("%s", describeShow(show).c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "compile_show: %s\n", error.what());
        return 1;
    }
    return 0;
}
