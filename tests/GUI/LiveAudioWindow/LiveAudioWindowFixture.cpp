/*
 * Sets up and takes down what a live-recording window needs in a test, and gives tests short ways
 * to drive it. A test first installs a scripted sound backend, then opens a window, then records;
 * the helpers work through the shared window pointer, so it must be set before they are called.
 * Takes end up in the window's audio list, from which their count and paths are read back. The
 * destructor undoes the global state in a fixed order, once recordings, documents and workers have
 * finished.
 */
#include "tests/GUI/LiveAudioWindow/LiveAudioWindowFixture.h"

#include "Engine/FileTree/FileTreeHandles.h"
#include "GUI/AudioLayout/AudioLayoutCtlr.h"
#include "GUI/Documents/DocumentTypes.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"

namespace liveaudiowindowtest {

using testsupport::ScriptedDevice;

int16_t MicSample(uint64_t frame, int channel) {
    // A sawtooth from -20000 to 19999, rising 61 a frame: frame 0 gives -20000, frame 1 gives
    // -19939, and frame 656 has wrapped to -19984. The subtraction is unsigned and wraps below
    // zero; the cast to int16_t restores the negative value.
    const auto saw = static_cast<int16_t>((frame * 61) % 40000 - 20000);
    // The right channel mirrors the left, so swapped or merged channels show up in the samples.
    // The range stays clear of -32768, so negating always fits.
    return channel == 0 ? saw : static_cast<int16_t>(-saw);
}

LiveAudioWindowFixture::LiveAudioWindowFixture() {
    gui::registerProjectDocumentTypes();
    gui::tmpFolderMgr =
        std::make_unique<TempFolderMgr>(QString::fromLatin1(TempFolderMgr::kApplicationFolderName));
}

LiveAudioWindowFixture::~LiveAudioWindowFixture() {
    // Reads through window whenever it is not null, so a fixture that owns its window must clear
    // the pointer before this runs.
    if (window != nullptr && window->isRecording())
        window->LA_doStopRecord(nullptr);
    platform::kit::DocumentController::shared().closeAllDocuments();
    // Workers may outlive the documents that started them, so they are waited for before the sound
    // backend and the temp folder manager go.
    Until([] { return platform::kit::liveWorkers() == 0; }, "workers done");
    window = nullptr;
    installedSound.reset();
    gui::tmpFolderMgr.reset();
    if (previousFreeSpace_)
        VYRUtils::setFreeSpaceProvider(*previousFreeSpace_);
}

ScriptedDevice LiveAudioWindowFixture::Mic(const char* uid, const char* name,
                                           uint64_t totalFrames) {
    ScriptedDevice d;
    d.uniqueId = uid;
    d.name = QString::fromUtf8(name);
    d.totalFrames = totalFrames;
    d.framesPerDelivery = 2048;
    // 2,048 frames about 21.5 times a second is 44,100 frames a second, the pace of a real device.
    d.deliveriesPerSecond = 44100.0 / 2048;
    d.sample = MicSample;
    return d;
}

void LiveAudioWindowFixture::InstallSound(std::vector<ScriptedDevice> devices) {
    ScriptedDevice speaker;
    speaker.uniqueId = "speaker";
    speaker.name = "Speakers";
    speaker.inputChannels = 0;
    speaker.outputChannels = 2;
    // Taken before the speaker is appended and the vector is moved away: the first scripted input
    // becomes the default, and an empty list never reaches front().
    const QByteArray firstInput = devices.empty() ? QByteArray() : devices.front().uniqueId;
    devices.push_back(speaker);
    sound = std::make_shared<testsupport::ScriptedAudioBackend>(std::move(devices), firstInput,
                                                                "speaker");
    installedSound.emplace(sound);
}

gui::LiveAudioWinCtlr& LiveAudioWindowFixture::NewWindow() {
    document = NewDocument(QStringLiteral("LiveAudio CD"));
    // The document provides this window and the fixture only borrows it, unlike a window opened
    // without a document.
    window = document != nullptr ? dynamic_cast<gui::LiveAudioWinCtlr*>(document->projectWindow())
                                 : nullptr;
    EXPECT_NE(window, nullptr);
    return *window;
}

QPushButton* LiveAudioWindowFixture::RecordButton() {
    return window->outlet<QPushButton>(QStringLiteral("m_startRecord"));
}

void LiveAudioWindowFixture::PressRecord() {
    RecordButton()->click();
}

void LiveAudioWindowFixture::RecordFrames(uint32_t frames) {
    PressRecord();
    ASSERT_TRUE(window->isRecording());
    // Stops at or after the requested count, as frames arrive in blocks, so a take can be longer
    // than asked. The same button starts and stops, which is why the recording state is asserted
    // between the presses.
    Until([&] { return window->recorder().recordedFrames() >= frames; }, "frames recorded");
    PressRecord();
}

uint32_t LiveAudioWindowFixture::TrackCount() {
    gui::AudioLayoutCtlr* list = window->audioList();
    return list != nullptr && list->listData() != nullptr ? SizeOfList(list->listData()) : 0;
}

QString LiveAudioWindowFixture::TrackPath(uint32_t index) {
    FS_Node* node = NodeAtIndex(window->audioList()->listData(), static_cast<uint32_t>(index));
    // An index without a node gives an empty path rather than a failure here.
    return node != nullptr ? QString::fromUtf8(GetFullPathNameNode(node)) : QString();
}

QStringList LiveAudioWindowFixture::MenuTitles() {
    auto* menu = window->outlet<platform::kit::PopUpButton>(QStringLiteral("m_inputDeviceMenu"));
    QStringList titles;
    for (int i = 0; i < menu->count(); ++i)
        titles << menu->itemText(i);
    return titles;
}

QStringList LiveAudioWindowFixture::AlertTitles() {
    QStringList titles;
    for (const platform::kit::ShownAlert& alert : alerts.shown())
        titles << alert.title;
    return titles;
}

void LiveAudioWindowFixture::SetFreeBytesForRecordings(uint64_t bytes) {
    VYRUtils::FreeSpaceProvider previous =
        VYRUtils::setFreeSpaceProvider([bytes](const QString& path) {
            // Only paths ending in .aiff see the scripted amount; others get 2^40 bytes, so checks
            // on other files don't run short.
            return path.endsWith(QStringLiteral(".aiff")) ? bytes : uint64_t{1} << 40;
        });
    // Only the first call saves the provider it replaced. A second call gets this fixture's own
    // lambda back, and keeping that would make the destructor restore a fake.
    if (!previousFreeSpace_)
        previousFreeSpace_ = std::move(previous);
}

}  // namespace liveaudiowindowtest
