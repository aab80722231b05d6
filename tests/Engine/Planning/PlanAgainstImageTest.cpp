// A data plan against what imagetool writes for the same folder: the planned track is as long
// as the image, and its producer streams the image's bytes, with or without CD-ROM XA asked.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Base/Diagnostics.h"
#include "Engine/DPMs/HFS/DPM_FS_HFS.h"
#include "Engine/DPMs/HFSPlus/DPM_FS_HFSPlus.h"
#include "Engine/DPMs/Hybrid/DPM_FS_Hybrid.h"
#include "PlanningFixture.h"
#include "tests/Engine/DPMs/AppleVolume/RoundTripFixture.h"
#include "tests/Engine/DPMs/Hybrid/HybridImage.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/tools/imagetool/TreeFromFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace platform::emulator;
using plantest::Burn;
using testsupport::ReadFile;

constexpr uint32_t kSector = 2048;

// The producer's blocks from its start, each cut to the 2048 bytes of its sector: a 2336-byte
// block holds them after 8 zero bytes and before 280 more. `padding` collects those zeros'
// complaints.
std::string StreamSectors(DPM_Base& producer, uint32_t blocks, std::string* padding) {
    const uint32_t size = producer.BlockSize();
    const size_t lead = size == 2336 ? 8 : 0;
    std::vector<uint8_t> buffer(size_t(size) * 64);
    std::string out;
    for (uint32_t done = 0; done < blocks;) {
        uint32_t got = 0;
        const uint32_t ask = std::min<uint32_t>(64, blocks - done);
        if (producer.NextBlocks(buffer.data(), uint32_t(buffer.size()), ask, &got) != 0 || got == 0)
            break;
        for (uint32_t i = 0; i < got; ++i) {
            const auto* block = reinterpret_cast<const char*>(buffer.data()) + size_t(i) * size;
            const std::string whole(block, size);
            out.append(whole, lead, kSector);
            if (whole.find_first_not_of('\0') < lead ||
                whole.find_first_not_of('\0', lead + kSector) != std::string::npos)
                *padding += "block " + std::to_string(done + i) + " ";
        }
        done += got;
    }
    return out;
}

class PlanAgainstImage : public plantest::PlanningFixture {
  protected:
    static void SetUpTestSuite() {
        dir_ = new testsupport::TempDir;
        macvolumetest::WriteFixture(*dir_);
    }
    static void TearDownTestSuite() { delete dir_; }

    // The fixture folder, laid out as imagetool lays it out.
    void UseFixtureTree() {
        FS_TreePtr read = TreeFromFolder(dir_->Path() / "src", "Disc");
        ASSERT_NE(read, nullptr);
        tree.reset(read.release());
    }
    // imagetool's image of the folder in `format`, and the block count it printed.
    static std::string Image(DataDiscFormat format, uint32_t* blocks) {
        const fs::path out = dir_->Path() / ("image " + std::to_string(format));
        const auto r = isotest::RunTool({isotest::ImagetoolPath().string(), "image", "--format",
                                         std::to_string(format), "--title", "Disc",
                                         (dir_->Path() / "src").string(), out.string()});
        EXPECT_EQ(r.exitCode, 0) << format << ": " << r.errors;
        *blocks = uint32_t(std::stoul("0" + r.output));
        return ReadFile(out);
    }

    static testsupport::TempDir* dir_;
    engine::ScopedDiagSink quiet{nullptr};
};

testsupport::TempDir* PlanAgainstImage::dir_ = nullptr;

bool MadeTheRightProducer(DataDiscFormat format, DPM_Base* producer) {
    switch (format) {
        case 1:
            return dynamic_cast<DPM_FS_HFS*>(producer) != nullptr;
        case 2:
            return dynamic_cast<DPM_FS_HFSPlus*>(producer) != nullptr;
        default:
            return dynamic_cast<DPM_FS_Hybrid*>(producer) != nullptr;
    }
}

TEST_F(PlanAgainstImage, TrackIsTheImageImagetoolWrites) {
    ASSERT_NO_FATAL_FAILURE(UseFixtureTree());
    const struct {
        const char* what;
        bool xa, toImage, sao;
        uint16_t blockSize;
    } plans[] = {
        {"image file", false, true, false, 2048},
        {"CD-R track at once with XA", true, false, false, 2048},
        {"CD-R session at once with XA", true, false, true, 2336},
    };
    for (DataDiscFormat format : {1, 2, 257, 258, 513, 514}) {
        uint32_t blocks = 0;
        std::string image = Image(format, &blocks);
        ASSERT_EQ(image.size(), size_t(blocks) * kSector) << format;
        std::string problem;
        const auto dates = hybridtest::RunDateFields(image, 0, &problem);
        ASSERT_TRUE(problem.empty()) << format << ": " << problem;
        hybridtest::ZeroBytes(&image, dates);
        for (const auto& p : plans) {
            // HFS and HFS+ alone stay Mode 1 whatever is asked.
            const bool hybrid = format > 2;
            const uint16_t blockSize = hybrid ? p.blockSize : 2048;
            const std::string what = std::to_string(format) + ", " + p.what;
            Burn burn(p.toImage ? kRouteToImageFile : kRouteToRecorders, kLayoutData);
            if (p.toImage) {
                SetImage(burn);
                SetData(burn, kImageFileDeviceRef, format);
            } else {
                SetData(burn, CdDrive(MakeBlankMedium(BlankKind::CdR)), format);
            }
            BP_SetISO9660_XA(burn.ref, p.xa);
            BP_SetSAO(burn.ref, p.sao);
            ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), 0) << what;
            const myTrack& track = burn.Track();
            EXPECT_EQ(track.length, blocks) << what;
            EXPECT_EQ(track.discFormat, format) << what;
            EXPECT_EQ(track.mode, hybrid && p.xa ? 10 : 8) << what;
            EXPECT_EQ(burn.Session().format, hybrid && p.xa ? 0x20 : 0) << what;
            ASSERT_EQ(track.blockSize, blockSize) << what;
            ASSERT_TRUE(MadeTheRightProducer(format, track.producer.get())) << what;

            // The same bytes, dates aside: Apple extensions and versions on the ISO side, and
            // no CD-XA fields in its records even when XA was asked.
            std::string padding;
            std::string streamed = StreamSectors(*track.producer, track.length, &padding);
            EXPECT_TRUE(padding.empty()) << what << ": not zero around " << padding;
            ASSERT_EQ(streamed.size(), image.size()) << what;
            hybridtest::ZeroBytes(&streamed, dates);
            for (size_t at = 0; at < image.size(); at += kSector)
                ASSERT_TRUE(streamed.compare(at, kSector, image, at, kSector) == 0)
                    << what << ": block " << at / kSector << " differs";
        }
    }
}

// The names set on the handle, as independent readers see them in the data track's volume
// descriptors: plain ISO 9660, Joliet, an HFS+ hybrid and the DVD-Video bridge (whose system
// identifier stays blank).
TEST_F(PlanAgainstImage, VolumeNamesReachTheDescriptorsReadersSee) {
    ASSERT_NO_FATAL_FAILURE(UseFixtureTree());
    const struct {
        DataDiscFormat format;
        std::string system;
        bool joliet;  // read by blkid (which takes the bridge for UDF)
    } images[] = {
        {256, "LINUX WORKSTATION", false},
        {512, "LINUX WORKSTATION", true},
        {514, "LINUX WORKSTATION", true},
        {64, "", false},
    };
    for (const auto& c : images) {
        const std::string what = std::to_string(c.format);
        Burn burn(kRouteToImageFile, kLayoutData);
        SetImage(burn);
        SetData(burn, kImageFileDeviceRef, c.format);
        ASSERT_EQ(BP_SetISO9660_VolumeNames(burn.ref, "Holiday Set", "Linux workstation",
                                            "Quill Press", "Caf\xC3\xA9 \x01prep"),
                  0);
        ASSERT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), 0) << what;
        const myTrack& track = burn.Track();
        std::string padding;
        const std::string streamed = StreamSectors(*track.producer, track.length, &padding);
        ASSERT_EQ(streamed.size(), size_t(track.length) * kSector) << what;
        const fs::path image = dir_->WriteFile("names " + what + ".iso", streamed);

        const struct {
            std::vector<std::string> argv;
            std::vector<std::string> lines;
        } readers[] = {
            {{"isoinfo", "-d", "-i", image.string()},
             {"System id: " + c.system + "\n", "Volume set id: HOLIDAY_SET\n",
              "Publisher id: QUILL PRESS\n", "Data preparer id: CAF__ _PREP\n"}},
            {{"xorriso", "-indev", image.string(), "-pvd_info"},
             {"System Id    : " + c.system + "\n", "Volume Set Id: HOLIDAY_SET\n",
              "Publisher Id : QUILL PRESS\n", "Preparer Id  : CAF__ _PREP\n"}},
        };
        for (const auto& reader : readers) {
            const auto read = isotest::RunTool(reader.argv);
            ASSERT_EQ(read.exitCode, 0) << what << ": " << read.errors;
            for (const std::string& line : reader.lines)
                EXPECT_NE(read.output.find(line), std::string::npos)
                    << what << ": " << line << "\n" << read.output;
        }
        if (!c.joliet)
            continue;
        // blkid reads the Joliet descriptor: the names keep their own letters there.
        const struct {
            const char* tag;
            const char* value;
        } joliet[] = {
            {"SYSTEM_ID", "Linux workstatio"},  // 16 units; blkid adds what only the PVD has
            {"VOLUME_SET_ID", "Holiday Set\n"},
            {"PUBLISHER_ID", "Quill Press\n"},
            {"DATA_PREPARER_ID", "Caf\xC3\xA9 _prep\n"},
        };
        for (const auto& j : joliet) {
            const auto id =
                isotest::RunTool({"blkid", "-p", "-o", "value", "-s", j.tag, image.string()});
            EXPECT_EQ(id.output.rfind(j.value, 0), 0u) << what << ": " << j.tag << " " << id.output;
        }
    }
}

}  // namespace
