#pragma once
// The MP3 encoder window each project window owns: encodes audio files to MP3 one after the
// other on a worker, with a progress sheet on the project window fed by a 0.2-second timer,
// and ends each run with a notification on the main thread, after the sheet has closed.
//
// Both finishing notifications have the project window's Window as object and the user
// info "NumEncodedKey" (int: files the encoder ran on; MP3 sources only copied are not
// counted), "CancelKey" (bool) and "EncodeFailKey" (bool: any file failed).

#include <QPointer>
#include <QString>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include "Engine/Audio/Mp3EncodeRun.h"
#include "Engine/FileTree/FileTreeHandles.h"
#include "Platform/Kit/Core/Threads/Timer.h"

class QDialog;
class QObject;

namespace platform::kit {
class Window;
}

namespace gui {

class BaseLayoutWinCtlr;

// The settings the stored values give: quality 1 and 2 as they are, any other 0; the bit rate
// held to 0-1000 kbit/s; a channel tag (kMp3Channel...) other than the three is taken as
// stereo, the default.
Mp3EncoderSettings mp3EncoderSettingsOf(qlonglong quality, qlonglong bitRate,
                                        qlonglong channelTag);

class Mp3EncoderWindowController {
  public:
    explicit Mp3EncoderWindowController(BaseLayoutWinCtlr& owner);
    // A run still going is cancelled; its worker then reaches nothing of this controller.
    ~Mp3EncoderWindowController();
    Mp3EncoderWindowController(const Mp3EncoderWindowController&) = delete;
    Mp3EncoderWindowController& operator=(const Mp3EncoderWindowController&) = delete;

    BaseLayoutWinCtlr& owner() const { return owner_; }

    // A conversion: source path -> output path, in path order; MP3 sources are copied
    // unchanged. Ends with PYQ_Mp3FinishedEncodingForAudioConversionNotification.
    void startEncodingFileForAudioConversionWindow(const std::map<QString, QString>& filesToEncode,
                                                   platform::kit::Window* window);
    // An MP3 CD's queue: node -> source path, the nodes in encoding order; each output is
    // the node's full path, shown under its title. Ends with PYQ_Mp3FinishedEncodingNotification.
    void startEncodingFileArrayWindow(const std::map<FS_Node*, QString>& filesToEncode,
                                      const std::vector<FS_Node*>& arrayOfKeys,
                                      platform::kit::Window* window);

    // Cancel of the sheet: the worker stops within one encoder call.
    void cancelEncode(QObject* sender);
    void startEncodeTimer();
    void stopEncodeTimer();
    void encodeTimerFunction(platform::kit::Timer& timer);

    // From a start until the finishing notification was posted.
    bool isEncoding() const { return run_ != nullptr; }
    // The progress sheet, once a run loaded it; null before.
    QDialog* encoderProgressWindow() const { return encoderProgressWindow_; }

    // Test hook: the encoder calls of later runs.
    void setEncoderCalls(const Mp3EncoderCalls& calls) { calls_ = calls; }

  private:
    struct Run;  // what the worker shares with the window
    bool LoadProgressSheet();
    void Start(std::vector<Mp3EncodeJob> jobs, const QString& notification,
               platform::kit::Window* window);
    // Main thread, once the worker is done: bars, timer, sheet, then the notification.
    void Finish(const std::shared_ptr<Run>& run);

    BaseLayoutWinCtlr& owner_;
    QPointer<QDialog> encoderProgressWindow_;
    QPointer<platform::kit::Timer> encodeTimer;
    QPointer<platform::kit::Window> currentWindow;
    std::shared_ptr<Run> run_;
    Mp3EncoderCalls calls_ = DefaultMp3EncoderCalls();
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace gui
