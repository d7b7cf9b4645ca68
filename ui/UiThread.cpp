/*
 * Keeps one process-wide atomic UI thread id, which is empty until bound. BindUiThread overwrites
 * it, IsUiThread claims it on first use through a compare-exchange, and IsBoundUiThread only reads
 * it.
 */
#include "ui/UiThread.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace zmt::ui {
namespace {
std::atomic<std::thread::id> g_uiThread{};
}

void BindUiThread() {
    g_uiThread.store(std::this_thread::get_id());
}

bool IsUiThread() {
    std::thread::id self = std::this_thread::get_id();
    std::thread::id bound = g_uiThread.load(std::memory_order_relaxed);
    if (bound == self) return true;
    if (bound != std::thread::id{}) return false;
    std::thread::id none{};
    // When two threads race to claim the id, the loser finds the winner's id in none and answers
    // false.
    if (g_uiThread.compare_exchange_strong(none, self)) return true;
    return none == self;
}

bool IsBoundUiThread() {
    return g_uiThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void UiThreadViolation(const char* what) {
    std::fprintf(stderr, "zmt ui: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

}  // namespace zmt::ui
