// The drive-database updater against a server on 127.0.0.1: what it installs, what it
// refuses, and what the user reads.

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <sys/stat.h>

#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/DriveDatabase/DriveDatabaseFile.h"
#include "GUI/DriveInfo/DBUpdaterWindowController.h"
#include "GUI/DriveInfo/DeviceInfoController.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Resources/Bundle.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "Platform/Kit/Widgets/Windows/Window.h"
#include "tests/GUI/DriveDatabase/BDBFixture.h"
#include "tests/GUI/DriveInfo/DriveInfoFixture.h"
#include "tests/GUI/DriveInfo/LoopbackServer.h"

namespace gui {
namespace {

using namespace platform::emulator;
using platform::kit::UserDefaults;

class DBUpdaterTest : public driveinfotest::DriveInfoFixture {
  protected:
    DBUpdaterTest() {
        // The updater member is already built when this runs, so it has to look the address up at
        // each update. The test that swaps addresses between updates relies on that too.
        UserDefaults::standard().setObjectForKey(server.url().toString(), PYQDriveDatabaseURLKey);
    }
    ~DBUpdaterTest() override {
        UserDefaults::standard().removeObjectForKey(PYQDriveDatabaseURLKey);
        // Waits for the worker threads to end while the server and the updater still exist, since
        // both are destroyed after this body.
        EXPECT_TRUE(testsupport::pumpUntil([] { return platform::kit::liveWorkers() == 0; }));
    }

    QString Text() { return updater.outlet<QLabel>(QStringLiteral("textField"))->text(); }
    // One button with two roles: it reads Cancel while a download runs and OK once there is a
    // result.
    QPushButton* Ok() { return updater.outlet<QPushButton>(QStringLiteral("okButton")); }
    bool SheetUp() {
        return platform::kit::Sheet::isAttached(
            updater.outlet<QDialog>(QStringLiteral("connectPanel")));
    }
    void PressUpdate() {
        updater.showWindow();
        updater.outlet<QPushButton>(QStringLiteral("updateButton"))->click();
    }
    // Whether the sheet shows its whole text: the label as tall as its lines need.
    bool TextFits() {
        const auto* label = updater.outlet<QLabel>(QStringLiteral("textField"));
        return label->height() >= label->heightForWidth(label->width());
    }
    // Presses Update and waits for the result, shown whole; its text.
    QString Update() {
        PressUpdate();
        EXPECT_TRUE(testsupport::pumpUntil([&] { return !updater.isDownloading(); }, 60000));
        EXPECT_EQ(Ok()->text(), GuiString(GuiKey("OK")));
        EXPECT_TRUE(Ok()->isEnabled());
        // The label may get its final height only after further events, so the fit is polled
        // instead of being checked once.
        EXPECT_TRUE(testsupport::pumpUntil([&] { return TextFits(); })) << Text().toStdString();
        return Text();
    }
    static std::string Installed() {
        return testsupport::ReadFile(userDriveDatabasePath().toStdString());
    }
    static QString Key(const char* key) { return GuiString(key); }

    // Timers at a fifth: the time limit of a download is then 12 s, ample for loopback.
    testsupport::ScopedTimeScale scale{0.2};
    // Declared ahead of the updater, so it is destroyed after it and outlasts whatever the updater
    // still does.
    driveinfotest::LoopbackServer server;
    DBUpdaterWindowController updater;
};

TEST_F(DBUpdaterTest, ANewerDatabaseIsInstalledShownAndReadForDrivesPluggedLater) {
    // Listed while the database holds only a header, so this recorder gets no values from a
    // record.
    const uint32_t before = Plug(CdRecorderModel(), nullptr);
    InstallDatabase(bdbfixture::Header(298));
    DeviceListManager& drives = Launch();
    DeviceInfoController& panel = deviceInfoController();
    ASSERT_EQ(panel.bdbVersion(), 298u);
    // The fixture numbers its recorders: the next one is "RECORDER 2", padded alike.
    bdbfixture::Record later = bdbfixture::RecordFor(Identity(before), 0x3);
    later.model.replace(later.model.find('1'), 1, "2");
    // The drive already listed has a record in the new database too. That gives the later check
    // its force: the values could change, and must not.
    bdbfixture::Record listed = bdbfixture::RecordFor(Identity(before), 0x1);
    const std::string served = bdbfixture::Database(299, {listed, later});
    server.answer(200, QByteArray::fromStdString(served));

    EXPECT_EQ(Update(), Key(GuiKey("BDB Updated Successfully")));
    EXPECT_EQ(Installed(), served);
    EXPECT_EQ(panel.bdbVersion(), 299u);
    EXPECT_EQ(panel.outlet<QLabel>(QStringLiteral("bdbVersionField"))->text(),
              QStringLiteral("299"));
    EXPECT_EQ(getCurrentBDBVersion(), 299u);
    EXPECT_EQ(testsupport::ReadFile(testsupport::SourceDir() / "Resources/Vuro32.bdb"),
              bdbfixture::Header(0))
        << "the shipped database is never written";
    EXPECT_TRUE(SheetUp());
    // A predicate that is never true makes the pump run for its full time, which lets the sheet
    // settle before its picture is taken.
    testsupport::pumpUntil([] { return false; }, 50);
    EXPECT_TRUE(updater.outlet<QDialog>(QStringLiteral("connectPanel"))
                    ->grab()
                    .save(QStringLiteral(QM_UPDATER_PNG)));

    const uint32_t after = Plug(CdRecorderModel(), nullptr);
    // The plugged drive reaches the list through later events; until its title is there, looking
    // up its index would be too early.
    ASSERT_TRUE(testsupport::pumpUntil(
        [&] { return !drives.titleOfDriveInterface(after, false).isEmpty(); }));
    // 0x3 is the speed mask of the record made for the second recorder; the first one's record has
    // 0x1, so a match with the wrong record would show.
    EXPECT_EQ(drives.driveCDRSpeed(drives.getIndexOfDeviceByRef(after)), 0x3u);
    EXPECT_EQ(drives.driveDDSSupportString(drives.getIndexOfDeviceByRef(after)),
              Key(GuiKey("Off String")));
    EXPECT_EQ(drives.driveDDSSupportString(drives.getIndexOfDeviceByRef(before)),
              Key(GuiKey("On String")))
        << "a drive listed before keeps what it read";
    // Once there is a result, the button closes the sheet and the window together.
    Ok()->click();
    EXPECT_FALSE(SheetUp());
    EXPECT_FALSE(updater.window()->isVisible());
}

TEST_F(DBUpdaterTest, EqualVersionsLeaveTheFileUntouched) {
    // Same version but different bytes: the installed file has 140 + 129 = 269, the served one
    // 140. If equal versions were written anyway, the comparison below would fail.
    const std::string installed = bdbfixture::Database(298, {{"V", "M"}});
    InstallDatabase(installed);
    server.answer(200, QByteArray::fromStdString(bdbfixture::Header(298)));
    EXPECT_EQ(Update(), Key(GuiKey("BDB Already Updated")));
    EXPECT_EQ(Installed(), installed);
    // The server's version is known only from the file itself, so even an update that changes
    // nothing costs one request.
    EXPECT_EQ(server.requests(), 1);
}

TEST_F(DBUpdaterTest, AnAnswerThatIsNoWholeDatabaseFailsAndChangesNothing) {
    const std::string installed = bdbfixture::Header(298);
    InstallDatabase(installed);
    DeviceInfoController& panel = deviceInfoController();
    // Gives the panel a known 298, so a refused answer that still reached it would be noticed.
    panel.setCurrentBDBVersion(getCurrentBDBVersion());
    std::string wrongMagic = bdbfixture::Header(299);
    wrongMagic[0] = 'P';
    // Keeps the header and 100 of the record's 129 bytes, so magic and version are fine and only
    // the length is wrong.
    const std::string cut = bdbfixture::Database(299, {{"V", "M"}}).substr(0, 140 + 100);
    // The 404 case carries a whole, newer database as its body, so the status alone has to make it
    // fail. The other cases answer 200 and have to fail on their content.
    const struct {
        const char* what;
        int status;
        std::string body;
        QByteArray type;
    } cases[] = {
        {"404", 404, bdbfixture::Header(299), "application/octet-stream"},
        {"html page", 200, "<html><body>Drive database moved</body></html>", "text/html"},
        {"wrong magic", 200, wrongMagic, "application/octet-stream"},
        {"cut mid-record", 200, cut, "application/octet-stream"},
    };
    // The same updater runs through all the cases, so each failure must also leave it able to
    // start the next download.
    for (const auto& c : cases) {
        server.answer(c.status, QByteArray::fromStdString(c.body), c.type);
        EXPECT_EQ(Update(), Key(GuiKey("BDB Update Failed"))) << c.what;
        EXPECT_EQ(Installed(), installed) << c.what;
        EXPECT_EQ(panel.bdbVersion(), 298u) << c.what;
    }
}

TEST_F(DBUpdaterTest, NoAnswerAsksToCheckTheConnection) {
    InstallDatabase(bdbfixture::Header(298));
    // A 200 without a body counts as a connection problem, not as a bad database, so the user
    // reads a different text than for a wrong file.
    server.answer(200, "");
    EXPECT_EQ(Update(), Key(GuiKey("Check Internet Connection"))) << "empty answer";
    server.hangUp();
    EXPECT_EQ(Update(), Key(GuiKey("Check Internet Connection"))) << "closed without an answer";

    QUrl refused;
    {
        // Lives only for this block: its address is well formed, but nothing listens there once
        // the server is destroyed.
        driveinfotest::LoopbackServer gone;
        refused = gone.url();
    }
    UserDefaults::standard().setObjectForKey(refused.toString(), PYQDriveDatabaseURLKey);
    EXPECT_EQ(Update(), Key(GuiKey("Check Internet Connection"))) << "refused";

    UserDefaults::standard().removeObjectForKey(PYQDriveDatabaseURLKey);
    // QString treats null and empty as equal, so this holds whichever of the two a missing key
    // gives.
    EXPECT_EQ(UserDefaults::standard().stringForKey(PYQDriveDatabaseURLKey), QString());
    EXPECT_EQ(Update(), Key(GuiKey("Check Internet Connection"))) << "no address set";
    // Checked once after all four failures, as a single one that touched the file would show here.
    EXPECT_EQ(getCurrentBDBVersion(), 298u);
}

TEST_F(DBUpdaterTest, ADownloadThatNeverEndsStopsAtTheTimeLimit) {
    // Replaces the fixture's scale and does not multiply with it: 60 s * 0.02 = 1.2 s, where both
    // together would give 0.24 s.
    testsupport::ScopedTimeScale faster(0.02);  // a limit of 1.2 s
    server.hold();
    EXPECT_EQ(Update(), Key(GuiKey("Check Internet Connection")));
    // The request did arrive, so the update ended because of the time limit and not because the
    // connection failed; it was not tried again either.
    EXPECT_EQ(server.requests(), 1);
}

TEST_F(DBUpdaterTest, AFailedWriteKeepsTheInstalledFileAndVersion) {
    // The shipped database is 298; where the user's copy would go stands a folder, which no
    // write replaces (a read-only folder does the same for other users than root).
    testsupport::TempDir shipped;
    shipped.WriteFile("Vuro32.bdb", bdbfixture::Header(298));
    const QString userFolder = testsupport::Q(shipped.Path() / "user");
    // Stands in for the fixture's bundle during this test, with the shipped database directly in
    // the scratch folder and the user's folder below it.
    platform::kit::Bundle bundle(testsupport::Q(shipped.Path()), userFolder, {});
    platform::kit::Bundle::setMain(&bundle);
    // Creates a folder under the database's own name with another folder inside. Being non-empty,
    // it can be neither removed as an empty folder nor replaced by a renamed file.
    ASSERT_TRUE(QDir().mkpath(userDriveDatabasePath() + QStringLiteral("/occupied")));
    ::chmod(userFolder.toLocal8Bit().constData(), 0555);
    DeviceInfoController& panel = deviceInfoController();
    panel.setCurrentBDBVersion(getCurrentBDBVersion());
    ASSERT_EQ(panel.bdbVersion(), 298u);

    server.answer(200, QByteArray::fromStdString(bdbfixture::Header(299)));
    EXPECT_EQ(Update(), Key(GuiKey("BDB Update Failed")));
    EXPECT_EQ(panel.bdbVersion(), 298u);
    // Read from disk again: the folder in the user's place is passed over and the shipped 298
    // still counts.
    EXPECT_EQ(getCurrentBDBVersion(), 298u);
    ::chmod(userFolder.toLocal8Bit().constData(), 0755);
    // The bundle is a local variable, so the main bundle must stop pointing to it before the test
    // returns. The folder was made writable again just before, so its contents can be deleted.
    platform::kit::Bundle::setMain(nullptr);
}

TEST_F(DBUpdaterTest, CancelHidesTheWindowButTheDownloadIsStillInstalled) {
    InstallDatabase(bdbfixture::Header(298));
    const std::string served = bdbfixture::Header(300);
    server.answer(200, QByteArray::fromStdString(served));
    // The answer is prepared but kept back until release(), which leaves the download under way
    // for as long as the test needs.
    server.hold();
    PressUpdate();
    // Waits until the request has reached the server, so that Cancel is pressed during the
    // download and not before it.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return server.requests() == 1; }));
    EXPECT_EQ(Ok()->text(), Key(GuiKey("Cancel")));
    EXPECT_TRUE(SheetUp());
    Ok()->click();
    EXPECT_FALSE(SheetUp());
    EXPECT_FALSE(updater.window()->isVisible());

    server.release();
    // Cancel only put the sheet and window away. The download goes on and installs its file, and
    // the result text is set although nobody sees it.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !updater.isDownloading(); }, 60000));
    EXPECT_EQ(Installed(), served);
    EXPECT_EQ(Text(), Key(GuiKey("BDB Updated Successfully")));
}

TEST_F(DBUpdaterTest, UpdateDuringADownloadJoinsIt) {
    InstallDatabase(bdbfixture::Header(298));
    server.answer(200, QByteArray::fromStdString(bdbfixture::Header(301)));
    server.hold();
    PressUpdate();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return server.requests() == 1; }));
    Ok()->click();
    // The second press finds a download running: it has to attach the sheet again and keep the
    // progress text, without sending a request of its own.
    PressUpdate();
    EXPECT_TRUE(SheetUp()) << "the download under way is shown again";
    EXPECT_EQ(Text(), Key(GuiKey("Downloading BDB")));
    // Leaves time for a second request to arrive, which the count below would then reveal.
    testsupport::pumpUntil([] { return false; }, 100);
    server.release();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !updater.isDownloading(); }, 60000));
    EXPECT_EQ(server.requests(), 1);
    EXPECT_EQ(getCurrentBDBVersion(), 301u);
}

}  // namespace
}  // namespace gui
