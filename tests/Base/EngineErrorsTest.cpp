#include "Base/EngineErrors.h"

#include <gtest/gtest.h>

TEST(EngineErrors, WideResultComparesAfterSignExtension) {
    int32_t wide = static_cast<uint16_t>(engine_error::kCommandFailedWithSense);  // 64359
    EXPECT_EQ(wide, 64359);
    EXPECT_EQ(EngineCode(wide), -1177);
    EXPECT_EQ(EngineCode(int32_t{-1177}), -1177);
    EXPECT_EQ(static_cast<uint16_t>(EngineCode(wide)), 64359);
}

TEST(EngineErrors, FamiliesHoldTheirCodes) {
    struct Case {
        int16_t code;
        int16_t expected;
    };
    const Case cases[] = {
        {engine_error::kBadArgument, -1001},         {engine_error::kNoSenseData, -1003},
        {engine_error::kAtipUnusable, -1104},        {engine_error::kTrackCannotReserve, -1134},
        {engine_error::kNoSuchDrive, -1171},         {engine_error::kPlatformCommandFailed, -1179},
        {engine_error::kRecorderWriteFailed, -1191}, {engine_error::kFileDataRanOut, -1218},
        {engine_error::kTitleExists, -1271},         {engine_error::kMoveIntoItself, -1277},
        {engine_error::kSourceFileNotFound, -1322},  {engine_error::kCacheEmpty, -1351},
        {engine_error::kDirectoryUnreadable, -1363}, {engine_error::kImageIoFailed, -1377},
        {engine_error::kCueSheetInvalid, -1390},     {engine_error::kCueDataFileMissing, -1391},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.code, c.expected);
}
