// The back end on a real X server with a window manager (run by run-under-xvfb.sh): tooltips,
// menus and message boxes come and go in a loop while another thread keeps posting work to
// the loop, as the bus services do. No X error may end the program, and none may happen.

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "ScreenTestUtil.h"
#include "app/AppContext.h"
#include "app/MessageBox.h"
#include "ui/automation/Answers.h"
#include "ui/sdl/LoopInternal.h"
#include "ui/sdl/Menu.h"
#include "ui/sdl/X11Glue.h"

namespace zmt::ui::test {
namespace {

int CountWindows(std::string_view className) {
    int n = 0;
    for (WindowBase* w : detail::AllWindows())
        if (w->GetWindowClassName() == className) ++n;
    return n;
}

// Skips the test unless an X display with a running window manager is there.
#define ZMT_REQUIRE_X11_WITH_WINDOW_MANAGER()                                            \
    do {                                                                                 \
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";                     \
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);        \
        while (!x11::WindowManagerRunning() && std::chrono::steady_clock::now() < until) \
            std::this_thread::sleep_for(std::chrono::milliseconds(20));                  \
        if (!x11::WindowManagerRunning())                                                \
            GTEST_SKIP() << "the window manager did not start in time";                  \
        std::string error;                                                               \
        ASSERT_TRUE(InitBackend(&error)) << error;                                       \
        ASSERT_EQ(BackendDriver(), "x11");                                               \
        PaintManager::SetResourcePath(std::string(ZMT_SKIN_ROOT) + "/EN");               \
    } while (0)

// A secondary window opens centred on its owner, wherever the window manager would have put
// it by its own placement rules, and the user can still move it afterwards.
TEST(X11Stress, SecondaryWindowsOpenCentredOnTheirOwner) {
    ZMT_REQUIRE_X11_WITH_WINDOW_MANAGER();
    LayoutWindow owner(ScreenLayout("dialog.xml"));
    ASSERT_TRUE(
        owner.Create(nullptr, "Owner", style::kPopup | style::kVisible, 0, {40, 60, 340, 260}));
    owner.ResizeClient({900, 600});
    PumpUntil([&] { return owner.PaintCount() > 0; });
    // Wait until the window manager has mapped and placed the owner.
    Rect ownerRect;
    PumpUntil([&] {
        ownerRect = owner.GetWindowRect();
        return ownerRect.Width() == 900;
    });
    for (int round = 0; round < 3; ++round) {
        Rect seen;
        PostTask([&] {
            WindowBase* dialog = nullptr;
            for (WindowBase* w : detail::AllWindows())
                if (w != &owner && w->GetWindowClassName() == owner.GetWindowClassName())
                    dialog = w;
            if (!dialog) return;
            const int wantLeft = ownerRect.left + (ownerRect.Width() - 300) / 2;
            const int wantTop = ownerRect.top + (ownerRect.Height() - 200) / 2;
            PumpUntil([&] {
                seen = dialog->GetWindowRect();
                return dialog->IsVisible() && seen.left == wantLeft && seen.top == wantTop;
            });
            // Give the window manager its chance to move it after the first frame.
            MessageLoop::Instance().RunUntil([] { return false; }, std::chrono::milliseconds(200));
            seen = dialog->GetWindowRect();
            static_cast<SkinWindow*>(dialog)->Close(1);
        });
        RunSecondaryWindow(std::make_unique<LayoutWindow>(ScreenLayout("dialog.xml")), &owner,
                           "Dialog");
        SCOPED_TRACE(round);
        EXPECT_EQ(seen.Width(), 300);
        EXPECT_EQ(seen.left, ownerRect.left + (ownerRect.Width() - 300) / 2);
        EXPECT_EQ(seen.top, ownerRect.top + (ownerRect.Height() - 200) / 2);
    }
    owner.DestroyWindow();
    PumpIdle();
}

TEST(X11Stress, PopupsComeAndGoWhileWorkersPost) {
    ZMT_REQUIRE_X11_WITH_WINDOW_MANAGER();
    App().SetMessageTexts({"", "A message."});

    LayoutWindow w(ScreenLayout("dialog.xml"));
    ASSERT_TRUE(
        w.Create(nullptr, "Dialog", style::kPopup | style::kVisible, 0, {100, 100, 400, 300}));
    PumpUntil([&] { return w.PaintCount() > 0; });

    // Work posted from other threads now and then (as the bus services do: the loop mostly
    // sleeps, so the posts wake it), and the processor kept busy.
    std::atomic<bool> stop{false};
    std::atomic<long> ran{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 3; ++t)
        workers.emplace_back([&, t] {
            unsigned seed = 7u + static_cast<unsigned>(t);
            while (!stop) {
                PostTask([&] { ++ran; });
                seed = seed * 1103515245u + 12345u;
                std::this_thread::sleep_for(std::chrono::microseconds(300 + (seed >> 16) % 1500));
            }
        });
    for (int t = 0; t < 2; ++t)
        workers.emplace_back([&] {
            unsigned long x = 0;
            while (!stop) x = x * 31 + 7;
            ran += static_cast<long>(x & 1);
        });

    const unsigned long errorsBefore = x11::ErrorCount();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(12);
    int tips = 0;
    for (int round = 0; std::chrono::steady_clock::now() < end; ++round) {
        PaintManager& pm = w.Manager();
        pm.DoLayout();
        const Rect& r = pm.FindControl("okbtn")->GetPos();
        if (round % 8 == 0) {
            // 1. Hover the button until its tooltip shows, then move away: the tooltip goes
            // on the pointer's real motion, which arrives while the loop sleeps.
            SDL_WarpMouseInWindow(w.GetNativeWindow(), (r.left + r.right) / 2 + round % 3,
                                  (r.top + r.bottom) / 2);
            if (PumpUntil([] { return CountWindows("ToolTipWnd") > 0; }, std::chrono::seconds(3)))
                ++tips;
            if (round % 16 == 0) {
                SDL_Event press{};
                press.type = SDL_MOUSEBUTTONDOWN;
                press.button.windowID = SDL_GetWindowID(w.GetNativeWindow());
                press.button.button = SDL_BUTTON_LEFT;
                press.button.clicks = 1;
                press.button.x = (r.left + r.right) / 2;
                press.button.y = (r.top + r.bottom) / 2;
                SDL_PushEvent(&press);
                SDL_Event release = press;
                release.type = SDL_MOUSEBUTTONUP;
                SDL_PushEvent(&release);
            } else {
                SDL_WarpMouseInWindow(w.GetNativeWindow(), 5, 190);
            }
            PumpUntil([] { return CountWindows("ToolTipWnd") == 0; });
            SDL_WarpMouseInWindow(w.GetNativeWindow(), 5, 190);
        }

        // 2. A menu opened, shown, and closed from a posted task (as its commands are).
        Rect wr = w.GetWindowRect();
        MenuWnd* menu = OpenMenu(&w, ScreenLayout("menu.xml"), {wr.left + 20, wr.top + 40});
        ASSERT_NE(menu, nullptr);
        WindowHandle handle = menu->GetHWND();
        PumpUntil([&] { return menu->PaintCount() > 0; }, std::chrono::seconds(2));
        MessageLoop::Instance().RunUntil([] { return false; },
                                         std::chrono::milliseconds(round % 5));
        PostTask([] { MenuObserver::Instance().Broadcast({kMenuCloseAll, nullptr}); });
        PumpUntil([&] { return !IsWindow(handle); });

        // 3. A message box now and then, answered once it is up.
        if (round % 4 == 0) {
            automation::SetPendingAnswer(round % 2 ? "2" : "3");
            ShowMessageBox(1, &w);
        }
    }
    stop = true;
    for (auto& t : workers) t.join();
    PumpIdle();
    EXPECT_GT(ran.load(), 0);
    EXPECT_GT(tips, 0) << "no tooltip ever showed";
    EXPECT_EQ(x11::ErrorCount(), errorsBefore);
    w.DestroyWindow();
    PumpIdle();
}

}  // namespace
}  // namespace zmt::ui::test
