/*
 * Runs the commands behind the menus and checks the files, alerts and windows they lead to.
 * Outside the burn log cases, a test makes its own controller, has it show the chooser or the
 * About panel, triggers menu actions found by object name and looks at the resulting windows,
 * several of which are held in process-wide variables. The recorder menu works only after
 * startProgram, so cases that use it call that after newDocument. Those window cases end with
 * applicationShouldTerminate, which releases the shared windows before the next case.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>

#include "GUI/BurnLog/BurnLogPath.h"
#include "GUI/Chooser/TTLayoutWinCtlr.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/DiscInfo/DiscInfoController.h"
#include "GUI/DriveDatabase/DriveDatabaseFile.h"
#include "GUI/DriveInfo/DBUpdaterWindowController.h"
#include "GUI/DriveInfo/DeviceInfoController.h"
#include "GUI/Erase/EraseController.h"
#include "GUI/Preferences/PreferenceController.h"
#include "GUI/Shell/AboutPanel.h"
#include "GUI/Shell/AppController.h"
#include "GUI/Shell/BurnLogFile.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Widgets/Sheets/Responders.h"
#include "Platform/Kit/Widgets/Windows/Window.h"
#include "Platform/Kit/Widgets/Workspace/Workspace.h"
#include "tests/support/Kit/KitTesting.h"

namespace {

using gui::BurnLogFile;

// Starts with no log on disk and replaces the workspace's opener, so no real viewer starts and the
// paths asked for are collected in opened.
class BurnLogMenuTest : public ::testing::Test {
  protected:
    BurnLogMenuTest() {
        QFile::remove(BurnLogFile::path());
        platform::kit::Workspace::setOpener([this](const QUrl& url) {
            opened << url.toLocalFile();
            return true;
        });
    }
    // The opener captured this fixture and must not outlive it.
    ~BurnLogMenuTest() override { platform::kit::Workspace::setOpener({}); }
    QStringList opened;
};

TEST_F(BurnLogMenuTest, ViewLogCreatesAnEmptyLogAndOpensIt) {
    // The menu's path and the burn log's own path come from two functions, and viewing or clearing
    // would act on the wrong file if they differed.
    EXPECT_EQ(BurnLogFile::path(), gui::burnLogPath());
    EXPECT_TRUE(BurnLogFile::path().endsWith(QStringLiteral("/quillmar/pyqlog.txt")));
    gui::AppController controller;
    controller.viewLogFile();
    const QFileInfo log(BurnLogFile::path());
    EXPECT_TRUE(log.isFile());
    EXPECT_EQ(log.size(), 0);
    EXPECT_EQ(opened, QStringList{BurnLogFile::path()});

    controller.clearLogFile();
    EXPECT_FALSE(QFileInfo::exists(BurnLogFile::path()));
    controller.clearLogFile();  // nothing to delete
    EXPECT_FALSE(QFileInfo::exists(BurnLogFile::path()));
}

TEST_F(BurnLogMenuTest, ViewLogKeepsAnExistingLog) {
    // The log's folder may not exist yet, and opening a file for writing does not create it.
    QDir().mkpath(QFileInfo(BurnLogFile::path()).absolutePath());
    QFile file(BurnLogFile::path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\rburn started");
    file.close();
    BurnLogFile::view();
    // One carriage return and the twelve characters of "burn started" make 13 bytes, so viewing
    // neither emptied the log nor added to it.
    EXPECT_EQ(QFileInfo(BurnLogFile::path()).size(), 13);
    EXPECT_EQ(opened.size(), 1);
}

// Without a viewer on the desktop, or with a log that cannot go, the menu's command says what
// failed and where the log is, instead of doing nothing to be seen.
TEST_F(BurnLogMenuTest, WhatTheMenuCouldNotDoIsSaidWithWhereTheLogIs) {
    platform::kit::AlertResponder alerts;
    const QString log = BurnLogFile::path();
    // A null title marks a command that must succeed without an alert. The order matters: the last
    // case clears the log which the case before it created by viewing.
    const struct {
        const char* name;
        bool viewerOpens;
        bool logIsAFolder;  // which no one deletes as a file
        void (*command)();
        const char* title;
    } cases[] = {
        {"view without a viewer", false, false, &BurnLogFile::view, "Burn Log Not Shown"},
        {"clear of what cannot be deleted", true, true, &BurnLogFile::clear,
         "Burn Log Not Cleared"},
        {"view with a viewer", true, false, &BurnLogFile::view, nullptr},
        {"clear of the log", true, false, &BurnLogFile::clear, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the fixture's opener for this round; its answer tells the command whether a
        // viewer took the file.
        platform::kit::Workspace::setOpener([&c](const QUrl&) { return c.viewerOpens; });
        if (c.logIsAFolder) {
            // An earlier case may have left the log as a file, and a folder cannot be made at the
            // same path until that is gone.
            QFile::remove(log);
            ASSERT_TRUE(QDir().mkpath(log + QStringLiteral("/inside")));
        }
        // The responder keeps the alerts of all rounds, so each round compares against the count
        // at its start.
        const size_t before = alerts.shown().size();
        c.command();
        if (c.title == nullptr) {
            EXPECT_EQ(alerts.shown().size(), before);
            continue;
        }
        ASSERT_EQ(alerts.shown().size(), before + 1);
        EXPECT_EQ(alerts.shown().back().title, gui::GuiString(c.title));
        EXPECT_TRUE(alerts.shown().back().message.contains(log))
            << alerts.shown().back().message.toStdString();
        // Removed again so that the next case can create its log as a plain file.
        if (c.logIsAFolder)
            QDir(log).removeRecursively();
    }
}

TEST(NewDocument, ShowsTheSameChooserWithItsTimerStopped) {
    gui::AppController controller;
    controller.newDocument();
    gui::TTLayoutWinCtlr* first = controller.getLayoutCtlr();
    ASSERT_NE(first, nullptr);
    // Brings about the state the second newDocument has to undo: a running timer and a hidden
    // window.
    first->startTrackingTimer();
    first->window()->orderOut();
    controller.newDocument();
    // The same pointer shows that the chooser was reused, not built a second time.
    EXPECT_EQ(controller.getLayoutCtlr(), first);
    EXPECT_FALSE(first->isTrackingTimerRunning());
    EXPECT_TRUE(first->window()->isVisible());
    controller.applicationShouldTerminate();
}

TEST(AboutPanel, ShowsVersionAndCopyrightAndIsGrabbedToPng) {
    std::string header(140, '\0');
    // The length is given because the bytes contain zeros, and without it the text would end at
    // the first one. The rest of the 140 bytes stays zero.
    header.replace(0, 10, "\x88\x88\xB7\xBD\x00\x10\x2A\x01\x00\x00", 10);
    // Installed before the panel is shown, since the panel reports this database's version.
    ASSERT_TRUE(gui::installUserDriveDatabase(QByteArray::fromStdString(header)));
    gui::AppController controller;
    controller.showAbout();
    platform::kit::Window* panel = controller.aboutPanel()->window();
    ASSERT_TRUE(panel->isVisible());
    auto text = [&](const char* name) {
        return panel->findChild<QLabel*>(QString::fromLatin1(name))->text();
    };
    EXPECT_TRUE(text("mainVersion").startsWith(u'v'));
    // More than the leading letter must be there, so an empty version number fails.
    EXPECT_GT(text("mainVersion").size(), 1);
    EXPECT_EQ(text("BDBVersion"), QStringLiteral("BDB Version: 298"));
    EXPECT_EQ(text("copyRightTextField"), gui::GuiString(gui::GuiKey("Copyright Text")));
    // Gives the panel time to lay itself out and paint before it is grabbed.
    testsupport::pumpUntil([] { return false; }, 30);
    EXPECT_TRUE(panel->grab().save(QStringLiteral(QM_ABOUT_PNG)));
    // Escape closes the panel as its close button does.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent straight to the panel, so the result does not depend on which window has the keyboard
    // focus.
    QApplication::sendEvent(panel, &escape);
    EXPECT_FALSE(panel->isVisible());
    controller.applicationShouldTerminate();
}

TEST(MainMenu, EveryMenuAndItemHasItsOwnAltMnemonic) {
    gui::AppController controller;
    controller.newDocument();
    const auto* bar = controller.getLayoutCtlr()->window()->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    // No item without one, none twice in a menu: File has Save and Save As, Recorder has two
    // items starting with D.
    EXPECT_EQ(testsupport::mnemonicProblems(bar), QStringList());
    int items = 0;
    // The bar's own menus: a narrow window adds an overflow menu of its titles.
    for (const QAction* title : bar->actions()) {
        const QMenu* menu = title->menu();
        ASSERT_NE(menu, nullptr);
        for (const QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            ++items;
            // Behind the mark stays the string table's text (the item's name is its key).
            EXPECT_EQ(QString(action->text()).remove(action->text().indexOf(u'&'), 1),
                      gui::GuiString(action->objectName().toUtf8().constData()));
        }
    }
    // Keeps the loop from passing on menus that are empty or hold only separators.
    EXPECT_GE(items, 5);
    const auto* file = bar->findChild<QMenu*>(QStringLiteral("fileMenu"));
    ASSERT_NE(file, nullptr);
    const auto* saveAs = file->findChild<QAction*>(QStringLiteral("Save As Menu Item"));
    ASSERT_NE(saveAs, nullptr);
    EXPECT_EQ(saveAs->text(), QStringLiteral("Save &As..."));
    controller.applicationShouldTerminate();
    // The user's drive database is a file that outlives the controller, so it is deleted here for
    // the cases that follow.
    QFile::remove(gui::userDriveDatabasePath());
}

TEST(RecorderMenu, EnabledAtTheEndOfLaunchItsItemsOpenThePanelAndTheUpdater) {
    gui::AppController controller;
    controller.newDocument();
    platform::kit::Window* chooser = controller.getLayoutCtlr()->window();
    auto* recorder = chooser->findChild<QMenu*>(QStringLiteral("recorderMenu"));
    ASSERT_NE(recorder, nullptr);
    // The menu stays disabled until startProgram has run, even though the chooser is already on
    // screen.
    EXPECT_FALSE(recorder->menuAction()->isEnabled());
    controller.startProgram();
    EXPECT_TRUE(recorder->menuAction()->isEnabled());

    auto item = [&](const char* key) {
        return chooser->findChild<QAction*>(QString::fromLatin1(key));
    };
    item("Drive Information Menu Item")->trigger();
    // This accessor can return null, so the panel must exist before its window is asked for.
    ASSERT_NE(gui::existingDeviceInfoController(), nullptr);
    EXPECT_TRUE(gui::existingDeviceInfoController()->window()->isVisible());
    item("Update Drive Database Menu Item")->trigger();
    EXPECT_TRUE(gui::dbUpdaterController().window()->isVisible());
    // A second time shows the same panel, its fields set up again.
    gui::existingDeviceInfoController()->window()->orderOut();
    item("Drive Information Menu Item")->trigger();
    EXPECT_TRUE(gui::existingDeviceInfoController()->window()->isVisible());
    controller.applicationShouldTerminate();
    QFile::remove(gui::userDriveDatabasePath());
}

TEST(RecorderMenu, DiscInformationAndEraseOpenTheirWindowsAndQuittingReleasesThem) {
    gui::AppController controller;
    controller.newDocument();
    controller.startProgram();
    platform::kit::Window* chooser = controller.getLayoutCtlr()->window();
    auto item = [&](const char* key) {
        return chooser->findChild<QAction*>(QString::fromLatin1(key));
    };
    ASSERT_NE(item("Disc Information Menu Item"), nullptr);
    item("Disc Information Menu Item")->trigger();
    ASSERT_NE(gui::g_discInfoController, nullptr);
    EXPECT_TRUE(gui::g_discInfoController->window()->isVisible());
    item("Erase Menu Item")->trigger();
    ASSERT_NE(gui::g_eraseController, nullptr);
    EXPECT_TRUE(gui::g_eraseController->window()->isVisible());
    // A second use shows the same windows.
    gui::DiscInfoController* info = gui::g_discInfoController.get();
    info->window()->orderOut();
    item("Disc Information Menu Item")->trigger();
    EXPECT_EQ(gui::g_discInfoController.get(), info);
    EXPECT_TRUE(info->window()->isVisible());

    EXPECT_EQ(controller.applicationShouldTerminate(),
              platform::kit::AppDelegate::TerminateReply::Now);
    // Quitting empties both globals, so a later launch in the same process would make new windows.
    EXPECT_EQ(gui::g_discInfoController, nullptr);
    EXPECT_EQ(gui::g_eraseController, nullptr);
}

TEST(RecorderMenu, EscapeClosesEveryUtilityWindowAsItsCloseButtonDoes) {
    gui::AppController controller;
    controller.newDocument();
    controller.startProgram();
    platform::kit::Window* chooser = controller.getLayoutCtlr()->window();
    // The panels are the process's own: one an earlier case left up would not open anew.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != chooser)
            w->hide();
    for (const char* key :
         {"Drive Information Menu Item", "Update Drive Database Menu Item",
          "Disc Information Menu Item", "Erase Menu Item", "Preferences Menu Item"}) {
        // A snapshot of what is visible before the command; the window that opens is the one
        // missing from it, so the test needs no accessor for each panel.
        QWidgetList shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible())
                shown.append(w);
        chooser->findChild<QAction*>(QString::fromLatin1(key))->trigger();
        QWidget* opened = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !shown.contains(w))
                opened = w;
        // Stops here if the command opened nothing, as the key press needs a window to go to.
        ASSERT_NE(opened, nullptr) << key;
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(opened, &escape);
        EXPECT_FALSE(opened->isVisible()) << key;
    }
    controller.applicationShouldTerminate();
    QFile::remove(gui::userDriveDatabasePath());
}

}  // namespace

namespace {

TEST(PreferencesMenu, OpensTheWindowWhoseDrawerSwitchFollowsTheChooser) {
    gui::AppController controller;
    controller.newDocument();
    gui::TTLayoutWinCtlr* chooser = controller.getLayoutCtlr();
    auto* item = chooser->window()->findChild<QAction*>(QStringLiteral("Preferences Menu Item"));
    ASSERT_NE(item, nullptr);
    item->trigger();
    ASSERT_NE(gui::g_preferenceController, nullptr);
    EXPECT_TRUE(gui::g_preferenceController->window()->isVisible());

    auto* chooserBox = chooser->outlet<QCheckBox>(QStringLiteral("drawerCheckbox"));
    auto* preferenceBox =
        gui::g_preferenceController->outlet<QCheckBox>(QStringLiteral("noPopupDrawerSwitch"));
    // The checks are relative to this value, so the case works whichever way the stored preference
    // stands.
    const bool before = chooserBox->isChecked();
    // A click in the chooser reaches the open preferences window and the stored default at once.
    chooserBox->click();
    EXPECT_EQ(preferenceBox->isChecked(), !before);
    EXPECT_EQ(platform::kit::UserDefaults::standard().boolForKey(gui::PYQNoPopUpDrawerKey),
              !before);
    preferenceBox->click();
    // In the other direction the chooser catches up when it becomes the key window, which is
    // brought about here by calling the handler directly.
    chooser->windowDidBecomeKey(*chooser->window());
    // Two clicks have cancelled out, so the preference also ends as it began.
    EXPECT_EQ(chooserBox->isChecked(), before);

    controller.applicationShouldTerminate();
    EXPECT_EQ(gui::g_preferenceController, nullptr);
}

}  // namespace
