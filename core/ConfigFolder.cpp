/*
 * Builds the program's configuration folder path from XDG_CONFIG_HOME, else from HOME plus
 * "/.config"; a variable that is set but empty counts as unset.
 */
#include "core/ConfigFolder.h"

#include <cstdlib>

namespace zmt {

std::string UserConfigFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg) return std::string(xdg) + "/zmt-drive-studio";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.config/zmt-drive-studio";
    return {};
}

std::string UserConfigPath(const std::string& name) {
    std::string folder = UserConfigFolder();
    // An empty name returns the folder itself.
    if (folder.empty() || name.empty()) return folder;
    return folder + "/" + name;
}

}  // namespace zmt
