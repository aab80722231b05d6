// main() of the Kit's test programs: one offscreen application object, and a scratch home
// so that no test reads or writes the user's settings.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Core/Threads/Timer.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/TempDir.h"

// Work a worker hands to the main thread travels through Qt's event queue, whose lock
// ThreadSanitizer cannot see (Qt is not built with it): the hand-off's closure then looks
// unsynchronised. Those reports alone are set aside, in every program with this main(); the
// stall probe's pings and the engine's posts to its main loop travel the same way. Qt's own
// pooled threads (painting, file dialogs) copy and free their data in Qt, whose locks are
// just as unseen: what Qt does through the sanitizer's interceptors is not checked.
extern "C" const char* __tsan_default_suppressions() {
    return "race:platform::kit::RunHandOff\n"
           "race:platform::kit::performOnMainThread\n"
           "race:platform::kit::StallProbe::watch\n"
           "race:platform::kit::QtMainLoop::Post\n"
           "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n";
}

namespace {

void SetFolder(const char* variable, const std::filesystem::path& path) {
    std::filesystem::create_directories(path);
    ::chmod(path.c_str(), 0700);
    ::setenv(variable, path.c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
    testsupport::TempDir home;
    SetFolder("HOME", home.Path());
    SetFolder("XDG_CONFIG_HOME", home.Path() / "config");
    SetFolder("XDG_DATA_HOME", home.Path() / "data");
    SetFolder("XDG_CACHE_HOME", home.Path() / "cache");
    SetFolder("XDG_STATE_HOME", home.Path() / "state");
    SetFolder("XDG_RUNTIME_DIR", home.Path() / "runtime");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    platform::kit::setEventTrackingProbe(
        [] { return QApplication::activePopupWidget() != nullptr; });
    const int failed = RUN_ALL_TESTS();
    // Workers must not outlive their test (ctest runs one test per program).
    if (!testsupport::pumpUntil([] { return platform::kit::liveWorkers() == 0; })) {
        std::fprintf(stderr, "%d worker threads still run after the tests\n",
                     platform::kit::liveWorkers());
        return 1;
    }
    return failed;
}
