#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QWindow>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
#include <fstream>

#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Panels/FilePanelDialog.h"
#include "Platform/Kit/Widgets/Panels/FilePanels.h"
#include "Platform/Kit/Widgets/Panels/FolderEntries.h"
#include "Platform/Kit/Widgets/Panels/FolderModel.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"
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
    const QString path = QString::fromStdString((dir.Path() / "Disc.qrz").string());
    panel.dialog()->selectFile(path);
    panel.dialog()->accept();  // as the Save button does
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
    panel.dialog()->accept();  // as the Open button does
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
    EXPECT_FALSE(folders.dialog()->choosesFiles());
    EXPECT_TRUE(folders.dialog()->choosesFolders());
    OpenPanel files;
    files.setAllowsMultipleSelection(true);
    EXPECT_TRUE(files.dialog()->choosesFiles());
    EXPECT_TRUE(files.dialog()->choosesMany());
    // Its view lays out a large folder's rows as one height.
    EXPECT_TRUE(files.dialog()->view()->uniformRowHeights());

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

// A panel keeps no settings of its own: a settings file synced to disc as a panel went held
// the window up.
TEST_F(PanelTest, AClosedPanelWritesNoSettingsFile) {
    {
        SavePanel panel;
        ASSERT_TRUE(panel.beginSheetForDirectory(&window, record));
        panel.dialog()->reject();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    EXPECT_FALSE(QFileInfo::exists(config + QStringLiteral("/QtProject.conf")));
}

// ---- the panel's own listing ----

void MakeFile(const std::filesystem::path& path) {
    std::ofstream(path) << "x";
}

QString PanelPath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// Sorted as a person reads them in their language (here English), folders first; hidden
// entries never, files only as the filter lets them.
TEST(FolderEntriesTest, FoldersFirstThenNaturalOrderWithinTheFilter) {
    testsupport::TempDir dir;
    for (const char* file : {"track 10.wav", "track 2.wav", "B.txt", "a.WAV", ".hidden.wav"})
        MakeFile(dir.Path() / file);
    std::filesystem::create_directory(dir.Path() / "zeta");
    std::filesystem::create_directory(dir.Path() / "Alpha");
    std::filesystem::create_directory(dir.Path() / ".config");
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const struct {
        FolderFilter filter;
        QStringList names;
    } cases[] = {
        {{{}, true}, {"Alpha", "zeta", "a.WAV", "B.txt", "track 2.wav", "track 10.wav"}},
        {{{"wav"}, true}, {"Alpha", "zeta", "a.WAV", "track 2.wav", "track 10.wav"}},
        {{{"wav"}, false}, {"Alpha", "zeta"}},
    };
    const std::atomic_bool running{false};
    for (const auto& c : cases) {
        const FolderListing listing = readFolderEntries(PanelPath(dir.Path()), c.filter, running);
        QStringList names;
        for (const FolderEntry& entry : listing.entries)
            names << entry.name;
        EXPECT_TRUE(listing.readable);
        EXPECT_EQ(names, c.names) << c.filter.extensions.join(u',').toStdString();
    }
    QLocale::setDefault(before);
    EXPECT_FALSE(readFolderEntries(PanelPath(dir.Path() / "missing"), {}, running).readable);
    const std::atomic_bool cancelled{true};
    EXPECT_TRUE(readFolderEntries(PanelPath(dir.Path()), {}, cancelled).entries.empty());
}

// Numbers read by their value and letters whatever their case, in the user's language and
// without one: the C locale, where Qt's collator alone gives the order of code points
// ("Folder 10" before "Folder 2", "Zeta" before "alpha").
TEST(FolderEntriesTest, NamesSortAsAPersonReadsThemWithOrWithoutALanguage) {
    testsupport::TempDir dir;
    const QStringList sorted{"alpha",       "Folder 2",     "folder 3", "Folder 10",
                             "track 9.wav", "Track 10.wav", "Zeta"};
    for (const QString& name : sorted)
        MakeFile(dir.Path() / name.toStdString());
    const QLocale before;
    const std::atomic_bool running{false};
    for (const QLocale& locale :
         {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
          QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::French, QLocale::France)}) {
        QLocale::setDefault(locale);
        QStringList names;
        for (const FolderEntry& entry :
             readFolderEntries(PanelPath(dir.Path()), {}, running).entries)
            names << entry.name;
        EXPECT_EQ(names, sorted) << locale.name().toStdString();
    }
    QLocale::setDefault(before);
}

// Presses `button` of the next message box a panel shows (its question or its refusal).
class BoxAnswer {
  public:
    explicit BoxAnswer(QMessageBox::StandardButton button) {
        QObject::connect(&timer_, &QTimer::timeout, [this, button] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                text_ = box->text();
                timer_.stop();
                box->button(button)->click();
            }
        });
        timer_.start(5);
    }
    const QString& text() const { return text_; }

  private:
    QTimer timer_;
    QString text_;
};

class FilePanelTest : public PanelTest {
  protected:
    // `dialog` shown on the test window, once its folder is read.
    void Show(FilePanelDialog& dialog) {
        dialog.setParent(&window, Qt::Dialog);
        dialog.show();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return !dialog.model()->isLoading(); }));
    }
    static QStringList Rows(const FilePanelDialog& dialog) {
        QStringList names;
        for (int row = 0; row < dialog.model()->rowCount(); ++row)
            names << QFileInfo(dialog.model()->pathAt(row)).fileName();
        return names;
    }
    QString Path(const char* name) const { return PanelPath(dir.Path() / name); }
    // Presses the answer button, as the user does, and waits for the panel to have heard
    // from the file system.
    static void Accept(FilePanelDialog& dialog) {
        dialog.accept();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return !dialog.isChecking(); }));
    }
};

// A folder is gone into, by its row or by its typed path; a file is the answer.
TEST_F(FilePanelTest, AnOpenPanelGoesIntoFoldersAndAnswersFiles) {
    std::filesystem::create_directory(dir.Path() / "inner");
    MakeFile(dir.Path() / "inner" / "a.iso");
    MakeFile(dir.Path() / "b.iso");
    MakeFile(dir.Path() / "c.txt");
    FilePanelDialog dialog(false);
    dialog.setAllowedTypes({QStringLiteral("iso")});
    dialog.setDirectory(PanelPath(dir.Path()));
    Show(dialog);
    EXPECT_EQ(Rows(dialog), (QStringList{"inner", "b.iso"}));
    EXPECT_EQ(dialog.view()->model()->rowCount(), 2);

    emit dialog.view()->activated(dialog.model()->index(0, 0));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !dialog.model()->isLoading(); }));
    EXPECT_EQ(dialog.directory(), Path("inner"));
    EXPECT_EQ(Rows(dialog), QStringList{"a.iso"});

    EXPECT_FALSE(dialog.tellsUnreadable());
    dialog.setDirectory(Path("gone"));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !dialog.model()->isLoading(); }));
    EXPECT_TRUE(dialog.tellsUnreadable());

    dialog.nameField()->setText(PanelPath(dir.Path()));
    Accept(dialog);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.directory(), PanelPath(dir.Path()));
    EXPECT_TRUE(dialog.nameField()->text().isEmpty());

    ASSERT_TRUE(testsupport::pumpUntil([&] { return dialog.model()->rowCount() == 2; }));
    EXPECT_FALSE(dialog.tellsUnreadable());
    dialog.view()->selectionModel()->select(
        dialog.model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(dialog.nameField()->text(), QStringLiteral("b.iso"));
    Accept(dialog);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.selectedFiles(), QStringList{Path("b.iso")});
}

// What an open panel refuses it says, and stays open: a missing file, a folder where only
// files are taken (typed among others), several items where one is.
TEST_F(FilePanelTest, AnOpenPanelRefusesWhatItCannotOpen) {
    MakeFile(dir.Path() / "a.iso");
    MakeFile(dir.Path() / "b.iso");
    std::filesystem::create_directory(dir.Path() / "inner");
    const struct {
        bool multiple;
        const char* typed;
    } cases[] = {
        {false, "missing.iso"},
        {true, "\"a.iso\" \"inner\""},
        {false, "\"a.iso\" \"b.iso\""},
    };
    for (const auto& c : cases) {
        FilePanelDialog dialog(false);
        dialog.setChoosing(true, false, c.multiple);
        dialog.setDirectory(PanelPath(dir.Path()));
        Show(dialog);
        dialog.nameField()->setText(QString::fromUtf8(c.typed));
        BoxAnswer answer(QMessageBox::Ok);
        Accept(dialog);
        EXPECT_FALSE(answer.text().isEmpty()) << c.typed;
        EXPECT_TRUE(dialog.isVisible()) << c.typed;
        EXPECT_TRUE(dialog.selectedFiles().isEmpty()) << c.typed;
    }
}

// Several chosen rows are named in the field and answered together; a panel that takes
// folders answers a folder rather than going into it.
TEST_F(FilePanelTest, APanelOfManyAnswersTheRowsChosenFoldersIncluded) {
    MakeFile(dir.Path() / "a.wav");
    std::filesystem::create_directory(dir.Path() / "inner");
    FilePanelDialog dialog(false);
    dialog.setChoosing(true, true, true);
    dialog.setDirectory(PanelPath(dir.Path()));
    Show(dialog);
    dialog.view()->selectAll();
    EXPECT_EQ(dialog.nameField()->text(), QStringLiteral("\"inner\" \"a.wav\""));
    Accept(dialog);
    EXPECT_EQ(dialog.selectedFiles(), (QStringList{Path("inner"), Path("a.wav")}));
}

// Ctrl+A over the list chooses every row of a panel of many, and they are the answer, in the
// list's order; a panel of one keeps what it had.
TEST_F(FilePanelTest, CtrlAChoosesEveryRowOfAPanelOfMany) {
    for (const char* name : {"b.wav", "a.wav", "c 10.wav", "c 9.wav"})
        MakeFile(dir.Path() / name);
    for (const bool many : {true, false}) {
        SCOPED_TRACE(many ? "many" : "one");
        FilePanelDialog dialog(false);
        dialog.setChoosing(true, false, many);
        dialog.setDirectory(PanelPath(dir.Path()));
        Show(dialog);
        QTest::keyClick(dialog.view(), Qt::Key_A, Qt::ControlModifier);
        const int chosen = int(dialog.view()->selectionModel()->selectedRows().size());
        EXPECT_EQ(chosen, many ? 4 : 0);
        if (!many)
            continue;
        Accept(dialog);
        EXPECT_EQ(dialog.selectedFiles(),
                  (QStringList{Path("a.wav"), Path("b.wav"), Path("c 9.wav"), Path("c 10.wav")}));
    }
}

// What an assistive reader is told of the rows chosen with keys and clicks: their count, the
// rows, their cells and each row's state, as the list holds them; the list is still a tree.
TEST_F(FilePanelTest, AReaderIsToldTheRowsChosenAsTheListHoldsThem) {
    for (int i = 0; i < 8; ++i)
        MakeFile(dir.Path() / ("track " + std::to_string(i) + ".wav"));
    const auto click = [](QTreeView* view, int row, Qt::KeyboardModifiers keys) {
        const QRect place = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, keys, place.center());
    };
    const auto ctrlA = [](QTreeView* view) { QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier); };
    const struct {
        const char* name;
        std::function<void(QTreeView*)> choose;
    } cases[] = {
        {"Ctrl+A", ctrlA},
        {"one click", [&](QTreeView* v) { click(v, 3, Qt::NoModifier); }},
        {"shift-click", [&](QTreeView* v) {
             click(v, 2, Qt::NoModifier);
             click(v, 5, Qt::ShiftModifier);
         }},
        {"ctrl-clicks apart", [&](QTreeView* v) {
             click(v, 1, Qt::NoModifier);
             click(v, 4, Qt::ControlModifier);
             click(v, 6, Qt::ControlModifier);
         }},
        {"Ctrl+A less two", [&](QTreeView* v) {
             ctrlA(v);
             click(v, 3, Qt::ControlModifier);
             click(v, 0, Qt::ControlModifier);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FilePanelDialog dialog(false);
        dialog.setChoosing(true, false, true);
        dialog.setDirectory(PanelPath(dir.Path()));
        Show(dialog);
        QTreeView* view = dialog.view();
        c.choose(view);
        QList<int> held;
        for (const QModelIndex& index : view->selectionModel()->selectedRows())
            held.append(index.row());
        std::sort(held.begin(), held.end());
        ASSERT_FALSE(held.isEmpty());

        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->role(), QAccessible::Tree);
        QAccessibleTableInterface* table = list->tableInterface();
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->selectedRowCount(), held.size());
        EXPECT_EQ(table->selectedCellCount(), held.size() * table->columnCount());
        EXPECT_EQ(table->selectedRows(), held);
        QList<int> cellRows;
        for (QAccessibleInterface* cell : table->selectedCells()) {
            ASSERT_NE(cell, nullptr);
            ASSERT_NE(cell->tableCellInterface(), nullptr);
            EXPECT_TRUE(cell->state().selected);
            EXPECT_EQ(cell->parent(), list);
            cellRows.append(cell->tableCellInterface()->rowIndex());
        }
        EXPECT_EQ(cellRows.size(), held.size() * table->columnCount());
        cellRows.erase(std::unique(cellRows.begin(), cellRows.end()), cellRows.end());
        EXPECT_EQ(cellRows, held);
        for (int row = 0; row < table->rowCount(); ++row)
            EXPECT_EQ(table->isRowSelected(row), held.contains(row)) << "row " << row;
    }
}

// A folder's path typed and Return goes into the folder, also in a panel that takes folders
// (where a folder's row chosen is the answer): typed as a path, as a name, ending in "/".
TEST_F(FilePanelTest, ATypedFolderPathIsGoneIntoAndAChosenFolderRowIsTheAnswer) {
    std::filesystem::create_directory(dir.Path() / "inner");
    MakeFile(dir.Path() / "inner" / "a.wav");
    for (const QString& typed :
         {Path("inner") + u'/', Path("inner"), QStringLiteral("inner/"), QStringLiteral("inner")}) {
        SCOPED_TRACE(typed.toStdString());
        FilePanelDialog dialog(false);
        dialog.setChoosing(true, true, true);
        dialog.setDirectory(PanelPath(dir.Path()));
        Show(dialog);
        QTest::keyClicks(dialog.nameField(), typed);
        QTest::keyClick(dialog.nameField(), Qt::Key_Return);
        ASSERT_TRUE(testsupport::pumpUntil([&] { return !dialog.isChecking(); }));
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.selectedFiles().isEmpty());
        EXPECT_EQ(dialog.directory(), Path("inner"));
        EXPECT_TRUE(dialog.nameField()->text().isEmpty());
    }
    // Typed, then the folder's row chosen: the row is the answer.
    FilePanelDialog dialog(false);
    dialog.setChoosing(true, true, true);
    dialog.setDirectory(PanelPath(dir.Path()));
    Show(dialog);
    QTest::keyClicks(dialog.nameField(), QStringLiteral("inn"));
    dialog.view()->selectionModel()->select(
        dialog.model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(dialog.nameField()->text(), QStringLiteral("inner"));
    QTest::keyClick(dialog.nameField(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !dialog.isChecking(); }));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.selectedFiles(), QStringList{Path("inner")});
}

// A name that is not UTF-8 is listed (as a person reads it), gone into and chosen, and the
// answer is the path's own bytes.
TEST_F(FilePanelTest, ANameThatIsNotUtf8IsListedAndChosenByItsBytes) {
    const std::string folder = "d\xE9j\xE0";  // Latin-1 bytes
    const std::string file = "caf\xE9.wav";
    std::filesystem::create_directory(dir.Path() / folder);
    MakeFile(dir.Path() / folder / file);
    MakeFile(dir.Path() / file);
    FilePanelDialog dialog(false);
    dialog.setChoosing(true, false, true);
    dialog.setAllowedTypes({QStringLiteral("wav")});
    dialog.setDirectory(PanelPath(dir.Path()));
    Show(dialog);
    ASSERT_EQ(dialog.model()->rowCount(), 2);
    EXPECT_EQ(dialog.model()->index(0, 0).data().toString(), QStringLiteral("d\u00E9j\u00E0"));
    EXPECT_EQ(dialog.model()->index(1, 0).data().toString(), QStringLiteral("caf\u00E9.wav"));

    emit dialog.view()->activated(dialog.model()->index(0, 0));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !dialog.model()->isLoading(); }));
    EXPECT_FALSE(dialog.tellsUnreadable());
    ASSERT_EQ(dialog.model()->rowCount(), 1);
    dialog.view()->selectAll();
    Accept(dialog);
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_EQ(dialog.selectedFiles().size(), 1);
    EXPECT_EQ(platform::kit::nativePathString(dialog.selectedFiles().first()),
              (dir.Path() / folder / file).string());
}

// A save panel replaces a file only once told to, its type added before it asks.
TEST_F(FilePanelTest, ASavePanelAsksBeforeReplacingAFile) {
    MakeFile(dir.Path() / "Disc.qrz");
    for (const auto button : {QMessageBox::No, QMessageBox::Yes}) {
        SavePanel panel;
        panel.setRequiredFileType(QStringLiteral("qrz"));
        panel.setDirectory(PanelPath(dir.Path()));
        ASSERT_TRUE(panel.beginSheetForDirectory(&window, record));
        panel.dialog()->nameField()->setText(QStringLiteral("Disc"));
        BoxAnswer answer(button);
        Accept(*panel.dialog());
        EXPECT_TRUE(answer.text().contains(QStringLiteral("Disc.qrz")));
        if (button == QMessageBox::No) {
            EXPECT_TRUE(panel.dialog()->isVisible());
            panel.dialog()->reject();
        }
        ASSERT_TRUE(testsupport::pumpUntil([&] { return !codes.empty(); }));
        EXPECT_EQ(codes.back(), button == QMessageBox::Yes ? kOKButton : kCancelButton);
        codes.clear();
        if (button == QMessageBox::Yes)
            EXPECT_EQ(panel.filename(), Path("Disc.qrz"));
    }
    SavePanel panel;
    panel.setDirectory(PanelPath(dir.Path()));
    ASSERT_TRUE(panel.beginSheetForDirectory(&window, record));
    panel.dialog()->nameField()->setText(PanelPath(dir.Path() / "missing" / "x.qrz"));
    BoxAnswer refusal(QMessageBox::Ok);
    Accept(*panel.dialog());
    EXPECT_TRUE(refusal.text().contains(QStringLiteral("missing")));
    EXPECT_TRUE(panel.dialog()->isVisible());
    panel.dialog()->reject();
}

// New Folder makes the folder named and goes into it; a name already taken is refused.
TEST_F(FilePanelTest, ASavePanelMakesANewFolderAndGoesIntoIt) {
    std::filesystem::create_directory(dir.Path() / "taken");
    for (const char* name : {"Discs", "taken"}) {
        FilePanelDialog dialog(true);
        dialog.setDirectory(PanelPath(dir.Path()));
        Show(dialog);
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&answer, name] {
            if (auto* ask = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
                answer.stop();
                ask->setTextValue(QString::fromUtf8(name));
                ask->accept();
            }
        });
        answer.start(5);
        BoxAnswer refusal(QMessageBox::Ok);
        QPushButton* newFolder = nullptr;
        for (auto* button : dialog.findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("New &Folder"))
                newFolder = button;
        ASSERT_NE(newFolder, nullptr);
        newFolder->click();
        ASSERT_TRUE(testsupport::pumpUntil([&] { return !dialog.isChecking(); }));
        if (QString::fromUtf8(name) == u"taken") {
            EXPECT_TRUE(refusal.text().contains(QStringLiteral("taken")));
            EXPECT_EQ(dialog.directory(), PanelPath(dir.Path()));
        } else {
            EXPECT_EQ(dialog.directory(), Path("Discs"));
            EXPECT_TRUE(QFileInfo(Path("Discs")).isDir());
        }
    }
}

// ---- what a panel answers, by the routes a person takes ----

// The panels the windows show: a document's Open (several files), an Open of one file, an Add
// (several files and folders, a type in two cases) and a Save.
struct PanelKind {
    const char* name;
    bool save;
    bool many;  // answers several rows
    bool folders;
    QStringList types;

    std::unique_ptr<SavePanel> Make() const {
        std::unique_ptr<SavePanel> panel;
        if (save) {
            panel = std::make_unique<SavePanel>();
        } else {
            auto open = std::make_unique<OpenPanel>();
            open->setAllowsMultipleSelection(many);
            open->setCanChooseDirectories(folders);
            panel = std::move(open);
        }
        panel->setAllowedFileTypes(types);
        return panel;
    }
};

const PanelKind kPanelKinds[] = {
    {"Open", false, true, false, {"wav"}},
    {"Open of one", false, false, false, {"wav"}},
    {"Add", false, true, true, {"aif", "WAV", "wav", "mp3"}},
    {"Save", true, false, false, {"wav"}},
};

class PanelRoutesTest : public FilePanelTest {
  protected:
    enum class Route { ReturnInList, AnswerButton, DoubleClick };
    static constexpr Route kRoutes[] = {Route::ReturnInList, Route::AnswerButton,
                                        Route::DoubleClick};

    // A panel of `kind` shown as a sheet over `folder`, once it listed it.
    std::unique_ptr<SavePanel> Shown(const PanelKind& kind, const QString& folder) {
        std::unique_ptr<SavePanel> panel = kind.Make();
        panel->setDirectory(folder);
        codes.clear();
        EXPECT_TRUE(panel->beginSheetForDirectory(&window, record));
        EXPECT_TRUE(testsupport::pumpUntil([&] {
            return !panel->dialog()->model()->isLoading() &&
                   panel->dialog()->model()->rowCount() > 0;
        }));
        return panel;
    }
    static QPoint RowPoint(FilePanelDialog& dialog, int row) {
        return dialog.view()->visualRect(dialog.model()->index(row, 0)).center();
    }
    // Clicks on a row as the window system gives them (a double-click is two clicks there).
    static void Click(FilePanelDialog& dialog, int row, Qt::KeyboardModifiers keys = {},
                      bool twice = false) {
        QWindow* window = dialog.windowHandle();
        const QPoint at =
            window->mapFromGlobal(dialog.view()->viewport()->mapToGlobal(RowPoint(dialog, row)));
        if (twice)
            QTest::mouseDClick(window, Qt::LeftButton, keys, at);
        else
            QTest::mouseClick(window, Qt::LeftButton, keys, at);
    }
    static QPushButton* AnswerButton(FilePanelDialog& dialog) {
        return dialog.findChild<QDialogButtonBox*>()->button(
            dialog.isSave() ? QDialogButtonBox::Save : QDialogButtonBox::Open);
    }
    // The route taken, and what the panel answered once it heard (nothing while it is up).
    QStringList Take(SavePanel& panel, Route route, int doubleClicked) {
        FilePanelDialog& dialog = *panel.dialog();
        // A file chosen in a save panel is replaced once the user said so.
        BoxAnswer replace(QMessageBox::Yes);
        switch (route) {
        case Route::ReturnInList:
            QTest::keyClick(dialog.view(), Qt::Key_Return);
            break;
        case Route::AnswerButton:
            QTest::mouseClick(AnswerButton(dialog), Qt::LeftButton);
            break;
        case Route::DoubleClick:
            Click(dialog, doubleClicked, {}, true);
            break;
        }
        EXPECT_TRUE(testsupport::pumpUntil([&] { return !dialog.isChecking(); }));
        if (codes.empty()) {
            EXPECT_TRUE(dialog.isVisible());
            return {};
        }
        EXPECT_EQ(codes, std::vector<int>{kOKButton});
        return panel.filenames();
    }
};

// (Return in the list, the answer button, a double-click) x (one row, several, Ctrl+A of 3 and
// of thousands) in every kind of panel: the answer is the rows chosen, in the list's order, as
// many as the panel takes; a double-click answers the row under it.
TEST_F(PanelRoutesTest, EveryRouteAnswersTheRowsChosen) {
    // Their names are too long together for the name field.
    constexpr int kMany = 500;
    const QString padding(64, u'n');
    std::filesystem::create_directory(dir.Path() / "three");
    std::filesystem::create_directory(dir.Path() / "many");
    for (const char* name : {"a.wav", "b.wav", "c.wav"})
        MakeFile(dir.Path() / "three" / name);
    const auto manyName = [&](int i) {
        return QStringLiteral("item-%1 %2.wav").arg(i, 4, 10, QLatin1Char('0')).arg(padding);
    };
    for (int i = 0; i < kMany; ++i)
        MakeFile(dir.Path() / "many" / manyName(i).toStdString());
    const auto paths = [&](const char* folder, const std::vector<int>& rows) {
        const bool three = std::string_view(folder) == "three";
        std::vector<int> all(three ? 3 : kMany);
        std::iota(all.begin(), all.end(), 0);
        QStringList answer;
        for (const int row : rows == std::vector<int>{-1} ? all : rows)
            answer << Path(folder) + u'/' +
                          (three ? QString(QChar(u'a' + row)) + QStringLiteral(".wav")
                                 : manyName(row));
        return answer;
    };
    // Into the list, then every row.
    const auto ctrlA = [](FilePanelDialog& dialog) {
        Click(dialog, 0);
        QTest::keyClick(dialog.view(), Qt::Key_A, Qt::ControlModifier);
    };
    const struct {
        const char* choice;
        const char* folder;
        std::function<void(FilePanelDialog&)> choose;
        std::vector<int> ofMany;  // the rows a panel of many answers ({-1}: every row)
        std::vector<int> ofOne;   // those a panel of one answers
        int doubleClicked;
    } choices[] = {
        {"one row", "many", [](FilePanelDialog& d) { Click(d, 1); }, {1}, {1}, 1},
        {"several rows", "many",
         [](FilePanelDialog& d) {
             Click(d, 1);
             Click(d, 3, Qt::ShiftModifier);
             Click(d, 5, Qt::ControlModifier);
         },
         {1, 2, 3, 5}, {5}, 5},
        {"Ctrl+A of 3", "three", ctrlA, {-1}, {0}, 2},
        {"Ctrl+A of many", "many", ctrlA, {-1}, {0}, 2},
    };
    for (const PanelKind& kind : kPanelKinds) {
        for (const auto& choice : choices) {
            for (const Route route : kRoutes) {
                SCOPED_TRACE(std::string(kind.name) + ", " + choice.choice + ", route " +
                             std::to_string(int(route)));
                std::unique_ptr<SavePanel> panel = Shown(kind, Path(choice.folder));
                choice.choose(*panel->dialog());
                const std::vector<int> rows = route == Route::DoubleClick
                                                  ? std::vector<int>{choice.doubleClicked}
                                              : kind.many ? choice.ofMany
                                                          : choice.ofOne;
                EXPECT_EQ(Take(*panel, route, choice.doubleClicked), paths(choice.folder, rows));
                if (panel->dialog()->isVisible())
                    panel->dialog()->reject();
            }
        }
    }
}

// A folder's row alone: Return and a double-click go into it in every panel; the answer button
// answers it where folders are taken. Among files, it is answered with them where folders are
// taken, and left out where they are not.
TEST_F(PanelRoutesTest, AFolderRowIsGoneIntoOrAnswered) {
    std::filesystem::create_directory(dir.Path() / "inner");
    MakeFile(dir.Path() / "inner" / "x.wav");
    MakeFile(dir.Path() / "a.wav");
    MakeFile(dir.Path() / "b.wav");
    for (const PanelKind& kind : kPanelKinds) {
        for (const Route route : kRoutes) {
            SCOPED_TRACE(std::string(kind.name) + ", route " + std::to_string(int(route)));
            std::unique_ptr<SavePanel> panel = Shown(kind, PanelPath(dir.Path()));
            FilePanelDialog& dialog = *panel->dialog();
            Click(dialog, 0);
            const QStringList answer = Take(*panel, route, 0);
            if (route == Route::AnswerButton && kind.folders) {
                EXPECT_EQ(answer, QStringList{Path("inner")});
                continue;
            }
            EXPECT_TRUE(answer.isEmpty());
            EXPECT_EQ(dialog.directory(), Path("inner"));
            dialog.reject();
        }
        if (!kind.many)
            continue;
        SCOPED_TRACE(std::string(kind.name) + ", a folder among files");
        std::unique_ptr<SavePanel> panel = Shown(kind, PanelPath(dir.Path()));
        QTest::keyClick(panel->dialog()->view(), Qt::Key_A, Qt::ControlModifier);
        const QStringList files{Path("a.wav"), Path("b.wav")};
        EXPECT_EQ(Take(*panel, Route::ReturnInList, 0),
                  kind.folders ? QStringList{Path("inner")} + files : files);
    }
}

// A panel answered by code never reads its folder.
TEST_F(FilePanelTest, APanelAnsweredByCodeReadsNoFolder) {
    OpenPanel panel;
    PanelResponder responder({{kOKButton, {QStringLiteral("/x")}}});
    EXPECT_EQ(panel.runModal(), kOKButton);
    EXPECT_TRUE(panel.dialog()->model()->folder().isEmpty());
    EXPECT_FALSE(panel.dialog()->model()->isLoading());
}

}  // namespace

namespace {

// While a save panel's refusal is up, whatever else is asked of the window (a screen reader's
// actions pass the modal state by) is refused or ends the panel whole; the window takes a new
// panel afterwards.
TEST_F(FilePanelTest, WhatIsAskedWhileAPanelsRefusalIsUpLeavesTheWindowUsable) {
    const struct {
        const char* asked;
        std::function<bool(std::unique_ptr<SavePanel>&)> ask;  // true when it did as it should
        bool panelStays;
        bool beeps = false;  // a refusal the user hears (a sheet refused tells its caller)
    } cases[] = {
        {"a second save sheet",
         [this](std::unique_ptr<SavePanel>&) {
             SavePanel second;
             return !second.beginSheetForDirectory(&window, {});
         },
         true},
        {"an open panel of its own",
         [](std::unique_ptr<SavePanel>&) {
             OpenPanel second;
             return second.runModal() == kCancelButton && second.filenames().isEmpty();
         },
         true, true},
        {"the window closed",
         [this](std::unique_ptr<SavePanel>&) {
             return !window.performClose() && window.isVisible();
         },
         true, true},
        {"the panel cancelled",
         [](std::unique_ptr<SavePanel>& panel) {
             Sheet::end(panel->dialog(), kCancelButton);
             return true;
         },
         false},
        {"the panel replaced",
         [](std::unique_ptr<SavePanel>& panel) {
             panel.reset();
             return true;
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        codes.clear();
        auto panel = std::make_unique<SavePanel>();
        panel->setDirectory(PanelPath(dir.Path()));
        ASSERT_TRUE(panel->beginSheetForDirectory(&window, record));
        panel->dialog()->nameField()->setText(PanelPath(dir.Path() / "missing" / "x.qrz"));
        QPushButton* save = nullptr;
        for (auto* button : panel->dialog()->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("&Save") || button->text() == QStringLiteral("Save"))
                save = button;
        ASSERT_NE(save, nullptr);
        QTest::mouseClick(save, Qt::LeftButton);
        ASSERT_TRUE(testsupport::pumpUntil(
            [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr; }));
        auto* refusal = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        EXPECT_TRUE(refusal->text().contains(QStringLiteral("does not exist")));
        const QPointer<QMessageBox> shown(refusal);

        const int beeps = beepCount();
        QToolTip::hideText();
        EXPECT_TRUE(c.ask(panel));
        testsupport::pumpUntil([] { return false; }, 30);
        if (c.panelStays) {
            EXPECT_EQ(beepCount(), beeps + (c.beeps ? 1 : 0));
            // Where a beep goes unseen (a screen reader's action), the word on the refusal says
            // what holds the window.
            EXPECT_EQ(QToolTip::isVisible() && QToolTip::text() == kRefusedUnderModalText, c.beeps);
            EXPECT_EQ(QApplication::activeWindow(), shown.data());
            // Pressed again past the refusal, the panel points at it and asks nothing more.
            save->click();
            EXPECT_EQ(beepCount(), beeps + (c.beeps ? 2 : 1));
            EXPECT_EQ(QApplication::activeModalWidget(), shown.data());
            ASSERT_NE(shown, nullptr);
            shown->button(QMessageBox::Ok)->click();
            ASSERT_TRUE(testsupport::pumpUntil([&] { return shown == nullptr; }));
            EXPECT_TRUE(panel->dialog()->isVisible());
            panel->dialog()->reject();
            ASSERT_TRUE(testsupport::pumpUntil([&] { return !codes.empty(); }));
            EXPECT_EQ(codes.back(), kCancelButton);
        } else {
            ASSERT_TRUE(testsupport::pumpUntil([&] { return shown == nullptr; }));
            EXPECT_EQ(codes, std::vector<int>{kCancelButton});
        }
        EXPECT_EQ(window.attachedSheet(), nullptr);
        SavePanel next;
        EXPECT_TRUE(next.beginSheetForDirectory(&window, {}));
        Sheet::end(next.dialog(), kCancelButton);
    }
}

}  // namespace
