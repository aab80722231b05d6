// A folder dropped on the data outline is read on a worker and goes in on a later turn, under
// the window's progress sheet: meanwhile the outline refuses every other drop and the window
// adds nothing; afterwards the layout holds exactly what the folder holds, and the drop's
// notifications come once.

#include <gtest/gtest.h>

#include "GUI/LayoutFill/LayoutFiller.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "Platform/Kit/Widgets/Tables/DropTarget.h"
#include "tests/GUI/DataLayout/DataLayoutFixture.h"
#include "tests/GUI/support/LayoutFills.h"
#include "tests/support/Kit/KitTesting.h"

namespace datalayouttest {
namespace {

using platform::kit::DraggingInfo;
using platform::kit::kDragOperationNone;
using platform::kit::OutlineItem;

class OutlineFillTest : public DataLayoutFixture {};

// Files and folders below `node`.
size_t CountBelow(FS_Node* node) {
    size_t count = 0;
    for (uint32_t i = 0; i < GetNumberOfChildren(node); ++i)
        count += 1 + CountBelow(GetChildNodeAtIndex(node, i));
    return count;
}

TEST_F(OutlineFillTest, AFolderDropGoesInOnALaterTurnAndHoldsOffOtherDrops) {
    constexpr int kFiles = 600;
    for (int i = 0; i < kFiles; ++i)
        MakeFile("big/sub" + std::to_string(i % 6) + "/f" + std::to_string(i));
    MakeFile("single.txt");
    auto window = NewWindow();
    gui::DataLayoutCtlr& model = *window->outline();
    FS_Node* root = Root(model);
    testsupport::NotificationRecorder recorded({gui::PYQ_FilesDroppedNotification,
                                                gui::PYQ_FilesAddedNotification,
                                                gui::PYQ_LayoutChangedNotification});

    const auto folder = FilesDrag({PathOf("big")});
    ASSERT_NE(Validate(model, *folder, root), kDragOperationNone);
    ASSERT_TRUE(model.outlineViewAcceptDropItemChildIndex(
        *model.outlineView(), DraggingInfo(*folder), reinterpret_cast<OutlineItem>(root), -1));
    // Taken, not yet in: another drop waits for it, and so do the window's own additions.
    EXPECT_TRUE(gui::layoutfill::LayoutFiller::isFilling(model.outlineView()->window()));
    EXPECT_EQ(Validate(model, *FilesDrag({PathOf("single.txt")}), root), kDragOperationNone);
    EXPECT_TRUE(window->isReadingFolders());
    EXPECT_EQ(GetNumberOfChildren(root), 0u);
    EXPECT_EQ(recorded.received().size(), 0u);

    ASSERT_TRUE(testsupport::WaitForLayoutFills());
    FS_Node* big = Child(root, "big");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(CountBelow(big), size_t{kFiles + 6});
    EXPECT_EQ(recorded.count(gui::PYQ_FilesDroppedNotification), 1);
    EXPECT_EQ(recorded.count(gui::PYQ_FilesAddedNotification), 1);
    EXPECT_EQ(recorded.count(gui::PYQ_LayoutChangedNotification), 1);
    // The folder totals were recomputed for the nodes that came in whole.
    uint32_t folders = 0;
    uint32_t files = 0;
    TreeInfo(model.treeData(), &folders, &files, nullptr, nullptr, false);
    EXPECT_EQ(files, static_cast<uint32_t>(kFiles));
    EXPECT_EQ(folders, 7u);
    EXPECT_NE(Validate(model, *FilesDrag({PathOf("single.txt")}), root), kDragOperationNone);
    EXPECT_FALSE(window->isReadingFolders());
}

}  // namespace
}  // namespace datalayouttest
