#pragma once
// imagetool burn --copy SOURCE: the copy source (qrz:FILE, iso:FILE, cue:FILE, drive:STATE,
// reader:STATE or emulated:N) handed to a burn handle, and the plan the handle made of it.

#include <string>

#include "Engine/Burn/BurnTypes.h"
#include "Engine/Device/DeviceTypes.h"

struct CopySource {
    std::string kind;  // qrz, iso, cue, drive, reader (a drive that takes no commands) or
                       // emulated (a drive of the description file)
    std::string path;
};

// False for a malformed spec.
bool ParseCopySource(const std::string& spec, CopySource* out);
// Whether the source is an emulated drive: holding the medium of a state file, or one of
// the description file.
bool CopiesFromDrive(const CopySource& source);
// A copy from `source` to an image file or to recorders.
BurnType CopyBurnType(const CopySource& source, bool toImage);
// Gives the handle its source: an image file, or the emulated drive `drive`. False (with a
// line on stderr) when the source cannot be used.
bool SetCopySource(BPRef ref, const CopySource& source, deviceRef drive);
