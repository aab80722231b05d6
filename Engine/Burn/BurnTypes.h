#pragma once
// Codes and small records shared by the burn engine and the windows that drive it.

#include <cstdint>

// Handle of one burn process: an id in the engine's registry, never an address. 0 is none.
typedef uint32_t BPRef;

// BurnRoute << 8 | LayoutType.
typedef uint32_t BurnType;

enum BurnRoute : uint32_t {
    kRouteNone = 0,
    kRouteToImageFile = 1,
    kRouteToRecorders = 2,
    kRouteDriveToImageFile = 3,
    kRouteImageFileToRecorders = 4,
    kRouteDriveToRecorders = 5,
};

enum LayoutType : uint32_t {
    kLayoutData = 1,
    kLayoutAudio = 2,
    kLayoutMixedMode = 3,
    kLayoutCDExtra = 4,
    kLayoutMP3 = 5,
    kLayoutVCD = 6,
    kLayoutVCDSlideShow = 7,
    kLayoutSVCD = 8,
    kLayoutSVCDSlideShow = 9,
    kLayoutDeviceCopy = 10,
    kLayoutQuickErase = 11,
    kLayoutLiveAudio = 12,
};

constexpr uint32_t BurnRouteOf(BurnType type) {
    return (type >> 8) & 0xFF;
}
constexpr uint32_t LayoutTypeOf(BurnType type) {
    return type & 0xFF;
}

// Kinds of image file a burn writes (BP_SetDstImageFilePath).
enum DestinationImageKind : uint32_t {
    kDestinationOwnImage = 1,
    kDestinationIsoImage = 2,  // raw mode: one data track, no header
};

// The disc's CD-Text: five fields of 160 bytes.
struct AudioCDText {
    char title[160];
    char performer[160];
    char songwriter[160];
    char composer[160];
    char arranger[160];
};
static_assert(sizeof(AudioCDText) == 800);

// The codes a copy found on its source: the catalogue number (13 digits) and the ISRC of each
// audio track by its number (12 capital letters and digits), NUL-ended; empty for none. They
// go with the job where the source that reaches the writer cannot hold them.
inline constexpr unsigned kDiscCodeTracks = 100;  // track numbers 1 to 99
struct BP_DiscCodes {
    char mcn[14];
    char isrc[kDiscCodeTracks][13];
};
