// The manual pages made at build time: every option the program's --help
// names is on its page, with the hand-written sections around them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "help_options.h"

namespace {

// The page's text with roff's font changes and escaped hyphens undone, so
// "\fB\-\-size\fR" reads "--size".
std::string pageText(const std::string& path)
{
    // If the file is missing, the failed stream inserts nothing, so the text comes back empty and
    // the caller's first search of the page fails.
    std::ifstream in(path);
    std::ostringstream roff;
    roff << in.rdbuf();
    const std::string source = roff.str();
    std::string text;
    for (size_t i = 0; i < source.size(); ++i) {
        // Both escapes are matched only when all their characters are present, so a backslash at
        // the very end is copied as it stands.
        if (source[i] == '\\' && i + 1 < source.size() && source[i + 1] == '-') {
            text += '-';
            ++i;
        } else if (source[i] == '\\' && i + 2 < source.size() && source[i + 1] == 'f') {
            // The loop's own increment takes the third character: at "\fB" i moves by 2 here and
            // by 1 there, landing just after the B.
            i += 2;
        } else {
            text += source[i];
        }
    }
    return text;
}

TEST(ManualPage, NamesEveryOptionOfHelp)
{
    for (const InstalledProgram& program : installedPrograms()) {
        SCOPED_TRACE(program.name);
        const std::set<std::string> options = helpOptions(commandOutput(program.built + " --help"));
        // With an empty set the loop over the options below would pass without checking anything.
        ASSERT_GE(options.size(), 2u) << "--help names no options";
        const std::string page =
            pageText(std::string(SHADESHOW_BUILD_DIR) + "/install/" + program.name + ".1");
        // pageText() has already turned escaped hyphens into plain ones, both inside the program's
        // name and before its description, so plain text matches here.
        ASSERT_NE(page.find(".SH NAME\n" + std::string(program.name) + " - "), std::string::npos)
            << "no page, or not for " << program.name;
        // Checked in one direction only: the page may name options that --help does not.
        const std::set<std::string> onPage = optionsNamed(page);
        for (const std::string& option : options)
            EXPECT_TRUE(onPage.count(option)) << option << " is not on the page";
    }
}

struct SectionCase {
    const char* program;
    std::vector<const char*> sections;
};

TEST(ManualPage, KeepsTheHandWrittenSections)
{
    const SectionCase cases[] = {
        {"shadeshow", {"OPTIONS", "KEYS", "ENVIRONMENT", "FILES", "EXAMPLES", "SEE ALSO"}},
        {"shadeshow-compile", {"OPTIONS", "FILES", "EXAMPLES", "SEE ALSO"}},
    };
    for (const SectionCase& c : cases) {
        const std::string page = pageText(std::string(SHADESHOW_BUILD_DIR) + "/install/" + c.program + ".1");
        for (const std::string section : c.sections) {
            // help2man quotes a heading of two words.
            const bool quoted = section.find(' ') != std::string::npos;
            // The closing newline makes the whole heading count, so ".SH FILES" does not match a
            // longer heading that merely begins with FILES.
            const std::string heading = quoted ? ".SH \"" + section + "\"\n" : ".SH " + section + "\n";
            EXPECT_NE(page.find(heading), std::string::npos) << c.program << ": no " << section;
        }
    }
}

}  // namespace
