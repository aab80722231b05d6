/*
 * Checks how documents are created, opened, saved, closed and reviewed at quit through the one
 * shared DocumentController, using two small types whose content is a byte array. Most saves and
 * the background opens end on the event loop, so a test starts one, pumps the loop until a
 * callback has filled an optional or flag, then compares the files on disc. AlertResponder and
 * PanelResponder answer for the person and are built before the step that raises the alert or
 * panel. The sheet tests hold a worker back with an atomic flag, so that a close or quit can
 * arrive during a save.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "Platform/Kit/Core/Files/SaveFile.h"
#include "Platform/Kit/Widgets/Documents/Document.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "Platform/Kit/Widgets/Documents/DocumentWork.h"
#include "Platform/Kit/Widgets/Panels/FilePanelDialog.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"
#include "Platform/Kit/Widgets/Sheets/Responders.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "Platform/Kit/Widgets/Windows/Window.h"
#include "Platform/Kit/Widgets/Windows/WindowController.h"
#include "tests/Platform/Kit/Widgets/TestLayouts.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/TempDir.h"

namespace {

using namespace platform::kit;
using testsupport::Q;

const QString kType = QStringLiteral("Test Layout");

// A document that is nothing but `text`, with switches that make it refuse data, refuse to close,
// or write under another extension.
class TextDocument : public Document {
  public:
    void makeWindowControllers() override {
        addWindowController(std::make_unique<WindowController>(testsupport::kTestWindowLayout));
    }
    // "bad" data is refused; "bad because ..." says why.
    bool readFromData(const QByteArray& data, const QString&) override {
        // The longer prefix is tested first, since such data also starts with "bad". The prefix is
        // 12 bytes long, so "bad because it is a test." leaves "it is a test." as the reason.
        if (data.startsWith("bad because ")) {
            setReadRefusal(QString::fromUtf8(data.sliced(12)));
            return false;
        }
        // Refused without a reason: the alert then says just that the file could not be read.
        if (data.startsWith("bad"))
            return false;
        text = data;
        return true;
    }
    std::optional<QByteArray> dataOfType(const QString&) override { return text; }
    bool writeToFile(const QString& path, const QString& type) override {
        // With "qtx" set, a path ending in "Mix.qtl" loses its last dotted part and becomes
        // "Mix.qtx".
        if (writtenExtension.isEmpty())
            return Document::writeToFile(path, type);
        // Writes beside the asked-for name, as a document that picks its own extension.
        const QString real = path.section(u'.', 0, -2) + u'.' + writtenExtension;
        // Tells the base class where the bytes really go, so that the document takes this path as
        // its file name after the save and not the one asked for.
        noteWrittenPath(real);
        return Document::writeToFile(real, type);
    }
    // While this is false the window refuses to close and a quit review stops.
    bool canClose() override { return !busy; }

    // Tests change this directly, which does not mark the document as edited; they call
    // updateChangeCount() where that matters.
    QByteArray text;
    bool busy = false;
    // Empty means the document writes to exactly the path it is given.
    QString writtenExtension;
};

// A document written on a worker under the "Saving" panel: the worker waits for `release`,
// then fails when `fail` is set, as a full disk does after the panel showed.
class WorkerTextDocument : public TextDocument {
  public:
    // Starts the worker and returns; `done` is called later with one of three ends. The worker
    // gets its own copy of `text`, so changes made during the save do not reach the bytes being
    // written.
    void writeToFileThen(const QString& path, const QString&,
                         std::function<void(WriteEnd end)> done) override {
        work = std::make_unique<DocumentWork>(
            QStringLiteral("Saving"), window(),
            [this, path, data = text](const std::atomic<bool>& cancelled) {
                // Waits in steps of 2 ms. It has to watch `cancelled` as well, or a Cancel before
                // `release` would leave the worker waiting for ever.
                while (!release && !cancelled)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                // A cancel or a set `fail` is seen before the write starts, so in both cases the
                // old file is not touched.
                return !cancelled && !fail && writeFileAtomically(path, data);
            },
            [this, done](bool written, bool cancelled) {
                work.reset();
                // A finished write counts as written even if Cancel came too late to stop it; a
                // cancel is told apart from a failure because just the failure is to raise an
                // alert.
                done(written     ? WriteEnd::Written
                     : cancelled ? WriteEnd::Cancelled
                                 : WriteEnd::Failed);
            });
    }
    // Refuses to close as long as the worker runs. The finish clears `work` before it calls
    // `done`, so a close or quit that goes on from there finds the document ready.
    bool canClose() override { return work == nullptr; }

    // Both flags are set by the test's thread and read by the worker's, hence atomic.
    std::atomic<bool> release{false};
    // Set this before `release`: the worker reads it as soon as it is let go, and could otherwise
    // write the file first.
    std::atomic<bool> fail{false};
    std::unique_ptr<DocumentWork> work;
};

const QString kWorkerType = QStringLiteral("Worker Test");

class DocumentTest : public ::testing::Test {
  protected:
    // Runs before each test while the controller lives on, so the same types are registered again
    // and again under the same names.
    void SetUp() override {
        testsupport::registerTestLayouts();
        controller().registerType(kType, {QStringLiteral("qtl")},
                                  [] { return std::make_unique<TextDocument>(); });
        controller().registerType(kWorkerType, {QStringLiteral("qwt")},
                                  [] { return std::make_unique<WorkerTextDocument>(); });
    }
    void TearDown() override {
        controller().closeAllDocuments();
        // The condition is never true, so this simply runs the event loop for 20 ms. The same form
        // is used below to give an unwanted event time to happen.
        testsupport::pumpUntil([] { return false; }, 20);  // documents go from the event loop
    }
    static DocumentController& controller() { return DocumentController::shared(); }
    // The cast holds because the factory registered for kType makes TextDocuments. The controller
    // keeps the document; the test must not delete it.
    TextDocument* NewDocument(bool display = true) {
        return static_cast<TextDocument*>(controller().openUntitledDocumentOfType(kType, display));
    }

    // A new folder for each test, as googletest builds a new fixture object for each.
    testsupport::TempDir dir;
};

TEST_F(DocumentTest, UntitledNamesCountUpAndTheNewOneIsCurrentAtOnce) {
    TextDocument* first = NewDocument();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(controller().currentDocument(), first);
    TextDocument* second = NewDocument();
    EXPECT_EQ(controller().currentDocument(), second);
    // The controller may have counted in earlier tests, so the numbers are compared with each
    // other: "Untitled 5" gives 5 and the first must then be "Untitled 4". In a fresh count the
    // pair is "Untitled" and "Untitled 2".
    const int n = QString(second->displayName()).section(u' ', 1).toInt();
    EXPECT_TRUE(first->displayName() == QStringLiteral("Untitled") ||
                first->displayName() == QStringLiteral("Untitled %1").arg(n - 1));
    EXPECT_EQ(second->displayName(), QStringLiteral("Untitled %1").arg(n));
    EXPECT_GE(n, 2);
    // "[*]" is the place where Qt puts its mark for a modified window.
    EXPECT_EQ(second->window()->windowTitle(), second->displayName() + QStringLiteral("[*]"));
    EXPECT_EQ(controller().documents().size(), 2u);
}

TEST_F(DocumentTest, UnknownTypesOpenNothingAndReportIt) {
    // Collects the alerts of three different refusals: a type nobody registered, an extension no
    // type claims, and data the document itself turns down.
    AlertResponder responder;
    EXPECT_EQ(controller().openUntitledDocumentOfType(QStringLiteral("Nope"), true), nullptr);
    const auto unknownFile = dir.WriteFile("notes.txt", "x");
    EXPECT_EQ(controller().openDocumentWithContentsOfFile(Q(unknownFile), true), nullptr);
    const auto unreadable = dir.WriteFile("broken.qtl", "bad data");
    EXPECT_EQ(controller().openDocumentWithContentsOfFile(Q(unreadable), true), nullptr);
    EXPECT_EQ(responder.shown().size(), 3u);
    EXPECT_TRUE(controller().documents().empty());
    EXPECT_EQ(controller().currentDocument(), nullptr);
}

TEST_F(DocumentTest, OpensByExtensionOnceAndActivationMakesCurrent) {
    // The extension is in capitals while the type was registered with "qtl", so the match must
    // ignore case.
    const auto path = dir.WriteFile("Disc.QTL", "hello");
    Document* opened = controller().openDocumentWithContentsOfFile(Q(path), true);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(static_cast<TextDocument*>(opened)->text, "hello");
    EXPECT_EQ(opened->displayName(), QStringLiteral("Disc.QTL"));
    EXPECT_EQ(opened->fileType(), kType);
    TextDocument* other = NewDocument();
    // A file that is already open gives back its document and makes it current; no second one is
    // made.
    EXPECT_EQ(controller().openDocumentWithContentsOfFile(Q(path), true), opened);
    EXPECT_EQ(controller().currentDocument(), opened);
    // Called by hand in place of a real change of the active window, so the result doesn't hang on
    // the window system.
    other->windowControllers().front()->windowDidBecomeKey(*other->window());
    EXPECT_EQ(controller().currentDocument(), other);
}

TEST_F(DocumentTest, EditedDocumentAsksBeforeClosingAndCancelKeepsItOpen) {
    TextDocument* document = NewDocument();
    // Counts as one edit, which is what makes a close ask first.
    document->updateChangeCount(Document::Change::Done);
    EXPECT_TRUE(document->window()->isWindowModified());
    AlertResponder responder({kAlertSecondButtonReturn});  // Cancel
    // The answer is false because the question is still to be asked: it comes up from the event
    // loop, and its answer decides the close afterwards.
    EXPECT_FALSE(document->window()->performClose());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !responder.shown().empty(); }));
    // Time for a wrong close or a second question to show.
    testsupport::pumpUntil([] { return false; }, 50);
    ASSERT_EQ(responder.shown().size(), 1u);
    EXPECT_EQ(responder.shown()[0].buttons.value(1), QStringLiteral("Cancel"));
    EXPECT_EQ(controller().documents().size(), 1u);
    EXPECT_TRUE(document->window()->isVisible());

    // The third button closes without saving. performClose() has already returned false by then,
    // so the close shows in the controller's empty list once the loop has run.
    AlertResponder dontSave({kAlertThirdButtonReturn});
    EXPECT_FALSE(document->window()->performClose());
    ASSERT_TRUE(testsupport::pumpUntil([] { return controller().documents().empty(); }));
}

TEST_F(DocumentTest, ABusyWindowRefusesToClose) {
    TextDocument* document = NewDocument();
    document->busy = true;
    EXPECT_FALSE(document->window()->performClose());
    EXPECT_EQ(controller().documents().size(), 1u);
    document->busy = false;
    // Nothing edited and nothing busy: the window closes within the call, and the document has
    // left the list without any pumping.
    EXPECT_TRUE(document->window()->performClose());
    EXPECT_TRUE(controller().documents().empty());
}

TEST_F(DocumentTest, SaveAsWritesAtomicallyThroughTheSavePanel) {
    const auto path = dir.Path() / "Project.qtl";
    // An older file in the target's place, so that its inode can be compared after the save.
    const auto old = dir.WriteFile("Project.qtl", "old contents");
    struct stat before {};
    ASSERT_EQ(::stat(old.c_str(), &before), 0);
    TextDocument* document = NewDocument();
    document->text = "new contents";
    document->updateChangeCount(Document::Change::Done);
    // The panel answers with a name that has no extension; the save has to add "qtl" from the
    // document's type.
    PanelResponder panels({{kOKButton, {Q(dir.Path() / "Project")}}});
    bool saved = false;
    document->saveDocumentAs([&](bool ok) { saved = ok; });
    ASSERT_TRUE(testsupport::pumpUntil([&] { return saved; }));
    EXPECT_EQ(testsupport::ReadFile(path), "new contents");
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);  // a new file renamed over the old one
    // The only file left is the target, so the temporary one used for the write is gone.
    EXPECT_EQ(QDir(Q(dir.Path())).entryList(QDir::Files), QStringList{"Project.qtl"});
    EXPECT_EQ(document->fileName(), Q(path));
    EXPECT_EQ(document->displayName(), QStringLiteral("Project.qtl"));
    EXPECT_FALSE(document->isDocumentEdited());
    ASSERT_EQ(panels.shown().size(), 1u);
    EXPECT_EQ(panels.shown()[0].allowedTypes, QStringList{"qtl"});
}

// A save returns before its file is written: the bytes go to disc, are synced and renamed
// on a worker, and are the bytes a direct write of the document gives, whichever way it
// was saved.
TEST_F(DocumentTest, EverySaveWritesTheSameBytesOnAWorker) {
    // The target of the plain Save; Save As gets a name that does not exist yet.
    const auto existing = dir.WriteFile("Kept.qtl", "old contents");
    const struct {
        const char* name;
        bool throughPanel;
    } routes[] = {{"Save", false}, {"Save As", true}};
    for (const auto& route : routes) {
        SCOPED_TRACE(route.name);
        TextDocument* document = NewDocument();
        // The route's name goes into the bytes, so a file left by the other route could not pass
        // the comparison.
        document->text = QByteArray("contents of ") + route.name;
        document->updateChangeCount(Document::Change::Done);
        const auto path = route.throughPanel ? dir.Path() / "Chosen.qtl" : existing;
        if (!route.throughPanel)
            document->setFileName(Q(path));
        // Set up on both routes, though its answer is meant for Save As; the plain Save already
        // has its file name.
        PanelResponder panels({{kOKButton, {Q(path)}}});
        std::optional<bool> saved;
        if (route.throughPanel)
            document->saveDocumentAs([&](bool ok) { saved = ok; });
        else
            document->saveDocument([&](bool ok) { saved = ok; });
        // The loop has not run since the save was asked for, so an answer here would mean the
        // caller had been held up until the file was written.
        EXPECT_FALSE(saved.has_value());
        ASSERT_TRUE(testsupport::pumpUntil([&] { return saved.has_value(); }));
        EXPECT_TRUE(*saved);
        const auto direct = dir.Path() / "direct.qtl";
        // The synchronous write serves as the reference for what the worker should have written.
        ASSERT_TRUE(document->writeToFile(Q(direct), kType));
        EXPECT_EQ(testsupport::ReadFile(path), testsupport::ReadFile(direct));
        EXPECT_EQ(testsupport::ReadFile(path), document->text.toStdString());
        EXPECT_FALSE(document->isDocumentEdited());
        document->close();
    }
}

TEST_F(DocumentTest, SaveAsRecordsThePathTheDocumentReallyWrote) {
    TextDocument* document = NewDocument();
    document->text = "tracks";
    // Asked for "Mix.qtl", the document will write "Mix.qtx"; the folder, the file name and the
    // display name must all show the latter.
    document->writtenExtension = QStringLiteral("qtx");
    PanelResponder panels({{kOKButton, {Q(dir.Path() / "Mix.qtl")}}});
    bool saved = false;
    document->saveDocumentAs([&](bool ok) { saved = ok; });
    ASSERT_TRUE(testsupport::pumpUntil([&] { return saved; }));
    EXPECT_EQ(QDir(Q(dir.Path())).entryList(QDir::Files), QStringList{"Mix.qtx"});
    EXPECT_EQ(document->fileName(), Q(dir.Path() / "Mix.qtx"));
    EXPECT_EQ(document->displayName(), QStringLiteral("Mix.qtx"));
    // A later plain save goes to the file that exists.
    document->text = "more tracks";
    // Reset first, or the wait below would end at once on the value left by the first save.
    saved = false;
    document->saveDocument([&](bool ok) { saved = ok; });
    ASSERT_TRUE(testsupport::pumpUntil([&] { return saved; }));
    EXPECT_EQ(testsupport::ReadFile(dir.Path() / "Mix.qtx"), "more tracks");
    EXPECT_EQ(document->fileName(), Q(dir.Path() / "Mix.qtx"));
}

// A document that opened short never writes over its file unasked: Save shows the save panel
// (Cancel leaves the file as it was), and once saved under a chosen name a Save writes there.
TEST_F(DocumentTest, ADocumentOpenedShortAsksForAFileBeforeItsSaveWritesOverIt) {
    const auto original = dir.WriteFile("Held.qtl", "everything the file held");
    TextDocument* document = NewDocument();
    // With a file name set, a plain Save would go straight to this file; the mark set by
    // setOpenedShort() is what makes it ask.
    document->setFileName(Q(original));
    document->text = "what the window kept";
    document->setOpenedShort();
    {
        // This responder lives in a block of its own, so it is gone before the next one, with
        // another answer, is built.
        PanelResponder panels({{kCancelButton, {}}});
        std::optional<bool> saved;
        document->saveDocument([&](bool ok) { saved = ok; });
        ASSERT_TRUE(testsupport::pumpUntil([&] { return saved.has_value(); }));
        EXPECT_FALSE(*saved);
        EXPECT_EQ(panels.shown().size(), 1u);
        EXPECT_EQ(testsupport::ReadFile(original), "everything the file held");
        // Cancel keeps the mark, so the next Save asks again. Only the save under the chosen name,
        // further down, clears it.
        EXPECT_TRUE(document->openedShort());
    }
    const auto chosen = dir.Path() / "Kept.qtl";
    PanelResponder panels({{kOKButton, {Q(chosen)}}});
    std::optional<bool> saved;
    document->saveDocument([&](bool ok) { saved = ok; });
    ASSERT_TRUE(testsupport::pumpUntil([&] { return saved.has_value(); }));
    EXPECT_TRUE(*saved);
    EXPECT_EQ(testsupport::ReadFile(chosen), "what the window kept");
    EXPECT_EQ(testsupport::ReadFile(original), "everything the file held");
    EXPECT_FALSE(document->openedShort());
    document->text = "later";
    saved.reset();
    document->saveDocument([&](bool ok) { saved = ok; });
    ASSERT_TRUE(testsupport::pumpUntil([&] { return saved.has_value(); }));
    // Still one panel in all: the later Save went to the chosen file without asking.
    EXPECT_EQ(panels.shown().size(), 1u);
    EXPECT_EQ(testsupport::ReadFile(chosen), "later");
}

// What is no regular file of bounded size is refused before a byte is read: a pipe without
// a writer would hang the open, a link to an endless device would fill memory.
TEST_F(DocumentTest, OnlyARegularFileWithinTheLimitIsRead) {
    AlertResponder responder;
    const std::filesystem::path pipe = dir.Path() / "pipe.qtl", zero = dir.Path() / "zero.qtl",
                                folder = dir.Path() / "folder.qtl", big = dir.Path() / "big.qtl";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", zero);
    std::filesystem::create_directory(folder);
    // resize_file() needs a file to enlarge; it is then taken to one byte over the limit.
    dir.WriteFile("big.qtl", "x");
    std::filesystem::resize_file(big, uint64_t(kMaxDocumentBytes) + 1);  // sparse
    // The large file comes last, which makes its alert shown()[3].
    for (const auto& path : {pipe, zero, folder, big}) {
        SCOPED_TRACE(path.filename().string());
        // Reading alone raises no alert; the controller's open does. So the two refusals per path
        // make four alerts, not eight.
        EXPECT_FALSE(Document::readDocumentFile(Q(path)).has_value());
        EXPECT_EQ(controller().openDocumentWithContentsOfFile(Q(path), true), nullptr);
    }
    ASSERT_EQ(responder.shown().size(), 4u);
    // The one too large says so, with the limit.
    EXPECT_EQ(responder.shown()[3].message,
              QStringLiteral("\"%1\" could not be read: it is larger than 500 MB, the largest "
                             "document this program opens.")
                  .arg(Q(big)));
    // The refusal left the file at its full length.
    EXPECT_EQ(std::filesystem::file_size(big), uint64_t(kMaxDocumentBytes) + 1);
    EXPECT_TRUE(controller().documents().empty());

    // Through a link, a regular file is read.
    std::filesystem::create_symlink(dir.WriteFile("plain.qtl", "hello"), dir.Path() / "link.qtl");
    // Links are followed, so what counts is the file at the end: the link to the device was
    // refused for its target, not for being a link.
    EXPECT_EQ(Document::readDocumentFile(Q(dir.Path() / "link.qtl")), QByteArray("hello"));
}

// Read on a worker: the document joins the others once read, and a file that cannot be read
// is reported as the synchronous open reports it, with the document's reason when it gives one.
TEST_F(DocumentTest, OpeningInTheBackgroundEndsWithTheDocumentOrAnAlert) {
    AlertResponder responder;
    const std::filesystem::path good = dir.WriteFile("good.qtl", "hello");
    const std::filesystem::path bad = dir.WriteFile("bad.qtl", "bad data");
    const std::filesystem::path why = dir.WriteFile("why.qtl", "bad because it is a test.");
    // Three states each: empty while the open is under way, null when it failed, and otherwise the
    // document.
    std::optional<Document*> opened, failed, explained;
    controller().openDocumentWithContentsOfFileInBackground(
        Q(good), true, [&](Document* document) { opened = document; });
    controller().openDocumentWithContentsOfFileInBackground(
        Q(bad), true, [&](Document* document) { failed = document; });
    // Both opens were just started and end through the loop, which has not run since.
    EXPECT_TRUE(controller().isOpeningDocuments());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return opened && failed; }));
    ASSERT_NE(*opened, nullptr);
    EXPECT_EQ(static_cast<TextDocument*>(*opened)->text, "hello");
    EXPECT_EQ(*failed, nullptr);
    EXPECT_FALSE(controller().isOpeningDocuments());
    // One alert for two files: the good one raises none.
    ASSERT_EQ(responder.shown().size(), 1u);
    EXPECT_EQ(responder.shown().front().message,
              QStringLiteral("\"%1\" could not be read.").arg(Q(bad)));
    EXPECT_EQ(controller().documents(), std::vector<Document*>{*opened});

    // Opened after the first two have ended, so that its alert is certain to be number 1, behind
    // the one for "bad.qtl" at 0.
    controller().openDocumentWithContentsOfFileInBackground(
        Q(why), true, [&](Document* document) { explained = document; });
    ASSERT_TRUE(testsupport::pumpUntil([&] { return explained.has_value(); }));
    // The same file once more by the synchronous way; alerts 1 and 2 must then read alike, reason
    // included.
    EXPECT_EQ(controller().openDocumentWithContentsOfFile(Q(why), true), nullptr);
    ASSERT_EQ(responder.shown().size(), 3u);
    for (size_t i : {1, 2})
        EXPECT_EQ(responder.shown()[i].message,
                  QStringLiteral("\"%1\" could not be read: it is a test.").arg(Q(why)));
}

// Files opened together are read on workers that end together: each document's window is
// built in a turn of the event loop of its own, and shown before the next one is built, as a
// ping posted to the loop after every turn (a watchdog's) finds them.
TEST_F(DocumentTest, FilesOpenedTogetherHaveTheirWindowsBuiltATurnEach) {
    constexpr size_t kFiles = 12;
    for (size_t i = 0; i < kFiles; ++i)
        controller().openDocumentWithContentsOfFileInBackground(
            Q(dir.WriteFile("project" + std::to_string(i) + ".qtl", "text")), true);
    // What one ping saw: how many documents existed and how many of their windows were visible.
    struct Seen {
        size_t built;
        size_t shown;
    };
    std::vector<Seen> seen;
    std::function<void()> ping;
    // The timers' context object. Declared after `seen` and `ping`, it is destroyed before them,
    // and a ping still waiting is dropped with it instead of running on dead variables.
    QObject pinging;
    // Takes a snapshot and posts itself again with a zero timer, so it comes back after each turn
    // of the loop.
    ping = [&] {
        const std::vector<Document*> open = controller().documents();
        seen.push_back({open.size(), static_cast<size_t>(std::count_if(
                                         open.begin(), open.end(), [](Document* document) {
                                             return document->window()->isVisible();
                                         }))});
        QTimer::singleShot(0, &pinging, ping);
    };
    // The first snapshot is taken by a direct call, since the wait below reads seen.back() and
    // needs at least one entry.
    ping();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return seen.back().shown == kFiles; }));
    for (size_t turn = 1; turn < seen.size(); ++turn) {
        // At most one more document than at the ping before: two built in one turn would show as a
        // step of 2.
        EXPECT_LE(seen[turn].built, seen[turn - 1].built + 1) << turn;
        // If 3 are built at this ping, at least 2 were visible at the one before; a window is not
        // left hidden while the next is made.
        EXPECT_GE(seen[turn - 1].shown + 1, seen[turn].built) << turn;
    }
}

// Long work shows its panel; its Cancel ends the work, and the finish hears of it.
TEST_F(DocumentTest, DocumentWorkPanelCancels) {
    // Holds the two values handed to the finish: whether the work was done, and whether it was
    // cancelled.
    std::optional<std::pair<bool, bool>> ended;
    DocumentWork work(
        QStringLiteral("Working on it"), nullptr,
        [](const std::atomic<bool>& cancelled) {
            // Has no other way out than the flag, so the test can pass only if the click on Cancel
            // reaches the worker.
            while (!cancelled)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return false;
        },
        [&](bool done, bool cancelled) {
            ended = {done, cancelled};
        });
    QPushButton* cancel = nullptr;
    // The panel comes up after a while, so the search through the top-level windows is repeated
    // while the loop runs. The title tells it apart from any other dialog, and its push button is
    // the one clicked.
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(widget);
                dialog != nullptr && dialog->isVisible() &&
                dialog->windowTitle() == QStringLiteral("Working on it"))
                cancel = dialog->findChild<QPushButton*>();
        return cancel != nullptr;
    }));
    EXPECT_TRUE(DocumentWork::anyRunning());
    cancel->click();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return ended.has_value(); }));
    // Not done, but cancelled: the finish can tell this from work that failed.
    EXPECT_EQ(*ended, std::make_pair(false, true));
    EXPECT_FALSE(DocumentWork::anyRunning());
}

// An edited document over an old file, saving on a worker that waits; its "Saving" sheet is up.
class DocumentWorkSheetTest : public DocumentTest {
  protected:
    // Leaves each test at the same point: the sheet is up and the worker is waiting, since
    // `release` is still false. A failed ASSERT here makes googletest skip the test's body.
    void SetUp() override {
        DocumentTest::SetUp();
        document = static_cast<WorkerTextDocument*>(
            controller().openUntitledDocumentOfType(kWorkerType, true));
        ASSERT_NE(document, nullptr);
        path = Q(dir.WriteFile("old.qwt", "old bytes"));
        document->setFileName(path);
        document->text = "new bytes";
        document->updateChangeCount(Document::Change::Done);
        // Taken after the edit and before the sheet, to check later that the title has come back.
        title = document->window()->windowTitle();
        document->saveDocument([this](bool ok) { saved = ok; });
        ASSERT_TRUE(testsupport::pumpUntil(
            [this] { return document->window()->attachedSheet() != nullptr; }));
        sheet = document->window()->attachedSheet();
    }
    // Compares addresses and never follows `document`, so it can be asked after the document is
    // gone.
    bool Open() const {
        const std::vector<Document*> open = controller().documents();
        return std::find(open.begin(), open.end(), document) != open.end();
    }
    // Reads the file afresh at each call; one that cannot be opened gives an empty array.
    QByteArray OnDisk() const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The first answer dismisses the failure alert, the second is Cancel in the question about
    // unsaved changes. Tests without a failed save use neither.
    AlertResponder responder{{kAlertFirstButtonReturn, kAlertSecondButtonReturn}};
    // Owned by the controller. Once the document has closed this pointer is stale, and only Open()
    // may still use it.
    WorkerTextDocument* document = nullptr;
    QString path;
    QString title;
    // Turns null by itself if the sheet is deleted, so a test may ask about it after the work has
    // ended.
    QPointer<QDialog> sheet;
    // Empty for as long as the save runs.
    std::optional<bool> saved;
};

// Hiding the sheet when the work ended is no Cancel: a failure is reported, naming the file.
TEST_F(DocumentWorkSheetTest, AFailureAfterTheSheetShowedIsReportedNamingTheFile) {
    document->fail = true;
    document->release = true;
    ASSERT_TRUE(testsupport::pumpUntil([this] { return saved.has_value(); }));
    EXPECT_FALSE(*saved);
    ASSERT_EQ(responder.shown().size(), 1u);
    EXPECT_EQ(responder.shown()[0].title, QStringLiteral("The document could not be saved."));
    EXPECT_TRUE(responder.shown()[0].message.contains(path));
    // The edit is still unsaved, so the document must stay marked as changed after the failure.
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(document->window()->windowTitle(), title);
    EXPECT_EQ(OnDisk(), "old bytes");
    EXPECT_TRUE(sheet == nullptr || !sheet->isVisible());
}

TEST_F(DocumentWorkSheetTest, TheSheetsCancelEndsTheSaveWithoutAnAlert) {
    ASSERT_NE(sheet, nullptr);
    // `release` was never set, so the worker leaves its wait through the cancel flag and writes
    // nothing.
    sheet->findChild<QPushButton*>()->click();
    ASSERT_TRUE(testsupport::pumpUntil([this] { return saved.has_value(); }));
    EXPECT_FALSE(*saved);
    // A cancelled save answers false like a failed one, but the person chose it, so no alert
    // follows.
    EXPECT_TRUE(responder.shown().empty());
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(OnDisk(), "old bytes");
}

// A close asked for under the sheet waits for the save, then closes the saved document.
TEST_F(DocumentWorkSheetTest, AWindowClosedWhileSavingClosesWhenTheSaveEnded) {
    // False because canClose() is false while the worker runs. The request is kept, though: nobody
    // asks again below, and the window still closes.
    EXPECT_FALSE(document->window()->performClose());
    EXPECT_TRUE(document->window()->isVisible());
    document->release = true;
    // The save has to end well first; that is why `saved` must be true by the time the document is
    // gone.
    ASSERT_TRUE(testsupport::pumpUntil([this] { return !Open(); }));
    EXPECT_EQ(saved, std::optional<bool>(true));
    EXPECT_TRUE(responder.shown().empty());
    EXPECT_EQ(OnDisk(), "new bytes");
}

// After a failed save the close asks about the unsaved changes, after the failure's alert;
// Cancel keeps the window.
TEST_F(DocumentWorkSheetTest, AWindowClosedWhileASaveFailsAsksAboutItsChanges) {
    EXPECT_FALSE(document->window()->performClose());
    document->fail = true;
    document->release = true;
    // Waits for exactly two alerts, the report of the failure and then the question, since the
    // close goes on only after the report was answered.
    ASSERT_TRUE(testsupport::pumpUntil([this] { return responder.shown().size() == 2; }));
    EXPECT_EQ(responder.shown()[0].title, QStringLiteral("The document could not be saved."));
    EXPECT_TRUE(responder.shown()[1].title.startsWith(QStringLiteral("Do you want to save")));
    // Time for a wrong close after the Cancel to show.
    testsupport::pumpUntil([] { return false; }, 50);
    EXPECT_TRUE(Open());
    EXPECT_TRUE(document->window()->isVisible());
    EXPECT_EQ(OnDisk(), "old bytes");
}

// A quit asked for under the sheet waits for the save, then goes on: no alert, the file saved.
TEST_F(DocumentWorkSheetTest, AQuitDuringASaveGoesOnOnceTheSaveEnded) {
    std::optional<bool> proceed;
    controller().reviewUnsavedDocuments([&](bool p) { proceed = p; });
    // The worker is still held back, so the quit may neither be decided nor ask anything in this
    // time.
    testsupport::pumpUntil([] { return false; }, 50);
    EXPECT_FALSE(proceed.has_value());
    EXPECT_TRUE(responder.shown().empty());
    document->release = true;
    ASSERT_TRUE(testsupport::pumpUntil([&] { return proceed.has_value(); }));
    EXPECT_TRUE(*proceed);
    // The quit went on with the file saved, not by giving up the save.
    EXPECT_EQ(saved, std::optional<bool>(true));
    EXPECT_TRUE(responder.shown().empty());
    EXPECT_EQ(OnDisk(), "new bytes");
}

// After a failed save the quit asks about the changes, after the failure's alert; Cancel
// stops it.
TEST_F(DocumentWorkSheetTest, AQuitDuringAFailingSaveAsksAboutTheChangesAfterItsAlert) {
    // Stays empty until the review has ended; here it ends with false, from the Cancel given to
    // the question about the changes.
    std::optional<bool> proceed;
    controller().reviewUnsavedDocuments([&](bool p) { proceed = p; });
    document->fail = true;
    document->release = true;
    ASSERT_TRUE(testsupport::pumpUntil([&] { return proceed.has_value(); }));
    EXPECT_FALSE(*proceed);
    ASSERT_EQ(responder.shown().size(), 2u);
    EXPECT_EQ(responder.shown()[0].title, QStringLiteral("The document could not be saved."));
    EXPECT_TRUE(responder.shown()[1].title.startsWith(QStringLiteral("Do you want to save")));
    EXPECT_TRUE(Open());
    EXPECT_EQ(OnDisk(), "old bytes");
}

TEST_F(DocumentTest, OpenAndSaveFailureTextsComeFromTheStringTable) {
    testsupport::ScopedStringTables tables;
    // The German text leaves out the quotation marks around %@, so the expected message is the
    // bare path with " ist unlesbar.". This shows that the path is filled in after the text was
    // looked up.
    tables.set(QString(), R"("The document could not be opened." = "Nicht geöffnet.";
"\"%@\" could not be read." = "%@ ist unlesbar.";
"The document could not be saved." = "Nicht gesichert.";)");
    AlertResponder responder;
    const auto unreadable = dir.WriteFile("broken.qtl", "bad data");
    EXPECT_EQ(controller().openDocumentWithContentsOfFile(Q(unreadable), false), nullptr);
    TextDocument* document = NewDocument(false);
    document->text = "x";
    // The folder does not exist, so the write fails on its own.
    document->setFileName(Q(dir.Path() / "missing-folder" / "x.qtl"));
    std::optional<bool> saved;
    document->saveDocument([&](bool ok) { saved = ok; });
    ASSERT_TRUE(testsupport::pumpUntil([&] { return saved.has_value(); }));
    ASSERT_EQ(responder.shown().size(), 2u);
    EXPECT_EQ(responder.shown()[0].title, QStringLiteral("Nicht geöffnet."));
    EXPECT_EQ(responder.shown()[0].message, Q(unreadable) + QStringLiteral(" ist unlesbar."));
    EXPECT_EQ(responder.shown()[1].title, QStringLiteral("Nicht gesichert."));
    // A key the test's table lacks shows the English key text.
    EXPECT_TRUE(responder.shown()[1].message.contains(QStringLiteral("could not be written")));
}

TEST_F(DocumentTest, QuitReviewStopsAtABusyWindowEvenWhenUnedited) {
    TextDocument* idle = NewDocument(false);
    TextDocument* busy = NewDocument(false);
    // The edited document was made first, so a review going through them in turn would ask about
    // it before reaching the busy one. The busy one has to be found before any question is put.
    idle->updateChangeCount(Document::Change::Done);
    busy->busy = true;
    AlertResponder responder;
    std::optional<bool> proceed;
    controller().reviewUnsavedDocuments([&](bool p) { proceed = p; });
    ASSERT_TRUE(testsupport::pumpUntil([&] { return proceed.has_value(); }));
    EXPECT_FALSE(*proceed);
    // The responder has no answers listed; the alert just gives the reason for stopping.
    ASSERT_EQ(responder.shown().size(), 1u);  // the reason, and no save question before it
    EXPECT_EQ(responder.shown()[0].message, busy->busyReason());
    EXPECT_TRUE(responder.shown()[0].message.contains(busy->displayName()));
    EXPECT_EQ(controller().documents().size(), 2u);

    busy->busy = false;
    // Nothing is busy or edited now, so the second review must go through without a further alert.
    idle->updateChangeCount(Document::Change::Cleared);
    proceed.reset();
    controller().reviewUnsavedDocuments([&](bool p) { proceed = p; });
    ASSERT_TRUE(testsupport::pumpUntil([&] { return proceed.has_value(); }));
    EXPECT_TRUE(*proceed);
    // The count includes the first review: still that one alert.
    EXPECT_EQ(responder.shown().size(), 1u);
}

TEST_F(DocumentTest, SaveAsThroughAVisibleSheetWritesTheChosenFile) {
    TextDocument* document = NewDocument();
    document->text = "sheet contents";
    bool saved = false;
    document->saveDocumentAs([&](bool ok) { saved = ok; });
    // With no PanelResponder set up, the real panel opens, and it is the window's sheet as soon as
    // saveDocumentAs() returns.
    auto* dialog =
        dynamic_cast<platform::kit::FilePanelDialog*>(document->window()->attachedSheet());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    const auto path = dir.Path() / "Sheet.qtl";
    dialog->selectFile(Q(path));
    // Called through QDialog; accept() is virtual, so the panel's own version still runs.
    static_cast<QDialog*>(dialog)->accept();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return saved; }));
    EXPECT_EQ(testsupport::ReadFile(path), "sheet contents");
    EXPECT_EQ(document->window()->attachedSheet(), nullptr);
}

// One panel at a time on a window: a Save As asked while a sheet is up (a screen reader's
// action reaches the menu past it) is refused with a beep and shows nothing; the sheet up
// stays and still answers.
TEST_F(DocumentTest, SaveAsWhileASheetIsUpIsRefusedAndTheSheetStillAnswers) {
    TextDocument* document = NewDocument();
    document->text = "behind a sheet";
    bool first = false;
    document->saveDocumentAs([&](bool ok) { first = ok; });
    QDialog* sheet = document->window()->attachedSheet();
    ASSERT_NE(sheet, nullptr);
    // The count runs on for the whole program, so only the difference is compared.
    const int beeps = beepCount();
    std::optional<bool> second;
    document->saveDocumentAs([&](bool ok) { second = ok; });
    // The refused request is answered within the call, before the loop has run.
    EXPECT_EQ(second, std::optional<bool>(false));
    EXPECT_EQ(beepCount(), beeps + 1);
    testsupport::pumpUntil([] { return false; }, 20);
    EXPECT_EQ(document->window()->attachedSheet(), sheet);
    // The first sheet also keeps the input: nothing modal was put over it.
    EXPECT_EQ(QApplication::activeModalWidget(), sheet);

    const auto path = dir.Path() / "Behind.qtl";
    auto* dialog = dynamic_cast<platform::kit::FilePanelDialog*>(sheet);
    ASSERT_NE(dialog, nullptr);
    // The panel must still work after the refusal, so the first Save As is carried through to its
    // file.
    dialog->selectFile(Q(path));
    static_cast<QDialog*>(dialog)->accept();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return first; }));
    EXPECT_EQ(testsupport::ReadFile(path), "behind a sheet");
    controller().closeAllDocuments();
}

// A Close that reaches an edited document's window past a dialog holding the whole program
// (a screen reader's action) is refused with a beep and a word: no question beside the dialog.
TEST_F(DocumentTest, ACloseUnderAModalDialogIsRefusedWithoutAQuestion) {
    TextDocument* document = NewDocument();
    document->updateChangeCount(Document::Change::Done);
    QDialog dialog;
    // Shown with show() and not exec(), so the dialog blocks the other windows while the test
    // carries on.
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    const int beeps = beepCount();
    EXPECT_FALSE(document->window()->performClose());
    EXPECT_EQ(beepCount(), beeps + 1);
    // The person sees why nothing happened: the refusal is put into words in a tool tip.
    EXPECT_TRUE(QToolTip::isVisible() && QToolTip::text() == kRefusedUnderModalText);
    EXPECT_EQ(document->window()->attachedSheet(), nullptr);
    EXPECT_TRUE(document->window()->isVisible());
    dialog.hide();
    document->updateChangeCount(Document::Change::Cleared);
}

// Quits asked for while an edited document's Save panel is up: the first one's question waits
// for the panel; a second is neither asked twice nor over the panel in a loop of its own, and
// ends at once as a Cancel does.
TEST_F(DocumentTest, ASecondQuitUnderAPanelEndsWithoutAskingAgain) {
    TextDocument* document = NewDocument();
    document->updateChangeCount(Document::Change::Done);
    // No callback is given here; the result of this Save As is of no interest.
    document->saveDocumentAs({});
    QDialog* sheet = document->window()->attachedSheet();
    ASSERT_NE(sheet, nullptr);
    std::optional<bool> first, second;
    controller().reviewUnsavedDocuments([&](bool p) { first = p; });
    controller().reviewUnsavedDocuments([&](bool p) { second = p; });
    // The second request is answered within its call, while the first is still waiting for the
    // panel.
    EXPECT_EQ(second, std::optional<bool>(false));
    EXPECT_FALSE(first.has_value());
    testsupport::pumpUntil([] { return false; }, 20);
    EXPECT_EQ(QApplication::activeModalWidget(), sheet);

    // Cancels the Save panel, which lets the first quit put its question.
    sheet->reject();
    // Any sheet will not do, since the first one was the Save panel; the wait is for a message
    // box.
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        return qobject_cast<QMessageBox*>(document->window()->attachedSheet()) != nullptr;
    }));
    auto* question = qobject_cast<QMessageBox*>(document->window()->attachedSheet());
    // No AlertResponder is set up here, so the test looks for the button by its text and clicks
    // it.
    for (QAbstractButton* button : question->buttons())
        if (button->text() == QStringLiteral("Cancel"))
            button->click();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return first.has_value(); }));
    // Cancel stops the first quit, and the document stays open.
    EXPECT_FALSE(*first);
    EXPECT_EQ(controller().documents().size(), 1u);
    document->updateChangeCount(Document::Change::Cleared);
}

// A document larger than the program opens again is not written: the previous file stays,
// and the alert names the file and the limit.
TEST_F(DocumentTest, ASaveLargerThanTheOpenLimitIsRefusedNamingTheLimit) {
    const auto file = dir.WriteFile("Project.qtl", "previous bytes");
    auto* document =
        static_cast<TextDocument*>(controller().openDocumentWithContentsOfFile(Q(file), true));
    ASSERT_NE(document, nullptr);
    // One byte over the limit. Left uninitialised to spare the cost of filling it, as the size
    // alone decides.
    document->text = QByteArray(kMaxDocumentBytes + 1, Qt::Uninitialized);  // never read
    document->updateChangeCount(Document::Change::Done);
    AlertResponder responder;
    std::optional<bool> saved;
    document->saveDocument([&](bool ok) { saved = ok; });
    // Known before the loop has run, so the size was checked before any worker was started.
    EXPECT_EQ(saved, false);
    EXPECT_EQ(testsupport::ReadFile(file), "previous bytes");
    ASSERT_EQ(responder.shown().size(), 1u);
    EXPECT_EQ(responder.shown()[0].title, QStringLiteral("The document could not be saved."));
    EXPECT_EQ(responder.shown()[0].message,
              QStringLiteral("\"%1\" was not written: it would be larger than 500 MB, the "
                             "largest document this program opens. The previous file, if any, "
                             "is unchanged.")
                  .arg(Q(file)));
    EXPECT_TRUE(document->isDocumentEdited());
    // Lets go of the large array before the document is closed.
    document->text.clear();
    document->close();
}

// Each way a write can fail leaves the previous file as it was and reports the failure.
TEST_F(DocumentTest, FailedSaveReportsAndLeavesThePreviousFileWhole) {
    // A folder of its own inside the test's folder, so that its rights can be taken away without
    // touching the rest.
    const auto file = dir.WriteFile("locked/Project.qtl", "previous bytes");
    const struct {
        const char* name;
        std::function<bool()> arrange;  // false: this way cannot fail for this user
        std::function<void()> restore;
        QString reason;  // as the message names it
    } cases[] = {
        {"read-only folder",
         [&] {
             ::chmod(file.parent_path().c_str(), 0555);
             // Some users, root for one, may write in spite of the mode; the case is then left
             // out, as the save would succeed.
             return ::access(file.parent_path().c_str(), W_OK) != 0;
         },
         [&] { ::chmod(file.parent_path().c_str(), 0755); },
         QStringLiteral("Permission denied")},
        {"file size limit reached mid-write",
         [] {
             // By default this signal ends the process when a write goes past the limit. Ignored,
             // the write fails with an error instead, which is what the save has to report.
             std::signal(SIGXFSZ, SIG_IGN);
             // Only the soft limit drops to 4 bytes, far less than the replacement text. The hard
             // one stays unlimited, so that the process may raise the soft one again afterwards.
             const rlimit limit{4, RLIM_INFINITY};
             return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
         },
         [] {
             const rlimit limit{RLIM_INFINITY, RLIM_INFINITY};
             ::setrlimit(RLIMIT_FSIZE, &limit);
         },
         QStringLiteral("File too large")},
    };
    // Counts the cases that could really be made to fail for this user.
    int tried = 0;
    for (const auto& c : cases) {
        // Opened before the failure is arranged, so that only the save meets it.
        TextDocument* document =
            static_cast<TextDocument*>(controller().openDocumentWithContentsOfFile(Q(file), true));
        ASSERT_NE(document, nullptr) << c.name;
        document->text = "replacement bytes that are longer";
        document->updateChangeCount(Document::Change::Done);
        AlertResponder responder;
        const bool canFail = c.arrange();
        std::optional<bool> saved;
        if (canFail) {
            ++tried;
            document->saveDocument([&](bool ok) { saved = ok; });
            // The file is written on a worker; the limits hold until it ended.
            EXPECT_TRUE(testsupport::pumpUntil([&] { return saved.has_value(); })) << c.name;
        }
        // Runs before the results are checked, because a failed ASSERT leaves the test at once and
        // would otherwise leave the folder locked or the limit in force for later tests.
        c.restore();
        if (!canFail)
            continue;
        EXPECT_EQ(saved, false) << c.name;
        EXPECT_EQ(testsupport::ReadFile(file), "previous bytes") << c.name;
        ASSERT_EQ(responder.shown().size(), 1u) << c.name;
        EXPECT_EQ(responder.shown()[0].title, QStringLiteral("The document could not be saved."));
        // The system's own words for the cause.
        EXPECT_TRUE(responder.shown()[0].message.contains(c.reason))
            << c.name << ": " << responder.shown()[0].message.toStdString();
        // A failed save must not clear the mark, or the changes could be lost at the next close
        // without a question.
        EXPECT_TRUE(document->isDocumentEdited());
        document->close();
    }
    // Without this the test would pass even if each case had been left out.
    EXPECT_GE(tried, 1);
}

}  // namespace
