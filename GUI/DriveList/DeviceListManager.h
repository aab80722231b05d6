#pragma once
// The application's one model of the drives: every drive the device layer reports, then the
// three image-file entries; each with identity, capabilities, the status windows set, the
// marks of a multiple copy and the disc in the drive. Main thread only.

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Engine/Device/DeviceTypes.h"
#include "Engine/Queries/DiscQueries.h"
#include "GUI/DriveList/DriveListRules.h"

namespace gui {

inline const QString PYQ_DeviceListUpdated = QStringLiteral("PYQ_DeviceListUpdated");
inline const QString PYQ_DriveInfoUpdated = QStringLiteral("PYQ_DriveInfoUpdated");
inline const QString PYQ_DeviceStatusChangedNotification =
    QStringLiteral("PYQ_DeviceStatusChangedNotification");

// DriveStatus
inline constexpr uint16_t kDriveReady = 0;
inline constexpr uint16_t kDriveErasing = 1;
inline constexpr uint16_t kDriveBurning = 2;
inline constexpr uint16_t kDriveBusy = 3;

// A disc record shared read-only: a window may keep it across events while a refresh
// replaces the entry's own.
using SharedDiscInfo = std::shared_ptr<const GDT_DiscInfo>;

// What the drive holds now, read from it (slow: on a worker); null when no disc answers.
SharedDiscInfo readDiscInDrive(uint32_t ref);

// The write speeds the disc in a drive allows, read with the disc; 0 when it told none.
struct MediaWriteSpeeds {
    uint16_t lowest = 0;
    uint16_t highest = 0;
};

// How far the drive list got with the disc of a drive.
enum class DiscReadiness : uint8_t {
    Unread,         // not read yet (a drive just listed)
    Read,           // the last read stands: the disc it found, or none
    TrayOpen,       // the tray is open
    BecomingReady,  // the drive is still reading its disc: it is read again shortly
    NotReady,       // it was still reading its disc when the drive list gave up
};

// The text key of what a window shows in place of the disc while the drive list has no disc
// to tell of ("Reading Disc", "Tray Opened", "Disc Not Ready"); null once it read the drive.
const char* discReadinessKey(DiscReadiness readiness);

struct DiscInDriveInfo {
    DiscReadiness readiness = DiscReadiness::Unread;
    // Drive time (the engine clock) of the first read that found the drive becoming ready.
    uint64_t becomingReadySinceMs = 0;
    uint8_t trayStatus = 0;
    uint32_t discTypeEnum = kNoDisc;
    int8_t hasAudioTracks = 0;
    SharedDiscInfo discInfo;
    MediaWriteSpeeds writeSpeeds;
};

struct DeviceItem {
    uint32_t ref = 0;
    uint16_t RWCapability = 0;
    char interface[16] = {};
    char vendor[9] = {};
    char model[17] = {};
    char rev[5] = {};
    // Where the drive sits (its bus place, as the device layer names it): two drives of one
    // model differ here. Empty for the pseudo entries.
    QString place;
    uint32_t cacheSizeInKB = 0;
    DC_DeviceCap deviceCap = {};
    uint16_t status = kDriveReady;
    bool supported = false;
    bool copyToHD = true;
    DiscInDriveInfo discState;
    bool capsFromDrive = false;
    // The drive was still getting ready when asked for its capabilities: the read that finds
    // it answering asks again.
    bool capsAwaited = false;
    bool inDatabase = false;
    bool selected = false;
    bool disabled = false;
    uint32_t maxWriteSpeed = 0;
};

// Every field and every track entry (at least one) equal.
bool sameDiscInfo(const GDT_DiscInfo& a, const GDT_DiscInfo& b);

class DeviceListManager {
  public:
    DeviceListManager();
    ~DeviceListManager();
    DeviceListManager(const DeviceListManager&) = delete;
    DeviceListManager& operator=(const DeviceListManager&) = delete;

    // Rebuild after the connected drives changed; false (the list as it was) when memory ran
    // out.
    bool updateDeviceList();
    // Re-reads the disc of one drive (0: of every drive) on a worker and applies what it found
    // here on the main thread, posting PYQ_DriveInfoUpdated when anything changed. A drive
    // still reading its disc is read again, a second (of drive time) apart, until it is ready
    // or the pace's give-up time has passed; then it is asked again at the pace's slower step
    // until it answers otherwise.
    void checkDiskStatusProgressRefresh(uint32_t ref, bool refresh);
    static constexpr uint32_t kBecomingReadySeconds = 30;
    static constexpr uint32_t kAskAgainSeconds = 10;
    // Drive time, in seconds.
    struct ReadinessPace {
        uint32_t giveUpSeconds = kBecomingReadySeconds;
        uint32_t askAgainSeconds = kAskAgainSeconds;
    };
    void setReadinessPace(ReadinessPace pace) { pace_ = pace; }
    const ReadinessPace& readinessPace() const { return pace_; }
    // Refreshes still on a worker.
    int pendingRefreshes() const { return pending_; }
    // True while a refresh on a worker covers drive `ref` (every drive's from launch until
    // its disc was first read): a drive without a disc record may not have told yet.
    bool isReadingDisc(uint32_t ref) const;
    // Runs `then` here once no refresh covers drive `ref`, after what the refresh found was
    // applied; at once when none does.
    void whenDiscRead(uint32_t ref, std::function<void()> then);
    // Asks drive `ref` again, on a worker, for the capabilities it did not tell while it got
    // ready (with its disc when none was read); what it tells is applied here and posted with
    // PYQ_DriveInfoUpdated. Nothing for a drive that told them or is in use.
    void askCapabilitiesAgain(uint32_t ref);
    bool capabilitiesAwaited(uint32_t ref) const;

    int numberOfAllDrives() const { return static_cast<int>(deviceList_.size()); }
    int numberOfSupportedDrives() const { return numSupportedDevices_; }
    int getIndexOfDeviceByRef(uint32_t ref) const;
    int getIndexOfWriterByRef(uint32_t ref) const;
    uint32_t getDeviceRefByIndex(int index) const;
    uint32_t getWriterRefByIndex(int index) const;
    bool isSupportedDrive(int index) const;
    bool isCDImageReader(int index) const;
    bool isCDImageWriter(int index) const;
    bool isISOImageWriter(int index) const;
    int indexOfCDImageReader() const;
    int indexOfCDImageWriter() const;
    int indexOfISOImageWriter() const;
    // With a `place`, the drive there when it is of those names (findDriveByPlaceModelVersion).
    int indexOfDriveByMatchModelVersionIsReader(const QString& vendor, const QString& model,
                                                const QString& version, bool isReader,
                                                const QString& place = QString()) const;
    // The same match, telling no match (and no stored drive) apart from the first drive.
    std::optional<int> findDriveByMatchModelVersion(const QString& vendor, const QString& model,
                                                    const QString& version) const;
    // A drive a project stored: the one at `place` when it is still of those names, else the
    // first of those names (as for a file that stored no place).
    std::optional<int> findDriveByPlaceModelVersion(const QString& place, const QString& vendor,
                                                    const QString& model,
                                                    const QString& version) const;

    void updateStatusStatus(uint32_t ref, uint16_t status);
    uint16_t statusOfDevice(uint32_t ref) const;
    void updateCopyToHDFlagFlag(uint32_t ref, bool flag);
    bool getCopyToHDFlag(uint32_t ref) const;
    void updateSelectedDriveSelect(uint32_t ref, bool select);
    bool isDriveSelected(uint32_t ref) const;
    void updateDisabledDriveDisable(uint32_t ref, bool disable);
    bool isDriveDisabled(uint32_t ref) const;
    bool OEM_anyDrivesInUse() const;

    SharedDiscInfo DDI_getDiscInfo(uint32_t ref) const;
    uint8_t DDI_getTrayStatus(uint32_t ref) const;
    DiscReadiness DDI_getReadiness(uint32_t ref) const;
    uint32_t DDI_getDiscTypeEnum(uint32_t ref) const;
    bool DDI_getHasAudioTracks(uint32_t ref) const;
    uint64_t DDI_getFreeSpace(uint32_t ref) const;
    uint64_t DDI_getUsedSpace(uint32_t ref) const;
    uint32_t DDI_getDiscType(uint32_t ref) const;
    uint8_t DDI_getDiscStatus(uint32_t ref) const;
    uint8_t DDI_getRewritable(uint32_t ref) const;
    uint32_t DDI_getMediaType(uint32_t ref) const;
    uint32_t DDI_getDVDSpec(uint32_t ref) const;
    uint32_t DDI_getFileSystem(uint32_t ref) const;
    uint32_t DDI_getSessions(uint32_t ref) const;
    uint32_t DDI_getTracks(uint32_t ref) const;
    DiscInDriveInfo getDiscInfo(uint32_t ref) const;

    QString titleOfDriveInterface(uint32_t ref, bool withInterface) const;
    QString titleOfDriveByIndexInterface(int index, bool withInterface) const;
    QString vendorOfDriveByIndex(int index) const;
    QString modelOfDriveByIndex(int index) const;
    QString versionOfDriveByIndex(int index) const;
    QString placeOfDriveByIndex(int index) const;
    QString driveInterface(int index) const;
    QString driveFirmware(int index) const;
    QString driveCacheSize(int index) const;
    bool driveSupportCDText(int index) const;
    bool driveSupportOverburn(int index) const;
    bool driveSupportBurnProof(int index) const;
    bool driveSupportJustLink(int index) const;
    bool driveSupportSAO(int index) const;
    uint32_t driveCDRSpeed(int index) const;
    uint32_t driveCDRWSpeed(int index) const;
    uint32_t driveDVDRSpeed(int index) const;
    uint32_t driveDVDRWSpeed(int index) const;
    QString driveCDRSpeedString(int index) const;
    QString driveCDRWSpeedString(int index) const;
    QString driveDVDRSpeedString(int index) const;
    QString driveDVDRWSpeedString(int index) const;
    QString driveDDSSupportString(int index) const;
    bool isSONYWriteContinueDrive(uint32_t ref) const;

    int numberOfDrivesSelected() const;
    // The first ticked, not disabled drive that cannot write (a reader); 0 when there is none.
    uint32_t firstSelectedNonWriter() const;
    bool multipleDevicesReady() const;
    bool multipleDevicesContainMedia() const;
    bool multipleDeviceMediaCheck(uint32_t mediaType) const;
    bool multipleDeviceMediaBlankCheck() const;
    bool multipleDeviceEnoughSpace(uint32_t blocks) const;
    // The free blocks of the smallest disc in a ticked drive; 0 when a ticked drive has none.
    uint32_t multipleDeviceSmallestFreeBlocks() const;
    void multipleDeviceUpdateStatus(uint16_t status);
    void multipleDeviceSetupMaxWriteSpeed();
    uint32_t getMaxSpeedOfDevice(uint32_t ref) const;
    uint32_t getMaxWriteSpeed() const { return maximumWriteSpeed_; }
    uint32_t multipleDevicesMediatype() const;
    // Whether any ticked, not disabled recorder holds a DVD: one among CDs is enough for the
    // job to need a DVD's cache and to keep to what a DVD takes.
    bool multipleDevicesHoldDvd() const;
    void initBPDeviceListDevices(uint32_t* refs, int capacity) const;
    void multipleDeviceEject();

    // Gives every drive of the list its capabilities: from its record in the drive database,
    // else (a writer) from the drive itself.
    void processBDBDatabase();
    // The same for `entry` alone, an entry of a list still being built (so never read
    // through the list).
    void processBDBDatabaseForDrive(DeviceItem& entry, int index);

  private:
    struct Found;
    struct RefreshJob;

    void setupCurrentConnectionDriveList();
    std::vector<DeviceItem> ConnectedEntries(std::vector<DeviceItem>* reused) const;
    DeviceItem NewEntry(const DC_Device& device) const;
    static void AppendPseudoEntries(std::vector<DeviceItem>& entries);
    void CountSupported();
    const DeviceItem* ByRef(uint32_t ref) const;
    DeviceItem* ByRef(uint32_t ref);
    const DeviceItem* ByIndex(int index) const;
    // The speed list of entry `index`; empty for an index outside the list.
    QString SpeedString(int index, uint32_t mask, int bits) const;
    template <class Fn>
    void ForEachInUse(Fn fn) const;
    // Reads the discs of `jobs` on a worker: after the refresh's pause, or, for a drive read
    // again while it becomes ready, after a second of drive time.
    void StartRefresh(std::vector<RefreshJob> jobs, bool oneDrive, bool refresh, bool again);
    // A drive given up on is asked again, on a worker, a slow step of drive time later.
    void AskWhenGivenUp(uint32_t ref);
    void ApplyGivenUpAnswer(const Found& found);
    // Ends the slow question of drive `ref` unless it is still given up on.
    void StopAskingUnlessGivenUp(uint32_t ref);
    static RefreshJob JobOf(const DeviceItem& entry);
    static Found ReadOne(const RefreshJob& job, bool oneDrive, bool refresh);
    static bool TakeToldCapabilities(DeviceItem& entry, const Found& found);
    void ApplyRefresh(const std::vector<Found>& found, bool oneDrive, bool refresh);
    void RefreshDone(const std::vector<Found>& found);
    // `givenUp`: the answer of a drive given up on, which a BECOMING READY leaves given up.
    bool ApplyFound(DeviceItem& entry, const Found& found, bool oneDrive, bool givenUp = false);
    bool ApplyRecord(DeviceItem& entry, const Found& found, bool oneDrive);

    std::vector<DeviceItem> deviceList_;
    int numSupportedDevices_ = 0;
    DC_DeviceCap defaultDeviceCap_ = {};
    uint32_t maximumWriteSpeed_ = 1;
    int pending_ = 0;
    // The drive of every job of the refreshes on a worker, once per job.
    std::vector<uint32_t> reading_;
    std::vector<std::pair<uint32_t, std::function<void()>>> discReadWaiters_;
    // Drives given up on whose next slow question is under way, each with the flag that
    // ends its wait once the question is no longer needed.
    std::vector<std::pair<uint32_t, std::shared_ptr<std::atomic<bool>>>> askingLater_;
    ReadinessPace pace_;
    // Work a worker hands back finds the manager gone once this token is.
    std::shared_ptr<DeviceListManager*> self_;
};

}  // namespace gui
