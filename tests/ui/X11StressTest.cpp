// The back end on a real X server with a window manager (run by run-under-xvfb.sh): tooltips,
// menus and message boxes come and go in a loop while another thread keeps posting work to
// the loop, as the bus services do. No X error may end the program, and none may happen.
// The program itself, on the same display, opens every drop-down list of every dialog: each
// one is on top of the window manager's stacking order, above its dialog.

#include <SDL.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "X11Stacking.h"
#include "tests/app/ProgramProcess.h"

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

std::string Joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : " < ") + n;
    return out;
}

TEST(X11Stress, EveryDropDownOfEveryDialogOpensOnTopOfItsDialog) {
    ZMT_REQUIRE_X11_WITH_WINDOW_MANAGER();
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("zmt-x11-drops-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string socket = (dir / "app.sock").string();
    // The program on this display (not the offscreen one the other program tests use).
    std::vector<std::string> args{ZMT_STUDIO_PATH, "--automation", socket};
    std::vector<std::string> env{"XDG_CONFIG_HOME=" + dir.string(), "SDL_VIDEODRIVER=x11"};
    for (char** e = environ; *e; ++e) {
        const std::string kv(*e);
        if (kv.rfind("XDG_CONFIG_HOME=", 0) != 0 && kv.rfind("SDL_VIDEODRIVER=", 0) != 0)
            env.push_back(kv);
    }
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()), 0);
    struct Stop {
        pid_t pid;
        fs::path dir;
        ~Stop() {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } stop{pid, dir};
    zmt::test::LineClient app;
    ASSERT_TRUE(app.Connect(socket));

    struct Dialog {
        std::vector<std::string> open;  // the commands that open it
        std::string window;
        std::vector<std::string> combos;  // "click X" runs before the next combos
        std::string close;
    } dialogs[] = {
        {{"click NewProject"},
         "NewProject",
         {"CompanyName", "DeviceType", "SoftwareVersion", "Combo_CommType"},
         "CancelNewProject"},
        {{"click 485NetCard"},
         "NetSettingWnd",
         {"Combo_SelectedCom", "Combo_selectedBaudRate", "Combo_Parity", "Combo_DataBit",
          "Combo_StopBit", "click CanlinkSetting", "Combo_CanlinkSelectedCom",
          "Combo_CanlinkselectedBaudRate"},
         "Config_Cancel"},
        {{"rclick NetBus", "click MenuWnd/MenuSearchBus"},
         "BusSearchWnd",
         {"SearchDeviceType"},
         "SearchClose"},
    };
    using zmt::test::Ok;
    const std::string shown = ",\"visible\":true";
    for (const Dialog& dialog : dialogs) {
        SCOPED_TRACE(dialog.window);
        for (const std::string& command : dialog.open) {
            if (command.rfind("click MenuWnd/", 0) == 0) {
                ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"MenuWnd\""));
            }
            ASSERT_TRUE(Ok(app.Send(command))) << command;
        }
        ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"" + dialog.window + "\""));
        for (const std::string& combo : dialog.combos) {
            if (combo.rfind("click ", 0) == 0) {
                ASSERT_TRUE(Ok(app.Send("click " + dialog.window + "/" + combo.substr(6))));
                app.Send("wait 50");
                continue;
            }
            SCOPED_TRACE(combo);
            ASSERT_TRUE(Ok(app.Send("click " + dialog.window + "/" + combo)));
            ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"ComboDrop\""));
            // On top of everything the server shows, above its dialog, once the window
            // manager has mapped it.
            std::vector<std::string> order;
            auto onTop = [&] {
                order = StackingOrder();
                auto at = [&](const std::string& n) {
                    for (size_t i = order.size(); i-- > 0;)
                        if (order[i] == n) return static_cast<int>(i);
                    return -1;
                };
                return !order.empty() && order.back() == "ComboDrop" && at(dialog.window) >= 0 &&
                       at(dialog.window) < at("ComboDrop");
            };
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!onTop() && std::chrono::steady_clock::now() < until) app.Send("wait 20");
            EXPECT_TRUE(onTop()) << "bottom to top: " << Joined(order);
            ASSERT_TRUE(Ok(app.Send("click ComboDrop/ListLabelElementUI#0")));
            ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"ComboDrop\"", false));
        }
        ASSERT_TRUE(Ok(app.Send("click " + dialog.window + "/" + dialog.close)));
        ASSERT_TRUE(app.WaitFor("windows", "\"name\":\"" + dialog.window + "\"", false));
    }
}

}  // namespace
}  // namespace zmt::ui::test
