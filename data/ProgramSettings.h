#pragma once
// The program's own settings file: `settings.conf` in the user's configuration folder
// ($XDG_CONFIG_HOME/zmt-drive-studio/, by default ~/.config/zmt-drive-studio/), one
// `key = value` per line, `#` starts a comment. The program and zmt-cli read it at start.
//
//   block-reads = off    # read parameters one register at a time (default: on)
//
// An environment variable overrides a key for one run: ZMT_BLOCK_READS=off|on.

#include <string>
#include <vector>

namespace zmt {

inline constexpr const char* kProgramSettingsFileName = "settings.conf";
inline constexpr const char* kBlockReadsKey = "block-reads";
inline constexpr const char* kBlockReadsVariable = "ZMT_BLOCK_READS";
// A larger file is not read.
inline constexpr size_t kProgramSettingsMaxBytes = 65536;

struct ProgramSettings {
    bool blockReads = true;
};

// Reads `text` (the file's bytes; `file` names it in problems) over `settings`. A line of
// an unknown key or a value that is not one of the key's is reported in `problems`
// ("file:line: message") and changes nothing.
void ParseProgramSettings(const std::string& text, const std::string& file,
                          ProgramSettings& settings, std::vector<std::string>& problems);

// The user's settings file; empty when neither XDG_CONFIG_HOME nor HOME is set.
std::string UserProgramSettingsFile();

// The settings of this run: the defaults, then the file at `path` (default: the user's
// file; a missing file is no problem), then the environment variables.
ProgramSettings LoadProgramSettings(std::vector<std::string>& problems,
                                    const std::string& path = {});

}  // namespace zmt
