#pragma once
// Controls belong to the UI thread. The thread that initialises a paint manager (or, before
// that, the first thread that changes a control of a window) is the UI thread; debug builds
// assert it in every control mutator.

namespace zmt::ui {

// Makes the calling thread the UI thread.
void BindUiThread();
// True on the UI thread, and on any thread while none is bound yet (then binds this one).
bool IsUiThread();

}  // namespace zmt::ui

// ZMT_UI_ASSERT_THREAD: this code runs on the UI thread. ZMT_UI_ASSERT_CONTROL_THREAD (in
// control members): a control that belongs to a window is touched on the UI thread only; a
// control not yet in a window may be built anywhere.
#ifdef NDEBUG
#define ZMT_UI_ASSERT_THREAD() ((void)0)
#define ZMT_UI_ASSERT_CONTROL_THREAD() ((void)0)
#else
#include <cassert>
#define ZMT_UI_ASSERT_THREAD() assert(::zmt::ui::IsUiThread() && "UI code off the UI thread")
#define ZMT_UI_ASSERT_CONTROL_THREAD()                             \
    assert((GetManager() == nullptr || ::zmt::ui::IsUiThread()) && \
           "control touched off the UI thread")
#endif
