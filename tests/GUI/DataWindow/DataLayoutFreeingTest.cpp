// What a data project lets go of is freed off the main thread: its tree when its document
// closes, the handle its measure kept when Burn Options is cancelled (by its Cancel or by a
// quit). The freeing worker is held meanwhile, so that what the main thread did is seen alone.

#include <gtest/gtest.h>

#include <QPointer>
#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include "Engine/Burn/BurnHandle.h"
#include "GUI/ProjectWindow/Core/ProjectDocument.h"
#include "Platform/Kit/Core/Memory/FreeOffMainThread.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "tests/GUI/DataWindow/DataWindowFixture.h"
#include "tests/GUI/ProjectWindow/support/DataBurn.h"

namespace datawindowtest {
namespace datalayoutfreeing {

using namespace platform::emulator;

// Holds the freeing worker from its hand-over until it is let go (or the test ends).
class HeldFreeing {
  public:
    HeldFreeing() { platform::kit::freeOffMainThread(std::make_unique<Gate>(open_)); }
    ~HeldFreeing() { letGo(); }
    void letGo() {
        open_ = true;
        platform::kit::waitForFreeing();
    }

  private:
    struct Gate {
        explicit Gate(const std::atomic<bool>& open) : open(open) {}
        ~Gate() {
            while (!open.load())
                std::this_thread::yield();
        }
        const std::atomic<bool>& open;
    };
    std::atomic<bool> open_{false};
};

class DataLayoutFreeingTest : public DataWindowFixture {
  protected:
    // Which thread freed the node that FreedNoted() was set on.
    enum class FreedOn { kNotYet, kMain, kOther };
    static inline std::atomic<FreedOn> freedOn{FreedOn::kNotYet};
    static void NoteFreeing(FS_Node* node) {
        freedOn = FreedOn::kNotYet;
        static int tag = 0;
        SetUserData(node, &tag, [](void*) {
            freedOn = platform::kit::isMainThread() ? FreedOn::kMain : FreedOn::kOther;
        });
    }
    // `files` files in 10 folders below "many"; the layout of a window holding them.
    FS_Tree* ManyFiles(int files) {
        for (int i = 0; i < files; ++i)
            dir.WriteFile("many/d" + std::to_string(i % 10) + "/f" + std::to_string(i), "x");
        return projectwindowtest::TreeOfFolder(dir.Path() / "many", "MANY");
    }
};

TEST_F(DataLayoutFreeingTest, AClosedProjectsTreeIsFreedOffTheMainThread) {
    gui::ProjectDocument* document = NewDocument(QStringLiteral("Data CD"));
    ASSERT_NE(document, nullptr);
    auto* data = dynamic_cast<gui::DataWinCtlr*>(document->projectWindow());
    ASSERT_NE(data, nullptr);
    data->DLloadNewDataTree(ManyFiles(3000));
    FS_Node* folder = GetChildNodeAtIndex(GetRootTreeNode(data->DLgetDataTreeRef()), 9);
    NoteFreeing(GetChildNodeAtIndex(folder, 299));
    const QPointer<QWidget> shown = data->window();
    {
        HeldFreeing held;
        document->close();
        Until([&] { return shown.isNull(); }, "the window gone");
        EXPECT_EQ(freedOn.load(), FreedOn::kNotYet);
    }
    EXPECT_EQ(freedOn.load(), FreedOn::kOther);
}

// The handle the measure kept for the burn goes when the options sheet is given up, by its
// Cancel or by a quit; the engine knows it until the freeing worker has let it go.
TEST_F(DataLayoutFreeingTest, TheMeasuredHandleIsFreedOffTheMainThreadWhenTheOptionsGo) {
    const uint32_t recorder = PlugAndLaunch(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    NewWindow();
    window->DLloadNewDataTree(ManyFiles(500));
    for (const bool byQuit : {false, true}) {
        SCOPED_TRACE(byQuit ? "quit" : "Cancel");
        EXPECT_EQ(Burn(recorder), QString());
        Until([&] { return Attached("burnOptionSheet"); }, "the options sheet");
        const ::BPRef measured = window->BPRef;
        ASSERT_NE(measured, 0u);
        HeldFreeing held;
        std::optional<bool> proceed;
        if (byQuit)
            platform::kit::DocumentController::shared().reviewUnsavedDocuments(
                [&](bool mayQuit) { proceed = mayQuit; });
        else
            CancelOptions();
        ExpectIdle(recorder);
        EXPECT_EQ(window->BPRef, 0u);
        EXPECT_NE(getValidBP_Pack(measured), nullptr) << "freed by the main thread";
        if (byQuit) {
            Until([&] { return proceed.has_value(); }, "the quit goes on");
            EXPECT_TRUE(proceed.value_or(false));
        }
        held.letGo();
        EXPECT_EQ(getValidBP_Pack(measured), nullptr);
    }
}

}  // namespace datalayoutfreeing
}  // namespace datawindowtest
