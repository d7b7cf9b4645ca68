/*
 * Builds the settings of one run in three layers: the struct's defaults, then the user's settings
 * file, then the ZMT_BLOCK_READS variable. The variable wins because it is applied last. Each bad
 * line, bad value or failed read adds one text to `problems` and leaves the setting as it was, so
 * loading never stops early.
 */
#include "data/ProgramSettings.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "core/ConfigFolder.h"
#include "core/FileAccess.h"

namespace zmt {

namespace {

// Carriage returns are trimmed too, because getline leaves the '\r' of CR LF lines on the line.
std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    const size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Only these exact lowercase words are accepted. "On" or "TRUE" gives nothing and is reported by
// the caller.
std::optional<bool> OnOff(const std::string& value) {
    if (value == "on" || value == "1" || value == "yes" || value == "true") return true;
    if (value == "off" || value == "0" || value == "no" || value == "false") return false;
    return std::nullopt;
}

}  // namespace

void ParseProgramSettings(const std::string& text, const std::string& file,
                          ProgramSettings& settings, std::vector<std::string>& problems) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines are counted too, so "file:N:" matches the line number an editor
        // shows.
        ++number;
        const std::string where = file + ":" + std::to_string(number) + ": ";
        // The comment is cut before trimming, so "block-reads = off  # x" becomes "block-reads =
        // off". A '#' inside a value is cut the same way.
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        line = Trim(line);
        if (line.empty()) continue;
        // Only the first '=' splits the line, so "a = b = c" has key "a" and value "b = c".
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            problems.push_back(where + "expected 'key = value'");
            continue;
        }
        const std::string key = Trim(line.substr(0, eq));
        const std::string value = Trim(line.substr(eq + 1));
        if (key == kBlockReadsKey) {
            if (auto on = OnOff(value))
                settings.blockReads = *on;
            else
                problems.push_back(where + "block-reads takes on or off, not '" + value + "'");
        } else {
            problems.push_back(where + "unknown setting '" + key + "'");
        }
    }
}

std::string UserProgramSettingsFile() {
    return UserConfigPath(kProgramSettingsFileName);
}

ProgramSettings LoadProgramSettings(std::vector<std::string>& problems, const std::string& path) {
    ProgramSettings settings;
    const std::string file = path.empty() ? UserProgramSettingsFile() : path;
    if (!file.empty()) {
        std::string text, why;
        switch (ReadFileBounded(file, kProgramSettingsMaxBytes, text, &why)) {
            case FileRead::Ok:
                ParseProgramSettings(text, file, settings, problems);
                break;
            case FileRead::Missing:
                break;  // no settings of the user's: the defaults
            default:
                // Any other read outcome, such as a file that is too large or cannot be opened, is
                // reported, and the defaults stay.
                problems.push_back(why + "; not read");
                break;
        }
    }
    // An empty variable counts as unset and is not reported.
    if (const char* blocks = std::getenv(kBlockReadsVariable); blocks && *blocks) {
        if (auto on = OnOff(blocks))
            settings.blockReads = *on;
        else
            problems.push_back(std::string(kBlockReadsVariable) + ": takes on or off, not '" +
                               blocks + "'");
    }
    return settings;
}

}  // namespace zmt
