// The layout fill: folders read ahead on a worker, then the adding's steps on the main thread a
// turn each, with the reads offered to the layout's folder reading; Cancel and a stop end it
// once; a read's own steps replayed in batches, and one that fails takes back what came after
// it. No windows, so that ThreadSanitizer sees only the fill's own threads.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <cerrno>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Base/EngineErrors.h"
#include "GUI/LayoutFill/LayoutFiller.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Memory/FreeOffMainThread.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Windows/Window.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/TempDir.h"

namespace {

using gui::layoutfill::FillSheet;
using gui::layoutfill::LayoutFiller;
using gui::layoutfill::PrereadFolder;
using gui::layoutfill::PrereadOffer;
using End = LayoutFiller::End;
using StepEnd = LayoutFiller::StepEnd;

bool OnMainThread() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Files and folders below `node`, recursively.
size_t CountBelow(FS_Node* node) {
    size_t count = 0;
    for (uint32_t i = 0; i < GetNumberOfChildren(node); ++i)
        count += 1 + CountBelow(GetChildNodeAtIndex(node, i));
    return count;
}

std::vector<std::string> Titles(FS_Node* folder) {
    std::vector<std::string> titles;
    for (uint32_t i = 0; i < GetNumberOfChildren(folder); ++i)
        titles.emplace_back(GetTitleNode(GetChildNodeAtIndex(folder, i)));
    return titles;
}

class LayoutFillerTest : public ::testing::Test {
  protected:
    LayoutFillerTest() {
        for (int i = 0; i < kFiles; ++i)
            scratch.WriteFile("tree/sub" + std::to_string(i % 10) + "/f" + std::to_string(i), "");
        folder = (scratch.Path() / "tree").string();
        platform::kit::waitForFreeing();
        freedReads = 0;
        freedOnMain = false;
    }

    // A read of `path` by the plain rules; `disposed` counts the reads let go untaken through
    // the layout, freed() those let go untaken by the freeing worker. `gate`, when given, holds
    // the read until it opens, whatever the stop.
    std::shared_ptr<PrereadFolder> Preread(const std::string& path, int* disposed = nullptr,
                                           const std::atomic<bool>* gate = nullptr) {
        auto preread = std::make_shared<PrereadFolder>(
            path,
            [gate](PrereadFolder& into) {
                while (gate != nullptr && !gate->load())
                    std::this_thread::yield();
                engine::filetree::FolderReadRules rules;
                rules.stop = into.stop();
                readOnMain = readOnMain || OnMainThread();
                return engine::filetree::ReadFolderInto(into.path(), nullptr, into.node(), rules)
                    .error;
            },
            [disposed](FS_Node* node) {
                if (disposed != nullptr)
                    ++*disposed;
                termNode(node);
            });
        SetUserData(preread->node(), &freedReads, [](void*) {
            ++freedReads;
            freedOnMain = freedOnMain || OnMainThread();
        });
        return preread;
    }

    struct Outcome {
        int ends = 0;
        End end = End::kCompleted;
        bool endedOnMain = false;
    };
    std::function<void(End)> Recorder(Outcome& outcome) {
        return [&outcome](End end) {
            ++outcome.ends;
            outcome.end = end;
            outcome.endedOnMain = OnMainThread();
        };
    }

    // Reads freed untaken since the last call, all of them off the main thread.
    static int Freed() {
        platform::kit::waitForFreeing();
        EXPECT_FALSE(freedOnMain.exchange(false));
        return freedReads.exchange(0);
    }

    static constexpr int kFiles = 3000;
    static inline bool readOnMain = false;
    static inline std::atomic<int> freedReads{0};
    static inline std::atomic<bool> freedOnMain{false};
    testsupport::TempDir scratch;
    std::string folder;
};

TEST_F(LayoutFillerTest, ItReadsOnAWorkerThenRunsTheStepsInOrderEachOnTheMainThread) {
    readOnMain = false;
    auto preread = Preread(folder);
    FS_Node* target = initNode(nullptr, "target", nullptr, false);
    std::vector<std::string> ran;
    bool stepsOnMain = true;
    int again = 2;
    Outcome outcome;
    LayoutFiller filler(LayoutFiller::ReadingOf({preread}),
                        {[&] {
                             ran.push_back("first");
                             stepsOnMain = stepsOnMain && OnMainThread();
                             return StepEnd::kDone;
                         },
                         [&] {
                             // Runs again at the next turn while it asks to.
                             ran.push_back("again");
                             return --again > 0 ? StepEnd::kAgain : StepEnd::kDone;
                         },
                         [&] {
                             ran.push_back("take");
                             stepsOnMain = stepsOnMain && OnMainThread();
                             auto offered = PrereadOffer::Take(folder);
                             EXPECT_NE(offered, nullptr);
                             if (offered != nullptr)
                                 EXPECT_EQ(offered->TakeInto(target, nullptr, {}), 0);
                             // Taken once only.
                             EXPECT_EQ(PrereadOffer::Take(folder), nullptr);
                             return StepEnd::kDone;
                         }},
                        {}, {}, Recorder(outcome));
    EXPECT_TRUE(filler.isRunning());
    ASSERT_TRUE(testsupport::pumpUntil([&] { return outcome.ends > 0; }, 60000));
    EXPECT_FALSE(filler.isRunning());
    EXPECT_EQ(outcome.end, End::kCompleted);
    EXPECT_TRUE(outcome.endedOnMain);
    EXPECT_FALSE(readOnMain);
    EXPECT_TRUE(stepsOnMain);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "again", "again", "take"}));
    EXPECT_EQ(CountBelow(target), size_t{kFiles + 10});  // the files and their ten folders
    EXPECT_TRUE(preread->taken());
    // Outside a step nothing is offered.
    EXPECT_EQ(PrereadOffer::Take(folder), nullptr);
    testsupport::pumpUntil([] { return false; }, 50);
    EXPECT_EQ(outcome.ends, 1);
    termNode(target);
}

// Cancel before the first step, between two steps, and a step that stops the fill: the steps
// after it never run, the reads not taken are let go once (off the main thread: none of their
// own steps ran), the end comes once.
TEST_F(LayoutFillerTest, CancelAndStopEndItOnceWithoutTheStepsLeft) {
    struct Case {
        const char* name;
        bool cancelAtOnce;
        bool cancelInFirstStep;
        StepEnd firstStepEnds;
        End end;
        std::vector<std::string> ran;
    };
    const Case cases[] = {
        {"cancelled while reading", true, false, StepEnd::kDone, End::kCancelled, {}},
        {"cancelled between steps", false, true, StepEnd::kDone, End::kCancelled, {"first"}},
        {"stopped by a step", false, false, StepEnd::kStop, End::kStopped, {"first"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool cancel = c.cancelAtOnce;
        int disposed = 0;
        std::vector<std::string> ran;
        Outcome outcome;
        LayoutFiller filler(
            LayoutFiller::ReadingOf({Preread(folder, &disposed)}),
            {[&] {
                 ran.push_back("first");
                 cancel = c.cancelInFirstStep;
                 return c.firstStepEnds;
             },
             [&] {
                 ran.push_back("second");
                 return StepEnd::kDone;
             }},
            {}, [&] { return cancel; }, Recorder(outcome));
        ASSERT_TRUE(testsupport::pumpUntil([&] { return outcome.ends > 0; }, 60000));
        EXPECT_EQ(outcome.end, c.end);
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(disposed, 0);
        EXPECT_EQ(Freed(), 1);
        testsupport::pumpUntil([] { return false; }, 50);
        EXPECT_EQ(outcome.ends, 1);
        EXPECT_EQ(ran, c.ran);
    }
}

// A Cancel while a read goes on ends the fill at once: the read ends on its worker, which
// nobody waits for, and what it read is freed there.
TEST_F(LayoutFillerTest, ACancelledReadEndsWithoutTheMainThreadWaitingForIt) {
    std::atomic<bool> gate{false};
    int disposed = 0;
    bool cancel = false;
    int steps = 0;
    Outcome outcome;
    auto filler = std::make_unique<LayoutFiller>(
        LayoutFiller::ReadingOf({Preread(folder, &disposed, &gate)}),
        std::vector<LayoutFiller::Step>{LayoutFiller::Once([&] { ++steps; })}, FillSheet{},
        [&] { return cancel; }, Recorder(outcome));
    cancel = true;
    ASSERT_TRUE(testsupport::pumpUntil([&] { return outcome.ends > 0; }, 60000));
    EXPECT_EQ(outcome.end, End::kCancelled);
    filler.reset();
    EXPECT_EQ(freedReads.load(), 0) << "the read is still held at its gate";
    gate = true;
    EXPECT_EQ(Freed(), 1);
    EXPECT_EQ(disposed, 0);
    EXPECT_EQ(steps, 0);
}

TEST_F(LayoutFillerTest, DestroyingItStopsTheReadWithoutAnEndOrAStep) {
    int disposed = 0;
    int steps = 0;
    Outcome outcome;
    {
        LayoutFiller filler(
            LayoutFiller::ReadingOf({Preread(folder, &disposed), Preread(folder, &disposed),
                                     Preread(folder, &disposed)}),
            {LayoutFiller::Once([&] { ++steps; })}, {}, {}, Recorder(outcome));
    }
    testsupport::pumpUntil([] { return false; }, 50);
    EXPECT_EQ(outcome.ends, 0);
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(disposed, 0);
    EXPECT_EQ(Freed(), 3);
}

// A fill of one window counts for that window alone, and only while it runs.
TEST_F(LayoutFillerTest, ItTellsWhetherAWindowIsBeingFilled) {
    QWidget window;
    QWidget other;
    FillSheet sheet;
    sheet.window = &window;
    Outcome outcome;
    LayoutFiller filler(LayoutFiller::ReadingOf({Preread(folder)}), {}, sheet, {},
                        Recorder(outcome));
    EXPECT_TRUE(LayoutFiller::isFilling(&window));
    EXPECT_FALSE(LayoutFiller::isFilling(&other));
    ASSERT_TRUE(testsupport::pumpUntil([&] { return outcome.ends > 0; }, 60000));
    EXPECT_FALSE(LayoutFiller::isFilling(&window));
}

TEST_F(LayoutFillerTest, AnAddingWithoutFoldersToReadIsDoneAtOnce) {
    std::vector<QString> added;
    int finished = 0;
    const auto filler = LayoutFiller::Add({QStringLiteral("a"), QStringLiteral("b")},
                                          {[](const QString&) { return false; },
                                           [](const QString&) { return nullptr; },
                                           [&](const QString& path) {
                                               added.push_back(path);
                                               return true;
                                           },
                                           [&] { ++finished; },
                                           {}},
                                          {}, {});
    EXPECT_EQ(filler, nullptr);
    EXPECT_EQ(added, (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(finished, 1);
}

// What else an adding reads ahead (files to measure) makes it a fill even without folders:
// the work runs on the worker before any path, its offer is held while each path is added.
TEST_F(LayoutFillerTest, AnAddingWithWorkAheadRunsItOnTheWorkerAndOffersItToEachPath) {
    std::atomic<bool> workedOnMain{true};
    int held = 0;  // offers alive
    struct Offer {
        explicit Offer(int& held) : held(held) { ++held; }
        ~Offer() { --held; }
        int& held;
    };
    std::vector<int> heldWhileAdding;
    int finished = 0;
    const auto filler = LayoutFiller::Add(
        {QStringLiteral("a"), QStringLiteral("b")},
        {[](const QString&) { return false; }, [](const QString&) { return nullptr; },
         [&](const QString&) {
             heldWhileAdding.push_back(held);
             return true;
         },
         [&] { ++finished; }, {},
         LayoutFiller::ReadAhead{[&](const std::atomic<bool>&, std::atomic<uint64_t>&) {
                                     workedOnMain = platform::kit::isMainThread();
                                 },
                                 [&held] { return std::make_shared<Offer>(held); }}},
        {}, {});
    ASSERT_NE(filler, nullptr);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !filler->isRunning(); }, 60000));
    EXPECT_FALSE(workedOnMain.load());
    EXPECT_EQ(heldWhileAdding, (std::vector<int>{1, 1}));
    EXPECT_EQ(held, 0);
    EXPECT_EQ(finished, 1);
}

// Paths in their order, each folder's read replayed before its path is added; a Cancel after
// the first path still finishes what was added, a refused path ends the adding unfinished.
TEST_F(LayoutFillerTest, AnAddingTakesItsPathsInOrderAndFinishesAfterACancel) {
    struct Case {
        const char* name;
        int cancelAfter;  // paths added before Cancel; -1 none
        int refuseAt;     // the path whose adding fails; -1 none
        std::vector<int> added;
        int finished;
    };
    const Case cases[] = {
        {"all of them", -1, -1, {0, 1, 2}, 1},
        {"cancelled after the first", 1, -1, {0}, 1},
        {"the second refused", -1, 1, {0, 1}, 0},
    };
    const QStringList paths{QString::fromStdString(folder), QStringLiteral("/no/such/file"),
                            QString::fromStdString(folder + "/sub1")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> added;
        int finished = 0;
        bool cancel = false;
        const auto filler = LayoutFiller::Add(
            paths,
            {[](const QString& path) { return path != QStringLiteral("/no/such/file"); },
             [this](const QString& path) { return Preread(path.toStdString()); },
             [&](const QString& path) {
                 const int index = static_cast<int>(paths.indexOf(path));
                 added.push_back(index);
                 // The folder's read is offered while its path is added.
                 if (index != 1)
                     EXPECT_NE(PrereadOffer::Take(path.toStdString()), nullptr);
                 cancel = static_cast<int>(added.size()) == c.cancelAfter;
                 return index != c.refuseAt;
             },
             [&] { ++finished; },
             {}},
            {}, [&] { return cancel; });
        ASSERT_NE(filler, nullptr);
        ASSERT_TRUE(testsupport::pumpUntil([&] { return !filler->isRunning(); }, 60000));
        EXPECT_EQ(added, c.added);
        EXPECT_EQ(finished, c.finished);
    }
}

// A read's steps replay a batch at a time; the one that fails has undone its own node, and
// every node made after it goes too, so the layout takes what came before it alone.
TEST_F(LayoutFillerTest, AFailedReplayStepTakesBackEverythingMadeAfterIt) {
    scratch.WriteFile("small/a/1", "");
    scratch.WriteFile("small/a/2", "");
    scratch.WriteFile("small/b/3", "");
    scratch.WriteFile("small/c", "");
    std::vector<std::string> replayed;
    PrereadFolder preread((scratch.Path() / "small").string(), [&replayed](PrereadFolder& into) {
        engine::filetree::FolderReadRules rules;
        rules.folderAdded = [&into](FS_Node* node) { into.NoteMade(node); };
        rules.fileAdded = [&into, &replayed](FS_Node* node) {
            into.NoteMade(node);
            into.AddStep([node, &replayed] {
                const std::string title = GetTitleNode(node);
                replayed.push_back(title);
                if (title != "2")
                    return true;
                RemoveChildNode(GetParentNode(node), node, true);
                return false;
            });
            return true;
        };
        return engine::filetree::ReadFolderInto(into.path(), nullptr, into.node(), rules).error;
    });
    const std::atomic<bool> stop{false};
    preread.Read(stop);
    EXPECT_FALSE(preread.Replay(1));
    EXPECT_EQ(replayed, (std::vector<std::string>{"1"}));
    EXPECT_TRUE(preread.Replay(10));
    EXPECT_EQ(replayed, (std::vector<std::string>{"1", "2"}));
    FS_Node* target = initNode(nullptr, "target", nullptr, false);
    std::vector<engine::filetree::LeftOutItem> leftOut;
    EXPECT_EQ(preread.TakeInto(target, &leftOut, {}), ENOSPC);
    EXPECT_EQ(Titles(target), (std::vector<std::string>{"a"}));
    EXPECT_EQ(Titles(GetChildNodeAtIndex(target, 0)), (std::vector<std::string>{"1"}));
    EXPECT_TRUE(preread.taken());
    // A second take finds nothing to give.
    EXPECT_EQ(preread.TakeInto(target, nullptr, {}), EINVAL);
    termNode(target);
}

// A read counts what it read as it goes (the progress a fill shows) and the folder totals of
// its nodes on the worker, so that the layout takes them without walking them; untaken,
// without a disposal of the layout's, its nodes are deleted off the main thread.
TEST_F(LayoutFillerTest, AReadCountsAsItGoesAndItsUntakenNodesAreDeletedOffTheMainThread) {
    static std::atomic<int> deletedOnMain{-1};
    deletedOnMain = -1;
    std::vector<uint64_t> counts;
    std::atomic<uint64_t> items{0};
    auto preread = std::make_shared<PrereadFolder>(folder, [&](PrereadFolder& into) {
        SetUserData(into.node(), &deletedOnMain,
                    [](void*) { deletedOnMain = OnMainThread() ? 1 : 0; });
        engine::filetree::FolderReadRules rules;
        rules.onBatch = [&](size_t entries) {
            counts.push_back(items);
            into.Count(entries);
        };
        return engine::filetree::ReadFolderInto(into.path(), nullptr, into.node(), rules).error;
    });
    const std::atomic<bool> stop{false};
    preread->Read(stop, items);
    EXPECT_EQ(items.load(), uint64_t{kFiles + 10});
    ASSERT_GT(counts.size(), 2u);
    EXPECT_GT(counts[counts.size() / 2], 0u);
    EXPECT_EQ(preread->node()->Subfiles(), uint32_t{kFiles});
    EXPECT_EQ(preread->node()->Subfolders(), 10u);
    preread.reset();
    ASSERT_TRUE(testsupport::pumpUntil([] { return deletedOnMain >= 0; }));
    EXPECT_EQ(deletedOnMain.load(), 0);
}

// The nodes go into an empty folder only, and never into one that lies below the read.
TEST_F(LayoutFillerTest, ItsNodesGoIntoAnEmptyFolderOnly) {
    auto preread = Preread(folder);
    const std::atomic<bool> stop{false};
    preread->Read(stop);
    FS_Node* full = initNode(nullptr, "full", nullptr, false);
    initNode(nullptr, "child", full, false);
    EXPECT_EQ(preread->TakeInto(full, nullptr, {}), EINVAL);
    EXPECT_EQ(preread->TakeInto(nullptr, nullptr, {}), EINVAL);
    EXPECT_FALSE(preread->taken());
    termNode(full);
    FS_Node* outer = initNode(nullptr, "outer", nullptr, false);
    FS_Node* inner = initNode(nullptr, "inner", outer, false);
    EXPECT_EQ(TakeChildrenOf(inner, outer), engine_error::kBadArgument);
    EXPECT_EQ(GetParentNode(inner), outer);
    termNode(outer);
}

// An adding's folders read ahead and the paths it adds alone fill one room: a folder's own
// node takes its place as its read begins, a path's as it is added; the first item with no
// place is named once, by the read that met it or to the adding, and nothing past it enters.
TEST_F(LayoutFillerTest, AnAddingsReadsAndPathsShareOneRoomAndNameTheFirstPastIt) {
    using engine::filetree::ItemRoom;
    for (const char* file : {"room/a/1", "room/a/2", "room/a/3", "room/b/4", "room/b/5",
                             "room/x"})
        scratch.WriteFile(file, "");
    const auto at = [this](const char* relative) {
        return QString::fromStdString((scratch.Path() / "room" / relative).string());
    };
    struct Case {
        const char* name;
        std::shared_ptr<ItemRoom> room;  // null: the adding's own, of the cap
        size_t items;                    // in the layout afterwards
        std::vector<QString> named;      // by the reads, then by the adding
    };
    const Case cases[] = {
        {"room for all", std::make_shared<ItemRoom>(9), 8, {}},
        {"none given: the cap's", nullptr, 8, {}},
        {"full inside the second folder", std::make_shared<ItemRoom>(6), 6, {at("b/5")}},
        {"full before the second folder's node", std::make_shared<ItemRoom>(4), 4, {at("b")}},
        {"full before the file", std::make_shared<ItemRoom>(3), 3, {at("a/3")}},
        {"room of 0", std::make_shared<ItemRoom>(0), 0, {at("a")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FS_Node* layout = initNode(nullptr, "layout", nullptr, false);
        std::vector<QString> named;
        LayoutFiller::Adding adding{
            [](const QString& path) { return !path.endsWith(QStringLiteral("/x")); },
            [](const QString& path) {
                return std::make_shared<PrereadFolder>(
                    path.toStdString(), [](PrereadFolder& into) {
                        engine::filetree::FolderReadRules rules;
                        rules.stop = into.stop();
                        rules.room = into.room();
                        rules.onLeftOut = [&into](const engine::filetree::LeftOutItem& item) {
                            into.leftOut().push_back(item);
                        };
                        return engine::filetree::ReadFolderInto(into.path(), nullptr,
                                                                into.node(), rules)
                            .error;
                    });
            },
            [&](const QString& path) {
                FS_Node* node = initNode(nullptr, path.toUtf8().constData(), layout, false);
                if (auto preread = PrereadOffer::Take(path.toStdString())) {
                    std::vector<engine::filetree::LeftOutItem> leftOut;
                    preread->TakeInto(node, &leftOut, {});
                    for (const auto& item : leftOut)
                        named.push_back(QString::fromStdString(item.path));
                }
                return true;
            },
            [] {},
            {}};
        adding.room = c.room;
        adding.pastCap = [&named](const QString& path) { named.push_back(path); };
        const auto filler =
            LayoutFiller::Add({at("a"), at("x"), at("b")}, std::move(adding), {}, {});
        ASSERT_NE(filler, nullptr);
        ASSERT_TRUE(testsupport::pumpUntil([&] { return !filler->isRunning(); }, 60000));
        EXPECT_EQ(CountBelow(layout), c.items);
        EXPECT_EQ(named, c.named);
        termNode(layout);
    }
}

// Paths added at once fill the room too, and a folder read there (a link to one) with them.
TEST_F(LayoutFillerTest, PathsAddedAtOnceFillTheRoomAndOfferItToTheirReads) {
    const auto room = std::make_shared<engine::filetree::ItemRoom>(2);
    std::vector<QString> added;
    std::vector<QString> named;
    std::vector<bool> offered;
    LayoutFiller::Adding adding{[](const QString&) { return false; },
                                [](const QString&) { return nullptr; },
                                [&](const QString& path) {
                                    added.push_back(path);
                                    offered.push_back(PrereadOffer::Room() == room);
                                    return true;
                                },
                                [] {},
                                {}};
    adding.room = room;
    adding.pastCap = [&named](const QString& path) { named.push_back(path); };
    EXPECT_EQ(LayoutFiller::Add({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                 QStringLiteral("d")},
                                std::move(adding), {}, {}),
              nullptr);
    EXPECT_EQ(added, (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(offered, (std::vector<bool>{true, true}));
    EXPECT_EQ(named, std::vector<QString>{QStringLiteral("c")});
    EXPECT_EQ(PrereadOffer::Room(), nullptr);
}

// Many chosen paths are checked on the worker: a check held at a gate leaves the main thread
// turning and adding nothing, and the sheet counts the paths checked. Then the paths go in in
// their order, the folder among them read ahead and offered, each refused one named once in
// its place; a Cancel after the first turn keeps what came in and still finishes.
TEST_F(LayoutFillerTest, ManyPathsAreCheckedOnTheWorkerAndAddedInOrderEachRefusedOneNamedOnce) {
    scratch.WriteFile("small/a", "");
    const QString small = QString::fromStdString((scratch.Path() / "small").string());
    constexpr int kPaths = 600;
    constexpr int kHeldAt = 150;
    QStringList paths;
    for (int i = 0; i < kPaths; ++i)
        paths << (i == 7 ? small : QStringLiteral("/chosen/%1").arg(i));
    const auto refused = [](const QString& path) { return path.endsWith(u'3'); };
    platform::kit::Window window;
    FillSheet sheet{&window, new QDialog(&window), nullptr, new QLabel(&window), nullptr, nullptr};
    for (const bool cancelAfterFirstTurn : {false, true}) {
        SCOPED_TRACE(cancelAfterFirstTurn ? "cancelled" : "whole");
        std::atomic<bool> gate{false};
        std::atomic<bool> checkedOnMain{false};
        std::vector<std::pair<QString, bool>> told;  // added (true) or refused, in order
        bool offered = false;
        int finished = 0;
        bool cancel = false;
        LayoutFiller::Adding adding{
            [](const QString& path) { return !path.startsWith(QStringLiteral("/chosen/")); },
            [this](const QString& path) { return Preread(path.toStdString()); },
            [&](const QString& path) {
                told.emplace_back(path, true);
                if (path == small)
                    offered = PrereadOffer::Take(path.toStdString()) != nullptr;
                return true;
            },
            [&] { ++finished; },
            {}};
        adding.refusal = [&](const QString& path) -> std::optional<gui::LeftOutReason> {
            checkedOnMain = checkedOnMain || OnMainThread();
            if (path == QStringLiteral("/chosen/%1").arg(kHeldAt))
                while (!gate)
                    std::this_thread::yield();
            return refused(path) ? std::optional(gui::LeftOutReason::kFilter) : std::nullopt;
        };
        adding.refused = [&](const QString& path, gui::LeftOutReason why) {
            EXPECT_EQ(why, gui::LeftOutReason::kFilter);
            told.emplace_back(path, false);
        };
        adding.shown = [&] { cancel = cancelAfterFirstTurn; };
        const auto filler =
            LayoutFiller::Add(paths, std::move(adding), sheet, [&] { return cancel; });
        ASSERT_NE(filler, nullptr);
        const QString held = QString::number(kHeldAt) + gui::GuiString(gui::GuiKey("Items String"));
        ASSERT_TRUE(testsupport::pumpUntil([&] { return sheet.text->text() == held; }, 60000))
            << sheet.text->text().toStdString();
        EXPECT_TRUE(told.empty());
        EXPECT_TRUE(filler->isRunning());
        gate = true;
        ASSERT_TRUE(testsupport::pumpUntil([&] { return !filler->isRunning(); }, 60000));
        EXPECT_FALSE(checkedOnMain.load());
        EXPECT_EQ(finished, 1);
        std::vector<std::pair<QString, bool>> expected;
        for (const QString& path : paths)
            expected.emplace_back(path, !refused(path));
        if (cancelAfterFirstTurn) {
            // The folder ends its turn, if time did not first: the Cancel comes after it.
            ASSERT_FALSE(told.empty());
            EXPECT_LE(told.size(), size_t{8});
            expected.resize(told.size());
        } else {
            EXPECT_TRUE(offered);
        }
        EXPECT_EQ(told, expected);
    }
}

}  // namespace
