/*
 * Runs a list of jobs through one Mp3FileEncoder, first summing the source sizes so that overall
 * progress has its total before any file starts. A failed file is recorded and the run goes on;
 * kStopRun is recorded too but ends it.
 */
#include "Engine/Audio/Mp3EncodeRun.h"

#include <algorithm>
#include <filesystem>

bool IsMp3Source(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    // The unsigned char parameter matters: tolower is undefined for negative values, which plain
    // char can give for non-ASCII bytes.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".mp3";
}

Mp3EncodeRunResult RunMp3Encoding(const std::vector<Mp3EncodeJob>& jobs,
                                  Mp3EncodeCounters& counters, const std::atomic<bool>& cancel,
                                  const Mp3EncodeRunHooks& hooks, const Mp3EncoderCalls& calls) {
    counters.currentBytesRead = 0;
    counters.overallBytesRead = 0;
    double total = 0;
    for (const Mp3EncodeJob& job : jobs) {
        // A source whose size cannot be read adds nothing to the total; the error surfaces when
        // its turn comes.
        std::error_code error;
        const auto size = std::filesystem::file_size(job.source, error);
        total += error ? 0.0 : static_cast<double>(size);
    }
    counters.overallTotalBytes = total;

    // Made once for the whole run, so what the encoder has used of it in one file is not offered
    // again in the next.
    Mp3AncillaryData ancillary;
    Mp3FileEncoder encoder(counters, cancel, ancillary, calls);
    Mp3EncodeRunResult result;
    for (const Mp3EncodeJob& job : jobs) {
        if (cancel.load())
            break;
        if (hooks.fileStarted)
            hooks.fileStarted(job.name);
        const Mp3FileResult file =
            job.copyMp3 && IsMp3Source(job.source)
                ? encoder.Copy(job.source, job.output)
                : encoder.Encode(job.source, job.output,
                                 hooks.settings ? hooks.settings() : Mp3EncoderSettings{});
        result.numEncoded += file.counted ? 1 : 0;
        if (file.outcome == Mp3FileOutcome::kFailed || file.outcome == Mp3FileOutcome::kStopRun) {
            result.failed = true;
            result.failedSources.push_back(job.source);
        }
        if (file.outcome == Mp3FileOutcome::kStopRun)
            break;
    }
    result.cancelled = cancel.load();
    return result;
}
