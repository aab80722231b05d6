#pragma once
// Emulated recorders and media for the disc queries.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "Engine/Queries/DiscQueries.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "tests/Engine/DriveDigests/RecordedMedia.h"
#include "tests/support/TempDir.h"

namespace queriestest {

inline constexpr uint8_t kBlank = 0xA1;  // BLANK's operation code

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
using DiscInfoPtr = std::unique_ptr<GDT_DiscInfo, FreeDeleter>;

class QueriesFixture : public testsupport::RecorderFixture {
  protected:
    // The record of the drive's disc; null (and the code in *code) on failure.
    DiscInfoPtr Describe(deviceRef ref, int16_t* code = nullptr) {
        GDT_DiscInfo* info = nullptr;
        const int16_t rc = GDT_GetDiscInfo(ref, &info, nullptr);
        if (code != nullptr)
            *code = rc;
        return DiscInfoPtr(info);
    }
    // A pressed disc holding `bytes` as its 2048-byte blocks.
    std::shared_ptr<platform::emulator::Medium> Pressed(const std::string& bytes, bool dvd) {
        const auto path = dir.WriteFile("pressed" + std::to_string(++images_) + ".iso", bytes);
        std::string error;
        auto m = platform::emulator::MakePressedMedium(
            path,
            dvd ? platform::emulator::PressedKind::DvdRom : platform::emulator::PressedKind::CdRom,
            &error);
        EXPECT_TRUE(m) << error;
        return m;
    }
    // A formatted DVD+RW, or another overwritable `kind` (a DVD-RW formatted for restricted
    // overwrite), whose first blocks hold `bytes`.
    std::shared_ptr<platform::emulator::Medium> RewritableDvd(
        const std::string& bytes,
        platform::emulator::BlankKind kind = platform::emulator::BlankKind::DvdPlusRw) {
        using namespace platform::emulator;
        auto m = MakeBlankMedium(kind, true);
        if (!bytes.empty())
            m->extents = Pressed(bytes, true)->extents;
        return m;
    }
    deviceRef ReaderDrive(std::shared_ptr<platform::emulator::Medium> medium) {
        auto model = platform::emulator::DvdReaderModel();
        model.product = "READER";
        return AddDrive(std::move(model), std::move(medium));
    }
    testsupport::TempDir dir;

  private:
    int images_ = 0;
};

// An HFS+ volume header of `blocks` allocation blocks of `blockSize` bytes, at byte 1024.
std::string HfsPlusHead(uint32_t blocks, uint32_t blockSize);

}  // namespace queriestest
