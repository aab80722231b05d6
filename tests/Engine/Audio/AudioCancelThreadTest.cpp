// The cancel flag set from another thread while a conversion runs (also run under TSan).

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "Base/Diagnostics.h"
#include "Engine/Audio/AudioBMP_Mgr.h"
#include "tests/Platform/Media/AudioFixtures.h"
#include "tests/support/TempDir.h"

namespace {

TEST(ConversionThreads, CancelFromAnotherThreadStopsTheRun) {
    engine::ScopedDiagSink quiet{nullptr};
    testsupport::TempDir dir;
    // Thirty seconds of audio leave the worker plenty still to convert when the cancel arrives.
    const auto source = audiotest::Sine(dir.Path() / "src.wav", 30, 44100, 2);
    const auto destination = dir.Path() / "out.wav";
    std::atomic<bool> cancel{false};
    std::atomic<int> reports{0};
    std::atomic<bool> done{false};
    AudioBMP_Mgr::Result result = AudioBMP_Mgr::Result::kDone;
    std::thread worker([&] {
        AudioBMP_Mgr mgr(
            {{source.string(), destination.string()}},
            [&](double, const std::string&) { ++reports; }, &cancel);
        // `result` is a plain variable: the worker writes it and this thread reads it only after
        // join, which orders the two.
        result = mgr.convertFile();
        done = true;
    });
    // Three reports show that the conversion is running; `done` ends the loop if it stops before
    // making that many.
    while (reports < 3 && !done)
        std::this_thread::yield();
    cancel = true;
    worker.join();
    EXPECT_EQ(result, AudioBMP_Mgr::Result::kCancelled);
    EXPECT_FALSE(std::filesystem::exists(destination));
}

}  // namespace
