#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QFileInfo>
#include <QScreen>
#include <QStandardPaths>
#include <QTreeView>

#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Panels/FilePanels.h"
#include "Platform/Kit/Widgets/Windows/Window.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/TempDir.h"

namespace {

using namespace platform::kit;

class PanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window.resize(500, 400);
        window.show();
    }
    Window window;
    testsupport::TempDir dir;
    std::vector<int> codes;
    Sheet::EndHandler record = [this](int code) { codes.push_back(code); };
};

TEST_F(PanelTest, SaveSheetGivenAPathByCodeCompletesWithThatPath) {
    SavePanel panel;
    panel.setAllowedFileTypes({QStringLiteral("qrz")});
    panel.setRequiredFileType(QStringLiteral("qrz"));
    panel.setDirectory(QString::fromStdString(dir.Path().string()));
    ASSERT_TRUE(panel.beginSheetForDirectory(&window, record));
    EXPECT_EQ(window.attachedSheet(), panel.dialog());
    EXPECT_TRUE(panel.dialog()->isVisible());
    EXPECT_TRUE(panel.dialog()->testOption(QFileDialog::DontUseNativeDialog));
    const QString path = QString::fromStdString((dir.Path() / "Disc.qrz").string());
    panel.dialog()->selectFile(path);
    static_cast<QDialog*>(panel.dialog())->accept();  // as the Save button does
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !codes.empty(); }));
    EXPECT_EQ(codes, std::vector<int>{kOKButton});
    EXPECT_EQ(panel.filename(), path);
    EXPECT_EQ(window.attachedSheet(), nullptr);
}

TEST_F(PanelTest, RequiredTypeIsAddedToANameWithoutIt) {
    SavePanel panel;
    panel.setAllowedFileTypes({QStringLiteral("iso")});
    panel.setRequiredFileType(QStringLiteral("iso"));
    PanelResponder responder({{kOKButton, {QStringLiteral("/tmp/image")}},
                              {kOKButton, {QStringLiteral("/tmp/image.ISO")}}});
    EXPECT_EQ(panel.runModal(), kOKButton);
    EXPECT_EQ(panel.filename(), QStringLiteral("/tmp/image.iso"));
    EXPECT_EQ(panel.runModal(), kOKButton);
    EXPECT_EQ(panel.filename(), QStringLiteral("/tmp/image.ISO"));
}

// What a typed name is saved as, from the required and the allowed types: a name ending in
// either keeps its extension (never "x.qrz.qrz"), any other gets the required one.
TEST_F(PanelTest, SavedNamesFromRequiredAndAllowedTypes) {
    const struct {
        const char* required;
        QStringList allowed;
        const char* typed;
        const char* saved;
    } cases[] = {
        {"qrz", {}, "/tmp/x.qrz", "/tmp/x.qrz"},
        {"qrz", {}, "/tmp/Disc Image.qrz", "/tmp/Disc Image.qrz"},
        {"qrz", {}, "/tmp/x.QRZ", "/tmp/x.QRZ"},
        {"qrz", {}, "/tmp/x", "/tmp/x.qrz"},
        {"qrz", {}, "/tmp/x.iso", "/tmp/x.iso.qrz"},
        {"qrz", {}, "/tmp/x.qrz.old", "/tmp/x.qrz.old.qrz"},
        {"qrz", {"qrz"}, "/tmp/x.qrz", "/tmp/x.qrz"},
        {"iso", {"iso", "img"}, "/tmp/x.img", "/tmp/x.img"},
        {"iso", {"iso", "img"}, "/tmp/x.bin", "/tmp/x.bin.iso"},
        {"", {"iso"}, "/tmp/x", "/tmp/x"},
        {"", {}, "/tmp/x.qrz", "/tmp/x.qrz"},
    };
    for (const auto& c : cases) {
        SavePanel panel;
        panel.setAllowedFileTypes(c.allowed);
        panel.setRequiredFileType(QString::fromLatin1(c.required));
        PanelResponder responder({{kOKButton, {QString::fromLatin1(c.typed)}}});
        EXPECT_EQ(panel.runModal(), kOKButton);
        EXPECT_EQ(panel.filename(), QString::fromLatin1(c.saved)) << c.typed;
    }
}

TEST_F(PanelTest, AFolderChosenInAnOpenPanelThatTakesFoldersIsItsAnswer) {
    OpenPanel panel;
    panel.setAllowsMultipleSelection(true);
    panel.setCanChooseDirectories(true);
    ASSERT_TRUE(panel.beginSheetForDirectory(&window, record));
    const QString folder = QString::fromStdString(dir.Path().string());
    panel.dialog()->selectFile(folder);
    static_cast<QDialog*>(panel.dialog())->accept();  // as the Open button does
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !codes.empty(); }));
    EXPECT_EQ(codes, std::vector<int>{kOKButton});
    EXPECT_EQ(panel.filenames(), QStringList{folder});
}

TEST_F(PanelTest, CancelCompletesWithZeroAndNoPath) {
    OpenPanel panel;
    ASSERT_TRUE(panel.beginSheetForDirectory(&window, record));
    panel.dialog()->reject();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !codes.empty(); }));
    EXPECT_EQ(codes, std::vector<int>{kCancelButton});
    EXPECT_TRUE(panel.filenames().isEmpty());
}

TEST_F(PanelTest, ResponderAnswersWithoutADialog) {
    OpenPanel panel;
    panel.setAllowsMultipleSelection(true);
    panel.setAllowedFileTypes({QStringLiteral("mp3"), QStringLiteral("wav")});
    const QStringList chosen{QStringLiteral("/music/a.mp3"), QStringLiteral("/music/b.wav")};
    PanelResponder responder({{kOKButton, chosen}});
    ASSERT_TRUE(panel.beginSheetForDirectory(&window, record));
    EXPECT_FALSE(panel.dialog()->isVisible());
    EXPECT_EQ(window.attachedSheet(), nullptr);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !codes.empty(); }));
    EXPECT_EQ(codes, std::vector<int>{kOKButton});
    EXPECT_EQ(panel.filenames(), chosen);
    ASSERT_EQ(responder.shown().size(), 1u);
    EXPECT_FALSE(responder.shown()[0].save);
    EXPECT_EQ(responder.shown()[0].allowedTypes,
              (QStringList{QStringLiteral("mp3"), QStringLiteral("wav")}));
}

TEST_F(PanelTest, PanelModesAndAccessoryTypes) {
    OpenPanel folders;
    folders.setCanChooseFiles(false);
    folders.setCanChooseDirectories(true);
    EXPECT_EQ(folders.dialog()->fileMode(), QFileDialog::Directory);
    OpenPanel files;
    files.setAllowsMultipleSelection(true);
    EXPECT_EQ(files.dialog()->fileMode(), QFileDialog::ExistingFiles);
    // Its detail view lays out a large folder's rows as one height.
    const QList<QTreeView*> views = files.dialog()->findChildren<QTreeView*>();
    ASSERT_FALSE(views.isEmpty());
    for (const QTreeView* view : views)
        EXPECT_TRUE(view->uniformRowHeights());

    SavePanel save;
    int chosen = -1;
    PopUpButton* types = save.setAccessoryTypes(
        {QStringLiteral("CD Image"), QStringLiteral("ISO Image")}, [&](int i) { chosen = i; });
    ASSERT_EQ(types->parentWidget(), save.dialog());
    types->setCurrentIndex(1);
    emit types->activated(1);
    EXPECT_EQ(chosen, 1);
}

// A view of the caller's goes into the panel; the required type is read back as set.
TEST_F(PanelTest, AccessoryViewAndRequiredType) {
    SavePanel save;
    auto* view = new QWidget(&window);
    save.setAccessoryView(view);
    EXPECT_EQ(view->parentWidget(), save.dialog());
    save.setAccessoryView(nullptr);
    EXPECT_TRUE(save.requiredFileType().isEmpty());
    save.setRequiredFileType(QStringLiteral("wav"));
    EXPECT_EQ(save.requiredFileType(), QStringLiteral("wav"));
}

// A sheet wider than its window stays on the screen.
TEST_F(PanelTest, AWideSheetStaysOnTheScreen) {
    window.resize(200, 200);
    window.move(0, 0);
    QDialog wide;
    wide.setMinimumWidth(800);
    ASSERT_TRUE(Sheet::begin(&wide, &window, record));
    EXPECT_GE(wide.frameGeometry().x(), window.screen()->availableGeometry().left());
    Sheet::end(&wide, kCancelButton);
}

TEST_F(PanelTest, ASheetPanelIsRefusedOnABusyWindow) {
    QDialog busy(&window);
    ASSERT_TRUE(Sheet::begin(&busy, &window, {}));
    SavePanel panel;
    EXPECT_FALSE(panel.beginSheetForDirectory(&window, record));
    EXPECT_FALSE(panel.dialog()->isVisible());
    Sheet::end(&busy, 0);
    EXPECT_TRUE(codes.empty());
}

// A window that goes with a panel up (quitting with it open) takes the dialog with it; the
// panel, owned by its end handler, goes with the sheet and touches nothing of the dialog,
// which is half destroyed by then. The handler is never called.
TEST_F(PanelTest, APanelOwnedByItsHandlerGoesWithItsWindow) {
    struct CountedPanel : SavePanel {
        explicit CountedPanel(bool* gone) : gone(gone) {}
        ~CountedPanel() override { *gone = true; }
        bool* gone;
    };
    bool panelGone = false;
    auto* owner = new Window;
    owner->show();
    {
        auto panel = std::make_shared<CountedPanel>(&panelGone);
        ASSERT_TRUE(panel->beginSheetForDirectory(
            owner, [this, panel](int code) { codes.push_back(code); }));
    }
    delete owner;
    EXPECT_TRUE(panelGone);
    EXPECT_TRUE(codes.empty());
}

// Qt's dialog saves its own settings as it goes; they never reach the disc, whose sync held
// the window up.
TEST_F(PanelTest, AClosedPanelWritesNoSettingsFile) {
    {
        SavePanel panel;
        ASSERT_TRUE(panel.beginSheetForDirectory(&window, record));
        static_cast<QDialog*>(panel.dialog())->reject();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    EXPECT_FALSE(QFileInfo::exists(config + QStringLiteral("/QtProject.conf")));
}

}  // namespace
