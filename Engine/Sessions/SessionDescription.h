#pragma once
// What the session list says of one session: whether it holds a file system, its name and
// its date, from the blocks at its start.

#include <cstdint>

#include "Engine/Sessions/BlockSource.h"
#include "Engine/Sessions/TNC_Sessions.h"

namespace engine::sessions {

// Fills flags, name, date and (UDF) partition start of `session` from the session starting
// at `start`; false when it holds neither ISO 9660 nor UDF.
bool DescribeSession(BlockSource& source, uint32_t start, TNC_ISO9660Session* session);

}  // namespace engine::sessions
