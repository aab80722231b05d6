#pragma once
// What the copy of a CD track to disk writes: a track of a GVFS cdda mount is read from its
// drive into an AIFF file (Linux has no audio-CD file system to copy from); any other file,
// such as an audio file on a mounted data CD, is copied as it is. Both write under a
// temporary name beside the destination and take its name only when whole, so a failure
// leaves nothing new behind. Runs on the calling (worker) thread.

#include <cstdint>
#include <string>

#include "Engine/Device/DeviceTypes.h"

namespace gui {

// Fills `destination` from the track file `source`; false on any failure.
bool CopyCDTrackToFile(const std::string& source, const std::string& destination);

// Reads audio track `track` of the disc in `drive` into a 44,100 Hz 16-bit stereo AIFF file
// (samples big-endian, as AIFF has them). False when the track cannot be read whole, is not
// an audio track, or the file cannot be written.
bool ExtractCDTrackToAiff(deviceRef drive, uint16_t track, const std::string& destination);

// Copies the bytes of `source` into `destination`; false on a read or write failure.
bool CopyFileContents(const std::string& source, const std::string& destination);

}  // namespace gui
