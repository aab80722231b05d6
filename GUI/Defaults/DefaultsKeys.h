#pragma once
// The key strings of the user's settings. Every window names a setting by its constant.

#include <QString>

namespace gui {

// Registered at launch (registerApplicationDefaults).
inline const QString PYQDataFilterKey = QStringLiteral("Data Filter List");
inline const QString PYQTextColor = QStringLiteral("Text Color Well");
inline const QString PYQBorderColor = QStringLiteral("Border Progress Color");
inline const QString PYQFillColor = QStringLiteral("Fill Progress Color");
inline const QString PYQSkipSplashBoolKey = QStringLiteral("Skip Splash Window Switch");
inline const QString PYQNoPopUpDrawerKey = QStringLiteral("No PopUp Drawer for Layout Switch");
inline const QString PYQTestSrcSpeedKey = QStringLiteral("Test Source Drive Speed");
inline const QString PYQVerifyDataKey = QStringLiteral("Verify Data Switch");
inline const QString PYQVerifyDataTypeKey = QStringLiteral("Verify Data Type Options");
inline const QString PYQUseAllAvailableVolumesKey =
    QStringLiteral("Use All Available Volumes Switch");
inline const QString PYQCacheSizeKey = QStringLiteral("Cache Size Button");
inline const QString PYQFolderReplaceCDKey = QStringLiteral("Folder Replace CD Icon Switch");
inline const QString PYQM4PTracksKey = QStringLiteral("M4P Tracks Key");
inline const QString PYQAudioSwapToHDKey = QStringLiteral("Swap Audio Tracks To Harddrive");
inline const QString PYQVolumeBalanceKey = QStringLiteral("Volume Balancing Switch");
inline const QString PYQAutoRunMP3Key = QStringLiteral("Autorun MP3 CD");
inline const QString PYQDataCDFormatKey = QStringLiteral("Data CD Format Default Setting");
inline const QString PYQOverburnMinKey = QStringLiteral("Overburn Settings Minute Key");
inline const QString PYQOverburnSecKey = QStringLiteral("Overburn Settings Second Key");
inline const QString PYQOverburnFrameKey = QStringLiteral("Overburn Settings Frame Key");
inline const QString PYQMP3QualityKey = QStringLiteral("MP3 Encoding: Quality Setting");
inline const QString PYQMP3BitRateKey = QStringLiteral("MP3 Encoding: Bitrate Setting");
inline const QString PYQMP3ChannelKey = QStringLiteral("MP3 Encoding: Channel Setting");
// The tags stored under PYQMP3ChannelKey; users' defaults files hold them.
inline constexpr int kMp3ChannelMono = 0;
inline constexpr int kMp3ChannelJointStereo = 1;
inline constexpr int kMp3ChannelStereo = 2;
inline const QString PYQMP3DefaultKey = QStringLiteral("MP3 Encoding: Default Setting");
inline const QString PYQUseCDDBKey = QStringLiteral("CDDB Checking Switch");
// Where the drive-database updater fetches the database; empty: no server.
inline const QString PYQDriveDatabaseURLKey = QStringLiteral("Drive Database URL");
// The CDDB server; no window shows them.
inline const QString PYQCDDBServerKey = QStringLiteral("CDDB Server");
inline const QString PYQCDDBPortKey = QStringLiteral("CDDB Port");
// How long the drive list waits for a disc becoming ready, and how often it asks again once
// it gave up (seconds of drive time); no window shows them.
inline const QString PYQDiscReadyWaitKey = QStringLiteral("Disc Ready Wait Seconds");
inline const QString PYQDiscNotReadyAskKey = QStringLiteral("Disc Not Ready Ask Seconds");
// The program the label button starts; nothing starts while it is empty.
inline const QString PYQLabelProgramKey = QStringLiteral("Label Program");

// Read and written without a registered value.
inline const QString PYQOverburnKey = QStringLiteral("Overburn Enable/Disable Switch");
inline const QString PYQTestSrcPromptKey = QStringLiteral("Test Source Drive Speed Prompt User");
inline const QString PYQArrayOfUnselectedDrivesKey = QStringLiteral("Array of Unselected Drives");

}  // namespace gui
