// The program of the live-recording end-to-end case: the application as it launches, with a
// scripted sound server in place of the machine's (a microphone playing two tones).

#include <cmath>
#include <cstdio>
#include <memory>

#include "App/DriveEnvironment.h"
#include "GUI/Shell/AppController.h"
#include "Platform/Kit/Multimedia/AudioDevices.h"
#include "Platform/Kit/Widgets/Application/Application.h"
#include "tests/support/Kit/ScriptedAudio.h"

namespace {

int16_t Tone(uint64_t frame, int channel) {
    const double hertz = channel == 0 ? 440.0 : 660.0;
    const double level = channel == 0 ? 0.6 : 0.3;
    return static_cast<int16_t>(32767.0 * level * std::sin(2 * M_PI * hertz * frame / 44100.0));
}

std::shared_ptr<testsupport::ScriptedAudioBackend> Microphone() {
    testsupport::ScriptedDevice mic;
    mic.uniqueId = "studio-mic";
    mic.name = QStringLiteral("Studio Microphone");
    mic.framesPerDelivery = 1024;
    mic.deliveriesPerSecond = 44100.0 / 1024;
    mic.sample = Tone;
    testsupport::ScriptedDevice speakers;
    speakers.uniqueId = "speakers";
    speakers.name = QStringLiteral("Speakers");
    speakers.inputChannels = 0;
    speakers.outputChannels = 2;
    return std::make_shared<testsupport::ScriptedAudioBackend>(
        std::vector<testsupport::ScriptedDevice>{mic, speakers}, "studio-mic", "speakers");
}

}  // namespace

int main(int argc, char** argv) {
    platform::kit::Application application(argc, argv);
    application.setApplicationName(QStringLiteral("quillmar"));
    gui::AppController::initialize();
    app::DriveEnvironment drives;
    if (!drives.error().empty())
        std::fprintf(stderr, "emulated drives: %s\n", drives.error().c_str());
    platform::kit::AudioDevices::setBackend(Microphone());
    gui::AppController controller;
    platform::kit::Application::launch(controller, {});
    const int result = platform::kit::Application::exec();
    platform::kit::AudioDevices::setBackend(nullptr);
    return result;
}
