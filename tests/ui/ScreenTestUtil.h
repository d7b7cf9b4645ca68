#pragma once
// Windows on the offscreen display for the back end's tests: a window built from a test
// layout that records its notifications, pumping the loop until a condition holds, and
// reading pixels back from the window's back buffer.

#include <cairo.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ui/PaintManager.h"
#include "ui/sdl/MessageLoop.h"
#include "ui/sdl/SkinWindow.h"

namespace zmt::ui::test {

inline std::string ScreenLayout(const std::string& name) {
    return std::string(ZMT_UI_SCREEN_LAYOUTS) + "/" + name;
}

class LayoutWindow : public SkinWindow {
  public:
    explicit LayoutWindow(std::string file, WindowKind kind = WindowKind::Secondary)
        : SkinWindow(kind), file_(std::move(file)) {}
    std::string GetSkinFile() const override { return file_; }
    void Notify(Notification& msg) override {
        notes.push_back(msg.type + ":" + (msg.sender ? msg.sender->GetName() : std::string()));
        SkinWindow::Notify(msg);
    }
    std::vector<std::string> notes;

  private:
    std::string file_;
};

// Runs the loop until `done` holds (at most `limit`).
template <class Pred>
bool PumpUntil(Pred done, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
    return MessageLoop::Instance().RunUntil([&] { return done(); }, limit);
}

// Runs the loop until nothing is pending (no dirty window, no posted work).
inline void PumpIdle() {
    for (int i = 0; i < 5; ++i) MessageLoop::Instance().RunOnce(std::chrono::milliseconds(0));
}

// ARGB of a pixel of the back buffer (logical = device pixels at scale 1).
inline uint32_t PixelAt(WindowBase& w, int x, int y) {
    cairo_surface_t* s = w.BackBuffer();
    if (!s) return 0;
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
}

class ScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(InitBackend(&error)) << error;
        MessageLoop::Instance().ResetQuit();
    }
    void TearDown() override {
        PumpIdle();
        MessageLoop::Instance().ResetQuit();
    }
};

}  // namespace zmt::ui::test
