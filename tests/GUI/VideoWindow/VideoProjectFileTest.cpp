// A Video CD project in its file: the movie list and the destination only, reopened through
// the program's "VCD Movie" and "SVCD Movie" documents; a missing or unreadable list reopens
// empty.

#include <gtest/gtest.h>

#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/Core/ProjectDocument.h"
#include "Platform/Kit/Core/PropertyList/PropertyList.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"
#include "tests/GUI/VideoWindow/VideoWindowFixture.h"
#include "tests/GUI/support/LayoutFills.h"

namespace videowindowtest {
namespace videoprojectfile {

using namespace platform::emulator;

// Keeps the bytes of the last save beside the window fixture, so one test can check both the
// reopened project and the raw keys. Saved fills them and SavedKeys reads them, so Saved has to
// run first.
class VideoProjectFileTest : public VideoWindowFixture {
  protected:
    // The record as written to disk and read back.
    LayoutFileIO Saved(gui::MovieDiscWinCtlr& w) {
        // Goes through bytes rather than returning the filled object, so a value lost in writing
        // or parsing shows up in the tests. If no data comes out, the expectation fails and the
        // empty bytes are parsed instead.
        LayoutFileIO file;
        w.saveLayout(file);
        const std::optional<QByteArray> data = file.XMLData();
        EXPECT_TRUE(data.has_value());
        saved = data.value_or(QByteArray());
        return LayoutFileIO(saved);
    }
    QStringList SavedKeys() const {
        // Bytes that can't be read as a property list end as an empty map, so the key comparison
        // fails with an empty list.
        QStringList keys = platform::kit::PropertyList::read(saved).value_or(QVariant())
                               .toMap()
                               .keys();
        keys.removeAll(QStringLiteral("Signature"));
        // List equality depends on order, so the tests write their expected keys in sorted order
        // too.
        keys.sort();
        return keys;
    }
    // A second window that loads `file` as a project opened from disk.
    static std::unique_ptr<gui::VCDWinCtlr> Reopened(const LayoutFileIO& file) {
        // The record is handed over before the window is asked for, and the tests read drive, rows
        // and outlets from the controller returned. The shared pointer holds a copy, so the
        // caller's record is not tied to this window.
        auto reopened = std::make_unique<gui::VCDWinCtlr>();
        reopened->setLayoutFile(std::make_shared<LayoutFileIO>(file));
        reopened->window();
        return reopened;
    }
    // Reads the titles from the list itself, not through the table's columns. A null list gives no
    // titles.
    static QStringList TitlesOf(gui::MovieDiscWinCtlr& w) {
        QStringList titles;
        FS_List* list = w.VLgetVideoListRef();
        for (uint32_t i = 0; list != nullptr && i < SizeOfList(list); ++i)
            titles << QString::fromUtf8(GetTitleNode(NodeAtIndex(list, static_cast<uint32_t>(i))));
        return titles;
    }

    // Property list bytes of the latest Saved call; empty until then.
    QByteArray saved;
};

// The typed title must be absent in two places: among the six saved keys, and in the title field
// of the reopened window.
TEST_F(VideoProjectFileTest, ARecorderProjectKeepsTheListAndTheDriveButNotTheTitle) {
    const uint32_t recorder = PlugAndLaunch(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    NewWindow();
    AddMovies({CopyOf(VideoCDMovie(), "first.mpg"), CopyOf(VideoCDMovie(), "second.mpg")});
    window->outlet<platform::kit::TextField>(QStringLiteral("videoTitleField"))
        ->setStringValue(QStringLiteral("HOLIDAY"));
    ChooseDestination(recorder);
    const LayoutFileIO file = Saved(*window);
    EXPECT_EQ(SavedKeys(), (QStringList{"Destination Model", "Destination Path",
                                        "Destination Place", "Destination Vendor",
                                        "Destination Version", "FSList Map"}));
    ExpectSavedDrive(file, recorder);

    auto reopened = Reopened(file);
    // The recorder is still plugged in, so the saved drive has to lead back to the same device
    // reference.
    EXPECT_EQ(reopened->dstDriveRef, recorder);
    EXPECT_EQ(TitlesOf(*reopened), (QStringList{"first", "second"}));
    // One track for each of the two movies.
    EXPECT_EQ(reopened->numTracks, 2);
    EXPECT_EQ(reopened->outlet<platform::kit::TextField>(QStringLiteral("videoTitleField"))
                  ->stringValue(),
              QString());
    // The records were built again: the length shows.
    EXPECT_EQ(reopened->videoTable()->tableViewObjectValueForTableColumnRow(
                  *reopened->videoTable()->tableView(), QStringLiteral("Length"), 1),
              "0:05");
}

// With the image writer as destination no vendor, model, version or place is expected, just the
// path beside the list.
TEST_F(VideoProjectFileTest, AnImageWriterProjectKeepsOnlyItsPath) {
    PlugAndLaunch(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    NewWindow();
    ChooseDestination(kImageFileDeviceRef);
    // Only the path string matters here; the test writes no file at that place.
    const QString path = QString::fromStdString((dir.Path() / "movie.qrz").string());
    window->cdImageWriterPath = path;
    const LayoutFileIO file = Saved(*window);
    EXPECT_EQ(SavedKeys(), (QStringList{"Destination Path", "FSList Map"}));
    EXPECT_EQ(file.FSListMap(), QByteArray()) << "an empty list gives empty data";
    auto reopened = Reopened(file);
    EXPECT_EQ(reopened->dstDriveRef, kImageFileDeviceRef);
    EXPECT_EQ(reopened->cdImageWriterPath, path);
}

TEST_F(VideoProjectFileTest, AMissingOrUnreadableListReopensEmpty) {
    PlugAndLaunch(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    // Three cases: no map at all, since the empty one is never set below, then four bytes, then
    // 300 bytes of 0xff.
    const QByteArray maps[] = {QByteArray(), QByteArray("TMND"), QByteArray(300, '\xff')};
    for (const QByteArray& map : maps) {
        LayoutFileIO file;
        if (!map.isEmpty())
            file.SetFSListMap(map);
        auto reopened = Reopened(file);
        // The list has to exist and hold nothing; a null list would not do. The byte count in the
        // message, 0, 4 or 300, tells which case failed.
        ASSERT_NE(reopened->VLgetVideoListRef(), nullptr);
        EXPECT_EQ(SizeOfList(reopened->VLgetVideoListRef()), 0u) << map.size();
    }
}

TEST_F(VideoProjectFileTest, TheChoosersTypeNamesMakeTheTwoWindows) {
    PlugAndLaunch(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    // One row for each type name: the layout type its window and table must report, a movie of the
    // matching kind, and the file name it is saved under.
    struct Kind {
        const char* type;
        int layoutType;
        QString movie;
        const char* file;
    };
    const Kind kinds[] = {{"VCD Movie", 6, VideoCDMovie(), "trip.qmvcd"},
                          {"SVCD Movie", 8, SuperVideoCDMovie(), "trip.qmsvcd"}};
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.type);
        gui::ProjectDocument* document = NewDocument(QString::fromLatin1(kind.type));
        ASSERT_NE(document, nullptr);
        // The cast goes to the common base class, so one loop body serves both windows.
        auto* w = dynamic_cast<gui::MovieDiscWinCtlr*>(document->projectWindow());
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->currentLayoutType, kind.layoutType);
        EXPECT_EQ(w->videoTable()->currentLayoutType(), kind.layoutType);
        EXPECT_TRUE(w->windowTitleForDocumentDisplayName(QStringLiteral("Trip"))
                        .endsWith(QStringLiteral(" - Trip")));
        const auto drag = FilesDrag({kind.movie});
        ASSERT_TRUE(w->videoTable()->tableViewAcceptDropRowDropOperation(
            *w->videoTable()->tableView(), platform::kit::DraggingInfo(*drag), -1,
            platform::kit::DropOperation::On));
        // The dropped movie arrives after the drop call has returned. Saving before the fill has
        // ended could write a list without it.
        ASSERT_TRUE(testsupport::WaitForLayoutFills());
        const QString path = QString::fromStdString((dir.Path() / kind.file).string());
        ASSERT_TRUE(document->writeToFile(path, QString::fromLatin1(kind.type)));
        // Only the path is given here, not the type name, so the right kind of window has to come
        // back from the file alone.
        gui::ProjectDocument* reopened = OpenDocument(path);
        ASSERT_NE(reopened, nullptr);
        auto* again = dynamic_cast<gui::MovieDiscWinCtlr*>(reopened->projectWindow());
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->videoTable()->currentLayoutType(), kind.layoutType);
        EXPECT_EQ(SizeOfList(again->VLgetVideoListRef()), 1u);
    }
}

}  // namespace videoprojectfile
}  // namespace videowindowtest
