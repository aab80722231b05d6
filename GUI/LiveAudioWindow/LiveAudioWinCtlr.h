#pragma once
// The live-recording project window: the audio CD window with a recording panel. A sound
// input is recorded into an AIFF file in the temporary folder and, when the recording ends,
// appended to the track list. Saving the project moves its recordings beside the project
// file, so that they outlive the temporary folder.

#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

#include "GUI/AudioWindow/AudioWinCtlr.h"
#include "GUI/LiveAudioWindow/LiveRecorder.h"
#include "GUI/LiveAudioWindow/RecordingFile.h"
#include "Platform/Kit/Multimedia/AudioStream.h"

class QAbstractButton;
class QIcon;

namespace gui {

class LevelMeter;

// Not "LiveAudioDoc": the tests' reference windows hold that name.
inline const QString kLiveAudioWindowLayout = QStringLiteral("LiveAudioCDDoc");

class LiveAudioWinCtlr : public AudioWinCtlr {
  public:
    LiveAudioWinCtlr();
    // A running recording is finished (its file closed) but not added.
    ~LiveAudioWinCtlr() override;

    void awakeFromNib() override;
    bool initAudioDeviceAndGUI();
    // "<Live Audio Title> - <display name>".
    QString windowTitleForDocumentDisplayName(const QString& displayName) const;

    // ==== Recording (LiveRecording.cpp) ====
    void LA_doStartRecord(QObject* sender);
    void LA_doStopRecord(QObject* sender);
    void checkToStopRecording(platform::kit::Timer& timer);
    // -1 "Capacity Exceeded", -2 "Device Disappeared"; any other code shows nothing.
    void displayErrorSheet(int32_t code);
    void updateDurationString(uint32_t framesRecorded);
    void updateLightswithLeftRight(int32_t left, int32_t right);
    bool isRecording() const { return m_stopTimer != nullptr; }

    // ==== Inputs, gain and monitoring (LiveInputs.cpp) ====
    void refreshInputDeviceMenu();
    void LA_AudioDeviceChanged(const platform::kit::Notification& notification);
    void LA_doAdjustVolume(QObject* sender);
    void LA_doToggleSpeaker(QObject* sender);

    // ==== Burn: the panel leaves the window while it burns ====
    void BSstartDiscBurn(QObject* sender) override;
    void ASalertOk(QObject* sender) override;
    // Closing the window ends a running recording as the record button does.
    bool windowShouldClose(platform::kit::Window& window) override;

    // ==== Keeping recordings (LiveRecordingsFolder.cpp) ====
    // Moves the tracks' files that lie in a temporary folder into the folder beside
    // `projectPath` ("<name> Recordings") and points the tracks at them. False, with
    // nothing changed for the track that failed, when a file could not be moved.
    bool keepRecordingsBeside(const QString& projectPath);
    static QString recordingsFolderFor(const QString& projectPath);

    // The recording's devices and state: the direction whose devices the input menu lists
    // (1 input), the input and output streams, the gain of each channel from the level
    // slider, the temporary file being recorded and the timer that ends a timed recording.
    int32_t myDirection = 1;
    std::unique_ptr<platform::kit::AudioStream> inputDevice;
    std::unique_ptr<platform::kit::AudioStream> outputDevice;
    double adjustLeft = 1.0;
    double adjustRight = 1.0;
    QString m_curTempFilePath;
    QPointer<platform::kit::Timer> m_stopTimer;

    liveaudio::LiveRecorder& recorder() { return recorder_; }
    int32_t forceQuitCode() const { return recorder_.forceQuitCode(); }

  private:
    void ShowRecordImages(bool recording);
    void DarkenMeters();
    void EnableControls(bool enabled);
    // Steps 7 to 11 of a start: the file, monitoring, the free-space limit and the I/O.
    void StartRecordingInto(uint32_t leftSectors, uint32_t maxSeconds);
    // Appends the finished take of `fileSize` bytes at `path` as a track.
    void AddRecordedTrack(const QString& path, uint64_t fileSize);
    // Removes a recording's file that is no track (and the folder made for it, when empty).
    void ForgetUnopenedFile(const QString& path);
    // The take could not be written whole: `cause` names the file and the system's reason.
    void displayWriteFailure(const QString& cause);
    // Hands `fn` to the main thread; it does not run once the window is gone.
    void OnMainThread(std::function<void()> fn);

    liveaudio::LiveRecorder recorder_;
    std::unique_ptr<liveaudio::RecordingFile> m_outputFile;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace gui
