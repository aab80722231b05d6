#pragma once
// Fills a layout without holding its window: a worker reads ahead the folders the adding will
// take, then the main thread runs the adding's own steps, one per turn of its event loop, with
// those reads offered to the layout's folder reading. A long fill shows the window's progress
// sheet with the count of items read and its Cancel; the layout is busy until the last step.

#include <QPointer>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "Engine/FileTree/ItemCap.h"
#include "GUI/LayoutFill/PrereadFolder.h"
#include "GUI/LeftOut/LeftOutFiles.h"

class QAbstractButton;
class QDialog;
class QLabel;
class QProgressBar;
class QWidget;

namespace platform::kit {
class Timer;
class Window;
}  // namespace platform::kit

namespace gui::layoutfill {

// A folder, not a link to one: what a data or picture layout reads the content of.
bool IsFolderItself(const QString& path);

// The parts of a project window's progress sheet, found by their outlet names.
struct FillSheet {
    QPointer<QWidget> window;
    QPointer<QDialog> sheet;
    QPointer<QLabel> title;
    QPointer<QLabel> text;
    QPointer<QProgressBar> bar;
    QPointer<QAbstractButton> cancel;

    static FillSheet of(QWidget* window);
};

class LayoutFiller {
  public:
    enum class StepEnd { kDone, kAgain, kStop };
    using Step = std::function<StepEnd()>;
    enum class End { kCompleted, kStopped, kCancelled };

    // What runs ahead on the worker, and what the main thread's steps are offered of it.
    struct ReadAhead {
        // Runs on the worker; `stop` asks it to end early, `items` counts what it read.
        std::function<void(const std::atomic<bool>& stop, std::atomic<uint64_t>& items)> work;
        // Runs on the main thread around each step: what it returns is held during the step.
        std::function<std::shared_ptr<void>()> offer;
        // Runs on the main thread once `work` has ended unstopped: what the worker runs next,
        // whose offer is the one the steps get.
        std::function<ReadAhead()> then{};
    };
    // The read-ahead of `folders`, offered to the layouts' folder reading with the room of
    // their adding.
    static ReadAhead ReadingOf(std::vector<std::shared_ptr<PrereadFolder>> folders,
                               std::shared_ptr<engine::filetree::ItemRoom> room = nullptr);
    // `first`'s work (with what follows it), then `second`'s, on the one worker; both
    // offered. `second` has nothing to follow it.
    static ReadAhead Both(ReadAhead first, ReadAhead second);

    // Runs `ahead.work` on a worker, then `steps` in order on the main thread; a step that
    // answers kAgain runs again at the next turn, kStop ends the fill. `cancelled` (or the
    // sheet's Cancel) ends it before the next step. The steps left are not run and what was
    // read ahead is let go. `done` runs once, on the main thread, after the last step, once
    // the progress sheet is gone.
    LayoutFiller(ReadAhead ahead, std::vector<Step> steps, FillSheet sheet,
                 std::function<bool()> cancelled, std::function<void(End end)> done);

    // Why the item at `path` stays out of a layout, or none.
    using Refusal = std::function<std::optional<LeftOutReason>(const QString& path)>;

    // What an adding of paths asks of a fill.
    struct Adding {
        // Whether the adding reads the content of the item at `path`. Asked on the worker of a
        // fill: it asks nothing of the layout.
        std::function<bool(const QString& path)> readsAhead;
        // The layout's reading of that folder, to run on the worker; null reads nothing ahead.
        std::function<std::shared_ptr<PrereadFolder>(const QString& path)> preread;
        // Adds one path on the main thread; false ends the adding there.
        std::function<bool(const QString& path)> addPath;
        // Runs after the last path, and after a Cancel that came when paths were added.
        std::function<void()> finish;
        // Asked before each step: whether the layout can still take paths.
        std::function<bool()> layoutTakes;
        // What else the worker reads (the files' measures), offered to every step; with it
        // the adding always runs as a fill, and it counts the paths as items read.
        ReadAhead also{};
        // The places the layout has left under the item cap (roomLeftIn its tree when the
        // adding starts); null: an empty layout's.
        std::shared_ptr<engine::filetree::ItemRoom> room{};
        // Told a path the room has no place left for, when it is the first item of the adding
        // past the cap; the path is not added.
        std::function<void(const QString& path)> pastCap{};
        // Runs after each turn that may have added paths, before the window answers events
        // again: the layout shows what was added since, once for the whole turn.
        std::function<void()> shown{};
        // Why the item at `path` stays out, or none: asked of every path in order before any
        // is added, on the worker of a fill, so it asks nothing of the layout (it holds copies
        // of the layout's rules). Null: every path goes to addPath.
        Refusal refusal{};
        // Told each path `refusal` left out, on the main thread, in the order of the paths.
        std::function<void(const QString& path, LeftOutReason why)> refused{};
    };
    // Adds `paths` at once when they are few and none of them is a folder to read (null),
    // else starts a fill: its worker checks the paths (many of them; a few are checked here)
    // and reads the folders ahead (those the layout can read on a worker), then the main
    // thread adds the paths in order in turns of a few milliseconds, a folder ending its
    // turn. Each path's own item takes a place in the adding's room (a folder read ahead took
    // its own as its read began), and every read of the adding fills the same room.
    static std::unique_ptr<LayoutFiller> Add(const QStringList& paths, Adding adding,
                                             FillSheet sheet, std::function<bool()> cancelled);
    // Runs `ahead` on a worker, then `addPath` for each of `paths` in order on the main thread;
    // one answering false ends the adding there, having finished it itself. `finish` follows
    // the last path, or a Cancel.
    static std::unique_ptr<LayoutFiller> AddEach(const QStringList& paths, ReadAhead ahead,
                                                 std::function<bool(const QString& path)> addPath,
                                                 std::function<void()> finish, FillSheet sheet);
    // Stops the worker without waiting for it: the read ends on its worker and what it read
    // is let go there. `done` is not called.
    ~LayoutFiller();
    LayoutFiller(const LayoutFiller&) = delete;
    LayoutFiller& operator=(const LayoutFiller&) = delete;

    bool isRunning() const { return running_; }
    // Whether a fill runs in `window`; in any window.
    static bool isFilling(const QWidget* window);
    static bool anyRunning();

    // The step that replays what `folder`'s read left for the main thread, a batch per turn.
    static Step ReplayOf(std::shared_ptr<PrereadFolder> folder);
    // A step that runs once.
    static Step Once(std::function<void()> step);

  private:
    // The read ahead and what its worker shares with the fill; the worker holds it until its
    // end, so that a fill that ended first leaves it nothing to wait for.
    struct Walk {
        std::function<void(const std::atomic<bool>& stop, std::atomic<uint64_t>& items)> work;
        std::atomic<bool> stop{false};
        std::atomic<bool> read{false};
        std::atomic<uint64_t> items{0};
    };

    void StartWorker();
    void Poll();
    void RunStep();
    void ShowProgress();
    void Finish(End end);
    // Stops the worker; one still reading is handed over to be joined off the main thread.
    void LetWorkerGo();

    ReadAhead ahead_;
    std::vector<Step> steps_;
    size_t next_ = 0;
    FillSheet sheet_;
    std::function<bool()> cancelled_;
    std::function<void(End)> done_;
    std::shared_ptr<Walk> walk_;
    bool running_ = true;
    bool cancelledByUser_ = false;
    bool sheetShown_ = false;  // the progress sheet is this fill's
    int polls_ = 0;
    QPointer<platform::kit::Timer> poll_;
    QPointer<platform::kit::Timer> stepper_;
    QMetaObject::Connection cancelConnection_;
    std::jthread worker_;
};

}  // namespace gui::layoutfill
