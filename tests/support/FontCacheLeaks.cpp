// fontconfig keeps its configuration and caches until the process ends, which the leak
// checker reports; only those are ignored. Linked into the programs that draw text.

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
