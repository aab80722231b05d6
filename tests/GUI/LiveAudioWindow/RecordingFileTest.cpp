/*
 * Checks the file a recording is written to, from the placeholder header to the finished AIFF
 * bytes. Opening writes 54 zero bytes; a producer then takes a slot, fills it with big-endian
 * samples and commits it, and finish puts the real header in place and returns the size. The
 * results are checked byte by byte and also by reading the file back with other tools. The failure
 * cases cover a path that cannot be opened and a device without room.
 */
#include <gtest/gtest.h>

#include <thread>

#include "GUI/LiveAudioWindow/RecordingFile.h"
#include "tests/GUI/LiveAudioWindow/AiffSamples.h"
#include "tests/support/Kit/KitTesting.h"

namespace recordingfiletest {
namespace {

using liveaudio::RecordingFile;
using testsupport::Q;

// Reads the four bytes from `at` on, which must lie within `bytes`: 00 00 AC 44 gives 44100. The
// cast to uint8_t matters where char is signed, as AC would otherwise widen to a negative number
// and set all the higher bits.
uint32_t BigEndian32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

// Commits `frames` frames from a thread of its own, as a device's I/O thread does: frame f
// of channel c holds (f * 3 + c) as a 16-bit sample.
void Produce(RecordingFile& file, size_t frames) {
    std::thread io([&] {
        for (size_t done = 0; done < frames;) {
            uint8_t* slot = file.slotToFill();
            // No slot is free until the file has taken earlier blocks. Trying again with `done`
            // unchanged loses no frame, which is why the test can expect no dropped ones.
            if (slot == nullptr) {
                std::this_thread::yield();
                continue;
            }
            const size_t n = std::min(RecordingFile::kBlockFrames, frames - done);
            for (size_t i = 0; i < 2 * n; ++i) {
                // `i` counts samples, so i / 2 is the frame and i % 2 the channel: sample 5 of the
                // first block is frame 2, channel 1, and holds 7. The mask keeps values from 0 to
                // 32767; frame 10923 on the left wraps from 32769 to 1.
                const auto sample = static_cast<uint16_t>(((done + i / 2) * 3 + i % 2) & 0x7FFF);
                slot[2 * i] = static_cast<uint8_t>(sample >> 8);
                slot[2 * i + 1] = static_cast<uint8_t>(sample);
            }
            file.commit(n);
            done += n;
        }
    });
    // Once this returns all frames are committed, so the caller may finish the file.
    io.join();
}

TEST(RecordingFile, OneSecondIs54Plus176400BytesWithAnExactAiffHeader) {
    testsupport::TempDir dir;
    const auto path = dir.Path() / "Track(14:05:09).aiff";
    RecordingFile file;
    ASSERT_TRUE(file.open(Q(path))) << file.error().toStdString();
    EXPECT_EQ(std::filesystem::file_size(path), 54u);  // the placeholder is on disk at once
    EXPECT_EQ(testsupport::ReadFile(path), std::string(54, '\0'));
    Produce(file, 44100);
    ASSERT_EQ(file.finish(), 54u + 176400u) << file.error().toStdString();
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.droppedFrames(), 0u);

    const std::string bytes = testsupport::ReadFile(path);
    ASSERT_EQ(bytes.size(), 54u + 176400u);
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    EXPECT_EQ(bytes.substr(0, 4), "FORM");
    // A chunk's size leaves out its own eight bytes of name and size: 176454 - 8 = 176446.
    EXPECT_EQ(BigEndian32(bytes, 4), size - 8);
    EXPECT_EQ(bytes.substr(8, 4), "AIFF");
    EXPECT_EQ(bytes.substr(12, 4), "COMM");
    EXPECT_EQ(BigEndian32(bytes, 16), 18u);
    EXPECT_EQ(bytes.substr(20, 2), std::string("\x00\x02", 2));
    EXPECT_EQ(BigEndian32(bytes, 22), 44100u);
    EXPECT_EQ(bytes.substr(26, 2), std::string("\x00\x10", 2));
    // The sample rate as an 80-bit float: exponent 400E hex stands for 2^15, and the leading
    // mantissa bits AC44 hex are 44100. The explicit length keeps the zero bytes in the string.
    EXPECT_EQ(bytes.substr(28, 10), std::string("\x40\x0E\xAC\x44\x00\x00\x00\x00\x00\x00", 10));
    EXPECT_EQ(bytes.substr(38, 4), "SSND");
    // The 176400 bytes of sound plus eight for the two zero fields checked next, 176408 in all.
    EXPECT_EQ(BigEndian32(bytes, 42), size - 46);
    EXPECT_EQ(BigEndian32(bytes, 46), 0u);
    EXPECT_EQ(BigEndian32(bytes, 50), 0u);

    const std::vector<int16_t> samples = liveaudiotest::AiffSamples(path);
    ASSERT_EQ(samples.size(), 88200u);
    for (size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(samples[i], static_cast<int16_t>(((i / 2) * 3 + i % 2) & 0x7FFF)) << i;

    const std::string info = liveaudiotest::SoxInfo(path);
    EXPECT_NE(info.find("Channels       : 2"), std::string::npos) << info;
    EXPECT_NE(info.find("Sample Rate    : 44100"), std::string::npos) << info;
    EXPECT_NE(info.find("Precision      : 16-bit"), std::string::npos) << info;
    EXPECT_NE(info.find("Duration       : 00:00:01.00 = 44100 samples"), std::string::npos) << info;
}

TEST(RecordingFile, AnEmptyRecordingIsAHeaderOfNoFrames) {
    testsupport::TempDir dir;
    const auto path = dir.Path() / "empty.aiff";
    RecordingFile file;
    ASSERT_TRUE(file.open(Q(path)));
    EXPECT_EQ(file.finish(), 54u);
    const std::string bytes = testsupport::ReadFile(path);
    EXPECT_EQ(BigEndian32(bytes, 22), 0u);
    // Without sound only the chunk's two four-byte fields remain.
    EXPECT_EQ(BigEndian32(bytes, 42), 8u);
    EXPECT_EQ(file.finish(), 0u);  // once only
}

TEST(RecordingFile, AFileThatCannotBeOpenedIsNotMade) {
    testsupport::TempDir dir;
    RecordingFile file;
    EXPECT_FALSE(file.open(Q(dir.Path() / "missing" / "Track.aiff")));
    EXPECT_FALSE(file.error().isEmpty());
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.slotToFill() != nullptr, true);  // the ring is there, but nothing writes it
    EXPECT_EQ(file.finish(), 0u);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "missing"));
}

TEST(RecordingFile, AFullDiskFailsTheRecordingInsteadOfLosingSoundUnnoticed) {
    // Writing to this Linux device fails as on a full disk, although opening it succeeds. Systems
    // without it skip the test.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    RecordingFile file;
    // The placeholder cannot be written to a full device.
    EXPECT_FALSE(file.open(QStringLiteral("/dev/full")));
    EXPECT_FALSE(file.error().isEmpty());
}

}  // namespace
}  // namespace recordingfiletest
