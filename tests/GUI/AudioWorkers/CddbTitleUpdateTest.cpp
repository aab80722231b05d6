// CDDB titles: which tracks an answer names, the disc title, the texts' cut, and when the
// lookup starts.

#include <gtest/gtest.h>

#include "GUI/AudioWorkers/CDTrackCopyWorkers.h"
#include "GUI/AudioWorkers/CddbTitleUpdate.h"
#include "GUI/CDDB/CddbNames.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "tests/GUI/AudioWorkers/FakeTrackList.h"
#include "tests/support/Kit/KitTesting.h"

namespace cddbtitleupdatetest {

using audioworkerstest::FakeTrackList;
using platform::kit::NotificationCenter;

// The path query below hands out this value, so finding it in list.drive shows that the drive was
// worked out from a track's path.
constexpr deviceRef kDrive = 41;

class FakeCddb final : public gui::CddbClient {
  public:
    void getCDDBInfoView(deviceRef drive, const void*) override { asked.push_back(drive); }
    QVariantMap getCDDBDiscDict() override { return answer; }
    // In this fake nothing else empties answer, so an empty answer after a test means the update
    // has cleared the client.
    void clearCDDBDictAndArray() override { answer.clear(); }
    std::vector<deviceRef> asked;
    QVariantMap answer;
};

// Titles are numbered from 1 as tracks are: Answer(10) runs from "Title 1" to "Title 10".
QVariantMap Answer(int titles) {
    QStringList names;
    for (int n = 1; n <= titles; ++n)
        names << QStringLiteral("Title %1").arg(n);
    return {{gui::CD_ARTIST_TAG, QStringLiteral("Performer")},
            {gui::CD_TITLE_TAG, QStringLiteral("Album")},
            {gui::CD_TRACK_TITLE_LIST_TAG, names}};
}

class CddbTitleUpdateTest : public ::testing::Test {
  protected:
    CddbTitleUpdateTest() {
        // Stands in for the system's view of mounted CDs: a path that starts with /cd/ or contains
        // /gvfs/ is on kDrive, and any other gives 0 and leaves *drive alone.
        former = gui::setCDPathQuery([](const char* path, deviceRef* drive) {
            if (std::string(path).rfind("/cd/", 0) != 0 &&
                std::string(path).find("/gvfs/") == std::string::npos)
                return 0;
            *drive = kDrive;
            return 1;
        });
        gui::setCddbClient(&cddb);
        update.observeTable();
        platform::kit::UserDefaults::standard().setBoolForKey(true, gui::PYQUseCDDBKey);
    }
    ~CddbTitleUpdateTest() override {
        // Both hooks are global and would outlast the fixture; the client points at a member that
        // is about to go.
        gui::setCddbClient(nullptr);
        gui::setCDPathQuery(former);
    }
    // Starts with the title "old", so a test can tell an untouched track from a renamed one, and
    // puts the track on the waiting list.
    FS_Node* Track(const std::string& path) {
        FS_Node* node = list.Add(path, "old");
        list.waiting.push_back(node);
        return node;
    }
    // Reads the CD-Text title in the track's record, which is separate from the title the list
    // shows (GetTitleNode).
    static std::string Title(FS_Node* node) {
        return gui::CDTextFieldString(gui::TrackRecord(node)->cdTextTitle).toStdString();
    }

    // Shortens the timers, so the half-second delay before a lookup need not pass in real time.
    testsupport::ScopedTimeScale fast{0.01};
    FakeTrackList list;
    FakeCddb cddb;
    // Declared after list and cddb, so it is destroyed before them.
    gui::CddbTitleUpdate update{list};
    gui::CDPathQuery former;
    testsupport::NotificationRecorder posts{
        {gui::PYQ_AudioDiscTitleChangedNotification, gui::PYQ_FinishedDraggingCDDBNotification}};
};

TEST_F(CddbTitleUpdateTest, AnAnswerNamesTracksByTheNumberTheirCdFileBegins) {
    // The leading digits count and the rest is ignored: "03x" is track 3. 11 is past the ten
    // titles given, 0 and -1 are below the first, and /home is not on a CD. A GVFS name has its
    // number after the word "Track".
    struct Case {
        std::string path;
        std::string title;  // "old": untouched
    } cases[] = {
        {"/cd/7 Seven.aiff", "Title 7"},
        {"/cd/11 Eleven.aiff", "old"},
        {"/cd/Alpha.aiff", "old"},
        {"/cd/03x.aiff", "Title 3"},
        {"/cd/00 Zero.aiff", "old"},
        {"/cd/-1 Minus.aiff", "old"},
        {"/cd/10.aiff", "Title 10"},
        {"/home/1 Not on a CD.aiff", "old"},
        {"/run/gvfs/cdda:host=sr0/Track 4.wav", "Title 4"},
    };
    std::vector<FS_Node*> nodes;
    for (const Case& c : cases)
        nodes.push_back(Track(c.path));
    // A copied track is found by where it came from.
    FS_Node* copied = list.Add("/tmp/pyqt1/Track 2.wav", "Track 2.wav");
    // The file's own path is under /tmp, which the path query does not take for a CD; only the
    // origin in its record leads to track 2.
    gui::AttachCDOriginTrackRecord(copied, QStringLiteral("/run/gvfs/cdda:host=sr0/Track 2.wav"),
                                   QIcon());
    list.waiting.push_back(copied);
    cddb.answer = Answer(10);

    // The list is passed as the sender, which ties the notice to this table.
    NotificationCenter::defaultCenter().post(gui::PYQ_CDDBInfoRetrievedNotification, &list);

    for (size_t i = 0; i < nodes.size(); ++i) {
        const bool named = cases[i].title != "old";
        EXPECT_EQ(GetTitleNode(nodes[i]), cases[i].title) << cases[i].path;
        // A track that is not named keeps an empty CD-Text title and performer as well as its old
        // list title.
        EXPECT_EQ(Title(nodes[i]), named ? cases[i].title : "") << cases[i].path;
        EXPECT_EQ(gui::CDTextFieldString(gui::TrackRecord(nodes[i])->cdTextPerformer),
                  named ? "Performer" : "")
            << cases[i].path;
    }
    EXPECT_EQ(Title(copied), "Title 2");
    EXPECT_EQ(list.discTitle, "Performer - Album");
    EXPECT_EQ(gui::CDTextFieldString(list.discText.title), "Album");
    EXPECT_EQ(gui::CDTextFieldString(list.discText.performer), "Performer");
    EXPECT_EQ(posts.count(gui::PYQ_AudioDiscTitleChangedNotification), 1);
    EXPECT_EQ(list.drive, kDrive);
    EXPECT_TRUE(list.waiting.empty());
    EXPECT_TRUE(cddb.answer.isEmpty());
}

// Texts from the network fit the 160-byte fields whole characters at a time; a title is a
// title, never a path.
TEST_F(CddbTitleUpdateTest, LongAndPathLikeTitlesAreCutAndKeptAsText) {
    FS_Node* node = Track("/cd/1 One.aiff");
    QString longTitle;
    for (int i = 0; i < 60; ++i)
        longTitle += QStringLiteral("é/");
    QVariantMap answer = Answer(1);
    answer[gui::CD_TRACK_TITLE_LIST_TAG] = QStringList{longTitle};
    // Each ü takes two bytes in UTF-8, so the 200 characters need 400.
    answer[gui::CD_ARTIST_TAG] = QString(200, u'ü');
    // Called directly with the answer, so neither the client nor a notification takes part.
    update.CDDBUpdateNodeCddbArray(answer, list.waiting);
    const std::string title = Title(node);
    EXPECT_EQ(title.size(), 159u);  // 53 pairs of "é/" take 159 bytes
    // 53 pairs of two characters are 106 characters.
    EXPECT_EQ(QString::fromStdString(title), longTitle.left(106));
    // The slashes in the title must not be taken for a path and change where the file is.
    EXPECT_STREQ(GetFullPathNameNode(node), "/cd/1 One.aiff");
    // 79 characters take 158 bytes. An 80th would fill all 160 and leave no room for the closing
    // zero.
    EXPECT_EQ(gui::CDTextFieldString(list.discText.performer), QString(79, u'ü'));
}

TEST_F(CddbTitleUpdateTest, AFailedLookupOnlyEmptiesTheWaitingTracks) {
    FS_Node* node = Track("/cd/1 One.aiff");
    // The client's answer is still empty here, which is how a lookup without a result looks.
    NotificationCenter::defaultCenter().post(gui::PYQ_CDDBInfoRetrievedNotification, &list);
    // A second track waits, so that the query-finished notice has something to clear as well.
    Track("/cd/2 Two.aiff");
    NotificationCenter::defaultCenter().post(gui::PYQ_CDDBQueryFinishedNotification, &list);
    EXPECT_TRUE(list.waiting.empty());
    EXPECT_STREQ(GetTitleNode(node), "old");
    EXPECT_EQ(posts.count(gui::PYQ_AudioDiscTitleChangedNotification), 0);
}

TEST_F(CddbTitleUpdateTest, WithCopyingOffTwoDropsInHalfASecondStartOneLookup) {
    // With copying on, the end of the copy starts the lookup; with it off, the timer has to.
    list.copyOn = false;
    list.drive = kDrive;
    Track("/cd/1 One.aiff");
    update.startUpdateCDDBTimer();
    update.startUpdateCDDBTimer();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !cddb.asked.empty(); }));
    // The condition never holds, so this just runs the events for a while and gives a second
    // lookup the chance to show itself.
    testsupport::pumpUntil([] { return false; }, 50);
    EXPECT_EQ(cddb.asked, std::vector<deviceRef>{kDrive});
    EXPECT_EQ(posts.count(gui::PYQ_FinishedDraggingCDDBNotification), 1);
}

TEST_F(CddbTitleUpdateTest, NoLookupWithCopyingOnTheSwitchOffOrNoTrackWaiting) {
    Track("/cd/1 One.aiff");
    update.startUpdateCDDBTimer();  // copying on: the copy's end starts it
    testsupport::pumpUntil([] { return false; }, 50);
    EXPECT_EQ(posts.count(gui::PYQ_FinishedDraggingCDDBNotification), 0);
    platform::kit::UserDefaults::standard().setBoolForKey(false, gui::PYQUseCDDBKey);
    // Posted by hand to pass over the timer. A track still waits, so the switch alone holds the
    // lookup back.
    NotificationCenter::defaultCenter().post(gui::PYQ_FinishedDraggingCDDBNotification, &list);
    // Back on before the last case, so that there the empty waiting list is the sole reason for no
    // lookup.
    platform::kit::UserDefaults::standard().setBoolForKey(true, gui::PYQUseCDDBKey);
    list.waiting.clear();
    NotificationCenter::defaultCenter().post(gui::PYQ_FinishedDraggingCDDBNotification, &list);
    EXPECT_TRUE(cddb.asked.empty());
}

}  // namespace cddbtitleupdatetest
