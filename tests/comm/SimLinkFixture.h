#pragma once
// What the CAN and USB link tests share: the bus with a service of the test's own that
// collects the replies, a link of the medium under test, and zmt-drive-sim serving on a
// socket of the test's own.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/BusContext.h"
#include "core/BusParticipant.h"
#include "tests/comm/SimProcess.h"

namespace zmt::test {

// A socket path of this test process under $TMPDIR (or /tmp).
inline std::string SocketPath(const char* name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/zmt-" + name + "-" +
           std::to_string(::getpid()) + ".sock";
}

// A service of the test: every reply on the line arrives in its queue, whoever's mark it
// carries.
class Replies : public BusParticipant {
  public:
    Replies() : BusParticipant(kServerThreadName, kReceiveQueueCapacity) { WatchLine(true); }
    ~Replies() override { Shutdown(); }
    std::optional<CommFrame> Next(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        CommFrame f;
        while (!Queue().Pop(f)) {
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            WaitForWork(10);
        }
        return f;
    }
};

// The bus running with the test's service attached; `Link` (CanLink, UsbLink) is made
// and opened by the test. Tear-down closes the link before the bus stops, and stops the
// simulator last.
template <typename Link>
class SimLinkFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        bus_.CreateSharedQueues();
        bus_.StartExchangeThread()->Attach(&replies_);
    }
    void TearDown() override {
        if (link_ && link_->IsOpen()) link_->Close();
        link_.reset();
        replies_.Shutdown();
        bus_.StopWorkers();
        sim_.reset();
    }

    // Starts the simulator on `medium` ("--can", "--usb") at the socket `path` with
    // `args`; false when it did not come up there.
    bool StartSimOn(const char* medium, const std::string& path,
                    const std::vector<std::string>& args) {
        sim_ = std::make_unique<SimProcess>(args, std::vector<std::string>{medium, path});
        return sim_->PtyPath() == path;
    }
    // Puts `request` on the bus and waits for the reply the test's service gets.
    std::optional<CommFrame> Exchange(const CommFrame& request) {
        bus_.RequestQueue()->Push(request);
        return replies_.Next();
    }

    BusContext bus_;
    Replies replies_;
    std::unique_ptr<Link> link_;
    std::unique_ptr<SimProcess> sim_;
};

}  // namespace zmt::test
