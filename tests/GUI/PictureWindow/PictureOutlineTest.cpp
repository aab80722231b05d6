// The picture outline's drops: the extension filter in any letter case, packages left out,
// links to folders as plain items, picture drags only, no sessions and no session question.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "Engine/FileTree/FS_Node.h"
#include "GUI/DataLayout/LayoutDrags.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "tests/GUI/PictureWindow/PictureWindowFixture.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/GUI/support/LayoutFills.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/PictureBytes.h"

namespace picturewindowtest {
namespace pictureoutlinetest {

namespace fs = std::filesystem;
using platform::kit::kDragOperationMove;
using platform::kit::kDragOperationNone;

// Sorting without regard to case makes the expected lists independent of the order the tree keeps:
// B.JPG stands between a.jpg and c.Jpg, where a plain sort would put it first. Only direct
// children are listed, so a subfolder needs a call of its own.
QStringList Titles(FS_Node* folder) {
    QStringList titles;
    for (uint32_t i = 0; i < GetNumberOfChildren(folder); ++i)
        titles << QString::fromUtf8(GetTitleNode(GetChildNodeAtIndex(folder, i)));
    titles.sort(Qt::CaseInsensitive);
    return titles;
}

// Each test starts with a picture window whose outline is empty and a folder on disk that mixes
// pictures, other files and packages.
class PictureOutlineTest : public PictureWindowFixture {
  protected:
    void SetUp() override {
        dir.WriteFile("pics/a.jpg", testsupport::JpegBytes());
        dir.WriteFile("pics/B.JPG", testsupport::JpegBytes());
        dir.WriteFile("pics/c.Jpg", testsupport::JpegBytes());
        dir.WriteFile("pics/d.png", "d");
        dir.WriteFile("pics/notes.txt", "n");
        dir.WriteFile("pics/Sub/e.jpg", testsupport::JpegBytes());
        // Two kinds of package: Viewer.app has the telling extension, while Album looks like a
        // plain folder but for its Contents/Info.plist. Each holds a JPEG, so the filter cannot
        // leave them out merely for having no picture inside.
        dir.WriteFile("pics/Viewer.app/Contents/Info.plist", "<plist/>");
        dir.WriteFile("pics/Viewer.app/Contents/inside.jpg", testsupport::JpegBytes());
        dir.WriteFile("pics/Album/Contents/Info.plist", "<plist/>");
        dir.WriteFile("pics/Album/cover.jpg", testsupport::JpegBytes());
        NewPictureWindow();
    }
};

// JPEG files by any of their names enter; every other file is named as no JPEG picture, alone
// and inside a folder.
TEST_F(PictureOutlineTest, AFolderBringsItsJpegsInAnyCaseAndNoPackage) {
    // With the three spellings of .jpg from SetUp, these two cover the other JPEG extensions, one
    // of them in capitals. They are written before the drop, which reads the folder from disk.
    dir.WriteFile("pics/f.jpeg", testsupport::JpegBytes());
    dir.WriteFile("pics/g.JPE", testsupport::JpegBytes());
    // Alerts are counted from here, so the later check for one more means one alert for the whole
    // drop, however many files were left out.
    const size_t before = alerts.shown().size();
    ASSERT_TRUE(Drop(Model(), *FilesDrag({PathOf("pics"), PathOf("pics/d.png")}), Root()));
    EXPECT_EQ(Titles(Root()), QStringList{"pics"}) << "the PNG beside it stays out";
    FS_Node* pics = Child(Root(), "pics");
    // Viewer.app and Album are absent here, as are d.png and notes.txt; Sub stays because it is a
    // plain folder with a picture in it.
    EXPECT_EQ(Titles(pics), (QStringList{"a.jpg", "B.JPG", "c.Jpg", "f.jpeg", "g.JPE", "Sub"}));
    EXPECT_EQ(Titles(Child(pics, "Sub")), QStringList{"e.jpg"});
    ASSERT_EQ(alerts.shown().size(), before + 1);
    const QString message = alerts.shown().back().message;
    // The PNG beside the folder and the one in it, the text file in it.
    EXPECT_EQ(message.count(PathOf("pics/d.png") + ": Left Out Not JPEG"), 2)
        << message.toStdString();
    EXPECT_EQ(message.count(PathOf("pics/notes.txt") + ": Left Out Not JPEG"), 1);
}

TEST_F(PictureOutlineTest, DropsWithNothingToTakeShowNoDropPosition) {
    struct Case {
        const char* what;
        QStringList paths;
        unsigned expected;
    };
    // One path the filter takes is enough to allow the drop: the mix is a package, a PNG and one
    // JPEG, and still gives a move. The rows before it hold nothing to take and give none.
    const Case cases[] = {
        {"an application package", {PathOf("pics/Viewer.app")}, kDragOperationNone},
        {"a package by its Info.plist", {PathOf("pics/Album")}, kDragOperationNone},
        {"other extensions", {PathOf("pics/d.png"), PathOf("pics/notes.txt")}, kDragOperationNone},
        {"a mix",
         {PathOf("pics/Viewer.app"), PathOf("pics/d.png"), PathOf("pics/a.jpg")},
         kDragOperationMove},
        {"a plain folder", {PathOf("pics/Sub")}, kDragOperationMove},
    };
    // These calls only validate, so all cases meet the same empty outline. The title check after
    // the real drop would also show a leftover, such as Sub from the last case.
    for (const Case& c : cases)
        EXPECT_EQ(Validate(Model(), *FilesDrag(c.paths), Root()), c.expected) << c.what;

    ASSERT_TRUE(
        Drop(Model(),
             *FilesDrag({PathOf("pics/Viewer.app"), PathOf("pics/d.png"), PathOf("pics/a.jpg")}),
             Root()));
    EXPECT_EQ(Titles(Root()), QStringList{"a.jpg"}) << "a mix adds only what the filter takes";
    // A drop on a file row is refused.
    EXPECT_EQ(Validate(Model(), *FilesDrag({PathOf("pics/B.JPG")}), Child(Root(), "a.jpg")),
              kDragOperationNone);
}

// Both drags come from inside the program rather than from a file manager. The picture outline
// must tell them by the kind of data on the pasteboard.
TEST_F(PictureOutlineTest, SessionAndDataOutlineDragsAreRefused) {
    platform::kit::Pasteboard session;
    session.setItems(gui::datalayout::kSessionImportTableViewPboardType, {QVariant(1), QVariant(0)},
                     Model().outlineView());
    EXPECT_EQ(Validate(Model(), *session.mimeData(), Root()), kDragOperationNone);

    platform::kit::OutlineView view;  // outlives its model
    gui::DataLayoutCtlr data;
    data.install(view);
    // The data outline is given a.jpg, a file the picture filter would take. The refusal below
    // therefore comes from where the drag began and not from the file's extension.
    ASSERT_TRUE(Drop(data, *FilesDrag({PathOf("pics/a.jpg")}), GetRootTreeNode(data.treeData())));
    platform::kit::Pasteboard fromData;
    data.outlineViewWriteItemsToPasteboard(
        view,
        {reinterpret_cast<platform::kit::OutlineItem>(
            GetChildNodeAtIndex(GetRootTreeNode(data.treeData()), 0))},
        fromData);
    EXPECT_EQ(Validate(Model(), *fromData.mimeData(), Root()), kDragOperationNone);
}

// The rows travel by pasteboard from the window's outline to a second controller that has a view
// but no window. The nodes that arrive must be lasting ones, not marked as temporary.
TEST_F(PictureOutlineTest, ItemsCopyBetweenPictureOutlinesWithoutTemporaryMarks) {
    ASSERT_TRUE(Drop(Model(), *FilesDrag({PathOf("pics/Sub"), PathOf("pics/a.jpg")}), Root()));
    platform::kit::OutlineView view;  // outlives its model
    gui::PictureLayoutCtlr other;
    other.install(view);
    platform::kit::Pasteboard drag;
    ASSERT_TRUE(Model().outlineViewWriteItemsToPasteboard(
        *Model().outlineView(),
        {reinterpret_cast<platform::kit::OutlineItem>(Child(Root(), "Sub"))}, drag));
    FS_Node* otherRoot = GetRootTreeNode(other.treeData());
    // The same rows that a data outline may not send are welcome when they come from a picture
    // outline.
    ASSERT_EQ(Validate(other, *drag.mimeData(), otherRoot), kDragOperationMove);
    // The drop is accepted directly, not through Drop, so there is no wait for fills: the copied
    // rows are expected in the tree as soon as the call returns.
    ASSERT_TRUE(other.outlineViewAcceptDropItemChildIndex(
        view, platform::kit::DraggingInfo(*drag.mimeData()),
        reinterpret_cast<platform::kit::OutlineItem>(otherRoot), -1));
    FS_Node* copied = Child(otherRoot, "Sub");
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(Titles(copied), QStringList{"e.jpg"});
    EXPECT_FALSE(copied->IsTemp());

    // A move inside the outline: a folder cannot go into itself.
    platform::kit::Pasteboard move;
    // The second half stays within one outline: a.jpg goes from the root into Sub, which already
    // holds e.jpg, so Sub ends with both.
    ASSERT_TRUE(Model().outlineViewWriteItemsToPasteboard(
        *Model().outlineView(),
        {reinterpret_cast<platform::kit::OutlineItem>(Child(Root(), "a.jpg"))}, move));
    EXPECT_TRUE(Drop(Model(), *move.mimeData(), Child(Root(), "Sub")));
    EXPECT_EQ(Titles(Child(Root(), "Sub")), (QStringList{"a.jpg", "e.jpg"}));
}

// A pipe or a link to nothing is named as what it is, whatever its name says, dropped itself
// and met in a dropped folder.
TEST_F(PictureOutlineTest, APipeOrADanglingLinkIsNamedAsWhatItIsWhateverItsName) {
    // The outer folder comes first, then the one inside it. Only odd/inner is dropped as a folder;
    // the two items directly in odd are dropped by themselves.
    for (const char* folder : {"odd", "odd/inner"})
        fs::create_directories(dir.Path() / folder);
    // The names mislead on purpose: gone.png and pipe.txt would be reported as no JPEG if the
    // extension were judged before the kind of file.
    const struct {
        const char* path;
        const char* named;
    } items[] = {
        {"odd/pipe", "Not A Regular File"},
        {"odd/gone.png", "Dangling Link"},
        {"odd/inner/pipe.txt", "Not A Regular File"},
        {"odd/inner/gone", "Dangling Link"},
    };
    // The links point to nothing.jpg, which is never created. Even a target with a JPEG name must
    // not let a dangling link in.
    for (const auto& item : items) {
        const fs::path path = dir.Path() / item.path;
        if (std::string(item.named) == "Dangling Link")
            fs::create_symlink(dir.Path() / "nothing.jpg", path);
        else
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    }
    const size_t before = alerts.shown().size();
    ASSERT_TRUE(Drop(Model(),
                     *FilesDrag({PathOf("odd/pipe"), PathOf("odd/gone.png"), PathOf("odd/inner"),
                                 PathOf("pics/a.jpg")}),
                     Root()));
    // The folder inner held nothing the outline takes, so it does not appear as an empty row
    // either.
    EXPECT_EQ(Titles(Root()), QStringList{"a.jpg"});
    ASSERT_EQ(alerts.shown().size(), before + 1);
    const QString message = alerts.shown().back().message;
    for (const auto& item : items)
        EXPECT_EQ(message.count(PathOf(item.path) + ": " + item.named), 1)
            << item.path << "\n" << message.toStdString();
}

// Rows copied from another picture window, and files dropped from outside, into a folder
// that holds their names are named.
TEST_F(PictureOutlineTest, ItemsCopiedOntoNamesTheTargetHoldsAreNamed) {
    // These have the names of the items in pics but other contents: x.jpg in Sub, where pics/Sub
    // has e.jpg. That tells afterwards whether the target's folder was kept, replaced or merged.
    dir.WriteFile("mine/Sub/x.jpg", testsupport::JpegBytes());
    dir.WriteFile("mine/a.jpg", testsupport::JpegBytes());
    ASSERT_TRUE(Drop(Model(), *FilesDrag({PathOf("pics/Sub"), PathOf("pics/a.jpg")}), Root()));
    // The second window is held apart from the fixture's own, so Model() still means the first
    // one, the source of the rows.
    auto otherWindow = OpenWindow<gui::PictureWinCtlr>();
    gui::DataLayoutCtlr& other = *otherWindow->outline();
    FS_Node* otherRoot = GetRootTreeNode(other.treeData());
    ASSERT_TRUE(Drop(other, *FilesDrag({PathOf("mine/Sub"), PathOf("mine/a.jpg")}), otherRoot));
    platform::kit::Pasteboard drag;
    ASSERT_TRUE(Model().outlineViewWriteItemsToPasteboard(
        *Model().outlineView(),
        {reinterpret_cast<platform::kit::OutlineItem>(Child(Root(), "Sub")),
         reinterpret_cast<platform::kit::OutlineItem>(Child(Root(), "a.jpg"))},
        drag));
    // Both drags are kept alive by these owners, since the table of routes below holds bare
    // pointers to them.
    const std::unique_ptr<QMimeData> rows = drag.mimeData();
    const std::unique_ptr<QMimeData> fromOutside =
        FilesDrag({PathOf("pics/Sub"), PathOf("pics/a.jpg")});
    const std::pair<const char*, const QMimeData*> routes[] = {
        {"rows of another picture window", rows.get()},
        {"files from outside", fromOutside.get()},
    };
    // Both routes drop on the same target. The second meets the same clash because the first
    // changed nothing there.
    for (const auto& [route, data] : routes) {
        SCOPED_TRACE(route);
        const size_t before = alerts.shown().size();
        ASSERT_TRUE(Drop(other, *data, otherRoot));
        ASSERT_EQ(alerts.shown().size(), before + 1);
        const QString message = alerts.shown().back().message;
        EXPECT_TRUE(message.startsWith("Name Clash Message")) << message.toStdString();
        // The message gives the paths of the newcomers under pics, not those of the items already
        // held under mine.
        for (const char* named : {"pics/Sub", "pics/a.jpg"})
            EXPECT_TRUE(message.contains(PathOf(named))) << message.toStdString();
        // What the target held stays.
        EXPECT_EQ(Titles(Child(otherRoot, "Sub")), QStringList{"x.jpg"});
    }
}

// A file the user may not read is named so, whatever its name, dropped and in a folder; a
// folder whose names show but which may not be entered is named as one not to be opened.
// An ordinary user's suite of its own (the process stays that user).
class PictureUnreadableTest : public PictureWindowFixture {};

// The order matters: files and permissions are set up first, then the process becomes an ordinary
// user, and only then does the window open. A superuser would read the locked files regardless,
// and nothing would be refused.
TEST_F(PictureUnreadableTest, AnUnreadableFileIsNamedSoWhateverItsName) {
    dir.WriteFile("in/locked.png", testsupport::JpegBytes());
    dir.WriteFile("in/inner/locked", testsupport::JpegBytes());
    dir.WriteFile("in/listed/x.jpg", testsupport::JpegBytes());
    dir.WriteFile("in/good.jpg", testsupport::JpegBytes());
    testsupport::OpenToEveryone(dir.Path());
    for (const char* locked : {"in/locked.png", "in/inner/locked"})
        fs::permissions(dir.Path() / locked, fs::perms::none);
    // Read without execute on a folder lets its names be listed but nothing in it be reached, so
    // x.jpg shows as a name that cannot be opened.
    fs::permissions(dir.Path() / "in/listed",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ASSERT_TRUE(testsupport::BecomeOrdinaryUser());
    NewPictureWindow();
    const size_t before = alerts.shown().size();
    ASSERT_TRUE(Drop(Model(),
                     *FilesDrag({PathOf("in/locked.png"), PathOf("in/inner"),
                                 PathOf("in/listed"), PathOf("in/good.jpg")}),
                     Root()));
    // Only good.jpg enters. The folder inner, whose one file is locked, leaves no row, and neither
    // does listed.
    EXPECT_EQ(Titles(Root()), QStringList{"good.jpg"});
    ASSERT_EQ(alerts.shown().size(), before + 1);
    const QString message = alerts.shown().back().message;
    for (const char* locked : {"in/locked.png", "in/inner/locked"})
        EXPECT_EQ(message.count(PathOf(locked) + ": Left Out No Read Permission"), 1)
            << locked << "\n" << message.toStdString();
    // The folder is reported once under its own path, with a different reason from that of the
    // locked files.
    EXPECT_EQ(message.count(PathOf("in/listed") + ": Left Out No Open Permission"), 1)
        << message.toStdString();
}

// The link is followed when dropped: the node keeps the link's name, Linked, but holds the
// contents of Sub and is no longer marked as symbolic.
TEST_F(PictureOutlineTest, ALinkToAFolderEntersAsThatFolder) {
    fs::create_symlink(dir.Path() / "pics/Sub", dir.Path() / "pics/Linked");
    ASSERT_TRUE(Drop(Model(), *FilesDrag({PathOf("pics/Linked"), PathOf("pics/a.jpg")}), Root()));
    FS_Node* link = Child(Root(), "Linked");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(Titles(link), QStringList{"e.jpg"});
    EXPECT_FALSE(link->IsSymbolic());
}

TEST_F(PictureOutlineTest, ADropPostsNoFilesDroppedSoNoSessionQuestion) {
    // The recorder has to exist before the drop, or it would miss what the drop posts.
    testsupport::NotificationRecorder posted(
        {gui::PYQ_FilesDroppedNotification, gui::PYQ_FilesAddedNotification});
    const size_t alertsBefore = alerts.shown().size();
    ASSERT_TRUE(Drop(Model(), *FilesDrag({PathOf("pics/a.jpg")}), Root()));
    // The counts are read only after this wait, because a zero taken right after the drop could
    // miss a notification that arrives later.
    Settle(20);
    EXPECT_EQ(posted.count(gui::PYQ_FilesDroppedNotification), 0);
    // The one notification that does come shows that the drop was carried out and the recorder was
    // listening, which gives the zero above its meaning.
    EXPECT_EQ(posted.count(gui::PYQ_FilesAddedNotification), 1);
    EXPECT_EQ(alerts.shown().size(), alertsBefore);
}

}  // namespace pictureoutlinetest
}  // namespace picturewindowtest
