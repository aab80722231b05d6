// How a burn to an image file ends: only a finished image takes its name. A disk that fills
// under it (in the header, the first, a middle and the last block), a cancel and a source that
// fails leave whatever stood at the name, no temporary file, and a writer that tells the
// system's error and the image in its record and the log.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Engine/DiscImage/CDImageFile.h"
#include "tests/Engine/BurnThreads/BurnRunFixture.h"
#include "tests/Engine/BurnThreads/NumberedProducer.h"
#include "tests/support/ScopedDiskRoom.h"

namespace {

using namespace engine_error;
using plantest::Burn;
using plantest::ReadAll;
namespace fs = std::filesystem;

constexpr uint64_t kHeaderBytes = 93'774;
constexpr const char* kEarlier = "the image made before";

class ImageFileEndTest : public plantest::BurnRunFixture {
  protected:
    fs::path Folder() {
        const fs::path folder = dir.Path() / "images";
        fs::create_directories(folder);
        return folder;
    }
    // A data burn to the image `path` of `kind` (1 own, 2 plain ISO), its log kept.
    void SetImage(const Burn& burn, const fs::path& path, uint32_t kind) {
        SetData(burn, kImageFileDeviceRef);
        BP_SetDstImageFilePath(burn.ref, path.c_str(), kind);
        BP_SetDstDevice(burn.ref, kImageFileDeviceRef);
        burn.shared->logFile = std::tmpfile();
    }
    // The size a finished image of `kind` has.
    uint64_t FinishedSize(uint32_t kind) {
        const fs::path path = Folder() / "whole.img";
        {
            Burn burn(kRouteToImageFile, kLayoutData);
            SetImage(burn, path, kind);
            BurnToEnd(burn);
            EXPECT_EQ(burn.shared->writers[0].errorCode, 0);
            LogOf(burn);
        }
        const uint64_t size = fs::file_size(path);
        fs::remove(path);
        return size;
    }
    // Whatever stood at the name still does, and nothing else is left in the folder.
    void ExpectOnlyEarlierImage(const fs::path& path) {
        const auto bytes = ReadAll(path);
        EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == kEarlier)
            << "a file of " << bytes.size() << " bytes took the name";
        size_t files = 0;
        for (const auto& entry : fs::directory_iterator(path.parent_path())) {
            ++files;
            EXPECT_EQ(entry.path(), path) << "left behind";
        }
        EXPECT_EQ(files, 1u);
    }
};

struct FillCase {
    const char* where;
    uint32_t kind;
    // The room the disk has: the finished size less this many bytes, or only this many when
    // `fromStart`.
    uint64_t bytes;
    bool fromStart;
    int code;  // the writer's: no image could be begun, or it could not be completed
};

const FillCase kFillCases[] = {
    {"in the header", 1, 1000, true, kWriteThreadCannotStart},
    {"at the first block", 1, kHeaderBytes + 1, true, kImageIoFailed},
    {"midway", 1, 0, false, kImageIoFailed},  // half the finished size
    {"at the last block", 1, 1, false, kImageIoFailed},
    {"plain ISO in the header", 2, 1, true, kWriteThreadCannotStart},
    {"plain ISO after its first blocks", 2, kHeaderBytes + 1, true, kImageIoFailed},
    {"plain ISO at the last block", 2, 1, false, kImageIoFailed},
};

TEST_F(ImageFileEndTest, ADiskThatFillsLeavesNoImageAndTellsWhereItFilled) {
    for (const FillCase& c : kFillCases) {
        SCOPED_TRACE(c.where);
        const uint64_t whole = FinishedSize(c.kind);
        const uint64_t room = c.fromStart ? c.bytes : (c.bytes == 0 ? whole / 2 : whole - c.bytes);
        const fs::path path = Folder() / "disc.img";
        std::ofstream(path) << kEarlier;
        Burn burn(kRouteToImageFile, kLayoutData);
        SetImage(burn, path, c.kind);
        {
            const testsupport::ScopedDiskRoom full(Folder(), room);
            BurnToEnd(burn);
        }
        const BP_WriterRTInfo& w = burn.shared->writers[0];
        EXPECT_EQ(w.phase, kPhaseEndedWithError);
        EXPECT_EQ(w.errorCode, c.code);
        EXPECT_EQ(w.imageFailure.error, ENOSPC);
        EXPECT_EQ(w.imageFailure.path, path.string());
        EXPECT_LT(w.sectorsWritten, burn.shared->totalBlocks);
        const std::string log = LogOf(burn);
        const std::string line = "\n?? Image file: writing " + path.string() +
                                 " failed: No space left on device (the disk holding " +
                                 Folder().string() + " is full)\n";
        EXPECT_NE(log.find(line), std::string::npos) << log;
        EXPECT_NE(log.find("Write thread finished with ERROR!!!"), std::string::npos) << log;
        ExpectOnlyEarlierImage(path);
        fs::remove(path);
    }
}

TEST_F(ImageFileEndTest, ACancelledBurnLeavesNoImage) {
    const fs::path path = Folder() / "disc.qrz";
    std::ofstream(path) << kEarlier;
    Burn burn(kRouteToImageFile, kLayoutData);
    SetImage(burn, path, 1);
    auto producer = std::make_unique<plantest::NumberedProducer>(3000);
    plantest::NumberedProducer* source = producer.get();
    source->StopAt(4 * 256);  // the reader asks for 256 blocks at a time
    ReplaceTrack(burn, std::move(producer), 3000);
    burn.Pack().sessions[0].tracks[0].blockSize = 2048;
    StartBurn(burn);
    ASSERT_TRUE(source->WaitUntilStopped(kLimit));
    Cancel(burn);
    source->Go();
    threads.JoinAll();
    LogOf(burn);
    EXPECT_EQ(burn.shared->writers[0].errorCode, 0);
    EXPECT_EQ(burn.shared->writers[0].imageFailure.error, 0);
    ExpectOnlyEarlierImage(path);
}

TEST_F(ImageFileEndTest, AFinishedImageTakesItsName) {
    const fs::path path = Folder() / "disc.qrz";
    std::ofstream(path) << kEarlier;
    Burn burn(kRouteToImageFile, kLayoutData);
    SetImage(burn, path, 1);
    {
        const testsupport::ScopedDiskRoom room(Folder(), FinishedSize(1));
        BurnToEnd(burn);
    }
    LogOf(burn);
    EXPECT_EQ(burn.shared->writers[0].errorCode, 0);
    EXPECT_EQ(burn.shared->writers[0].imageFailure.error, 0);
    EXPECT_GT(fs::file_size(path), std::string(kEarlier).size());
    CDImageFile image(false);
    EXPECT_EQ(image.Open(path.c_str(), false), kNone);
}

}  // namespace
