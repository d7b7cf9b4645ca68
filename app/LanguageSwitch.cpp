#include "app/LanguageSwitch.h"

#include <cstdio>

#include "app/AppContext.h"
#include "app/LanguageStore.h"
#include "app/MainFrameController.h"
#include "data/ResourceTexts.h"

namespace zmt {

LanguageSwitch::LanguageSwitch(MainFrameController& frame, AppContext& context)
    : frame_(frame),
      context_(context),
      resourceDbPath_(ResourceDatabasePath()),
      userLanguagePath_(UserLanguagePath()) {}

void LanguageSwitch::Switch() {
    AppContext& ctx = context_;
    MainFrameShell& shell = frame_.Shell();
    const int next = ctx.GetLanguage();
    const int previous = next == kResourceEnglish ? kResourceChinese : kResourceEnglish;
    // 1.-3. No switch while a link is open.
    if (!frame_.CheckLinksClosed(UsbOpenText::Usb)) {
        ctx.SetLanguage(previous);
        return;
    }
    // 4.-5. Ask; only OK switches.
    if (shell.ShowMessage(kTextAskSwitchLanguage) != kResultOk) {
        ctx.SetLanguage(previous);
        return;
    }
    // 6. Store the choice for the next start. When that fails the language stays and the
    //    program keeps running.
    std::string error;
    if (!StoreLanguageChoice(resourceDbPath_, userLanguagePath_, next, &error)) {
        std::fprintf(stderr, "zmt-studio: the language was not switched: %s\n", error.c_str());
        ctx.SetLanguage(previous);
        shell.ShowMessage(kTextLanguageNotSaved);
        return;
    }
    // 7. The next start comes up in the new language.
    shell.PostQuit(0);
}

}  // namespace zmt
