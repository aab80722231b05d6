#include "Engine/DPMs/ISO9660/PathTable.h"

#include <gtest/gtest.h>

#include <vector>

#include "Base/ByteOrder.h"
#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"

namespace iso9660 {
namespace {

const uint8_t kRootId[] = {0};
const uint8_t kDocs[] = {'D', 'O', 'C', 'S'};
const uint8_t kAbc[] = {'A', 'B', 'C'};

TEST(PathTable, RootOnlyIsTenBytes) {
    const PathTableEntry root{kRootId, 20, 1};
    EXPECT_EQ(PathTableBytes({&root, 1}), 10u);
}

TEST(PathTable, TypeLLittleEndianTypeMBigEndianWithSessionStart) {
    const std::vector<PathTableEntry> entries = {{kRootId, 20, 1}, {kAbc, 21, 1}, {kDocs, 22, 2}};
    const uint32_t bytes = PathTableBytes(entries);
    ASSERT_EQ(bytes, 10u + 12 + 12);
    std::vector<uint8_t> l(bytes, 0xEE), m(bytes, 0xEE);
    WritePathTable(entries, 1000, false, l.data());
    WritePathTable(entries, 1000, true, m.data());

    EXPECT_EQ(l[0], 1);
    EXPECT_EQ(byteorder::LoadLE32(&l[2]), 1020u);
    EXPECT_EQ(byteorder::LoadBE32(&m[2]), 1020u);
    EXPECT_EQ(l[8], 0);
    EXPECT_EQ(l[9], 0);  // pad after the odd root identifier
    // "ABC": odd, padded; parent 1
    EXPECT_EQ(l[10], 3);
    EXPECT_EQ(byteorder::LoadLE32(&l[12]), 1021u);
    EXPECT_EQ(byteorder::LoadLE16(&l[16]), 1);
    EXPECT_EQ(byteorder::LoadBE16(&m[16]), 1);
    EXPECT_EQ(l[21], 0);
    // "DOCS": even, no pad; parent 2
    EXPECT_EQ(byteorder::LoadLE16(&l[28]), 2);
    EXPECT_EQ(byteorder::LoadBE16(&m[28]), 2);
    EXPECT_EQ(byteorder::LoadBE32(&m[24]), 1022u);
}

TEST(PathTable, MoreDirectoriesThanParentNumbersAreRefused) {
    engine::ScopedDiagSink quiet(nullptr);
    EXPECT_EQ(CheckDirectoryCount(65535), 0);
    EXPECT_EQ(CheckDirectoryCount(65536), engine_error::kIsoTooManyFolders);
}

}  // namespace
}  // namespace iso9660
