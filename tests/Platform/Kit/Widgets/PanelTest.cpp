#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>
#include <QTreeView>

#include <functional>
#include <memory>

#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Panels/FilePanels.h"
#include "Platform/Kit/Widgets/Panels/PanelDialog.h"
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

// A panel's dialog outlives it (deleting one waits for its folder reader); the next panel
// borrows it. What a route did to it never shows in the next panel.

// What a panel shows and would answer.
struct PanelLook {
    QFileDialog::FileMode fileMode;
    bool dirsOnly;
    QStringList nameFilters;
    QString title;
    QStringList selected;
    QString typed;
    QString folder;
    int accessories;
    bool onAWindow;
    Qt::WindowModality modality;

    bool operator==(const PanelLook&) const = default;
};

PanelLook LookOf(const SavePanel& panel) {
    QFileDialog* d = panel.dialog();
    const auto* typed = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    return {d->fileMode(),
            d->testOption(QFileDialog::ShowDirsOnly),
            d->nameFilters(),
            d->windowTitle(),
            d->selectedFiles(),
            typed != nullptr ? typed->text() : QStringLiteral("(no name field)"),
            d->directory().absolutePath(),
            static_cast<int>(d->findChildren<PopUpButton*>().size()),
            d->parentWidget() != nullptr,
            d->windowModality()};
}

void PumpDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Borrows every kept dialog, so that the next panel of each mode makes a new one.
std::vector<std::unique_ptr<SavePanel>> BorrowAllKept() {
    std::vector<std::unique_ptr<SavePanel>> held;
    while (PanelDialog::keptCount() > 0) {
        held.push_back(std::make_unique<SavePanel>());
        held.push_back(std::make_unique<OpenPanel>());
    }
    return held;
}

struct PanelRoute {
    const char* name;
    bool save;
    std::function<void(SavePanel&, Window&, const QString& folder)> use;
};

// Each route's panel as its window sets it up, shown and ended with a file chosen or typed.
std::vector<PanelRoute> PanelRoutes(std::vector<int>* codes) {
    const auto onEnd = [codes](int code) { codes->push_back(code); };
    const auto asSheet = [onEnd](SavePanel& panel, Window& window) {
        ASSERT_TRUE(panel.beginSheetForDirectory(&window, onEnd));
    };
    const auto chooseAndCancel = [](SavePanel& panel, const QString& path) {
        panel.dialog()->selectFile(path);
        panel.dialog()->reject();
    };
    return {
        {"Open", false,
         [=](SavePanel& p, Window& w, const QString& folder) {
             auto& panel = static_cast<OpenPanel&>(p);
             panel.setCanChooseFiles(true);
             panel.setAllowsMultipleSelection(true);
             panel.setDirectory(folder);
             asSheet(panel, w);
             panel.dialog()->selectFile(folder + QStringLiteral("/a.qrz"));
             static_cast<QDialog*>(panel.dialog())->accept();
         }},
        {"Add...", false,
         [=](SavePanel& p, Window& w, const QString& folder) {
             auto& panel = static_cast<OpenPanel&>(p);
             panel.setCanChooseDirectories(true);
             panel.setAllowsMultipleSelection(true);
             panel.setAllowedFileTypes({QStringLiteral("mp3"), QStringLiteral("wav")});
             panel.setTitle(QStringLiteral("Add Files"));
             panel.setDirectory(folder);
             asSheet(panel, w);
             chooseAndCancel(panel, folder + QStringLiteral("/b.wav"));
         }},
        {"Import", false,
         [=](SavePanel& p, Window&, const QString& folder) {
             auto& panel = static_cast<OpenPanel&>(p);
             panel.setAllowedFileTypes({QStringLiteral("txt"), QStringLiteral("xml")});
             panel.setDirectory(folder);
             PanelResponder responder({{kOKButton, {folder + QStringLiteral("/list.txt")}}});
             EXPECT_EQ(panel.runModal(), kOKButton);
         }},
        {"image choice", false,
         [=](SavePanel& p, Window& w, const QString& folder) {
             auto& panel = static_cast<OpenPanel&>(p);
             panel.setAllowedFileTypes({QStringLiteral("iso"), QStringLiteral("qrz")});
             panel.setDirectory(folder);
             asSheet(panel, w);
             chooseAndCancel(panel, folder + QStringLiteral("/a.qrz"));
         }},
        {"folder choice", false,
         [=](SavePanel& p, Window& w, const QString& folder) {
             auto& panel = static_cast<OpenPanel&>(p);
             panel.dialog()->setParent(&w, Qt::Dialog);
             panel.setCanChooseFiles(false);
             panel.setCanChooseDirectories(true);
             panel.setAccessoryView(new QWidget);
             panel.setTitle(QStringLiteral("Convert"));
             panel.setDirectory(folder);
             asSheet(panel, w);
             chooseAndCancel(panel, folder);
         }},
        {"Save As", true,
         [=](SavePanel& panel, Window& w, const QString& folder) {
             panel.setAllowedFileTypes({QStringLiteral("qrz")});
             panel.setRequiredFileType(QStringLiteral("qrz"));
             panel.setAccessoryTypes({QStringLiteral("CD Image"), QStringLiteral("ISO Image")},
                                     {});
             panel.setTitle(QStringLiteral("Save Image"));
             panel.setDirectory(folder);
             panel.setNameFieldStringValue(QStringLiteral("Disc.qrz"));
             asSheet(panel, w);
             static_cast<QDialog*>(panel.dialog())->accept();
         }},
    };
}

std::unique_ptr<SavePanel> NewPanel(bool save) {
    if (save)
        return std::make_unique<SavePanel>();
    return std::make_unique<OpenPanel>();
}

TEST_F(PanelTest, AReusedDialogLooksAndAnswersAsANewOneAfterEveryRoute) {
    const QString folder = QString::fromStdString(dir.Path().string());
    for (const char* name : {"a.qrz", "b.wav", "list.txt"}) {
        QFile file(folder + u'/' + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    for (const PanelRoute& route : PanelRoutes(&codes)) {
        SCOPED_TRACE(route.name);
        const auto held = BorrowAllKept();
        PanelLook asNew;
        {
            auto fresh = NewPanel(route.save);
            fresh->setDirectory(folder);
            asNew = LookOf(*fresh);
        }
        QPointer<QFileDialog> used;
        {
            auto panel = NewPanel(route.save);
            used = panel->dialog();
            route.use(*panel, window, folder);
            ASSERT_TRUE(testsupport::pumpUntil([&] { return window.attachedSheet() == nullptr; }));
        }
        PumpDeletes();
        ASSERT_NE(used, nullptr) << "a closed panel's dialog is kept";
        EXPECT_FALSE(used->isVisible());
        EXPECT_EQ(used->windowHandle(), nullptr);

        auto next = NewPanel(route.save);
        ASSERT_EQ(next->dialog(), used.data());
        next->setDirectory(folder);
        EXPECT_TRUE(LookOf(*next) == asNew)
            << "title " << LookOf(*next).title.toStdString() << " for "
            << asNew.title.toStdString() << ", typed "
            << LookOf(*next).typed.toStdString() << ", selected "
            << LookOf(*next).selected.join(u',').toStdString();
        // Its answer is the one now chosen.
        ASSERT_TRUE(next->beginSheetForDirectory(&window, record));
        // An existing name would make the save panel ask before it answers.
        const QString chosen =
            folder + (route.save ? QStringLiteral("/new.qrz") : QStringLiteral("/list.txt"));
        next->dialog()->selectFile(chosen);
        codes.clear();
        static_cast<QDialog*>(next->dialog())->accept();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return !codes.empty(); }));
        EXPECT_EQ(codes, std::vector<int>{kOKButton});
        EXPECT_EQ(next->filenames(), QStringList{chosen});
        codes.clear();
    }
}

// A window that goes after its sheet panel was closed leaves the kept dialog alone; two
// panels at once have a dialog each.
TEST_F(PanelTest, AKeptDialogOutlivesTheWindowItWasASheetOn) {
    const auto held = BorrowAllKept();
    QPointer<QFileDialog> kept;
    {
        auto owner = std::make_unique<Window>();
        owner->show();
        OpenPanel panel;
        kept = panel.dialog();
        ASSERT_TRUE(panel.beginSheetForDirectory(owner.get(), record));
        panel.dialog()->reject();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return !codes.empty(); }));
    }
    PumpDeletes();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->parentWidget(), nullptr);

    OpenPanel first;
    OpenPanel second;
    EXPECT_NE(first.dialog(), second.dialog());
    EXPECT_TRUE(first.dialog() == kept || second.dialog() == kept);
}

// A panel that goes before its scripted answer came never hears it.
TEST_F(PanelTest, AScriptedAnswerToAPanelGoneIsDropped) {
    PanelResponder responder({{kOKButton, {QStringLiteral("/music/a.mp3")}}});
    {
        OpenPanel panel;
        ASSERT_TRUE(panel.beginSheetForDirectory(&window, record));
    }
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(codes.empty());
}

}  // namespace
