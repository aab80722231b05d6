// The record a video node carries: the node's release frees the I-frame index with it.

#include <gtest/gtest.h>

#include <cstdlib>

#include "Engine/FileTree/FS_Node.h"
#include "Engine/MPEG/IFrameIndex.h"
#include "Engine/MPEG/VideoTrackInfo.h"
#include "tests/Engine/MPEG/ScannerHelpers.h"
#include "tests/Engine/MPEG/SyntheticStream.h"
#include "tests/support/TempDir.h"

namespace {

TEST(VideoTrackInfo, TheNodeFreesTheRecordAndItsIndex) {
    mpegtest::StreamBuilder s;
    s.OpeningPack(0.1).VideoPack(0.2, mpegtest::kSectorPack, 0.5);
    testsupport::TempDir dir;
    auto scanner = mpegtest::OpenScanner(dir.WriteFile("movie.mpg", s.Bytes()));
    auto* record = static_cast<VideoTrackInfo*>(std::malloc(sizeof(VideoTrackInfo)));
    ASSERT_NE(record, nullptr);
    record->icon = nullptr;
    ASSERT_EQ(MU_FullParse(scanner.get(), &record->mpegInfo, nullptr, nullptr), 1);
    ASSERT_EQ(MU_IFrameIndexCount(record->mpegInfo.iFrameIndex), 1u);
    // The leak checker of the test build reports the index if the node loses it.
    FS_Node node("movie.mpg", nullptr, false);
    node.SetUserData(record, VideoTrackInfo_Release);
    VideoTrackInfo_Release(nullptr);
}

}  // namespace
