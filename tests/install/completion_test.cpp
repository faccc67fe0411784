// Shell completion: bash offers every option of --help and the values of
// the options that take a few, in both the "--name value" and "--name=value"
// forms; the zsh completion names every option too.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "help_options.h"

namespace {

const std::string COMPLETION_DIR = std::string(SHADESHOW_SOURCE_DIR) + "/install/completion/";

// What bash's completion function offers for the words of a command line,
// the last of them the one being completed; one offer a line.
std::string bashOffers(const std::string& script, const std::string& function, const std::string& words)
{
    const std::string command = "bash --norc --noprofile -c 'source \"" + COMPLETION_DIR + script +
                                "\"; COMP_WORDS=(" + words + "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); " +
                                function + "; printf \"%s\\n\" \"${COMPREPLY[@]}\"' 2>&1";
    return commandOutput(command);
}

TEST(Completion, BashOffersEveryOptionOfHelp)
{
    for (const InstalledProgram& program : installedPrograms()) {
        SCOPED_TRACE(program.name);
        const std::string script = std::string(program.name) + ".bash";
        const std::string function = program.name == std::string("shadeshow") ? "_shadeshow" : "_shadeshow_compile";
        const std::set<std::string> options = helpOptions(commandOutput(program.built + " --help"));
        const std::set<std::string> offered =
            optionsNamed(bashOffers(script, function, std::string(program.name) + " --"));
        for (const std::string& option : options)
            EXPECT_TRUE(offered.count(option)) << option << " is not offered";
    }
}

struct OfferCase {
    const char* words;   // the command line, the last word the one being completed
    const char* offers;  // one offer a line
};

TEST(Completion, BashOffersTheValuesOfAnOption)
{
    const OfferCase cases[] = {
        {"shadeshow --ce", "--cells\n--cell-pixels\n"},
        {"shadeshow --cell-pixels \"\"", "8x16\n12x24\n16x32\n"},
        {"shadeshow --vi", "--video\n"},
        {"shadeshow --cells \"\"", "shade\nhalf\n"},
        {"shadeshow --cells = h", "half\n"},
        {"shadeshow --colors =", "auto\n16\ntruecolor\n"},
        {"shadeshow --max", "--max-fps\n"},
        {"shadeshow --size a", "auto\n"},
        {"shadeshow --threads 3", "3\n"},
        {"shadeshow --snapshot \"\"", "\n"},
        {"shadeshow --show \"\"", "tour\norrery\n"},
        {"shadeshow --sho", "--show\n--shows\n"},
    };
    for (const OfferCase& c : cases)
        EXPECT_EQ(bashOffers("shadeshow.bash", "_shadeshow", c.words), c.offers) << c.words;
}

TEST(Completion, ZshNamesEveryOptionOfHelp)
{
    std::ifstream in(COMPLETION_DIR + "_shadeshow");
    std::ostringstream text;
    text << in.rdbuf();
    const std::set<std::string> named = optionsNamed(text.str());
    for (const InstalledProgram& program : installedPrograms())
        for (const std::string& option : helpOptions(commandOutput(program.built + " --help")))
            EXPECT_TRUE(named.count(option)) << program.name << ": " << option;
}

}  // namespace
