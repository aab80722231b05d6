// Pictures of the audio window, its CD-Text sheet and its CDDB choices as a person sees them.
// Saved only when QM_SCREENSHOT_DIR names a folder; run the program under xvfb-run with
// QT_QPA_PLATFORM=xcb for the real X server's rendering.

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <filesystem>

#include "Engine/Burn/AudioTrackInfo.h"
#include "GUI/CDDB/FreeDBWindowController.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/GUI/CDDB/FakeCddbServer.h"
#include "tests/GUI/ProjectWindow/support/AudioWindowTesting.h"
#include "tests/GUI/ProjectWindow/support/ProjectWindowFixture.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/TempDir.h"

namespace projectwindowtest {
namespace audioscreenshotstest {

namespace fs = std::filesystem;
using platform::kit::TableView;

// Each test puts one window into a fixed state and saves pictures of it. The checks only guard the
// way there, so a picture is judged by eye and a changed layout fails nothing here.
class AudioScreenshotsTest : public ProjectWindowFixture {
  protected:
    void SetUp() override {
        folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
        // An unset variable and an empty one both skip. GTEST_SKIP returns from SetUp and the test
        // body is then not run, so the tests use the folder without checking it again.
        if (folder.isEmpty())
            GTEST_SKIP() << "QM_SCREENSHOT_DIR is not set";
        // The real texts, as a person reads them.
        texts.set(QStringLiteral("GUIMsgs"),
                  QByteArray::fromStdString(testsupport::ReadFile(
                      testsupport::SourceDir() / "Resources/Strings/en/GUIMsgs.strings")));
    }
    std::unique_ptr<ReferenceAudioWinCtlr> Window() {
        auto w = OpenWindow<ReferenceAudioWinCtlr>();
        const char* titles[] = {"Morning Light", "Harbour Song", "Long Road Home", "Quiet Hours"};
        int i = 0;
        std::vector<fs::path> files;
        // The second argument of SoxSine runs 2, 3, 4, 5 as i grows, so the four rows do not come
        // from identical files. Each title also becomes the file's name.
        for (const char* title : titles)
            files.push_back(SoxSine(dir.Path() / (std::string(title) + ".wav"), 2 + i++, 0.1));
        AddTracks(*w, files);
        w->outlet<platform::kit::TextField>(QStringLiteral("audioTitleField"))
            ->setStringValue(QStringLiteral("The Lanterns - Night Ferry"));
        // A fixed size keeps pictures from different runs comparable.
        w->window()->resize(720, 480);
        return w;
    }
    // The screen where `widgets` stand, else each widget drawn by itself.
    void Save(const QString& name, const std::vector<QWidget*>& widgets) {
        // The condition is never true, so the wait always runs to its limit of 500. That lets the
        // event loop finish layout and painting before the pixels are taken.
        testsupport::pumpUntil([] { return false; }, 500);
        QRect area;
        // The union of the frames covers a window and a sheet that reaches past its edge. It
        // starts from a null rectangle, which adds nothing to the union.
        for (QWidget* widget : widgets)
            area = area.united(widget->frameGeometry());
        QImage image;
        // Window id 0 grabs the whole screen, so a sheet is pictured on top of its window, and
        // copy then cuts out the area. On any other platform the image stays null and the fallback
        // below draws it.
        if (QScreen* screen = QGuiApplication::primaryScreen();
            screen != nullptr && QGuiApplication::platformName() == QStringLiteral("xcb"))
            image = screen->grabWindow(0).toImage().copy(area);
        // Only the last widget is drawn here, so callers put the sheet after its window: a list of
        // window and sheet gives the sheet alone.
        if (image.isNull())
            image = widgets.back()->grab().toImage();
        const QString path = QDir(folder).filePath(name);
        EXPECT_TRUE(image.save(path)) << path.toStdString();
    }

    QString folder;
    testsupport::TempDir dir;
};

TEST_F(AudioScreenshotsTest, TheAudioWindowWithTracksAndTotals) {
    auto w = Window();
    w->outlet<TableView>(QStringLiteral("audioLayoutView"))->selectRow(1);
    // The handler is called directly, with an empty argument, once the row is selected.
    w->ALtableViewSelectionDidChange({});
    w->singleAudioAction(nullptr);
    Save(QStringLiteral("audio-window.png"), {w->window()});
}

TEST_F(AudioScreenshotsTest, TheCDTextSheet) {
    auto w = Window();
    AudioCDText& disc = *w->audioList()->getDiscCDText();
    gui::StoreCDTextField(disc.title, QStringLiteral("Night Ferry"));
    gui::StoreCDTextField(disc.performer, QStringLiteral("The Lanterns"));
    // Index 1 is the second track, the same one selected below. Its record is filled before the
    // double click because the sheet copies the texts into its fields when it opens.
    auto* info = gui::TrackRecord(NodeAtIndex(w->ALgetAudioListRef(), 1));
    gui::StoreCDTextField(info->cdTextTitle, QStringLiteral("Harbour Song"));
    gui::StoreCDTextField(info->cdTextPerformer, QStringLiteral("The Lanterns"));
    gui::StoreCDTextField(info->cdTextSongwriter, QStringLiteral("Ada Marsh"));
    w->outlet<TableView>(QStringLiteral("audioLayoutView"))->selectRow(1);
    w->doubleAudioAction(nullptr);
    auto* sheet = w->outlet<QDialog>(QStringLiteral("CDTWindow"));
    // Stops the test here, since a picture without the sheet would look like a valid result.
    ASSERT_TRUE(platform::kit::Sheet::isAttached(sheet));
    Save(QStringLiteral("cdtext-sheet.png"), {w->window(), sheet});
    Save(QStringLiteral("cdtext-sheet-alone.png"), {sheet});
}

TEST_F(AudioScreenshotsTest, TheCddbChoicesSheet) {
    // Declared before the window, so it is destroyed after it and still answers while the window
    // exists.
    testsupport::FakeCddbServer server;
    platform::kit::UserDefaults::standard().setObjectForKey(QStringLiteral("127.0.0.1"),
                                                            gui::PYQCDDBServerKey);
    platform::kit::UserDefaults::standard().setIntegerForKey(server.port(), gui::PYQCDDBPortKey);
    testsupport::CddbReply choices;
    // Code 211 announces several candidates, so the lookup has to ask instead of applying an
    // answer. The lone dot ends the list.
    choices.lines = {"211 Found inexact matches, list follows",
                     "rock 8a0b2c04 The Lanterns / Night Ferry",
                     "folk 8a0b2c05 The Lanterns / Night Ferry (Live)",
                     "misc 8a0b2c06 Various Artists / Harbour Songs", "."};
    server.Reply("cddb query", choices);
    gui::cddbCtlr = std::make_unique<gui::FreeDBWindowController>();
    auto w = Window();
    gui::cddbCtlr->getCDDBInfoView(0, w->outlet<TableView>(QStringLiteral("audioLayoutView")));
    auto* panel = w->outlet<QDialog>(QStringLiteral("CDDBMultipleMatchPanel"));
    // The lookup runs on a worker, so the sheet appears some time after the call returns.
    Until([&] { return platform::kit::Sheet::isAttached(panel); }, "the choices sheet");
    Save(QStringLiteral("cddb-choices.png"), {w->window(), panel});
    Save(QStringLiteral("cddb-choices-alone.png"), {panel});
    w->ALMultipleMatchesCancel(nullptr);
    gui::cddbCtlr.reset();
    // A worker may still be using the server and the defaults, so both stay in place until none is
    // left.
    Until([] { return platform::kit::liveWorkers() == 0; }, "the lookup ends");
    platform::kit::UserDefaults::standard().removeObjectForKey(gui::PYQCDDBServerKey);
    platform::kit::UserDefaults::standard().removeObjectForKey(gui::PYQCDDBPortKey);
}

}  // namespace audioscreenshotstest
}  // namespace projectwindowtest
