// `cmake --install` of this build into a DESTDIR: exactly the files a user
// gets, in the folders their system looks in, and programs that run from
// there under their installed names.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "help_options.h"

namespace fs = std::filesystem;

namespace {

struct InstallRoot {
    fs::path root = fs::temp_directory_path() / ("shadeshow-install-" + std::to_string(getpid()));
    ~InstallRoot() { fs::remove_all(root); }
};

// Every file and link under root, as a path relative to it.
std::set<std::string> filesUnder(const fs::path& root)
{
    std::set<std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
        if (!entry.is_directory())
            files.insert(fs::relative(entry.path(), root).string());
    return files;
}

TEST(InstallTree, HoldsExactlyTheExpectedFiles)
{
    const InstallRoot install;
    const std::string command = "DESTDIR=" + install.root.string() + " '" + CMAKE_COMMAND + "' --install '" +
                                SHADESHOW_BUILD_DIR + "' --prefix /opt/shadeshow > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    const std::set<std::string> expected = {
        "opt/shadeshow/bin/shadeshow",
        "opt/shadeshow/bin/shadeshow-compile",
        "opt/shadeshow/share/man/man1/shadeshow.1",
        "opt/shadeshow/share/man/man1/shadeshow-compile.1",
        "opt/shadeshow/share/bash-completion/completions/shadeshow",
        "opt/shadeshow/share/bash-completion/completions/shadeshow-compile",
        "opt/shadeshow/share/zsh/site-functions/_shadeshow",
        "opt/shadeshow/share/doc/shadeshow/README.md",
        "opt/shadeshow/share/doc/shadeshow/authoring.md",
    };
    EXPECT_EQ(filesUnder(install.root), expected);

    for (const InstalledProgram& program : installedPrograms()) {
        const fs::path path = install.root / "opt/shadeshow/bin" / program.name;
        const std::string version = commandOutput("'" + path.string() + "' --version");
        EXPECT_EQ(version.substr(0, version.find(' ')), program.name) << "does not run, or not under its own name";
    }
}

}  // namespace
