#pragma once
// The document of a project window: it reads and writes the project file record, hands a
// read record to its window before the window loads, and refuses to close while its window
// is at work.

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>

#include "GUI/ProjectWindow/Core/LayoutRecordItems.h"
#include "GUI/ProjectWindow/Core/LayoutsWorkedAhead.h"
#include "Platform/Kit/Widgets/Documents/Document.h"

class LayoutFileIO;

namespace platform::kit {
class DocumentWork;
}

namespace gui {

class BaseLayoutWinCtlr;
class DecodedMaps;

class ProjectDocument : public platform::kit::Document {
  public:
    using WindowFactory = std::function<std::unique_ptr<BaseLayoutWinCtlr>()>;

    // A read record's blocks are decoded as far as `recordItems` asks; the first
    // `audioTracksMeasuredAhead` files of its list are measured and the first
    // `videoTracksScannedAhead` movies scanned as the record is read, and `workAhead` works
    // out what the window needs of them there.
    explicit ProjectDocument(WindowFactory makeWindow, LayoutRecordItems recordItems = {},
                             std::size_t audioTracksMeasuredAhead = 0,
                             LayoutsAheadStep workAhead = nullptr,
                             std::size_t videoTracksScannedAhead = 0);
    ~ProjectDocument() override;

    void makeWindowControllers() override;
    // Keeps the record parsed from `data`; true for any data.
    bool readFromData(const QByteArray& data, const QString& type) override;
    // Reads the record, then decodes its layouts' blocks there, off the main thread when the
    // file is opened in the background; the window takes them as it loads the record.
    bool readFromFile(const QString& path, const QString& type) override;
    // The window's blocks are encoded, the record written and the file replaced on a worker,
    // under a progress sheet with its Cancel; the window is busy meanwhile, and a save asked
    // meanwhile follows it. Without a window the file is written at once.
    void writeToFileThen(const QString& path, const QString& type,
                         std::function<void(WriteEnd end)> done) override;
    // Writes fileToWrite(path) at once.
    bool writeToFile(const QString& path, const QString& type) override;
    // hook: the file a save asked to write `path` writes, once what must come first is done;
    // on the main thread, before anything is written. `path` here.
    virtual QString fileToWrite(const QString& path) { return path; }
    // A fresh record, kept in place of the one held, filled by the window's saveLayout.
    std::optional<QByteArray> dataOfType(const QString& type) override;
    // A busy window's workers report to it: it must not go away under them.
    bool canClose() override;
    // A quit gives up the window's checks before a burn (see BaseLayoutWinCtlr).
    bool stopWorkForQuit(std::function<void()> stopped) override;

    // The first window controller; null before makeWindowControllers.
    BaseLayoutWinCtlr* projectWindow() const;
    // The record read from the file or written by the last save; null for a new document.
    const std::shared_ptr<LayoutFileIO>& layoutFile() const { return layoutFile_; }

  private:
    WindowFactory makeWindow_;
    LayoutRecordItems recordItems_;
    std::size_t audioTracksMeasuredAhead_;
    LayoutsAheadStep workAhead_;
    std::size_t videoTracksScannedAhead_;
    std::shared_ptr<LayoutFileIO> layoutFile_;
    std::shared_ptr<DecodedMaps> decodedMaps_;
    std::unique_ptr<platform::kit::DocumentWork> saving_;
    std::deque<std::function<void()>> savesWaiting_;  // asked while saving_ runs
};

}  // namespace gui
