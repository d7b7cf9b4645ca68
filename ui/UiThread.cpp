#include "ui/UiThread.h"

#include <atomic>
#include <thread>

namespace zmt::ui {
namespace {
std::atomic<std::thread::id> g_uiThread{};
}

void BindUiThread() {
    g_uiThread.store(std::this_thread::get_id());
}

bool IsUiThread() {
    std::thread::id none{};
    std::thread::id self = std::this_thread::get_id();
    if (g_uiThread.compare_exchange_strong(none, self)) return true;
    return none == self;
}

}  // namespace zmt::ui
