// Previous sessions dragged from the window's session table onto its data outline, read from
// an emulated disc of two ISO 9660 sessions.

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QVariant>

#include <filesystem>
#include <string>

#include "GUI/DataLayout/LayoutDrags.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Emulator/RecorderModel.h"
#include "Platform/Emulator/State/MediumState.h"
#include "Platform/Kit/Widgets/DragDrop/Pasteboard.h"
#include "Platform/Kit/Widgets/Drawing/ReadableColors.h"
#include "Platform/Kit/Widgets/Tables/OutlineView.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/GUI/DataLayout/DataLayoutFixture.h"
#include "tests/support/Kit/KitTesting.h"

namespace datalayouttest {
namespace sessiondroptest {

namespace fs = std::filesystem;
using platform::kit::OutlineItem;

class SessionDropTest : public DataLayoutFixture {
  protected:
    // A CD-R of two sessions, both named "Vol": readme.txt, then added.txt beside it; made as
    // the session readers' tests make them and loaded with imagetool.
    void PlugTwoSessionDisc() {
        MakeFile("one/readme.txt", "hello\n");
        MakeFile("two/added.txt", "added\n");
        const fs::path first = dir.Path() / "first.iso";
        ASSERT_EQ(isotest::RunTool({"genisoimage", "-quiet", "-o", first.string(), "-J", "-V",
                                    "Vol", (dir.Path() / "one").string()})
                      .exitCode,
                  0);
        const uint32_t next =
            static_cast<uint32_t>(fs::file_size(first) / 2048) + 6750 + 4500 + 150;
        ASSERT_EQ(
            isotest::RunTool({"genisoimage", "-quiet", "-o", (dir.Path() / "second.iso").string(),
                              "-J", "-V", "Vol", "-C", "0," + std::to_string(next), "-M",
                              first.string(), (dir.Path() / "two").string()})
                .exitCode,
            0);
        const fs::path cue = dir.WriteFile(
            "disc.cue",
            "REM SESSION 01\nFILE first.iso BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n"
            "REM SESSION 02\nFILE second.iso BINARY\n  TRACK 02 MODE1/2048\n"
            "    INDEX 01 00:00:00\n");
        const std::string state = (dir.Path() / "disc.state").string();
        const isotest::ToolResult imported = isotest::RunTool(
            {isotest::ImagetoolPath().string(), "medium", "import", cue.string(), state});
        ASSERT_EQ(imported.exitCode, 0) << imported.errors;
        std::string error;
        auto medium = platform::emulator::LoadMediumState(state, &error);
        ASSERT_TRUE(medium) << error;
        drive = Plug(platform::emulator::CdRecorderModel(), std::move(medium));
    }
    // The drag the session table of `owner`'s window writes for `rows`.
    std::unique_ptr<QMimeData> SessionDrag(gui::DataLayoutCtlr& owner, QVariantList rows) const {
        platform::kit::Pasteboard pasteboard;
        rows.prepend(QVariant::fromValue(static_cast<qulonglong>(drive)));
        pasteboard.setItems(gui::datalayout::kSessionImportTableViewPboardType, rows,
                            owner.outlineView());
        return pasteboard.mimeData();
    }

    uint32_t drive = 0;
};

TEST_F(SessionDropTest, EachDropImportsItsSessionsIntoNumberedRedFolders) {
    PlugTwoSessionDisc();
    auto window = NewWindow();
    gui::DataLayoutCtlr& model = *window->outline();
    MakeFile("mine.txt");
    ASSERT_TRUE(Drop(model, *FilesDrag({PathOf("mine.txt")}), Root(model)));
    FS_Node* mine = Child(Root(model), "mine.txt");
    ASSERT_NE(mine, nullptr);
    testsupport::NotificationRecorder recorded(
        {gui::PYQ_FilesAddedNotification, gui::PYQ_LayoutChangedNotification});

    // Dropped on a file's folder or anywhere: the folder goes below the root.
    ASSERT_TRUE(Drop(model, *SessionDrag(model, {0}), Root(model)));
    FS_Node* first = Child(Root(model), "Vol (Imported String)");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Titles(first), QStringList{QStringLiteral("readme.txt")});
    EXPECT_EQ(recorded.count(gui::PYQ_FilesAddedNotification), 1);
    EXPECT_EQ(recorded.count(gui::PYQ_LayoutChangedNotification), 1);

    ASSERT_TRUE(Drop(model, *SessionDrag(model, {1, -1, 7}), Root(model)));
    FS_Node* second = Child(Root(model), "Vol (Imported String)1");
    ASSERT_NE(second, nullptr);
    // The old file as the second session's directory names it.
    EXPECT_EQ(Titles(second).join(u',').toLower(), QStringLiteral("added.txt,readme.txt"));
    // The -1 and the row beyond the list add nothing.
    EXPECT_EQ(GetNumberOfChildren(Root(model)), 3u);
    EXPECT_EQ(recorded.count(gui::PYQ_FilesAddedNotification), 2);

    // Imported items are drawn red (a shade that reads on the list), the others black; every
    // row gets its icon.
    platform::kit::OutlineView& view = *model.outlineView();
    auto cellOf = [&](FS_Node* node) {
        platform::kit::Cell cell;
        model.outlineViewWillDisplayCellForTableColumnItem(view, cell, QStringLiteral("Name"),
                                                           reinterpret_cast<OutlineItem>(node));
        return cell;
    };
    for (FS_Node* imported : {second, Child(second, "added.txt")}) {
        const QColor red = cellOf(imported).textColor;
        EXPECT_EQ(red.hue(), QColor(Qt::red).hue());
        EXPECT_GE(platform::kit::contrastRatio(red, view.palette().color(QPalette::Base)),
                  platform::kit::kReadableContrast);
    }
    EXPECT_EQ(cellOf(mine).textColor, QColor(Qt::black));
    EXPECT_FALSE(cellOf(second).image.isNull());
    EXPECT_FALSE(cellOf(mine).image.isNull());
    EXPECT_FALSE(cellOf(Root(model)).image.isNull());
}

TEST_F(SessionDropTest, OnlyTheOutlineThatOwnsTheDragImportsIt) {
    PlugTwoSessionDisc();
    auto window = NewWindow();
    auto otherWindow = NewWindow();
    gui::DataLayoutCtlr& model = *window->outline();
    const auto foreign = SessionDrag(*otherWindow->outline(), {0});
    EXPECT_TRUE(Drop(model, *foreign, Root(model)));
    EXPECT_EQ(GetNumberOfChildren(Root(model)), 0u);
    // The owner gone, its drag imports nowhere.
    const auto orphaned = SessionDrag(*otherWindow->outline(), {0});
    otherWindow.reset();
    EXPECT_TRUE(Drop(model, *orphaned, Root(model)));
    EXPECT_EQ(GetNumberOfChildren(Root(model)), 0u);
}

// A look at the outline as a user sees it: icons, red imported titles, blue sizes.
TEST_F(SessionDropTest, TheOutlineShowsIconsTitlesAndSizes) {
    PlugTwoSessionDisc();
    auto window = NewWindow();
    gui::DataLayoutCtlr& model = *window->outline();
    MakeFile("Pictures/holiday.jpg", std::string(300000, 'j'));
    MakeFile("Pictures/notes.txt", "notes");
    MakeFile("song.mp3", std::string(5000000, 'm'));
    ASSERT_TRUE(Drop(model, *FilesDrag({PathOf("Pictures"), PathOf("song.mp3")}), Root(model)));
    ASSERT_TRUE(Drop(model, *SessionDrag(model, {1}), Root(model)));
    platform::kit::OutlineView& view = *model.outlineView();
    view.expandItem(reinterpret_cast<OutlineItem>(Root(model)), true);
    window->window()->resize(760, 560);
    const QImage look = window->window()->grab().toImage();
    EXPECT_TRUE(look.save(QStringLiteral(QM_DATA_OUTLINE_PNG)));
    EXPECT_EQ(view.numberOfRows(), 8);
}

}  // namespace sessiondroptest
}  // namespace datalayouttest
