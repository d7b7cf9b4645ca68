#pragma once
// The one command-line parser of the tools (zmt-cli and zmt-drive-sim), with the
// conventions of getopt_long:
//   --name value and --name=value for an option that takes a value (the next word is its
//   value whatever it looks like, "-1" included); --name alone for a flag, which takes no
//   value ("--flag=x" is refused);
//   -h and --help ask for the usage (wherever they stand, even after a mistake);
//   --  ends the options: every word after it is an argument;
//   an option that is not in the table is an "unknown option", never one that "needs a
//   value"; a word not starting with '-' (and a lone "-") is an argument.
// Part of zmt_files, so every program may link it; it needs nothing of ours.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace zmt {

struct CommandLineOption {
    std::string_view name;    // with its dashes: "--port"
    bool takesValue = false;  // false: a flag
};

// One option or argument in the order given.
struct CommandLineItem {
    std::string name;   // "--port"; empty for an argument
    std::string value;  // the option's value (empty for a flag), or the argument
};

struct ParsedCommandLine {
    std::vector<CommandLineItem> items;
    bool help = false;  // -h or --help was given
    std::string error;  // the first mistake ("unknown option '--x'", ...); empty when none

    bool Has(std::string_view name) const;
    // The arguments (words that are no option), in order.
    std::vector<std::string> Arguments() const;
};

// Parses `args` (the words after the program or command name) against `options`. With
// `arguments` false every argument is a mistake ("unexpected argument 'x'").
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args,
                                   const std::vector<CommandLineOption>& options,
                                   bool arguments = false);

}  // namespace zmt
