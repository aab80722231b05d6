/*
 * Prepares everything a disk-image test needs on the real file system: a patterned raw disk, a
 * UDIF image converted from it by a Python script, and helpers that damage or resize such files.
 * The fixture also installs a global temporary-folder manager over one fake volume and captures
 * diagnostics in an anonymous file. A test can then check which files were left behind and what
 * was logged.
 */
#include "tests/GUI/DiskImage/DiskImageFixture.h"

#include <fstream>

#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/Pattern.h"

namespace diskimagetest {

using testsupport::Q;

platform::kit::Task::Result RunProgram(const QStringList& argv) {
    platform::kit::Task::Options options;
    options.captureOutput = true;
    return platform::kit::Task::run(argv, options);
}

DiskImageTest::DiskImageTest()
    : defaults(Q(dir.Path() / "defaults.plist")), log_(std::tmpfile()), sink_(log_) {
    fs::create_directories(dir.Path() / "A");
    volumes->Add(1, "A", Q(dir.Path() / "A"), uint64_t{1} << 40);
    gui::tmpFolderMgr =
        std::make_unique<TempFolderMgr>(TempFolderMgr::kApplicationFolderName, volumes, defaults);
}

DiskImageTest::~DiskImageTest() {
    // The manager goes first, while the directory, volumes and defaults it was built with still
    // exist.
    gui::tmpFolderMgr.reset();
    if (log_ != nullptr)
        std::fclose(log_);
}

fs::path DiskImageTest::Disk(const std::string& name, size_t sectors) const {
    std::string bytes = testsupport::Pattern(sectors * kSector, static_cast<uint32_t>(sectors) + 7);
    // With 24 sectors this clears chunks 1 and 5, sectors 4-7 and 20-23. The min shortens a last
    // chunk: with 6 sectors only 4 and 5 are cleared.
    for (size_t chunk = 1; chunk * 4 < sectors; chunk += 4)
        std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(chunk * 4 * kSector),
                    std::min<size_t>(4, sectors - chunk * 4) * kSector, '\0');
    return dir.WriteFile(name, bytes);
}

fs::path DiskImageTest::Udif(const std::string& name, const fs::path& disk,
                             const QStringList& options) const {
    const fs::path image = dir.Path() / name;
    QStringList argv{QStringLiteral("/usr/bin/python3"),
                     Q(testsupport::SourceDir() / "tests/tools/udif-writer.py"), Q(disk), Q(image)};
    argv += options;
    const auto run = RunProgram(argv);
    // A fatal assertion cannot be used in a function returning a value, so the path comes back
    // even when the writer failed.
    EXPECT_EQ(run.exitStatus, 0) << argv.join(' ').toStdString();
    return image;
}

void Patch(const fs::path& file, int64_t offset, const std::string& bytes, bool fromEnd) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    // From the end, only a negative offset reaches existing bytes.
    f.seekp(offset, fromEnd ? std::ios::end : std::ios::beg);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(f.good()) << file;
}

std::string BigEndian64(uint64_t value) {
    std::string s(8, '\0');
    for (int i = 7; i >= 0; --i, value >>= 8)
        s[static_cast<size_t>(i)] = static_cast<char>(value & 0xff);
    return s;
}

void SetSize(const fs::path& file, uint64_t bytes) {
    // Opening for append creates a missing file without truncating an existing one; resize_file
    // needs the file to exist.
    std::ofstream(file, std::ios::app).close();
    fs::resize_file(file, bytes);
}

std::vector<fs::path> DiskImageTest::TempFiles() const {
    std::vector<fs::path> files;
    const fs::path folder = dir.Path() / "A" / TempFolderMgr::kApplicationFolderName;
    // With the error code, a missing folder yields an empty list instead of an exception.
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().filename() != ".quillmar-lock")
            files.push_back(entry.path());
    return files;
}

std::string DiskImageTest::Log() const {
    // A stream must be flushed or repositioned between writing and reading.
    std::fflush(log_);
    std::rewind(log_);
    std::string text;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, log_))
        text.append(buffer, n);
    std::fseek(log_, 0, SEEK_END);  // further lines go after what was read
    return text;
}

// The hook captures this object's address, so the recorder must stay where it was built.
TaskRecorder::TaskRecorder(platform::kit::Task::Hook answer)
    : answer_(std::move(answer)),
      hook_([this](const QStringList& argv, const platform::kit::Task::Options& options) {
          runs_.push_back(argv);
          return answer_ ? answer_(argv, options) : platform::kit::Task::Result{};
      }) {}

}  // namespace diskimagetest
