#pragma once
// Cue sheets: the text parsed into files, tracks and indexes, and laid out on a CD. Both
// steps are pure (no file access) so that they can be fuzzed; CueSheetMedia.cpp opens the
// files.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Emulator/Media/Medium.h"

namespace platform::emulator {

enum class CueTrackType : uint8_t { Audio, Mode1_2048, Mode1_2352, Mode2_2336, Mode2_2352 };

struct CueIndex {
    uint8_t number = 1;
    uint32_t position = 0;  // blocks from the start of the file
};

struct CueTrack {
    uint8_t number = 1;
    CueTrackType type = CueTrackType::Audio;
    uint8_t control = 0;   // FLAGS: DCP 2, PRE 1, 4CH 8 (the data bit comes from the type)
    uint32_t pregap = 0;   // PREGAP: blocks of silence not held in the file
    uint32_t postgap = 0;  // POSTGAP
    uint8_t session = 1;   // "REM SESSION nn"
    size_t file = 0;       // index into CueSheet::files
    std::vector<CueIndex> indexes;
};

struct CueFile {
    std::string name;
    bool wave = false;  // WAVE: the data chunk of a WAV file; BINARY: the file's bytes
};

struct CueSheet {
    std::vector<CueFile> files;
    std::vector<CueTrack> tracks;
};

// False with `error` ("line N: ...") at the first line that is not a valid cue statement.
bool ParseCueSheet(std::string_view text, CueSheet* sheet, std::string* error);

uint32_t CueBlockSize(CueTrackType type);

// Stretches of disc blocks held in the cue sheet's files.
struct CuePiece {
    size_t file = 0;
    uint64_t offset = 0;  // from the start of the file's data
    uint32_t lba = 0;
    uint32_t blocks = 0;
    uint64_t storedBytes = 0;
    StoredLayout layout = StoredLayout::Raw2352;
};

struct CueLayout {
    std::vector<TrackInfo> tracks;
    std::vector<SessionInfo> sessions;
    std::vector<CuePiece> pieces;
    uint8_t discType = 0x00;
};

// Places the tracks on the disc given the data bytes each file holds.
bool LayOutCueSheet(const CueSheet& sheet, const std::vector<uint64_t>& fileBytes,
                    CueLayout* layout, std::string* error);

}  // namespace platform::emulator
