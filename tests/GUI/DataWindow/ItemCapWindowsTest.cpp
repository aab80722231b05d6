// The item cap the windows' adds meet, lowered for this whole program through the test variable
// the program reads: a data, picture or MP3 layout filled by several adds (drops, the Add
// panel, files one by one, after a project was opened) holds exactly the cap's items, the
// root not counted; each adding names the first item it had no place for and how many items
// it left out at the cap (a folder past it with all it holds); and the layout's saved tree
// block reads back whole at that cap.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Engine/FileTree/ItemCap.h"
#include "Engine/FileTree/LayoutRecords.h"
#include "GUI/LeftOut/LeftOutFiles.h"
#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/ProjectWindow/Core/ProjectFileFields.h"
#include "Platform/Kit/Widgets/Panels/FilePanels.h"
#include "tests/GUI/Mp3Window/Mp3WindowFixture.h"
#include "tests/GUI/PictureWindow/PictureWindowFixture.h"
#include "tests/GUI/support/LayoutFills.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/PictureBytes.h"
#include "tests/support/SoundBytes.h"

namespace itemcaptest {
namespace {

constexpr uint32_t kCap = 40;
// Set before anything asks for the cap, which is read once.
const bool g_capSet = [] {
    return ::setenv(engine::filetree::kTestItemCapVariable, "40", 1) == 0;
}();

const QString kPastCap = QStringLiteral(": ") + QString::fromLatin1(engine::filetree::kPastItemCap);

// The count's words, whichever resources the windows find.
void SetCountWords(testsupport::ScopedStringTables& texts) {
    texts.set(QStringLiteral("GUIMsgs"),
              R"("Past Item Cap Count" = "the first of %zu items left out for it";)");
}

// The line of the first item past the cap of an adding that left out `count` items there.
QString PastCapLine(const QString& path, int count) {
    return path + kPastCap +
           (count > 1 ? QStringLiteral(", the first of %1 items left out for it").arg(count)
                      : QString());
}

struct Counts {
    uint32_t folders = 0;
    uint32_t files = 0;
    uint64_t items() const { return uint64_t{folders} + files; }
    bool operator==(const Counts&) const = default;
};

Counts CountsOf(FS_Tree* tree) {
    Counts counts;
    TreeInfo(tree, &counts.folders, &counts.files, nullptr, nullptr, true);
    return counts;
}

// The layout's tree block as a save writes it, read back by the program's reader at the cap:
// nothing is left out, and it holds what the layout holds.
void ExpectReadBackWhole(FS_Tree* tree) {
    const QByteArray map = gui::treeMapOf(tree);
    ASSERT_FALSE(map.isEmpty());
    TNC_ReadReport report;
    FS_Tree* read = gui::treeOfMap(map, {}, {engine::filetree::addItemCap(), &report});
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(report.leftOut()) << report.firstPastLimit << " and " << report.clashing;
    EXPECT_EQ(CountsOf(read), CountsOf(tree));
    termTree(read);
}

// Folders of items for the adds: "one" holds 25 items below it (20 files, then "sub" and its
// 4), "two" 20, "extra" 15; and two files alone. All are pictures, which every layout of these tests takes.
enum class How { kDrop, kAdd, kReopen };
struct Step {
    How how;
    std::vector<std::string> paths;
};
struct Named {
    std::string path;  // the first item past the cap of an adding that met it
    int count;         // the items that adding left out at the cap
};
struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<Named> named;
};

std::vector<Case> Cases() {
    std::vector<Step> oneByOne{{How::kDrop, {"one"}}, {How::kReopen, {}}};
    for (int i = 0; i < 15; ++i)
        oneByOne.push_back({How::kAdd, {"extra/e" + std::string(i < 10 ? "0" : "") +
                                        std::to_string(i) + ".jpg"}});
    return {
        {"a drop, an Add of a folder and a file, a drop at the cap",
         {{How::kDrop, {"one"}}, {How::kAdd, {"two", "single.jpg"}}, {How::kDrop, {"late.jpg"}}},
         {{"two/t13.jpg", 8}, {"late.jpg", 1}}},
        {"several items in one drop", {{How::kDrop, {"one", "two", "single.jpg"}}},
         {{"two/t13.jpg", 8}}},
        // "two" found no place: it is counted with all it holds.
        {"an Add of two folders after a drop", {{How::kDrop, {"extra"}}, {How::kAdd, {"one", "two"}}},
         {{"one/sub/g2.jpg", 23}}},
        {"a project opened, then files added one by one", oneByOne, {{"extra/e14.jpg", 1}}},
    };
}

class ItemCapWindowsTest : public picturewindowtest::PictureWindowFixture {
  protected:
    void SetUp() override {
        ASSERT_TRUE(g_capSet);
        ASSERT_EQ(engine::filetree::addItemCap(), kCap);
        SetCountWords(texts);
        for (int i = 0; i < 20; ++i) {
            const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
            Picture("one/f" + number + ".jpg");
            Picture("two/t" + number + ".jpg");
            if (i < 15)
                Picture("extra/e" + number + ".jpg");
        }
        for (int i = 0; i < 4; ++i)
            Picture("one/sub/g" + std::to_string(i) + ".jpg");
        Picture("single.jpg");
        Picture("late.jpg");
    }
    void Picture(const std::string& relative) { dir.WriteFile(relative, testsupport::JpegBytes()); }
    testsupport::ScopedStringTables texts;

    QStringList Paths(const std::vector<std::string>& relative) const {
        QStringList paths;
        for (const std::string& path : relative)
            paths << PathOf(path);
        return paths;
    }

    void Run(const Step& step) {
        if (step.how == How::kDrop) {
            ASSERT_TRUE(Drop(Model(), *FilesDrag(Paths(step.paths)), Root()));
        } else if (step.how == How::kAdd) {
            window->DLopenDataPanelDidEnd(Paths(step.paths), platform::kit::kOKButton);
            ASSERT_TRUE(testsupport::WaitForLayoutFills());
        } else {
            LayoutFileIO project;
            project.SetFSTreeMap(gui::treeMapOf(window->DLgetDataTreeRef()));
            window->loadLayout(project);
        }
    }

    // Fills a new window of the kind `newWindow` makes by each case's steps.
    void FillsToTheCapAndReadsBackWhole(const std::function<void()>& newWindow) {
        for (const Case& c : Cases()) {
            SCOPED_TRACE(c.name);
            newWindow();
            const size_t alertsBefore = alerts.shown().size();
            for (const Step& step : c.steps)
                Run(step);
            if (HasFatalFailure())
                return;
            EXPECT_EQ(CountsOf(window->DLgetDataTreeRef()).items(), kCap);
            QString told;
            Until([&] {
                told.clear();
                for (size_t i = alertsBefore; i < alerts.shown().size(); ++i)
                    told += alerts.shown()[i].message + u'\n' + alerts.shown()[i].details + u'\n';
                return told.count(kPastCap) >= static_cast<qsizetype>(c.named.size());
            }, "the items past the cap named");
            EXPECT_EQ(told.count(kPastCap), static_cast<qsizetype>(c.named.size()))
                << told.toStdString();
            for (const Named& named : c.named)
                EXPECT_TRUE(told.contains(PastCapLine(PathOf(named.path), named.count) + u'\n'))
                    << named.path << " in " << told.toStdString();
            ExpectReadBackWhole(window->DLgetDataTreeRef());
        }
    }
};

TEST_F(ItemCapWindowsTest, ADataLayoutHoldsTheCapsItemsHoweverItIsFilled) {
    FillsToTheCapAndReadsBackWhole([this] { NewWindow(); });
}

TEST_F(ItemCapWindowsTest, APictureLayoutHoldsTheCapsItemsHoweverItIsFilled) {
    FillsToTheCapAndReadsBackWhole([this] { NewPictureWindow(); });
}

class Mp3ItemCapTest : public mp3windowtest::Mp3WindowFixture {
  protected:
    void SetUp() override {
        ASSERT_EQ(engine::filetree::addItemCap(), kCap);
        SetCountWords(texts);
        for (int i = 0; i < 20; ++i) {
            const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
            Mp3("one/f" + number + ".mp3");
            Mp3("two/t" + number + ".mp3");
        }
        for (int i = 0; i < 4; ++i)
            Mp3("one/sub/g" + std::to_string(i) + ".mp3");
        Mp3("single.mp3");
        Mp3("late.mp3");
        NewWindow();
    }

    testsupport::ScopedStringTables texts;

    // What the adding's notification named as past the cap, each line with the count.
    QStringList NamedPastCap(const testsupport::NotificationRecorder& notes) const {
        QStringList named;
        for (const auto& note : notes.received())
            for (const gui::LeftOutFile& file : gui::leftOutOfUserInfo(note.userInfo))
                if (file.reason == gui::LeftOutReason::kOther &&
                    file.why.startsWith(QString::fromLatin1(engine::filetree::kPastItemCap)))
                    named << file.path + QStringLiteral(": ") + file.why;
        return named;
    }
    // "two" past the cap with the 7 files after it in the folder and "single.mp3"; "late.mp3"
    // alone.
    QStringList ExpectedPastCap() const {
        return {PastCapLine(PathOf("two/t13.mp3"), 8), PastCapLine(PathOf("late.mp3"), 1)};
    }
};

// The MP3 outline reads its folders by its own rules, ahead on a worker for a drop and an Add
// alike: the same room holds them.
TEST_F(Mp3ItemCapTest, AnMp3LayoutHoldsTheCapsItemsHoweverItIsFilled) {
    testsupport::NotificationRecorder notes({gui::PYQ_InvalidAudioFileDroppedNotification});
    ASSERT_TRUE(DropFiles({"one"}));
    Win().DLopenMp3PanelDidEnd({PathOf("two"), PathOf("single.mp3")}, platform::kit::kOKButton);
    ASSERT_TRUE(testsupport::WaitForLayoutFills());
    ASSERT_TRUE(DropFiles({"late.mp3"}));

    const Counts counts = CountsOf(Model().treeData());
    EXPECT_EQ(counts.items(), kCap);
    EXPECT_EQ(PlayList().size(), static_cast<qsizetype>(counts.files));
    EXPECT_EQ(NamedPastCap(notes), ExpectedPastCap());
    ExpectReadBackWhole(Model().treeData());
}

// Folders read and then dropped for holding no MP3 file give their places back: after a drop
// and an Add of such folders, the layout still fills to the cap, the same items named past it.
TEST_F(Mp3ItemCapTest, FoldersDroppedForHoldingNothingGiveTheirPlacesBack) {
    for (int i = 0; i < 30; ++i)
        dir.WriteFile("hollow/h" + std::to_string(i) + "/readme.txt", "words");
    for (int i = 0; i < 12; ++i)
        dir.WriteFile("hollow2/h" + std::to_string(i) + "/deeper/readme.txt", "words");
    testsupport::NotificationRecorder notes({gui::PYQ_InvalidAudioFileDroppedNotification});
    ASSERT_TRUE(DropFiles({"hollow"}));
    Win().DLopenMp3PanelDidEnd({PathOf("hollow2")}, platform::kit::kOKButton);
    ASSERT_TRUE(testsupport::WaitForLayoutFills());
    EXPECT_EQ(CountsOf(Model().treeData()).items(), 0u);
    ASSERT_TRUE(DropFiles({"one"}));
    Win().DLopenMp3PanelDidEnd({PathOf("two"), PathOf("single.mp3")}, platform::kit::kOKButton);
    ASSERT_TRUE(testsupport::WaitForLayoutFills());
    ASSERT_TRUE(DropFiles({"late.mp3"}));
    EXPECT_EQ(CountsOf(Model().treeData()).items(), kCap);
    EXPECT_EQ(NamedPastCap(notes), ExpectedPastCap());
}

}  // namespace
}  // namespace itemcaptest
