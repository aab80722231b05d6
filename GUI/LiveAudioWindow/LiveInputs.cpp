// The input pop-up, the gain slider and the monitor switch.
#include <QCheckBox>
#include <QPushButton>
#include <QSlider>

#include "GUI/LiveAudioWindow/LevelMeter.h"
#include "GUI/LiveAudioWindow/LiveAudioRules.h"
#include "GUI/LiveAudioWindow/LiveAudioWinCtlr.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Multimedia/AudioDevices.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"

namespace gui {

using platform::kit::AudioDevice;
using platform::kit::AudioDevices;
using platform::kit::AudioDirection;

// Rebuilds the menu from the current devices and keeps the choice by device id, which each item
// carries as its tag, since titles and positions may change.
void LiveAudioWinCtlr::refreshInputDeviceMenu() {
    auto* menu = outlet<platform::kit::PopUpButton>(QStringLiteral("m_inputDeviceMenu"));
    if (menu == nullptr)
        return;
    // Tag 0 is the placeholder of a menu without inputs.
    int select = menu->count() > 0 ? menu->tagOfSelectedItem() : 0;
    // Nothing is chosen yet, so the system's default input is taken; if that is not listed either,
    // no item is selected here.
    if (select == 0)
        if (const std::optional<AudioDevice> input = AudioDevices::defaultInputDevice())
            select = static_cast<int>(input->id);
    const uint32_t recording = inputDevice != nullptr ? inputDevice->device().id : 0;
    bool recordingListed = false;
    // Points into `devices`, so that vector must stay unchanged until the menu is filled.
    std::vector<const AudioDevice*> listed;
    const std::vector<AudioDevice> devices = AudioDevices::devices();
    for (const AudioDevice& device : devices) {
        if (device.uniqueId.isEmpty() || device.name.isEmpty())
            continue;
        // Checked before the channel test: a recording's device counts as present even when it
        // reports no channels for this direction.
        if (isRecording() && device.id == recording)
            recordingListed = true;
        if (device.channelsFor(static_cast<AudioDirection>(myDirection)) <= 0)
            continue;
        listed.push_back(&device);
    }
    std::vector<QString> names;
    for (const AudioDevice* device : listed)
        names.push_back(device->name);
    const std::vector<QString> titles = liveaudio::inputMenuTitles(names);
    menu->removeAllItems();
    for (size_t i = 0; i < listed.size(); ++i) {
        menu->addItemWithTitle(titles[i], static_cast<int>(listed[i]->id));
        if (static_cast<int>(listed[i]->id) == select)
            menu->selectItemAtIndex(static_cast<int>(i));
    }
    // Greyed controls alone do not say why: the menu does.
    if (listed.empty())
        menu->addItemWithTitle(GuiString(GuiKey("No Sound Input")), 0);
    // During a recording the controls keep their state, so that an empty list does not disable the
    // button that stops it; a vanished device is reported to the recorder instead.
    if (isRecording()) {
        if (inputDevice != nullptr && !recordingListed)
            recorder_.forceQuit(liveaudio::kDeviceGone);
        return;
    }
    EnableControls(!listed.empty());
}

void LiveAudioWinCtlr::EnableControls(bool enabled) {
    for (const char* name : {"m_inputDeviceMenu", "m_speaker", "m_leftBar", "m_rightBar",
                             "m_volSlider", "m_startRecord"}) {
        if (auto* control = outlet<QWidget>(QString::fromLatin1(name)))
            control->setEnabled(enabled);
    }
}

void LiveAudioWinCtlr::LA_AudioDeviceChanged(const platform::kit::Notification& /*notification*/) {
    refreshInputDeviceMenu();
}

void LiveAudioWinCtlr::LA_doAdjustVolume(QObject* sender) {
    auto* slider = qobject_cast<QSlider*>(sender);
    if (slider == nullptr)
        return;
    // One slider sets both channels, and the recorder is given the new pair at once: 6 decibels
    // give a factor of about 1.995.
    adjustLeft = adjustRight = liveaudio::dbToScalar(static_cast<float>(slider->value()));
    recorder_.setGain(adjustLeft, adjustRight);
}

void LiveAudioWinCtlr::LA_doToggleSpeaker(QObject* sender) {
    auto* speaker = outlet<QCheckBox>(QStringLiteral("m_speaker"));
    // The sender may be another check box; its state is copied to the panel's box, which decides
    // below.
    if (auto* box = qobject_cast<QCheckBox*>(sender); box != nullptr && speaker != nullptr)
        speaker->setChecked(box->isChecked());
    // Before the first block is recorded there is nothing to play, so only the tick changes.
    if (speaker == nullptr || outputDevice == nullptr || recorder_.recordedFrames() == 0)
        return;
    if (speaker->isChecked())
        outputDevice->startIO();
    else
        outputDevice->stopIO();
}

}  // namespace gui
