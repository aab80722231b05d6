// An MP3 CD project saved through its document: the tree and play-list blocks are made on the
// worker that writes the file, never by the window's step on the main thread, the file holds
// the very bytes the window's own record holds, and the layout takes no edit meanwhile.

#include <gtest/gtest.h>

#include <QFile>
#include <QWidget>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/Core/ProjectFileFields.h"
#include "GUI/ProjectWindow/Core/ProjectDocument.h"
#include "GUI/ProjectWindow/Core/ProjectMapsOnWorker.h"
#include "GUI/Services/TempFolderMgr.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/GUI/Mp3Window/Mp3WindowFixture.h"

namespace mp3windowtest {
namespace mp3projectsave {

struct SaveCase {
    const char* name;
    // The layout stands on its temporary outputs, as during a burn: the sources are stored.
    bool swapped;
};

class Mp3ProjectSaveTest : public Mp3WindowFixture, public testing::WithParamInterface<SaveCase> {
  protected:
    // A document's window holding a folder and three files, its play list reordered.
    gui::ProjectDocument* LaidOutDocument() {
        gui::ProjectDocument* document = NewDocument(QStringLiteral("MP3 CD"));
        documentWindow = document != nullptr
                             ? dynamic_cast<gui::Mp3WinCtlr*>(document->projectWindow())
                             : nullptr;
        if (documentWindow == nullptr)
            return nullptr;
        Tone("in/a.wav");
        Mp3("in/Album/b.mp3");
        Tone("in/Album/c.wav");
        EXPECT_TRUE(DropFiles({"in/a.wav", "in/Album"}));
        MoveItemTo(Model().listRef(), NodeAtIndex(Model().listRef(), 2), 0);
        return document;
    }
    // The record of the window's own save, its blocks made where it runs.
    LayoutFileIO SavedInPlace() {
        LayoutFileIO record;
        Win().saveLayout(record);
        return record;
    }
    QWidget* Outline() { return Win().outlet<QWidget>(QStringLiteral("dataLayoutView")); }
};

TEST_P(Mp3ProjectSaveTest, TheWorkerWritesTheSameBytesWhileTheLayoutTakesNoEdit) {
    gui::ProjectDocument* document = LaidOutDocument();
    ASSERT_NE(document, nullptr);
    ASSERT_EQ(SizeOfList(Model().listRef()), 3u);
    if (GetParam().swapped)
        Model().swapDictWithTree();
    const LayoutFileIO expected = SavedInPlace();
    ASSERT_TRUE(expected.FSTreeMap().has_value());
    ASSERT_TRUE(expected.FSListMap().has_value());

    // The write that Save and Save As both end in.
    const QString path = PathOf("saved.qmmp3");
    std::optional<platform::kit::Document::WriteEnd> end;
    document->writeToFileThen(path, document->fileType(),
                              [&end](platform::kit::Document::WriteEnd e) { end = e; });
    // The worker reads the layout until the save ends on the main thread.
    ASSERT_TRUE(Win().isWorking(gui::BaseLayoutWinCtlr::Work::Saving));
    EXPECT_TRUE(Win().layoutIsBusy());
    EXPECT_FALSE(Outline()->isEnabled());
    EXPECT_FALSE(DropFiles({"in/a.wav"}));
    // The swap back after a burn waits for the worker to have read the layout.
    bool swappedBack = false;
    if (GetParam().swapped)
        Win().afterSaving([&] {
            Model().swapDictWithTree();
            swappedBack = true;
        });
    EXPECT_FALSE(swappedBack);
    Until([&end] { return end.has_value(); }, "the save ended");
    ASSERT_EQ(end, platform::kit::Document::WriteEnd::Written);
    EXPECT_EQ(swappedBack, GetParam().swapped);
    EXPECT_FALSE(Model().isSwapped());
    EXPECT_FALSE(Win().layoutIsBusy());
    EXPECT_TRUE(Outline()->isEnabled());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const LayoutFileIO written(file.readAll());
    EXPECT_EQ(written.FSTreeMap(), expected.FSTreeMap());
    EXPECT_EQ(written.FSListMap(), expected.FSListMap());
    EXPECT_EQ(written.XMLData(), expected.XMLData());
    EXPECT_TRUE(DropFiles({"in/a.wav"}));
}

// A song converted for the disc is kept in the project as the user's file, also when saved
// around a burn: reopened once the temporary files went, as at the next start, it stands in
// the tree and the play list as it did, from the user's file.
TEST_F(Mp3ProjectSaveTest, AConvertedSongReopensAsTheUsersFile) {
    gui::ProjectDocument* document = NewDocument(QStringLiteral("MP3 CD"));
    documentWindow = dynamic_cast<gui::Mp3WinCtlr*>(document->projectWindow());
    ASSERT_NE(documentWindow, nullptr);
    const std::filesystem::path song = PathOf("in/Caf\xC3\xA9 song.m4a").toStdString();
    std::filesystem::create_directories(song.parent_path());
    ASSERT_EQ(isotest::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                "sine=frequency=440:duration=0.5", "-c:a", "aac", song.string()})
                  .exitCode,
              0);
    ASSERT_TRUE(DropFiles({"in/Caf\xC3\xA9 song.m4a"}));
    Until([&] { return !Model().isConvertingAAC() && PlayList().size() == 1; }, "the conversion");
    EXPECT_EQ(PlayList(), QStringList{QString::fromUtf8("Caf\xC3\xA9 song.mp3")});
    FS_Node* converted = NodeAtIndex(Model().listRef(), 0);
    const QString aiff = QString::fromUtf8(GetFullPathNameNode(converted));
    ASSERT_TRUE(gui::tmpFolderMgr->isInsideTempFolder(aiff));
    // Saved both as laid out and standing on the outputs, as during a burn.
    for (const bool swapped : {true, false}) {
        SCOPED_TRACE(swapped);
        if (swapped)
            Model().swapDictWithTree();
        const LayoutFileIO record = SavedInPlace();
        if (swapped)
            Model().swapDictWithTree();
        FS_Tree* tree = gui::treeOfMap(record.FSTreeMap());
        ASSERT_NE(tree, nullptr);
        FS_Node* kept = TreeNodeAtIndex(tree, GetRootTreeNode(tree), 0);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(std::filesystem::path(GetFullPathNameNode(kept)), song);
        termTree(tree);
    }
    const QString path = PathOf("mixtape.qmmp3");
    ASSERT_TRUE(document->writeToFile(path, document->fileType()));
    platform::kit::DocumentController::shared().closeAllDocuments();
    documentWindow = nullptr;
    Until([] { return platform::kit::liveWorkers() == 0; }, "workers ended");
    gui::tmpFolderMgr->removeAllTempFolders();
    ASSERT_FALSE(QFile::exists(aiff));

    gui::ProjectDocument* reopened = OpenDocument(path);
    ASSERT_NE(reopened, nullptr);
    documentWindow = dynamic_cast<gui::Mp3WinCtlr*>(reopened->projectWindow());
    ASSERT_NE(documentWindow, nullptr);
    EXPECT_EQ(Titles(Root()), QStringList{QString::fromUtf8("Caf\xC3\xA9 song.mp3")});
    EXPECT_EQ(PlayList(), QStringList{QString::fromUtf8("Caf\xC3\xA9 song.mp3")});
    FS_Node* kept = Child(Root(), "Caf\xC3\xA9 song.mp3");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(std::filesystem::path(GetFullPathNameNode(kept)), song);
}

INSTANTIATE_TEST_SUITE_P(Layouts, Mp3ProjectSaveTest,
                         testing::Values(SaveCase{"AsLaidOut", false},
                                         SaveCase{"SwappedForABurn", true}),
                         [](const auto& info) { return std::string(info.param.name); });

class Mp3ProjectSecondSaveTest : public Mp3ProjectSaveTest {};

// A save asked while one runs (a second Save, or a Save As before the first is done) follows
// it on the worker, not at once on the main thread; each ends written, in the order asked.
TEST_F(Mp3ProjectSecondSaveTest, FollowsTheFirstOnTheWorker) {
    gui::ProjectDocument* document = LaidOutDocument();
    ASSERT_NE(document, nullptr);
    const LayoutFileIO expected = SavedInPlace();
    std::vector<std::pair<QString, platform::kit::Document::WriteEnd>> ends;
    const QStringList paths{PathOf("first.qmmp3"), PathOf("second.qmmp3")};
    for (const QString& path : paths)
        document->writeToFileThen(path, document->fileType(),
                                  [&ends, path](platform::kit::Document::WriteEnd end) {
                                      ends.emplace_back(path, end);
                                  });
    EXPECT_FALSE(QFile::exists(paths[1]));  // not written on the main thread meanwhile
    Until([&ends] { return ends.size() == 2; }, "both saves ended");
    for (size_t i = 0; i < ends.size(); ++i) {
        EXPECT_EQ(ends[i].first, paths[static_cast<qsizetype>(i)]);
        EXPECT_EQ(ends[i].second, platform::kit::Document::WriteEnd::Written);
        QFile file(ends[i].first);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(LayoutFileIO(file.readAll()).XMLData(), expected.XMLData());
    }
    EXPECT_FALSE(Win().layoutIsBusy());
}

class Mp3ProjectSaveStepTest : public Mp3ProjectSaveTest {};

// The window's step of a save runs on the main thread: it leaves both blocks to the worker,
// which makes the same ones the step would have made.
TEST_F(Mp3ProjectSaveStepTest, TheWindowsStepLeavesBothBlocksToTheWorker) {
    ASSERT_NE(LaidOutDocument(), nullptr);
    const LayoutFileIO expected = SavedInPlace();
    LayoutFileIO record;
    gui::MapsWhenWritten maps;
    maps.noteDuring([&] { Win().saveLayout(record); });
    EXPECT_TRUE(maps.noted());
    EXPECT_NE(record.FSTreeMap(), expected.FSTreeMap());
    EXPECT_NE(record.FSListMap(), expected.FSListMap());
    maps.encodeInto(record);
    EXPECT_EQ(record.FSTreeMap(), expected.FSTreeMap());
    EXPECT_EQ(record.FSListMap(), expected.FSListMap());
}

}  // namespace mp3projectsave
}  // namespace mp3windowtest
