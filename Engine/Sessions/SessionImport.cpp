// Reading one listed session back into a tree.

#include "Base/EngineErrors.h"
#include "Engine/Device/DriveHold.h"
#include "Engine/Sessions/DriveBlockSource.h"
#include "Engine/Sessions/IsoSessionReader.h"
#include "Engine/Sessions/TNC_Sessions.h"
#include "Engine/Sessions/UdfSessionReader.h"

int16_t TNC_ISO9660SessionToFSTree(const TNC_ISO9660Session* session, FS_Tree** tree) {
    if (session == nullptr || tree == nullptr)
        return engine_error::kBadArgument;
    *tree = nullptr;
    engine::device::ScopedDriveHold hold(session->deviceRef);
    engine::sessions::DriveBlockSource source(session->deviceRef, session->dataMode,
                                              engine::sessions::IsDvdMedia(session->deviceRef));
    engine::sessions::TreePtr made;
    const int16_t rc = (session->flags & kTNC_SessionUDF)
                           ? engine::sessions::ImportUdfSession(source, session->startBlock, &made)
                           : engine::sessions::ImportIsoSession(source, session->startBlock, &made);
    if (rc == engine_error::kNone)
        *tree = made.release();
    return rc;
}
