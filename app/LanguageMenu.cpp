/*
 * Connects the system menu to the application context. MarkActiveLanguage ticks the option for the
 * current language. SysMenuCommand turns a clicked item's name into a language change or an action
 * the caller carries out.
 */
#include "app/LanguageMenu.h"

#include "app/AppContext.h"
#include "ui/Controls.h"
#include "ui/PaintManager.h"

namespace zmt {

void MarkActiveLanguage(ui::PaintManager& menu, int language) {
    if (language != kLanguageEnglish && language != kLanguageChinese) return;
    auto* chinese = dynamic_cast<ui::OptionUI*>(menu.FindControl("SelectChinese"));
    auto* english = dynamic_cast<ui::OptionUI*>(menu.FindControl("SelectEnglish"));
    if (chinese) chinese->Selected(language == kLanguageChinese, false);
    if (english) english->Selected(language == kLanguageEnglish, false);
}

SysMenuAction SysMenuCommand(AppContext& context, std::string_view item) {
    if (item == kSysMenuChinese) {
        // A language item acts only when the other language is active; choosing the active one
        // answers None and nothing is stored. The new language is set here, before SwitchLanguage
        // is answered, and LanguageSwitch::Switch sets it back if the switch is refused.
        if (context.GetLanguage() != kLanguageEnglish) return SysMenuAction::None;
        context.SetLanguage(kLanguageChinese);
        return SysMenuAction::SwitchLanguage;
    }
    if (item == kSysMenuEnglish) {
        if (context.GetLanguage() != kLanguageChinese) return SysMenuAction::None;
        context.SetLanguage(kLanguageEnglish);
        return SysMenuAction::SwitchLanguage;
    }
    if (item == kSysMenuExit) return SysMenuAction::Quit;
    return SysMenuAction::None;
}

}  // namespace zmt
