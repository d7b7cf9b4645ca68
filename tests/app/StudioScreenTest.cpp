// The main window on the offscreen display, built as the program builds it: its layout
// from the shipped skin, the bus started by its creation, the system menu on a right click
// on the caption, the language switch through it, and the quit button.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "app/AppContext.h"
#include "app/LanguageStore.h"
#include "app/LanguageSwitch.h"
#include "app/MainFrameWnd.h"
#include "app/StudioMain.h"
#include "comm/NetLayerThread.h"
#include "data/SqliteDb.h"
#include "monitor/MonitorLayerThread.h"
#include "monitor/MonitorNet.h"
#include "netview/NetBus.h"
#include "param/ParameterLayerThread.h"
#include "ui/ListUI.h"
#include "ui/automation/Answers.h"
#include "ui/automation/AutomationServer.h"
#include "ui/sdl/CairoPainter.h"
#include "ui/sdl/LoopInternal.h"
#include "ui/sdl/Menu.h"
#include "ui/sdl/MessageLoop.h"

// Pango loads fonts on a GLib thread of its own; fontconfig (not instrumented) guards its
// caches with synchronisation ThreadSanitizer cannot see. Weak: a list the back end
// brings itself takes precedence.
extern "C" __attribute__((weak)) const char* __tsan_default_suppressions() {
    // Each newline-separated entry is a ThreadSanitizer suppression: "called_from_lib:" skips
    // reports from inside the named library, and "race:" hides races whose stack matches it.
    return "called_from_lib:libfontconfig.so\ncalled_from_lib:libglib-2.0.so\n"
           "race:libfontconfig.so\n";
}

namespace zmt {
namespace {

namespace fs = std::filesystem;

// When ZMT_BIN_DIR is unset this returns an empty string, so every path built from it starts at
// "/DataBase" or "/skin".
std::string BinDir() {
    const char* bin = std::getenv("ZMT_BIN_DIR");
    return bin ? bin : "";
}

// All tests of this fixture share one main window, created once per suite. State therefore carries
// from test to test: the device tests remove every card they create, and SetUp and TearDown clear
// a pending quit.
class StudioScreenTest : public ::testing::Test {
  protected:
    // The order matters. Language resources are loaded before a language is chosen, and the skin
    // path is set before Create, because Create builds the layout from the skin. An ASSERT failing
    // here returns only from this function.
    static void SetUpTestSuite() {
        std::string error;
        ASSERT_TRUE(ui::InitBackend(&error)) << error;
        ASSERT_TRUE(LoadLanguageResources(BinDir() + "/DataBase/Resource.db", &error)) << error;
        App().SetLanguage(kLanguageEnglish);
        ui::PaintManager::SetResourcePath(SkinFolderFor(BinDir(), kLanguageEnglish));
        window_ = new MainFrameWnd();
        ASSERT_TRUE(window_->Create(nullptr, "", kMainWindowStyle, 0, kMainWindowRect));
        window_->ShowWindow(true);
        App().SetMainWindow(window_);
    }
    // The window is unregistered from App before it is deleted, so App holds no pointer to a freed
    // window. The bus workers the window's creation started are stopped after it, and the back end
    // is shut down last.
    static void TearDownTestSuite() {
        App().SetMainWindow(nullptr);
        delete window_;
        window_ = nullptr;
        App().Bus().StopWorkers();
        ui::ClearSkinImageCache();
        ui::ShutdownBackend();
    }
    // The quit button test and the accepted language switch both leave a quit request pending.
    // Clearing it on both sides keeps it from reaching the next test.
    void SetUp() override { ui::MessageLoop::Instance().ResetQuit(); }
    void TearDown() override { ui::MessageLoop::Instance().ResetQuit(); }

    // Runs the UI loop until `done` returns true or 5 s pass. The result tells which happened, and
    // some callers ignore it and check the state themselves afterwards.
    static bool Pump(const std::function<bool()>& done) {
        return ui::MessageLoop::Instance().RunUntil(done, std::chrono::milliseconds(5000));
    }

    // Waits until the window named `name` opens (modal: it is looked for by a task posted
    // into its own loop) and closes it; answers whether it opened.
    static bool CloseWhenOpen(const std::string& name) {
        // Shared by the poster thread, the tasks it posts and the pump predicate. The fields are
        // atomic because the poster thread and the UI loop both touch them.
        struct Seen {
            std::atomic<bool> closed{false};
            std::atomic<bool> stop{false};
        };
        // Held by shared_ptr so that tasks still queued after this function returns find a live
        // object.
        auto seen = std::make_shared<Seen>();
        // Runs on the UI loop. It closes the top window only once, and only when that window has
        // the expected name; earlier posts, made before the window opened, do nothing.
        auto look = [seen, name] {
            ui::WindowBase* top = ui::detail::TopWindow();
            if (seen->closed || !top || top->GetName() != name) return;
            seen->closed = true;
            top->Close();
        };
        // A modal window runs its own loop, so one task posted in advance would run too early.
        // Posting every 20 ms for up to 5 s lets a later task land inside that loop.
        std::thread poster([seen, look] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!seen->stop && std::chrono::steady_clock::now() < deadline) {
                ui::PostTask(look);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
        // Success needs both the Close call and its effect: the named window must no longer be on
        // top.
        const bool closed = Pump([&] {
            ui::WindowBase* top = ui::detail::TopWindow();
            return seen->closed && (!top || top->GetName() != name);
        });
        // The poster is stopped and joined before returning, so no thread outlives this call.
        // Tasks already posted keep `seen` alive through their own copies.
        seen->stop = true;
        poster.join();
        return closed;
    }

    static MainFrameWnd* window_;
};

MainFrameWnd* StudioScreenTest::window_ = nullptr;

TEST_F(StudioScreenTest, CreationBuildsTheLayoutAndStartsTheBus) {
    EXPECT_EQ(window_->GetWindowClassName(), "UIMainFrame");
    EXPECT_EQ(window_->GetClassStyle(), 8u);
    // gtest evaluates the streamed message only on failure, so front() is reached only when the
    // list is not empty.
    EXPECT_TRUE(window_->BuildMessages().empty()) << window_->BuildMessages().front();
    ui::PaintManager& pm = window_->Manager();
    for (const char* name : {"closebtn", "switch", "NetBus", "ParameterList", "MonitorNet",
                             "SampleSetting", "StartSample", "Channel4Edit"}) {
        EXPECT_NE(pm.FindControl(name), nullptr) << name;
    }
    EXPECT_EQ(window_->BusView(), pm.FindControl("NetBus"));
    EXPECT_EQ(window_->MonitorArea(), pm.FindControl("MonitorNet"));
    // The button's label is message 14 of the loaded language resources.
    EXPECT_EQ(pm.FindControl("ConnectDevice")->GetText(), App().MessageText(14));
    // The disabled state may be applied on the UI loop, so the loop is pumped first. The EXPECT
    // below checks the outcome.
    Pump([&] { return !pm.FindControl("DisConnectDevice")->IsEnabled(); });
    EXPECT_FALSE(pm.FindControl("DisConnectDevice")->IsEnabled());
    // The bus: queues, exchange thread, the three services attached and running.
    ASSERT_TRUE(window_->BusStarted());
    EXPECT_NE(App().Bus().RequestQueue(), nullptr);
    EXPECT_NE(App().Bus().ReplyQueue(), nullptr);
    EXPECT_NE(App().Bus().PriorityRequestQueue(), nullptr);
    ASSERT_NE(App().Bus().Exchange(), nullptr);
    EXPECT_TRUE(App().Bus().Exchange()->IsRunning());
    EXPECT_TRUE(window_->Services().Monitor()->IsRunning());
    EXPECT_TRUE(window_->Services().Network()->IsRunning());
    EXPECT_TRUE(window_->Services().Parameter()->IsRunning());
    // The automation interface sees the whole tree.
    const std::string tree = ui::automation::RunCommand("tree");
    EXPECT_NE(tree.find("\"ok\":true"), std::string::npos);
    for (const char* name : {"ShowWaveArea", "SampleBaudRate", "ParamSettingProgress"}) {
        EXPECT_NE(tree.find(name), std::string::npos) << name;
    }
}

TEST_F(StudioScreenTest, CaptionRightClickOpensTheSystemMenuAndOnlyOkSwitchesTheLanguage) {
    // The test writes the language choice to a copy, so the shipped Resource.db keeps its
    // selection.
    const fs::path db = fs::temp_directory_path() / "zmt-studio-screen-Resource.db";
    fs::copy_file(BinDir() + "/DataBase/Resource.db", db, fs::copy_options::overwrite_existing);
    window_->Controller().Language().SetResourceDatabasePath(db.string());

    // Answer 2 is the one that switches the language: it posts a quit and stores Chinese as
    // selected. Answer 3 leaves both unchanged.
    for (int answer : {3, 2}) {
        // No menu may be open before the right click, or the count below would not show that this
        // click opened one.
        ASSERT_EQ(ui::MenuObserver::Instance().ReceiverCount(), 0);
        const ui::Rect wr = window_->GetWindowRect();
        // A right button press on the caption, 300 px right of and 20 px below the window's
        // corner.
        window_->SendMessage(ui::msg::kNcRButtonDown, ui::msg::kHtCaption,
                             ui::msg::PackPoint({wr.left + 300, wr.top + 20}));
        ASSERT_EQ(ui::MenuObserver::Instance().ReceiverCount(), 1);
        // The menu marks English; choosing Chinese asks question 22, answered in advance.
        EXPECT_NE(ui::automation::RunCommand("text MenuWnd/SelectEnglish").find("English"),
                  std::string::npos);
        // The answer is consumed when the question is asked. HasPendingAnswer turning false
        // therefore shows the question came up.
        ui::automation::SetPendingAnswer(std::to_string(answer));
        const std::string r = ui::automation::RunCommand("click MenuWnd/MenuChinese");
        EXPECT_NE(r.find("\"ok\":true"), std::string::npos) << r;
        const bool quits = answer == 2;
        // Waits for three things: the menu closed, the answer used, and, only for answer 2, the
        // quit posted.
        Pump([&] {
            return ui::MenuObserver::Instance().ReceiverCount() == 0 &&
                   !ui::automation::HasPendingAnswer() &&
                   (!quits || ui::MessageLoop::Instance().IsQuitPending());
        });
        EXPECT_EQ(ui::MenuObserver::Instance().ReceiverCount(), 0);
        EXPECT_FALSE(ui::automation::HasPendingAnswer());
        EXPECT_EQ(ui::MessageLoop::Instance().IsQuitPending(), quits) << answer;
        SqliteDb check;
        check.open(db.string(), SqliteDb::OpenMode::ReadOnly);
        // LanguageIndex 2 is the row the Chinese item writes. After answer 2 it reads Selected =
        // 1; after answer 3 it reads 0.
        auto t = check.loadTable("select Selected from Language where LanguageIndex = 2");
        t.selectRow(0);
        EXPECT_EQ(t.intCell(0), quits ? 1 : 0) << answer;
        check.close();
        // Both the quit and the language are reset, so the next iteration again starts from an
        // English menu with nothing pending.
        ui::MessageLoop::Instance().ResetQuit();
        App().SetLanguage(kLanguageEnglish);
    }
    fs::remove(db);
}

TEST_F(StudioScreenTest, TheDeviceAndBusAreaMenusRemoveDevices) {
    NetBusController& bus = window_->Controller().Bus();
    NetBus* view = bus.BusView();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->Menus(), nullptr);
    const CatalogEntry entry{"Aurivo Drives", "AV600", "device_av600.png", "AV600.db",
                             "1.00",          "COM",   "Inventer"};
    std::string error;
    bus.SetProgramFolder(BinDir());
    // Creates three AV600 cards at stations 1, 2 and 3.
    ASSERT_TRUE(bus.CreateDevices(entry, {1, 2, 3}, &error)) << error;
    window_->Controller().RenumberDeviceCards();
    ASSERT_EQ(view->CardCount(), 3);

    // The middle card's menu: "remove" removes that card.
    ZMT_Inventer* middle = view->CardAt(1);
    // As before a real right click, the card's device becomes the project's current device before
    // its menu opens.
    App().Project().SelectCurrentDevice(middle->MacAddress());
    view->Menus()->OpenDeviceMenu(middle, {300, 300});
    ASSERT_EQ(ui::MenuObserver::Instance().ReceiverCount(), 1);
    ui::automation::RunCommand("click MenuWnd/MenuRemoveDevice");
    EXPECT_TRUE(Pump([&] { return view->CardCount() == 2; }));
    EXPECT_EQ(ui::MenuObserver::Instance().ReceiverCount(), 0);
    ASSERT_EQ(App().Project().Devices().size(), 2u);
    EXPECT_EQ(App().Project().Devices()[0]->stationAddress, 1u);
    EXPECT_EQ(App().Project().Devices()[1]->stationAddress, 3u);
    // With station 2 removed, index 1 holds station 3 and its label now reads 2.
    EXPECT_EQ(view->CardAt(1)->MacAddress(), 3);
    EXPECT_EQ(view->CardAt(1)->GetItemAt(kCardCountChild)->GetText(), "-  2  -");

    // The bus area menu removes them all.
    view->Menus()->OpenBusAreaMenu({600, 500});
    ASSERT_EQ(ui::MenuObserver::Instance().ReceiverCount(), 1);
    ui::automation::RunCommand("click MenuWnd/MenuRemoveAllDevices");
    // Removing all cards empties the project's device list as well as the view.
    EXPECT_TRUE(Pump([&] { return view->CardCount() == 0; }));
    EXPECT_TRUE(App().Project().Devices().empty());
    EXPECT_EQ(ui::MenuObserver::Instance().ReceiverCount(), 0);
}

// Each item of the device menu and of the bus area menu runs its own command, found by the
// item's name in the shipped layout; the table walks the items in another order than the
// menus list them. An item that opens a window is seen by that window, which is closed.
TEST_F(StudioScreenTest, EachItemOfTheBusMenusRunsItsOwnCommand) {
    NetBusController& bus = window_->Controller().Bus();
    NetBus* view = bus.BusView();
    auto* monitor = dynamic_cast<MonitorNet*>(window_->MonitorArea());
    auto* list = dynamic_cast<ui::ListUI*>(window_->Manager().FindControl("ParameterList"));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(monitor, nullptr);
    ASSERT_NE(list, nullptr);
    const CatalogEntry entry{"Aurivo Drives", "AV600", "device_av600.png", "AV600.db",
                             "1.00",          "COM",   "Inventer"};
    std::string error;
    bus.SetProgramFolder(BinDir());
    ASSERT_TRUE(bus.CreateDevices(entry, {1, 2, 3}, &error)) << error;
    window_->Controller().RenumberDeviceCards();
    ASSERT_EQ(view->CardCount(), 3);
    // Collects which of stations 1 to 3 are monitored, in ascending order, and compares the whole
    // list. A station monitored too many fails the check just as a missing one does.
    auto monitored = [&](std::vector<int> stations) {
        std::vector<int> shown;
        for (int s : {1, 2, 3})
            if (monitor->IsMonitored(s)) shown.push_back(s);
        return shown == stations;
    };
    enum Menu { kDevice, kBusArea };
    // `opens` and `done` are alternatives. A case that opens a window is checked by closing that
    // window; every other case by its predicate.
    struct Case {
        Menu menu;
        const char* item;
        const char* opens;  // the window the item opens, or null
        std::function<bool()> done;
    } cases[] = {
        {kDevice, "MenuMonitorDevice", nullptr, [&] { return monitored({2}); }},
        {kBusArea, "MenuMonitorAll", nullptr,
         [&] {
             return monitored({1, 2, 3});
         }},
        {kDevice, "MenuStopMonitoring", nullptr,
         [&] {
             return monitored({1, 3});
         }},
        {kBusArea, "MenuStopMonitoringAll", nullptr, [&] { return monitored({}); }},
        {kDevice, "MenuOpenParameters", nullptr,
         [&] { return list->GetRegisterAddr() == 2 && list->GetCount() > 0; }},
        {kDevice, "MenuDeviceManager", "DeviceManagerWnd", nullptr},
        {kBusArea, "MenuSearchBus", "BusSearchWnd", nullptr},
        {kDevice, "MenuRemoveDevice", nullptr,
         [&] { return view->CardCount() == 2 && view->CardAt(1)->MacAddress() == 3; }},
        {kBusArea, "MenuRemoveAllDevices", nullptr, [&] { return view->CardCount() == 0; }},
    };
    // The cases run in order and build on each other. For example, "MenuStopMonitoring" expects
    // {1, 3} only because "MenuMonitorAll" ran before it.
    for (const Case& c : cases) {
        ASSERT_EQ(ui::MenuObserver::Instance().ReceiverCount(), 0) << c.item;
        if (c.menu == kDevice) {
            // The device menu always belongs to the card at index 1. That is station 2 until
            // "MenuRemoveDevice", after which station 3 sits there.
            ZMT_Inventer* card = view->CardAt(1);
            ASSERT_NE(card, nullptr) << c.item;
            App().Project().SelectCurrentDevice(card->MacAddress());
            view->Menus()->OpenDeviceMenu(card, {300, 300});
        } else {
            view->Menus()->OpenBusAreaMenu({600, 500});
        }
        const std::string r = ui::automation::RunCommand(std::string("click MenuWnd/") + c.item);
        EXPECT_NE(r.find("\"ok\":true"), std::string::npos) << c.item << ": " << r;
        // Each case also waits for the menu to close, so the next iteration's zero-count check
        // holds.
        const bool done = c.opens ? CloseWhenOpen(c.opens) : Pump([&] {
            return ui::MenuObserver::Instance().ReceiverCount() == 0 && c.done();
        });
        EXPECT_TRUE(done) << c.item;
        EXPECT_EQ(ui::MenuObserver::Instance().ReceiverCount(), 0) << c.item;
    }
}

TEST_F(StudioScreenTest, QuitButtonPostsTheQuitMessage) {
    ui::PaintManager& pm = window_->Manager();
    // The click notification is sent directly, so the quit is pending at once, without pumping the
    // loop.
    pm.SendNotify(pm.FindControl("quitbtn"), ui::notify::kClick);
    EXPECT_TRUE(ui::MessageLoop::Instance().IsQuitPending());
    EXPECT_EQ(ui::MessageLoop::Instance().QuitCode(), 0);
}

// The program itself, copied into a folder without a DataBase folder.
TEST(StudioStartTest, AnUnreadableResourceDatabaseIsToldAndEndsTheProgram) {
    // The process id in the folder name keeps concurrent runs apart.
    const fs::path dir =
        fs::temp_directory_path() / ("zmt-studio-nodb-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::copy_file(BinDir() + "/zmt-studio", dir / "zmt-studio",
                  fs::copy_options::overwrite_existing);
    const std::string err = (dir / "stderr.txt").string();
    // Output on stderr goes to a file read below. `timeout` ends a hung program with status 124,
    // which fails the exit status check.
    const std::string cmd =
        "SDL_VIDEODRIVER=offscreen timeout 20 " + (dir / "zmt-studio").string() + " 2>" + err;
    const int status = std::system(cmd.c_str());
    // std::system returns the shell's wait status, hence the WIFEXITED and WEXITSTATUS decoding.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream in(err);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Resource.db"), std::string::npos) << text;
    fs::remove_all(dir);
}

// A program folder whose skin is missing, whose main layout is broken, or whose resource
// database selects no language: the program says why and ends with status 1.
TEST(StudioStartTest, ABrokenInstallIsToldAndEndsTheProgram) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> breakIt;
        const char* told;
    } cases[] = {
        {"no skin", [](const fs::path& dir) { fs::remove_all(dir / "skin"); }, "skin/2.0/EN"},
        {"broken layout",
         [](const fs::path& dir) {
             // Overwrites the layout with XML whose elements are never closed.
             std::ofstream(dir / "skin/2.0/EN/MainWindow.xml") << "<Window><VerticalLayout>";
         },
         "MainWindow.xml"},
        {"no language",
         [](const fs::path& dir) {
             SqliteDb db;
             db.open((dir / "DataBase/Resource.db").string());
             // Clears the selection on every language row.
             db.execute("update Language set Selected = 0");
             db.close();
         },
         "No language is selected"},
    };
    for (const Case& c : cases) {
        // Every case reuses the same folder name, so it is wiped first to drop what the previous
        // case or an earlier run left.
        const fs::path dir =
            fs::temp_directory_path() / ("zmt-studio-broken-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        // skin/2.0 must exist before the EN skin is copied into it.
        fs::create_directories(dir / "skin/2.0");
        fs::copy_file(BinDir() + "/zmt-studio", dir / "zmt-studio");
        fs::copy(BinDir() + "/DataBase", dir / "DataBase", fs::copy_options::recursive);
        fs::copy(BinDir() + "/skin/2.0/EN", dir / "skin/2.0/EN", fs::copy_options::recursive);
        c.breakIt(dir);
        const std::string err = (dir / "stderr.txt").string();
        // XDG_CONFIG_HOME points into the test folder, so the program's configuration lookup stays
        // inside it.
        const std::string cmd = "XDG_CONFIG_HOME=" + dir.string() +
                                " SDL_VIDEODRIVER=offscreen timeout 20 " +
                                (dir / "zmt-studio").string() + " 2>" + err;
        const int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << c.what;
        EXPECT_EQ(WEXITSTATUS(status), 1) << c.what;
        std::ifstream in(err);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        EXPECT_NE(text.find(c.told), std::string::npos) << c.what << ": " << text;
        fs::remove_all(dir);
    }
}

// SIGTERM, SIGINT and SIGHUP end the program like Quit: exit status 0, the automation socket gone.
TEST(StudioStartTest, TermAndIntEndTheProgramCleanly) {
    for (const char* sig : {"TERM", "INT", "HUP"}) {
        const fs::path dir =
            fs::temp_directory_path() / ("zmt-studio-signal-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string sock = (dir / "auto.sock").string();
        // The program is started in the background; once its socket is up it gets the signal.
        const std::string cmd = "cd " + dir.string() + " && (XDG_CONFIG_HOME=" + dir.string() +
                                " SDL_VIDEODRIVER=offscreen timeout -s KILL 60 " + BinDir() +
                                "/zmt-studio --automation " + sock +
                                " 2>err.txt & pid=$!; i=0; while [ ! -S " + sock +
                                " ] && [ $i -lt 400 ]; do i=$((i+1)); sleep 0.05; done; kill -" +
                                sig + " $pid; wait $pid)";
        const int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << sig;
        EXPECT_EQ(WEXITSTATUS(status), 0) << sig;
        // A clean exit removes the automation socket file.
        EXPECT_FALSE(fs::exists(sock)) << sig;
        fs::remove_all(dir);
    }
}

}  // namespace
}  // namespace zmt
