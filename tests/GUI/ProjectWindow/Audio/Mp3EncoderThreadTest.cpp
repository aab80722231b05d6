// Two windows' MP3 encoders at once against the main thread, for ThreadSanitizer: the
// windows are made but never shown, and a sheet that is never shown stands on each, so the
// encoder's progress sheet stays hidden too (a shown one brings Qt's painting threads).

#include <gtest/gtest.h>

#include <QDialog>

#include <filesystem>
#include <map>

#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/ProjectWindow/Audio/Mp3EncoderWindowController.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "tests/GUI/ProjectWindow/support/AudioWindowTesting.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/TempDir.h"

namespace projectwindowtest {
namespace mp3encoderthreadtest {

namespace fs = std::filesystem;

class Mp3EncoderThreads : public ProjectWindowFixture {
  protected:
    testsupport::TempDir dir;
};

TEST_F(Mp3EncoderThreads, TwoWindowsEncodeAtOnce) {
    testsupport::NotificationRecorder finished(
        {gui::PYQ_Mp3FinishedEncodingForAudioConversionNotification});
    auto first = OpenWindow<ReferenceAudioWinCtlr>(false);
    auto second = OpenWindow<ReferenceAudioWinCtlr>(false);
    QDialog placeholder;
    int n = 0;
    for (auto* w : {first.get(), second.get()}) {
        w->window()->setAttachedSheet(&placeholder);
        std::map<QString, QString> files;
        for (int i = 0; i < 2; ++i, ++n) {
            const fs::path source =
                SoxSine(dir.Path() / ("t" + std::to_string(n) + ".wav"), 0.5, 0.5);
            files[QString::fromStdString(source.string())] =
                QString::fromStdString((dir.Path() / ("t" + std::to_string(n) + ".mp3")).string());
        }
        w->mp3EncoderCtrl->startEncodingFileForAudioConversionWindow(files, w->window());
    }
    Until([&] { return finished.received().size() == 2; }, "both runs end");
    Until([] { return platform::kit::liveWorkers() == 0; }, "the workers end");
    for (const auto& notification : finished.received()) {
        EXPECT_EQ(notification.userInfo.value("NumEncodedKey").toInt(), 2);
        EXPECT_FALSE(notification.userInfo.value("EncodeFailKey").toBool());
    }
    for (auto* w : {first.get(), second.get()})
        w->window()->setAttachedSheet(nullptr);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(fs::exists(dir.Path() / ("t" + std::to_string(i) + ".mp3"))) << i;
}

}  // namespace mp3encoderthreadtest
}  // namespace projectwindowtest
