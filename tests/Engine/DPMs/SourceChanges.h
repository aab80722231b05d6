#pragma once
// Source files changed under a producer while it reads them, and what it then tells.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "Base/EngineErrors.h"
#include "Engine/DPMs/DPM_Base.h"

namespace dpmtest {

// Appends `change` bytes to `file`, or cuts -`change` bytes off its end.
inline void ChangeFile(const std::filesystem::path& file, int64_t change) {
    if (change >= 0) {
        std::ofstream(file, std::ios::binary | std::ios::app) << std::string(size_t(change), 'g');
        return;
    }
    std::filesystem::resize_file(file, std::filesystem::file_size(file) - uint64_t(-change));
}

// What `producer` told of its source `file`, planned at `planned` bytes and changed by
// `change`: nothing when `problem` is null, else that problem alone, the file named.
inline void ExpectTold(const DPM_Base& producer, const std::filesystem::path& file,
                       uint64_t planned, int64_t change, const char* problem) {
    if (problem == nullptr) {
        EXPECT_TRUE(producer.SourceProblems().empty());
        EXPECT_EQ(producer.SourceResult(), engine_error::kNone);
        return;
    }
    EXPECT_EQ(producer.SourceResult(), engine_error::kSourceFileNotFound);
    ASSERT_EQ(producer.SourceProblems().size(), 1u);
    const FS_SourceProblem& told = producer.SourceProblems()[0];
    EXPECT_STREQ(FS_SourceProblemText(told.kind), problem);
    EXPECT_EQ(told.path, file.string());
    EXPECT_EQ(told.plannedBytes, planned);
    EXPECT_EQ(told.actualBytes, uint64_t(int64_t(planned) + change));
}

}  // namespace dpmtest
