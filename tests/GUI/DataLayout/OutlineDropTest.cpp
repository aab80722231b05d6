// The data outline's drops, moves, copies and renames, and the payloads it must refuse.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "GUI/DataLayout/DataItemInfo.h"
#include "GUI/DataLayout/LayoutDrags.h"
#include "GUI/DataLayout/OutlineRows.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/LeftOut/LeftOutFiles.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/DragDrop/Pasteboard.h"
#include "Platform/Kit/Widgets/Tables/OutlineView.h"
#include "tests/GUI/DataLayout/DataLayoutFixture.h"
#include "tests/GUI/support/LayoutFills.h"
#include "tests/support/HostileFolders.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/OrdinaryUser.h"

namespace datalayouttest {
namespace outlinedroptest {

namespace fs = std::filesystem;
using platform::kit::kDragOperationMove;
using platform::kit::kDragOperationNone;
using platform::kit::OutlineItem;
using testsupport::NotificationRecorder;

class OutlineDropTest : public DataLayoutFixture {
  protected:
    void SetUp() override {
        window = NewWindow();
        model = window->outline();
        ASSERT_NE(model, nullptr);
    }
    ~OutlineDropTest() override {
        platform::kit::UserDefaults::standard().removeObjectForKey(gui::PYQFolderReplaceCDKey);
    }
    // A layout of: Folder/Sub/in.txt, Other/, file.txt, link (to file.txt), VIDEO_TS/.
    void FillLayout() {
        MakeFile("src/Folder/Sub/in.txt");
        MakeFolder("src/Other");
        MakeFolder("src/VIDEO_TS");
        MakeFile("src/file.txt");
        fs::create_symlink(dir.Path() / "src/file.txt", dir.Path() / "src/link");
        const QStringList paths{PathOf("src/Folder"), PathOf("src/Other"), PathOf("src/file.txt"),
                                PathOf("src/link"), PathOf("src/VIDEO_TS")};
        ASSERT_TRUE(Drop(*model, *FilesDrag(paths), Root(*model)));
        ASSERT_EQ(GetNumberOfChildren(Root(*model)), 5u);
    }
    FS_Node* Node(const char* title) const { return Child(Root(*model), title); }
    void ClearTree() {
        FS_Node* root = Root(*model);
        while (GetNumberOfChildren(root) != 0)
            RemoveTreeNode(model->treeData(), GetChildNodeAtIndex(root, 0), true);
    }

    std::unique_ptr<DataOutlineWinCtlr> window;
    gui::DataLayoutCtlr* model = nullptr;
};

// ---- V1 to V7 ----

TEST_F(OutlineDropTest, DropValidationFollowsV1ToV7) {
    FillLayout();
    FS_Node* folder = Node("Folder");
    FS_Node* sub = Child(folder, "Sub");
    const auto files = FilesDrag({PathOf("src/file.txt")});
    const auto moveFolder = LayoutDrag(*model, {folder});
    struct Case {
        const char* what;
        const QMimeData* data;
        FS_Node* item;  // null: no item
        int index;
        bool busy;
        bool dvd;
        unsigned expected;
    };
    FS_Node* root = Root(*model);
    const Case cases[] = {
        {"files on the root row", files.get(), root, -1, false, false, kDragOperationMove},
        {"V1 busy", files.get(), root, -1, true, false, kDragOperationNone},
        {"V2 the empty part while the tree has items", files.get(), nullptr, -1, false, false,
         kDragOperationNone},
        {"between top-level rows: the root", files.get(), nullptr, 0, false, false,
         kDragOperationMove},
        {"between a folder's rows", files.get(), folder, 0, false, false, kDragOperationMove},
        {"V3 a file row", files.get(), Node("file.txt"), -1, false, false, kDragOperationNone},
        {"V4 a link row", files.get(), Node("link"), -1, false, false, kDragOperationNone},
        {"V5 into the dragged item", moveFolder.get(), folder, -1, false, false,
         kDragOperationNone},
        {"V5 below the dragged item", moveFolder.get(), sub, -1, false, false, kDragOperationNone},
        {"V5 no item counts as below", moveFolder.get(), nullptr, 0, false, false,
         kDragOperationNone},
        {"a move into another folder", moveFolder.get(), Node("Other"), -1, false, false,
         kDragOperationMove},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model->setLayoutIsBusy(c.busy);
        EXPECT_EQ(Validate(*model, *c.data, c.item, c.index), c.expected);
    }
    model->setLayoutIsBusy(false);

    // V6: the root's VIDEO_TS stays where it is in a DVD-Video project.
    const auto moveVideo = LayoutDrag(*model, {Node("VIDEO_TS")});
    EXPECT_EQ(Validate(*model, *moveVideo, Node("Other")), kDragOperationMove);
    model->setIsDVDVideo(true);
    EXPECT_EQ(Validate(*model, *moveVideo, Node("Other")), kDragOperationNone);
    EXPECT_EQ(Validate(*model, *moveFolder, Node("Other")), kDragOperationMove);
}

TEST_F(OutlineDropTest, AnEmptyLayoutTakesDropsOnItsRootRowOnly) {
    MakeFile("src/a.txt");
    const auto files = FilesDrag({PathOf("src/a.txt")});
    EXPECT_EQ(Validate(*model, *files, nullptr, -1), kDragOperationNone);
    EXPECT_EQ(Validate(*model, *files, Root(*model), -1), kDragOperationMove);
    // Through the outline's adapter, a drop between the root's rows lands in the root.
    platform::kit::OutlineView& view = *model->outlineView();
    const QModelIndex rootIndex = view.indexForItem(reinterpret_cast<OutlineItem>(Root(*model)));
    ASSERT_TRUE(rootIndex.isValid());
    EXPECT_TRUE(view.adapter()->dropMimeData(files.get(), Qt::CopyAction, 0, 0, rootIndex));
    EXPECT_EQ(Titles(Root(*model)), QStringList{QStringLiteral("a.txt")});
}

// ---- files and folders from outside ----

TEST_F(OutlineDropTest, CaseTwinsOfOneDropMergeAsFoldersAndNameTheFileLeftOut) {
    MakeFile("src/Docs/a.txt");
    MakeFile("src/docs/b.txt");
    MakeFile("src/Note.txt", "first");
    MakeFile("src/note.txt", "second");
    NotificationRecorder recorded({gui::PYQ_FilesAddedNotification});
    ASSERT_TRUE(Drop(*model,
                     *FilesDrag({PathOf("src/Docs"), PathOf("src/docs"), PathOf("src/Note.txt"),
                                 PathOf("src/note.txt")}),
                     Root(*model)));
    EXPECT_EQ(Titles(Root(*model)),
              (QStringList{QStringLiteral("Docs"), QStringLiteral("Note.txt")}));
    EXPECT_EQ(Titles(Node("Docs")),
              (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    EXPECT_EQ(dataActualSizeNode(Node("Note.txt")), 5u);
    // The folder's totals count the merged file too.
    uint32_t folders = 0, filesCount = 0;
    TreeInfo(model->treeData(), &folders, &filesCount, nullptr, nullptr, false);
    EXPECT_EQ(folders, 1u);
    EXPECT_EQ(filesCount, 3u);
    Until([this] { return !alerts.shown().empty(); }, "the left-out file was named");
    EXPECT_EQ(alerts.shown().back().title, QStringLiteral("Name Clash Title"));
    EXPECT_TRUE(alerts.shown().back().message.contains(PathOf("src/note.txt")));
    EXPECT_EQ(recorded.count(gui::PYQ_FilesAddedNotification), 1);
}

// One name in UTF-8 and in Latin-1 reads the same: dropped itself or added through the panel,
// the later is numbered, as in a folder read, and nothing is named; the same file twice stays
// one item and its second coming is named.
TEST_F(OutlineDropTest, NamesThatReadTheSameAreBothKeptOnEveryRoute) {
    MakeFile("src/cr\xC3\xA8me.txt", "utf-8");
    MakeFile("src/cr\xE8me.txt", "latin-1");
    const QString utf8 = PathOf("src/cr\xC3\xA8me.txt");
    const QString latin1 = platform::kit::pathText((dir.Path() / "src/cr\xE8me.txt").string());
    const struct {
        const char* route;
        std::function<void()> add;
    } routes[] = {
        {"dropped", [&] { ASSERT_TRUE(Drop(*model, *FilesDrag({utf8, latin1}), Root(*model))); }},
        {"added",
         [&] {
             window->DLopenDataPanelDidEnd({utf8, latin1}, platform::kit::kOKButton);
             testsupport::WaitForLayoutFills();
         }},
    };
    for (const auto& r : routes) {
        SCOPED_TRACE(r.route);
        ClearTree();
        const size_t alertsBefore = alerts.shown().size();
        r.add();
        EXPECT_EQ(Titles(Root(*model)), (QStringList{QString::fromUtf8("cr\xC3\xA8me.txt"),
                                                     QString::fromUtf8("cr\xC3\xA8me1.txt")}));
        EXPECT_EQ(dataActualSizeNode(Node("cr\xC3\xA8me1.txt")), 7u);
        EXPECT_EQ(alerts.shown().size(), alertsBefore);
    }
    const size_t alertsBefore = alerts.shown().size();
    ASSERT_TRUE(Drop(*model, *FilesDrag({utf8}), Root(*model)));
    EXPECT_EQ(Titles(Root(*model)).size(), 2);
    Until([&] { return alerts.shown().size() > alertsBefore; }, "the second coming named");
    EXPECT_EQ(alerts.shown().back().title, QStringLiteral("Name Clash Title"));
}

// The tree's running totals after each kind of drop are those a walk of the whole tree counts,
// and the drop says so: the window then shows them without walking a tree of up to the item
// cap again.
TEST_F(OutlineDropTest, DropsKeepTheTreesTotalsAsAWalkWouldCountThem) {
    MakeFile("src/Deep/a/b/c.txt", "12345");
    MakeFile("src/Deep/a/d.txt", std::string(3000, 'd'));
    MakeFolder("src/Deep/empty");
    MakeFile("src/Docs/a.txt");
    MakeFile("src/docs/sub/b.txt", "bb");
    MakeFile("src/Into/e.txt", "eee");
    MakeFile("src/loose.txt", "loose");
    fs::create_directory_symlink(dir.Path() / "src/Deep", dir.Path() / "src/Deep/a/up");
    struct Case {
        const char* what;
        QStringList paths;
        const char* onto;  // a root folder's title, or null for the root
    };
    const std::vector<Case> cases{
        {"a nested folder with a link back", {PathOf("src/Deep")}, nullptr},
        {"case twins merged", {PathOf("src/Docs"), PathOf("src/docs")}, nullptr},
        {"a folder into a folder", {PathOf("src/Into")}, "Deep"},
        {"a file", {PathOf("src/loose.txt")}, "Docs"},
    };
    for (const Case& drop : cases) {
        SCOPED_TRACE(drop.what);
        NotificationRecorder recorded({gui::PYQ_FilesAddedNotification});
        FS_Node* onto = drop.onto != nullptr ? Node(drop.onto) : Root(*model);
        ASSERT_NE(onto, nullptr);
        ASSERT_TRUE(Drop(*model, *FilesDrag(drop.paths), onto));
        ASSERT_EQ(recorded.count(gui::PYQ_FilesAddedNotification), 1);
        EXPECT_TRUE(recorded.received()[0].userInfo.value(gui::kTotalsKeptKey).toBool());
        uint32_t kept[2] = {}, walked[2] = {};
        uint64_t keptBytes[2] = {}, walkedBytes[2] = {};
        TreeInfo(model->treeData(), &kept[0], &kept[1], &keptBytes[0], &keptBytes[1], false);
        TreeInfo(model->treeData(), &walked[0], &walked[1], &walkedBytes[0], &walkedBytes[1], true);
        EXPECT_EQ(kept[0], walked[0]);
        EXPECT_EQ(kept[1], walked[1]);
        EXPECT_EQ(keptBytes[0], walkedBytes[0]);
        EXPECT_EQ(keptBytes[1], walkedBytes[1]);
    }
    uint32_t folders = 0, files = 0;
    TreeInfo(model->treeData(), &folders, &files, nullptr, nullptr, false);
    // Deep, a, b, empty, Into; Docs, sub. The link back is left out, named.
    EXPECT_EQ(folders, 7u);
    EXPECT_EQ(files, 6u);
}

// What the read leaves out for a reason other than a clash is named with that reason: here a
// file whose path is longer than any path the image can be streamed from.
TEST_F(OutlineDropTest, AnItemTheReadLeavesOutIsNamedWithWhy) {
    MakeFile("src/kept.txt");
    // Deeper than PATH_MAX from the drop's folder, made one level at a time.
    int fd = ::open(PathOf("src").toStdString().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    const std::string level(200, 'd');
    std::string deep = PathOf("src").toStdString();
    while (deep.size() < 4200) {
        ASSERT_EQ(::mkdirat(fd, level.c_str(), 0700), 0);
        const int next = ::openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        ASSERT_GE(fd, 0);
        deep += "/" + level;
    }
    const int file = ::openat(fd, "far.txt", O_WRONLY | O_CREAT, 0600);
    ::close(file);
    ::close(fd);
    ASSERT_TRUE(Drop(*model, *FilesDrag({PathOf("src")}), Root(*model)));
    Until([this] { return !alerts.shown().empty(); }, "the left-out item was named");
    EXPECT_EQ(alerts.shown().back().title, QStringLiteral("Name Clash Title"));
    const QString message = alerts.shown().back().message;
    EXPECT_TRUE(message.startsWith(QStringLiteral("Items Left Out Message")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral(": File name too long"))) << message.toStdString();
}

TEST_F(OutlineDropTest, TheThreeNotificationsArePostedAlsoWhenTheFilterAddsNothing) {
    MakeFile("src/picture.png");
    MakeFile("src/photos/a.JPG");
    MakeFile("src/photos/b.png");
    model->setNewFilter(QStringLiteral("JPG"));
    NotificationRecorder recorded({gui::PYQ_FilesDroppedNotification,
                                   gui::PYQ_FilesAddedNotification,
                                   gui::PYQ_LayoutChangedNotification});
    ASSERT_TRUE(Drop(*model, *FilesDrag({PathOf("src/picture.png")}), Root(*model)));
    EXPECT_EQ(GetNumberOfChildren(Root(*model)), 0u);
    for (const QString& name : {gui::PYQ_FilesDroppedNotification, gui::PYQ_FilesAddedNotification,
                                gui::PYQ_LayoutChangedNotification})
        EXPECT_EQ(recorded.count(name), 1) << name.toStdString();
    ASSERT_EQ(recorded.received().size(), 3u);
    EXPECT_EQ(recorded.received()[0].object, static_cast<QObject*>(model->outlineView()));
    ASSERT_TRUE(Drop(*model, *FilesDrag({PathOf("src/photos")}), Root(*model)));
    EXPECT_EQ(Titles(Node("photos")), QStringList{QStringLiteral("a.JPG")});
}

TEST_F(OutlineDropTest, WithFolderReplaceOneFolderOnAnEmptyLayoutBecomesTheVolume) {
    MakeFile("src/Holiday/a.jpg");
    MakeFile("src/Holiday/more/b.jpg");
    MakeFile("src/Work/c.txt");
    platform::kit::UserDefaults::standard().setBoolForKey(true, gui::PYQFolderReplaceCDKey);
    // Two folders are two items.
    ASSERT_TRUE(
        Drop(*model, *FilesDrag({PathOf("src/Holiday"), PathOf("src/Work")}), Root(*model)));
    EXPECT_EQ(QString::fromUtf8(GetTreeTitle(model->treeData())), QStringLiteral("Untitled"));
    EXPECT_EQ(Titles(Root(*model)),
              (QStringList{QStringLiteral("Holiday"), QStringLiteral("Work")}));

    auto other = NewWindow();
    gui::DataLayoutCtlr& fresh = *other->outline();
    ASSERT_TRUE(Drop(fresh, *FilesDrag({PathOf("src/Holiday")}), Root(fresh)));
    EXPECT_EQ(QString::fromUtf8(GetTreeTitle(fresh.treeData())), QStringLiteral("Holiday"));
    EXPECT_EQ(QString::fromUtf8(GetFullPathNameNode(Root(fresh))), PathOf("src/Holiday"));
    EXPECT_EQ(Titles(Root(fresh)), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("more")}));
    EXPECT_EQ(NumNodes(fresh.treeData()), 3u);
    // The volume's totals are the read's, as a walk counts them.
    uint32_t kept = 0, walked = 0;
    TreeInfo(fresh.treeData(), nullptr, &kept, nullptr, nullptr, false);
    TreeInfo(fresh.treeData(), nullptr, &walked, nullptr, nullptr, true);
    EXPECT_EQ(kept, 2u);
    EXPECT_EQ(kept, walked);
}

TEST_F(OutlineDropTest, ADVDVideoFolderReplacesAnEmptyOneSilentlyAndAsksBeforeAFullOne) {
    FillLayout();
    // The window keeps the outline's DVD-Video mode in step with its format pop-up.
    ASSERT_TRUE(window->outlet<platform::kit::PopUpButton>(QStringLiteral("formatButton"))
                    ->selectItemWithTag(64));
    window->toggleFormat(nullptr);
    MakeFile("dvd1/VIDEO_TS/VTS_01_1.VOB", "one");
    MakeFile("dvd2/VIDEO_TS/VTS_02_1.VOB", "two");
    // Onto any folder: the root's empty VIDEO_TS is replaced without a question.
    ASSERT_TRUE(Drop(*model, *FilesDrag({PathOf("dvd1/VIDEO_TS")}), Node("Other")));
    EXPECT_TRUE(alerts.shown().empty());
    EXPECT_EQ(Titles(Node("VIDEO_TS")), QStringList{QStringLiteral("VTS_01_1.VOB")});
    EXPECT_EQ(GetNumberOfChildren(Node("Other")), 0u);

    // A full one is asked about; "No String" adds nothing.
    {
        platform::kit::AlertResponder no({platform::kit::kAlertSecondButtonReturn});
        ASSERT_TRUE(Drop(*model, *FilesDrag({PathOf("dvd2/VIDEO_TS")}), Root(*model)));
        Until([&no] { return !no.shown().empty(); }, "the question was asked");
        testsupport::pumpUntil([] { return false; }, 50);
        EXPECT_EQ(no.shown().front().title, QStringLiteral("Overwrite VIDEO_TS"));
        EXPECT_EQ(no.shown().front().buttons,
                  (QStringList{QStringLiteral("Yes String"), QStringLiteral("No String")}));
    }
    EXPECT_EQ(Titles(Node("VIDEO_TS")), QStringList{QStringLiteral("VTS_01_1.VOB")});
    // "Yes String" replaces it.
    ASSERT_TRUE(Drop(*model, *FilesDrag({PathOf("dvd2/VIDEO_TS")}), Root(*model)));
    Until(
        [this] { return Titles(Node("VIDEO_TS")) == QStringList{QStringLiteral("VTS_02_1.VOB")}; },
        "the folder was replaced");
    // With another item in the drop it is an ordinary folder, which clashes at the root.
    MakeFolder("dvd3/VIDEO_TS");
    MakeFolder("dvd3/EXTRA");
    ASSERT_TRUE(
        Drop(*model, *FilesDrag({PathOf("dvd3/VIDEO_TS"), PathOf("dvd3/EXTRA")}), Root(*model)));
    EXPECT_EQ(Titles(Node("VIDEO_TS")), QStringList{QStringLiteral("VTS_02_1.VOB")});
    EXPECT_NE(Node("EXTRA"), nullptr);
}

TEST_F(OutlineDropTest, ALinkToAFolderIsThatFolderAndAPackageKeepsItsContents) {
    MakeFile("src/target/inside.txt");
    MakeFile("src/Tool.app/Contents/Info.plist", "<plist/>");
    fs::create_directory_symlink(dir.Path() / "src/target", dir.Path() / "src/shortcut");
    fs::create_directory_symlink(dir.Path() / "src", dir.Path() / "src/target/up");
    ASSERT_TRUE(
        Drop(*model, *FilesDrag({PathOf("src/shortcut"), PathOf("src/Tool.app")}), Root(*model)));
    FS_Node* link = Node("shortcut");
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(IsShortcutNode(link), 0u);
    // A link back into a folder that holds it is left out, named as the loop it is.
    EXPECT_EQ(Titles(link), QStringList{QStringLiteral("inside.txt")});
    Until([this] { return !alerts.shown().empty(); }, "the left-out link was named");
    EXPECT_TRUE(alerts.shown().back().message.contains(
        PathOf("src/shortcut/up") + QStringLiteral(": ") +
        gui::leftOutReasonText(gui::LeftOutReason::kLinkLoop)));
    FS_Node* app = Node("Tool.app");
    ASSERT_NE(app, nullptr);
    EXPECT_TRUE(app->IsPackage());
    EXPECT_EQ(Titles(app), QStringList{QStringLiteral("Contents")});
}

// The test driver's hostile folders (tests/support/HostileFolders.h), each dropped, dropped
// onto a folder row, chosen through Add, and its planted item chosen itself: what no disc can
// hold is left out when it is added, named once with its true reason; the rest enters.
TEST_F(OutlineDropTest, AHostileFoldersItemsNoDiscHoldsAreLeftOutNamedWithTheirTrueReason) {
    using testsupport::WindowItem;
    enum class Route { kDropFolder, kDropOntoFolderRow, kAddFolder, kDropItem, kAddItem };
    const std::pair<Route, const char*> routes[] = {
        {Route::kDropFolder, "its folder dropped"},
        {Route::kDropOntoFolderRow, "its folder dropped onto a folder row"},
        {Route::kAddFolder, "its folder added"},
        {Route::kDropItem, "the item dropped"},
        {Route::kAddItem, "the item added"},
    };
    int made = 0;
    for (const testsupport::HostileFolderCase& c : testsupport::HostileFolderCases()) {
        if (c.window != WindowItem::kNotRegular && c.window != WindowItem::kLoop)
            continue;
        for (const auto& [route, routeName] : routes) {
            SCOPED_TRACE(std::string(c.what) + ", " + routeName);
            const fs::path src =
                testsupport::MakeHostileSource(dir.Path() / ("hostile" + std::to_string(made++)));
            if (!c.plant(src))
                break;  // device nodes only where the tests run as root
            window = NewWindow();
            model = window->outline();
            const QString item = QString::fromStdString((src / c.item).string());
            const bool itself = route == Route::kDropItem || route == Route::kAddItem;
            const QString chosen = itself ? item : QString::fromStdString(src.string());
            const size_t alertsBefore = alerts.shown().size();
            if (route == Route::kAddFolder || route == Route::kAddItem) {
                window->DLopenDataPanelDidEnd({chosen}, platform::kit::kOKButton);
                testsupport::WaitForLayoutFills();
            } else {
                FS_Node* onto = Root(*model);
                if (route == Route::kDropOntoFolderRow) {
                    MakeFolder("rows" + std::to_string(made) + "/Row");
                    ASSERT_TRUE(Drop(*model,
                                     *FilesDrag({PathOf("rows" + std::to_string(made) + "/Row")}),
                                     Root(*model)));
                    onto = Node("Row");
                    ASSERT_NE(onto, nullptr);
                }
                ASSERT_TRUE(Drop(*model, *FilesDrag({chosen}), onto));
            }
            Until([&] { return alerts.shown().size() > alertsBefore; }, "the left-out alert");
            ASSERT_EQ(alerts.shown().size(), alertsBefore + 1);
            const QString named = item + QStringLiteral(": ") +
                                  gui::leftOutReasonText(c.window == WindowItem::kLoop
                                                             ? gui::LeftOutReason::kLinkLoop
                                                             : gui::LeftOutReason::kNotRegular);
            EXPECT_EQ(alerts.shown().back().message.count(item), 1);
            EXPECT_TRUE(alerts.shown().back().message.contains(named))
                << alerts.shown().back().message.toStdString();
            // Nothing of the item entered; the folder's own files did.
            uint32_t folders = 0, files = 0;
            TreeInfo(model->treeData(), &folders, &files, nullptr, nullptr, true);
            EXPECT_EQ(files, itself ? 0u : 2u);
        }
    }
}

// One Add of several items names everything it left out in one alert, as one drop does: a
// name clash, a chosen pipe and what each chosen folder's read left out.
TEST_F(OutlineDropTest, OneAddNamesAllItLeftOutInOneAlert) {
    MakeFile("a/Twin/one.txt");
    MakeFile("b/Twin/two.txt");
    MakeFile("c/Keep/kept.txt");
    for (const char* pipe : {"a/Twin/pipe", "c/Keep/pipe", "chosen-pipe"})
        ASSERT_EQ(::mkfifo(PathOf(pipe).toLocal8Bit().constData(), 0600), 0) << pipe;
    window->DLopenDataPanelDidEnd(
        {PathOf("a/Twin"), PathOf("b/Twin"), PathOf("c/Keep"), PathOf("chosen-pipe")},
        platform::kit::kOKButton);
    testsupport::WaitForLayoutFills();
    Until([this] { return !alerts.shown().empty(); }, "the left-out alert");
    // Whatever else the adding's end tells comes in the same turn.
    QCoreApplication::processEvents();
    ASSERT_EQ(alerts.shown().size(), 1u);
    const QString message = alerts.shown().back().message + alerts.shown().back().details;
    const QString notRegular = gui::leftOutReasonText(gui::LeftOutReason::kNotRegular);
    for (const char* named : {"a/Twin/pipe", "c/Keep/pipe", "chosen-pipe"})
        EXPECT_TRUE(message.contains(PathOf(named) + QStringLiteral(": ") + notRegular))
            << named << "\n"
            << message.toStdString();
    EXPECT_TRUE(message.contains(PathOf("b/Twin"))) << message.toStdString();
    EXPECT_EQ(Titles(Root(*model)), (QStringList{QStringLiteral("Keep"), QStringLiteral("Twin")}));
}

// A folder opened in the outline has every new row asked whether it is enabled, thousands at
// a time: that builds no icon. A row drawn gets its icon by its file's name, never read, and
// rows of one kind share one icon.
TEST_F(OutlineDropTest, RowsLaidOutBuildNoIconsAndRowsDrawnGetTheirKindsIconByName) {
    MakeFile("src/Many/a.txt", "text");
    MakeFile("src/Many/b.txt", "text");
    MakeFile("src/Many/picture", "\x89PNG\r\n\x1a\n");
    MakeFile("src/Many/words", "text");
    ASSERT_TRUE(Drop(*model, *FilesDrag({PathOf("src/Many")}), Root(*model)));
    auto* view = window->window()->findChild<platform::kit::OutlineView*>("dataLayoutView");
    ASSERT_NE(view, nullptr);
    FS_Node* folder = Node("Many");
    view->expandItem(gui::datalayout::itemOfNode(folder));
    platform::kit::OutlineModel* rows = view->adapter();
    const QModelIndex parent = view->indexForItem(gui::datalayout::itemOfNode(folder));
    ASSERT_EQ(rows->rowCount(parent), 4);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < rows->columnCount(parent); ++column)
            EXPECT_TRUE(rows->flags(rows->index(row, column, parent)).testFlag(Qt::ItemIsEnabled));
    for (const char* title : {"a.txt", "b.txt", "picture", "words"})
        EXPECT_EQ(gui::dataItemInfoOf(Child(folder, title)), nullptr) << title;
    const auto iconOf = [&](int row) {
        return rows->data(rows->index(row, 0, parent), Qt::DecorationRole).value<QIcon>();
    };
    for (int row = 0; row < 4; ++row)
        EXPECT_FALSE(iconOf(row).isNull()) << row;
    for (const char* title : {"a.txt", "b.txt", "picture", "words"})
        EXPECT_NE(gui::dataItemInfoOf(Child(folder, title)), nullptr) << title;
    EXPECT_EQ(iconOf(0).cacheKey(), iconOf(1).cacheKey());  // a.txt, b.txt
    // No extension: the PNG's bytes are not read.
    EXPECT_EQ(iconOf(2).cacheKey(), iconOf(3).cacheKey());
}

// ---- moves and copies ----

TEST_F(OutlineDropTest, MovesIntoItselfOfTheRootAndOntoATitleTakenInOtherCaseLeaveItemsInPlace) {
    FillLayout();
    FS_Node* folder = Node("Folder");
    FS_Node* sub = Child(folder, "Sub");
    NotificationRecorder recorded({gui::PYQ_LayoutChangedNotification});
    // Forced past validation: the move itself refuses.
    const auto moveFolder = LayoutDrag(*model, {folder});
    EXPECT_TRUE(model->outlineViewAcceptDropItemChildIndex(*model->outlineView(),
                                                           platform::kit::DraggingInfo(*moveFolder),
                                                           reinterpret_cast<OutlineItem>(sub), -1));
    EXPECT_EQ(GetParentNode(folder), Root(*model));
    const auto moveRoot = LayoutDrag(*model, {Root(*model)});
    EXPECT_EQ(Validate(*model, *moveRoot, Node("Other")), kDragOperationNone);
    EXPECT_TRUE(model->outlineViewAcceptDropItemChildIndex(
        *model->outlineView(), platform::kit::DraggingInfo(*moveRoot),
        reinterpret_cast<OutlineItem>(Node("Other")), -1));
    EXPECT_EQ(GetParentNode(Root(*model)), nullptr);

    MakeFile("src/FILE.TXT");
    ASSERT_TRUE(Drop(*model, *FilesDrag({PathOf("src/FILE.TXT")}), Node("Other")));
    const auto moveFile = LayoutDrag(*model, {Node("file.txt")});
    ASSERT_TRUE(Drop(*model, *moveFile, Node("Other")));
    EXPECT_NE(Node("file.txt"), nullptr);
    // A move that can be made.
    ASSERT_TRUE(Drop(*model, *LayoutDrag(*model, {Node("link")}), Node("Other")));
    EXPECT_NE(Child(Node("Other"), "link"), nullptr);
    EXPECT_EQ(recorded.count(gui::PYQ_LayoutChangedNotification), 5);
}

TEST_F(OutlineDropTest, CopiesFromASecondWindowSkipImportedFilesAndGoOnAfterAnImportedFolder) {
    auto second = NewWindow();
    gui::DataLayoutCtlr& other = *second->outline();
    MakeFile("src/real.txt", "real");
    MakeFile("src/kept/inner.txt", "inner");
    ASSERT_TRUE(Drop(other, *FilesDrag({PathOf("src/real.txt"), PathOf("src/kept")}), Root(other)));
    FS_Tree* tree = other.treeData();
    // Imported items, as a session import leaves them.
    auto* onlyImported = new FS_Node("Session", nullptr, true);
    new FS_Node("old.txt", onlyImported, 100u, 0u);
    ASSERT_EQ(AddTreeNode(tree, onlyImported, nullptr), 0);
    auto* mixed = new FS_Node("Mixed", nullptr, true);
    new FS_Node("old2.txt", mixed, 200u, 0u);
    ASSERT_EQ(AddTreeNode(tree, mixed, nullptr), 0);
    FSRef ref{dir.Path().string() + "/src/real.txt", false};
    ASSERT_NE(initNodeByFSRef(&ref, "new.txt", mixed, nullptr), nullptr);
    auto* importedFile = new FS_Node("loose.txt", nullptr, 300u, 0u);
    ASSERT_EQ(AddTreeNode(tree, importedFile, nullptr), 0);

    NotificationRecorder recorded(
        {gui::PYQ_FilesAddedNotification, gui::PYQ_LayoutChangedNotification});
    FS_Node* otherRoot = Root(other);
    const auto copy = LayoutDrag(other, {Child(otherRoot, "Session"), Child(otherRoot, "Mixed"),
                                         Child(otherRoot, "loose.txt"),
                                         Child(otherRoot, "real.txt"), Child(otherRoot, "kept")});
    ASSERT_TRUE(Drop(*model, *copy, Root(*model)));
    EXPECT_EQ(Titles(Root(*model)), (QStringList{QStringLiteral("kept"), QStringLiteral("Mixed"),
                                                 QStringLiteral("real.txt")}));
    EXPECT_EQ(Titles(Node("Mixed")), QStringList{QStringLiteral("new.txt")});
    EXPECT_EQ(IsISO9660ImportItem(Node("Mixed")), 0u);
    EXPECT_EQ(Titles(Node("kept")), QStringList{QStringLiteral("inner.txt")});
    EXPECT_EQ(recorded.count(gui::PYQ_FilesAddedNotification), 1);
    EXPECT_EQ(recorded.count(gui::PYQ_LayoutChangedNotification), 1);
    EXPECT_EQ(NumNodes(other.treeData()), 8u);  // the source is not changed
}

// ---- rename ----

TEST_F(OutlineDropTest, RenamingKeepsAClashingTitleStoresColonsAsSlashesAndAnnouncesTheVolume) {
    FillLayout();
    platform::kit::OutlineView& view = *model->outlineView();
    NotificationRecorder recorded(
        {gui::PYQ_LayoutChangedNotification, gui::PYQ_DataRootNodeChangedNotification});
    auto rename = [&](FS_Node* node, const char* title) {
        model->outlineViewSetObjectValueForTableColumnByItem(view, QString::fromUtf8(title),
                                                             QStringLiteral("Name"),
                                                             reinterpret_cast<OutlineItem>(node));
    };
    FS_Node* file = Node("file.txt");
    rename(file, "FOLDER");
    EXPECT_STREQ(GetTitleNode(file), "file.txt");
    // Refused, it changes nothing: the document is not marked edited.
    EXPECT_EQ(recorded.count(gui::PYQ_LayoutChangedNotification), 0);
    rename(file, "a:b.txt");
    EXPECT_STREQ(GetTitleNode(file), "a/b.txt");
    EXPECT_EQ(recorded.count(gui::PYQ_DataRootNodeChangedNotification), 0);
    rename(Root(*model), "My Disc");
    EXPECT_STREQ(GetTreeTitle(model->treeData()), "My Disc");
    EXPECT_EQ(recorded.count(gui::PYQ_LayoutChangedNotification), 2);
    EXPECT_EQ(recorded.count(gui::PYQ_DataRootNodeChangedNotification), 1);
    // The same title: nothing posted, the selection cleared.
    view.selectItem(reinterpret_cast<OutlineItem>(file));
    ASSERT_FALSE(view.selectedItems().empty());
    const size_t before = recorded.received().size();
    rename(file, "a/b.txt");
    EXPECT_EQ(recorded.received().size(), before);
    EXPECT_TRUE(view.selectedItems().empty());
}

// Counts Qt's warnings while it lives, as the view's own complaints about its editors.
class QtWarnings {
  public:
    QtWarnings() { previous_ = qInstallMessageHandler(&QtWarnings::Record); }
    ~QtWarnings() { qInstallMessageHandler(previous_); }
    static QStringList& seen() {
        static QStringList warnings;
        return warnings;
    }

  private:
    static void Record(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg)
            seen() << text;
    }
    QtMessageHandler previous_ = nullptr;
};

// A name typed in place that the tree refuses (an empty one, one a sibling has in another
// letter case) keeps the old one, is told with its reason once the editor has closed, and
// changes nothing; a good one is taken. No edit leaves the view a stray editor.
TEST_F(OutlineDropTest, ARenameInPlaceThatIsRefusedSaysWhyAndEndsCleanly) {
    MakeFile("src/a.txt");
    MakeFile("src/b.txt");
    ASSERT_TRUE(Drop(*model, *FilesDrag({PathOf("src/a.txt"), PathOf("src/b.txt")}), Root(*model)));
    platform::kit::OutlineView& outline = *model->outlineView();
    QtWarnings warnings;
    QtWarnings::seen().clear();
    const struct {
        const char* typed;
        const char* message;  // the alert's message; none for a name taken
        QStringList titles;
    } cases[] = {
        {"A.TXT", "-1271", {"a.txt", "b.txt"}},
        {"", "Empty Name Message", {"a.txt", "b.txt"}},
        {"   ", "Empty Name Message", {"a.txt", "b.txt"}},
        {"c.txt", nullptr, {"a.txt", "c.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const size_t before = alerts.shown().size();
        NotificationRecorder recorded({gui::PYQ_LayoutChangedNotification});
        ASSERT_TRUE(outline.editColumnRow(0, 2));
        auto* editor = outline.viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setText(QString::fromUtf8(c.typed));
        QTest::keyClick(editor, Qt::Key_Return);
        Until([&] { return !outline.isEditing(); }, "the editor closed");
        if (c.message != nullptr)
            Until([&] { return alerts.shown().size() > before; }, "the refusal told");
        else
            Settle(50);
        EXPECT_EQ(Titles(Root(*model)), c.titles);
        if (c.message == nullptr) {
            EXPECT_EQ(alerts.shown().size(), before);
            EXPECT_EQ(recorded.count(gui::PYQ_LayoutChangedNotification), 1);
        } else {
            ASSERT_EQ(alerts.shown().size(), before + 1);
            EXPECT_EQ(alerts.shown().back().title, QStringLiteral("Rename Refused Title"));
            EXPECT_EQ(alerts.shown().back().message, QString::fromLatin1(c.message));
            EXPECT_EQ(recorded.count(gui::PYQ_LayoutChangedNotification), 0);
        }
    }
    EXPECT_EQ(QtWarnings::seen().filter(QStringLiteral("closeEditor")), QStringList());
}

// ---- payloads that must be refused ----

TEST_F(OutlineDropTest, ForeignStaleAndOrphanedPayloadsAreRefusedWithoutACrash) {
    FillLayout();
    platform::kit::OutlineView& view = *model->outlineView();
    const QModelIndex rootIndex = view.indexForItem(reinterpret_cast<OutlineItem>(Root(*model)));
    const uint32_t before = NumNodes(model->treeData());
    const QString mime =
        platform::kit::Pasteboard::mimeTypeOf(gui::datalayout::kDataLayoutOutlineViewPboardType);

    // Another process's payload, however well-formed.
    auto second = NewWindow();
    gui::DataLayoutCtlr& other = *second->outline();
    MakeFile("other/x.txt");
    ASSERT_TRUE(Drop(other, *FilesDrag({PathOf("other/x.txt")}), Root(other)));
    const auto genuine = LayoutDrag(other, {Child(Root(other), "x.txt")});
    QByteArray forged = genuine->data(mime);
    {
        QDataStream patch(&forged, QIODevice::WriteOnly);
        patch << static_cast<qint64>(QCoreApplication::applicationPid() + 1);
    }
    QMimeData foreign;
    foreign.setData(mime, forged);
    EXPECT_FALSE(view.adapter()->canDropMimeData(&foreign, Qt::CopyAction, -1, 0, rootIndex));
    EXPECT_FALSE(view.adapter()->dropMimeData(&foreign, Qt::CopyAction, -1, 0, rootIndex));
    QMimeData garbage;
    garbage.setData(mime, QByteArray("\x01\x02", 2));
    EXPECT_FALSE(view.adapter()->dropMimeData(&garbage, Qt::CopyAction, -1, 0, rootIndex));

    // A drag the next drag of its type retired.
    const auto stale = LayoutDrag(other, {Child(Root(other), "x.txt")});
    LayoutDrag(other, {Root(other)});
    EXPECT_FALSE(view.adapter()->dropMimeData(stale.get(), Qt::CopyAction, -1, 0, rootIndex));

    // A node taken out of its tree after the drag began, then a window closed under its drag.
    const auto removed = LayoutDrag(other, {Child(Root(other), "x.txt")});
    RemoveTreeNode(other.treeData(), Child(Root(other), "x.txt"), true);
    EXPECT_TRUE(view.adapter()->dropMimeData(removed.get(), Qt::CopyAction, -1, 0, rootIndex));
    ASSERT_TRUE(Drop(other, *FilesDrag({PathOf("other/x.txt")}), Root(other)));
    const auto orphaned = LayoutDrag(other, {Child(Root(other), "x.txt")});
    second.reset();
    EXPECT_TRUE(view.adapter()->dropMimeData(orphaned.get(), Qt::CopyAction, -1, 0, rootIndex));
    EXPECT_EQ(NumNodes(model->treeData()), before);

    // A session drag owned by another window's outline.
    auto third = NewWindow();
    platform::kit::Pasteboard sessions;
    sessions.setItems(gui::datalayout::kSessionImportTableViewPboardType,
                      {QVariant::fromValue(qulonglong(1)), 0}, third->outline()->outlineView());
    const auto foreignSession = sessions.mimeData();
    EXPECT_TRUE(
        view.adapter()->dropMimeData(foreignSession.get(), Qt::CopyAction, -1, 0, rootIndex));
    EXPECT_EQ(NumNodes(model->treeData()), before);
}

// ---- a file the user may not read ----

// Root reads every file: the suite runs as an ordinary user, in a process of its own.
class UnreadableOutlineDropTest : public OutlineDropTest {};

// Dropped or added, alone or inside a folder, a file the user may not read never enters the
// layout (it would be burnt as zeros) and the add names it with why; the folder's other files
// enter.
TEST_F(UnreadableOutlineDropTest, AFileTheUserMayNotReadIsNamedAtEveryAddAndLeftOut) {
    struct Route {
        const char* what;
        const char* item;    // what is dropped or chosen, below the test's folder
        const char* secret;  // the file the user may not read
        const char* kept;    // a readable file of the same folder that enters; null for none
        bool added;          // through Add... rather than a drop
    };
    const Route routes[] = {
        {"a dropped file", "drop/secret.txt", "drop/secret.txt", nullptr, false},
        {"a dropped folder", "dropped", "dropped/inner/secret.txt", "dropped/inner/open.txt",
         false},
        {"a file added", "add/secret.bin", "add/secret.bin", nullptr, true},
        {"a folder added", "added", "added/secret.txt", "added/open.txt", true},
    };
    for (const Route& r : routes) {
        MakeFile(r.secret, "secret");
        if (r.kept != nullptr)
            MakeFile(r.kept, "open");
    }
    testsupport::OpenToEveryone(dir.Path());
    for (const Route& r : routes)
        fs::permissions(dir.Path() / r.secret, fs::perms::none);
    ASSERT_TRUE(testsupport::BecomeOrdinaryUser());

    for (const Route& r : routes) {
        SCOPED_TRACE(r.what);
        const size_t before = alerts.shown().size();
        if (r.added) {
            platform::kit::PanelResponder chosen({{platform::kit::kOKButton, {PathOf(r.item)}}});
            window->DLaddDataItem(nullptr);
            Until([&] { return alerts.shown().size() > before; }, "the add named the file");
        } else {
            ASSERT_TRUE(Drop(*model, *FilesDrag({PathOf(r.item)}), Root(*model)));
            Until([&] { return alerts.shown().size() > before; }, "the drop named the file");
        }
        ASSERT_EQ(alerts.shown().size(), before + 1);
        const QString message = alerts.shown().back().message;
        EXPECT_TRUE(message.contains(PathOf(r.secret) + ": Left Out No Read Permission"))
            << message.toStdString();
        std::vector<std::string> paths;
        uint16_t depth = 0;
        WalkWholeTree(
            model->treeData(),
            [](FS_Node* node, int32_t*, void* into, uint16_t, int32_t*) {
                static_cast<std::vector<std::string>*>(into)->push_back(
                    GetFullPathNameNode(node) != nullptr ? GetFullPathNameNode(node) : "");
            },
            &paths, &depth);
        const auto holds = [&](const char* relative) {
            return std::find(paths.begin(), paths.end(), PathOf(relative).toStdString()) !=
                   paths.end();
        };
        EXPECT_FALSE(holds(r.secret));
        if (r.kept != nullptr)
            EXPECT_TRUE(holds(r.kept));
    }
}

}  // namespace outlinedroptest
}  // namespace datalayouttest
