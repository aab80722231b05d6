/*
 * Builds the surroundings for the copy tests: a scratch volume for temporary files, an emulated
 * audio CD whose samples can be computed, and the bytes a correct copy must hold. PlugAudioCd
 * writes the tracks as WAV files, keeps their PCM in pcm and makes the disc from them;
 * PendingTrack then names a track on that disc and reserves the file it goes to. ExpectedAiff
 * reads pcm back, so it needs an earlier PlugAudioCd. The temporary folder manager is a global
 * that the fixture sets up and takes down.
 */
#include "tests/GUI/AudioWorkers/AudioWorkersFixture.h"

#include <QFile>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Engine/Audio/AudioFileHeaders.h"
#include "Engine/Queries/DiscQueries.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "tests/GUI/Services/FakeVolumes.h"

namespace audioworkerstest {

namespace {

// 44100 frames of two 16-bit samples: 44100 * 2 * 2 = 176400 bytes, which makes a track 529200
// bytes.
constexpr uint32_t kSecondBytes = 176400;
// Three seconds: longer than the run-out at a track's end, where reads may fail unnoticed.
constexpr uint32_t kTrackBytes = 3 * kSecondBytes;

std::string Wave(const std::string& samples) {
    WaveHeader header{};
    FillWaveHeader(&header, static_cast<uint32_t>(WaveHeader::kBytes + samples.size()));
    return std::string(reinterpret_cast<const char*>(header.bytes), WaveHeader::kBytes) + samples;
}

}  // namespace

// Gives an empty string for a file that cannot be opened, just as for an empty one.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

AudioWorkersFixture::AudioWorkersFixture() {
    auto volumes = std::make_shared<testsupport::FakeVolumes>();
    std::filesystem::create_directories(dir.Path() / "volume");
    volumes->Add(7, QStringLiteral("Scratch"), testsupport::Q(dir.Path() / "volume"),
                 uint64_t{1} << 40);
    gui::tmpFolderMgr =
        std::make_unique<TempFolderMgr>(QString::fromLatin1(TempFolderMgr::kApplicationFolderName),
                                        volumes, platform::kit::UserDefaults::standard());
}

AudioWorkersFixture::~AudioWorkersFixture() {
    // A worker may still be using the temporary files, so the manager goes after the last one has
    // ended.
    Until([] { return platform::kit::liveWorkers() == 0; }, "workers ended");
    gui::tmpFolderMgr.reset();
}

// A timeout is recorded as a failure but does not stop the test, so the checks after it still run.
void AudioWorkersFixture::Until(const std::function<bool()>& done, const char* what) {
    EXPECT_TRUE(testsupport::pumpUntil(done)) << what;
}

// Meant for one call per test: pcm is appended to, so after a second call pcm[n - 1] would still
// be the first disc's track.
deviceRef AudioWorkersFixture::PlugAudioCd(int tracks) {
    std::vector<std::string> paths;
    for (int n = 1; n <= tracks; ++n) {
        std::string samples(kTrackBytes, '\0');
        // n * 13 sets the tracks apart, and i / 509 keeps the 256-byte cycle of i * 7 from
        // repeating unchanged: in track 1 byte 0 is 13, byte 512 is 14.
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<char>(i * 7 + i / 509 + n * 13);
        pcm.push_back(samples);
        paths.push_back(dir.WriteFile("cd" + std::to_string(n) + ".wav", Wave(samples)).string());
    }
    std::string error;
    medium = platform::emulator::MakeAudioMedium(paths, &error);
    EXPECT_TRUE(medium) << error;
    const deviceRef drive = Plug(platform::emulator::CdRecorderModel(), medium);
    Launch();
    return drive;
}

// Does not check that the disc has such a track, so a test can also name a missing one.
std::string AudioWorkersFixture::CddaPath(deviceRef drive, int track) const {
    char node[64] = {};
    EXPECT_EQ(GDT_GetBSDPath(drive, node, sizeof node, false), 0);
    const auto folder = dir.Path() / "gvfs" / (std::string("cdda:host=") + node);
    return (folder / ("Track " + std::to_string(track) + ".wav")).string();
}

gui::CDTrackCopyJob AudioWorkersFixture::PendingTrack(deviceRef drive, int track) {
    const std::string cdPath = CddaPath(drive, track);
    const std::string name = std::filesystem::path(cdPath).filename().string();
    const QString destination = gui::tmpFolderMgr->getTempFilePathBySizeDesiredName(
        kTrackBytes, QString::fromStdString(name));
    EXPECT_FALSE(destination.isEmpty());
    FS_Node* node = list.AddPending(QFile::encodeName(destination).toStdString(), name, cdPath);
    // The node travels as an integer, so it must stay in the list until the job is done with it.
    return {{QStringLiteral("OriginalTrackTitle"), QString::fromStdString(name)},
            {QStringLiteral("SourceTrackPath"), QString::fromStdString(cdPath)},
            {QStringLiteral("DestinationTrackPath"), destination},
            {QStringLiteral("TargetNodeRef"),
             QVariant::fromValue(static_cast<qulonglong>(reinterpret_cast<uintptr_t>(node)))}};
}

std::string AudioWorkersFixture::ExpectedAiff(int track) const {
    std::string samples = pcm[static_cast<size_t>(track - 1)];
    // AIFF holds big-endian samples, so the two bytes of each 16-bit sample change places.
    for (size_t i = 0; i + 1 < samples.size(); i += 2)
        std::swap(samples[i], samples[i + 1]);
    AiffHeader header{};
    FillAiffHeader(&header, static_cast<uint32_t>(AiffHeader::kBytes + samples.size()));
    return std::string(reinterpret_cast<const char*>(header.bytes), AiffHeader::kBytes) + samples;
}

// Lists the whole parent folder, `path` itself included if it exists, in no set order.
std::vector<std::string> AudioWorkersFixture::FilesBeside(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
        names.push_back(entry.path().filename().string());
    return names;
}

}  // namespace audioworkerstest
