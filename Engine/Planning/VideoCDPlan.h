#pragma once
// The plan of a Video CD or Super Video CD: one XA session of the data track and one AV track
// per movie of the handle's video list.

#include <cstdint>

#include "Engine/Burn/BurnHandle.h"

inline constexpr uint32_t kVideoTrackDistance = 152;  // 150 gap + 2 run-out
inline constexpr uint16_t kMaxVideoCDMovies = 98;

// A movie's title as the data track holds it: at most 63 bytes, whole UTF-8 characters.
void CopyMovieTitle(char (&out)[64], const char* title);

// Whether a movie whose pictures have `height` lines is marked PAL on the disc.
bool IsPalPicture(uint16_t height);

// Appends the session and its tracks. 0; -1131 without videos; -1123 when a movie cannot be
// opened or described, or the data track cannot be made whole (a disc pointing at nothing);
// -1002 when memory runs out.
int16_t prepareDPMs4VCD(myBP_Pack* pack, bool videoCD);

// For an own image of a Video CD or Super Video CD written at once: its last track holds the
// blocks the disc's has, raised to a CD track's shortest length and the session's run-out.
// 0, or -1002.
int16_t holdVideoCDRunOutInImage(myBP_Pack* pack);
