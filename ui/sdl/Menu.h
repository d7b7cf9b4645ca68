#pragma once
// Popup menus. A MenuWnd is a topmost tool window built from a menu layout file in which
// "Menu" elements are MenuList controls and "MenuElement" elements their items. Clicking a
// plain item broadcasts, through the process-wide MenuObserver, the item's command (its
// position in the list plus 3) with the item's name, and then command 1; every open menu
// receives both in MenuReceiver::Receive, the most recently opened first. Command 1 closes every
// menu, command 2 the menus whose window lies below the window it names. A menu also closes on
// Escape and when the focus goes to a window that is not a menu. Right clicks inside a menu are
// swallowed.
//
// The system's menus derive from MenuWnd, act on the item a command names in Receive (by the
// item's name in the layout, never by its position) and then hand the command to
// MenuWnd::Receive.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/ListUI.h"
#include "ui/sdl/SkinWindow.h"

namespace zmt::ui {

// Commands of the menu observer.
inline constexpr int kMenuCloseAll = 1;
inline constexpr int kMenuCloseBelow = 2;
// The command of the plain item at position p of a menu list is p + kMenuFirstItemCommand.
inline constexpr int kMenuFirstItemCommand = 3;

struct MenuCommand {
    MenuCommand() = default;
    MenuCommand(int c, WindowHandle w, std::string name = {})
        : command(c), window(w), item(std::move(name)) {}
    int command = 0;
    WindowHandle window = nullptr;  // the menu window that sent it
    std::string item;               // an item's command: the clicked item's name
};

class MenuReceiver {
  public:
    virtual ~MenuReceiver() = default;
    // Answers non-zero when the receiver acted on the command.
    virtual int Receive(const MenuCommand& cmd) = 0;
};

class MenuObserver {
  public:
    static MenuObserver& Instance();
    void AddReceiver(MenuReceiver* receiver);
    void RemoveReceiver(MenuReceiver* receiver);
    // Delivers to every receiver registered at the start of the broadcast that is still
    // registered, the most recently added first.
    void Broadcast(const MenuCommand& cmd);
    int ReceiverCount() const { return static_cast<int>(receivers_.size()); }

  private:
    std::vector<MenuReceiver*> receivers_;  // non-owning; receivers remove themselves
};

// The list of a menu: its elements in layout order, separators included.
class MenuList : public ListUI {
  public:
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;
};

// One item of a menu: a row with its text; an element that contains elements opens them
// as a submenu.
class MenuElement : public ListContainerElementUI {
  public:
    MenuElement();
    std::string_view GetClass() const override;
    void* GetInterface(std::string_view name) override;
    void DoPaint(Painter& painter, const Rect& dirty) override;
    Size EstimateSize(Size available) override;
    // The sub-items (menu elements among the children).
    std::vector<MenuElement*> SubItems() const;
    bool HasSubItems() const { return !SubItems().empty(); }
};

class MenuWnd : public SkinWindow, public MenuReceiver, public ControlFactory {
  public:
    // `owner`: the window the menu belongs to (the main window, or the window of the
    // control that was right-clicked).
    explicit MenuWnd(WindowHandle owner = nullptr);
    ~MenuWnd() override;

    // Opens the menu with its top-left corner at `screenPt`, or left of it or above it where
    // it would leave the screen (PlaceMenu). `ownerElement` is the item a
    // submenu opens from (null for a top-level menu); `resourceType` is "xml". The menu is
    // adopted by the message loop and goes away when it closes.
    void Init(MenuElement* ownerElement, std::string xmlFile, std::string_view resourceType,
              Point screenPt);

    std::string GetSkinFile() const override { return xmlFile_; }
    std::string_view GetWindowClassName() const override { return "MenuWnd"; }
    x11::PopupRole GetPopupRole() const override { return x11::PopupRole::Menu; }
    ControlFactory* GetControlFactory() override { return this; }
    std::unique_ptr<ControlUI> CreateControl(std::string_view elementName) override;
    void Notify(Notification& msg) override;
    intptr_t HandleMessage(uint32_t id, uintptr_t wParam, intptr_t lParam) override;
    int Receive(const MenuCommand& cmd) override;

    MenuList* GetMenuList() const { return list_; }
    Point GetOpenPoint() const { return point_; }

  protected:
    intptr_t OnCreateMessage() override;
    void OnCreate() override;
    void OnFinalMessage() override;

  private:
    void ItemClicked(ControlUI* item);
    WindowHandle menuOwner_;
    MenuElement* ownerElement_ = nullptr;
    std::string xmlFile_;
    Point point_;
    MenuList* list_ = nullptr;
    bool registered_ = false;
};

// Where a menu of `size` that opens at `at` goes so that all of it lies inside `area` (the
// work area of the display it opens on): where it would cross the right edge it opens to
// the left instead, its right edge at `flipRight` (the opening point for a menu, the left
// edge of the parent menu for a submenu); where it would cross the bottom it opens upwards
// from `at`; what still does not fit is shifted inside (the top-left corner first).
Rect PlaceMenu(Point at, Size size, const Rect& area, int flipRight);

// Opens a plain menu (no commands of its own) from `xmlFile` at `screenPt`.
MenuWnd* OpenMenu(WindowHandle owner, const std::string& xmlFile, Point screenPt);

}  // namespace zmt::ui
