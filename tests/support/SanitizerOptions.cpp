// The address sanitizer's options that every test program starts with; ASAN_OPTIONS adds to
// them. Linked into each test program.

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QM_ADDRESS_SANITIZER 1
#endif
#endif

#ifdef QM_ADDRESS_SANITIZER
// The leak check at exit stops every thread and reads its thread-local blocks. This runtime
// takes a dynamic block (a library loaded later, such as the media system's) that happens to
// start 16 bytes into a page for an old C library's layout, reads the two words before it as
// that block's bounds and crashes ("Tracer caught signal 11") after the test passed. Without
// the interception those blocks are still found through the allocations of the program
// loader, which the check treats as reachable.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
#endif
