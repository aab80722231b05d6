#include "GUI/LayoutFill/LayoutFiller.h"

#include <sys/stat.h>

#include <QAbstractButton>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <chrono>
#include <optional>

#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Core/Memory/FreeOffMainThread.h"
#include "Platform/Kit/Core/Threads/Timer.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "Platform/Kit/Widgets/Windows/Window.h"

namespace gui::layoutfill {
namespace {

// A turn replays steps in small batches until this much time went by, so that slow steps
// (a temporary file made for each) and quick ones alike leave the window answering.
constexpr std::chrono::milliseconds kReplayTurn{20};
constexpr size_t kReplayBatch = 16;
// Files alone are added at once up to this many; more are added in turns.
constexpr qsizetype kFilesAtOnce = 256;
// The sheet shows on the third poll of a fill still running: a quick one shows nothing.
constexpr int kPollsBeforeSheet = 3;

std::vector<const LayoutFiller*>& Running() {
    static std::vector<const LayoutFiller*> running;
    return running;
}

template <class T>
QPointer<T> Child(QWidget* window, const char* name) {
    return window != nullptr ? window->findChild<T*>(QLatin1String(name)) : nullptr;
}

}  // namespace

bool IsFolderItself(const QString& path) {
    struct stat st {};
    return ::lstat(platform::kit::nativePath(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

FillSheet FillSheet::of(QWidget* window) {
    return {window,
            Child<QDialog>(window, "PSWindow"),
            Child<QLabel>(window, "PSTitleField"),
            Child<QLabel>(window, "PStextField"),
            Child<QProgressBar>(window, "PSprogressBar"),
            Child<QAbstractButton>(window, "PSImageCancelButton")};
}

LayoutFiller::ReadAhead LayoutFiller::Both(ReadAhead first, ReadAhead second) {
    if (!second.work)
        return first;
    if (first.then)
        return {std::move(first.work), nullptr,
                [then = std::move(first.then), second = std::move(second)] {
                    return Both(then(), second);
                }};
    return {[first = first.work, second = second.work](const std::atomic<bool>& stop,
                                                       std::atomic<uint64_t>& items) {
                if (first)
                    first(stop, items);
                if (!stop)
                    second(stop, items);
            },
            [first = first.offer, second = second.offer]() -> std::shared_ptr<void> {
                using Held = std::pair<std::shared_ptr<void>, std::shared_ptr<void>>;
                return std::make_shared<Held>(first ? first() : nullptr,
                                              second ? second() : nullptr);
            }};
}

LayoutFiller::ReadAhead LayoutFiller::ReadingOf(
    std::vector<std::shared_ptr<PrereadFolder>> folders,
    std::shared_ptr<engine::filetree::ItemRoom> room) {
    auto shared = std::make_shared<std::vector<std::shared_ptr<PrereadFolder>>>(std::move(folders));
    return {[shared](const std::atomic<bool>& stop, std::atomic<uint64_t>& items) {
                for (const auto& folder : *shared) {
                    if (stop)
                        break;
                    folder->Read(stop, items);
                }
            },
            [shared, room = std::move(room)] {
                return std::make_shared<PrereadOffer>(*shared, room);
            }};
}

LayoutFiller::LayoutFiller(ReadAhead ahead, std::vector<Step> steps, FillSheet sheet,
                           std::function<bool()> cancelled, std::function<void(End end)> done)
    : ahead_(std::move(ahead)),
      steps_(std::move(steps)),
      sheet_(std::move(sheet)),
      cancelled_(std::move(cancelled)),
      done_(std::move(done)) {
    Running().push_back(this);
    if (sheet_.cancel != nullptr)
        cancelConnection_ = QObject::connect(sheet_.cancel, &QAbstractButton::clicked,
                                             [this] { cancelledByUser_ = true; });
    poll_ = platform::kit::Timer::scheduled(0.1, true, [this](platform::kit::Timer&) { Poll(); });
    walk_ = std::make_shared<Walk>();
    StartWorker();
}

void LayoutFiller::StartWorker() {
    walk_->work = std::move(ahead_.work);
    walk_->read = false;
    worker_ = std::jthread([walk = walk_]() mutable {
        if (walk->work)
            walk->work(walk->stop, walk->items);
        walk->read = true;
        // What a stopped read made goes here, unless the fill still holds it.
        walk.reset();
    });
}

LayoutFiller::~LayoutFiller() {
    LetWorkerGo();
    QObject::disconnect(cancelConnection_);
    if (poll_ != nullptr)
        poll_->invalidate();
    if (stepper_ != nullptr)
        stepper_->invalidate();
    std::erase(Running(), this);
}

bool LayoutFiller::isFilling(const QWidget* window) {
    return std::any_of(Running().begin(), Running().end(), [window](const LayoutFiller* filler) {
        return filler->running_ && filler->sheet_.window == window;
    });
}

bool LayoutFiller::anyRunning() {
    return std::any_of(Running().begin(), Running().end(),
                       [](const LayoutFiller* filler) { return filler->running_; });
}

LayoutFiller::Step LayoutFiller::ReplayOf(std::shared_ptr<PrereadFolder> folder) {
    return [folder = std::move(folder)] {
        const auto started = std::chrono::steady_clock::now();
        while (!folder->Replay(kReplayBatch)) {
            if (std::chrono::steady_clock::now() - started >= kReplayTurn)
                return StepEnd::kAgain;
        }
        return StepEnd::kDone;
    };
}

LayoutFiller::Step LayoutFiller::Once(std::function<void()> step) {
    return [step = std::move(step)] {
        step();
        return StepEnd::kDone;
    };
}

void LayoutFiller::Poll() {
    if (!running_)
        return;
    if (cancelledByUser_ || (cancelled_ && cancelled_())) {
        Finish(End::kCancelled);
        return;
    }
    ShowProgress();
    if (walk_->read && stepper_ == nullptr) {
        worker_.join();
        if (ahead_.then) {
            ahead_ = ahead_.then();
            StartWorker();
            return;
        }
        stepper_ = platform::kit::Timer::scheduled(0.0, true,
                                                   [this](platform::kit::Timer&) { RunStep(); });
    }
}

void LayoutFiller::ShowProgress() {
    if (sheet_.sheet == nullptr)
        return;
    // A sheet a step showed (the AAC conversion's) stays as it is.
    if (++polls_ == kPollsBeforeSheet && !platform::kit::Sheet::isAttached(sheet_.sheet)) {
        if (sheet_.title != nullptr)
            sheet_.title->setText(GuiString(GuiKey("Reading Folders")));
        if (sheet_.bar != nullptr)
            sheet_.bar->setRange(0, 0);
        sheetShown_ = platform::kit::Sheet::begin(
            sheet_.sheet, dynamic_cast<platform::kit::Window*>(sheet_.window.data()), {});
    }
    if (sheet_.text != nullptr && sheetShown_ && platform::kit::Sheet::isAttached(sheet_.sheet))
        sheet_.text->setText(QString::number(walk_->items) + GuiString(GuiKey("Items String")));
}

void LayoutFiller::RunStep() {
    if (!running_)
        return;
    if (cancelledByUser_ || (cancelled_ && cancelled_())) {
        Finish(End::kCancelled);
        return;
    }
    if (next_ == steps_.size()) {
        Finish(End::kCompleted);
        return;
    }
    StepEnd end = StepEnd::kDone;
    {
        const std::shared_ptr<void> offer = ahead_.offer ? ahead_.offer() : nullptr;
        end = steps_[next_]();
    }
    if (end == StepEnd::kDone)
        ++next_;
    else if (end == StepEnd::kStop)
        Finish(End::kStopped);
}

namespace {

// Whether the item of `path` has its place in `room`: taken now, or by `folder`'s read as it
// began. The first one past the cap is told.
bool HasPlace(const LayoutFiller::Adding& adding, engine::filetree::ItemRoom& room,
              const PrereadFolder* folder, const QString& path) {
    const auto place = folder != nullptr ? folder->place() : room.Take();
    if (place == engine::filetree::ItemRoom::Place::kFirstPast && adding.pastCap)
        adding.pastCap(path);
    return place == engine::filetree::ItemRoom::Place::kTaken;
}

// One path of an adding, checked: why it stays out, or whether its folder is read ahead,
// and that read once made.
struct Chosen {
    QString path;
    std::optional<LeftOutReason> refused{};
    bool readsAhead = false;
    std::shared_ptr<PrereadFolder> folder{};
    bool replayed = false;
};
using Plan = std::vector<Chosen>;

Plan PlanOf(const QStringList& paths) {
    Plan plan;
    plan.reserve(static_cast<size_t>(paths.size()));
    for (const QString& path : paths)
        plan.push_back({path});
    return plan;
}

// The checks of `chosen`, which ask nothing of the layout: the worker's for a fill.
void Check(const LayoutFiller::Adding& adding, Chosen& chosen) {
    if (adding.refusal)
        chosen.refused = adding.refusal(chosen.path);
    chosen.readsAhead = !chosen.refused && adding.readsAhead(chosen.path);
}

// On the main thread: the reads of the folders checked, sharing the adding's room.
std::vector<std::shared_ptr<PrereadFolder>> MakeReads(
    Plan& plan, const LayoutFiller::Adding& adding,
    const std::shared_ptr<engine::filetree::ItemRoom>& room) {
    std::vector<std::shared_ptr<PrereadFolder>> folders;
    for (Chosen& chosen : plan) {
        if (!chosen.readsAhead || (chosen.folder = adding.preread(chosen.path)) == nullptr)
            continue;
        chosen.folder->shareRoom(room);
        folders.push_back(chosen.folder);
    }
    return folders;
}

// The worker makes `plan` of `paths` and checks every path (each an item read, unless
// `counts` is false: the adding's own work ahead counts them), then the folders to read are
// made on the main thread and read on the worker.
LayoutFiller::ReadAhead CheckingAhead(const QStringList& paths, std::shared_ptr<Plan> plan,
                                      std::shared_ptr<LayoutFiller::Adding> adding,
                                      std::shared_ptr<engine::filetree::ItemRoom> room,
                                      bool counts) {
    // The worker holds the checks alone: the adding's other parts belong to the main thread.
    LayoutFiller::Adding checks;
    checks.readsAhead = adding->readsAhead;
    checks.refusal = adding->refusal;
    return {[paths, plan, checks = std::move(checks), counts](const std::atomic<bool>& stop,
                                                              std::atomic<uint64_t>& items) {
                *plan = PlanOf(paths);
                for (Chosen& chosen : *plan) {
                    if (stop)
                        return;
                    Check(checks, chosen);
                    if (counts)
                        ++items;
                }
            },
            nullptr,
            [plan, adding, room] {
                return LayoutFiller::ReadingOf(MakeReads(*plan, *adding, room), room);
            }};
}

// Adds `plan`'s paths in order until kReplayTurn went by, a folder's read replayed before
// its path and its path ending the turn, so that a Cancel is heard between folders; the
// layout shows each turn's once.
LayoutFiller::Step PathsInTurns(std::shared_ptr<Plan> plan,
                                std::shared_ptr<LayoutFiller::Adding> adding,
                                std::shared_ptr<engine::filetree::ItemRoom> room,
                                std::shared_ptr<bool> added) {
    using StepEnd = LayoutFiller::StepEnd;
    auto next = std::make_shared<size_t>(0);
    return [plan, adding, room, added, next] {
        const auto started = std::chrono::steady_clock::now();
        const auto turnOver = [&started] {
            return std::chrono::steady_clock::now() - started >= kReplayTurn;
        };
        const auto shown = [&adding](StepEnd end) {
            if (adding->shown)
                adding->shown();
            return end;
        };
        while (*next < plan->size()) {
            Chosen& chosen = (*plan)[*next];
            if (chosen.refused) {
                ++*next;
                if (adding->refused)
                    adding->refused(chosen.path, *chosen.refused);
            } else {
                if (adding->layoutTakes && !adding->layoutTakes())
                    return shown(StepEnd::kStop);
                if (chosen.folder != nullptr && !chosen.replayed) {
                    while (!chosen.folder->Replay(kReplayBatch)) {
                        if (turnOver())
                            return shown(StepEnd::kAgain);
                    }
                    // The replay's end ends the turn: a Cancel heard during it keeps the
                    // folder out.
                    chosen.replayed = true;
                    return shown(StepEnd::kAgain);
                }
                ++*next;
                if (HasPlace(*adding, *room, chosen.folder.get(), chosen.path)) {
                    *added = true;
                    if (!adding->addPath(chosen.path))
                        return shown(StepEnd::kStop);
                }
                if (chosen.readsAhead)
                    return shown(*next < plan->size() ? StepEnd::kAgain : StepEnd::kDone);
            }
            if (turnOver())
                return shown(StepEnd::kAgain);
        }
        return shown(StepEnd::kDone);
    };
}

}  // namespace

std::unique_ptr<LayoutFiller> LayoutFiller::Add(const QStringList& paths, Adding adding,
                                                FillSheet sheet, std::function<bool()> cancelled) {
    auto added = std::make_shared<bool>(false);
    auto addPath = std::make_shared<Adding>(std::move(adding));
    auto room = addPath->room != nullptr ? addPath->room : engine::filetree::roomLeftIn(nullptr);
    auto plan = std::make_shared<Plan>();
    ReadAhead ahead;
    // A few paths are checked here; many would hold the window, and go to the worker.
    if (paths.size() <= kFilesAtOnce) {
        *plan = PlanOf(paths);
        for (Chosen& chosen : *plan)
            Check(*addPath, chosen);
        const bool folderAmong = std::any_of(
            plan->begin(), plan->end(), [](const Chosen& chosen) { return chosen.readsAhead; });
        if (!folderAmong && !addPath->also.work) {
            // A link to a folder is read here, into the same room.
            const PrereadOffer offer({}, room);
            const Step step = PathsInTurns(plan, addPath, room, added);
            StepEnd end = StepEnd::kAgain;
            while (end == StepEnd::kAgain)
                end = step();
            if (end == StepEnd::kDone)
                addPath->finish();
            return nullptr;
        }
        ahead = ReadingOf(MakeReads(*plan, *addPath, room), room);
    } else {
        ahead = CheckingAhead(paths, plan, addPath, room, !addPath->also.work);
    }
    return std::make_unique<LayoutFiller>(
        Both(std::move(ahead), std::move(addPath->also)),
        std::vector<Step>{PathsInTurns(plan, addPath, room, added)}, std::move(sheet),
        std::move(cancelled), [addPath, added](End end) {
            // After the progress sheet, so that what follows may show a sheet of its own. A
            // Cancel keeps what was added before it, and what follows an adding follows.
            if (end == End::kCompleted || (end == End::kCancelled && *added))
                addPath->finish();
        });
}

std::unique_ptr<LayoutFiller> LayoutFiller::AddEach(
    const QStringList& paths, ReadAhead ahead, std::function<bool(const QString& path)> addPath,
    std::function<void()> finish, FillSheet sheet) {
    std::vector<Step> steps;
    for (const QString& path : paths)
        steps.push_back(
            [addPath, path] { return addPath(path) ? StepEnd::kDone : StepEnd::kStop; });
    return std::make_unique<LayoutFiller>(std::move(ahead), std::move(steps), std::move(sheet),
                                          nullptr, [finish = std::move(finish)](End end) {
                                              if (end != End::kStopped)
                                                  finish();
                                          });
}

void LayoutFiller::Finish(End end) {
    running_ = false;
    if (poll_ != nullptr)
        poll_->invalidate();
    if (stepper_ != nullptr)
        stepper_->invalidate();
    QObject::disconnect(cancelConnection_);
    LetWorkerGo();
    // The reads not taken go before anyone hears of the end.
    steps_.clear();
    ahead_ = {};
    walk_.reset();
    // Only its own: a step may have shown the same sheet for work that goes on (the AAC
    // conversion's progress).
    if (sheetShown_ && sheet_.sheet != nullptr && platform::kit::Sheet::isAttached(sheet_.sheet)) {
        sheet_.sheet->hide();
        platform::kit::Sheet::end(sheet_.sheet, 1);
    }
    if (done_)
        done_(end);
}

void LayoutFiller::LetWorkerGo() {
    if (walk_ != nullptr)
        walk_->stop = true;
    if (!worker_.joinable())
        return;
    // A read of a million items takes a while to notice the stop: the window does not wait.
    platform::kit::freeOffMainThread(std::make_unique<std::jthread>(std::move(worker_)));
}

}  // namespace gui::layoutfill
