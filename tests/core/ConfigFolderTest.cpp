// Where the user's configuration folder is, from the environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "core/ConfigFolder.h"

namespace zmt {
namespace {

// Sets (or unsets, for nullopt) a variable for one scope and puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(ConfigFolderTest, XdgConfigHomeFirstThenHomeElseNone) {
    const struct {
        std::optional<std::string> xdg, home;
        std::string folder;
    } cases[] = {
        {"/x/conf", "/home/u", "/x/conf/zmt-drive-studio"},
        {std::nullopt, "/home/u", "/home/u/.config/zmt-drive-studio"},
        {"", "/home/u", "/home/u/.config/zmt-drive-studio"},  // empty counts as unset
        {"/x/conf", std::nullopt, "/x/conf/zmt-drive-studio"},
        {std::nullopt, std::nullopt, ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(UserConfigFolder(), c.folder)
            << c.xdg.value_or("-") << " " << c.home.value_or("-");
        EXPECT_EQ(UserConfigPath("ports.conf"), c.folder.empty() ? "" : c.folder + "/ports.conf");
        EXPECT_EQ(UserConfigPath(""), c.folder);
    }
}

}  // namespace
}  // namespace zmt
