/*
 * Turns a list of words into ordered items in a single pass: each word is an argument, the "--"
 * end marker, a help request, or an option from the table with its value. Mistakes do not stop the
 * walk, so a later -h still sets help, and only the first mistake is kept as the error.
 */
#include "core/CommandLine.h"

namespace zmt {

namespace {

const CommandLineOption* Find(const std::vector<CommandLineOption>& options,
                              std::string_view name) {
    for (const CommandLineOption& o : options) {
        // Names match exactly, dashes included; the first table entry with the name wins.
        if (o.name == name) return &o;
    }
    return nullptr;
}

bool IsHelp(std::string_view word) {
    return word == "-h" || word == "--help";
}

}  // namespace

bool ParsedCommandLine::Has(std::string_view name) const {
    for (const CommandLineItem& item : items) {
        if (item.name == name) return true;
    }
    return false;
}

std::vector<std::string> ParsedCommandLine::Arguments() const {
    std::vector<std::string> out;
    for (const CommandLineItem& item : items) {
        // An argument is an item whose name is empty.
        if (item.name.empty()) out.push_back(item.value);
    }
    return out;
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args,
                                   const std::vector<CommandLineOption>& options, bool arguments) {
    ParsedCommandLine out;
    // Later mistakes never overwrite the first one.
    auto fail = [&](std::string error) {
        if (out.error.empty()) out.error = std::move(error);
    };
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        // 1. An argument: after "--", a word without a leading '-', or a lone "-".
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            // The word is kept as an item even when it is refused.
            if (!arguments) fail("unexpected argument '" + word + "'");
            out.items.push_back({{}, word});
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        if (IsHelp(word)) {
            out.help = true;
            continue;
        }
        // 2. An option, its value joined by '=' or in the next word.
        const std::size_t equals = word.rfind("--", 0) == 0 ? word.find('=') : std::string::npos;
        const std::string name = word.substr(0, equals);
        const CommandLineOption* option = Find(options, name);
        if (!option) {
            fail("unknown option '" + name + "'");
            continue;
        }
        if (!option->takesValue) {
            // Reported, yet the flag is still recorded.
            if (equals != std::string::npos) fail(name + " takes no value");
            out.items.push_back({name, {}});
            continue;
        }
        if (equals != std::string::npos) {
            out.items.push_back({name, word.substr(equals + 1)});
        } else if (i + 1 < args.size()) {
            // The next word is taken whatever it is: "--offset -1" gives the value "-1".
            out.items.push_back({name, args[++i]});
        } else {
            fail(name + " needs a value");
        }
    }
    return out;
}

}  // namespace zmt
