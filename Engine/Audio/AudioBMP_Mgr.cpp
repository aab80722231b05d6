/*
 * Decodes audio sources to PCM at 176,400 bytes a second and writes them as WAV or AIFF.
 * convertFile first opens the sources to sum their expected output, then gives each map entry its
 * own Conversion, which reserves room for a header, appends decoded blocks and fills the header in
 * once the length is known. One progress value is carried from file to file by pointer. The first
 * result other than kDone ends the run, and the Conversion's destructor drops the unfinished file.
 */
#include "Engine/Audio/AudioBMP_Mgr.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "Base/Diagnostics.h"
#include "Base/ReplacingFile.h"
#include "Platform/Media/AudioDecoder.h"

namespace {

// Sixteen blocks of 2352 bytes are 37,632 bytes, about 0.21 seconds of sound; the cancel flag is
// looked at once per step.
constexpr int kStepBlocks = 16;
constexpr size_t kStepBytes = kStepBlocks * 2352;
constexpr uint64_t kPcmBytesPerSecond = 176400;
// Until the last file is done the bar stays short of 100, which the windows take as success.
constexpr double kBeforeDone = 99.9;

struct DecoderCloser {
    void operator()(MP3Reader* r) const {
        CloseMP3(r);
        termAudio(r);
    }
};
using Decoder = std::unique_ptr<MP3Reader, DecoderCloser>;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A rate of 0 (a file that did not open) is a length of 0.
uint64_t PcmBytes(MP3Reader* decoder) {
    // Frames over rate is the playing time: 480,000 frames at 48,000 Hz are 10 seconds, or
    // 1,764,000 bytes. Multiplying first, in 64 bits, keeps the fractions of a second.
    const uint32_t rate = GetMP3TrackRate(decoder);
    return rate == 0 ? 0 : uint64_t{GetMP3FrameCount(decoder)} * kPcmBytesPerSecond / rate;
}

bool IsWave(const std::string& destination) {
    std::string ext = std::filesystem::path(destination).extension().string();
    // tolower is undefined for negative values other than EOF, so the characters pass as unsigned.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".wav";
}

std::string FileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

}  // namespace

// One source to one destination, written under a temporary name beside it: the destination
// takes the finished file only, so a stopped or failed run leaves what stood there (even
// when it is the source itself).
class AudioBMP_Mgr::Conversion {
  public:
    Conversion(const AudioBMP_Mgr& owner, const std::string& source, std::string destination)
        : owner_(owner),
          source_(source),
          name_(FileName(source)),
          destination_(std::move(destination)),
          wave_(IsWave(destination_)) {}
    // The stream closes before output_, destroyed later, unlinks an uncommitted temporary file.
    ~Conversion() { file_.reset(); }
    Conversion(const Conversion&) = delete;
    Conversion& operator=(const Conversion&) = delete;

    Result Run(uint64_t total, double* value);

  private:
    uint32_t HeaderBytes() const { return wave_ ? WaveHeader::kBytes : AiffHeader::kBytes; }
    bool Create();
    Result CopySamples(uint64_t total, double* value);
    bool Append(const void* bytes, size_t count);
    bool Finish();
    Result Fail(const char* why) const;

    const AudioBMP_Mgr& owner_;
    const std::string source_;
    const std::string name_;
    // Members are initialised in declaration order: wave_ and output_ read destination_, so it has
    // to stay above them.
    const std::string destination_;
    const bool wave_;
    Decoder decoder_;
    platform::ReplacingFile output_{destination_};
    File file_;
    uint64_t written_ = 0;
};

AudioBMP_Mgr::Result AudioBMP_Mgr::Conversion::Fail(const char* why) const {
    engine::DiagLine("audio conversion: %s -> %s: %s", source_.c_str(), destination_.c_str(), why);
    return Result::kFailed;
}

AudioBMP_Mgr::Result AudioBMP_Mgr::Conversion::Run(uint64_t total, double* value) {
    owner_.Report(*value, name_);
    decoder_.reset(initAudio(source_.c_str()));
    // Checked before Create, so a source refused here leads to no temporary file.
    if (GetMP3TrackRate(decoder_.get()) == 0)
        return Fail("the source cannot be decoded");
    if (!Create())
        return Fail("the destination cannot be written");
    const Result copied = CopySamples(total, value);
    if (copied != Result::kDone)
        return copied;
    return Finish() ? Result::kDone : Fail("the destination cannot be written");
}

bool AudioBMP_Mgr::Conversion::Create() {
    if (!output_.Create())
        return false;
    // The stream takes over the descriptor, and Commit, finding none in output_, goes straight to
    // the rename. If fdopen fails nobody owns it, hence the close by hand.
    const int fd = output_.ReleaseFd();
    file_.reset(::fdopen(fd, "wb"));
    if (file_ == nullptr) {
        ::close(fd);
        return false;
    }
    // Zeros hold the header's place until Finish knows the length. They go through Append, so
    // written_ counts the header and ends as the length of the whole file.
    const uint8_t zeros[AiffHeader::kBytes] = {};
    return Append(zeros, HeaderBytes());
}

bool AudioBMP_Mgr::Conversion::Append(const void* bytes, size_t count) {
    // The headers hold 32-bit lengths; a longer file would lie about its size.
    if (written_ + count > UINT32_MAX)
        return false;
    // Flushing on each call makes a full disk show at this step instead of at the final close.
    if (std::fwrite(bytes, 1, count, file_.get()) != count || std::fflush(file_.get()) != 0)
        return false;
    written_ += count;
    return true;
}

AudioBMP_Mgr::Result AudioBMP_Mgr::Conversion::CopySamples(uint64_t total, double* value) {
    std::vector<char> buffer(kStepBytes);
    for (;;) {
        if (owner_.Cancelled())
            return Result::kCancelled;
        std::memset(buffer.data(), 0, buffer.size());
        int bytes = 0;
        // WAV holds little-endian samples, AIFF big-endian.
        const int result =
            GetNextCDDABlock(decoder_.get(), kStepBlocks, buffer.data(), &bytes, wave_ ? 1 : 0);
        if (result != 0)
            return Fail("the source cannot be read on");
        if (bytes <= 0)
            return Result::kDone;
        if (!Append(buffer.data(), static_cast<size_t>(bytes)))
            return Fail("the destination cannot be written");
        // With a total of 3,763,200 bytes, a full step of 37,632 adds one point. A total of 0
        // leaves the value unchanged and avoids the division.
        if (total != 0)
            *value = std::min(kBeforeDone, *value + 100.0 * bytes / static_cast<double>(total));
        owner_.Report(*value, name_);
    }
}

bool AudioBMP_Mgr::Conversion::Finish() {
    const auto length = static_cast<uint32_t>(written_);
    WaveHeader wave;
    AiffHeader aiff;
    FillWaveHeader(&wave, length);
    FillAiffHeader(&aiff, length);
    const void* header = wave_ ? static_cast<const void*>(wave.bytes) : aiff.bytes;
    const bool written = std::fseek(file_.get(), 0, SEEK_SET) == 0 &&
                         std::fwrite(header, 1, HeaderBytes(), file_.get()) == HeaderBytes();
    // Runs even when the header failed; release() keeps the deleter from closing the stream again.
    // fclose flushes the header, so its result decides on the commit too.
    const bool closed = std::fclose(file_.release()) == 0;
    return written && closed && output_.Commit();
}

AudioBMP_Mgr::AudioBMP_Mgr(std::map<std::string, std::string> filesToConvert, ProgressSink progress,
                           const std::atomic<bool>* cancel)
    : filesToConvert_(std::move(filesToConvert)), progress_(std::move(progress)), cancel_(cancel) {}

bool AudioBMP_Mgr::Cancelled() const {
    return cancel_ != nullptr && cancel_->load(std::memory_order_relaxed);
}

void AudioBMP_Mgr::Report(double value, const std::string& source) const {
    if (progress_)
        progress_(value, source);
}

// A source with a rate of 0 adds nothing here; the run fails on it when its turn comes.
uint64_t AudioBMP_Mgr::TotalBytes() const {
    uint64_t total = 0;
    for (const auto& entry : filesToConvert_)
        total += PcmBytes(Decoder(initAudio(entry.first.c_str())).get());
    return total;
}

AudioBMP_Mgr::Result AudioBMP_Mgr::convertFile() {
    Report(0, "");
    const uint64_t total = TotalBytes();
    double value = 0;
    for (const auto& [source, destination] : filesToConvert_) {
        const Result result = Conversion(*this, source, destination).Run(total, &value);
        if (result != Result::kDone)
            return result;
    }
    Report(100, "");
    return Result::kDone;
}

void AudioBMP_Mgr::createWaveHeader(WaveHeader* out, uint32_t fileLength) {
    FillWaveHeader(out, fileLength);
}
