// The sound server's client library keeps a context it failed to connect until the process
// ends (the video preview starts the media system); only that is ignored.

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libpulse.so\n";
}
