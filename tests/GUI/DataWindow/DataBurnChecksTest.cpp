// The data window's Burn on emulated recorders: every refusal and question of its checks,
// each refusal leaving the drive ready, the pop-up enabled and the outline editable.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDialog>

#include <filesystem>
#include <map>
#include <optional>

#include "Engine/Burn/BurnHandle.h"
#include "GUI/DataLayout/DataLayoutCtlr.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/Project/LayoutFileIO.h"
#include "Platform/Emulator/EmulatedRecorder.h"
#include "Platform/Kit/Widgets/Sheets/Responders.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"
#include "tests/GUI/DataWindow/DataWindowFixture.h"
#include "tests/GUI/ProjectWindow/support/DataBurn.h"
#include "tests/GUI/support/LayoutFills.h"

namespace datawindowtest {
namespace databurnchecks {

using namespace platform::emulator;

using Disc = projectwindowtest::BurnCheckDisc;

class DataBurnChecksTest : public DataWindowFixture {
  protected:
    // Plugs one recorder per disc, launches, and writes a session on the used ones.
    void PlugDiscs(std::initializer_list<Disc> discs) {
        // The keys of refs are the names given in the disc list, so Burn("cd") and refs["cd"]
        // speak of the same drive.
        refs = PlugRecorders(discs);
        NewWindow();
        dir.WriteFile("layout/file.txt", "data\n");
        // A plain one-file layout is in place for tests that load none of their own, so a refusal
        // they meet comes from the disc and not from an empty layout.
        LoadFolder("layout");
    }
};

// The CD in the drive is blank throughout, so the title shown tells which rule spoke first. An
// empty tree and the malformed video layouts get a title about the layout; only the last case,
// with VIDEO_TS/VIDEO_TS.IFO in place, gets as far as the rule that a CD cannot take it.
TEST_F(DataBurnChecksTest, TheLayoutRulesRefuseBeforeAnyDiscRule) {
    PlugDiscs({{"cd", CdRecorderModel, BlankKind::CdR, Disc::Blank}});
    window->DLloadNewDataTree(initTree(initNode(nullptr, "EMPTY", nullptr, false)));
    EXPECT_EQ(Burn("cd"), "No Data Selected");
    ExpectIdle(refs["cd"]);

    struct VideoCase {
        const char* what;
        const char* folder;
        const char* file;
        const char* title;
    };
    // Letter case and place are judged apart. In v2 the folder lies at the root but is spelled
    // video_ts, which gives "Not Capitals"; in v3 the spelling is right but the folder is one
    // level down, which counts as not found.
    const VideoCase cases[] = {
        {"no VIDEO_TS", "v1", "v1/x/a.txt", "Video_TS Not Found"},
        {"video_ts in lower case", "v2", "v2/video_ts/VTS_01_0.IFO", "Video_TS Not Capitals"},
        {"VIDEO_TS in a subfolder", "v3", "v3/sub/VIDEO_TS/VTS_01_0.IFO", "Video_TS Not Found"},
        {"a VIDEO_TS without VIDEO_TS.IFO", "v5", "v5/VIDEO_TS/notes.txt", "Video_TS No IFO"},
        {"VIDEO_TS files in lower case", "v6", "v6/VIDEO_TS/video_ts.ifo",
         "Video_TS Files Not Capitals"},
        {"onto a CD", "v4", "v4/VIDEO_TS/VIDEO_TS.IFO", "DVD Media Not Found"},
    };
    // Every refresh of a DVD-Video layout makes the two root folders: the layouts go straight
    // to the outline, as a rename in it would leave them.
    ChooseFormat(64);
    // The checks inside are EXPECTs, so a failing case is named by its text and the remaining ones
    // still run. Each round replaces the whole tree, and the format chosen above stays in force.
    for (const VideoCase& c : cases) {
        dir.WriteFile(c.file, "ifo");
        window->outline()->setTreeData(
            projectwindowtest::TreeOfFolder(dir.Path() / c.folder, "FIXTURE"));
        EXPECT_EQ(Burn("cd"), c.title) << c.what;
        ExpectIdle(refs["cd"]);
    }
    // A missing AUDIO_TS is made silently, also when the disc is refused afterwards.
    EXPECT_NE(Child(Root(), "AUDIO_TS"), nullptr);
}

// A root "video_ts" keeps a VIDEO_TS from being made: DVD-Video chosen over it, or a project
// with that layout opened, goes on (no folder is reported made, so no refresh comes back),
// and the Burn is refused with the reason.
TEST_F(DataBurnChecksTest, ALowerCaseVideoTsIsRefusedAtBurnWithoutMakingAFolder) {
    PlugDiscs({{"dvd", DvdRecorderModel, BlankKind::DvdMinusR, Disc::Blank}});
    dir.WriteFile("lower/video_ts/VIDEO_TS.IFO", "ifo");
    LoadFolder("lower");
    ChooseFormat(64);
    // A further refresh must change nothing: the root still holds just video_ts and AUDIO_TS,
    // hence the count of 2 below.
    window->DLrefreshData();
    EXPECT_NE(Child(Root(), "video_ts"), nullptr);
    EXPECT_NE(Child(Root(), "AUDIO_TS"), nullptr);
    EXPECT_EQ(GetNumberOfChildren(Root()), 2u) << "no VIDEO_TS beside the lower-case one";
    EXPECT_EQ(Burn("dvd"), "Video_TS Not Capitals");
    ExpectIdle(refs["dvd"]);

    LayoutFileIO file;
    window->saveLayout(file);
    auto reopened = std::make_unique<gui::DataWinCtlr>();
    // The layout file is handed over before window() is called. The tree and the format 64 are
    // then read from the new controller, which shows that the saved layout carried both.
    reopened->setLayoutFile(std::make_shared<LayoutFileIO>(file));
    reopened->window();
    FS_Node* root = GetRootTreeNode(reopened->DLgetDataTreeRef());
    EXPECT_EQ(GetNumberOfChildren(root), 2u);
    EXPECT_EQ(reopened->formatType, 64u);
    // The reopened controller is not the fixture's window, so it is passed to PressBurn
    // explicitly.
    EXPECT_EQ(PressBurn(*reopened), "Video_TS Not Capitals");
}

// With DVD-Video on, an added folder whose title the root holds in other letter case is not
// added, and the add says so by name.
TEST_F(DataBurnChecksTest, AVideoFolderAddedInOtherLetterCaseIsNamedAsNotAdded) {
    PlugDiscs({{"dvd", DvdRecorderModel, BlankKind::DvdMinusR, Disc::Blank}});
    window->DLloadNewDataTree(initTree(initNode(nullptr, "EMPTY", nullptr, false)));
    ChooseFormat(64);
    ASSERT_NE(Child(Root(), "VIDEO_TS"), nullptr);
    // WriteFile returns the path of the file, so its parent is the video_ts folder that the panel
    // will offer.
    const std::filesystem::path video =
        dir.WriteFile("dvd/video_ts/VIDEO_TS.IFO", "ifo").parent_path();
    // The list of alerts keeps earlier ones, so the wait is for the count to grow; back() is then
    // the alert of this add.
    const size_t before = alerts.shown().size();
    // The responder must exist before the add opens its panel, which it answers with OK and the
    // folder's path.
    platform::kit::PanelResponder panel(
        {{platform::kit::kOKButton, {QString::fromStdString(video.string())}}});
    window->DLaddDataItem(nullptr);
    Until([&] { return alerts.shown().size() > before; }, "the add's alert");
    EXPECT_EQ(alerts.shown().back().title, "Name Clash Title");
    EXPECT_TRUE(alerts.shown().back().message.contains(QString::fromStdString(video.string())));
    // The clashing folder is neither merged into VIDEO_TS, which stays empty, nor placed beside
    // it, as the root keeps its two children.
    EXPECT_EQ(GetNumberOfChildren(Child(Root(), "VIDEO_TS")), 0u);
    EXPECT_EQ(GetNumberOfChildren(Root()), 2u);
}

// The chooser's DVD-Video layout: Add of the movie's own VIDEO_TS and AUDIO_TS fills the two
// empty folders the window made; Burn of the still empty layout is refused with the reason.
TEST_F(DataBurnChecksTest, AddedVideoFoldersFillTheEmptyOnesTheWindowMade) {
    PlugDiscs({{"dvd", DvdRecorderModel, BlankKind::DvdMinusR, Disc::Blank}});
    window->DLloadNewDataTree(initTree(initNode(nullptr, "EMPTY", nullptr, false)));
    ChooseFormat(64);
    ASSERT_EQ(GetNumberOfChildren(Child(Root(), "VIDEO_TS")), 0u);
    EXPECT_EQ(Burn("dvd"), "Video_TS No IFO");
    ExpectIdle(refs["dvd"]);
    // Two steps up from movie/VIDEO_TS/VIDEO_TS.IFO is movie, the parent of both folders to be
    // added.
    const std::filesystem::path movie =
        dir.WriteFile("movie/VIDEO_TS/VIDEO_TS.IFO", "ifo").parent_path().parent_path();
    dir.WriteFile("movie/VIDEO_TS/VTS_01_1.VOB", "vob");
    std::filesystem::create_directories(movie / "AUDIO_TS");
    platform::kit::PanelResponder panel(
        {{platform::kit::kOKButton,
          {QString::fromStdString((movie / "VIDEO_TS").string()),
           QString::fromStdString((movie / "AUDIO_TS").string())}}});
    window->DLaddDataItem(nullptr);
    // Gives the disk path held by a root folder's node, or an empty string when the root has no
    // such child, so it can be polled while the add is still running.
    const auto source = [&](const char* title) {
        FS_Node* node = Child(Root(), title);
        return node != nullptr ? std::string(GetFullPathNameNode(node)) : std::string();
    };
    // AUDIO_TS is the second path in the panel's answer, so the wait is on that one and VIDEO_TS
    // is checked straight afterwards.
    Until([&] { return source("AUDIO_TS") == (movie / "AUDIO_TS").string(); }, "both taken");
    EXPECT_EQ(source("VIDEO_TS"), (movie / "VIDEO_TS").string());
    EXPECT_EQ(GetNumberOfChildren(Child(Root(), "VIDEO_TS")), 2u);
    // Still two children: the added folders took the place of the empty ones instead of standing
    // next to them as duplicates.
    EXPECT_EQ(GetNumberOfChildren(Root()), 2u);
    EXPECT_EQ(Burn("dvd"), QString());
    Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
    CancelOptions();
    ExpectIdle(refs["dvd"]);
}

TEST_F(DataBurnChecksTest, AMissingAudioTsIsAddedAndADvdVideoBurnGoesOn) {
    PlugDiscs({{"dvd", DvdRecorderModel, BlankKind::DvdMinusR, Disc::Blank}});
    ChooseFormat(64);
    dir.WriteFile("video/VIDEO_TS/VIDEO_TS.IFO", "ifo");
    // The tree goes straight into the outline because a refresh in this format would already make
    // AUDIO_TS. The assertion that follows confirms it is absent, so its later presence is the
    // work of the Burn.
    window->outline()->setTreeData(projectwindowtest::TreeOfFolder(dir.Path() / "video", "V"));
    ASSERT_EQ(Child(Root(), "AUDIO_TS"), nullptr);
    EXPECT_EQ(Burn("dvd"), QString());
    EXPECT_NE(Child(Root(), "AUDIO_TS"), nullptr);
    Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
    // BPRef is nonzero while the options sheet is up and must be back to zero once the sheet is
    // cancelled, so both ends of the handle's life are checked.
    ASSERT_NE(window->BPRef, 0u) << "the size pass kept its handle";
    CancelOptions();
    ExpectIdle(refs["dvd"]);
    EXPECT_EQ(window->BPRef, 0u) << "the kept handle goes with the cancelled sheet";
}

TEST_F(DataBurnChecksTest, ClosedAndNonBlankDiscsAreRefusedAndEjected) {
    PlugDiscs({{"closed", CdRecorderModel, BlankKind::CdR, Disc::Closed},
               {"dvd-rw", DvdRecorderModel, BlankKind::DvdMinusRw, Disc::Appendable}});
    EXPECT_EQ(Burn("closed"), "Media Is Closed");
    ExpectIdle(refs["closed"]);
    // The tray is polled because the eject may finish after Burn has returned.
    Until([&] { return TrayOpen("closed"); }, "closed disc ejected");

    dir.WriteFile("dvdvideo/VIDEO_TS/VIDEO_TS.IFO", "ifo");
    LoadFolder("dvdvideo");
    ChooseFormat(64);
    // This disc is appendable and not closed, yet with format 64 chosen it is refused for not
    // being blank.
    EXPECT_EQ(Burn("dvd-rw"), "Media Not Blank");
    ExpectIdle(refs["dvd-rw"]);
    Until([&] { return TrayOpen("dvd-rw"); }, "appendable disc ejected");
}

TEST_F(DataBurnChecksTest, WriteOnceDvdsAskBeforeAddingASessionAndRewritablesDoNot) {
    PlugDiscs({{"dvd-r", DvdRecorderModel, BlankKind::DvdMinusR, Disc::Appendable},
               {"dvd+r", DvdRecorderModel, BlankKind::DvdPlusR, Disc::Appendable},
               {"dvd+r-dl", DvdRecorderModel, BlankKind::DvdPlusRDl, Disc::Appendable},
               {"dvd-rw", DvdRecorderModel, BlankKind::DvdMinusRw, Disc::Appendable}});
    // Each write-once drive is burnt twice: first the question is answered with Cancel and the
    // drive must be idle without an options sheet, then with Continue Anyway and the sheet must
    // come up.
    for (const char* drive : {"dvd-r", "dvd+r", "dvd+r-dl"}) {
        {
            // The inner braces limit how long this responder lives. Were it still there for the
            // second Burn, the question would be cancelled again and the options sheet would never
            // appear.
            platform::kit::AlertResponder cancel({platform::kit::kAlertSecondButtonReturn});
            Burn(drive);
            ASSERT_EQ(cancel.shown().size(), 1u) << drive;
            EXPECT_EQ(cancel.shown().front().title, "Multisession Not Supported");
            EXPECT_EQ(cancel.shown().front().buttons,
                      (QStringList{"Continue Anyway", "Cancel"}));
            ExpectIdle(refs[drive]);
            EXPECT_FALSE(Attached("burnOptionSheet")) << "Cancel ends the Burn";
        }
        EXPECT_EQ(Burn(drive), "Multisession Not Supported");
        Until([&] { return Attached("burnOptionSheet"); }, "Continue Anyway goes on");
        CancelOptions();
        ExpectIdle(refs[drive]);
    }
    // An appendable DVD-RW is not asked about: the Burn goes on to the size pass.
    EXPECT_NE(Burn("dvd-rw"), "Multisession Not Supported");
    // Two endings are accepted, an options sheet or a window that is no longer busy, so the sheet
    // is cancelled only if it is there.
    Until([&] { return Attached("burnOptionSheet") || !window->isBusy(); }, "size pass over");
    if (Attached("burnOptionSheet"))
        CancelOptions();
    ExpectIdle(refs["dvd-rw"]);
}

TEST_F(DataBurnChecksTest, WithASheetAttachedNoSecondAlertButTheEjectStillHappens) {
    PlugDiscs({{"closed", CdRecorderModel, BlankKind::CdR, Disc::Closed}});
    auto* panel = window->outlet<QDialog>(QStringLiteral("FPPanel"));
    // FPPanel merely occupies the window here; its result is not used, so the callback is empty.
    ASSERT_TRUE(platform::kit::Sheet::begin(panel, window->window(), [](int) {}));
    // Burn gives the title of the alert it raised, and an empty string stands for no alert. The
    // closed disc was still noticed, as the eject awaited next shows.
    EXPECT_EQ(Burn("closed"), QString());
    Until([&] { return TrayOpen("closed"); }, "ejected all the same");
    // The sheet is taken down before the idle check, so that it is not what keeps the window from
    // being idle.
    platform::kit::Sheet::end(panel, 0);
    ExpectIdle(refs["closed"]);
}

TEST_F(DataBurnChecksTest, ADvdPlusRwHoldingDataPassesAndItsUsedBlocksReachTheEngine) {
    PlugDiscs({{"dvd+rw", DvdRecorderModel, BlankKind::DvdPlusRw, Disc::Appendable}});
    // The used blocks are read before the Burn and must be above zero; otherwise the comparison
    // with the engine's value at the end could hold with both at zero.
    const gui::SharedDiscInfo disc = gui::updatedDeviceList()->DDI_getDiscInfo(refs["dvd+rw"]);
    ASSERT_NE(disc, nullptr);
    EXPECT_GT(disc->usedBlocks, 0u);
    ChooseFormat(512);
    EXPECT_EQ(Burn("dvd+rw"), QString());
    Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
    ASSERT_NE(window->BPRef, 0u) << "the size pass kept its handle";
    EXPECT_EQ(getValidBP_Pack(window->BPRef)->dvdPlusRWUsedBlocks, disc->usedBlocks);
    CancelOptions();
    ExpectIdle(refs["dvd+rw"]);
}

// The add leaves out what no disc holds; what turns bad after it was added, and what a
// project file read from disk holds, the check before anything is written still names.
TEST_F(DataBurnChecksTest, WhatTurnsBadAfterTheAddOrComesFromAProjectFileIsNamedBeforeWriting) {
    // PlugDiscs is not used because it loads a layout of its own, while this test needs its files
    // to come in through the add.
    refs = PlugRecorders({{"cd", CdRecorderModel, BlankKind::CdR, Disc::Blank}});
    NewWindow();
    namespace fs = std::filesystem;
    const fs::path added = dir.Path() / "added";
    dir.WriteFile("added/kept.txt", "kept\n");
    // The target lies outside the added folder, so removing it later leaves the link in the layout
    // with nothing to point to.
    const fs::path target = dir.WriteFile("elsewhere/target.txt", "target\n");
    dir.WriteFile("added/later.txt", "later\n");
    fs::create_symlink(target, added / "soon");
    window->DLopenDataPanelDidEnd({QString::fromStdString(added.string())},
                                  platform::kit::kOKButton);
    testsupport::WaitForLayoutFills();
    FS_Node* folder = Child(Root(), "added");
    ASSERT_NE(folder, nullptr);
    ASSERT_NE(Child(folder, "soon"), nullptr);
    fs::remove(target);
    // mkfifo fails on a path that exists, so the regular file goes first and the pipe then takes
    // over its name.
    fs::remove(added / "later.txt");
    ASSERT_EQ(::mkfifo((added / "later.txt").c_str(), 0600), 0);
    // One row per bad item, the path followed by the reason in parentheses. The list is in sorted
    // order, later.txt before soon, to match the sorted rows; kept.txt is unchanged and must not
    // appear.
    const QStringList expected{
        QString::fromStdString((added / "later.txt").string()) + " (Not A Regular File)",
        QString::fromStdString((added / "soon").string()) + " (Dangling Link)"};
    // Waits for the sheet, copies its rows, then cancels it and expects an idle drive, so a second
    // Burn can follow. It captures this and not a window, so after the swap below it reads the
    // reopened one.
    const auto listed = [this] {
        Until([&] { return Attached("missingFilesSheet"); }, "missing-files sheet");
        QStringList rows;
        const auto* table =
            window->outlet<platform::kit::TableView>(QStringLiteral("missingFilesView"));
        for (int row = 0; row < table->numberOfRows(); ++row)
            rows << window->missingFilesObjectValue(QStringLiteral("FileName"), row).toString();
        rows.sort();
        Button("missingFilesCancelButton")->click();
        ExpectIdle(refs["cd"]);
        return rows;
    };
    Burn("cd");
    EXPECT_EQ(listed(), expected) << "turned bad after the add";

    LayoutFileIO saved;
    window->saveLayout(saved);
    const std::optional<QByteArray> data = saved.XMLData();
    ASSERT_TRUE(data.has_value());
    auto reopened = std::make_unique<gui::DataWinCtlr>();
    // The second layout file is built from the XML bytes alone, so nothing held in memory by the
    // first one can take part in the result.
    reopened->setLayoutFile(std::make_shared<LayoutFileIO>(*data));
    reopened->showWindow();
    // Burn and listed work on the fixture's window, so the reopened controller has to take its
    // place. The pipe and the dangling link are still on disk, which is why the same rows are
    // expected.
    window = std::move(reopened);
    Burn("cd");
    EXPECT_EQ(listed(), expected) << "read from a project file";
}

}  // namespace databurnchecks
}  // namespace datawindowtest
