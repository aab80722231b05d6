#pragma once
// One run of the MP3 encoder over a list of files, on the caller's (worker) thread: each
// file encoded (or, where allowed, an MP3 copied) in order until the list ends, the cancel
// flag is set or a file cannot be read or made.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "Engine/Audio/Mp3FileEncoder.h"

struct Mp3EncodeJob {
    std::string source;
    std::string output;
    std::string name;      // shown while the file is encoded
    bool copyMp3 = false;  // an MP3 source is copied unchanged
};

struct Mp3EncodeRunResult {
    int numEncoded = 0;  // files the encoder ran on (MP3 copies are not counted)
    bool cancelled = false;
    bool failed = false;  // any file of the run failed
    std::vector<std::string> failedSources;  // the sources that failed, in run order
};

struct Mp3EncodeRunHooks {
    // The user's settings, read for every file.
    std::function<Mp3EncoderSettings()> settings;
    // A file begins (its name), before any of its bytes are counted.
    std::function<void(const std::string& name)> fileStarted;
};

// Whether a source is copied rather than encoded when the run allows it: its extension.
bool IsMp3Source(const std::string& path);

Mp3EncodeRunResult RunMp3Encoding(const std::vector<Mp3EncodeJob>& jobs,
                                  Mp3EncodeCounters& counters, const std::atomic<bool>& cancel,
                                  const Mp3EncodeRunHooks& hooks,
                                  const Mp3EncoderCalls& calls = DefaultMp3EncoderCalls());
