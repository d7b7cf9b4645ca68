// Popup menus: the command of an item is its position + 3 with separators counted and names
// the item, command 1 follows and closes every menu, Escape and command 2 close, right clicks
// are swallowed and every menu stays inside the work area (leftwards or upwards from the
// point near an edge).

#include <SDL.h>
#include <gtest/gtest.h>

#include <set>

#include "ScreenTestUtil.h"
#include "ui/sdl/LoopInternal.h"
#include "ui/sdl/Menu.h"

namespace zmt::ui::test {
namespace {

class RecordingMenu : public MenuWnd {
  public:
    RecordingMenu(WindowHandle owner, std::vector<int>* log, std::vector<std::string>* items)
        : MenuWnd(owner), log_(log), items_(items) {}
    int Receive(const MenuCommand& cmd) override {
        log_->push_back(cmd.command);
        items_->push_back(cmd.item);
        return MenuWnd::Receive(cmd);
    }

  private:
    std::vector<int>* log_;            // outlives the menu (the test's)
    std::vector<std::string>* items_;  // likewise
};

class MenuTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        PaintManager::SetResourcePath(ZMT_UI_SCREEN_LAYOUTS);
        ASSERT_TRUE(
            owner_.Create(nullptr, "Owner", style::kPopup | style::kVisible, 0, {0, 0, 200, 120}));
    }
    void TearDown() override {
        owner_.DestroyWindow();
        ScreenTest::TearDown();
    }
    RecordingMenu* Open(Point at) {
        auto* menu = AdoptWindow(std::make_unique<RecordingMenu>(&owner_, &log_, &items_));
        menu->Init(nullptr, "menu.xml", "xml", at);
        EXPECT_TRUE(IsWindow(menu));
        PumpIdle();
        return menu;
    }
    LayoutWindow owner_{ScreenLayout("paint.xml")};
    std::vector<int> log_;
    std::vector<std::string> items_;
};

TEST_F(MenuTest, ItemCommandsCountTheSeparatorThenCloseAll) {
    struct Case {
        const char* item;
        int command;
    } cases[] = {{"first", 3}, {"second", 4}, {"third", 6}};
    for (const auto& c : cases) {
        log_.clear();
        items_.clear();
        RecordingMenu* menu = Open({40, 40});
        WindowHandle handle = menu->GetHWND();
        ControlUI* item = menu->Manager().FindControl(c.item);
        ASSERT_NE(item, nullptr);
        menu->Manager().Click(item);
        EXPECT_EQ(log_, (std::vector<int>{c.command, kMenuCloseAll})) << c.item;
        // The item's command names the item; closing names none.
        EXPECT_EQ(items_, (std::vector<std::string>{c.item, ""})) << c.item;
        PumpUntil([&] { return !IsWindow(handle); });
        EXPECT_FALSE(IsWindow(handle));
        EXPECT_EQ(MenuObserver::Instance().ReceiverCount(), 0);
    }
}

// A menu opened near the right or bottom edge opens leftwards or upwards from the point, so
// every item can be reached; elsewhere its top-left corner is the point.
TEST_F(MenuTest, StaysInsideTheWorkAreaNearEveryEdge) {
    const Rect area = owner_.WorkAreaAt({0, 0});
    struct Case {
        const char* where;
        Point at;
        bool leftwards, upwards;
    } cases[] = {
        {"inside", {area.left + 10, area.top + 10}, false, false},
        {"right edge", {area.right - 5, area.top + 10}, true, false},
        {"bottom edge", {area.left + 10, area.bottom - 5}, false, true},
        {"bottom right corner", {area.right - 5, area.bottom - 5}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        RecordingMenu* menu = Open(c.at);
        Rect r = menu->GetWindowRect();
        EXPECT_GE(r.Height(), 3 * 26 + 1);
        EXPECT_GE(r.left, area.left);
        EXPECT_GE(r.top, area.top);
        EXPECT_LE(r.right, area.right);
        EXPECT_LE(r.bottom, area.bottom);
        EXPECT_EQ(c.leftwards ? r.right : r.left, c.at.x);
        EXPECT_EQ(c.upwards ? r.bottom : r.top, c.at.y);
        WindowHandle handle = menu->GetHWND();
        menu->SendMessage(msg::kKeyDown, kKeyEscape);
        PumpUntil([&] { return !IsWindow(handle); });
        EXPECT_FALSE(IsWindow(handle));
    }
    EXPECT_TRUE(log_.empty());
}

// The placement itself: a submenu that has no room right of its parent goes left of it, and
// a menu larger than the room left on both sides is shifted inside.
TEST(MenuPlacement, FlipsThenShiftsInside) {
    const Rect area{0, 0, 800, 600};
    struct Case {
        const char* what;
        Point at;
        Size size;
        int flipRight;
        Rect want;
    } cases[] = {
        {"fits", {100, 100}, {150, 200}, 100, {100, 100, 250, 300}},
        {"submenu flips left of its parent", {750, 100}, {150, 200}, 600, {450, 100, 600, 300}},
        {"upwards from the point", {100, 500}, {150, 200}, 100, {100, 300, 250, 500}},
        {"no room above: shifted down inside", {100, 150}, {150, 580}, 100, {100, 0, 250, 580}},
        {"no room left: shifted right inside", {700, 100}, {150, 200}, 100, {0, 100, 150, 300}},
        {"opened outside the area", {-40, 900}, {150, 200}, -40, {0, 400, 150, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PlaceMenu(c.at, c.size, area, c.flipRight), c.want);
    }
}

// A submenu of a menu near the right edge opens on the left of its parent menu.
TEST_F(MenuTest, SubmenuNearTheRightEdgeOpensOnTheLeft) {
    const Rect area = owner_.WorkAreaAt({0, 0});
    RecordingMenu* menu = Open({area.right - 5, area.top + 20});
    WindowHandle top = menu->GetHWND();
    menu->Manager().Click(menu->Manager().FindControl("more"));
    MenuWnd* sub = nullptr;
    PumpUntil([&] {
        for (WindowBase* w : detail::AllWindows())
            if (w != top && dynamic_cast<MenuWnd*>(w)) sub = static_cast<MenuWnd*>(w);
        return sub != nullptr;
    });
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->GetWindowRect().right, menu->GetWindowRect().left);
    EXPECT_GE(sub->GetWindowRect().left, area.left);
    MenuObserver::Instance().Broadcast({kMenuCloseAll, nullptr});
    PumpUntil([&] { return !IsWindow(top); });
}

TEST_F(MenuTest, RightClickSwallowedAndCommandTwoClosesMenusBelow) {
    RecordingMenu* menu = Open({10, 10});
    WindowHandle handle = menu->GetHWND();
    ControlUI* item = menu->Manager().FindControl("first");
    Rect pos = item->GetPos();
    menu->SendMessage(msg::kRButtonDown, 0, msg::PackPoint({pos.left + 2, pos.top + 2}));
    menu->SendMessage(msg::kRButtonUp, 0, msg::PackPoint({pos.left + 2, pos.top + 2}));
    PumpIdle();
    EXPECT_TRUE(log_.empty());
    EXPECT_TRUE(IsWindow(handle));
    // A command 2 naming a window that is not above the menu leaves it open.
    MenuObserver::Instance().Broadcast({kMenuCloseBelow, handle});
    PumpIdle();
    EXPECT_TRUE(IsWindow(handle));
    MenuObserver::Instance().Broadcast({kMenuCloseBelow, &owner_});
    PumpUntil([&] { return !IsWindow(handle); });
    EXPECT_FALSE(IsWindow(handle));
}

TEST_F(MenuTest, SubmenuItemsCountInTheirOwnListAndCloseBothMenus) {
    RecordingMenu* menu = Open({20, 20});
    WindowHandle top = menu->GetHWND();
    EXPECT_FALSE(menu->Manager().FindControl("sub1")->IsVisible());  // shown by the submenu
    menu->Manager().Click(menu->Manager().FindControl("more"));
    MenuWnd* sub = nullptr;
    PumpUntil([&] {
        for (WindowBase* w : detail::AllWindows())
            if (w != top && dynamic_cast<MenuWnd*>(w)) sub = static_cast<MenuWnd*>(w);
        return sub != nullptr;
    });
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->GetOwner(), top);
    EXPECT_EQ(sub->GetWindowRect().left, menu->GetWindowRect().right);
    EXPECT_TRUE(log_.empty() || log_ == std::vector<int>{kMenuCloseBelow});
    log_.clear();
    WindowHandle subHandle = sub->GetHWND();
    PumpIdle();
    sub->Manager().Click(sub->Manager().FindControl("sub2"));
    // Only the top menu records; it hears the submenu's item command (position 1 + 3).
    EXPECT_EQ(log_, (std::vector<int>{4, kMenuCloseAll}));
    PumpUntil([&] { return !IsWindow(top) && !IsWindow(subHandle); });
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(subHandle));
}

TEST_F(MenuTest, PressOutsideClosesWithoutCommand) {
    RecordingMenu* menu = Open({60, 60});
    WindowHandle handle = menu->GetHWND();
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.windowID = SDL_GetWindowID(owner_.GetNativeWindow());
    press.button.button = SDL_BUTTON_LEFT;
    press.button.clicks = 1;
    press.button.x = 5;
    press.button.y = 100;
    SDL_PushEvent(&press);
    PumpUntil([&] { return !IsWindow(handle); });
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_EQ(log_, (std::vector<int>{kMenuCloseAll}));
}

// The system menus of both skins hold their texts in labels inside the items: the menu
// measures those, so no text is cut, and the items fit the list exactly.
TEST_F(MenuTest, SystemMenuSizesItselfToTheTextsInsideItsItems) {
    for (const char* skin : {"EN", "CN"}) {
        PaintManager::SetResourcePath(std::string(ZMT_SKIN_ROOT) + "/" + skin);
        auto* menu = AdoptWindow(std::make_unique<RecordingMenu>(&owner_, &log_, &items_));
        menu->Init(nullptr, "SysMenu.xml", "xml", {30, 30});
        ASSERT_TRUE(IsWindow(menu));
        WindowHandle handle = menu->GetHWND();
        PumpIdle();
        PaintManager& pm = menu->Manager();
        pm.DoLayout();
        MenuList* list = menu->GetMenuList();
        ASSERT_NE(list, nullptr);
        int lastBottom = 0;
        for (int i = 0; i < list->GetCount(); ++i) {
            auto* item = static_cast<ContainerUI*>(list->GetItemAt(i)->GetInterface("Container"));
            ASSERT_NE(item, nullptr);
            lastBottom = std::max(lastBottom, item->GetPos().bottom);
            for (int k = 0; k < item->GetCount(); ++k) {
                ControlUI* label = item->GetItemAt(k);
                if (label->GetText().empty()) continue;
                int need =
                    pm.MeasureText(label->GetText(), label->GetFont(), 0, kTextSingleLine).cx +
                    label->GetTextPadding().left + label->GetTextPadding().right;
                EXPECT_GE(label->GetPos().Width(), need) << skin << " " << label->GetText();
            }
        }
        EXPECT_EQ(lastBottom, list->GetPos().bottom - list->GetInset().bottom) << skin;
        MenuObserver::Instance().Broadcast({kMenuCloseAll, nullptr});
        PumpUntil([&] { return !IsWindow(handle); });
    }
}

// Every item of the bus view's menus works, so none is drawn greyed: in both skins each item
// the user can choose shows its label in the colour of the others.
TEST_F(MenuTest, TheBusViewMenusDrawEveryWorkingItemAlike) {
    for (const char* skin : {"EN", "CN"}) {
        for (const char* file : {"DeviceMenu.xml", "NetBusAreaMenu.xml"}) {
            PaintManager::SetResourcePath(std::string(ZMT_SKIN_ROOT) + "/" + skin);
            auto* menu = AdoptWindow(std::make_unique<RecordingMenu>(&owner_, &log_, &items_));
            menu->Init(nullptr, file, "xml", {30, 30});
            ASSERT_TRUE(IsWindow(menu)) << skin << " " << file;
            WindowHandle handle = menu->GetHWND();
            PumpIdle();
            MenuList* list = menu->GetMenuList();
            ASSERT_NE(list, nullptr);
            std::set<Color> colours;
            int items = 0;
            for (int i = 0; i < list->GetCount(); ++i) {
                auto* item =
                    static_cast<ContainerUI*>(list->GetItemAt(i)->GetInterface("Container"));
                if (!item || !item->IsEnabled() || !item->IsMouseEnabled() || item->GetCount() == 0)
                    continue;
                ++items;
                colours.insert(item->GetItemAt(0)->GetTextColor());
                EXPECT_EQ(colours.size(), 1u) << skin << " " << file << ": " << item->GetName();
            }
            EXPECT_GE(items, 4) << skin << " " << file;
            MenuObserver::Instance().Broadcast({kMenuCloseAll, nullptr});
            PumpUntil([&] { return !IsWindow(handle); });
        }
    }
}

}  // namespace
}  // namespace zmt::ui::test
