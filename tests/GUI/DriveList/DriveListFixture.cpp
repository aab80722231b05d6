/*
 * Runs the device layer over a registry of emulated recorders and hands tests the refs under which
 * the layer lists them. The constructor only installs the environment made of the fixture's loop,
 * registry and mounts; the layer itself starts with the first plugged drive or an explicit
 * StartLayer. Plugging and unplugging change the registry, then pump the event loop until the
 * connected count has moved by one. The ids_ map ties each ref to its registry id, which Unplug
 * and IdOf need. Teardown waits for the workers, ends the layer and only then takes the
 * environment away.
 */
#include "tests/GUI/DriveList/DriveListFixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <QFile>

#include "Base/ByteOrder.h"
#include "Engine/Device/DeviceList.h"
#include "GUI/DriveDatabase/DriveDatabaseFile.h"
#include "Platform/Kit/Core/Threads/MainThread.h"

namespace drivelisttest {
namespace {

using byteorder::StoreLE16;
using byteorder::StoreLE32;

// Builds a silent 16-bit stereo file at 44.1 kHz: a 44-byte header, then pcmBytes zeros. The size
// at offset 4 leaves out the first 8 bytes of the file, so 176400 bytes of sound store 176436
// there and 176400 at offset 40.
std::string Wav(uint32_t pcmBytes) {
    std::string bytes(44 + pcmBytes, '\0');
    auto* p = reinterpret_cast<uint8_t*>(bytes.data());
    std::memcpy(p, "RIFF", 4);
    StoreLE32(p + 4, 36 + pcmBytes);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    StoreLE32(p + 16, 16);
    StoreLE16(p + 20, 1);
    StoreLE16(p + 22, 2);
    StoreLE32(p + 24, 44100);
    StoreLE32(p + 28, 44100 * 4);
    StoreLE16(p + 32, 4);
    StoreLE16(p + 34, 16);
    std::memcpy(p + 36, "data", 4);
    StoreLE32(p + 40, pcmBytes);
    return bytes;
}

}  // namespace

DriveListFixture::DriveListFixture() {
    engine::device::DeviceEnvironment environment;
    environment.loop = &loop;
    // The capture copies the shared pointer, so the layer watches the very registry the tests plug
    // into, and the registry lives as long as the callback does.
    environment.makeSource = [registry = registry](platform::mainloop::MainLoop&) {
        return registry;
    };
    environment.mounts = mounts;
    engine::device::InstallDeviceEnvironment(std::move(environment));
}

DriveListFixture::~DriveListFixture() {
    // Refreshes still reading finish before the layer goes.
    testsupport::pumpUntil([] { return platform::kit::liveWorkers() == 0; });
    if (started_)
        DC_Term();
    engine::device::InstallDeviceEnvironment({});
    QFile::remove(gui::userDriveDatabasePath());
}

DC_Device DriveListFixture::Identity(uint32_t ref) {
    DC_Device* list = nullptr;
    const int count = DC_GetConnectedDeviceList(&list);
    DC_Device found{};
    for (int i = 0; i < count; ++i) {
        if (list[i].ref == ref)
            found = list[i];
    }
    // The list belongs to the caller, so the entry is copied out before it is freed.
    std::free(list);
    return found;
}

void DriveListFixture::InstallDatabase(const std::string& bytes) {
    ASSERT_TRUE(gui::installUserDriveDatabase(QByteArray::fromStdString(bytes)));
}

void DriveListFixture::StartLayer() {
    if (!started_)
        DC_Init(824.0);
    started_ = true;
}

int DriveListFixture::ConnectedCount() const {
    DC_Device* list = nullptr;
    const int count = DC_GetConnectedDeviceList(&list);
    std::free(list);
    return count;
}

uint32_t DriveListFixture::Plug(platform::emulator::RecorderModel model,
                                std::shared_ptr<platform::emulator::Medium> medium) {
    // The running number keeps product names apart: RECORDER 1, RECORDER 2 and so on.
    model.product = "RECORDER " + std::to_string(++plugged_);
    return PlugAsIs(std::move(model), std::move(medium));
}

uint32_t DriveListFixture::PlugAsIs(platform::emulator::RecorderModel model,
                                    std::shared_ptr<platform::emulator::Medium> medium) {
    // Read before the plug so that the wait sees the change; a layer not yet started counts as
    // zero drives.
    const int before = started_ ? ConnectedCount() : 0;
    const std::string id = registry->Plug(std::move(model)).id;
    if (medium)
        registry->Insert(id, std::move(medium));
    StartLayer();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return ConnectedCount() == before + 1; }));
    // References are never reused: the drive just plugged has the highest.
    DC_Device* list = nullptr;
    const int count = DC_GetConnectedDeviceList(&list);
    uint32_t ref = 0;
    for (int i = 0; i < count; ++i)
        ref = std::max(ref, list[i].ref);
    std::free(list);
    ids_[ref] = id;
    return ref;
}

void DriveListFixture::Unplug(uint32_t ref) {
    const int before = ConnectedCount();
    // at() throws for a ref this fixture never plugged. The entry stays in ids_, so IdOf still
    // answers after the unplug.
    registry->Unplug(ids_.at(ref));
    EXPECT_TRUE(testsupport::pumpUntil([&] { return ConnectedCount() == before - 1; }));
}

std::string DriveListFixture::IdOf(uint32_t ref) const {
    return ids_.at(ref);
}

std::shared_ptr<platform::emulator::Medium> DriveListFixture::AudioCd(int tracks) {
    std::vector<std::string> paths;
    // 176400 bytes at 44100 * 4 bytes a second make one second per track.
    for (int i = 0; i < tracks; ++i)
        paths.push_back(dir.WriteFile("track" + std::to_string(i) + ".wav", Wav(176400)).string());
    std::string error;
    auto medium = platform::emulator::MakeAudioMedium(paths, &error);
    EXPECT_TRUE(medium) << error;
    return medium;
}

std::shared_ptr<platform::emulator::Medium> DriveListFixture::PressedDvd() {
    const auto path = dir.WriteFile("pressed.iso", std::string(2048 * 32, '\0'));
    std::string error;
    auto medium = platform::emulator::MakePressedMedium(
        path.string(), platform::emulator::PressedKind::DvdRom, &error);
    EXPECT_TRUE(medium) << error;
    return medium;
}

}  // namespace drivelisttest
