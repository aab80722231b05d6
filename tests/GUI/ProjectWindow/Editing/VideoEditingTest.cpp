// Editing of the video track table with MPEG files made by ffmpeg: the MPEG version each
// window takes, the track limit, the total time against ffprobe, the preview's fields and
// removal.

#include <gtest/gtest.h>

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>

#include <cmath>
#include <memory>

#include "Engine/MPEG/VideoTrackInfo.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/ProjectWindow/Core/ProjectDocument.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Widgets/Controls/Drawer.h"
#include "Platform/Kit/Widgets/Documents/Document.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"
#include "tests/GUI/ProjectWindow/support/ProjectWindowFixture.h"
#include "tests/GUI/support/LayoutFills.h"
#include "tests/support/TempDir.h"

namespace projectwindowtest {
namespace videoeditingtest {

using platform::kit::TableView;

// The movies, made once for the whole program.
struct Movies {
    // The folder belongs to the same object as the paths, so the movies stay on disk as long as
    // the paths can be used.
    testsupport::TempDir folder;
    QString vcd, svcd, dvd, vcd65, vcd70;
};

// Runs ffmpeg with the given arguments between the common options and the output path, because
// ffmpeg applies options to the file that follows them. A failure is recorded against the running
// test and the path is returned anyway, so later checks in that test may fail as well.
QString MakeMovie(const testsupport::TempDir& folder, const char* name, const QStringList& args) {
    const QString path = QString::fromStdString((folder.Path() / name).string());
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", QStringList{"-v", "error", "-y"} + args + QStringList{path});
    EXPECT_TRUE(ffmpeg.waitForFinished(60000));
    EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    return path;
}

// Gives the two inputs, a generated picture and stereo silence, and the length. Both inputs are
// endless, so without -t the encoding would not stop. Callers append the target format, and
// MakeMovie the output path.
QStringList Source(const char* video, double seconds) {
    return {"-f", "lavfi",
            "-i", QString::fromLatin1(video),
            "-f", "lavfi",
            "-i", "anullsrc=r=44100:cl=stereo",
            "-t", QString::number(seconds)};
}

const Movies& TheMovies() {
    // The static local runs the encoding on the first call only, and later calls get the same
    // files. Tests that need no movie do not pay for it.
    static const std::unique_ptr<Movies> movies = [] {
        auto made = std::make_unique<Movies>();
        made->vcd =
            MakeMovie(made->folder, "pal-vcd.mpg",
                      Source("testsrc=s=352x288:r=25", 2) + QStringList{"-target", "pal-vcd"});
        // The aspect is set explicitly because the preview test expects the text "4:3 TV" for this
        // movie.
        made->svcd = MakeMovie(made->folder, "pal-svcd.mpg",
                               Source("testsrc=s=480x576:r=25", 2) +
                                   QStringList{"-target", "pal-svcd", "-aspect", "4:3"});
        made->dvd =
            MakeMovie(made->folder, "mpeg2-720.mpg",
                      Source("testsrc=s=720x576:r=25", 2) + QStringList{"-target", "pal-dvd"});
        // The two long movies give a sum above one minute: 65 and 70 seconds make 135, shown as
        // 2:15.
        made->vcd65 = MakeMovie(
            made->folder, "m65.mpg",
            Source("color=c=black:s=352x288:r=25", 65) + QStringList{"-target", "pal-vcd"});
        made->vcd70 = MakeMovie(
            made->folder, "m70.mpg",
            Source("color=c=black:s=352x288:r=25", 70) + QStringList{"-target", "pal-vcd"});
        return made;
    }();
    return *movies;
}

// The csv format with p=0 prints the bare number without a section name, so the trimmed output
// converts directly. Output that is not a number gives 0.
double FfprobeSeconds(const QString& path) {
    QProcess ffprobe;
    ffprobe.start("ffprobe",
                  {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path});
    EXPECT_TRUE(ffprobe.waitForFinished(30000));
    return QString::fromLatin1(ffprobe.readAllStandardOutput()).trimmed().toDouble();
}

class VideoEditingTest : public ProjectWindowFixture {
  protected:
    static TableView* Table(ReferenceWinCtlr& w) {
        return w.outlet<TableView>(QStringLiteral("vcdLayoutView"));
    }
    static QString Text(ReferenceWinCtlr& w, const char* outlet) {
        return w.outlet<QLabel>(QString::fromLatin1(outlet))->text();
    }
    // Adds through the end handler of the open panel, as if the user had confirmed it, and waits
    // until the background fills are done. Callers can therefore check the list and the fields
    // right after it.
    static void Add(ReferenceWinCtlr& w, const QStringList& paths) {
        w.openVideoPanelDidEndLayout(paths, platform::kit::kOKButton);
        testsupport::WaitForLayoutFills();
    }
    std::vector<QString> AlertTitles() const {
        std::vector<QString> titles;
        for (const platform::kit::ShownAlert& alert : alerts.shown())
            titles.push_back(alert.title);
        return titles;
    }
    // Reads the MPEG data of a track from the list node at the given row. The row is not checked
    // here, so callers assert the list size first; the reference is good only while the track
    // stays in the list.
    static const MU_MPEG_Info& InfoAt(ReferenceWinCtlr& w, uint16_t row) {
        return static_cast<VideoTrackInfo*>(UsrData(NodeAtIndex(w.VLgetVideoListRef(), row)))
            ->mpegInfo;
    }
};

TEST_F(VideoEditingTest, EachWindowTakesItsMpegVersionAndRefusesTheOtherOnce) {
    const Movies& m = TheMovies();
    struct Case {
        const char* name;
        // A plain function pointer is enough, since the lambdas below capture nothing. Each window
        // is made inside the loop, so the cases do not share one.
        std::unique_ptr<ReferenceWinCtlr> (*make)();
        QString taken;
        QString refused;
    };
    const Case cases[] = {
        {"Video CD", [] { return std::unique_ptr<ReferenceWinCtlr>(new ReferenceVCDWinCtlr); },
         m.vcd, m.svcd},
        {"Super Video CD",
         [] { return std::unique_ptr<ReferenceWinCtlr>(new ReferenceSVCDWinCtlr); }, m.svcd, m.vcd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ReferenceWinCtlr> w = c.make();
        w->showWindow();
        // The alerts of both cases gather in one list, so each case counts from where the previous
        // one ended.
        const size_t before = alerts.shown().size();
        // The accepted file stands between two refused ones: a refusal must not stop the paths
        // after it, and two refusals must still give one alert.
        Add(*w, {c.refused, c.taken, c.refused});
        EXPECT_EQ(SizeOfList(w->VLgetVideoListRef()), 1U);
        EXPECT_EQ(Table(*w)->numberOfRows(), 1);
        EXPECT_EQ(Text(*w, "numVideoItemsField"), "1");
        ASSERT_EQ(alerts.shown().size(), before + 1) << "one alert for several refused files";
        EXPECT_EQ(alerts.shown().back().title, "Invalid Video Track(s)");
        EXPECT_EQ(alerts.shown().back().message, "Video Tracks Will NOT Be Added");
        QCoreApplication::processEvents();  // the alert answered
    }
}

TEST_F(VideoEditingTest, TheNinetyNinthTrackIsRefusedAndTheLaterPathsDropped) {
    auto w = OpenWindow<ReferenceVCDWinCtlr>();
    // The same path may be added repeatedly, each time as a track of its own, so one movie is
    // enough to reach the limit of 98.
    Add(*w, QStringList(98, TheMovies().vcd));
    EXPECT_EQ(SizeOfList(w->VLgetVideoListRef()), 98U);
    EXPECT_TRUE(alerts.shown().empty());
    // None of the three fits. The first one ends the adding, so there is one alert and not three.
    Add(*w, QStringList(3, TheMovies().vcd));
    EXPECT_EQ(SizeOfList(w->VLgetVideoListRef()), 98U);
    // Shown once the progress sheet of the addings is gone.
    testsupport::pumpUntil([this] { return !alerts.shown().empty(); });
    ASSERT_EQ(alerts.shown().size(), 1U);
    EXPECT_EQ(alerts.shown().back().title, "Too Many Tracks Title");
    EXPECT_EQ(alerts.shown().back().message, "Too Many Video Tracks");
}

TEST_F(VideoEditingTest, TheTotalTimeAddsWholeSecondsAsFfprobeMeasuresThem) {
    const Movies& m = TheMovies();
    auto w = OpenWindow<ReferenceVCDWinCtlr>();
    Add(*w, {m.vcd65, m.vcd70});
    ASSERT_EQ(SizeOfList(w->VLgetVideoListRef()), 2U);
    // The durations are measured by a separate tool, so the window's values are not compared with
    // themselves.
    const double probed[] = {FfprobeSeconds(m.vcd65), FfprobeSeconds(m.vcd70)};
    for (uint16_t row = 0; row < 2; ++row)
        EXPECT_NEAR(InfoAt(*w, row).duration, probed[row], 0.5) << row;
    // Each track is cut to whole seconds before adding. With 65.6 and 70.6 seconds, for example,
    // cutting only the sum would give 136 instead of 135.
    EXPECT_EQ(std::floor(probed[0]) + std::floor(probed[1]), 135);
    EXPECT_EQ(w->totalTimeInSeconds, 135U);
    // 135 seconds are 2 times 60 plus 15.
    EXPECT_EQ(Text(*w, "totalTimeField"), "2:15");
}

TEST_F(VideoEditingTest, ThePreviewShowsSizeStandardRateDurationAndAspect) {
    const Movies& m = TheMovies();
    struct Case {
        // One movie and the texts its preview must show. The info is a pattern because the file
        // size depends on the encoder, and a null aspect means that the aspect is not checked.
        const char* name;
        bool superVideo;
        QString path;
        const char* frameSize;
        const char* info;  // a pattern
        const char* aspect;
    };
    // The first pattern takes a size with at most one decimal, such as "MPEG-1 (700 KB)". The
    // 720x576 movie expects a frame size that ends in a space, with no standard named after it.
    const Case cases[] = {
        {"VCD", false, m.vcd, "352x288 PAL", R"(^MPEG-1 \(\d+(\.\d)? (KB|MB)\)$)", nullptr},
        {"SVCD 4:3", true, m.svcd, "480x576 PAL", R"(^MPEG-2 \()", "4:3 TV"},
        {"720x576", true, m.dvd, "720x576 ", R"(^MPEG-2 \()", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both branches of the conditional need a common type, so the first is cast to the base
        // and the second converts to it.
        std::unique_ptr<ReferenceWinCtlr> w(
            c.superVideo ? static_cast<ReferenceWinCtlr*>(new ReferenceSVCDWinCtlr)
                         : new ReferenceVCDWinCtlr);
        w->showWindow();
        Add(*w, {c.path});
        ASSERT_EQ(SizeOfList(w->VLgetVideoListRef()), 1U);
        Table(*w)->selectRow(0);
        // The handler is called directly after the selection; it fills the preview fields from the
        // selected row.
        w->VLtableViewSelectionDidChange(nullptr);
        EXPECT_EQ(Text(*w, "previewTitleField"), QFileInfo(c.path).fileName());
        EXPECT_EQ(Text(*w, "previewFrameSizeField"), QLatin1String(c.frameSize));
        EXPECT_EQ(Text(*w, "previewFrameRateField"), "25.00fps");
        EXPECT_TRUE(QRegularExpression(QLatin1String(c.info))
                        .match(Text(*w, "previewFileInfoField"))
                        .hasMatch())
            << Text(*w, "previewFileInfoField").toStdString();
        EXPECT_EQ(Text(*w, "previewDurationField"), "0:02");
        // A null pointer here would make an invalid string, and such cases have no expected
        // aspect.
        if (c.aspect != nullptr)
            EXPECT_EQ(Text(*w, "previewAspectField"), QLatin1String(c.aspect));
        EXPECT_TRUE(w->outlet<QPushButton>(QStringLiteral("removeVideoTrackButton"))->isEnabled());
        // The picture comes from the sound module, loaded on a worker for the first preview:
        // its view is made once the media system is ready.
        auto* movie = w->outlet<QWidget>(QStringLiteral("moviePreview"));
        ASSERT_NE(movie, nullptr);
        Until([&] { return movie->findChild<QWidget*>(QStringLiteral("movieVideoWidget")); },
              "the movie's view");
    }
}

TEST_F(VideoEditingTest, TwoSelectedRowsCloseThePreviewAndEmptyItsFields) {
    auto w = OpenWindow<ReferenceVCDWinCtlr>();
    Add(*w, {TheMovies().vcd, TheMovies().vcd});
    Table(*w)->selectRow(0);
    w->VLtableViewSelectionDidChange(nullptr);
    // The double action opens the drawer, so the closing checked below starts from an open one.
    w->doubleVideoAction(nullptr);
    auto* drawer = w->outlet<platform::kit::Drawer>(QStringLiteral("videoPreviewDrawer"));
    EXPECT_EQ(drawer->state(), platform::kit::Drawer::State::Open);
    // The second argument extends the selection, so rows 0 and 1 are now both selected. The
    // preview can show one track only.
    Table(*w)->selectRow(1, true);
    w->VLtableViewSelectionDidChange(nullptr);
    EXPECT_EQ(drawer->state(), platform::kit::Drawer::State::Closed);
    for (const char* field :
         {"previewTitleField", "previewFileInfoField", "previewFrameSizeField",
          "previewFrameRateField", "previewDurationField", "previewAspectField"})
        EXPECT_EQ(Text(*w, field), QString()) << field;
    EXPECT_FALSE(w->outlet<QPushButton>(QStringLiteral("videoOptionsButton"))->isEnabled());
}

TEST_F(VideoEditingTest, ThePreviewVolumeOutlivesTheDrawer) {
    auto w = OpenWindow<ReferenceVCDWinCtlr>();
    Add(*w, {TheMovies().vcd});
    Table(*w)->selectRow(0);
    w->VLtableViewSelectionDidChange(nullptr);
    auto* drawer = w->outlet<platform::kit::Drawer>(QStringLiteral("videoPreviewDrawer"));
    // The toggle opens the drawer the first time and closes it the second. The volume is set in
    // between, while the drawer is open.
    w->VLtoggleVideoOptions(nullptr);
    w->setPreviewVolume(51);
    w->VLtoggleVideoOptions(nullptr);
    EXPECT_EQ(drawer->state(), platform::kit::Drawer::State::Closed);
    // The volume is read after the drawer has closed, so it must have been kept outside the
    // drawer's controls.
    EXPECT_EQ(w->currentMovieVolume, 51);
    w->currentMovieVolume = 255;  // what the drawer closing keeps wins
    w->VLtoggleVideoOptions(nullptr);
    // A different value from the first round shows that each closing stores the volume anew and
    // does not leave the 255 written above.
    w->setPreviewVolume(102);
    w->VLtoggleVideoOptions(nullptr);
    EXPECT_EQ(w->currentMovieVolume, 102);
}

TEST_F(VideoEditingTest, RemovingTheOnlyTrackMarksTheDocumentEdited) {
    // This test needs a real document, since the edited mark belongs to the document and not to
    // the window.
    gui::ProjectDocument* document = NewDocument(QStringLiteral("VCD Movie"));
    ReferenceWinCtlr* w = WindowOf(document);
    ASSERT_NE(w, nullptr);
    Add(*w, {TheMovies().vcd});
    // The change count is cleared after the adding, so the mark checked at the end can only come
    // from the removal.
    document->updateChangeCount(platform::kit::Document::Change::Cleared);
    ASSERT_FALSE(document->isDocumentEdited());
    Table(*w)->selectRow(0);
    w->VLremoveVideoTrack(nullptr);
    EXPECT_EQ(SizeOfList(w->VLgetVideoListRef()), 0U);
    EXPECT_EQ(Text(*w, "numVideoItemsField"), "0");
    EXPECT_EQ(Text(*w, "totalTimeField"), "0:00");
    EXPECT_TRUE(document->isDocumentEdited());
}

TEST_F(VideoEditingTest, NothingIsAddedOrRemovedWhileTheBurnChecksHoldTheLayout) {
    auto w = OpenWindow<ReferenceVCDWinCtlr>();
    Add(*w, {TheMovies().vcd});
    // While this work is marked as running, adding and removing do nothing: the count stays at 1
    // after one attempt of each.
    w->setWorking(gui::BaseLayoutWinCtlr::Work::LinkCheck, true);
    Add(*w, {TheMovies().vcd});
    // A row is selected, so the removal is refused because of the running work and not for want of
    // a track.
    Table(*w)->selectRow(0);
    w->VLremoveVideoTrack(nullptr);
    EXPECT_EQ(SizeOfList(w->VLgetVideoListRef()), 1U);
    w->setWorking(gui::BaseLayoutWinCtlr::Work::LinkCheck, false);
    // The selection is unchanged and only the mark is gone, so the same call now removes the
    // track.
    w->VLremoveVideoTrack(nullptr);
    EXPECT_EQ(SizeOfList(w->VLgetVideoListRef()), 0U);
}

}  // namespace videoeditingtest
}  // namespace projectwindowtest
