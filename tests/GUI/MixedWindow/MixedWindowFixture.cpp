/*
 * Fills the fixture's current window with a small data tree and with audio tracks, writing files
 * of computed bytes to the temporary folder first, so the contents are the same on each run.
 */
#include "tests/GUI/MixedWindow/MixedWindowFixture.h"


#include "Engine/Audio/AudioFileHeaders.h"
#include "GUI/AudioLayout/AudioLayoutCtlr.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "tests/GUI/ProjectWindow/support/DataBurn.h"

namespace mixedwindowtest {

namespace {
constexpr uint32_t kSecondBytes = 176400;
}

std::string Wave(const std::string& samples) {
    WaveHeader header{};
    // The size passed is that of the whole file, header included, not of the samples alone.
    FillWaveHeader(&header, static_cast<uint32_t>(WaveHeader::kBytes + samples.size()));
    return std::string(reinterpret_cast<const char*>(header.bytes), WaveHeader::kBytes) + samples;
}

void MixedWindowFixture::LoadData() {
    dir.WriteFile("data/readme.txt", "the data part\n");
    std::string big(300000, '\0');
    // The first term alone repeats every 256 bytes; i / 999 shifts the pattern as it goes on, so
    // misplaced blocks can be noticed.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 11 + i / 999) & 0xFF);
    dir.WriteFile("data/Folder/numbers.bin", big);
    window->DLloadNewDataTree(projectwindowtest::TreeOfFolder(dir.Path() / "data", "MIXED"));
}

void MixedWindowFixture::AddTracks(int count, int seconds) {
    gui::AudioLayoutCtlr* list = window->audioList();
    for (int n = 1; n <= count; ++n) {
        std::string samples(size_t{kSecondBytes} * static_cast<size_t>(seconds), '\0');
        // The track number makes the tracks differ: track 1 starts with 29, track 2 with 58.
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<char>(i * 5 + i / 701 + static_cast<size_t>(n) * 29);
        pcm.push_back(samples);
        const auto path = dir.WriteFile("track" + std::to_string(n) + ".wav", Wave(samples));
        FS_Node* node = initNode(path.c_str(), path.filename().c_str(), nullptr, false);
        list->insertTrack(node, -1);
        list->setupNodeInfo(node);
        list->post(gui::PYQ_TracksAddedNotification);
    }
    list->reloadTable();
}

}  // namespace mixedwindowtest
