#pragma once
// The AAC files of an MP3 CD, converted to temporary AIFF files on a worker before they enter
// the layout like any other audio file. The queue is shared with the worker under one lock;
// everything that touches the layout runs on the main thread once the worker has converted
// every file queued, also those queued while it worked.

#include <QString>

#include <cstdint>
#include <memory>

#include "Engine/FileTree/FileTreeHandles.h"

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

    struct Entry {
        QString output;  // the AIFF file
        QString source;
        FS_Node* parent = nullptr;  // checked against the tree before use, never followed
        bool converted = false;
        bool cancelled = false;
        uint64_t ticket = 0;  // its place in the order queued
    };
    struct Shared;

  private:
    void TakeResults(const std::vector<Entry>& entries);
    void AddConverted(const Entry& entry);

    Mp3LayoutCtlr& model_;
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace gui
