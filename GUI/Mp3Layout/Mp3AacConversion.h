#pragma once
// The AAC files of an MP3 CD, converted to temporary AIFF files on a worker before they enter
// the layout like any other audio file. The queue is shared with the worker under one lock;
// everything that touches the layout runs on the main thread once the worker has converted
// every file queued, also those queued while it worked. A result takes the place in the play
// list the file had when it was queued, so a drop keeps its order.

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "Engine/FileTree/FileTreeHandles.h"
#include "GUI/LeftOut/LeftOutFiles.h"

namespace gui {

class Mp3LayoutCtlr;

class Mp3AacConversion {
  public:
    explicit Mp3AacConversion(Mp3LayoutCtlr& model);
    // A running worker is asked to stop; what it converted is not added.
    ~Mp3AacConversion();
    Mp3AacConversion(const Mp3AacConversion&) = delete;
    Mp3AacConversion& operator=(const Mp3AacConversion&) = delete;

    // Queues `source` for the folder `parent` (null: the root) and starts a run unless one is
    // active. Without a temporary path the file is left out and the window told.
    void enqueue(const QString& source, FS_Node* parent);
    // The name of the file being converted; empty before the first.
    QString currentFile() const;
    bool isRunning() const;
    // The user's Cancel: the file being converted is given up and no file queued so far is
    // converted or added; their temporary files go, and the run's end names them.
    void cancel();

    // What a result follows in the play list: a file, or the result of an entry queued before
    // it (its ticket); neither puts it first.
    struct Anchor {
        FS_Node* node = nullptr;  // only compared with the list's entries, never followed
        uint64_t ticket = 0;
    };
    struct Entry {
        QString output;  // the AIFF file
        QString source;
        FS_Node* parent = nullptr;  // checked against the tree before use, never followed
        // Where the source lies: a folder read ahead reaches the tree as another node.
        std::string sourceFolder;
        Anchor after;
        uint64_t ticket = 0;
        bool converted = false;
        bool cancelled = false;
        LeftOutReason problem = LeftOutReason::kNotConverted;  // when not converted
    };
    struct Shared;

  private:
    void TakeResults(const std::vector<Entry>& entries);
    // The node the result was added as; null when it was not.
    FS_Node* AddConverted(const Entry& entry);
    // The live folder of the tree the entry's result goes into; the root when it left.
    FS_Node* ParentOf(const Entry& entry) const;
    // Gives a new entry its ticket and its place: behind the play list's last file, or behind
    // the entry queued just before it when nothing was listed since.
    void PlaceNew(Entry& entry);
    // The play-list file the entry's result follows now; null for the first place.
    FS_Node* FollowedFile(const Entry& entry) const;

    Mp3LayoutCtlr& model_;
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
    // Main thread only: the last ticket given, the last entry queued with the list's last
    // file then, and where each delivered entry went (its node, or its own anchor).
    uint64_t lastTicket_ = 0;
    struct Queued {
        uint64_t ticket = 0;
        FS_Node* lastListed = nullptr;
    } lastQueued_;
    std::map<uint64_t, Anchor> placed_;
};

}  // namespace gui
