// The audio windows' previews reach the sound server's client library, which keeps a context
// it failed to connect until the process ends; only that is ignored.

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libpulse.so\n";
}
