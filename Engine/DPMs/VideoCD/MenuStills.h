#pragma once
// The menu stills of a Video CD or Super Video CD: one page of up to three movie entries over
// the background picture, drawn once per movie as its normal still (entry yellow) and its
// activated still (entry red), then encoded as a one-second MPEG stream.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "Engine/DPMs/VideoCD/ControlFiles.h"
#include "Engine/DPMs/VideoCD/MPEG_TrackInfo.h"
#include "Platform/Media/Drawing/StillCanvas.h"
#include "Platform/Media/Encoding/StillEncoder.h"

namespace vcd {

inline constexpr uint32_t kEntriesPerPage = 3;
inline constexpr int kStillFrames = 25;  // one second at the PAL rate
inline constexpr uint32_t kMaxItemSectors = 150;

struct MenuDisc {
    std::string_view title;
    std::span<const MPEG_TrackInfo> movies;
    DiscKind kind;
};

// The entry's time line: six spaces, then whole minutes and seconds ("      62:05").
std::string EntryTime(double seconds);
// The movie's title from its fixed field, never reading past it.
std::string_view MovieTitle(const MPEG_TrackInfo& movie);

// The background picture's path; empty when the resource is missing.
std::string getBGPicturePath();
// Null when the drawing surface cannot be made.
std::unique_ptr<platform::media::StillCanvas> DrawMenuStill(const MenuDisc& disc, uint32_t movie,
                                                            bool activated);
// One second of the picture in the disc kind's format, at most kMaxItemSectors packs.
platform::media::EncodedStill EncodeMenuStill(platform::media::StillCanvas& canvas, DiscKind kind);

}  // namespace vcd
