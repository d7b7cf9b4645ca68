// bench-wizard: the main window on the offscreen display (or X11 with --x11). Times
// opening the new-project wizard (the command until the wizard's first frame) and a range
// of 30 AV600 inverters (the confirmation until the main window's first frame with all 30
// cards). The last line reads "wizard: open X ms, 30 devices Y ms (median of N)".

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/AppContext.h"
#include "app/MainFrameWnd.h"
#include "app/NewProject.h"
#include "app/ProjectCommands.h"
#include "app/StudioMain.h"
#include "bench/app/BenchProgram.h"
#include "data/DeviceDatabaseLoader.h"
#include "data/ResourceTexts.h"
#include "netview/NetBus.h"
#include "ui/Controls.h"
#include "ui/sdl/CairoPainter.h"
#include "ui/sdl/LoopInternal.h"
#include "ui/sdl/MessageLoop.h"

using namespace zmt;
using namespace zmt::bench;

namespace {

constexpr int kRounds = 7;
constexpr int kDevices = 30;

NewProject* FindWizard() {
    for (ui::WindowBase* w : ui::detail::AllWindows())
        if (auto* wizard = dynamic_cast<NewProject*>(w)) return wizard;
    return nullptr;
}

// Reposts `step` until it answers true.
void Repeat(std::function<bool()> step) {
    ui::PostTask([step] {
        if (!step()) Repeat(step);
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (!StartProgramUi("bench-wizard", argc, argv)) return 1;
    std::vector<double> opens, creates;
    {
        MainFrameWnd window;
        if (!window.Create(nullptr, "", kMainWindowStyle, 0, kMainWindowRect)) return 1;
        window.ShowWindow(true);
        App().SetMainWindow(&window);
        auto& loop = ui::MessageLoop::Instance();
        loop.RunUntil([] { return false; }, std::chrono::milliseconds(200));
        NetBus* bus = window.Controller().Bus().BusView();

        for (int round = 0; round < kRounds; ++round) {
            window.Controller().RemoveAllDevices();
            loop.RunUntil([] { return false; }, std::chrono::milliseconds(50));
            BenchClock::time_point opened, confirmed, painted;
            bool done = false;
            uint64_t paintsAtConfirm = 0;
            const BenchClock::time_point start = BenchClock::now();
            // Inside the wizard's modal loop: wait for its first frame, fill in a range and
            // confirm; then wait for the main window's frame with every card.
            Repeat([&] {
                NewProject* wizard = FindWizard();
                if (!wizard || wizard->PaintCount() == 0) return false;
                opened = BenchClock::now();
                ui::PaintManager& pm = wizard->Manager();
                dynamic_cast<ui::OptionUI*>(pm.FindControl("MultSelect"))->Selected(true);
                pm.FindControl("StartAddress")->SetText("1");
                pm.FindControl("EndAddress")->SetText(std::to_string(kDevices));
                paintsAtConfirm = window.PaintCount();
                confirmed = BenchClock::now();
                wizard->Controller().Confirm();
                Repeat([&] {
                    if (bus->CardCount() != kDevices || window.PaintCount() == paintsAtConfirm)
                        return false;
                    painted = BenchClock::now();
                    done = true;
                    return true;
                });
                return true;
            });
            ui::PostTask([&] { window.Controller().Projects().NewProject(); });
            loop.RunUntil([&] { return done; }, std::chrono::seconds(20));
            if (!done) {
                std::fprintf(stderr, "bench-wizard: round %d did not finish\n", round);
                return 1;
            }
            opens.push_back(Ms(opened - start));
            creates.push_back(Ms(painted - confirmed));
            std::printf("round %d: open %.1f ms, 30 devices %.1f ms\n", round, opens.back(),
                        creates.back());
        }
        App().SetMainWindow(nullptr);
        window.DestroyWindow();
    }
    StopProgramUi();
    std::printf("wizard: open %.1f ms, 30 devices %.1f ms (median of %d)\n", Median(opens),
                Median(creates), kRounds);
    return 0;
}
