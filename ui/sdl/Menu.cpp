/*
 * Popup menus for the SDL back end: a process-wide observer hands menu commands to every open menu
 * window, the newest first. A MenuWnd is either built from a layout file (top-level menu) or, for
 * a submenu, from clones of the sub-items of the element it opens from; OnCreate then measures the
 * items and places the window inside the work area. Clicking a plain item broadcasts the item's
 * command and then close-all, while clicking an item with sub-items first closes the submenus
 * below its menu and then opens a new one. Menus also close on Escape, on loss of focus to a
 * non-menu window, and on a mouse press in any other window.
 */
#include "ui/sdl/Menu.h"

#include <SDL.h>

#include <algorithm>

#include "ui/sdl/LoopInternal.h"
#include "ui/sdl/MessageLoop.h"

namespace zmt::ui {

namespace {
// Row height used when an item's estimated height is zero, and the height of the window before
// OnCreate sizes it.
constexpr int kMenuItemHeight = 26;
constexpr int kMenuTextIndent = 26;  // room for a check mark left of the text
// Lower bound of the menu width, and the width of the window at creation.
constexpr int kMenuMinWidth = 120;
}  // namespace

// --- observer ---------------------------------------------------------------------------------

MenuObserver& MenuObserver::Instance() {
    // Created on first use and shared by every menu.
    static MenuObserver observer;
    return observer;
}

void MenuObserver::AddReceiver(MenuReceiver* receiver) {
    // Null and duplicate receivers are ignored, so each receiver gets a command at most once per
    // broadcast.
    if (receiver && std::find(receivers_.begin(), receivers_.end(), receiver) == receivers_.end())
        receivers_.push_back(receiver);
}

void MenuObserver::RemoveReceiver(MenuReceiver* receiver) {
    // Does nothing when the receiver is not registered.
    receivers_.erase(std::remove(receivers_.begin(), receivers_.end(), receiver), receivers_.end());
}

void MenuObserver::Broadcast(const MenuCommand& cmd) {
    // A copy, because Receive may close menus, which removes them from receivers_ mid-loop.
    // Walking it backwards delivers to the newest receiver first, so a submenu acts before its
    // parent menu.
    std::vector<MenuReceiver*> snapshot = receivers_;
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        // A receiver may have gone while an earlier one handled the command.
        if (std::find(receivers_.begin(), receivers_.end(), *it) == receivers_.end()) continue;
        (*it)->Receive(cmd);
    }
}

// --- list and elements --------------------------------------------------------------------------

std::string_view MenuList::GetClass() const {
    return "MenuUI";
}

void* MenuList::GetInterface(std::string_view name) {
    // The "Menu" interface is how OnCreate finds the list among the layout's controls.
    if (name == "Menu") return this;
    return ListUI::GetInterface(name);
}

MenuElement::MenuElement() {
    SetTextStyle(kTextLeft | kTextVCenter | kTextSingleLine);
}

std::string_view MenuElement::GetClass() const {
    return "MenuElementUI";
}

void* MenuElement::GetInterface(std::string_view name) {
    if (name == "MenuElement") return this;
    return ListContainerElementUI::GetInterface(name);
}

std::vector<MenuElement*> MenuElement::SubItems() const {
    std::vector<MenuElement*> out;
    // Only children answering the "MenuElement" interface count; labels and check marks inside a
    // row are skipped.
    for (int i = 0; i < GetCount(); ++i)
        if (auto* e = static_cast<MenuElement*>(GetItemAt(i)->GetInterface("MenuElement")))
            out.push_back(e);
    return out;
}

void MenuElement::DoPaint(Painter& painter, const Rect& dirty) {
    if (!pos_.Intersects(dirty)) return;
    ListContainerElementUI::DoPaint(painter, dirty);
    if (!GetText().empty()) {
        // A text colour whose top byte (alpha) is zero counts as unset and falls back to dark
        // grey; a disabled item is always drawn light grey.
        Color c = (GetTextColor() >> 24) ? GetTextColor() : 0xFF202020;
        if (!IsEnabled()) c = 0xFFA0A0A0;
        Rect r = pos_;
        r.left += kMenuTextIndent;
        painter.DrawText(r, GetText(), GetFont(), c, GetTextStyle());
    }
    if (HasSubItems()) {
        // The submenu arrow is a ">" drawn 12 px from the right edge. For a row with right 200,
        // top 0 and bottom 26, it runs from (188,9) to (192,13) to (188,17).
        int cx = pos_.right - 12, cy = (pos_.top + pos_.bottom) / 2;
        painter.DrawLine({cx, cy - 4}, {cx + 4, cy}, 1, 0xFF404040);
        painter.DrawLine({cx + 4, cy}, {cx, cy + 4}, 1, 0xFF404040);
    }
}

Size MenuElement::EstimateSize(Size available) {
    Size sz = ListContainerElementUI::EstimateSize(available);
    // A row the base class estimates at zero height still gets a 26 px row.
    if (sz.cy == 0) sz.cy = kMenuItemHeight;
    return sz;
}

// --- menu window --------------------------------------------------------------------------------

namespace {
// A press in a window that is not a menu closes every open menu, without a command.
void CloseMenusOnOutsidePress(WindowBase* window) {
    // Returns early when no menu is open or when the press lands in a menu window itself.
    if (MenuObserver::Instance().ReceiverCount() == 0 || dynamic_cast<MenuWnd*>(window)) return;
    MenuObserver::Instance().Broadcast({kMenuCloseAll, nullptr});
}
}  // namespace

MenuWnd::MenuWnd(WindowHandle owner) : SkinWindow(WindowKind::Secondary), menuOwner_(owner) {
    // There is a single hook slot in the loop, so this replaces whatever hook was set before.
    detail::SetMouseDownHook(&CloseMenusOnOutsidePress);
}

MenuWnd::~MenuWnd() {
    MenuObserver::Instance().RemoveReceiver(this);
}

void MenuWnd::Init(MenuElement* ownerElement, std::string xmlFile, std::string_view resourceType,
                   Point screenPt) {
    static_cast<void>(resourceType);  // layouts are always files of the skin folder
    ownerElement_ = ownerElement;
    xmlFile_ = std::move(xmlFile);
    point_ = screenPt;
    // Registered before Create so the window receives broadcasts from its first message on; a
    // failed Create undoes this.
    MenuObserver::Instance().AddReceiver(this);
    registered_ = true;
    // An owner that is no longer a live window is dropped, and the menu opens without an owner.
    WindowHandle owner = IsWindow(menuOwner_) ? menuOwner_ : nullptr;
    if (!Create(
            owner, "MenuWnd", style::kPopup, style::kExToolWindow | style::kExTopmost,
            {screenPt.x, screenPt.y, screenPt.x + kMenuMinWidth, screenPt.y + kMenuItemHeight})) {
        MenuObserver::Instance().RemoveReceiver(this);
        registered_ = false;
        // The adopted object is destroyed at the end of the loop turn, so the pointer returned by
        // OpenMenu must not be used after that.
        detail::DiscardAdopted(this);
        return;
    }
    ShowWindow(true, true);
    // The owner's top-level window keeps its active look while its menu is open.
    WindowHandle top = owner;
    while (top && top->GetOwner()) top = top->GetOwner();
    if (top) top->SendMessage(msg::kNcActivate, 1);
}

std::unique_ptr<ControlUI> MenuWnd::CreateControl(std::string_view elementName) {
    if (EqualsNoCase(elementName, "Menu")) return std::make_unique<MenuList>();
    if (EqualsNoCase(elementName, "MenuElement")) return std::make_unique<MenuElement>();
    return nullptr;
}

void MenuWnd::OnCreate() {
    ControlUI* root = paintManager_.GetRoot();
    if (!root) return;
    list_ = static_cast<MenuList*>(root->GetInterface("Menu"));
    if (!list_) {
        ControlUI* found = root->FindControl(
            [](ControlUI* c) { return c->GetInterface("Menu") != nullptr; }, kFindAll);
        list_ = found ? static_cast<MenuList*>(found->GetInterface("Menu")) : nullptr;
    }
    // A menu has no column header (an empty header would still take room in the list).
    if (list_ && list_->GetHeader()) list_->GetHeader()->SetVisible(false);
    // The items take the clicks: what sits inside an item (a check mark) is only shown.
    // The menu is as wide as its widest text (an item's own, or the text of a label inside
    // it, with its paddings) and as tall as its items, plus what the containers from the
    // root down to the list keep around them (their insets).
    Rect around{};
    // Sums the insets of every container from the list up to the root. For example, a root inset
    // of 2 and a list inset of 1 on each side give 3 on each side.
    for (ControlUI* c = list_; c; c = c->GetParent()) {
        if (auto* container = static_cast<ContainerUI*>(c->GetInterface("Container"))) {
            const Rect& in = container->GetInset();
            around = {around.left + in.left, around.top + in.top, around.right + in.right,
                      around.bottom + in.bottom};
        }
        if (c == root) break;
    }
    auto textWidth = [this](ControlUI* c) {
        if (c->GetText().empty()) return 0;
        return paintManager_.MeasureText(c->GetText(), c->GetFont(), 0, kTextSingleLine).cx;
    };
    int width = 0, height = 0;
    if (list_) {
        for (int i = 0; i < list_->GetCount(); ++i) {
            ControlUI* item = list_->GetItemAt(i);
            int itemWidth = 0;
            // Own text plus the check-mark indent plus a 24 px right margin: 80 px of text gives
            // 130.
            if (int own = textWidth(item)) itemWidth = own + kMenuTextIndent + 24;
            if (auto* e = static_cast<MenuElement*>(item->GetInterface("MenuElement"))) {
                // Sub-items are shown by the submenu, not inside the row.
                for (int k = 0; k < e->GetCount(); ++k) {
                    ControlUI* child = e->GetItemAt(k);
                    if (child->GetInterface("MenuElement")) {
                        child->SetVisible(false);
                        continue;
                    }
                    child->SetMouseEnabled(false);
                    const Rect& tp = child->GetTextPadding();
                    const Rect& pad = child->GetPadding();
                    int w =
                        std::max(child->GetFixedWidth(), textWidth(child) + tp.left + tp.right + 2);
                    itemWidth = std::max(itemWidth, w + pad.left + pad.right);
                }
                if (e->HasSubItems()) itemWidth += 16;  // the arrow
            }
            // The loop over children above still runs for a hidden row, but a hidden row adds
            // nothing to the menu's size.
            if (!item->IsOwnVisible()) continue;
            Size sz = item->EstimateSize({kMenuMinWidth, kMenuItemHeight});
            const Rect& pad = item->GetPadding();
            height += (sz.cy > 0 ? sz.cy : kMenuItemHeight) + pad.top + pad.bottom;
            width = std::max(width, itemWidth + pad.left + pad.right);
        }
    }
    width += around.left + around.right;
    height += around.top + around.bottom;
    // A fixed size on the root overrides the measured one.
    if (root->GetFixedWidth() > 0) width = root->GetFixedWidth();
    if (root->GetFixedHeight() > 0) height = root->GetFixedHeight();
    width = std::max(width, kMenuMinWidth);
    Rect area = WorkAreaAt(point_);
    // Clamping comes after the minimum, so a work area narrower than 120 px still bounds the
    // width.
    width = std::min(width, area.Width());
    height = std::min(height, area.Height());
    // Whole on the screen: a menu opened near the right or bottom edge opens leftwards or
    // upwards (a submenu on the other side of its parent menu).
    int flipRight = point_.x;
    // A submenu's menuOwner_ is its parent menu's window, so it flips to the left of the parent
    // menu.
    if (ownerElement_ && IsWindow(menuOwner_)) flipRight = menuOwner_->GetWindowRect().left;
    SetWindowPos(PlaceMenu(point_, {width, height}, area, flipRight));
}

Rect PlaceMenu(Point at, Size size, const Rect& area, int flipRight) {
    int x = at.x, y = at.y;
    // Example: with area 0..1920 × 0..1080, a 200×300 menu at (1850,500) and flipRight 1850 gets x
    // = 1650; y stays 500 because 800 ≤ 1080.
    if (x + size.cx > area.right) x = flipRight - size.cx;
    if (y + size.cy > area.bottom) y = at.y - size.cy;
    // The maximum is taken last, so a menu larger than the area keeps its left and top edges on
    // the area's edges.
    x = std::max(std::min(x, area.right - size.cx), area.left);
    y = std::max(std::min(y, area.bottom - size.cy), area.top);
    return {x, y, x + size.cx, y + size.cy};
}

void MenuWnd::Notify(Notification& msg) {
    if (msg.type == notify::kItemClick && msg.sender && msg.sender->GetInterface("MenuElement")) {
        ItemClicked(msg.sender);
    }
}

namespace {
std::unique_ptr<MenuElement> CloneMenuElement(const MenuElement& from) {
    // Only the name, text, user data and enabled state are copied; other attributes of the source
    // element are not.
    auto e = std::make_unique<MenuElement>();
    e->SetName(from.GetName());
    e->SetText(from.GetText());
    e->SetUserData(from.GetUserData());
    e->SetEnabled(from.IsEnabled());
    for (MenuElement* sub : from.SubItems()) {
        ControlUI* added = e->Add(CloneMenuElement(*sub));
        // Nested sub-items stay hidden so they serve as the source of a deeper submenu rather than
        // as rows.
        added->SetVisible(false);
    }
    return e;
}
}  // namespace

intptr_t MenuWnd::OnCreateMessage() {
    // A top-level menu is built from its layout file by the base class.
    if (!ownerElement_) return SkinWindow::OnCreateMessage();
    // A submenu: the sub-items of the element it opens from.
    auto list = std::make_unique<MenuList>();
    list->SetBkColor(0xFFFFFFFF);
    list->SetBorderColor(0xFF808080);
    list->SetBorderSize(1);
    for (MenuElement* sub : ownerElement_->SubItems()) list->Add(CloneMenuElement(*sub));
    // The list is attached in code, and OnCreate then sizes and places it just as it does for a
    // menu loaded from a layout.
    paintManager_.AttachDialog(std::move(list));
    paintManager_.AddNotifier(this);
    OnCreate();
    return 0;
}

void MenuWnd::ItemClicked(ControlUI* item) {
    auto* element = static_cast<MenuElement*>(item->GetInterface("MenuElement"));
    if (!element || !list_) return;
    WindowHandle me = GetHWND();
    if (element->HasSubItems()) {
        // Close the submenus already open below this menu, then open this item's.
        MenuObserver::Instance().Broadcast({kMenuCloseBelow, me});
        Rect wr = GetWindowRect();
        const Rect& pos = element->GetPos();
        // The submenu is owned by this menu and opens beside the item's right edge, at the item's
        // top: window left 100 plus item right 150 gives x = 250.
        MenuWnd* sub = AdoptWindow(std::make_unique<MenuWnd>(me));
        sub->Init(element, {}, "xml", {wr.left + pos.right, wr.top + pos.top});
        return;
    }
    // The position counts separators too. An item not found in the list produces no command.
    int position = list_->GetItemIndex(item);
    if (position < 0) return;
    list_->SelectItem(position, false);
    WindowHandle self = GetHWND();
    // The item's command goes out first, so derived menus act on it by name before the close-all.
    // For example, the row at position 2 sends command 5.
    MenuObserver::Instance().Broadcast(
        {position + kMenuFirstItemCommand, self, element->GetName()});
    MenuObserver::Instance().Broadcast({kMenuCloseAll, self});
}

int MenuWnd::Receive(const MenuCommand& cmd) {
    if (cmd.command == kMenuCloseAll) {
        Close();
        return 1;
    }
    if (cmd.command == kMenuCloseBelow) {
        // Only strict owners are checked, so the menu that sent the command stays open while its
        // submenus close.
        for (WindowHandle w = GetOwner(); w; w = w->GetOwner()) {
            if (w == cmd.window) {
                Close();
                return 1;
            }
        }
    }
    return 0;
}

intptr_t MenuWnd::HandleMessage(uint32_t id, uintptr_t wParam, intptr_t lParam) {
    switch (id) {
        case msg::kRButtonDown:
        case msg::kRButtonUp:
        case msg::kNcRButtonDown:
            return 0;  // right clicks inside a menu are swallowed
        case msg::kNcHitTest:
            // The whole window counts as client area, with no caption or border hit zones.
            return msg::kHtClient;
        case msg::kKeyDown:
            if (static_cast<int>(wParam) == kKeyEscape) {
                Close();
                return 0;
            }
            break;
        case msg::kKillFocus: {
            // Focus went elsewhere: unless it went to another menu, every menu closes.
            WindowHandle self = GetHWND();
            // The check is deferred until keyboard focus has moved to its new window; the handle
            // is rechecked with IsWindow because the menu may be gone by then.
            PostTask([self] {
                if (!IsWindow(self)) return;
                SDL_Window* focus = SDL_GetKeyboardFocus();
                WindowBase* w = focus ? detail::FindWindowById(SDL_GetWindowID(focus)) : nullptr;
                if (w && dynamic_cast<MenuWnd*>(w)) return;
                MenuObserver::Instance().Broadcast({kMenuCloseAll, self});
            });
            break;
        }
        default:
            break;
    }
    return SkinWindow::HandleMessage(id, wParam, lParam);
}

void MenuWnd::OnFinalMessage() {
    // Unregistered here so that no broadcast reaches a window that is already closed; the
    // destructor's removal then does nothing.
    MenuObserver::Instance().RemoveReceiver(this);
    registered_ = false;
    list_ = nullptr;
}

MenuWnd* OpenMenu(WindowHandle owner, const std::string& xmlFile, Point screenPt) {
    // The loop owns the menu, which lives until it closes and the loop turn that follows ends.
    MenuWnd* menu = AdoptWindow(std::make_unique<MenuWnd>(owner));
    menu->Init(nullptr, xmlFile, "xml", screenPt);
    return menu;
}

}  // namespace zmt::ui
