#pragma once
// The user's configuration folder of the program, the one place its location is worked
// out: $XDG_CONFIG_HOME/zmt-drive-studio, by default ~/.config/zmt-drive-studio. Part of
// zmt_files, so every folder may use it.

#include <string>

namespace zmt {

// The folder (not created); empty when neither XDG_CONFIG_HOME nor HOME is set.
std::string UserConfigFolder();

// A file or folder `name` inside it; empty when the folder is unknown.
std::string UserConfigPath(const std::string& name);

}  // namespace zmt
