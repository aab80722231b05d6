#include "GUI/Mp3Layout/Mp3AacConversion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <string_view>
#include <vector>

#include "Engine/Audio/AudioBMP_Mgr.h"
#include "GUI/DataLayout/LayoutDrags.h"
#include "GUI/LeftOut/CancelledConversion.h"
#include "GUI/LeftOut/LeftOutFiles.h"
#include "GUI/Mp3Layout/Mp3LayoutCtlr.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Core/Threads/MainThread.h"

namespace gui {

struct Mp3AacConversion::Shared {
    mutable std::mutex mutex;
    std::deque<Entry> waiting;
    std::vector<Entry> done;
    QString current;
    bool running = false;
    uint64_t cancelledThrough = 0;  // entries of this ticket and before were cancelled
    // Stops the conversion under way: set by a Cancel (until the next file starts) and once
    // the model goes. Written under the mutex.
    std::atomic<bool> cancel{false};

    // Takes the next entry to convert; entries cancelled before their turn go to `done`.
    bool Next(Mp3AacConversion::Entry& entry) {
        while (!waiting.empty()) {
            entry = waiting.front();
            waiting.pop_front();
            if (entry.ticket > cancelledThrough) {
                current = QFileInfo(entry.source).fileName();
                cancel = false;
                return true;
            }
            entry.cancelled = true;
            done.push_back(std::move(entry));
        }
        return false;
    }
};

namespace {

// Converts until nothing is waiting, then hands every result to the main thread at once.
void ConvertAll(std::shared_ptr<Mp3AacConversion::Shared> shared,
                std::function<void(std::vector<Mp3AacConversion::Entry>)> deliver) {
    while (true) {
        Mp3AacConversion::Entry entry;
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            if (!shared->Next(entry)) {
                shared->running = false;
                std::vector<Mp3AacConversion::Entry> done;
                done.swap(shared->done);
                platform::kit::performOnMainThread(
                    [deliver, done = std::move(done)] { deliver(done); }, false);
                return;
            }
        }
        AudioMeasure measure;
        const std::optional<LeftOutReason> problem = convertedTrackProblem(
            entry.source, entry.output,
            [&] {
                // A destination not ending in ".wav" is written as AIFF.
                AudioBMP_Mgr converter({{platform::kit::nativePath(entry.source).toStdString(),
                                         platform::kit::nativePath(entry.output).toStdString()}},
                                       nullptr, &shared->cancel);
                return converter.convertFile() == AudioBMP_Mgr::Result::kDone;
            },
            &measure);
        entry.problem = problem.value_or(entry.problem);
        std::lock_guard<std::mutex> lock(shared->mutex);
        entry.cancelled = entry.ticket <= shared->cancelledThrough;
        entry.converted = !problem && !entry.cancelled;
        shared->done.push_back(std::move(entry));
    }
}

// A failed conversion's output and the folder made for it.
void RemoveOutput(const QString& output) {
    if (tmpFolderMgr != nullptr)
        tmpFolderMgr->removeTempFile(output);
}

}  // namespace

Mp3AacConversion::Mp3AacConversion(Mp3LayoutCtlr& model)
    : model_(model), shared_(std::make_shared<Shared>()) {}

Mp3AacConversion::~Mp3AacConversion() {
    cancel();
}

void Mp3AacConversion::cancel() {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->cancelledThrough = lastTicket_;
    if (shared_->running)
        shared_->cancel = true;
}

QString Mp3AacConversion::currentFile() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->current;
}

bool Mp3AacConversion::isRunning() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->running;
}

void Mp3AacConversion::enqueue(const QString& source, FS_Node* parent) {
    if (source.isEmpty())
        return;
    const QString name = QFileInfo(source).completeBaseName() + QStringLiteral(".aif");
    const QString output = tmpFolderMgr != nullptr
                               ? tmpFolderMgr->getTempFilePathBySizeDesiredName(4096, name)
                               : QString();
    if (output.isEmpty()) {
        model_.Post(PYQ_FinishedConvertingAACToAIFFNotification);
        model_.Post(PYQ_NoFreeSpaceNotification);
        return;
    }
    Entry entry;
    entry.output = output;
    entry.source = source;
    entry.parent = parent;
    // A folder of no source of its own holds a folder read ahead of a drop, which reaches the
    // tree as the node made of the source's own folder.
    if (parent != nullptr && std::string_view(GetFullPathNameNode(parent)) == "-")
        entry.sourceFolder =
            platform::kit::nativePath(QFileInfo(source).absolutePath()).toStdString();
    PlaceNew(entry);
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->waiting.push_back(std::move(entry));
    if (shared_->running)
        return;
    shared_->running = true;
    std::weak_ptr<int> life = life_;
    platform::kit::detachThread([shared = shared_, life, this] {
        ConvertAll(shared, [life, this](std::vector<Entry> entries) {
            if (life.expired()) {
                for (const Entry& entry : entries)
                    RemoveOutput(entry.output);
                return;
            }
            TakeResults(entries);
        });
    });
}

void Mp3AacConversion::PlaceNew(Entry& entry) {
    const uint32_t listed = SizeOfList(model_.listRef_);
    FS_Node* last = listed > 0 ? NodeAtIndex(model_.listRef_, listed - 1) : nullptr;
    entry.after = lastQueued_.ticket != 0 && lastQueued_.lastListed == last
                      ? Anchor{nullptr, lastQueued_.ticket}
                      : Anchor{last, 0};
    entry.ticket = ++lastTicket_;
    lastQueued_ = {entry.ticket, last};
}

FS_Node* Mp3AacConversion::FollowedFile(const Entry& entry) const {
    Anchor at = entry.after;
    while (at.ticket != 0) {
        const auto it = placed_.find(at.ticket);
        if (it == placed_.end())
            return nullptr;
        at = it->second;
    }
    return at.node;
}

void Mp3AacConversion::TakeResults(const std::vector<Entry>& entries) {
    LeftOutFiles invalid;
    LeftOutFiles cancelled;
    for (const Entry& entry : entries) {
        // Not added: what follows it takes its place.
        placed_[entry.ticket] = entry.after;
        if (entry.converted) {
            if (FS_Node* node = AddConverted(entry))
                placed_[entry.ticket] = {node, 0};
            continue;
        }
        // A file that was not converted leaves nothing behind and nothing to burn.
        RemoveOutput(entry.output);
        if (entry.cancelled)
            cancelled.push_back(cancelledConversion(entry.source));
        else
            invalid.push_back({entry.source, entry.problem});
    }
    // A run cancelled whole changed nothing.
    if (cancelled.size() < entries.size()) {
        TreeInfo(model_.treeData_, nullptr, nullptr, nullptr, nullptr, true);
        model_.Reload();
        model_.playList_.reload();
        model_.Post(PYQ_FilesAddedNotification);
        model_.Post(PYQ_LayoutChangedNotification);
    }
    model_.Post(PYQ_FinishedConvertingAACToAIFFNotification,
                cancelledConversionUserInfo(cancelled));
    // After the progress sheet closed, so that the window can say so.
    if (!invalid.empty())
        model_.Post(PYQ_InvalidAudioFileDroppedNotification, leftOutUserInfo(invalid));
}

// The folder may have left the layout meanwhile, or reached it as another node (see
// `sourceFolder`). The handle is only compared with the tree's live folders; failing it, the
// result goes to the folder made of the source's own folder when it was read ahead, else to
// the root.
FS_Node* Mp3AacConversion::ParentOf(const Entry& entry) const {
    FS_Tree* tree = model_.treeData_;
    FS_Node* sourceFolder = nullptr;
    for (FS_Node* node : datalayout::nodesOfTree(tree)) {
        if (IsFolderNode(node) == 0)
            continue;
        if (node == entry.parent)
            return node;
        if (sourceFolder == nullptr && !entry.sourceFolder.empty() &&
            entry.sourceFolder == GetFullPathNameNode(node))
            sourceFolder = node;
    }
    return sourceFolder != nullptr ? sourceFolder : GetRootTreeNode(tree);
}

FS_Node* Mp3AacConversion::AddConverted(const Entry& entry) {
    FS_Tree* tree = model_.treeData_;
    const QByteArray path = platform::kit::nativePath(entry.output);
    FS_Node* node = initNode(
        path.constData(), platform::kit::nativePath(QFileInfo(entry.output).fileName()).constData(),
        nullptr, false);
    // The project keeps the user's file: the conversion goes with the temporary folder.
    if (node != nullptr)
        SetOriginPathNode(node, platform::kit::nativePath(entry.source).constData());
    if (IsValid(node) == 0 || !model_.QueueForEncoding(node)) {
        termNode(node);
        return nullptr;
    }
    if (AddTreeNode(tree, node, ParentOf(entry)) != 0) {
        model_.Discard(node);
        return nullptr;
    }
    model_.InsertInPlayListAfter(node, FollowedFile(entry));
    model_.setupNodeInfo(node);
    model_.Reload();
    return node;
}

}  // namespace gui
