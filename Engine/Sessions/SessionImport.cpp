// Reading one listed session back into a tree.

#include "Base/EngineErrors.h"
#include "Engine/Device/DriveHold.h"
#include "Engine/Sessions/DriveBlockSource.h"
#include "Engine/Sessions/IsoSessionReader.h"
#include "Engine/Sessions/TNC_Sessions.h"
#include "Engine/Sessions/UdfSessionReader.h"

// Relies on the start block, size, data mode and flags that the session listing stored in
// `session`. On success the tree passes to the caller, who then owns it; after a failure *tree
// stays null.
int16_t TNC_ISO9660SessionToFSTree(const TNC_ISO9660Session* session, FS_Tree** tree) {
    if (session == nullptr || tree == nullptr)
        return engine_error::kBadArgument;
    *tree = nullptr;
    // Declared ahead of the source, so the hold lasts until the reads are over.
    engine::device::ScopedDriveHold hold(session->deviceRef);
    engine::sessions::DriveBlockSource source(session->deviceRef, session->dataMode,
                                              engine::sessions::IsDvdMedia(session->deviceRef));
    engine::sessions::TreePtr made;
    // No file of the session lies past its track (an unknown size bounds nothing).
    const uint64_t end = uint64_t{session->startBlock} + session->blocks;
    // A start of 1000 with 500 blocks gives 1500, the first block past the session.
    const uint32_t endBlock =
        session->blocks == 0 || end > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(end);
    const int16_t rc =
        (session->flags & kTNC_SessionUDF)
            ? engine::sessions::ImportUdfSession(source, session->startBlock, &made)
            : engine::sessions::ImportIsoSession(source, session->startBlock, endBlock, &made);
    if (rc == engine_error::kNone)
        *tree = made.release();
    return rc;
}
