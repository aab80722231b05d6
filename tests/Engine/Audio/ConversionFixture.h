#pragma once
// A conversion run with its progress reports kept for the test to read.

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "Engine/Audio/AudioBMP_Mgr.h"

namespace audiotest {

struct Report {
    double value;
    std::string file;
};

struct ConversionRun {
    std::vector<Report> reports;
    std::atomic<bool> cancel{false};
    AudioBMP_Mgr::Result result = AudioBMP_Mgr::Result::kFailed;

    bool ReachedDone() const { return !reports.empty() && reports.back().value == 100; }
};

}  // namespace audiotest
