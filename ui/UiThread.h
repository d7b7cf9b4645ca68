#pragma once
// Controls belong to the UI thread. The first thread that changes a control (or calls
// BindUiThread) becomes the UI thread; debug builds assert it in every control mutator.

namespace zmt::ui {

// Makes the calling thread the UI thread.
void BindUiThread();
// True on the UI thread, and on any thread while none is bound yet (then binds this one).
bool IsUiThread();

}  // namespace zmt::ui

#ifdef NDEBUG
#define ZMT_UI_ASSERT_THREAD() ((void)0)
#else
#include <cassert>
#define ZMT_UI_ASSERT_THREAD() \
    assert(::zmt::ui::IsUiThread() && "control touched off the UI thread")
#endif
