/*
 * Drives the lookup window's controller from the stored server settings to the disc dictionary,
 * against a scripted server. A test adjusts the replies, runs Lookup, and then checks the recorded
 * notifications, the status text, the dictionary or the commands the server received. The lookup
 * works on background workers and reports through the main thread, so each wait pumps that thread.
 * The replies and limits a test changes must be set before the lookup that should meet them.
 */
#include <gtest/gtest.h>

#include <QTimer>

#include "GUI/CDDB/CddbNames.h"
#include "GUI/CDDB/FreeDBWindowController.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"
#include "Platform/Kit/Widgets/Sheets/Responders.h"
#include "Platform/Kit/Widgets/Windows/LayoutRegistry.h"
#include "tests/GUI/CDDB/FakeCddbServer.h"
#include "tests/support/Kit/KitTesting.h"

namespace {

using namespace gui;
using namespace std::chrono_literals;
using platform::kit::UserDefaults;
using testsupport::CddbReply;
using testsupport::FakeCddbServer;

const std::vector<QString> kLookupNotifications = {
    PYQ_CDDBInfoRetrievedNotification, PYQ_MultipleCDDBMatchesNotification,
    PYQ_NoCDDBMatchesFoundsNotification, PYQ_CDDBQueryFinishedNotification};

CddbReply Lines(QList<QByteArray> lines) {
    CddbReply reply;
    reply.lines = std::move(lines);
    return reply;
}

// The doubled backslashes reach the client as single ones, so it receives escapes to undo. The
// entry also has a three-part disc title, a title and an info text spread over two lines, no track
// 2, and a track number beyond the accepted range.
const QList<QByteArray> kEntry = {
    "210 rock 9010802 CD database entry follows (until terminating `.')",
    "# xmcd",
    "#",
    "# Revision: 7",
    "# Submitted via: tests",
    "DTITLE=The Artist / The Album / Bonus",
    "TTITLE0=First \\\\ one\\ttab",
    "TTITLE1=Second",
    "TTITLE1= continued\\nline",
    "TTITLE3=Fourth",
    "TTITLE99=out of range",
    "EXTD=Some\\n",
    "EXTD=info",
    "EXTT0=",
    "PLAYORDER=",
    "."};

// Starts with a server that finds one exact match and sends the full entry, so a test states just
// what differs. The defaults are changed for the whole process and removed again at the end.
class CddbLookup : public ::testing::Test {
  protected:
    CddbLookup() {
        UserDefaults::standard().setObjectForKey(QStringLiteral("127.0.0.1"), PYQCDDBServerKey);
        UserDefaults::standard().setIntegerForKey(server.port(), PYQCDDBPortKey);
        server.Reply("cddb query", Lines({"200 rock 9010802 Someone / Something"}));
        server.Reply("cddb read", Lines(kEntry));
    }
    ~CddbLookup() override {
        // The controller goes first and its workers are pumped to their end while the server and
        // the recorder still exist.
        controller.reset();
        EXPECT_TRUE(testsupport::pumpUntil([] { return platform::kit::liveWorkers() == 0; }));
        UserDefaults::standard().removeObjectForKey(PYQCDDBServerKey);
        UserDefaults::standard().removeObjectForKey(PYQCDDBPortKey);
    }

    FreeDBWindowController& Controller() {
        // Built on first use, so that a test can still change `limits` or the stored port
        // beforehand.
        if (!controller)
            controller = std::make_unique<FreeDBWindowController>(limits);
        return *controller;
    }
    // Runs one lookup to its end: the finishing notification or the list of choices.
    void Lookup() {
        Controller().getCDDBInfoView(0, &table);
        // Notifications are not cleared between lookups. In a test's second lookup this condition
        // already holds, and the wait for the workers below is what carries it to its end. A
        // failed ASSERT here leaves this helper but not the test that called it.
        ASSERT_TRUE(testsupport::pumpUntil([this] {
            return recorder.count(PYQ_CDDBQueryFinishedNotification) +
                       recorder.count(PYQ_MultipleCDDBMatchesNotification) >
                   0;
        }));
        ASSERT_TRUE(testsupport::pumpUntil([] { return platform::kit::liveWorkers() == 0; }));
    }
    std::vector<QString> Received() const {
        std::vector<QString> names;
        for (const auto& n : recorder.received()) {
            // Each notification must carry the address given to the lookup, so a test that looks
            // up for another object counts by name instead.
            EXPECT_EQ(n.object, &table) << n.name.toStdString();
            names.push_back(n.name);
        }
        return names;
    }
    QString Status() {
        return Controller()
            .outlet<platform::kit::TextField>(QStringLiteral("statusTextField"))
            ->stringValue();
    }

    testsupport::ScopedTimeScale fast{0.01};
    FakeCddbServer server;
    testsupport::NotificationRecorder recorder{kLookupNotifications};
    SocketLimits limits;
    std::unique_ptr<FreeDBWindowController> controller;
    int table = 0;
};

struct ReplyStyle {
    const char* name;
    QByteArray lineEnd;
    bool byteByByte;
};

// Repeats one exact match with different line ends and write sizes; the outcome must not depend on
// how the server sends its lines.
class CddbExactMatch : public CddbLookup, public ::testing::WithParamInterface<ReplyStyle> {};

TEST_P(CddbExactMatch, FillsTheDiscDictionary) {
    CddbReply entry = Lines(kEntry);
    entry.lineEnd = GetParam().lineEnd;
    entry.byteByByte = GetParam().byteByByte;
    server.Reply("cddb read", entry);
    Lookup();
    // The order counts: the entry is announced first and the finish comes last.
    EXPECT_EQ(Received(), (std::vector<QString>{PYQ_CDDBInfoRetrievedNotification,
                                                PYQ_CDDBQueryFinishedNotification}));
    const QVariantMap dict = Controller().getCDDBDiscDict();
    EXPECT_EQ(dict.value(CD_ARTIST_TAG).toString(), QStringLiteral("The Artist"));
    // The third part, "Bonus", is dropped.
    EXPECT_EQ(dict.value(CD_TITLE_TAG).toString(), QStringLiteral("The Album"));
    EXPECT_EQ(dict.value(CD_GENRE_TAG).toString(), QStringLiteral("rock"));
    EXPECT_FALSE(dict.contains(CD_CDDB_MAGIC_NUMBER_TAG));
    // The revision comes from a comment line of the entry, "# Revision: 7".
    EXPECT_EQ(dict.value(FREEDB_REVISION_TAG).toInt(), 7);
    EXPECT_EQ(dict.value(CD_INFO_TAG).toString(), QStringLiteral("Some\ninfo"));
    // The highest accepted number is 3, so the list has four titles. Number 2 is missing and
    // leaves an empty string, and number 99 does not stretch the list. The two lines for number 1
    // are joined before the check.
    EXPECT_EQ(dict.value(CD_TRACK_TITLE_LIST_TAG).toStringList(),
              (QStringList{QStringLiteral("First \\ one\ttab"),
                           QStringLiteral("Second continued\nline"), QString(),
                           QStringLiteral("Fourth")}));
    // Drive 0 has no TOC here, so the query carries id 0, no offsets and length 0. The read uses
    // the category and id from the server's answer, not the id that was sent.
    EXPECT_EQ(server.Commands(),
              (QStringList{QStringLiteral("cddb hello anonymous unknown Quillmar 4.1"),
                           QStringLiteral("cddb query 0 0  0"),
                           QStringLiteral("cddb read rock 9010802")}));
    // Commands() strips the line ends, so the raw bytes are needed to see that the client sends LF
    // before CR.
    EXPECT_TRUE(server.RawCommands().endsWith("cddb read rock 9010802\n\r"));
    EXPECT_EQ(server.Connections(), 2);  // the connection test, then the lookup
    EXPECT_FALSE(Controller().window()->isVisible());
    // A control that the controller asks for by name but the window's layout does not have would
    // be listed here.
    EXPECT_TRUE(platform::kit::LayoutRegistry::shared()
                    .missingOutlets(Controller().layoutName(), *Controller().window())
                    .isEmpty());

    Controller().clearCDDBDictAndArray();
    EXPECT_TRUE(Controller().getCDDBDiscDict().value(CD_TRACK_TITLE_LIST_TAG).toStringList()
                    .isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Styles, CddbExactMatch,
    ::testing::Values(ReplyStyle{"CrLf", "\r\n", false}, ReplyStyle{"Lf", "\n", false},
                      ReplyStyle{"LfCr", "\n\r", false}, ReplyStyle{"ByteByByte", "\r\n", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Follows a lookup that cannot decide by itself: the list is offered, choices outside it are
// ignored, and a valid one is read in the background while the main thread keeps running.
TEST_F(CddbLookup, InexactMatchOffersChoicesAndReadsTheChosenOneOnAWorker) {
    server.Reply("cddb query", Lines({"211 Found inexact matches, list follows", "rock 11111111 A1 / T1",
                                      "jazz 22222222 A2 / T2 / X", "misc 33333333 Only Title",
                                      "."}));
    Lookup();
    // No finish is posted at this point, because the lookup is waiting for a choice.
    EXPECT_EQ(Received(), std::vector<QString>{PYQ_MultipleCDDBMatchesNotification});
    const QVariantList choices = Controller().getMultipleCddbAlbumArray();
    ASSERT_EQ(choices.size(), 3);
    const QVariantMap second = choices[1].toMap();
    EXPECT_EQ(second.value(DiskChoiceGenre).toString(), QStringLiteral("jazz"));
    EXPECT_EQ(second.value(DiskChoiceFreeDB).toString(), QStringLiteral("22222222"));
    EXPECT_EQ(second.value(DiscChoiceArtist).toString(), QStringLiteral("A2"));
    EXPECT_EQ(second.value(DiskChoiceTitle).toString(), QStringLiteral("T2"));
    // A title without " / " gives no artist key at all, rather than an empty artist.
    EXPECT_FALSE(choices[2].toMap().contains(DiscChoiceArtist));
    EXPECT_EQ(choices[2].toMap().value(DiskChoiceTitle).toString(), QStringLiteral("Only Title"));

    // Three choices have the indexes 0 to 2, so both calls are just outside the list and must not
    // start a worker.
    Controller().multipleAlbumSelect(-1);
    Controller().multipleAlbumSelect(3);
    EXPECT_EQ(platform::kit::liveWorkers(), 0);

    CddbReply entry = Lines({"210 jazz 22222222", "DTITLE=Band / Record", "TTITLE0=Tune", "."});
    // Holds the answer back so that the 1 ms timer has time to fire; if the read blocked the main
    // thread, the tick count would stay 0.
    entry.delayMs = 200;
    server.Reply("cddb read", entry);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(1);
    Controller().multipleAlbumSelect(1);
    ASSERT_TRUE(testsupport::pumpUntil(
        [&] { return recorder.count(PYQ_CDDBInfoRetrievedNotification) == 1; }));
    EXPECT_GT(ticks, 0);  // the windows went on while the entry was read
    EXPECT_TRUE(server.RawCommands().endsWith("cddb read jazz 22222222\n\r"));
    EXPECT_EQ(Controller().getCDDBDiscDict().value(CD_TITLE_TAG).toString(),
              QStringLiteral("Record"));
    ASSERT_TRUE(testsupport::pumpUntil([] { return platform::kit::liveWorkers() == 0; }));
    // Checked once the worker has ended, when no late report can follow: reading a choice
    // announces the entry but posts no finish.
    EXPECT_EQ(recorder.count(PYQ_CDDBQueryFinishedNotification), 0);
}

TEST_F(CddbLookup, AnEmptyChoiceListFinishes) {
    // A list that closes at once offers nothing to choose, so the lookup must finish instead of
    // waiting for a selection.
    server.Reply("cddb query", Lines({"211 Found inexact matches, list follows", "."}));
    Lookup();
    EXPECT_EQ(Received(), std::vector<QString>{PYQ_CDDBQueryFinishedNotification});
}

TEST_F(CddbLookup, NoMatchIsToldThenFinishes) {
    server.Reply("cddb query", Lines({"202 No match found"}));
    Lookup();
    // Having no match is told separately from the finish, and before it. The status text remains
    // readable afterwards.
    EXPECT_EQ(Received(), (std::vector<QString>{PYQ_NoCDDBMatchesFoundsNotification,
                                                PYQ_CDDBQueryFinishedNotification}));
    EXPECT_EQ(Status(), GuiString(GuiKey("Disk not found in database")));
}

struct RefusalCase {
    const char* name;
    const char* command;  // whose reply is replaced
    QByteArray answer;
    const char* status;
};

// Replaces one reply at a time, so the steps before it succeed and the refusal arrives at the
// named step.
class CddbRefusals : public CddbLookup, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CddbRefusals, ShowTheirStatusAndFinishWithoutAlert) {
    // Set up before the lookup so that an alert shown during it would be recorded. A refusal
    // belongs in the status text alone.
    const platform::kit::AlertResponder alerts;
    server.Reply(GetParam().command, Lines({GetParam().answer}));
    Lookup();
    EXPECT_EQ(Received(), std::vector<QString>{PYQ_CDDBQueryFinishedNotification});
    EXPECT_EQ(Status(), GuiString(GetParam().status));
    EXPECT_TRUE(alerts.shown().empty());
}

// The cases cover each step of the conversation: banner, hello, query and read. Code 999 stands
// for an answer the client does not know.
INSTANTIATE_TEST_SUITE_P(
    Codes, CddbRefusals,
    ::testing::Values(
        RefusalCase{"Corrupt", "cddb query", "203 Database entry is corrupt",
                    GuiKey("The server database is corrupt")},
        RefusalCase{"Banner432", "banner", "432 No connections allowed",
                    GuiKey("Connection refused")},
        RefusalCase{"Banner433", "banner", "433 Too many users",
                    GuiKey("Connection Refused: too many users")},
        RefusalCase{"Banner434", "banner", "434 Load too high",
                    GuiKey("Connection Refused: server overloaded")},
        RefusalCase{"Banner999", "banner", "999 What", GuiKey("Unknown result from server")},
        RefusalCase{"Hello431", "cddb hello", "431 Handshake not successful",
                    GuiKey("Handshake refused by freedb server")},
        RefusalCase{"Read401", "cddb read", "401 Specified CDDB entry not found",
                    GuiKey("Protocol Error")}),
    [](const auto& info) { return std::string(info.param.name); });

// An entry without DTITLE is not announced even though it has a track title.
TEST_F(CddbLookup, AnEntryWithoutDiscTitleOnlyFinishes) {
    server.Reply("cddb read", Lines({"210 rock 9010802", "TTITLE0=Only", "."}));
    Lookup();
    EXPECT_EQ(Received(), std::vector<QString>{PYQ_CDDBQueryFinishedNotification});
    // Its titles stay only until the next read.
    server.Reply("cddb read", Lines({"210 rock 9010802", "DTITLE=A / B", "."}));
    Lookup();
    EXPECT_TRUE(Controller().getCDDBDiscDict().value(CD_TRACK_TITLE_LIST_TAG).toStringList()
                    .isEmpty());
}

TEST_F(CddbLookup, AServerThatHangsUpOrFallsSilentFinishes) {
    // Set before the first Controller() call, which hands the limits to the new controller. This
    // one bounds the wait for the silent server.
    limits.line = 200ms;
    CddbReply cut = Lines({"210 rock 9010802", "DTITLE=A / B"});
    // The connection closes before the "." line. The disc title has already arrived, yet an
    // incomplete entry must not be announced.
    cut.closeAfter = true;
    server.Reply("cddb read", cut);
    Lookup();
    CddbReply silent;
    silent.silent = true;
    server.Reply("cddb read", silent);
    Lookup();
    // Both failures look the same to the receiver: one finish each and no entry.
    EXPECT_EQ(Received(), (std::vector<QString>{PYQ_CDDBQueryFinishedNotification,
                                                PYQ_CDDBQueryFinishedNotification}));
}

TEST_F(CddbLookup, ARefusedConnectionShowsNoConnection) {
    int closedPort = 0;
    {
        // Borrows a port that was free a moment ago. Leaving the block stops this server and
        // closes its listener, so a connection to that port is refused.
        FakeCddbServer gone;
        closedPort = gone.port();
    }
    UserDefaults::standard().setIntegerForKey(closedPort, PYQCDDBPortKey);
    Lookup();
    EXPECT_EQ(Received(), std::vector<QString>{PYQ_CDDBQueryFinishedNotification});
    EXPECT_EQ(Status(), GuiString(GuiKey("No Internet Connection")));
}

TEST_F(CddbLookup, ALatin1TitleIsDecoded) {
    // A lone byte e9 or e8 is not valid UTF-8 here, so the text has to be read as Latin-1. In such
    // literals a hex escape takes in every hex digit that follows it; the space and the "m" end
    // these two.
    server.Reply("cddb read", Lines({"210 rock 9010802", "DTITLE=Caf\xe9 / Cr\xe8me", "."}));
    Lookup();
    EXPECT_EQ(Controller().getCDDBDiscDict().value(CD_ARTIST_TAG).toString(),
              QStringLiteral("Caf\u00e9"));
    EXPECT_EQ(Controller().getCDDBDiscDict().value(CD_TITLE_TAG).toString(),
              QStringLiteral("Cr\u00e8me"));
}

// Both requests are made before the main thread is pumped. The second must neither be lost nor
// replace the first, so both finish and both announce an entry.
TEST_F(CddbLookup, ASecondLookupWaitsForTheFirst) {
    int otherTable = 0;
    Controller().getCDDBInfoView(0, &otherTable);
    Controller().getCDDBInfoView(0, &table);
    ASSERT_TRUE(testsupport::pumpUntil(
        [this] { return recorder.count(PYQ_CDDBQueryFinishedNotification) == 2; }));
    // Each lookup opens two connections, one to test the server and one for the conversation,
    // which makes four.
    EXPECT_EQ(server.Connections(), 4);
    EXPECT_EQ(recorder.count(PYQ_CDDBInfoRetrievedNotification), 2);
}

// Unlike a cancelled session, which still posts its finish, a released controller must stay quiet,
// since its notifications would speak for an object that is gone.
TEST_F(CddbLookup, ReleasingTheClientEndsAWaitingLookupWithoutReports) {
    CddbReply silent;
    silent.silent = true;
    server.Reply("cddb query", silent);
    Controller().getCDDBInfoView(0, &table);
    // The hello and the query have reached the server, so the worker is waiting for the silent
    // answer when the controller is released.
    ASSERT_TRUE(testsupport::pumpUntil([this] { return server.Commands().size() == 2; }));
    controller.reset();
    ASSERT_TRUE(testsupport::pumpUntil([] { return platform::kit::liveWorkers() == 0; }));
    // Checked after the workers have ended, so a late report would have been seen.
    EXPECT_TRUE(recorder.received().empty());
}

}  // namespace
