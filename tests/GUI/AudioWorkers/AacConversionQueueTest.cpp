// The AAC-to-AIFF conversion queue: real conversions read back by ffprobe, the rows results
// go in at, batches of one run, files that cannot be converted, and a list that goes.

#include <gtest/gtest.h>

#include <QFile>

#include <atomic>
#include <mutex>
#include <fstream>

#include "GUI/AudioWorkers/AacConversionQueue.h"
#include "GUI/LeftOut/CancelledConversion.h"
#include "GUI/LeftOut/LeftOutFiles.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/GUI/AudioWorkers/AudioWorkersFixture.h"
#include "tests/GUI/Services/FakeVolumes.h"
#include "tests/Platform/Media/AudioFixtures.h"

namespace aacconversionqueuetest {

using audioworkerstest::AudioWorkersFixture;
using gui::AacConversionQueue;

// `frames` of 44.1 kHz 16-bit stereo silence as AIFF: what a conversion writes.
std::string SilentAiff(uint32_t frames) {
    const auto be = [](uint64_t value, int bytes) {
        std::string out;
        for (int i = bytes - 1; i >= 0; --i)
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
        return out;
    };
    const uint32_t data = frames * 4;
    const std::string rate("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10);  // 44,100 as 80-bit float
    const std::string comm = "COMM" + be(18, 4) + be(2, 2) + be(frames, 4) + be(16, 2) + rate;
    const std::string ssnd = "SSND" + be(8 + data, 4) + be(0, 8) + std::string(data, '\0');
    return "FORM" + be(4 + comm.size() + ssnd.size(), 4) + "AIFF" + comm + ssnd;
}

// A conversion that waits for the test, then writes a second of silence (or fails, or writes
// a header without samples, as a source whose samples cannot be reached converts). Told
// to, it writes the start of its file before it waits, as a long conversion has.
class HeldConverter {
  public:
    AacConversionQueue::Converter Function() {
        return [this](const std::string& source, const std::string& destination,
                      const std::atomic<bool>* cancel) {
            started_.fetch_add(1);
            if (partial_.load())
                std::ofstream(destination, std::ios::binary) << std::string(4096, '\0');
            while (held_.load() && !released_.load() && !cancel->load())
                std::this_thread::yield();
            if (cancel->load())
                return AudioBMP_Mgr::Result::kCancelled;
            if (source.find("bad") != std::string::npos)
                return AudioBMP_Mgr::Result::kFailed;
            const bool empty = source.find("empty") != std::string::npos;
            std::ofstream(destination, std::ios::binary) << SilentAiff(empty ? 0 : 44100);
            return AudioBMP_Mgr::Result::kDone;
        };
    }
    void Hold() { held_.store(true); }
    void Release() { released_.store(true); }
    void WritePartly() { partial_.store(true); }
    int Started() const { return started_.load(); }

  private:
    std::atomic<int> started_{0};
    std::atomic<bool> held_{false};
    std::atomic<bool> released_{false};
    std::atomic<bool> partial_{false};
};

class AacConversionQueueTest : public AudioWorkersFixture {
  protected:
    // A list of `count` tracks named "0" ...
    void Tracks(int count) {
        for (int i = 0; i < count; ++i) {
            const auto path = dir.WriteFile("t" + std::to_string(i) + ".aiff", "");
            list.Add(path.string(), std::to_string(i));
        }
    }
    // Three seconds of a sine as AAC, in the container the name's extension asks for (MP4
    // for ".m4a", raw ADTS for ".aac").
    std::filesystem::path Aac(const std::string& name) {
        const auto path = dir.Path() / name;
        const auto made =
            isotest::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                              "sine=frequency=440:duration=3", "-c:a", "aac", path.string()});
        EXPECT_EQ(made.exitCode, 0) << made.errors;
        return path;
    }
    QString Source(const std::string& name) {
        return testsupport::Q(dir.WriteFile(name, "not read by the held converter"));
    }
    // The files in the temporary folder.
    static std::vector<std::string> TempFiles() {
        const QString folder = gui::tmpFolderMgr->getTempFolderPathByVID(7);
        std::vector<std::string> files;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(QFile::encodeName(folder).toStdString()))
            if (entry.is_regular_file() && entry.path().filename() != ".quillmar-lock")
                files.push_back(entry.path().filename().string());
        return files;
    }
    // The run ended and its batch went in (the worker waits for that).
    void UntilIdle(const AacConversionQueue& queue) {
        Until([&] { return !queue.isConverting() && platform::kit::liveWorkers() == 0; },
              "run ended");
    }
    testsupport::NotificationRecorder posts{
        {gui::PYQ_TracksAddedNotification, gui::PYQ_LayoutChangedNotification,
         gui::PYQ_FinishedConvertingAACToAIFFNotification, gui::PYQ_NoFreeSpaceNotification,
         gui::PYQ_AudioTooManyTracksNotification, gui::PYQ_InvalidAudioFileDroppedNotification}};
    HeldConverter converter;
};

// An AAC file made as a person's music library holds them becomes a CD-quality AIFF.
TEST_F(AacConversionQueueTest, AnAacFileBecomesACdAiffAtItsRowWithItsTexts) {
    const auto m4a = Aac("sine.m4a");
    Tracks(7);
    AacConversionQueue queue(list);
    queue.convertAACToAIFFTitleArtistPosition(testsupport::Q(m4a), QStringLiteral("Sine"),
                                              QStringLiteral("Generator"), 5);
    EXPECT_TRUE(queue.isConverting());
    UntilIdle(queue);
    ASSERT_EQ(list.Count(), 8u);
    FS_Node* node = list.At(5);
    // The title given names the track, as a play list's other entries are named.
    EXPECT_STREQ(GetTitleNode(node), "Sine");
    const std::string path = GetFullPathNameNode(node);
    EXPECT_TRUE(gui::tmpFolderMgr->isInsideTempFolder(QString::fromStdString(path)));
    const auto probe = isotest::RunTool({"ffprobe", "-v", "error", "-show_entries",
                                         "stream=codec_name,sample_rate,channels", "-of",
                                         "default=noprint_wrappers=1", path});
    EXPECT_EQ(probe.output, "codec_name=pcm_s16be\nsample_rate=44100\nchannels=2\n");
    const AudioTrackInfo* info = gui::TrackRecord(node);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(gui::CDTextFieldString(info->cdTextTitle), "Sine");
    EXPECT_EQ(gui::CDTextFieldString(info->cdTextPerformer), "Generator");
    EXPECT_EQ(posts.count(gui::PYQ_TracksAddedNotification), 1);
    EXPECT_EQ(posts.count(gui::PYQ_LayoutChangedNotification), 1);
    EXPECT_EQ(posts.count(gui::PYQ_FinishedConvertingAACToAIFFNotification), 1);
    EXPECT_TRUE(queue.currentAACConvertFile().isEmpty());
}

TEST_F(AacConversionQueueTest, AResultForRowFiveIsAppendedToAShorterList) {
    struct Case {
        int tracks;
        uint32_t at;
    } cases[] = {{7, 5}, {6, 5}, {5, 5}, {3, 3}, {0, 0}};
    for (const Case& c : cases) {
        audioworkerstest::FakeTrackList rows;
        for (int i = 0; i < c.tracks; ++i)
            rows.Add(dir.WriteFile("r" + std::to_string(i), "").string(), std::to_string(i));
        AacConversionQueue queue(rows, converter.Function());
        queue.convertAACToAIFFTitleArtistPosition(Source("song.m4a"), {}, {}, 5);
        UntilIdle(queue);
        ASSERT_EQ(rows.Count(), static_cast<uint32_t>(c.tracks + 1)) << c.tracks;
        EXPECT_STREQ(GetTitleNode(rows.At(c.at)), "song.aif") << c.tracks;
    }
}

TEST_F(AacConversionQueueTest, FilesQueuedDuringARunEnterTogetherAtItsEnd) {
    Tracks(2);
    AacConversionQueue queue(list, converter.Function());
    converter.Hold();
    queue.convertAACToAIFFTitleArtistPosition(Source("a.m4a"), {}, {}, -1);
    Until([&] { return converter.Started() == 1; }, "first conversion running");
    EXPECT_EQ(queue.currentAACConvertFile(), "a.m4a");
    queue.convertAACToAIFFTitleArtistPosition(Source("b.m4a"), {}, {}, -1);
    queue.convertAACToAIFFTitleArtistPosition(Source("c.m4a"), {}, {}, -1);
    EXPECT_EQ(list.Count(), 2u);
    converter.Release();
    UntilIdle(queue);
    EXPECT_EQ(list.Titles(), (std::vector<std::string>{"0", "1", "a.aif", "b.aif", "c.aif"}));
    EXPECT_EQ(posts.count(gui::PYQ_TracksAddedNotification), 1);
    EXPECT_EQ(posts.count(gui::PYQ_FinishedConvertingAACToAIFFNotification), 1);
    // A file queued after the run ended starts a run of its own.
    queue.convertAACToAIFFTitleArtistPosition(Source("d.m4a"), {}, {}, 0);
    UntilIdle(queue);
    EXPECT_STREQ(GetTitleNode(list.At(0)), "d.aif");
    EXPECT_EQ(posts.count(gui::PYQ_FinishedConvertingAACToAIFFNotification), 2);
}

// A drop puts files in while the files before them still convert: each result follows what
// preceded it in the drop, whatever went in meanwhile, at a row, at the end or at the top.
// One that fails leaves its place to the next.
TEST_F(AacConversionQueueTest, EachResultTakesThePlaceItWasGiven) {
    auto direct = [&](const std::string& title, uint16_t row) {
        FS_Node* node = initNode(dir.WriteFile(title, "").c_str(), title.c_str(), nullptr, false);
        if (row < list.Count())
            InsertItemAt(list.trackList(), row, node);
        else
            AppendItem(list.trackList(), node);
    };
    AacConversionQueue queue(list, converter.Function());
    converter.Hold();
    // As dropped on an empty list: wav, m4a, wav, aac, m4a, (bad m4a), wav, m4a.
    direct("zulu", 0);
    queue.convertAACToAIFFTitleArtistPosition(Source("yankee.m4a"), {}, {}, 1);
    direct("xray", 1);
    queue.convertAACToAIFFTitleArtistPosition(Source("whiskey.aac"), {}, {}, 2);
    queue.convertAACToAIFFTitleArtistPosition(Source("victor.m4a"), {}, {}, 2);
    queue.convertAACToAIFFTitleArtistPosition(Source("bad.m4a"), {}, {}, 2);
    direct("uniform", 2);
    queue.convertAACToAIFFTitleArtistPosition(Source("tango.m4a"), {}, {}, 3);
    // Appended (a play list, the Add panel), and at the top, before anything else went in.
    queue.convertAACToAIFFTitleArtistPosition(Source("sierra.m4a"), {}, {}, -1);
    queue.convertAACToAIFFTitleArtistPosition(Source("alpha.m4a"), {}, {}, 0);
    direct("bravo", 0);
    converter.Release();
    UntilIdle(queue);
    EXPECT_EQ(list.Titles(),
              (std::vector<std::string>{"alpha.aif", "bravo", "zulu", "yankee.aif", "xray",
                                        "whiskey.aif", "victor.aif", "uniform", "tango.aif",
                                        "sierra.aif"}));
    // A later run follows the results of the one before.
    queue.convertAACToAIFFTitleArtistPosition(Source("romeo.m4a"), {}, {}, 4);
    queue.convertAACToAIFFTitleArtistPosition(Source("quebec.m4a"), {}, {}, 4);
    UntilIdle(queue);
    EXPECT_EQ(list.Titles()[4], "romeo.aif");
    EXPECT_EQ(list.Titles()[5], "quebec.aif");
}

// Results wait while an adding still puts tracks in at its own rows, then go in together.
TEST_F(AacConversionQueueTest, ResultsWaitForTheAddingUnderWay) {
    Tracks(2);
    AacConversionQueue queue(list, converter.Function());
    list.adding = true;
    queue.convertAACToAIFFTitleArtistPosition(Source("a.m4a"), {}, {}, 1);
    Until([] { return platform::kit::liveWorkers() == 0; }, "conversion done");
    EXPECT_TRUE(queue.isConverting()) << "its result waits";
    // The adding puts a track in where the result was to go.
    FS_Node* node = initNode(dir.WriteFile("x", "").c_str(), "x", nullptr, false);
    InsertItemAt(list.trackList(), 1, node);
    list.adding = false;
    UntilIdle(queue);
    EXPECT_EQ(list.Titles(), (std::vector<std::string>{"0", "a.aif", "x", "1"}));
    EXPECT_EQ(posts.count(gui::PYQ_FinishedConvertingAACToAIFFNotification), 1);
}

// A track a result was to follow that is gone by then: the result takes its remembered row.
TEST_F(AacConversionQueueTest, AResultWhoseTrackWentTakesItsRow) {
    Tracks(4);
    AacConversionQueue queue(list, converter.Function());
    converter.Hold();
    queue.convertAACToAIFFTitleArtistPosition(Source("a.m4a"), {}, {}, 2);
    DeleteItemAt(list.trackList(), 1);
    converter.Release();
    UntilIdle(queue);
    EXPECT_EQ(list.Titles(), (std::vector<std::string>{"0", "2", "a.aif", "3"}));
}

// The converted file is measured on the worker: the main thread opens none of it.
TEST_F(AacConversionQueueTest, TheResultIsMeasuredOnTheWorker) {
    const auto aac = Aac("sine.aac");
    std::mutex mutex;
    std::vector<bool> onMain;
    gui::setAudioMeasureWatch([&](const QString&) {
        const std::lock_guard lock(mutex);
        onMain.push_back(platform::kit::isMainThread());
    });
    AacConversionQueue queue(list);
    queue.convertAACToAIFFTitleArtistPosition(testsupport::Q(aac), {}, {}, -1);
    UntilIdle(queue);
    gui::setAudioMeasureWatch({});
    ASSERT_EQ(list.Titles(), std::vector<std::string>{"sine.aif"});
    EXPECT_EQ(onMain, std::vector<bool>{false}) << "raw AAC (ADTS) converts, measured once";
}

// A file that cannot be converted is not inserted: its temporary file goes and the list
// hears of an invalid file; the batch still ends as one.
TEST_F(AacConversionQueueTest, AFileThatCannotBeConvertedIsNotInserted) {
    const auto corrupt = dir.WriteFile("bad.m4a", std::string(4000, '\x7f'));
    AacConversionQueue queue(list);
    queue.convertAACToAIFFTitleArtistPosition(testsupport::Q(corrupt), {}, {}, -1);
    UntilIdle(queue);
    AacConversionQueue held(list, converter.Function());
    // Both queued while the first converts: one batch.
    converter.Hold();
    held.convertAACToAIFFTitleArtistPosition(Source("good.m4a"), {}, {}, -1);
    held.convertAACToAIFFTitleArtistPosition(Source("bad2.m4a"), {}, {}, -1);
    converter.Release();
    UntilIdle(held);
    EXPECT_EQ(list.Titles(), std::vector<std::string>{"good.aif"});
    EXPECT_EQ(posts.count(gui::PYQ_InvalidAudioFileDroppedNotification), 2);
    const auto& received = posts.received();
    const auto invalid = std::find_if(received.rbegin(), received.rend(), [](const auto& n) {
        return n.name == gui::PYQ_InvalidAudioFileDroppedNotification;
    });
    ASSERT_NE(invalid, received.rend());
    EXPECT_EQ(gui::leftOutOfUserInfo(invalid->userInfo),
              (gui::LeftOutFiles{{Source("bad2.m4a"), gui::LeftOutReason::kNotConverted}}));
    EXPECT_EQ(posts.count(gui::PYQ_FinishedConvertingAACToAIFFNotification), 2);
    EXPECT_EQ(TempFiles(), std::vector<std::string>{"good.aif"})
        << "only the good file's AIFF stays";
}

// What converts to a header without samples makes no 0:00 track: it is named as a file
// without samples, and its temporary file goes. Both a source whose sample table the decoder
// cannot follow and a conversion that writes no samples.
TEST_F(AacConversionQueueTest, AResultWithoutSamplesIsNamedAndNotInserted) {
    const QString absurd =
        testsupport::Q(audiotest::AacOfAbsurdSampleSize(dir.Path() / "absurd.m4a"));
    AacConversionQueue real(list);
    real.convertAACToAIFFTitleArtistPosition(absurd, {}, {}, -1);
    UntilIdle(real);
    AacConversionQueue held(list, converter.Function());
    held.convertAACToAIFFTitleArtistPosition(Source("empty.m4a"), {}, {}, -1);
    held.convertAACToAIFFTitleArtistPosition(Source("good.m4a"), {}, {}, -1);
    UntilIdle(held);
    EXPECT_EQ(list.Titles(), std::vector<std::string>{"good.aif"});
    gui::LeftOutFiles named;
    for (const auto& notification : posts.received())
        if (notification.name == gui::PYQ_InvalidAudioFileDroppedNotification)
            for (const gui::LeftOutFile& file : gui::leftOutOfUserInfo(notification.userInfo))
                named.push_back(file);
    EXPECT_EQ(named, (gui::LeftOutFiles{{absurd, gui::LeftOutReason::kNoSamples},
                                        {Source("empty.m4a"), gui::LeftOutReason::kNoSamples}}));
    EXPECT_EQ(TempFiles(), std::vector<std::string>{"good.aif"});
}

TEST_F(AacConversionQueueTest, NoTemporarySpaceDropsTheFile) {
    auto volumes = std::make_shared<testsupport::FakeVolumes>();
    volumes->Add(8, QStringLiteral("Full"), testsupport::Q(dir.Path()), 0);
    gui::tmpFolderMgr =
        std::make_unique<TempFolderMgr>(QString::fromLatin1(TempFolderMgr::kApplicationFolderName),
                                        volumes, platform::kit::UserDefaults::standard());
    AacConversionQueue queue(list, converter.Function());
    queue.convertAACToAIFFTitleArtistPosition(Source("a.m4a"), {}, {}, -1);
    EXPECT_FALSE(queue.isConverting());
    EXPECT_EQ(posts.count(gui::PYQ_FinishedConvertingAACToAIFFNotification), 1);
    EXPECT_EQ(posts.count(gui::PYQ_NoFreeSpaceNotification), 1);
    EXPECT_EQ(converter.Started(), 0);
}

TEST_F(AacConversionQueueTest, AFullListTakesNothingFromTheBatch) {
    Tracks(99);
    AacConversionQueue queue(list, converter.Function());
    queue.convertAACToAIFFTitleArtistPosition(Source("a.m4a"), {}, {}, -1);
    UntilIdle(queue);
    EXPECT_EQ(list.Count(), 99u);
    EXPECT_EQ(posts.count(gui::PYQ_AudioTooManyTracksNotification), 1);
    EXPECT_EQ(posts.count(gui::PYQ_FinishedConvertingAACToAIFFNotification), 1);
}

TEST_F(AacConversionQueueTest, AClosingWindowStartsNoFurtherFile) {
    AacConversionQueue queue(list, converter.Function());
    converter.Hold();
    queue.convertAACToAIFFTitleArtistPosition(Source("a.m4a"), {}, {}, -1);
    queue.convertAACToAIFFTitleArtistPosition(Source("b.m4a"), {}, {}, -1);
    Until([&] { return converter.Started() == 1; }, "first conversion running");
    queue.setWindowIsClosing(true);
    converter.Release();
    UntilIdle(queue);
    EXPECT_EQ(converter.Started(), 1);
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(posts.count(gui::PYQ_TracksAddedNotification), 0);
}

TEST_F(AacConversionQueueTest, AListThatGoesCancelsTheRunningConversion) {
    auto queue = std::make_unique<AacConversionQueue>(list, converter.Function());
    converter.Hold();
    queue->convertAACToAIFFTitleArtistPosition(Source("a.m4a"), {}, {}, -1);
    Until([&] { return converter.Started() == 1; }, "conversion running");
    queue.reset();
    Until([] { return platform::kit::liveWorkers() == 0; }, "worker ended");
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(list.reloads, 0);
    EXPECT_EQ(posts.count(gui::PYQ_FinishedConvertingAACToAIFFNotification), 0);
}

// The sheet's Cancel gives up the file being converted and every file queued before it: none
// is added, no temporary file stays, and the run's end names them as cancelled. Cancelled
// while converting and while waiting for an adding to end alike; a file queued afterwards
// has a run of its own.
TEST_F(AacConversionQueueTest, ACancelledRunAddsNothingAndLeavesNoFile) {
    const struct {
        const char* name;
        bool whileAdding;
    } moments[] = {{"while converting", false}, {"while its results wait", true}};
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.name);
        audioworkerstest::FakeTrackList rows;
        rows.Add(dir.WriteFile("kept.aiff", "").string(), "kept");
        HeldConverter held;
        held.Hold();
        held.WritePartly();
        AacConversionQueue queue(rows, held.Function());
        queue.convertAACToAIFFTitleArtistPosition(Source("a.m4a"), {}, {}, -1);
        queue.convertAACToAIFFTitleArtistPosition(Source("b.m4a"), {}, {}, 0);
        Until([&] { return held.Started() == 1; }, "first conversion running");
        if (moment.whileAdding) {
            rows.adding = true;
            held.Release();
            Until([&] { return held.Started() == 2 && platform::kit::liveWorkers() == 0; },
                  "both converted, waiting for the adding");
            EXPECT_EQ(rows.Count(), 1u);
        }
        const size_t before = posts.received().size();
        queue.cancel();
        rows.adding = false;
        UntilIdle(queue);
        EXPECT_EQ(held.Started(), moment.whileAdding ? 2 : 1);
        EXPECT_EQ(rows.Titles(), std::vector<std::string>{"kept"});
        // Only the end is posted: nothing was added, nothing is invalid.
        ASSERT_EQ(posts.received().size(), before + 1);
        EXPECT_EQ(posts.received().back().name, gui::PYQ_FinishedConvertingAACToAIFFNotification);
        const QVariantMap& end = posts.received().back().userInfo;
        EXPECT_TRUE(gui::conversionWasCancelled(end));
        EXPECT_EQ(gui::leftOutOfUserInfo(end),
                  (gui::LeftOutFiles{gui::cancelledConversion(Source("a.m4a")),
                                     gui::cancelledConversion(Source("b.m4a"))}));
        EXPECT_EQ(TempFiles(), std::vector<std::string>{});

        held.Release();
        queue.convertAACToAIFFTitleArtistPosition(Source("c.m4a"), {}, {}, -1);
        UntilIdle(queue);
        EXPECT_EQ(rows.Titles(), (std::vector<std::string>{"kept", "c.aif"}));
        EXPECT_FALSE(gui::conversionWasCancelled(posts.received().back().userInfo));
        QFile::remove(QString::fromUtf8(GetFullPathNameNode(rows.At(1))));
    }
}

}  // namespace aacconversionqueuetest
