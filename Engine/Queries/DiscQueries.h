#pragma once
// What the windows learn of a drive or a disc-image file, and what they do to a drive's tray.
// Records are malloc'ed here and freed by the caller with free().

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "Base/SenseData.h"
#include "Engine/Device/DeviceTypes.h"

struct GDT_OneTrack {
    uint16_t sessionIdx;
    uint16_t trackIdx;
    uint16_t mode;  // TrackMode of the planning; 255 for data of unknown mode
    uint16_t reserved;
    uint32_t startLBA;
    uint32_t length;  // blocks
};

// Media types of GDT_DiscInfo::mediaType.
inline constexpr uint8_t kGdtMediaCd = 0;
inline constexpr uint8_t kGdtMediaDvd = 1;
inline constexpr uint8_t kGdtMediaQrzImage = 2;
inline constexpr uint8_t kGdtMediaDataImage = 3;
inline constexpr uint8_t kGdtMediaCueImage = 4;

// The record always has room for one track entry; bytes not set are zero, so two records
// compare byte for byte.
struct GDT_DiscInfo {
    uint32_t freeBlocks;
    uint32_t usedBlocks;
    uint8_t discType;    // 00h CD-DA/CD-ROM, 10h CD-I, 20h CD-ROM XA
    uint8_t reserved;    // 1 in a record made from a cue sheet
    uint8_t discStatus;  // 0 blank, 1 complete, 2 appendable
    uint8_t bRewritable;
    uint8_t bOverwritable;  // written in place, without sessions (see GDT_OverwritesInPlace)
    uint8_t mediaType;
    uint8_t dvdSpec;
    uint32_t dvdUsedSpaceFlags;  // 100h Apple/HFS/HFS+, 10h UDF, 1 ISO 9660 alone
    uint16_t audioTrackCount;
    uint32_t maxSessionBlocks;
    uint32_t maxTrackBlocks;
    uint16_t sessionCount;
    uint16_t trackCount;
    GDT_OneTrack tracks[];
};

// Image types of GDT_GetCDImageInfo.
inline constexpr int kGdtImageQrz = 1;
inline constexpr int kGdtImageData = 2;
inline constexpr int kGdtImageCue = 5;

int16_t GDT_GetDiscInfo(deviceRef ref, GDT_DiscInfo** info, MMC_SenseData* sense);
// Whether the disc described is a DVD+RW, a DVD-RAM or a DVD-RW formatted for restricted
// overwrite: a burn writes it in place, behind the blocks its file system uses (which it
// reports as used), and it never counts as closed. Every window asks this, never the kind.
bool GDT_OverwritesInPlace(const GDT_DiscInfo* info);
// A DVD is copied, and a disc copied onto a DVD, only as one session whose first track is
// Mode 1 data, and as nothing but data: a DVD holds no sound or Mode 2 blocks. Whether a disc
// of `sessions` sessions whose tracks have the TrackModes `trackModes` is such a disc. Every
// copy asks this before anything is written.
bool GDT_CopiesWithDvd(uint16_t sessions, std::span<const uint16_t> trackModes);
// The same of a description; none is no such disc.
bool GDT_CopiesWithDvd(const GDT_DiscInfo* info);
// Each track's TrackMode in a description, in order; none for none.
std::vector<uint16_t> GDT_TrackModes(const GDT_DiscInfo* info);
int16_t GDT_GetCDImageInfo(const char* path, GDT_DiscInfo** info, int imageType);
// Whether an image file can be a copy's source, judged when it is chosen: its reader
// describes a track with blocks (a plain image: a whole, non-zero number of 2048-byte
// blocks). 0 with the description in *info (the caller frees it); else the reader's code and,
// in `reason` (NUL-terminated, cut to its size), the reader's own words.
int16_t GDT_CheckCopySourceImage(const char* path, int imageType, GDT_DiscInfo** info, char* reason,
                                 size_t reasonSize);
int16_t GDT_GetMMCDiscInfo(deviceRef ref, uint8_t* buffer, uint16_t size, MMC_SenseData* sense);

// 1 open, 0 closed, -1 while the drive is held exclusively, or another negative code.
int16_t GDT_TrayStatus(deviceRef ref);
// What one TEST UNIT READY tells of the disc, without waiting for the drive: a drive still
// reading its disc after a load is told apart from one without a disc. A pure reader and a
// pseudo drive are ready; another failure is its negative code.
inline constexpr int16_t kGdtDiscReady = 0;
inline constexpr int16_t kGdtNoDisc = 1;
inline constexpr int16_t kGdtTrayOpen = 2;
inline constexpr int16_t kGdtBecomingReady = 3;
int16_t GDT_DiscReadiness(deviceRef ref);
// Raises the disc-changed callbacks on the calling thread before returning.
int16_t GDT_Eject(deviceRef ref, MMC_SenseData* sense, bool immediate);
int16_t GDT_Load(deviceRef ref, MMC_SenseData* sense);
int16_t GDT_ReserveDrive(deviceRef ref, bool reserve);
bool GDT_IsPureReader(deviceRef ref);
// Whether a drive writes any medium: false for a pure reader and for one that takes commands
// but tells no write feature (GET CONFIGURATION); true for one that tells no features at all.
bool GDT_DriveWrites(deviceRef ref);
// Whether a recorder writes a CD session at once (its CD mastering feature is current, with
// session at once): false for a pure reader; true for one that tells no features at all.
bool GDT_DriveWritesCdAtOnce(deviceRef ref);
// Whether a GET CONFIGURATION answer of `length` bytes tells a write feature.
bool GDT_FeaturesTellWriting(const uint8_t* answer, size_t length);

// The codes a CD carries in its Q sub-channel. The media catalogue number: 13 digits; a
// track's ISRC: 12 letters and digits; each written with its terminating NUL, or an empty
// string when the disc has none (or a drive answers something that is no such code). 0, or
// the command's error (-1001 for a pseudo drive, a pure reader or a null buffer).
inline constexpr size_t kGdtCatalogueNumberBytes = 14;
inline constexpr size_t kGdtIsrcBytes = 13;
int16_t GDT_GetMediaCatalogueNumber(deviceRef ref, char mcn[kGdtCatalogueNumberBytes],
                                    MMC_SenseData* sense);
int16_t GDT_GetTrackIsrc(deviceRef ref, uint8_t track, char isrc[kGdtIsrcBytes],
                         MMC_SenseData* sense);

// A malloc'ed full TOC (READ TOC format 2 answer). -1 for ref 0 or -1.
int16_t GDT_GetTOC(deviceRef ref, uint8_t** toc, int* tocLength);
// The medium's device path, without "/dev/" unless keepDevPrefix. -1 for bad arguments.
int16_t GDT_GetBSDPath(deviceRef ref, char* buffer, uint16_t size, bool keepDevPrefix);
// 1 when the file lies on a CD in a known drive (*ref then names it), else 0. A track of a
// GVFS cdda mount (".../gvfs/cdda:host=sr0/Track 3.wav") lies on the CD in that drive.
int GDT_IsPathFromCDROM(const char* path, deviceRef* ref);
// The track number (1 to 99) of a GVFS cdda track path; 0 for any other path.
uint16_t GDT_CddaTrackOfPath(const char* path);
