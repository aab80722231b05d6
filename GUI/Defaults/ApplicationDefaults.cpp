/*
 * Builds the table of start values for the user's settings and hands it to the settings store. The
 * table is made anew on each call, because the filter list contains translated texts that are
 * looked up at that moment. Keys that DefaultsKeys.h lists as having no registered value are left
 * out here.
 */
#include "GUI/Defaults/ApplicationDefaults.h"

#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"

namespace gui {
namespace {

using platform::kit::UserDefaults;

// The top byte is the alpha value, so FF makes these three colours opaque.
constexpr UserDefaults::Argb kBlack = 0xFF000000;
constexpr UserDefaults::Argb kRed = 0xFFFF0000;
constexpr UserDefaults::Argb kBlue = 0xFF0000FF;

// The first and last entries are translated texts, while the two between them are plain file
// extensions.
QVariant FilterList() {
    return QStringList{GuiString(GuiKey("All")), QStringLiteral("doc"), QStringLiteral("txt"),
                       GuiString(GuiKey("Edit..."))};
}

}  // namespace

// Each value's type is part of the setting: switches are booleans, colours are encoded by
// colorData. The MP3 channel value 2 is kMp3ChannelStereo, and the three overburn values together
// make 30 seconds.
QVariantMap applicationDefaults() {
    return {
        {PYQDataFilterKey, FilterList()},
        {PYQTextColor, UserDefaults::colorData(kBlack)},
        {PYQBorderColor, UserDefaults::colorData(kRed)},
        {PYQFillColor, UserDefaults::colorData(kBlue)},
        {PYQSkipSplashBoolKey, false},
        {PYQNoPopUpDrawerKey, false},
        {PYQTestSrcSpeedKey, true},
        {PYQVerifyDataKey, true},
        {PYQVerifyDataTypeKey, 0},
        {PYQUseAllAvailableVolumesKey, true},
        {PYQCacheSizeKey, 2048},
        {PYQFolderReplaceCDKey, false},
        {PYQM4PTracksKey, true},
        {PYQAudioSwapToHDKey, true},
        {PYQVolumeBalanceKey, false},
        {PYQAutoRunMP3Key, false},
        {PYQDataCDFormatKey, 514},
        {PYQOverburnMinKey, 0},
        {PYQOverburnSecKey, 30},
        {PYQOverburnFrameKey, 0},
        {PYQMP3QualityKey, 0},
        {PYQMP3BitRateKey, 128},
        {PYQMP3ChannelKey, 2},
        {PYQMP3DefaultKey, true},
        {PYQUseCDDBKey, true},
        {PYQDriveDatabaseURLKey, QString()},
        {PYQCDDBServerKey, QStringLiteral("gnudb.gnudb.org")},
        {PYQCDDBPortKey, 8880},
        {PYQLabelProgramKey, QString()},
        {PYQDiscReadyWaitKey, 30},
        {PYQDiscNotReadyAskKey, 10},
    };
}

void registerApplicationDefaults(UserDefaults& defaults) {
    defaults.registerDefaults(applicationDefaults());
}

}  // namespace gui
