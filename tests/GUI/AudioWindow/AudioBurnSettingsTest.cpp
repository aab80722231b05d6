// What the audio window hands the burn engine, read back from the live handle: the kind of
// job, the closing of the disc, the cache, SAO, CD-Text and buffer-underrun protection.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>

#include "Engine/Burn/BurnHandle.h"
#include "Engine/Burn/BurnSettings.h"
#include "GUI/AudioWindow/AudioBurnRules.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "tests/GUI/AudioWindow/AudioWindowFixture.h"

namespace audiowindowtest {
namespace audioburnsettings {

using namespace platform::emulator;

// A snapshot by value, so that the settings can still be compared after the burn has been
// cancelled.
struct Started {
    BurnType burnType = 0;
    bool closeDisc = false;
    uint32_t cacheKB = 0;
    uint32_t imageKind = 0;
    bool sao = false;
    bool encodeCDText = false;
    QByteArray discTitle;
    uint32_t burnProofType = 0;
    int32_t closeDiscMethod = 0;
};

Started Read(const gui::AudioWinCtlr& w) {
    // The pack is looked up through the window's handle, so Read has to run while that handle is
    // still valid.
    const myBP_Pack* pack = getValidBP_Pack(w.BPRef);
    EXPECT_NE(pack, nullptr);
    if (pack == nullptr)
        return {};
    // The values are matched to the members of Started by position, so the two orders have to stay
    // the same. The title is copied into the QByteArray and does not depend on the pack
    // afterwards. The closing method comes from the window and not from the pack.
    return {pack->burnType,     pack->bCloseDisc,    pack->shared.cacheSizeKB,
            pack->dstImageKind, pack->bSAO,          pack->bEncodeCDText,
            QByteArray(pack->discCDText.title), pack->burnProofType, w.closeDiscMethod};
}

class AudioBurnSettingsTest : public AudioWindowFixture {
  protected:
    void SetUp() override {
        recorder = PlugAndLaunch(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
        NewWindow();
        Tone("a.wav", 0.5);
        FillTracks({"a.wav"});
        gui::StoreCDTextField(List().getDiscCDText()->title, QStringLiteral("Night Ferry"));
    }
    // The settings `start` would burn with; the sheet is then cancelled.
    Started SettingsOf(const char* start) {
        ChooseDestination(recorder);
        window->BSburnDisc(nullptr);
        Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
        // The settings are applied by a direct call that names the button, not by a click, so they
        // reach the handle without the burn starting. They are read before Cancel ends the job.
        EXPECT_TRUE(window->applyBurnSettings(Button(start)));
        const Started started = Read(*window);
        Button("BScancelBurnOptionsButton")->click();
        Until([&] { return !window->isBusy(); }, "idle");
        return started;
    }

    uint32_t recorder = 0;
};

TEST_F(AudioBurnSettingsTest, BurnDiscClosesTheDiscAndBurnSessionDoesNot) {
    window->useCDText = true;
    const Started disc = SettingsOf("BSburnDiscButton");
    // The job type tells the targets apart: 202h for a recorder here, 102h for the image writer in
    // a later test.
    EXPECT_EQ(disc.burnType, 0x202u);
    EXPECT_TRUE(disc.closeDisc);
    EXPECT_EQ(disc.closeDiscMethod, 1);
    EXPECT_EQ(disc.cacheKB, window->cacheMultiplier * window->burningSpeed);
    // Without this the comparison above would also hold if the cache, the multiplier and the speed
    // were 0.
    EXPECT_GT(disc.cacheKB, 0u);
    EXPECT_TRUE(disc.encodeCDText) << "the emulated recorder writes CD-Text";
    EXPECT_EQ(disc.discTitle, "Night Ferry");
    EXPECT_EQ(disc.burnProofType, 1u);

    // The second round uses the same window, so it also shows that the choice to close the disc is
    // not carried over from the first.
    const Started session = SettingsOf("BSburnSessionButton");
    EXPECT_FALSE(session.closeDisc);
    EXPECT_EQ(session.closeDiscMethod, 2);
}

TEST_F(AudioBurnSettingsTest, WithoutCDTextNoneIsEncoded) {
    // A layout without any text: the sheet leaves CD-Text off.
    *List().getDiscCDText() = AudioCDText{};
    // The text goes from the layout as well as the switch, because SetUp stored a disc title.
    window->useCDText = false;
    const Started started = SettingsOf("BSburnDiscButton");
    EXPECT_FALSE(started.encodeCDText);
    EXPECT_FALSE(window->outlet<QCheckBox>(QStringLiteral("BScdTextSwitch"))->isChecked());
}

TEST_F(AudioBurnSettingsTest, TheSmartSwitchAlwaysTurnsSessionAtOnceOn) {
    window->useSAO = false;
    window->window();
    auto* smart = window->outlet<QCheckBox>(QStringLiteral("BSsmartSwitch"));
    auto* sao = window->outlet<QCheckBox>(QStringLiteral("BSsaoSwitch"));
    sao->setChecked(false);
    smart->setChecked(true);
    // The handler is called directly with the switch, which has been checked beforehand so that
    // the handler finds it on.
    window->BSToggleSmartSwitch(smart);
    EXPECT_TRUE(window->useSAO);
    EXPECT_TRUE(sao->isChecked());
    // Shows that the choice gets past the window and into the handle the engine burns from.
    EXPECT_TRUE(SettingsOf("BSburnDiscButton").sao);
}

TEST_F(AudioBurnSettingsTest, TheImageWriterGetsItsFileTheTextAndKeepsTheMethod) {
    window->useCDText = true;
    // A value other than the 1 that Burn Disc sets, so that a change of the method would be
    // noticed.
    window->closeDiscMethod = 2;
    ChooseDestination(kImageFileDeviceRef);
    window->cdImageWriterPath = PathOf("disc.qrz");
    // A gain an earlier balancing left: a burn without balancing starts from 1.0.
    gui::TrackRecord(NodeAtIndex(List().listData(), 0))->gain = 0.5F;
    window->BSburnDisc(nullptr);
    Until([&] { return Attached("alertSheet"); }, "result sheet");
    // Read while the result sheet is still open, before OK lets the window go idle.
    const Started started = Read(*window);
    EXPECT_EQ(started.burnType, 0x102u);
    EXPECT_EQ(started.imageKind, 1u);
    EXPECT_TRUE(started.encodeCDText);
    EXPECT_EQ(started.closeDiscMethod, 2) << "the timer's start keeps the method";
    // The stale 0.5 set above has to be replaced, or the track would be written at half its level.
    EXPECT_EQ(gui::TrackRecord(NodeAtIndex(List().listData(), 0))->gain, 1.0F);
    EXPECT_EQ(window->outlet<QLabel>(QStringLiteral("ASErrorTitleField"))->text(), "No Errors");
    Button("ASOkButton")->click();
    Until([&] { return !window->isBusy(); }, "idle");
    EXPECT_TRUE(QFileInfo::exists(PathOf("disc.qrz")));
}

// The drive-dependent rules on a handle of their own.
TEST(AudioBurnRules, CDTextAndBurnProofFollowTheWriter) {
    // The three values of `writer` are the device reference, whether it writes CD-Text, and
    // whether it has buffer-underrun protection.
    struct Case {
        const char* what;
        bool useCDText;
        gui::AudioWriterFacts writer;
        bool encoded;
        uint32_t burnProofType;
    };
    // The image and ISO writers get the text although their CD-Text flag is false, while a
    // recorder with that flag false does not. With the switch off the text stays out even where
    // the flag is true.
    const Case cases[] = {
        {"recorder with CD-Text", true, {5, true, true}, true, 1},
        {"recorder without CD-Text", true, {5, false, true}, false, 1},
        {"image writer", true, {kImageFileDeviceRef, false, true}, true, 1},
        {"ISO writer", true, {kIsoWriterDeviceRef, false, true}, true, 1},
        {"CD-Text off", false, {kImageFileDeviceRef, true, true}, false, 1},
        {"no burn-proof", false, {5, true, false}, false, 0},
    };
    AudioCDText text{};
    gui::StoreCDTextField(text.title, QStringLiteral("Album"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BP_RuntimeSharedData* shared = nullptr;
        // A fresh handle for each row keeps settings of the previous one from making a row pass;
        // it is deleted at the end of the round.
        const BPRef ref = BP_Create(0x202, &shared, 1);
        ASSERT_NE(ref, 0u);
        gui::applyAudioCDText(ref, c.useCDText, c.writer, &text);
        gui::applyBurnProof(ref, true, c.writer);
        const myBP_Pack* pack = getValidBP_Pack(ref);
        EXPECT_EQ(pack->bEncodeCDText, c.encoded);
        if (c.encoded)
            EXPECT_STREQ(pack->discCDText.title, "Album");
        // The request itself stays on in each row, even for a writer without protection; what the
        // writer lacks shows in the type, which is then 0.
        EXPECT_TRUE(pack->bBurnProof);
        EXPECT_EQ(pack->burnProofType, c.burnProofType);
        BP_Delete(ref);
    }
}

}  // namespace audioburnsettings
}  // namespace audiowindowtest
