#pragma once
// Disk-image fixtures: plain disks, UDIF images made from them by tests/tools/udif-writer.py,
// one temporary-folder volume, and the diagnostics the handler writes.

#include <gtest/gtest.h>

#include <QStringList>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Base/Diagnostics.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Tasks/Task.h"
#include "tests/GUI/Services/FakeVolumes.h"
#include "tests/support/TempDir.h"

namespace diskimagetest {

namespace fs = std::filesystem;

inline constexpr size_t kSector = 512;

// Runs a program (no hook may be installed); its exit status and standard output.
platform::kit::Task::Result RunProgram(const QStringList& argv);

// Overwrites bytes of a file: at `offset`, or from its end when `fromEnd`.
void Patch(const fs::path& file, int64_t offset, const std::string& bytes, bool fromEnd = false);
// Eight big-endian bytes, as trailer fields hold them.
std::string BigEndian64(uint64_t value);
// Makes the file (sparse) of this size.
void SetSize(const fs::path& file, uint64_t bytes);

class DiskImageTest : public ::testing::Test {
  protected:
    DiskImageTest();
    ~DiskImageTest() override;

    // A disk of `sectors` sectors of varied bytes whose chunks (of 4 sectors) 1, 5, 9, ... are
    // zeros, so that the writer's "zero" kind can stand there.
    fs::path Disk(const std::string& name, size_t sectors) const;
    // A UDIF image of `disk` made by the test-side writer with these options.
    fs::path Udif(const std::string& name, const fs::path& disk,
                  const QStringList& options = {}) const;
    // Every file left below the temporary folders (their lock files aside).
    std::vector<fs::path> TempFiles() const;
    // What the handler logged so far.
    std::string Log() const;

    testsupport::TempDir dir;
    std::shared_ptr<testsupport::FakeVolumes> volumes =
        std::make_shared<testsupport::FakeVolumes>();
    platform::kit::UserDefaults defaults;

  private:
    std::FILE* log_;
    engine::ScopedDiagSink sink_;
};

// Records every program the handler starts and answers in its place.
class TaskRecorder {
  public:
    // `answer` stands in for the program; by default it fails to start.
    explicit TaskRecorder(platform::kit::Task::Hook answer = {});
    const std::vector<QStringList>& runs() const { return runs_; }

  private:
    std::vector<QStringList> runs_;
    platform::kit::Task::Hook answer_;
    platform::kit::Task::ScopedHook hook_;
};

}  // namespace diskimagetest
