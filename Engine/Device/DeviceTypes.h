#pragma once
// The device layer's public records and callback types.

#include <cstdint>

// The drive handle of the whole program: an id in the device layer's table, never a pointer.
typedef uint32_t deviceRef;

inline constexpr deviceRef kNoDeviceRef = 0;
inline constexpr deviceRef kImageFileDeviceRef = 0xFFFFFFFF;  // source or destination is a file
inline constexpr deviceRef kIsoWriterDeviceRef = 0xFFFFFFFE;  // the drive list's ISO writer

// Transfer direction of a drive command.
enum DC_DataInOut : int32_t {
    DC_DataFromDrive = 1,
    DC_DataToDrive = 2,
    DC_NoData = 3,
};

// Capabilities of a drive; the device layer issues it zeroed and only carries it.
struct DC_DeviceCap {
    uint8_t bAdapterNum;
    uint8_t bSCSI_ID;
    uint8_t bLUN;
    uint16_t wDriveType;
    uint16_t wBaseModel;
    uint8_t bReadCDDA;
    uint8_t bSwapCDDA;
    uint8_t bReadSubChannel;
    uint8_t bValueInBCD;
    uint8_t bReWritable;
    uint8_t bTAO;
    uint8_t bDAO;
    uint8_t bVPW;
    uint8_t bFPW;
    uint8_t bRawDAO;
    uint8_t bSAO;
    uint32_t dwCDRSpeedFlag;  // speed s sets bit s / 2
    uint32_t dwRWSpeedFlag;
    uint8_t bOnlyWrite10;
    uint8_t bBurnProof;
    uint32_t dwDatabaseWord1;  // supplied by the drive database, read by nobody
    uint32_t dwDatabaseWord2;
    uint32_t dwDVDRSpeedFlag;
    uint32_t dwDVDRWSpeedFlag;
    union {
        uint16_t wNotInSupportedList;
        uint16_t wReserved1;
    };
    uint16_t wDisableJustSpeed;
    uint16_t wOverburn;
    uint16_t wHAIType;
    uint8_t bCDText;
    uint8_t bWriteSubChannel;
    uint8_t bAESpeed;
    uint8_t bBUNFormat;
    int32_t signature;
};

inline constexpr uint16_t kAuthoringDrive = 2;  // takes commands
inline constexpr uint16_t kReadOnlyDrive = 1;   // a pure reader: no commands

// The public descriptor of one drive.
struct DC_Device {
    uint32_t ref;
    uint16_t RWCapability;
    char interface[16];
    char vendor[9];
    char model[17];
    char rev[5];
    uint32_t cacheSizeInKB;
    DC_DeviceCap deviceCap;
};

// The application's callbacks (installed right after DC_Init).
typedef void (*DC_ListUpdateCBProc)(void* refcon);
// ref is 0 for a disc change in no known drive; flag 0 = a disc came or went, 1 = our eject.
typedef void (*DC_DiscChangedCBProc)(void* refcon, deviceRef ref, int flag);
