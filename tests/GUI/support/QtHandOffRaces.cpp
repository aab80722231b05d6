// Work a worker hands to the main thread travels through Qt's event queue, whose lock
// ThreadSanitizer cannot see (Qt is not built with it): the hand-off's closure then looks
// unsynchronised. Those reports alone are set aside.

extern "C" const char* __tsan_default_suppressions() {
    return "race:platform::kit::RunHandOff\n"
           "race:platform::kit::performOnMainThread\n";
}
