#pragma once
// What the system menu does, apart from its window: which language it marks and what its
// item commands do to the application context.

#include <string_view>

namespace zmt {

class AppContext;
namespace ui {
class PaintManager;
}

inline constexpr const char* kSysMenuLayoutFile = "SysMenu.xml";
// The items the menu acts on, by their names in "SysMenu.xml".
inline constexpr std::string_view kSysMenuChinese = "MenuChinese";
inline constexpr std::string_view kSysMenuEnglish = "MenuEnglish";
inline constexpr std::string_view kSysMenuExit = "MenuExit";

// Marks the active language in a built system menu: "SelectEnglish" selected for English,
// "SelectChinese" for Chinese; another language value touches neither.
void MarkActiveLanguage(ui::PaintManager& menu, int language);

enum class SysMenuAction { None, SwitchLanguage, Quit };
// The item `item` (its name): "MenuChinese" and "MenuEnglish" change the context's language
// when it is the other one and answer SwitchLanguage (the main window must be told);
// "MenuExit" answers Quit; any other item does nothing.
SysMenuAction SysMenuCommand(AppContext& context, std::string_view item);

}  // namespace zmt
