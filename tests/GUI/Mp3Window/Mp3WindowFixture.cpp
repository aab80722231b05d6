/*
 * Makes sound files below the test's folder, drops them on the layout as a file drag and reads
 * back the tree and the play list. The helpers reach the model through Win(), so a test needs
 * NewWindow() or a documentWindow before it calls them. DropFiles() returns after the layout's
 * fills have ended, so the results can be checked at once. Destruction waits for background work
 * before the window and the folder go.
 */
#include "tests/GUI/Mp3Window/Mp3WindowFixture.h"

#include <QDialog>
#include <QProcess>

#include <cstdlib>
#include <cstring>

#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/DragDrop/Pasteboard.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "Platform/Kit/Widgets/Tables/DropTarget.h"
#include "tests/GUI/support/LayoutFills.h"
#include "tests/support/SoundBytes.h"

namespace mp3windowtest {
namespace {

// The build tree's resources: the string tables and the autorun files with Play.exe.
const bool g_resourcesSet = [] {
    // Set while the program's static objects are initialised, thus before a test runs; the 1
    // replaces a value already in the environment. The constant exists to give the call a place to
    // run.
    return ::setenv("QUILLMAR_RESOURCES", QM_APP_RESOURCES, 1) == 0;
}();

}  // namespace

Mp3WindowFixture::~Mp3WindowFixture() {
    // The window must outlive its own work, so it is released once idle. It is null when the test
    // used a document's window.
    if (window != nullptr)
        Until([&] { return !window->isBusy() && platform::kit::liveWorkers() == 0; },
              "window idle");
    window.reset();
    // A document's window is not waited for above: its workers are.
    Until([] { return platform::kit::liveWorkers() == 0; }, "workers ended");
}

gui::Mp3WinCtlr& Mp3WindowFixture::NewWindow() {
    window = OpenWindow<gui::Mp3WinCtlr>();
    return *window;
}

std::filesystem::path Mp3WindowFixture::Mp3(const std::string& relative, size_t bytes) {
    dir.WriteFile(relative, testsupport::Mp3Bytes(bytes));
    return dir.Path() / relative;
}

std::filesystem::path Mp3WindowFixture::Tone(const std::string& relative, double seconds) {
    const std::filesystem::path path = dir.Path() / relative;
    // sox does not create missing folders for its output.
    std::filesystem::create_directories(path.parent_path());
    QProcess sox;
    sox.start(QStringLiteral("sox"),
              {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
               QStringLiteral("-c"), QStringLiteral("2"), QStringLiteral("-b"),
               QStringLiteral("16"), QString::fromStdString(path.string()), QStringLiteral("synth"),
               QString::number(seconds), QStringLiteral("sine"), QStringLiteral("440")});
    // False on a timeout and also when sox could not be started, so a missing tool shows up here.
    EXPECT_TRUE(sox.waitForFinished(30000));
    EXPECT_EQ(sox.exitCode(), 0) << sox.readAllStandardError().toStdString();
    return path;
}

QString Mp3WindowFixture::PathOf(const std::string& relative) const {
    return QString::fromStdString((dir.Path() / relative).string());
}

std::unique_ptr<QMimeData> Mp3WindowFixture::FilesDrag(const QStringList& absolutePaths) {
    platform::kit::Pasteboard pasteboard;
    pasteboard.setFilenames(absolutePaths);
    return pasteboard.mimeData();
}

// False means that validation or the acceptance itself refused the drop. Both calls get the same
// item and index, and the drag data stays alive across them.
bool Mp3WindowFixture::DropFiles(const QStringList& relativePaths, FS_Node* target) {
    QStringList paths;
    for (const QString& relative : relativePaths)
        paths << PathOf(relative.toStdString());
    const auto data = FilesDrag(paths);
    gui::Mp3LayoutCtlr& model = Model();
    FS_Node* item = target != nullptr ? target : Root();
    // The outline's items are the tree's node pointers themselves.
    const auto outlineItem = reinterpret_cast<platform::kit::OutlineItem>(item);
    if (model.outlineViewValidateDropProposedItemProposedChildIndex(
            *model.outlineView(), platform::kit::DraggingInfo(*data), outlineItem, -1) ==
        platform::kit::kDragOperationNone)
        return false;
    const bool accepted = model.outlineViewAcceptDropItemChildIndex(
        *model.outlineView(), platform::kit::DraggingInfo(*data), outlineItem, -1);
    // Accepting a drop can leave files still being added; without this wait callers would see a
    // half-filled tree.
    testsupport::WaitForLayoutFills();
    return accepted;
}

bool Mp3WindowFixture::Attached(const char* sheet) {
    return platform::kit::Sheet::isAttached(Win().outlet<QDialog>(QString::fromLatin1(sheet)));
}

QPushButton* Mp3WindowFixture::Button(const char* name) {
    return Win().outlet<QPushButton>(QString::fromLatin1(name));
}

FS_Node* Mp3WindowFixture::Root() {
    return GetRootTreeNode(Win().DLgetDataTreeRef());
}

// Looks at direct children only and compares the UTF-8 bytes exactly, case included. The first
// match wins; null when there is none.
FS_Node* Mp3WindowFixture::Child(FS_Node* folder, const char* title) {
    for (uint32_t i = 0; i < GetNumberOfChildren(folder); ++i)
        if (std::strcmp(GetTitleNode(GetChildNodeAtIndex(folder, i)), title) == 0)
            return GetChildNodeAtIndex(folder, i);
    return nullptr;
}

QStringList Mp3WindowFixture::Titles(FS_Node* folder) {
    QStringList titles;
    for (uint32_t i = 0; i < GetNumberOfChildren(folder); ++i)
        titles << QString::fromUtf8(GetTitleNode(GetChildNodeAtIndex(folder, i)));
    return titles;
}

// Follows the list, not the tree, so a song inside a folder appears by its bare title.
QStringList Mp3WindowFixture::PlayList() {
    QStringList titles;
    FS_List* list = Model().listRef();
    for (uint32_t i = 0; i < SizeOfList(list); ++i)
        titles << QString::fromUtf8(GetTitleNode(NodeAtIndex(list, static_cast<uint32_t>(i))));
    return titles;
}

}  // namespace mp3windowtest
