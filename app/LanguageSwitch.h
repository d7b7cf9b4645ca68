#pragma once
// The language switch of the main window (the system menu's language items): not while a
// link is open, only after the user said OK; the choice is stored for the next start and
// the program ends, so it comes up in the new language.

#include <string>

namespace zmt {

class AppContext;
class MainFrameController;

class LanguageSwitch {
  public:
    // Both outlive the switch.
    LanguageSwitch(MainFrameController& frame, AppContext& context);

    // The context's language already holds the new language; it is set back when the
    // switch does not happen.
    void Switch();

    // The resource database the switch writes (default: beside the program).
    void SetResourceDatabasePath(std::string path) { resourceDbPath_ = std::move(path); }
    // Where the language choice goes when the program folder cannot be written.
    void SetUserLanguagePath(std::string path) { userLanguagePath_ = std::move(path); }

  private:
    MainFrameController& frame_;
    AppContext& context_;
    std::string resourceDbPath_;
    std::string userLanguagePath_;
};

}  // namespace zmt
