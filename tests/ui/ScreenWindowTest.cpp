// Windows on the offscreen display: modal results and input blocking, the secondary-window
// creation, the window pattern's hit test and zoom buttons, edit boxes and combo drop-downs
// driven by input, and the loop's FIFO posting from several threads.

#include <SDL.h>

#include <gtest/gtest.h>
#include <cstring>

#include <thread>

#include "ScreenTestUtil.h"
#include "ui/ComboUI.h"
#include "ui/Controls.h"
#include "ui/sdl/LoopInternal.h"

namespace zmt::ui::test {
namespace {

class WindowTest : public ScreenTest {};

// Records the client size the window had when its layout was about to be built.
class SizeProbeWindow : public LayoutWindow {
  public:
    using LayoutWindow::LayoutWindow;
    Size sizeAtCreate;

  protected:
    intptr_t OnCreateMessage() override {
        sizeAtCreate = GetClientSize();
        return LayoutWindow::OnCreateMessage();
    }
};

TEST_F(WindowTest, ModalResultAndOwnerInputBlocked) {
    LayoutWindow owner(ScreenLayout("paint.xml"));
    ASSERT_TRUE(
        owner.Create(nullptr, "Owner", style::kPopup | style::kVisible, 0, {0, 0, 200, 120}));
    LayoutWindow dialog(ScreenLayout("dialog.xml"));
    ASSERT_TRUE(dialog.Create(&owner, "Dialog", style::kPopup, 0, {0, 0, 350, 500}));
    bool ownerBlocked = false, dialogTakesInput = false, modalFlag = false;
    PostTask([&] {
        ownerBlocked = !detail::AcceptsInput(&owner);
        dialogTakesInput = detail::AcceptsInput(&dialog);
        modalFlag = dialog.IsModal();
        dialog.Close(42);
    });
    EXPECT_EQ(dialog.ShowModal(), 42);
    EXPECT_TRUE(ownerBlocked);
    EXPECT_TRUE(dialogTakesInput);
    EXPECT_TRUE(modalFlag);
    EXPECT_FALSE(IsWindow(&dialog));
    EXPECT_TRUE(detail::AcceptsInput(&owner));
    owner.DestroyWindow();
}

// A dialog opens centred on its owner, and inside the work area where the owner is near its
// edge.
TEST_F(WindowTest, CentringKeepsTheWindowInsideTheWorkArea) {
    LayoutWindow owner(ScreenLayout("paint.xml"));
    ASSERT_TRUE(
        owner.Create(nullptr, "Owner", style::kPopup | style::kVisible, 0, {0, 0, 200, 120}));
    const Rect area = owner.GetWorkArea();
    ASSERT_GT(area.Width(), 400);
    struct Case {
        const char* what;
        Rect ownerRect;
        Size dialogSize;
        Rect expected;
    };
    const int cx = area.left + area.Width() / 2, cy = area.top + area.Height() / 2;
    const Case cases[] = {
        {"centred on the owner",
         {cx - 200, cy - 150, cx + 200, cy + 150},
         {300, 200},
         {cx - 150, cy - 100, cx + 150, cy + 100}},
        {"owner near the corner",
         {area.left, area.top, area.left + 100, area.top + 100},
         {300, 200},
         {area.left, area.top, area.left + 300, area.top + 200}},
    };
    for (const Case& c : cases) {
        owner.SetWindowPos(c.ownerRect);
        LayoutWindow dialog(ScreenLayout("dialog.xml"));
        ASSERT_TRUE(dialog.Create(&owner, "Dialog", style::kPopup, 0, {0, 0, 350, 500}));
        dialog.ResizeClient(c.dialogSize);
        dialog.CenterWindow();
        EXPECT_EQ(dialog.GetWindowRect(), c.expected) << c.what;
        dialog.DestroyWindow();
    }
    owner.DestroyWindow();
}

TEST_F(WindowTest, QuitEndsModalLoopAndStaysPending) {
    LayoutWindow dialog(ScreenLayout("dialog.xml"));
    ASSERT_TRUE(dialog.Create(nullptr, "Dialog", style::kPopup, 0, {0, 0, 350, 500}));
    PostQuitMessage(7);
    EXPECT_EQ(dialog.ShowModal(), kIdCancel);
    EXPECT_TRUE(MessageLoop::Instance().IsQuitPending());
    EXPECT_EQ(MessageLoop::Instance().QuitCode(), 7);
}

TEST_F(WindowTest, TheLayoutsMinimumSizeBoundsTheWindow) {
    LayoutWindow dialog(ScreenLayout("dialog.xml"));
    ASSERT_TRUE(dialog.Create(nullptr, "Dialog", style::kPopup, 0, {0, 0, 350, 500}));
    EXPECT_EQ(dialog.MinimumSize(), (Size{200, 150}));
    dialog.DestroyWindow();
}

TEST_F(WindowTest, SecondaryWindowStartsAt350x500AndTakesTheLayoutSize) {
    auto window = std::make_unique<SizeProbeWindow>(ScreenLayout("dialog.xml"));
    SizeProbeWindow* raw = window.get();
    Size during, created;
    std::string name;
    PostTask([&] {
        during = raw->GetClientSize();
        created = raw->sizeAtCreate;
        name = raw->GetName();
        raw->Close(5);
    });
    EXPECT_EQ(RunSecondaryWindow(std::move(window), nullptr, "ParamCopyWnd"), 5);
    EXPECT_EQ(created, (Size{350, 500}));
    EXPECT_EQ(during, (Size{300, 200}));
    EXPECT_EQ(name, "ParamCopyWnd");
}

TEST_F(WindowTest, HitTestCaptionLabelDragsButtonClicksEdgesResize) {
    LayoutWindow w(ScreenLayout("paint.xml"));
    ASSERT_TRUE(w.Create(nullptr, "Paint", style::kPopup, 0, {0, 0, 200, 120}));
    PumpIdle();
    struct Case {
        Point pt;
        int expected;
    } cases[] = {
        {{30, 10}, msg::kHtCaption},  // label "caplbl" in the caption
        {{160, 10}, msg::kHtClient},  // button "capbtn" in the caption
        {{100, 60}, msg::kHtClient},  // below the caption
        {{1, 60}, msg::kHtLeft},     {{198, 60}, msg::kHtRight},        {{100, 1}, msg::kHtTop},
        {{1, 1}, msg::kHtTopLeft},   {{199, 119}, msg::kHtBottomRight},
    };
    for (const auto& c : cases)
        EXPECT_EQ(w.SendMessage(msg::kNcHitTest, 0, msg::PackPoint(c.pt)), c.expected)
            << c.pt.x << "," << c.pt.y;
    w.DestroyWindow();
}

TEST_F(WindowTest, MaximiseAndRestoreSwapTheZoomButtons) {
    LayoutWindow w(ScreenLayout("dialog.xml"));
    ASSERT_TRUE(
        w.Create(nullptr, "Dialog", style::kPopup | style::kVisible, 0, {10, 10, 360, 510}));
    PumpIdle();
    Rect before = w.GetWindowRect();
    w.SendMessage(msg::kSysCommand, msg::kScMaximize);
    EXPECT_TRUE(w.IsZoomed());
    EXPECT_FALSE(w.Manager().FindControl("maxbtn")->IsOwnVisible());
    EXPECT_TRUE(w.Manager().FindControl("restorebtn")->IsOwnVisible());
    Rect area = w.GetWorkArea();
    EXPECT_EQ(w.GetClientSize(), (Size{area.Width(), area.Height()}));
    w.SendMessage(msg::kSysCommand, msg::kScRestore);
    EXPECT_FALSE(w.IsZoomed());
    EXPECT_TRUE(w.Manager().FindControl("maxbtn")->IsOwnVisible());
    EXPECT_EQ(w.GetClientSize(), (Size{before.Width(), before.Height()}));
    // Closing a secondary window from the window manager closes it, not the program.
    w.SendMessage(msg::kSysCommand, msg::kScClose);
    PumpUntil([&] { return !IsWindow(&w); });
    EXPECT_FALSE(IsWindow(&w));
    EXPECT_FALSE(MessageLoop::Instance().IsQuitPending());
}

// The main window's zoom buttons follow its state as a secondary window's do, and a window
// that starts as large as the work area (the main window at 1280x800) restores to a
// smaller size, or restoring it would change nothing the user can see.
TEST_F(WindowTest, EveryKindOfWindowRestoresVisiblyFromMaximised) {
    for (WindowKind kind : {WindowKind::Secondary, WindowKind::Main}) {
        SCOPED_TRACE(kind == WindowKind::Main ? "main" : "secondary");
        LayoutWindow w(ScreenLayout("dialog.xml"), kind);
        ASSERT_TRUE(
            w.Create(nullptr, "Window", style::kPopup | style::kVisible, 0, {0, 0, 300, 200}));
        const Rect area = w.GetWorkArea();
        w.SetWindowPos(area);
        PumpIdle();
        w.SendMessage(msg::kSysCommand, msg::kScMaximize);
        EXPECT_TRUE(w.IsZoomed());
        EXPECT_TRUE(w.Manager().FindControl("restorebtn")->IsOwnVisible());
        EXPECT_FALSE(w.Manager().FindControl("maxbtn")->IsOwnVisible());
        w.SendMessage(msg::kSysCommand, msg::kScRestore);
        EXPECT_FALSE(w.IsZoomed());
        EXPECT_TRUE(w.Manager().FindControl("maxbtn")->IsOwnVisible());
        const Rect r = w.GetWindowRect();
        EXPECT_LT(r.Width(), area.Width());
        EXPECT_LT(r.Height(), area.Height());
        EXPECT_GE(r.Width(), 200);  // the layout's smallest size
        w.DestroyWindow();
        PumpIdle();
    }
}

TEST_F(WindowTest, EditTypingAndComboDropDownThroughInput) {
    LayoutWindow w(ScreenLayout("dialog.xml"));
    ASSERT_TRUE(w.Create(nullptr, "Dialog", style::kPopup | style::kVisible, 0, {0, 0, 300, 200}));
    PumpIdle();
    PaintManager& pm = w.Manager();
    auto* edit = static_cast<EditUI*>(pm.FindControl("edit"));
    pm.Click(edit);
    pm.TypeText("12中");
    pm.Key(kKeyBack);
    PumpIdle();
    EXPECT_EQ(edit->GetText(), "12");

    auto* combo = static_cast<ComboUI*>(pm.FindControl("combo"));
    pm.Click(combo);
    WindowBase* drop = nullptr;
    PumpUntil([&] {
        for (WindowBase* x : detail::AllWindows())
            if (x->GetWindowClassName() == "ComboDrop" || x->GetName() == "ComboDrop") drop = x;
        return drop != nullptr;
    });
    ASSERT_NE(drop, nullptr);
    PaintManager* dpm = drop->GetPaintManager();
    dpm->DoLayout();
    ControlUI* list = dpm->GetRoot();
    auto* list2 = static_cast<ListUI*>(list->GetInterface("List"));
    ASSERT_NE(list2, nullptr);
    ASSERT_EQ(list2->GetCount(), 2);
    dpm->Click(list2->GetItemAt(1));
    PumpUntil([&] { return !IsWindow(drop); });
    EXPECT_EQ(combo->GetCurSel(), 1);
    EXPECT_EQ(combo->GetText(), "two");
    EXPECT_NE(std::find(w.notes.begin(), w.notes.end(), "itemselect:combo"), w.notes.end());
    w.DestroyWindow();
}

// Native key and text events as SDL delivers them to the focused window.
void PushKey(WindowBase& w, SDL_Keycode key, uint16_t mod = KMOD_NONE) {
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.windowID = SDL_GetWindowID(w.GetNativeWindow());
    ev.key.keysym.sym = key;
    ev.key.keysym.mod = mod;
    SDL_PushEvent(&ev);
}
void PushText(WindowBase& w, const char* text, bool composing) {
    SDL_Event ev{};
    ev.type = composing ? SDL_TEXTEDITING : SDL_TEXTINPUT;
    char* dst = composing ? ev.edit.text : ev.text.text;
    std::strncpy(dst, text, SDL_TEXTINPUTEVENT_TEXT_SIZE - 1);
    ev.text.windowID = SDL_GetWindowID(w.GetNativeWindow());
    SDL_PushEvent(&ev);
}

// The combo's value follows the arrows, Home, End, a letter and the wheel: on the combo
// itself, and while its drop-down list is open (the list has the keyboard then and shows
// the new item); Return closes the list and keeps the value.
TEST_F(WindowTest, ComboKeysAndWheelWithTheListOpenOrNot) {
    LayoutWindow w(ScreenLayout("dialog.xml"));
    ASSERT_TRUE(w.Create(nullptr, "Dialog", style::kPopup | style::kVisible, 0, {0, 0, 300, 200}));
    PumpIdle();
    PaintManager& pm = w.Manager();
    auto* combo = static_cast<ComboUI*>(pm.FindControl("combo"));
    pm.DoLayout();
    pm.SetFocus(combo);
    struct Step {
        SDL_Keycode key;
        int wheel;  // notches when key is 0 (positive: up)
        int want;
    };
    auto run = [&](WindowBase& target, const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            SCOPED_TRACE(testing::Message() << "key " << s.key << " wheel " << s.wheel);
            if (s.key) {
                PushKey(target, s.key);
            } else {
                const Rect& r = combo->GetPos();
                SDL_Event move{};
                move.type = SDL_MOUSEMOTION;
                move.motion.windowID = SDL_GetWindowID(w.GetNativeWindow());
                move.motion.x = (r.left + r.right) / 2;
                move.motion.y = (r.top + r.bottom) / 2;
                SDL_PushEvent(&move);
                SDL_Event wheel{};
                wheel.type = SDL_MOUSEWHEEL;
                wheel.wheel.windowID = move.motion.windowID;
                wheel.wheel.y = s.wheel;
                SDL_PushEvent(&wheel);
            }
            PumpIdle();
            EXPECT_EQ(combo->GetCurSel(), s.want);
        }
    };
    // Closed.
    run(w, {{SDLK_DOWN, 0, 0},
            {SDLK_DOWN, 0, 1},
            {SDLK_HOME, 0, 0},
            {SDLK_t, 0, 1},
            {SDLK_o, 0, 0},
            {0, -1, 1},
            {0, 1, 0},
            {0, 3, 0}});
    // Open: the keys reach the list's window.
    pm.Click(combo);
    WindowBase* drop = nullptr;
    PumpUntil([&] {
        for (WindowBase* x : detail::AllWindows())
            if (x->GetWindowClassName() == "ComboDropWnd") drop = x;
        return drop != nullptr;
    });
    ASSERT_NE(drop, nullptr);
    WindowHandle dropHandle = drop->GetHWND();
    auto* list = static_cast<ListUI*>(drop->GetPaintManager()->GetRoot()->GetInterface("List"));
    ASSERT_NE(list, nullptr);
    run(*drop, {{SDLK_END, 0, 1}, {SDLK_UP, 0, 0}, {SDLK_t, 0, 1}});
    EXPECT_TRUE(IsWindow(dropHandle));
    EXPECT_EQ(list->GetCurSel(), 1);
    PushKey(*drop, SDLK_RETURN);
    PumpUntil([&] { return !IsWindow(dropHandle); });
    EXPECT_FALSE(IsWindow(dropHandle));
    EXPECT_EQ(combo->GetCurSel(), 1);
    w.DestroyWindow();
}

TEST_F(WindowTest, EditSelectionClipboardAndImeComposition) {
    LayoutWindow w(ScreenLayout("dialog.xml"));
    ASSERT_TRUE(w.Create(nullptr, "Dialog", style::kPopup | style::kVisible, 0, {0, 0, 300, 200}));
    PumpIdle();
    auto* edit = static_cast<EditUI*>(w.Manager().FindControl("edit"));
    w.Manager().Click(edit);
    PumpIdle();
    // Composition shows nothing in the text until it is committed.
    PushText(w, "zhong", true);
    PumpIdle();
    EXPECT_EQ(edit->GetText(), "");
    EXPECT_EQ(edit->GetComposition(), "zhong");  // the edit box keeps its own state
    PushText(w, "中文", false);
    PumpIdle();
    EXPECT_EQ(edit->GetText(), "中文");
    EXPECT_EQ(edit->GetComposition(), "");
    // Select all, copy, go to the end, paste: the text twice.
    PushKey(w, SDLK_a, KMOD_LCTRL);
    PushKey(w, SDLK_c, KMOD_LCTRL);
    PushKey(w, SDLK_END);
    PushKey(w, SDLK_v, KMOD_LCTRL);
    PumpIdle();
    EXPECT_EQ(edit->GetText(), "中文中文");
    // Shift+Left twice selects the last two characters; typing replaces them.
    PushKey(w, SDLK_LEFT, KMOD_LSHIFT);
    PushKey(w, SDLK_LEFT, KMOD_LSHIFT);
    PumpIdle();
    EXPECT_EQ(edit->GetSelectionAnchor(), 4);
    EXPECT_EQ(edit->GetSelectedText(), "中文");
    PushText(w, "x", false);
    PumpIdle();
    EXPECT_EQ(edit->GetText(), "中文x");
    // Select all and cut: empty, and the clipboard holds the text.
    PushKey(w, SDLK_a, KMOD_LCTRL);
    PushKey(w, SDLK_x, KMOD_LCTRL);
    PumpIdle();
    EXPECT_EQ(edit->GetText(), "");
    char* clip = SDL_GetClipboardText();
    EXPECT_STREQ(clip, "中文x");
    SDL_free(clip);
    // Leaving the box drops its selection.
    edit->SetText("abc");
    edit->SetSelectionAnchor(0);
    EXPECT_TRUE(edit->HasSelection());
    w.Manager().SetFocus(nullptr);
    EXPECT_FALSE(edit->HasSelection());
    w.DestroyWindow();
}

TEST_F(WindowTest, ToolTipAppearsOverItsControlAndGoesOnPress) {
    LayoutWindow w(ScreenLayout("dialog.xml"));
    ASSERT_TRUE(w.Create(nullptr, "Dialog", style::kPopup | style::kVisible, 0, {0, 0, 300, 200}));
    PumpIdle();
    Rect r = w.Manager().FindControl("okbtn")->GetPos();
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.windowID = SDL_GetWindowID(w.GetNativeWindow());
    ev.motion.x = (r.left + r.right) / 2;
    ev.motion.y = (r.top + r.bottom) / 2;
    SDL_PushEvent(&ev);
    auto findTip = [] {
        for (WindowBase* x : detail::AllWindows())
            if (x->GetWindowClassName() == "ToolTipWnd") return x;
        return static_cast<WindowBase*>(nullptr);
    };
    ASSERT_TRUE(PumpUntil([&] { return findTip() != nullptr; }));
    WindowBase* tip = findTip();
    EXPECT_EQ(tip->GetPaintManager()->GetRoot()->GetText(), "Confirm");
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.windowID = ev.motion.windowID;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.clicks = 1;
    press.button.x = ev.motion.x;
    press.button.y = ev.motion.y;
    SDL_PushEvent(&press);
    EXPECT_TRUE(PumpUntil([&] { return findTip() == nullptr; }));
    w.DestroyWindow();
}

TEST_F(WindowTest, DesktopWindowResizesAndCaptionDoubleClickZooms) {
    LayoutWindow w(ScreenLayout("dialog.xml"));
    ASSERT_TRUE(w.Create(nullptr, "Dialog", style::kPopup | style::kVisible, 0, {0, 0, 300, 200}));
    PumpIdle();
    // Resizable by the user, down to the layout's smallest size.
    EXPECT_TRUE(SDL_GetWindowFlags(w.GetNativeWindow()) & SDL_WINDOW_RESIZABLE);
    w.ResizeClient({50, 40});
    EXPECT_EQ(w.GetClientSize(), (Size{200, 150}));
    w.ResizeClient({260, 180});
    EXPECT_EQ(w.GetClientSize(), (Size{260, 180}));
    // Two presses on the caption (the window manager took them for a move) zoom, two more
    // restore, and the zoom buttons follow.
    SDL_WarpMouseInWindow(w.GetNativeWindow(), 10, 10);  // over the caption's label
    PumpIdle();
    auto captionPress = [&] {
        SDL_Event ev{};
        ev.type = SDL_WINDOWEVENT;
        ev.window.event = SDL_WINDOWEVENT_HIT_TEST;
        ev.window.windowID = SDL_GetWindowID(w.GetNativeWindow());
        SDL_PushEvent(&ev);
        PumpIdle();
    };
    captionPress();
    EXPECT_FALSE(w.IsZoomed());
    captionPress();
    EXPECT_TRUE(w.IsZoomed());
    EXPECT_TRUE(w.Manager().FindControl("restorebtn")->IsVisible());
    captionPress();
    captionPress();
    EXPECT_FALSE(w.IsZoomed());
    EXPECT_TRUE(w.Manager().FindControl("maxbtn")->IsVisible());
    w.DestroyWindow();
    PumpIdle();
}

// A press on the caption arrives as a click (it no longer hands the window to the window
// manager at once): a double click zooms and restores, a single click neither zooms nor
// moves the window.
TEST_F(WindowTest, CaptionClicksZoomOnDoubleAndNeverMoveTheWindow) {
    LayoutWindow w(ScreenLayout("dialog.xml"));
    ASSERT_TRUE(w.Create(nullptr, "Dialog", style::kPopup | style::kVisible, 0, {0, 0, 300, 200}));
    w.SetWindowPos({40, 50, 340, 250});
    PumpIdle();
    const Rect before = w.GetWindowRect();
    auto press = [&](int clicks) {
        SDL_Event ev{};
        ev.type = SDL_MOUSEBUTTONDOWN;
        ev.button.windowID = SDL_GetWindowID(w.GetNativeWindow());
        ev.button.button = SDL_BUTTON_LEFT;
        ev.button.clicks = static_cast<Uint8>(clicks);
        ev.button.x = 10;  // over the caption's label
        ev.button.y = 10;
        SDL_PushEvent(&ev);
        SDL_Event up = ev;
        up.type = SDL_MOUSEBUTTONUP;
        SDL_PushEvent(&up);
        PumpIdle();
    };
    press(1);
    EXPECT_FALSE(w.IsZoomed());
    EXPECT_EQ(w.GetWindowRect(), before);
    press(2);
    EXPECT_TRUE(w.IsZoomed());
    EXPECT_TRUE(w.Manager().FindControl("restorebtn")->IsVisible());
    press(1);
    press(2);
    EXPECT_FALSE(w.IsZoomed());
    EXPECT_EQ(w.GetWindowRect(), before);
    w.DestroyWindow();
    PumpIdle();
}

TEST_F(WindowTest, ToolTipStaysOnTheScreenAtItsEdges) {
    // The window's button sits at the screen's right edge, its caption at the bottom edge.
    LayoutWindow w(ScreenLayout("dialog.xml"));
    ASSERT_TRUE(w.Create(nullptr, "Dialog", style::kPopup | style::kVisible, 0, {0, 0, 300, 200}));
    Rect screen = w.GetDisplayBounds();
    w.SetWindowPos({screen.right - 300, screen.bottom - 30, screen.right, screen.bottom + 170});
    PumpIdle();
    Rect r = w.Manager().FindControl("okbtn")->GetPos();
    SDL_Event ev{};
    ev.type = SDL_MOUSEMOTION;
    ev.motion.windowID = SDL_GetWindowID(w.GetNativeWindow());
    ev.motion.x = r.right - 2;
    ev.motion.y = (r.top + r.bottom) / 2;
    SDL_PushEvent(&ev);
    auto findTip = [] {
        for (WindowBase* x : detail::AllWindows())
            if (x->GetWindowClassName() == "ToolTipWnd") return x;
        return static_cast<WindowBase*>(nullptr);
    };
    ASSERT_TRUE(PumpUntil([&] { return findTip() != nullptr; }));
    Rect tip = findTip()->GetWindowRect();
    EXPECT_LE(tip.right, screen.right);
    EXPECT_LE(tip.bottom, screen.bottom);
    EXPECT_GE(tip.left, screen.left);
    EXPECT_GE(tip.top, screen.top);
    // Above the pointer, not over it.
    EXPECT_LT(tip.bottom, w.GetWindowRect().top + ev.motion.y);
    w.DestroyWindow();
    PumpIdle();
}

TEST_F(WindowTest, TasksAndMessagesFromSeveralThreadsArriveInOrder) {
    // A window that records the messages posted to it, in one sequence with the tasks.
    struct Recorder : LayoutWindow {
        using LayoutWindow::LayoutWindow;
        std::vector<std::pair<int, int>>* log = nullptr;
        intptr_t HandleMessage(uint32_t id, uintptr_t wParam, intptr_t lParam) override {
            if (id == msg::kUser + 7)
                log->emplace_back(static_cast<int>(wParam), static_cast<int>(lParam));
            return LayoutWindow::HandleMessage(id, wParam, lParam);
        }
    };
    std::vector<std::pair<int, int>> log;  // (thread, sequence), UI thread only
    Recorder w(ScreenLayout("paint.xml"));
    w.log = &log;
    ASSERT_TRUE(w.Create(nullptr, "Recorder", style::kPopup, 0, {0, 0, 200, 120}));
    constexpr int kThreads = 4, kPerThread = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &log, &w] {
            for (int i = 0; i < kPerThread; ++i) {
                if (i % 2 == 0)
                    PostTask([t, i, &log] { log.emplace_back(t, i); });
                else
                    PostMessage(&w, msg::kUser + 7, static_cast<uintptr_t>(t), i);
            }
        });
    }
    EXPECT_TRUE(PumpUntil([&] { return log.size() == size_t{kThreads * kPerThread}; }));
    for (auto& th : threads) th.join();
    std::vector<int> next(kThreads, 0);
    for (auto [t, i] : log) {
        EXPECT_EQ(i, next[t]) << "thread " << t;
        next[t] = i + 1;
    }
    w.DestroyWindow();
}

}  // namespace
}  // namespace zmt::ui::test
