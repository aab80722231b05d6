// Every route a movie takes into the Video CD window's table reads the disk on a worker, and
// each brings the same rows and names the same files; also under ThreadSanitizer.

#include <gtest/gtest.h>

#include <QFileInfo>

#include <optional>
#include <utility>

#include "Engine/MPEG/VideoTrackInfo.h"
#include "GUI/ProjectWindow/Core/ProjectDocument.h"
#include "GUI/VideoLayout/VideoTrackRecords.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "tests/GUI/VideoWindow/VideoWindowFixture.h"
#include "tests/GUI/support/ReadRecorder.h"

namespace videowindowtest {
namespace videoroutes {

using VideoRoutesTest = VideoWindowFixture;

// Every route into the table, over a movie, a file that is no MPEG stream and a folder holding
// both: the Add panel and a drop, of the files and of their folder, and a project naming the
// files opened from its file. On each the folders are walked and the movies scanned on a
// worker, never on the main thread; the rows hold what a scan here finds, and the file that is
// no movie is named alike. A project keeps its rows: it names the file it cannot burn.
TEST_F(VideoRoutesTest, EveryRouteReadsOnAWorkerAndBringsTheSameRowsAndRefusals) {
    // Full path of a name inside the test's own directory, in the form the table and the alerts
    // use.
    const auto at = [this](const char* name) {
        return QString::fromStdString((dir.Path() / name).string());
    };
    CopyOf(VideoCDMovie(), "good/clip.mpg");
    dir.WriteFile("text/words.mpg", "not a movie");
    // The prefixes a- and b- fix the order by name: the movie comes first, then the text file, as
    // the expected lists below have them.
    CopyOf(VideoCDMovie(), "both/a-clip.mpg");
    dir.WriteFile("both/b-words.mpg", "not a movie");
    // The measure for every row below. The copies hold the same bytes as this movie, so their
    // scans must give the same version, duration and size. It runs on the main thread, before any
    // recorder exists.
    const MU_MPEG_Info scanned = gui::scanVideoFile(VideoCDMovie()).info;
    struct Input {
        const char* what;
        const char* folder;
        QStringList files;  // in the folder's order
        // The part of `files` that is no movie; the alert has to name exactly these.
        QStringList others;
        QStringList rows;  // as the Title column shows them
    };
    const Input inputs[] = {
        {"a movie", "good", {at("good/clip.mpg")}, {}, {"clip"}},
        {"no MPEG stream", "text", {at("text/words.mpg")}, {at("text/words.mpg")}, {}},
        {"a folder holding both",
         "both",
         {at("both/a-clip.mpg"), at("both/b-words.mpg")},
         {at("both/b-words.mpg")},
         {"a-clip"}},
    };
    // The order of the tests on this value matters little, but three groups do: the two folder
    // routes expect a walk, the two file routes expect none, and the open expects none and keeps
    // every row.
    enum class Route { kAddFiles, kDropFiles, kAddFolder, kDropFolder, kOpen };
    const std::pair<Route, const char*> routes[] = {{Route::kAddFiles, "Add panel, the files"},
                                                    {Route::kDropFiles, "drop of the files"},
                                                    {Route::kAddFolder, "Add panel, the folder"},
                                                    {Route::kDropFolder, "drop of the folder"},
                                                    {Route::kOpen, "project opened"}};
    // Asks the table's data source for each cell, so it compares what a user would see and not the
    // list behind it.
    const auto shownRows = [](gui::VCDLayoutCtlr& table) {
        QStringList shown;
        for (int row = 0; row < table.tableView()->numberOfRows(); ++row)
            shown << table
                         .tableViewObjectValueForTableColumnRow(*table.tableView(),
                                                                QStringLiteral("Title"), row)
                         .toString();
        return shown;
    };
    // Three inputs over five routes give fifteen runs, each with its own window and its own
    // recorders.
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.what);
        const QString folder = at(input.folder);
        for (const auto& [route, name] : routes) {
            SCOPED_TRACE(name);
            // Stays null on the open route until the document has been opened; the other routes
            // set it at once.
            gui::MovieDiscWinCtlr* w = nullptr;
            // Lies beside the folder and not in it: for "good" it is good.qmvcd next to good/, so
            // a walk of the folder doesn't meet it.
            const QString project = folder + QStringLiteral(".qmvcd");
            if (route == Route::kOpen) {
                // Saved by an older program that took every file.
                gui::ProjectDocument* document = NewDocument(QStringLiteral("VCD Movie"));
                auto* saving = dynamic_cast<gui::MovieDiscWinCtlr*>(document->projectWindow());
                ASSERT_NE(saving, nullptr);
                for (const QString& file : input.files) {
                    // Nodes are made by hand because a drop would leave out the file that is no
                    // movie. The title is the name without its last suffix, so words.mpg becomes
                    // "words".
                    FS_Node* node = initNode(
                        file.toUtf8().constData(),
                        QFileInfo(file).completeBaseName().toUtf8().constData(), nullptr, false);
                    AppendItem(saving->VLgetVideoListRef(), node);
                    saving->videoTable()->setupNodeInfo(node);
                }
                ASSERT_TRUE(document->writeToFile(project, QStringLiteral("VCD Movie")));
                // With the saving document closed, the open below has to build its rows from the
                // file.
                platform::kit::DocumentController::shared().closeAllDocuments();
            } else {
                w = &NewWindow();
            }
            // Alerts pile up over the runs, so each run compares with the count at its own start.
            const size_t before = alerts.shown().size();
            // Made after the project has been saved, so reads done while preparing it don't count
            // against the route.
            const testsupport::ReadRecorder<gui::VideoScanOffer> scans;
            const testsupport::ReadRecorder<gui::VideoWalkOffer> walks;
            const bool byFolder = route == Route::kAddFolder || route == Route::kDropFolder;
            // The folder routes hand over one path, the folder; the file routes hand over each
            // file.
            const QStringList given = byFolder ? QStringList{folder} : input.files;
            switch (route) {
                case Route::kAddFiles:
                case Route::kAddFolder:
                    AddThroughPanel(given);
                    break;
                case Route::kDropFiles:
                case Route::kDropFolder:
                    // The result tells only that the drop was taken. It is true even for the
                    // folder without a movie, because the files are judged later, on the worker.
                    EXPECT_TRUE(Drop(Table(), *FilesDrag(given), -1));
                    break;
                case Route::kOpen: {
                    // The optional keeps two outcomes apart: no value means the open is still
                    // running, while a null document means it ended in failure.
                    std::optional<platform::kit::Document*> opened;
                    platform::kit::DocumentController::shared()
                        .openDocumentWithContentsOfFileInBackground(
                            project, true, [&opened](platform::kit::Document* d) { opened = d; });
                    Until([&opened] { return opened.has_value(); }, "the open ended");
                    auto* document = dynamic_cast<gui::ProjectDocument*>(opened.value_or(nullptr));
                    ASSERT_NE(document, nullptr);
                    w = dynamic_cast<gui::MovieDiscWinCtlr*>(document->projectWindow());
                    ASSERT_NE(w, nullptr);
                    break;
                }
            }
            EXPECT_TRUE(scans.onMainThread().isEmpty())
                << scans.onMainThread().join(u',').toStdString();
            // List equality covers order and number, so each file must be scanned once and in the
            // folder's order.
            EXPECT_EQ(scans.onWorkers(), input.files);
            EXPECT_TRUE(walks.onMainThread().isEmpty());
            EXPECT_EQ(walks.onWorkers(), byFolder ? QStringList{folder} : QStringList{});

            gui::VCDLayoutCtlr& table = *w->videoTable();
            QStringList rows = input.rows;
            // An opened project keeps a row for each file it names. For the text folder that is
            // "words", where the other routes show no row.
            if (route == Route::kOpen) {
                rows.clear();
                for (const QString& file : input.files)
                    rows << QFileInfo(file).completeBaseName();
            }
            EXPECT_EQ(shownRows(table), rows);
            for (uint32_t i = 0; i < SizeOfList(table.listData()); ++i) {
                FS_Node* node = NodeAtIndex(table.listData(), i);
                const VideoTrackInfo* record = gui::videoTrackRecord(node);
                ASSERT_NE(record, nullptr);
                // A file that is no movie can have a row on the open route only. It still has a
                // record, with version, duration and size all zero.
                const bool movie =
                    !input.others.contains(QString::fromUtf8(GetFullPathNameNode(node)));
                EXPECT_EQ(record->mpegInfo.mpegVersion, movie ? scanned.mpegVersion : 0);
                EXPECT_EQ(record->mpegInfo.duration, movie ? scanned.duration : 0);
                EXPECT_EQ(record->mpegInfo.fileSize, movie ? scanned.fileSize : 0);
            }
            if (input.others.isEmpty()) {
                EXPECT_EQ(alerts.shown().size(), before);
            } else {
                // One alert for the whole run, however many files it names. Its title differs
                // between opening a project and adding files.
                ASSERT_EQ(alerts.shown().size(), before + 1);
                EXPECT_EQ(alerts.shown().back().title, route == Route::kOpen
                                                           ? "Project Items Unusable Title"
                                                           : "Invalid Video Track(s)");
                const QString message = alerts.shown().back().message;
                // Counting to exactly one catches a file that is left out of the message as well
                // as one named twice.
                for (const QString& other : input.others)
                    EXPECT_EQ(message.count(other + ": Left Out Not MPEG-1"), 1)
                        << message.toStdString();
            }
            // Ends the run with nothing open. On the open route the window belongs to the
            // document, so the document is closed; otherwise the fixture holds it. `w` must not be
            // used after this.
            if (route == Route::kOpen)
                platform::kit::DocumentController::shared().closeAllDocuments();
            else
                window.reset();
        }
    }
}

}  // namespace videoroutes
}  // namespace videowindowtest
