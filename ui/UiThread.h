#pragma once
// Controls belong to the UI thread. The thread that initialises a paint manager (or, before
// that, the first thread that changes a control of a window) is the UI thread; debug builds
// assert it in every control mutator.

namespace zmt::ui {

// Makes the calling thread the UI thread.
void BindUiThread();
// True on the UI thread, and on any thread while none is bound yet (then binds this one).
bool IsUiThread();
// True on the bound UI thread only; binds nothing.
bool IsBoundUiThread();

}  // namespace zmt::ui

namespace zmt::ui {
// Reports code that touches the UI off the UI thread and ends the program (a control
// changed from a worker corrupts the window; there is no safe way on).
[[noreturn]] void UiThreadViolation(const char* what);
}  // namespace zmt::ui

// ZMT_UI_ASSERT_THREAD: this code runs on the UI thread. ZMT_UI_ASSERT_CONTROL_THREAD (in
// control members): a control that belongs to a window is touched on the UI thread only; a
// control not yet in a window may be built anywhere. Both stay on in release builds: the
// check is one thread id compare.
#define ZMT_UI_ASSERT_THREAD()                                                                   \
    do {                                                                                         \
        if (!::zmt::ui::IsUiThread()) ::zmt::ui::UiThreadViolation("UI code off the UI thread"); \
    } while (0)
#define ZMT_UI_ASSERT_CONTROL_THREAD()                                         \
    do {                                                                       \
        if (GetManager() != nullptr && !::zmt::ui::IsUiThread())               \
            ::zmt::ui::UiThreadViolation("control touched off the UI thread"); \
    } while (0)
