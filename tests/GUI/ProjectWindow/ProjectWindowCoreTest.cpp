// The project window base: the kinds of window, their outlets, creation defaults, the nib
// wiring and the glue to their documents.

#include <gtest/gtest.h>

#include <QMenuBar>

#include "GUI/ProjectWindow/ProjectDocument.h"
#include "GUI/ProjectWindow/ProjectWindowParts.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "tests/GUI/ProjectWindow/support/ProjectWindowFixture.h"

namespace projectwindowtest {
namespace {

using namespace platform::emulator;

// Creates each kind of project window and compares its defaults and its widgets with a table, then
// opens one through a real document. In the first test the windows are made directly: their fields
// are read before the window is loaded, and the outlets are searched for afterwards. The second
// test plugs in a recorder, launches the application and follows a new data document to its
// visible window, its models and its menu.
class ProjectWindowCoreTest : public ProjectWindowFixture {};

// Every outlet the base reaches that `window` lacks or holds with another type.
QStringList MissingBaseOutlets(gui::BaseLayoutWinCtlr& window) {
    QStringList missing;
    // The base outlets and those of the shared nib are joined into one list, because both must be
    // found under the same window.
    gui::ProjectOutlets outlets = gui::baseWindowOutlets();
    const gui::ProjectOutlets shared = gui::universalNibOutlets();
    outlets.insert(outlets.end(), shared.begin(), shared.end());
    for (const platform::kit::Outlet& outlet : outlets) {
        // findChild searches all levels below the window and gives the first match, so a name used
        // twice would go unnoticed without the count further down.
        const QObject* found = window.window()->findChild<QObject*>(outlet.name);
        if (found == nullptr || !outlet.hasType(found))
            missing << outlet.name;
        else if (window.window()->findChildren<QObject*>(outlet.name).size() != 1)
            missing << outlet.name + QStringLiteral(" (twice)");
    }
    return missing;
}

TEST_F(ProjectWindowCoreTest, EveryKindOfWindowHasItsNibKindAndEveryBaseOutlet) {
    // One row for each kind of window, with the values it must have straight after creation.
    struct Expected {
        const char* type;
        const char* nib;
        gui::LayoutType layoutType;
        uint32_t formatType;
        bool useSAO;
    };
    // The rows stand in the order of referenceKinds(), since the two are compared by index; a new
    // kind needs its row at the same place.
    const Expected table[] = {
        {"Data CD", "DataDoc", 1, 2, false},
        {"Picture CD", "PictureCDDoc", 1, 512, false},
        {"MP3 CD", "MP3CDDoc", 5, 0, false},
        {"Audio CD", "AudioDoc", 2, 0, true},
        {"LiveAudio CD", "LiveAudioDoc", 12, 0, true},
        {"Mixed CD", "MixedModeDoc", 3, 512, false},
        {"CD Extra", "CDExtraDoc", 4, 512, false},
        {"VCD Movie", "VCDMovieDoc", 6, 0, false},
        {"SVCD Movie", "SVCDMovieDoc", 8, 0, false},
        {"CD Copy", "CDCopyDoc", 10, 0, true},
        {"MultipleCDCopy CD", "MultipleCDCopyDoc", 10, 0, true},
    };
    // This must stop the test on a mismatch, as the loop uses one index for both and would read
    // past the end of a shorter list.
    ASSERT_EQ(referenceKinds().size(), std::size(table));
    for (size_t i = 0; i < std::size(table); ++i) {
        SCOPED_TRACE(table[i].type);
        EXPECT_STREQ(referenceKinds()[i].documentType, table[i].type);
        std::unique_ptr<ReferenceWinCtlr> window = referenceKinds()[i].make();
        EXPECT_EQ(window->layoutName(), QString::fromLatin1(table[i].nib));
        EXPECT_EQ(window->currentLayoutType, table[i].layoutType);
        EXPECT_EQ(window->formatType, table[i].formatType);
        EXPECT_EQ(window->useSAO, table[i].useSAO);
        // Of the rows above only CD Extra has layout type 4, so it alone expects this flag to be
        // set.
        EXPECT_EQ(window->useCDXAFormat, table[i].layoutType == 4);
        // The window is loaded by the first call of window(), so this check has to stand before
        // it. The values compared above therefore come from creation and not from the nib.
        EXPECT_FALSE(window->m_awoke);
        ASSERT_NE(window->window(), nullptr);
        EXPECT_TRUE(window->m_awoke);
        EXPECT_TRUE(window->universalNibLoaded());
        // Comparing with an empty list, rather than checking a size, prints the names of the
        // missing or doubled outlets on failure.
        EXPECT_EQ(MissingBaseOutlets(*window), QStringList());
    }
}

TEST_F(ProjectWindowCoreTest, ADataDocumentOpensItsWindowOverTheDriveListWithTheMainMenu) {
    // The recorder and its blank disc are in place before the launch, so the application starts
    // with a drive present.
    Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Launch();
    gui::ProjectDocument* document = NewDocument(QStringLiteral("Data CD"));
    ReferenceWinCtlr* window = WindowOf(document);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->window()->isVisible());
    EXPECT_NE(window->dataTree(), nullptr);
    // For a data document the data model is the tree itself, the same object and not a copy, and
    // there is no audio model.
    EXPECT_EQ(window->dataModel(), window->dataTree());
    EXPECT_EQ(window->audioModel(), nullptr);
    auto* menu = window->window()->findChild<QMenuBar*>(QStringLiteral("mainMenu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->isHidden());
    // A new document has no record to load.
    EXPECT_EQ(window->loadLayoutCalls, 0);
}

}  // namespace
}  // namespace projectwindowtest
