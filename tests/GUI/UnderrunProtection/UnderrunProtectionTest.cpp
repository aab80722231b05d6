// Buffer-underrun protection in every window that burns: the default project of each kind
// burnt with the options sheet as it opens to a recorder that has the protection finds its
// box ticked, and the burn log says "BUP Status: ON". A recorder without it offers the box
// off and disabled; a user who unticks it burns without it.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <QRegularExpression>

#include <functional>
#include <map>
#include <string>

#include "Engine/FileTree/FileTreeHandles.h"
#include "GUI/ProjectWindow/Core/LayoutModels.h"
#include "GUI/ProjectWindow/Core/ProjectDocument.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Emulator/RecorderModel.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "Platform/Kit/Widgets/Sheets/Responders.h"
#include "tests/Engine/MPEG/ScannerHelpers.h"
#include "tests/GUI/MultipleCopyWindow/MultipleCopyFixture.h"
#include "tests/GUI/ProjectWindow/support/WindowFixture.h"
#include "tests/GUI/support/LayoutFills.h"
#include "tests/support/PictureBytes.h"
#include "tests/support/SoundBytes.h"
#include "tests/support/TempDir.h"

namespace underrunprotectiontest {
namespace {

using namespace platform::emulator;

// The protection each write thread of `log` started with, by the drive it wrote to.
std::map<deviceRef, QStringList> ProtectionByDrive(const QString& log) {
    static const QRegularExpression start(
        QStringLiteral("Drive Ref : (\\d+)[\\s\\S]*?BUP Status: (\\w+)"));
    std::map<deviceRef, QStringList> found;
    for (const QRegularExpressionMatch& match : start.globalMatch(log))
        found[match.captured(1).toUInt()] << match.captured(2);
    return found;
}

const QStringList kOn{QStringLiteral("ON")};
const QStringList kOff{QStringLiteral("OFF")};

QCheckBox* Box(gui::BaseLayoutWinCtlr& window, const char* name) {
    return window.outlet<QCheckBox>(QString::fromLatin1(name));
}

QPushButton* ButtonOf(gui::BaseLayoutWinCtlr& window, const char* name) {
    return window.outlet<QPushButton>(QString::fromLatin1(name));
}

bool SheetOn(gui::BaseLayoutWinCtlr& window, const char* sheet) {
    return platform::kit::Sheet::isAttached(window.outlet<QDialog>(QString::fromLatin1(sheet)));
}

// What a project of a kind holds for its burn: small files of its kinds, made in `dir`.
struct Files {
    testsupport::TempDir& dir;
    QString Write(const std::string& name, const std::string& bytes) {
        dir.WriteFile(name, bytes);
        return QString::fromStdString((dir.Path() / name).string());
    }
    // Four seconds and a little: the least an audio CD's track may last.
    QString Wav() { return Write("tone.wav", testsupport::WavBytes(4 * 44100 + 588)); }
    QString Text() { return Write("readme.txt", "a file for the disc\n"); }
};

void AddData(gui::BaseLayoutWinCtlr& window, const QStringList& paths) {
    window.DLopenDataPanelDidEnd(paths, platform::kit::kOKButton);
    testsupport::WaitForLayoutFills();
}

void AddAudio(gui::BaseLayoutWinCtlr& window, const QStringList& paths) {
    window.openAudioPanelDidEndLayout(platform::kit::kOKButton, paths);
    testsupport::WaitForLayoutFills();
    EXPECT_TRUE(testsupport::pumpUntil([&] {
        return window.audioModel() != nullptr && SizeOfList(window.audioModel()->listData()) > 0;
    }));
}

void ChooseFormat(gui::BaseLayoutWinCtlr& window, int tag) {
    auto* popUp = window.outlet<platform::kit::PopUpButton>(QStringLiteral("formatButton"));
    ASSERT_TRUE(popUp->selectItemWithTag(tag));
    window.toggleFormat(popUp);
}

// A kind of project: its document type and the default project it is given.
struct Kind {
    const char* name;
    const char* type;
    std::function<void(gui::BaseLayoutWinCtlr&, Files&)> fill;
};

Kind DataFormat(const char* name, int format) {
    return {name, "Data CD", [format](gui::BaseLayoutWinCtlr& window, Files& files) {
                AddData(window, {files.Text()});
                ChooseFormat(window, format);
            }};
}

void FillAudio(gui::BaseLayoutWinCtlr& window, Files& files) {
    AddAudio(window, {files.Wav()});
}

void FillDataAndAudio(gui::BaseLayoutWinCtlr& window, Files& files) {
    AddData(window, {files.Text()});
    AddAudio(window, {files.Wav()});
}

Kind Movie(const char* name, const char* type, const char* target) {
    return {name, type, [target](gui::BaseLayoutWinCtlr& window, Files&) {
                const QString movie =
                    QString::fromStdString(mpegtest::FfmpegStream(target, 1.0).string());
                window.openVideoPanelDidEndLayout({movie}, platform::kit::kOKButton);
                testsupport::WaitForLayoutFills();
                EXPECT_TRUE(testsupport::pumpUntil([&] {
                    return window.videoModel() != nullptr &&
                           SizeOfList(window.videoModel()->listData()) > 0;
                }));
            }};
}

const Kind kKinds[] = {
    DataFormat("DataIso9660", 256),
    DataFormat("DataJoliet", 512),
    DataFormat("DataIso9660Hfs", 257),
    DataFormat("DataIso9660HfsPlus", 258),
    DataFormat("DataJolietHfs", 513),
    DataFormat("DataJolietHfsPlus", 514),
    DataFormat("DataHfs", 1),
    DataFormat("DataHfsPlus", 2),
    DataFormat("DataUdf102", 16),
    DataFormat("DataUdf150", 32),
    {"Audio", "Audio CD", FillAudio},
    {"LiveAudio", "LiveAudio CD", FillAudio},
    {"MixedMode", "Mixed CD", FillDataAndAudio},
    {"CDExtra", "CD Extra", FillDataAndAudio},
    {"Mp3", "MP3 CD",
     [](gui::BaseLayoutWinCtlr& window, Files& files) {
         window.DLopenMp3PanelDidEnd({files.Write("song.mp3", testsupport::Mp3Bytes(417 * 40))},
                                     platform::kit::kOKButton);
         testsupport::WaitForLayoutFills();
     }},
    {"Picture", "Picture CD",
     [](gui::BaseLayoutWinCtlr& window, Files& files) {
         AddData(window, {files.Write("photo.jpg", testsupport::JpegBytes(4096))});
     }},
    Movie("VideoCD", "VCD Movie", "pal-vcd"),
    Movie("SuperVideoCD", "SVCD Movie", "pal-svcd"),
};

class DocumentWindowsTest : public projectwindowtest::WindowFixture<gui::BaseLayoutWinCtlr> {
  protected:
    ~DocumentWindowsTest() override {
        platform::kit::DocumentController::shared().closeAllDocuments();
        Until([] { return platform::kit::liveWorkers() == 0; }, "workers ended");
    }
    // A new document of `kind` holding its default project, over one recorder of `model`
    // with a blank CD-R, that recorder chosen; its window.
    gui::BaseLayoutWinCtlr& Open(const Kind& kind, RecorderModel model = CdRecorderModel()) {
        recorder = PlugAndLaunch(std::move(model), MakeBlankMedium(BlankKind::CdR));
        gui::ProjectDocument* document = NewDocument(QString::fromLatin1(kind.type));
        EXPECT_NE(document, nullptr);
        gui::BaseLayoutWinCtlr& window = *document->projectWindow();
        Files files{dir};
        kind.fill(window, files);
        ProjectWindowFixture::ChooseDestination(window, recorder);
        return window;
    }
    // Burn pressed as a person does; the options sheet as it opens.
    void PressBurn(gui::BaseLayoutWinCtlr& window) {
        ButtonOf(window, "layoutBurnOptionsButton")->click();
        Until([&] { return SheetOn(window, "burnOptionSheet") || !alerts.shown().empty(); },
              "the options sheet");
        ASSERT_TRUE(alerts.shown().empty()) << alerts.shown().back().title.toStdString();
    }
    // Burn Disc pressed with the sheet as it stands (no verify, which only adds time); what
    // the burn added to the burn log. `mustSucceed` expects "No Errors": a burn without
    // protection may run dry on a busy host.
    QString BurnDisc(gui::BaseLayoutWinCtlr& window, bool mustSucceed = true) {
        const QString before = BurnLog();
        if (QCheckBox* verify = Box(window, "BSverifyDataSwitch"); verify->isChecked())
            verify->click();
        ButtonOf(window, "BSburnDiscButton")->click();
        Until([&] { return SheetOn(window, "alertSheet"); }, "the result sheet");
        if (mustSucceed)
            EXPECT_EQ(window.outlet<QLabel>(QStringLiteral("ASErrorTitleField"))->text(),
                      "No Errors")
                << window.outlet<QLabel>(QStringLiteral("ASErrorMsgField"))->text().toStdString();
        ButtonOf(window, "ASOkButton")->click();
        Until([&] { return !window.isBusy(); }, "the window idle");
        return BurnLog().mid(before.size());
    }

    testsupport::TempDir dir;
    uint32_t recorder = 0;
};

class EveryWindowTest : public DocumentWindowsTest, public ::testing::WithParamInterface<Kind> {};

TEST_P(EveryWindowTest, TheDefaultBurnHasUnderrunProtectionWhereTheRecorderHasIt) {
    gui::BaseLayoutWinCtlr& window = Open(GetParam());
    PressBurn(window);
    QCheckBox* underrun = Box(window, "BSbufferUnderrunSwitch");
    EXPECT_TRUE(underrun->isChecked());
    EXPECT_TRUE(underrun->isEnabled());  // the user may still turn it off
    const QString log = BurnDisc(window);
    EXPECT_EQ(ProtectionByDrive(log)[recorder], kOn) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryWindowTest, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DocumentWindowsTest, ARecorderWithoutProtectionOffersItOffAndDisabled) {
    // A recorder of the speeds the drive list takes to have no protection, without it.
    RecorderModel plain = CdRecorderModel();
    plain.cdWriteSpeeds = {{8 * 176, 0}, {4 * 176, 0}};
    plain.bufferUnderrunFree = false;
    gui::BaseLayoutWinCtlr& window = Open(DataFormat("Data", 512), plain);
    PressBurn(window);
    QCheckBox* underrun = Box(window, "BSbufferUnderrunSwitch");
    EXPECT_FALSE(underrun->isChecked());
    EXPECT_FALSE(underrun->isEnabled());
    EXPECT_EQ(ProtectionByDrive(BurnDisc(window, false))[recorder], kOff);
}

TEST_F(DocumentWindowsTest, AUserWhoUnticksProtectionBurnsWithoutIt) {
    gui::BaseLayoutWinCtlr& window = Open(DataFormat("Data", 512));
    PressBurn(window);
    QCheckBox* underrun = Box(window, "BSbufferUnderrunSwitch");
    ASSERT_TRUE(underrun->isChecked());
    underrun->click();
    EXPECT_FALSE(window.bufferUnderRunOn);
    // The sheet opened again keeps the user's choice.
    ButtonOf(window, "BScancelBurnOptionsButton")->click();
    Until([&] { return !window.isBusy(); }, "the window idle");
    PressBurn(window);
    EXPECT_FALSE(underrun->isChecked());
    EXPECT_TRUE(underrun->isEnabled());
    EXPECT_EQ(ProtectionByDrive(BurnDisc(window, false))[recorder], kOff);
}

// The copy windows: the single copy through its options sheet, the copy to several recorders
// with no sheet, each writer's start logged.
using CopyWindowsTest = multiplecopytest::MultipleCopyFixture;

TEST_F(CopyWindowsTest, ACopyHasUnderrunProtectionWhereTheRecorderHasIt) {
    const deviceRef target =
        NewWindowOverTwoDrives(DataCd(MakeIso("source")), MakeBlankMedium(BlankKind::CdR)).target;
    const QString before = BurnLog();
    Button("layoutBurnOptionsButton")->click();
    Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
    QCheckBox* underrun = window->outlet<QCheckBox>(QStringLiteral("BSbufferUnderrunSwitch"));
    EXPECT_TRUE(underrun->isChecked());
    EXPECT_TRUE(underrun->isEnabled());
    Button("BSburnDiscButton")->click();
    FinishBurn();
    // The copy read first into a temporary image is logged too; the recorder's write is ours.
    const QString log = BurnLog().mid(before.size());
    EXPECT_EQ(ProtectionByDrive(log)[target], kOn) << log.toStdString();
}

TEST_F(CopyWindowsTest, ACopyToSeveralRecordersHasUnderrunProtectionOnEach) {
    const std::vector<deviceRef> recorders = NewWindowOver(DataCd(MakeIso("source")), 2);
    for (deviceRef recorder : recorders)
        Tick(recorder);
    const QString before = BurnLog();
    window->outlet<QPushButton>(QStringLiteral("layoutBurnOptionsButton"))->click();
    Until([&] { return Attached("alertSheet"); }, "result sheet");
    PressOk();
    const QString log = BurnLog().mid(before.size());
    for (deviceRef recorder : recorders)
        EXPECT_EQ(ProtectionByDrive(log)[recorder], kOn) << log.toStdString();
}

}  // namespace
}  // namespace underrunprotectiontest
