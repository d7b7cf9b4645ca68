// The program's settings file: what a line sets, what is reported, and the environment
// variable winning over the file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "data/ProgramSettings.h"

namespace zmt {
namespace {

// Each case starts from a default ProgramSettings, so blockReads stays on unless a line turns it
// off. A rejected line adds one problem and changes nothing. For example, "colour =
// red\nblock-reads off\n" has an unknown key and a line without '=', which gives two problems
// while blockReads stays true.
TEST(ProgramSettings, LinesSetKeysAndBadLinesAreReportedWithoutEffect) {
    struct Case {
        const char* text;
        bool blockReads;
        size_t problems;
    } cases[] = {
        {"", true, 0},
        {"block-reads = off\n", false, 0},
        {"  block-reads=0   # a comment\n", false, 0},
        {"# block-reads = off\n\n", true, 0},
        {"block-reads = off\nblock-reads = on\n", true, 0},  // the last line wins
        {"block-reads = maybe\n", true, 1},
        {"colour = red\nblock-reads off\n", true, 2},
    };
    for (const Case& c : cases) {
        ProgramSettings s;
        std::vector<std::string> problems;
        ParseProgramSettings(c.text, "settings.conf", s, problems);
        EXPECT_EQ(s.blockReads, c.blockReads) << c.text;
        EXPECT_EQ(problems.size(), c.problems) << c.text;
    }
    ProgramSettings s;
    std::vector<std::string> problems;
    ParseProgramSettings("\n\nblock-reads = maybe\n", "settings.conf", s, problems);
    ASSERT_EQ(problems.size(), 1u);
    // rfind(prefix, 0) returns 0 only when the report starts with the prefix "settings.conf:3: ".
    EXPECT_EQ(problems[0].rfind("settings.conf:3: ", 0), 0u) << problems[0];
}

// The file says off. With the variable unset the file decides, and "on" in the variable overrides
// it. "sometimes" is reported once and leaves the file's off in place. Once the file is removed,
// the default on returns with no problem.
TEST(ProgramSettings, TheEnvironmentWinsOverTheFileAndAMissingFileIsNoProblem) {
    const std::string file = ::testing::TempDir() + "zmt-settings-test.conf";
    std::ofstream(file) << "block-reads = off\n";
    std::vector<std::string> problems;
    ::unsetenv(kBlockReadsVariable);
    EXPECT_FALSE(LoadProgramSettings(problems, file).blockReads);
    ::setenv(kBlockReadsVariable, "on", 1);
    EXPECT_TRUE(LoadProgramSettings(problems, file).blockReads);
    ::setenv(kBlockReadsVariable, "sometimes", 1);
    EXPECT_FALSE(LoadProgramSettings(problems, file).blockReads);
    EXPECT_EQ(problems.size(), 1u);
    ::unsetenv(kBlockReadsVariable);
    std::remove(file.c_str());
    problems.clear();
    EXPECT_TRUE(LoadProgramSettings(problems, file).blockReads);
    EXPECT_TRUE(problems.empty());
}

}  // namespace
}  // namespace zmt
