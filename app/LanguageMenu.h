#pragma once
// What the system menu does, apart from its window: which language it marks and what its
// item commands do to the application context.

namespace zmt {

class AppContext;
namespace ui {
class PaintManager;
}

inline constexpr const char* kSysMenuLayoutFile = "SysMenu.xml";
// Commands of the menu's items (position + 3).
inline constexpr int kSysMenuChinese = 3;
inline constexpr int kSysMenuEnglish = 4;
inline constexpr int kSysMenuExit = 7;

// Marks the active language in a built system menu: "SelectEnglish" selected for English,
// "SelectChinese" for Chinese; another language value touches neither.
void MarkActiveLanguage(ui::PaintManager& menu, int language);

enum class SysMenuAction { None, SwitchLanguage, Quit };
// Command 3 (Chinese) and 4 (English) change the context's language when it is the other
// one and answer SwitchLanguage (the main window must be told); 7 answers Quit.
SysMenuAction SysMenuCommand(AppContext& context, int command);

}  // namespace zmt
