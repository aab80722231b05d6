#include "GUI/LayoutFill/PrereadFolder.h"

#include <cerrno>
#include <memory>
#include <utility>

#include "Platform/Kit/Core/Memory/FreeOffMainThread.h"

namespace gui::layoutfill {
namespace {

std::vector<std::shared_ptr<PrereadFolder>>& Offered() {
    static std::vector<std::shared_ptr<PrereadFolder>> offered;
    return offered;
}

std::shared_ptr<engine::filetree::ItemRoom>& OfferedRoom() {
    static std::shared_ptr<engine::filetree::ItemRoom> room;
    return room;
}

}  // namespace

PrereadFolder::PrereadFolder(std::string path, Reader reader, Dispose dispose)
    : path_(std::move(path)),
      reader_(std::move(reader)),
      dispose_(std::move(dispose)),
      node_(initNode(nullptr, "folder", nullptr, false)) {}

PrereadFolder::~PrereadFolder() {
    // What the read noted of a million items (its steps, the nodes made, what it left out)
    // takes the main thread a good part of a tenth to free.
    struct Notes {
        std::vector<Pending> steps;
        std::vector<FS_Node*> made;
        std::vector<engine::filetree::LeftOutItem> leftOut;
    };
    platform::kit::freeOffMainThread(std::make_unique<Notes>(
        Notes{std::move(steps_), std::move(made_), std::move(leftOut_)}));
    if (node_ == nullptr)
        return;
    // A read no step was replayed of is nobody's yet (a cancelled fill lets it go on its
    // worker); one replayed in part goes back through the layout, on the main thread.
    if (dispose_ && replayed_ > 0)
        dispose_(node_);
    else
        platform::kit::freeOffMainThread(std::unique_ptr<FS_Node>(node_));
}

void PrereadFolder::Read(const std::atomic<bool>& stop) {
    std::atomic<uint64_t> items{0};
    Read(stop, items);
}

void PrereadFolder::Read(const std::atomic<bool>& stop, std::atomic<uint64_t>& items) {
    stop_ = &stop;
    items_ = &items;
    place_ = room_ != nullptr ? room_->Take() : engine::filetree::ItemRoom::Place::kTaken;
    if (place_ == engine::filetree::ItemRoom::Place::kTaken)
        error_ = reader_ ? reader_(*this) : EINVAL;
    else
        CountPast(stop);
    if (!counted_)
        items += GetNumberOfChildren(node_);
    // A stopped read is never taken.
    if (!stop)
        CountFolderTotals(node_);
    stop_ = nullptr;
    items_ = nullptr;
}

// A folder past the cap is not read; what it holds is counted as left out with it.
void PrereadFolder::CountPast(const std::atomic<bool>& stop) {
    engine::filetree::FolderReadRules rules;
    rules.room = room_;
    rules.stop = &stop;
    engine::filetree::CountItemsBelow(path_, rules);
}

void PrereadFolder::Count(size_t entries) {
    counted_ = true;
    if (items_ != nullptr)
        *items_ += entries;
}

void PrereadFolder::ForgetMade(FS_Node* node) {
    if (!made_.empty() && made_.back() == node)
        made_.pop_back();
    else
        std::erase(made_, node);
}

bool PrereadFolder::Replay(size_t count) {
    for (; count > 0 && replayed_ < steps_.size(); --count) {
        Pending& pending = steps_[replayed_++];
        const bool kept = pending.step();
        // Let go as it goes: freeing tens of thousands of steps at the end would hold the
        // main thread in one piece.
        pending.step = nullptr;
        if (!kept) {
            RemoveMadeFrom(pending.madeBefore);
            replayed_ = steps_.size();
            error_ = ENOSPC;
        }
    }
    return replayed_ == steps_.size();
}

// Latest first, so a folder goes after everything made inside it.
void PrereadFolder::RemoveMadeFrom(size_t first) {
    while (made_.size() > first) {
        FS_Node* node = made_.back();
        made_.pop_back();
        if (FS_Node* parent = GetParentNode(node))
            RemoveChildNode(parent, node, true);
    }
}

int PrereadFolder::TakeInto(
    FS_Node* parent, std::vector<engine::filetree::LeftOutItem>* leftOut,
    const std::function<void(const engine::filetree::LeftOutItem&)>& onLeftOut) {
    if (node_ == nullptr || parent == nullptr || TakeChildrenOf(parent, node_) != 0)
        return EINVAL;
    termNode(node_);
    node_ = nullptr;
    for (const auto& item : leftOut_) {
        if (leftOut != nullptr)
            leftOut->push_back(item);
        if (onLeftOut)
            onLeftOut(item);
    }
    return error_;
}

PrereadOffer::PrereadOffer(std::vector<std::shared_ptr<PrereadFolder>> folders,
                           std::shared_ptr<engine::filetree::ItemRoom> room)
    : previous_(std::exchange(Offered(), std::move(folders))),
      previousRoom_(std::exchange(OfferedRoom(), std::move(room))) {}

PrereadOffer::~PrereadOffer() {
    Offered() = std::move(previous_);
    OfferedRoom() = std::move(previousRoom_);
}

std::shared_ptr<engine::filetree::ItemRoom> PrereadOffer::Room() {
    return OfferedRoom();
}

std::shared_ptr<PrereadFolder> PrereadOffer::Take(const std::string& path) {
    for (auto& folder : Offered()) {
        if (folder != nullptr && !folder->taken() && folder->path() == path)
            return folder;
    }
    return nullptr;
}

}  // namespace gui::layoutfill
