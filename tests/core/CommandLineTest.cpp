// The tools' command-line parser: getopt_long's conventions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CommandLine.h"

namespace zmt {
namespace {

// The bool says whether the option takes a value: --port and --value do, and --trace is a flag.
const std::vector<CommandLineOption> kOptions = {
    {"--port", true}, {"--value", true}, {"--trace", false}};

// Items as "name=value" (arguments as "=value"), for comparing.
std::vector<std::string> Items(const ParsedCommandLine& line) {
    std::vector<std::string> out;
    // A flag comes out as "--trace=" and a positional argument as "=file", so both kinds sit in
    // one list in the order they were given.
    for (const CommandLineItem& item : line.items) out.push_back(item.name + "=" + item.value);
    return out;
}

TEST(CommandLineTest, ValuesFlagsArgumentsAndMistakes) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        // Whether positional arguments are accepted; when they are not, the word is still kept as
        // an item ("=file") and the error names it.
        bool arguments;
        std::vector<std::string> items;
        // An empty error means the parse found no mistake.
        std::string error;
        // Set by -h or --help given as an option, even after an earlier mistake; --help taken as
        // an option's value does not set it.
        bool help;
    } cases[] = {
        {"value in the next word",
         {"--port", "/dev/pts/3"},
         false,
         {"--port=/dev/pts/3"},
         "",
         false},
        {"value after =", {"--port=/dev/pts/3"}, false, {"--port=/dev/pts/3"}, "", false},
        {"empty value after =", {"--port="}, false, {"--port="}, "", false},
        {"= inside the value", {"--port=a=b"}, false, {"--port=a=b"}, "", false},
        {"a value that looks like an option", {"--value", "-1"}, false, {"--value=-1"}, "", false},
        {"a value named like an option",
         {"--value", "--trace"},
         false,
         {"--value=--trace"},
         "",
         false},
        {"flag", {"--trace", "--port", "p"}, false, {"--trace=", "--port=p"}, "", false},
        {"unknown option last",
         {"--port", "p", "--bogus"},
         false,
         {"--port=p"},
         "unknown option '--bogus'",
         false},
        {"unknown option with =", {"--bogus=1"}, false, {}, "unknown option '--bogus'", false},
        {"unknown short option", {"-x"}, false, {}, "unknown option '-x'", false},
        {"value missing", {"--port"}, false, {}, "--port needs a value", false},
        {"flag with a value", {"--trace=1"}, false, {"--trace="}, "--trace takes no value", false},
        {"argument refused", {"file"}, false, {"=file"}, "unexpected argument 'file'", false},
        {"arguments allowed",
         {"a", "--trace", "-", "b"},
         true,
         {"=a", "--trace=", "=-", "=b"},
         "",
         false},
        {"-- ends the options", {"--", "--trace"}, true, {"=--trace"}, "", false},
        {"-h", {"-h"}, false, {}, "", true},
        {"--help after a mistake",
         {"--bogus", "--help"},
         false,
         {},
         "unknown option '--bogus'",
         true},
        {"--help as a value is a value", {"--port", "--help"}, false, {"--port=--help"}, "", false},
    };
    for (const auto& c : cases) {
        // Tags every failing expectation below with the case's name, since the loop runs all cases
        // under one test.
        SCOPED_TRACE(c.name);
        // The third argument allows positional arguments; the cases with "--" and "-" need it to
        // be true.
        const ParsedCommandLine line = ParseCommandLine(c.args, kOptions, c.arguments);
        EXPECT_EQ(Items(line), c.items);
        EXPECT_EQ(line.error, c.error);
        EXPECT_EQ(line.help, c.help);
    }
    // The first mistake is the one told.
    EXPECT_EQ(ParseCommandLine({"--a", "--b"}, kOptions).error, "unknown option '--a'");
    // A mixed line for the lookups: Has finds options given anywhere on the line, and Arguments
    // returns only the positional words, in order, without --trace.
    const ParsedCommandLine line = ParseCommandLine({"x", "--trace", "y"}, kOptions, true);
    EXPECT_TRUE(line.Has("--trace"));
    EXPECT_FALSE(line.Has("--port"));
    EXPECT_EQ(line.Arguments(), (std::vector<std::string>{"x", "y"}));
}

}  // namespace
}  // namespace zmt
