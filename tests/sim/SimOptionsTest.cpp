// zmt-drive-sim's command line, read with the tools' one parser.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/drive/SimOptions.h"

namespace zmt::sim {
namespace {

// Puts the program name in front as argv[0], as a real command line has, then points argv at each
// string's own buffer. The args vector is taken by value, so these copies live until the parse
// returns and can be handed out as mutable char pointers.
bool Parse(std::vector<std::string> args, SimOptions& o, std::string& error) {
    args.insert(args.begin(), "zmt-drive-sim");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return ParseSimOptions(static_cast<int>(argv.size()), argv.data(), o, error);
}

TEST(SimOptionsTest, BothValueFormsHelpAndUnknownOptions) {
    SimOptions o;
    std::string error;
    // Both value forms are mixed here: "--baud=19200" and "--station 1-3". The range "1-3" is
    // expected to become the three stations 1, 2 and 3.
    ASSERT_TRUE(Parse({"--pty", "--baud=19200", "--station", "1-3", "--fault=late:2"}, o, error))
        << error;
    EXPECT_TRUE(o.pty);
    EXPECT_EQ(o.baud, 19200);
    EXPECT_EQ(o.stations, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(o.faults.size(), 1u);
    EXPECT_EQ(o.faults[0].every, 2u);

    const struct {
        std::vector<std::string> args;
        std::string error;
    } refused[] = {
        {{"--pty", "--bogus"}, "unknown option '--bogus'"},
        {{"--pty", "--bogus=1"}, "unknown option '--bogus'"},
        {{"--pty", "--late-ms"}, "--late-ms needs a value"},
        {{"--pty=yes"}, "--pty takes no value"},
        {{"--pty", "--baud=7"}, "--baud: '7' is not a number from 1200 to 115200"},
    };
    // Each refused line gets a fresh SimOptions and a cleared error string, so a message left over
    // from the case before cannot satisfy the equality check.
    for (const auto& c : refused) {
        SimOptions r;
        error.clear();
        EXPECT_FALSE(Parse(c.args, r, error));
        EXPECT_EQ(error, c.error);
    }
    // -h and --help win wherever they stand.
    for (const char* help : {"-h", "--help"}) {
        SimOptions h;
        // "--bogus" stands before the help flag, yet the parse must still succeed with help set,
        // so help is honoured even after an unknown option.
        EXPECT_TRUE(Parse({"--bogus", help}, h, error));
        EXPECT_TRUE(h.help);
    }
}

}  // namespace
}  // namespace zmt::sim
