/*
 * Turns one source into an MP3 through an encoder reached by a table of calls, or copies an MP3 in
 * pieces. Encode builds a Job, which opens source and output, chooses between reading samples
 * directly and decoding them, opens the encoder, and then alternates Fill, encode and write until
 * the encoder is drained. The output is committed only at the very end, so every earlier return
 * leaves it unmade. Progress goes through Advance into the shared counters, and the cancel flag is
 * polled once per pass.
 */
#include "Engine/Audio/Mp3FileEncoder.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "Base/Diagnostics.h"
#include "Base/OutsideFile.h"
#include "Base/ReplacingFile.h"
#include "Engine/Audio/AudioSourceFormat.h"
#include "Platform/Media/AudioDecoder.h"

namespace {

// 5 x 2,352 bytes. It is also a multiple of 4, so a full buffer never splits a 16-bit stereo
// frame.
constexpr size_t kInputBytes = 11760;  // five CD-DA blocks
constexpr int kDecoderBlocks = 5;
constexpr uint32_t kOutputBytes = kMp3EncMinOutputBytes;
// 44,100 frames a second x 2 channels x 2 bytes.
constexpr uint64_t kPcmBytesPerSecond = 176400;
constexpr int kCopyPieces = 100;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Holds both steps of the decoder's shutdown, so each path that drops a Decoder runs them in this
// order.
struct DecoderCloser {
    void operator()(MP3Reader* r) const {
        CloseMP3(r);
        termAudio(r);
    }
};
using Decoder = std::unique_ptr<MP3Reader, DecoderCloser>;

uint64_t FileSize(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

// Carries on after partial writes and interrupted calls. A write that returns 0 counts as failure,
// since retrying it might never end. A count of 0 succeeds without touching the descriptor.
bool WriteAll(int fd, const void* data, size_t count) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (count > 0) {
        const ssize_t n = ::write(fd, p, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

// Swaps in place, pair by pair; an odd last byte is left as it is.
void SwapSamples(uint8_t* bytes, size_t count) {
    for (size_t i = 0; i + 1 < count; i += 2)
        std::swap(bytes[i], bytes[i + 1]);
}

constexpr bool kHostIsBigEndian = std::endian::native == std::endian::big;

}  // namespace

// The member defaults are set before the body runs, so `length` is already 14: the text is copied
// without its NUL and the rest of the buffer stays zero.
Mp3AncillaryData::Mp3AncillaryData() : bytes{} {
    std::memcpy(bytes, "Ancillary Data", length);
}

const Mp3EncoderCalls& DefaultMp3EncoderCalls() {
    static const Mp3EncoderCalls calls{mp3EncOpen,
                                       mp3EncGetSupportedFormatList,
                                       mp3EncSetOutputFormat,
                                       mp3EncGetFormat,
                                       mp3EncEncode,
                                       mp3EncClose};
    return calls;
}

const Mp3EncFormat* ChooseMp3Format(const Mp3EncFormatList& list, int bitRate, int channels) {
    // The clamp keeps a larger count from indexing past the formats that the list can hold.
    const uint32_t count = std::min<uint32_t>(list.count, kMp3EncMaxFormats);
    if (count == 0)
        return nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        const Mp3EncFormat& f = list.formats[i];
        // The setting is in kbit/s and the list in bit/s, so 128 matches 128,000. The test for a
        // positive value comes first because a negative one would turn into a huge unsigned
        // number. The pointer returned points into `list`.
        if (bitRate > 0 && f.bitRate == static_cast<uint32_t>(bitRate) * 1000 &&
            f.channels == static_cast<uint32_t>(channels))
            return &f;
    }
    return &list.formats[count - 1];
}

// One source into one output.
class Mp3FileEncoder::Job {
  public:
    Job(Mp3FileEncoder& owner, const std::string& source, const std::string& output)
        : owner_(owner), source_(source), output_(output) {}
    // Closes the encoder on every way out, including an OpenEncoder that failed after the open
    // succeeded.
    ~Job() {
        if (encoder_ != nullptr)
            owner_.calls_.close(encoder_);
    }
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    Mp3FileResult Run(const Mp3EncoderSettings& settings);

  private:
    Mp3FileResult Stop(const char* why) const;
    Mp3FileResult Fail(const char* why, bool counted) const;
    bool LocateSamples();
    bool OpenEncoder(const Mp3EncoderSettings& settings);
    // The next input in host order: bytes, 0 at the end, -1 on a read error.
    long Fill(uint8_t* buffer);
    Mp3FileResult EncodeLoop();
    double SourceBytesFor(uint32_t consumed) const;

    Mp3FileEncoder& owner_;
    // References, not copies: the caller's strings must outlive the Job.
    const std::string& source_;
    const std::string& output_;
    File input_;
    // Initialized from output_, which must therefore stay declared above it.
    platform::ReplacingFile out_{output_};
    AudioSourceFormat format_;
    Decoder decoder_;
    uint64_t decodedTotal_ = 0;  // expected PCM bytes of the decoder
    uint64_t directLeft_ = 0;
    uint32_t rate_ = 0;
    int channels_ = 0;
    Mp3Encoder* encoder_ = nullptr;
};

// For failures that end the whole run; Fail reports one that lets the next file go ahead.
Mp3FileResult Mp3FileEncoder::Job::Stop(const char* why) const {
    engine::DiagLine("mp3 encoding: %s: %s", source_.c_str(), why);
    return {Mp3FileOutcome::kStopRun, false};
}

Mp3FileResult Mp3FileEncoder::Job::Fail(const char* why, bool counted) const {
    engine::DiagLine("mp3 encoding: %s -> %s: %s", source_.c_str(), output_.c_str(), why);
    return {Mp3FileOutcome::kFailed, counted};
}

// The order matters: the source is opened first, so a missing one never leads to creating an
// output, and the rate and channels found by LocateSamples are what OpenEncoder passes on.
Mp3FileResult Mp3FileEncoder::Job::Run(const Mp3EncoderSettings& settings) {
    input_.reset(platform::OpenOutsideFileStream(source_));
    if (input_ == nullptr)
        return Stop("couldn't open file");
    if (!out_.Create())
        return Stop("couldn't create output file");
    if (!LocateSamples())
        return Stop("the source cannot be decoded");
    if (!OpenEncoder(settings))
        return Fail("the encoder refuses the source's rate or channels", false);
    return EncodeLoop();
}

// 16-bit PCM in one or two channels at a rate the encoder takes is read straight from the
// file; everything else is decoded to 44,100 Hz stereo.
bool Mp3FileEncoder::Job::LocateSamples() {
    format_ = ReadAudioSourceFormat(source_);
    // The upper limit comes from the encoder's 16-bit rate parameter: a 96,000 Hz WAV would not
    // fit and goes to the decoder instead.
    if (format_.direct && format_.sampleRate >= 8000 && format_.sampleRate <= UINT16_MAX &&
        ::fseeko(input_.get(), static_cast<off_t>(format_.dataOffset), SEEK_SET) == 0) {
        rate_ = format_.sampleRate;
        channels_ = format_.channels;
        directLeft_ = format_.dataBytes;
        return true;
    }
    // Fill and SourceBytesFor branch on this flag, so it has to be cleared when a direct file is
    // turned down for its rate or a failed seek.
    format_.direct = false;
    decoder_.reset(initAudio(source_.c_str()));
    const uint32_t timeScale = GetMP3TrackRate(decoder_.get());
    if (timeScale == 0)
        return false;
    // Frame count over time scale is the length in seconds. A count of 441,000 at 44,100 is 10
    // seconds, or 1,764,000 bytes. The 64-bit product comes before the division to keep precision.
    decodedTotal_ = uint64_t{GetMP3FrameCount(decoder_.get())} * kPcmBytesPerSecond / timeScale;
    rate_ = 44100;
    channels_ = 2;
    return true;
}

bool Mp3FileEncoder::Job::OpenEncoder(const Mp3EncoderSettings& settings) {
    const Mp3EncoderCalls& calls = owner_.calls_;
    encoder_ = calls.open(static_cast<uint16_t>(rate_), channels_, settings.quality);
    if (encoder_ == nullptr)
        return false;
    const Mp3EncFormatList* list = calls.formatList(encoder_);
    // Channels of the MP3, not of the source: a stereo source may become mono. Anything other than
    // 1 means two channels.
    const int wanted = settings.channels == 1 ? 1 : 2;
    const Mp3EncFormat* chosen =
        list != nullptr ? ChooseMp3Format(*list, settings.bitRate, wanted) : nullptr;
    if (chosen == nullptr)
        return false;
    // Works on a copy because the list is the encoder's and is const here.
    Mp3EncFormat format = *chosen;
    format.stereo = settings.stereo;
    return calls.setFormat(encoder_, &format) == 0 && calls.format(encoder_) != nullptr;
}

long Mp3FileEncoder::Job::Fill(uint8_t* buffer) {
    if (!format_.direct) {
        if (isEndOfFile(decoder_.get()))
            return 0;
        std::memset(buffer, 0, kInputBytes);
        int bytes = 0;
        if (GetNextCDDABlock(decoder_.get(), kDecoderBlocks, reinterpret_cast<char*>(buffer),
                             &bytes, kHostIsBigEndian ? 0 : 1) != 0)
            return -1;
        return std::max(bytes, 0);
    }
    // At the end of the samples this is 0, which makes the read return 0 and so signals the end.
    // Chunks that follow the samples are never fed to the encoder.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kInputBytes, directLeft_));
    const size_t got = std::fread(buffer, 1, want, input_.get());
    if (got < want && std::ferror(input_.get()))
        return -1;
    // A short read without an error means the file ended early; clearing the rest makes the next
    // call report the end.
    directLeft_ = got < want ? 0 : directLeft_ - got;
    if (format_.bigEndian != kHostIsBigEndian)
        SwapSamples(buffer, got);
    return static_cast<long>(got);
}

// Converts PCM bytes into source bytes for the progress display. Decoded PCM is scaled by its
// share of the expected total: 11,760 of 1,176,000 bytes is 1%, which for a 200,000-byte source
// counts as 2,000. An unknown total gives 0.
double Mp3FileEncoder::Job::SourceBytesFor(uint32_t consumed) const {
    if (format_.direct)
        return consumed;
    return decodedTotal_ == 0 ? 0
                              : static_cast<double>(consumed) / static_cast<double>(decodedTotal_) *
                                    owner_.counters_.currentTotalBytes.load();
}

Mp3FileResult Mp3FileEncoder::Job::EncodeLoop() {
    std::vector<uint8_t> input(kInputBytes);
    std::vector<uint8_t> mp3(kOutputBytes);
    Mp3AncillaryData& ancillary = owner_.ancillary_;
    const uint8_t* next = input.data();
    uint32_t left = 0;
    bool inputDone = false;
    for (;;) {
        if (owner_.Cancelled())
            return {Mp3FileOutcome::kCancelled, true};
        // Refills only once the encoder has taken everything, since it may consume just part of
        // what it is offered. After the end, `left` stays 0 and further calls drain what the
        // encoder still holds.
        if (left == 0 && !inputDone) {
            const long filled = Fill(input.data());
            if (filled < 0)
                return Fail("the source cannot be read on", true);
            inputDone = filled == 0;
            next = input.data();
            left = static_cast<uint32_t>(filled);
        }
        uint32_t consumed = 0;
        // With 14 bytes in all and 4 left, the offer starts at byte 10.
        const uint8_t* offered =
            ancillary.left > 0 ? ancillary.bytes + (ancillary.length - ancillary.left) : nullptr;
        const int written = owner_.calls_.encode(encoder_, next, left, &consumed, mp3.data(),
                                                 kOutputBytes, offered, &ancillary.left);
        // `left` is 0 here only after the input has ended, so no output now means that the encoder
        // is empty.
        if (left == 0 && written == 0)
            break;
        // Tested before `consumed` is used, because a value above `left` would wrap the
        // subtraction and move `next` past the buffer.
        if (written < 0 || consumed > left)
            return Fail("mp3EncEncode() failed", true);
        next += consumed;
        left -= consumed;
        owner_.Advance(SourceBytesFor(consumed));
        if (!WriteAll(out_.Fd(), mp3.data(), static_cast<size_t>(written)))
            return Stop("the output cannot be written");
    }
    if (!out_.Commit())
        return Stop("the output cannot be written");
    return {Mp3FileOutcome::kEncoded, true};
}

// Keeps references to all four arguments, so each must outlive the encoder.
Mp3FileEncoder::Mp3FileEncoder(Mp3EncodeCounters& counters, const std::atomic<bool>& cancel,
                               Mp3AncillaryData& ancillary, const Mp3EncoderCalls& calls)
    : counters_(counters), cancel_(cancel), ancillary_(ancillary), calls_(calls) {}

// Load and store are separate steps, so only one thread may advance the counters; others may read
// them at any time.
void Mp3FileEncoder::Advance(double bytes) {
    counters_.currentBytesRead.store(counters_.currentBytesRead.load() + bytes);
    counters_.overallBytesRead.store(counters_.overallBytesRead.load() + bytes);
}

Mp3FileResult Mp3FileEncoder::Encode(const std::string& source, const std::string& output,
                                     const Mp3EncoderSettings& settings) {
    counters_.currentBytesRead = 0;
    // Must be set before Run, because SourceBytesFor scales by it. The overall counters are left
    // alone, as they span the run.
    counters_.currentTotalBytes = static_cast<double>(FileSize(source));
    return Job(*this, source, output).Run(settings);
}

Mp3FileResult Mp3FileEncoder::Copy(const std::string& source, const std::string& output) {
    counters_.currentBytesRead = 0;
    const uint64_t size = FileSize(source);
    counters_.currentTotalBytes = static_cast<double>(size);
    File in(platform::OpenOutsideFileStream(source));
    if (in == nullptr) {
        engine::DiagLine("mp3 copy: %s: couldn't open file", source.c_str());
        return {Mp3FileOutcome::kStopRun, false};
    }
    platform::ReplacingFile out(output);
    if (!out.Create()) {
        engine::DiagLine("mp3 copy: %s: couldn't create output file", output.c_str());
        return {Mp3FileOutcome::kStopRun, false};
    }
    // Pieces of a hundredth of the file (at most 1 MiB each), then the rest.
    const size_t piece = static_cast<size_t>(std::max<uint64_t>(size / kCopyPieces, 1));
    std::vector<uint8_t> buffer(std::min<size_t>(piece, 1 << 20));
    for (;;) {
        if (Cancelled())
            return {Mp3FileOutcome::kCancelled, false};
        const size_t got = std::fread(buffer.data(), 1, buffer.size(), in.get());
        if (got == 0)
            break;
        if (!WriteAll(out.Fd(), buffer.data(), got)) {
            engine::DiagLine("mp3 copy: %s: the output cannot be written", output.c_str());
            return {Mp3FileOutcome::kStopRun, false};
        }
        Advance(static_cast<double>(got));
    }
    // A read of 0 bytes can mean the end or an error, so the stream is checked before the output
    // takes its name.
    if (std::ferror(in.get()) || !out.Commit()) {
        engine::DiagLine("mp3 copy: %s -> %s failed", source.c_str(), output.c_str());
        return {Mp3FileOutcome::kStopRun, false};
    }
    return {Mp3FileOutcome::kCopied, false};
}
