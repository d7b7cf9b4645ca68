// Linked into every test under AddressSanitizer: the leak check reads the project's
// suppressions, and allocation stacks are unwound in full, since the system libraries
// have no frame pointers and a short stack cannot tell a library cache from a leak of
// ours. Variables in the environment still win.
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0:malloc_context_size=64";
}

extern "C" const char* __lsan_default_options() {
    return "suppressions=" ZMT_LSAN_SUPPRESSIONS;
}
