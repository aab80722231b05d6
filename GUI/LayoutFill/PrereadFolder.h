#pragma once
// A folder read ahead on a worker into a folder node nobody else sees, so that a layout takes
// thousands of items without holding its window. What the read would have done on the main
// thread (queueing a file, a notification, a hand-off) is kept as steps in walk order and
// replayed there; the layout then takes the nodes in one move where it would have read the
// folder.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Engine/FileTree/FileTreeHandles.h"
#include "Engine/FileTree/FolderReader.h"
#include "Engine/FileTree/ItemCap.h"

namespace gui::layoutfill {

class PrereadFolder {
  public:
    // Runs on the worker: reads the folder into `into.node()` by the layout's rules, with
    // `into.stop()` as their stop flag; 0 or the first error.
    using Reader = std::function<int(PrereadFolder& into)>;
    // A step of the main thread; false when the layout must stop taking this folder's items
    // (the step has undone its own item).
    using Step = std::function<bool()>;
    // Told the nodes of a read that was replayed in part and never taken, on the main thread;
    // deletes them. Other reads are freed off the main thread: a half-read tree of a million
    // items would hold it.
    using Dispose = std::function<void(FS_Node* node)>;

    PrereadFolder(std::string path, Reader reader, Dispose dispose = {});
    // Disposes of the nodes not taken.
    ~PrereadFolder();
    PrereadFolder(const PrereadFolder&) = delete;
    PrereadFolder& operator=(const PrereadFolder&) = delete;

    const std::string& path() const { return path_; }

    // ---- the main thread, before the read ----
    // The places of the adding the read belongs to (Engine/FileTree/ItemCap.h): the folder's
    // own node takes one before anything below it, and the reader hands the room to its walk.
    // Without, nothing is counted here and the walk has a room of its own.
    void shareRoom(std::shared_ptr<engine::filetree::ItemRoom> room) { room_ = std::move(room); }

    // ---- the worker ----
    // Reads, then counts the folder totals of what was read (see TakeInto). `items` counts the
    // entries the reader tells of with Count, or else the items read at the top level.
    void Read(const std::atomic<bool>& stop);
    void Read(const std::atomic<bool>& stop, std::atomic<uint64_t>& items);
    FS_Node* node() const { return node_; }
    const std::atomic<bool>* stop() const { return stop_; }
    const std::shared_ptr<engine::filetree::ItemRoom>& room() const { return room_; }
    // For a reader: `entries` more were read (the progress a fill shows).
    void Count(size_t entries);
    std::vector<engine::filetree::LeftOutItem>& leftOut() { return leftOut_; }
    // Readers note every node they keep, in the order made, and the steps that go with them.
    void NoteMade(FS_Node* node) { made_.push_back(node); }
    void ForgetMade(FS_Node* node);
    void AddStep(Step step) { steps_.push_back({std::move(step), made_.size()}); }

    // ---- the main thread ----
    // Runs up to `count` steps; true when none is left. A step that fails removes every node
    // made after its own and ends the replay with ENOSPC.
    bool Replay(size_t count);
    // Moves the nodes read into `parent` (which has no children), with their folder totals,
    // and hands over what the read left out; the read's result. A read that was never made (or was
    // taken) answers EINVAL.
    int TakeInto(FS_Node* parent, std::vector<engine::filetree::LeftOutItem>* leftOut,
                 const std::function<void(const engine::filetree::LeftOutItem&)>& onLeftOut);
    bool taken() const { return node_ == nullptr; }
    // Whether the folder's own node found its place in the room; when not, nothing was read
    // and what it holds was only counted in the room.
    engine::filetree::ItemRoom::Place place() const { return place_; }

  private:
    void CountPast(const std::atomic<bool>& stop);

    struct Pending {
        Step step;
        size_t madeBefore;  // the nodes made when the step was recorded
    };
    void RemoveMadeFrom(size_t first);

    std::string path_;
    Reader reader_;
    Dispose dispose_;
    FS_Node* node_;
    const std::atomic<bool>* stop_ = nullptr;
    std::shared_ptr<engine::filetree::ItemRoom> room_;
    engine::filetree::ItemRoom::Place place_ = engine::filetree::ItemRoom::Place::kTaken;
    std::atomic<uint64_t>* items_ = nullptr;
    bool counted_ = false;
    int error_ = 0;
    std::vector<engine::filetree::LeftOutItem> leftOut_;
    std::vector<FS_Node*> made_;
    std::vector<Pending> steps_;
    size_t replayed_ = 0;
};

// The folders read ahead for the step the main thread is running: the layout's own folder
// read takes one of these in place of reading the disk; and the room of the adding, which a
// folder read on the main thread fills. Main thread only.
class PrereadOffer {
  public:
    explicit PrereadOffer(std::vector<std::shared_ptr<PrereadFolder>> folders,
                          std::shared_ptr<engine::filetree::ItemRoom> room = nullptr);
    ~PrereadOffer();
    PrereadOffer(const PrereadOffer&) = delete;
    PrereadOffer& operator=(const PrereadOffer&) = delete;

    // The offered read of `path` not taken yet; null when none.
    static std::shared_ptr<PrereadFolder> Take(const std::string& path);
    // The room of the adding whose step runs; null when none runs.
    static std::shared_ptr<engine::filetree::ItemRoom> Room();

  private:
    std::vector<std::shared_ptr<PrereadFolder>> previous_;
    std::shared_ptr<engine::filetree::ItemRoom> previousRoom_;
};

}  // namespace gui::layoutfill
