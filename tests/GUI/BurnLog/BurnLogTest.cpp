// The burn log: its header, lines and end blocks byte for byte against golden files, with the
// system's facts read from fixture files; and appending finished per-burn logs.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Device/DeviceTypes.h"
#include "GUI/BurnLog/BurnLogPath.h"
#include "GUI/BurnLog/SystemFacts.h"
#include "GUI/Services/VYRUtils.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Sheets/Responders.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::Q;
namespace fs = std::filesystem;

// The folder lies in the source tree, so a golden update rewrites the files there and not copies
// of them.
fs::path BurnLogTestFolder() {
    return testsupport::SourceDir() / "tests/GUI/BurnLog";
}

// Facts that are the same on every machine: three come from fixture files and the rest from fixed
// lambdas. The memory file can be swapped to try a failing or a very large reading.
gui::SystemFactSources FixtureFacts(const char* meminfo = "meminfo") {
    gui::SystemFactSources sources;
    sources.cpuInfoPath = Q(BurnLogTestFolder() / "facts/cpuinfo");
    sources.memInfoPath = Q(BurnLogTestFolder() / "facts" / meminfo);
    sources.osReleasePath = Q(BurnLogTestFolder() / "facts/os-release");
    sources.kernelRelease = [] { return QStringLiteral("6.1.0-28-amd64"); };
    sources.onlineProcessors = [] { return 4L; };
    sources.applicationVersion = [] { return QStringLiteral("1.0.3"); };
    sources.databaseVersion = [] { return std::optional<int>(7); };
    // A fixed moment at 3600 seconds east of UTC, written as +0100. With a running clock the
    // header and the end blocks could not be compared byte for byte.
    sources.now = [] {
        return QDateTime(QDate(2005, 3, 1), QTime(14, 5, 9), Qt::OffsetFromUTC, 3600);
    };
    return sources;
}

// Sets the system's facts for one test.
class ScopedFacts {
  public:
    // setSystemFactSources hands back the sources it replaces. They are kept here and put back at
    // the end of the scope, so nested or successive scopes each restore what they found.
    explicit ScopedFacts(gui::SystemFactSources sources)
        : previous_(gui::setSystemFactSources(std::move(sources))) {}
    ~ScopedFacts() { gui::setSystemFactSources(std::move(previous_)); }
    ScopedFacts(const ScopedFacts&) = delete;
    ScopedFacts& operator=(const ScopedFacts&) = delete;

  private:
    gui::SystemFactSources previous_;
};

// A log stream that keeps each write it receives whole and apart.
class RecordedStream {
  public:
    // Opens a stdio stream whose writes land in `writes_`. The stream holds `this` as its cookie,
    // so the object has to stay at one address, which is why copying is deleted.
    RecordedStream() {
        // The read, seek and close callbacks stay null: the stream is only written to, and closing
        // it has nothing of its own to release.
        cookie_io_functions_t functions{};
        functions.write = [](void* cookie, const char* bytes, size_t size) -> ssize_t {
            static_cast<RecordedStream*>(cookie)->writes_.emplace_back(bytes, size);
            // Reporting the full size tells stdio that all bytes were taken; a smaller number
            // would count as a write error.
            return static_cast<ssize_t>(size);
        };
        stream_ = fopencookie(this, "w", functions);
        // Unbuffered: each of the writer's calls reaches us as one write.
        setvbuf(stream_, nullptr, _IONBF, 0);
    }
    // The destructor's body runs before the members are destroyed, so `writes_` is still alive
    // while the stream closes.
    ~RecordedStream() { std::fclose(stream_); }
    RecordedStream(const RecordedStream&) = delete;
    RecordedStream& operator=(const RecordedStream&) = delete;

    FILE* get() const { return stream_; }
    const std::vector<std::string>& writes() const { return writes_; }

  private:
    FILE* stream_ = nullptr;
    std::vector<std::string> writes_;
};

// Compares with the golden file, or rewrites it when QM_UPDATE_GOLDEN is set.
void ExpectGolden(const std::string& name, const std::string& bytes) {
    const fs::path golden = BurnLogTestFolder() / "golden" / name;
    if (std::getenv("QM_UPDATE_GOLDEN") != nullptr) {
        std::FILE* file = std::fopen(golden.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    EXPECT_EQ(testsupport::ReadFile(golden), bytes) << golden;
    // Checked apart from the golden file, so that an update run cannot take in a carriage return
    // unnoticed.
    EXPECT_EQ(bytes.find('\r'), std::string::npos) << name << ": LF line ends only";
}

// Returns the text of the single write. The count is an EXPECT because an ASSERT cannot be used in
// a function that returns a value; with no write at all the result is empty, and front() is not
// called on an empty vector.
std::string OneWrite(const RecordedStream& log) {
    EXPECT_EQ(log.writes().size(), 1u);
    return log.writes().empty() ? std::string() : log.writes().front();
}

TEST(BurnLogHeader, TwentySevenLinesInOrderInOneWrite) {
    // Set before anything is written, because the header takes its system facts from these
    // sources.
    const ScopedFacts facts(FixtureFacts());
    RecordedStream imageWriter, isoWriter;
    VYRUtils::writeLogFileHeaderDeviceRef(imageWriter.get(), kImageFileDeviceRef);
    VYRUtils::writeLogFileHeaderDeviceRef(isoWriter.get(), kIsoWriterDeviceRef);
    const std::string header = OneWrite(imageWriter);
    EXPECT_EQ(std::count(header.begin(), header.end(), '\n'), 27);
    ExpectGolden("header-image-writer.txt", header);

    // The second header may differ from the first in the vendor alone, so it is derived from it
    // and needs no golden file. "Vendor: Image Writer" is 20 characters long, 8 for the label with
    // its space and 12 for the name. Without that text find() gives npos and replace() throws,
    // which fails the test.
    std::string iso = header;
    iso.replace(iso.find("Vendor: Image Writer"), 20, "Vendor: ISO Writer");
    EXPECT_EQ(OneWrite(isoWriter), iso);
}

// There is nothing to compare here: the test passes when all three writers return from a null
// stream without a crash.
TEST(BurnLogHeader, NullStreamWritesNothing) {
    const ScopedFacts facts(FixtureFacts());
    VYRUtils::writeLogFileHeaderDeviceRef(nullptr, kImageFileDeviceRef);
    VYRUtils::writeToLogFileMessage(nullptr, QStringLiteral("\rline"));
    VYRUtils::writeLogFileEndResultTimeErrorTitleErrorMsg(nullptr, 2, "00:01", "t", "m");
}

// Result 2 stands for an error, 1 for a cancelled burn and 0 for a successful one, as the golden
// files show. The second case has a title but no message, and that is enough to get the short
// block.
TEST(BurnLogEnd, LongBlockOnlyForAnErrorWarningOrDiscStateWithTitleAndMessage) {
    const ScopedFacts facts(FixtureFacts());
    const struct {
        uint32_t result;
        const char* title;
        const char* message;
        const char* golden;
    } cases[] = {
        {2, "Write Error", "The disc could not be written at block 1234.", "end-error-long.txt"},
        {2, "Write Error", "", "end-error-short.txt"},
        {1, "", "", "end-cancelled.txt"},
        // A cancelled burn says what the disc now holds.
        {1, "The disc is not complete",
         "The disc is closed with track 1 cut short at block 768: it holds only what came "
         "before. It cannot be written again.",
         "end-cancelled-disc.txt"},
        {0, "", "", "end-successful.txt"},
        // A copy that finished with source blocks copied as silence says so.
        {0, "Some blocks of the source could not be read",
         "1 block of the source could not be read and was copied as silence: block 700 (track "
         "3).",
         "end-successful-warned.txt"},
    };
    for (const auto& c : cases) {
        // A new stream for each case, since OneWrite expects one write in the stream's whole life.
        RecordedStream log;
        VYRUtils::writeLogFileEndResultTimeErrorTitleErrorMsg(
            log.get(), c.result, QStringLiteral("00:04:17"), QString::fromUtf8(c.title),
            QString::fromUtf8(c.message));
        ExpectGolden(c.golden, OneWrite(log));
    }
}

// The expected bytes include the leading carriage return: a single line goes to the stream just as
// it was given, with nothing added or turned into a line feed.
TEST(BurnLogLines, NonAsciiTextIsWrittenWholeInOneWrite) {
    const QString message = QStringLiteral("\rVerify: “Brûlée – 日本語 ✓” 🎵 passed");
    const QByteArray utf8 = message.toUtf8();
    // Makes sure that the text has more UTF-8 bytes than UTF-16 units. A curly quote is 1 unit but
    // 3 bytes, and the note is 2 units but 4 bytes, so a writer that took the unit count for the
    // byte count would cut the end off.
    ASSERT_GT(utf8.size(), message.size());
    RecordedStream log;
    VYRUtils::writeToLogFileMessage(log.get(), message);
    EXPECT_EQ(OneWrite(log), utf8.toStdString());
}

TEST(BurnLogFacts, MemoryIsCountedIn64BitsAndFailuresGiveTheirTexts) {
    {
        // Lives in a block of its own, so the former sources are back before the failing ones are
        // set below.
        const ScopedFacts facts(FixtureFacts());
        EXPECT_EQ(VYRUtils::memoryAvailable(), "512 MB");
        EXPECT_EQ(VYRUtils::totalMemory(), "15935 MB");
        EXPECT_EQ(VYRUtils::processorType(), "Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz");
        // The speed differs from the 1.60GHz in the processor's name, which shows that it is not
        // taken from there.
        EXPECT_EQ(VYRUtils::processorClockSpeedInMhz(), "1799 Mhz");
        EXPECT_EQ(VYRUtils::numberOfProcessors(), "4 CPU(s)");
        EXPECT_EQ(VYRUtils::systemVersion(), "Debian GNU/Linux 12 (bookworm) 6.1.0-28-amd64");
        EXPECT_EQ(VYRUtils::PYQ_BDBVersion(), "7");
    }
    // Each source now fails in its own way: a memory file that lacks an entry, two paths that do
    // not exist and a database version without a value. The kernel release still answers.
    gui::SystemFactSources missing = FixtureFacts("meminfo-no-inactive");
    missing.cpuInfoPath = QStringLiteral("/nonexistent/cpuinfo");
    missing.osReleasePath = QStringLiteral("/nonexistent/os-release");
    missing.databaseVersion = [] { return std::optional<int>(); };
    const ScopedFacts facts(missing);
    // 2^35 / 2^20 = 32768. The byte count does not fit in 32 bits, where 2^35 would wrap round to
    // 0.
    EXPECT_EQ(VYRUtils::totalMemory(), "32768 MB");  // 2^35 bytes
    // Readings with a unit become empty when they fail, while the processor's name and the
    // versions below say "Unknown".
    EXPECT_EQ(VYRUtils::memoryAvailable(), QString());
    EXPECT_EQ(VYRUtils::processorType(), "Unknown");
    EXPECT_EQ(VYRUtils::processorClockSpeedInMhz(), QString());
    // Without the distribution's name the kernel release stands alone, with no space left in front
    // of it.
    EXPECT_EQ(VYRUtils::systemVersion(), "6.1.0-28-amd64");
    EXPECT_EQ(VYRUtils::quickTimeVersion(), "Unknown");
    EXPECT_EQ(VYRUtils::PYQ_BDBVersion(), "Unknown");
}

// No ScopedFacts here, so the default sources are asked. Their values depend on the machine, and
// only the form of each answer is checked.
TEST(BurnLogFacts, TheSystemsOwnFactsAnswerWithoutFixtures) {
    EXPECT_FALSE(VYRUtils::processorType().isEmpty());
    EXPECT_TRUE(VYRUtils::numberOfProcessors().endsWith(" CPU(s)"));
    EXPECT_TRUE(VYRUtils::totalMemory().endsWith(" MB"));
    EXPECT_FALSE(VYRUtils::systemVersion().isEmpty());
    // toInt() sets this to true only when the whole text is a number, so the answer "Unknown"
    // fails the test.
    bool number = false;
    VYRUtils::PYQ_BDBVersion().toInt(&number);
    EXPECT_TRUE(number) << VYRUtils::PYQ_BDBVersion().toStdString();
}

TEST(BurnLogFacts, DatesCarryTheZonesOffset) {
    const QDate date(2005, 3, 1);
    const QTime time(14, 5, 9);
    EXPECT_EQ(gui::burnLogDateText(QDateTime(date, time, Qt::OffsetFromUTC, 3600)),
              "2005-03-01 14:05:09 +0100");
    // 12600 seconds are 3 hours and 30 minutes. The case covers both the minus sign and an offset
    // that is not made of whole hours.
    EXPECT_EQ(gui::burnLogDateText(QDateTime(date, time, Qt::OffsetFromUTC, -12600)),
              "2005-03-01 14:05:09 -0330");
    // UTC is written as a numeric offset like the other zones, not as a letter.
    EXPECT_EQ(gui::burnLogDateText(QDateTime(date, time, Qt::UTC)), "2005-03-01 14:05:09 +0000");
    const ScopedFacts facts(FixtureFacts());
    EXPECT_EQ(VYRUtils::startTimeInString(), "Started Burn Process: 2005-03-01 14:05:09 +0100");
    EXPECT_EQ(VYRUtils::finishTimeInString(), "Finished Burn Process: 2005-03-01 14:05:09 +0100");
}

// XDG_STATE_HOME for one test; unset with null.
class ScopedStateHome {
  public:
    // The old value is copied into a string before the variable changes, because the pointer from
    // getenv() may no longer be good after setenv().
    explicit ScopedStateHome(const char* value) {
        if (const char* old = std::getenv("XDG_STATE_HOME"))
            previous_ = old;
        // A null value removes the variable, while an empty string sets it to empty; the tests
        // need both.
        value ? ::setenv("XDG_STATE_HOME", value, 1) : ::unsetenv("XDG_STATE_HOME");
    }
    ~ScopedStateHome() {
        // An empty optional means that the variable was not set before. It is then removed again,
        // not left behind as an empty one.
        previous_ ? ::setenv("XDG_STATE_HOME", previous_->c_str(), 1)
                  : ::unsetenv("XDG_STATE_HOME");
    }
    ScopedStateHome(const ScopedStateHome&) = delete;
    ScopedStateHome& operator=(const ScopedStateHome&) = delete;

  private:
    std::optional<std::string> previous_;
};

TEST(BurnLogFile, PlaceFollowsTheStateFolderVariable) {
    testsupport::TempDir dir;
    const std::string state = (dir.Path() / "state").string();
    {
        const ScopedStateHome home(state.c_str());
        EXPECT_EQ(gui::burnLogPath(), QString::fromStdString(state) + "/quillmar/pyqlog.txt");
    }
    // Unset, empty and relative values all lead to the default place below the home folder. The
    // cast gives the list one element type, since a bare nullptr next to string literals would not
    // compile.
    for (const char* fallback : {static_cast<const char*>(nullptr), "", "relative/state"}) {
        const ScopedStateHome home(fallback);
        EXPECT_EQ(gui::burnLogPath(), QDir::homePath() + "/.local/state/quillmar/pyqlog.txt");
    }
}

// Appends asked for as burns end run on a worker, in the order they were asked for.
TEST(BurnLogFile, LaterAppendsKeepTheirOrder) {
    testsupport::TempDir dir;
    // Declared after the temporary folder and so destroyed before it: the variable no longer
    // points to the folder when that is removed.
    const ScopedStateHome home(dir.Path().c_str());
    std::string expected;
    for (int burn = 0; burn < 5; ++burn) {
        const std::string text = "=== burn " + std::to_string(burn) + " ===\n";
        expected += text;
        // Each burn has a file name of its own, because an earlier file may still be waiting for
        // the worker when the next one is written.
        VYRUtils::appendLogFileLater(
            Q(dir.WriteFile("burn" + std::to_string(burn) + ".log", text)));
    }
    // Once no worker is left, every append is done. This is an ASSERT because the log would
    // otherwise be read while it is still being written.
    ASSERT_TRUE(testsupport::pumpUntil([] { return platform::kit::liveWorkers() == 0; }));
    EXPECT_EQ(testsupport::ReadFile(gui::burnLogPath().toStdString()), expected);
    // An append uses up its source: the burn's own file is gone once its text is in the log.
    for (int burn = 0; burn < 5; ++burn)
        EXPECT_FALSE(fs::exists(dir.Path() / ("burn" + std::to_string(burn) + ".log")));
}

// The move out of the temporary folder runs on the worker too; a Quit moves what still waits
// there at once, ahead of the worker, and every log still joins the burn log whole and in
// order.
TEST(BurnLogFile, AQuitMovesTheWaitingLogsAndNoneIsLostOrReordered) {
    testsupport::TempDir dir;
    const ScopedStateHome home((dir.Path() / "state").c_str());
    const fs::path temporary = dir.Path() / "temporary";
    fs::create_directories(temporary);
    std::string expected;
    // Enough burns for the worker and the moves to overlap in different ways from run to run; the
    // result has to be the same each time.
    constexpr int kBurns = 40;
    for (int burn = 0; burn < kBurns; ++burn) {
        // A numbered line and 4096 equal letters, so that lost, mixed or swapped pieces show in
        // the comparison. The letters repeat after 26 burns, burn 26 having the "a" of burn 0
        // again, but the number in the first line still tells them apart.
        const std::string text = "=== burn " + std::to_string(burn) + " ===\n" +
                                 std::string(4096, static_cast<char>('a' + burn % 26)) + "\n";
        expected += text;
        const fs::path path = temporary / ("burn" + std::to_string(burn) + ".log");
        {
            // The inner block closes the stream, so the whole text is in the file before its path
            // is handed over.
            std::ofstream out(path, std::ios::binary);
            out << text;
        }
        VYRUtils::appendLogFileLater(Q(path));
        // True for burns 3, 10, 17, 24, 31 and 38. The moves thus fall between requests, and burn
        // 39 comes after the last of them, which leaves it to the worker or to the call below the
        // loop.
        if (burn % 7 == 3) {
            VYRUtils::moveWaitingLogsOutOfTemporaryFolder();
            // Checked with no waiting in between: the folder has to be empty by the time the call
            // returns.
            EXPECT_TRUE(fs::is_empty(temporary)) << "after burn " << burn;
        }
    }
    VYRUtils::moveWaitingLogsOutOfTemporaryFolder();
    EXPECT_TRUE(fs::is_empty(temporary));
    // The temporary folder goes at Quit: the worker needs nothing of it.
    fs::remove_all(temporary);
    ASSERT_TRUE(testsupport::pumpUntil([] { return platform::kit::liveWorkers() == 0; }));
    const fs::path log = gui::burnLogPath().toStdString();
    EXPECT_EQ(testsupport::ReadFile(log), expected);
    // The burn log's folder also takes the moved logs, under names with this prefix. One that is
    // left over would mean that its text was joined without the file being removed, or not joined
    // at all.
    for (const auto& entry : fs::directory_iterator(log.parent_path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("pyqlog-kept-"))
            << entry.path() << ": each moved log is gone once appended";
}

TEST(BurnLogFile, AppendsKeepTheirOrderAndTheFirstMakesAPrivateFolder) {
    testsupport::TempDir dir;
    // The folder does not exist yet, so the first append has to make it, and the space in its name
    // has to come through unharmed.
    const ScopedStateHome home((dir.Path() / "new state").c_str());
    const fs::path first = dir.WriteFile("burn1.log", "\r\r=== first ===\r");
    const fs::path second = dir.WriteFile("burn2.log", "\r\r=== second: “ü” ===\r");
    EXPECT_TRUE(VYRUtils::appendLogFile(Q(first)));
    EXPECT_TRUE(VYRUtils::appendLogFile(Q(second)));
    const fs::path log = gui::burnLogPath().toStdString();
    // Each carriage return becomes one line feed: two before the title and one after it, for both
    // burns.
    EXPECT_EQ(testsupport::ReadFile(log), "\n\n=== first ===\n\n\n=== second: “ü” ===\n")
        << "a per-burn log of an older version gets LF line ends too";
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
    // Both levels were made by the append, the folder named by the variable and the one below it,
    // and each must be open to its owner alone. The mask drops the file type bits from the mode.
    for (const fs::path& folder : {dir.Path() / "new state", log.parent_path()}) {
        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }
}

// A burn log an older version wrote with CR line ends is read and kept, now with LF line ends
// like the burns appended to it; a log already in LF is left as it is.
TEST(BurnLogFile, AnOlderLogWithCrLineEndsIsKeptWithLfLineEnds) {
    testsupport::TempDir dir;
    const ScopedStateHome home((dir.Path() / "state").c_str());
    const fs::path log = gui::burnLogPath().toStdString();
    fs::create_directories(log.parent_path());
    // The unnamed stream is destroyed at the end of the statement, so the old text is in the file
    // before the append reads it.
    std::ofstream(log, std::ios::binary) << "\r\r=== old ===\rBurn Result: Successful\r";
    EXPECT_TRUE(VYRUtils::appendLogFile(Q(dir.WriteFile("burn.log", "\n=== new ===\n"))));
    EXPECT_EQ(testsupport::ReadFile(log),
              "\n\n=== old ===\nBurn Result: Successful\n\n=== new ===\n");
    // By now the log has line feeds only. What is already there must come through unchanged, with
    // no line end doubled or dropped.
    EXPECT_TRUE(VYRUtils::appendLogFile(Q(dir.WriteFile("burn.log", "=== next ===\n"))));
    EXPECT_EQ(testsupport::ReadFile(log),
              "\n\n=== old ===\nBurn Result: Successful\n\n=== new ===\n=== next ===\n");
}

TEST(BurnLogFile, WithoutTheVariableTheLogGoesBelowTheHomeFolder) {
    testsupport::TempDir dir;
    const ScopedStateHome home(nullptr);
    const fs::path burn = dir.WriteFile("burn.log", "\rblock\r");
    EXPECT_TRUE(VYRUtils::appendLogFile(Q(burn)));
    const fs::path log = QDir::homePath().toStdString() + "/.local/state/quillmar/pyqlog.txt";
    EXPECT_EQ(testsupport::ReadFile(log), "\nblock\n");
    // Removed because this log lies outside the temporary folder. The comparison above expects the
    // block alone, so a log left here would fail the next run.
    fs::remove(log);
}

// HOME for one test.
class ScopedHome {
  public:
    // The old value is copied in the initializer list, before the body overwrites the variable.
    explicit ScopedHome(const fs::path& value) : previous_(std::getenv("HOME")) {
        ::setenv("HOME", value.c_str(), 1);
    }
    ~ScopedHome() { ::setenv("HOME", previous_.c_str(), 1); }
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

  private:
    std::string previous_;
};

// The kept copies of burns' logs in `folder`.
std::vector<fs::path> KeptLogs(const fs::path& folder) {
    // A directory is listed in no set order, so the callers first make sure that there is exactly
    // one entry and only then use front().
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("pyqlog-kept-"))
            kept.push_back(entry.path());
    return kept;
}

// A burn's log that cannot join the burn log leaves the temporary folder (which goes at Quit)
// for the burn log's folder, or the home folder when that cannot be had, and says where.
TEST(BurnLogFile, AFailedAppendKeepsThePerBurnLogAndSaysWhere) {
    testsupport::TempDir dir;
    const fs::path home = dir.Path() / "home";
    fs::create_directory(home);
    // Points the home folder into the temporary one, so the copy kept there can be counted and
    // goes away with the test.
    const ScopedHome scopedHome(home);
    const fs::path burn = dir.WriteFile("burn.log", "\rthe burn's only record\r");
    // The state folder's place holds a file: nothing can be made below it.
    const fs::path blocked = dir.WriteFile("state-is-a-file", "x");
    {
        // The variable names a regular file, so no folder can be made below it. The burn log's
        // folder cannot be had, and the home folder is the one that is left.
        const ScopedStateHome state(blocked.c_str());
        testing::internal::CaptureStderr();
        VYRUtils::KeptBurnLog kept;
        EXPECT_FALSE(VYRUtils::appendLogFile(Q(burn), &kept));
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_EQ(KeptLogs(home).size(), 1u);
        EXPECT_EQ(kept.path.toStdString(), KeptLogs(home).front().string());
        // The reason has to name the path that stood in the way, not just say that the append
        // failed.
        EXPECT_NE(kept.reason.indexOf("state-is-a-file"), -1) << kept.reason.toStdString();
        EXPECT_NE(said.find("stays at " + kept.path.toStdString()), std::string::npos) << said;
        // The kept copy has its line ends turned to LF as well, just as if it had joined the log.
        EXPECT_EQ(testsupport::ReadFile(kept.path.toStdString()), "\nthe burn's only record\n");
        EXPECT_FALSE(fs::exists(burn));
        EXPECT_EQ(testsupport::ReadFile(blocked), "x");
    }
    // The log's own place is a folder: the burn's log is kept beside it.
    const ScopedStateHome state((dir.Path() / "state").c_str());
    // This makes a folder at the log's own path, so its parent can be used but the log cannot be
    // opened as a file.
    fs::create_directories(gui::burnLogPath().toStdString());
    // Written to the same path as `burn`, which the first part has moved away.
    dir.WriteFile("burn.log", "second");
    testing::internal::CaptureStderr();
    VYRUtils::KeptBurnLog kept;
    EXPECT_FALSE(VYRUtils::appendLogFile(Q(burn), &kept));
    testing::internal::GetCapturedStderr();
    const fs::path logFolder = fs::path(gui::burnLogPath().toStdString()).parent_path();
    ASSERT_EQ(KeptLogs(logFolder).size(), 1u);
    EXPECT_EQ(kept.path.toStdString(), KeptLogs(logFolder).front().string());
    // Text without a line end is kept as it is; none is added.
    EXPECT_EQ(testsupport::ReadFile(kept.path.toStdString()), "second");
    // The copy belongs beside the folder that stands in the log's place, not inside it.
    EXPECT_TRUE(fs::is_empty(gui::burnLogPath().toStdString()));

    // No per-burn log: nothing appended, nothing made.
    fs::remove_all(gui::burnLogPath().toStdString());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(VYRUtils::appendLogFile(Q(dir.Path() / "missing.log"), &kept));
    testing::internal::GetCapturedStderr();
    // The folder at this path was removed above, so even an empty log made on the way would show
    // here.
    EXPECT_FALSE(fs::exists(gui::burnLogPath().toStdString()));
}

// What stands at the burn log's place and is no regular file is neither read nor written,
// and nothing waits on it: a pipe without a reader or a writer, endless devices. The burn's
// log is kept and the user is told where in an alert; the thing in the log's place is left
// as it was.
TEST(BurnLogFile, APipeOrADeviceInTheLogsPlaceKeepsTheBurnsLogAndSaysWhere) {
    testsupport::TempDir dir;
    const ScopedStateHome state((dir.Path() / "state").c_str());
    const fs::path log = gui::burnLogPath().toStdString();
    fs::create_directories(log.parent_path());
    testsupport::ScopedStringTables texts;
    // Loads the English texts, so that the alert's title can be compared with the words a user
    // reads.
    texts.set(QStringLiteral("GUIMsgs"),
              QByteArray::fromStdString(testsupport::ReadFile(
                  testsupport::SourceDir() / "Resources/Strings/en/GUIMsgs.strings")));
    platform::kit::AlertResponder alerts;
    // Each name serves twice: it labels the round, and for the devices it is also the link target
    // that is compared at the end.
    const std::vector<std::pair<std::string, std::function<void()>>> places = {
        {"pipe", [&] { ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0); }},
        {"/dev/urandom", [&] { fs::create_symlink("/dev/urandom", log); }},
        {"/dev/zero", [&] { fs::create_symlink("/dev/zero", log); }},
        {"/dev/null", [&] { fs::create_symlink("/dev/null", log); }},
    };
    for (const auto& [name, make] : places) {
        SCOPED_TRACE(name);
        // Removes the link or the pipe of the round before, not the device a link points to. In
        // the first round there is nothing to remove, which is no error.
        fs::remove(log);
        make();
        const std::string text = "=== burn on " + name + " ===\n";
        VYRUtils::appendLogFileLater(Q(dir.WriteFile("burn.log", text)));
        // What a Quit does first: out of the temporary folder, so a Quit while it waits
        // loses nothing.
        VYRUtils::moveWaitingLogsOutOfTemporaryFolder();
        EXPECT_FALSE(fs::exists(dir.Path() / "burn.log"));
        // The alerts of all rounds collect in one place, so a new one is known by the count going
        // up, and back() is then the one for this round.
        const size_t before = alerts.shown().size();
        testing::internal::CaptureStderr();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return alerts.shown().size() > before; }));
        testing::internal::GetCapturedStderr();
        const platform::kit::ShownAlert& shown = alerts.shown().back();
        EXPECT_EQ(shown.title, "The burn log could not be written");
        const std::vector<fs::path> kept = KeptLogs(log.parent_path());
        ASSERT_EQ(kept.size(), 1u);
        // The message has to name both the place where the burn's log is now and the log that
        // could not be written.
        EXPECT_NE(shown.message.indexOf(Q(kept.front())), -1) << shown.message.toStdString();
        EXPECT_NE(shown.message.indexOf(Q(log)), -1) << shown.message.toStdString();
        EXPECT_EQ(testsupport::ReadFile(kept.front()), text);
        // Cleared away so that the next round again finds exactly one kept log.
        fs::remove(kept.front());
        // The pipe must still be a pipe and the link must still lead to the same device; a regular
        // file put in their place would fail either check.
        if (name == "pipe")
            EXPECT_TRUE(fs::is_fifo(log));
        else
            EXPECT_EQ(fs::read_symlink(log), name);
    }
}

// An older version's CR log of any size is turned to LF through a small buffer: it is never
// held in memory, once or twice.
TEST(BurnLogFile, ALargeOldCrLogIsConvertedInBoundedMemory) {
    testsupport::TempDir dir;
    const ScopedStateHome state((dir.Path() / "state").c_str());
    const fs::path log = gui::burnLogPath().toStdString();
    fs::create_directories(log.parent_path());
    // 16 MiB, twice the growth in memory allowed below, so holding the log whole even once would
    // go past the limit.
    constexpr size_t kLogBytes = size_t(16) << 20;
    {
        std::ofstream out(log, std::ios::binary);
        // Written in pieces of 1 MiB, because a full 16 MiB string here would raise the peak
        // before it is first measured and hide what the append uses.
        std::string piece(1 << 20, 'o');
        // The last byte of every 64 becomes a carriage return, at 63, 127 and so on, which gives
        // 16384 lines in each piece.
        for (size_t at = 63; at < piece.size(); at += 64)
            piece[at] = '\r';
        for (size_t written = 0; written < kLogBytes; written += piece.size())
            out << piece;
    }
    struct rusage before {};
    ::getrusage(RUSAGE_SELF, &before);
    EXPECT_TRUE(VYRUtils::appendLogFile(Q(dir.WriteFile("burn.log", "=== new ===\n"))));
    struct rusage after {};
    ::getrusage(RUSAGE_SELF, &after);
    // ru_maxrss is a peak that does not fall again, so the difference is how much further the
    // append pushed it. Linux counts it in kilobytes, which makes the limit 8 MiB.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 8 * 1024) << "kilobytes more at the peak";
    // Each CR is replaced by one LF, so the old part keeps its size, and the 12 bytes of the new
    // burn are all that is added.
    EXPECT_EQ(fs::file_size(log), kLogBytes + 12);
    std::ifstream in(log, std::ios::binary);
    std::string piece(1 << 20, '\0');
    size_t crs = 0, lfs = 0;
    // The last read asks for more than is left and fails, but gcount() still tells how many bytes
    // came. Without that second test the 12 bytes of the new burn would not be counted.
    while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
        crs += static_cast<size_t>(std::count(piece.begin(), piece.begin() + in.gcount(), '\r'));
        lfs += static_cast<size_t>(std::count(piece.begin(), piece.begin() + in.gcount(), '\n'));
    }
    EXPECT_EQ(crs, 0u);
    // 16777216 / 64 = 262144 converted line ends, and one more from the new burn.
    EXPECT_EQ(lfs, kLogBytes / 64 + 1);
}

}  // namespace
