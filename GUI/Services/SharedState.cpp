/*
 * Defines the shared globals; unique_ptr needs the complete TempFolderMgr to delete it.
 */
#include "GUI/Services/SharedState.h"

#include "GUI/Services/TempFolderMgr.h"

namespace gui {

int numberOfDrivesErasing = 0;
std::unique_ptr<TempFolderMgr> tmpFolderMgr;

}  // namespace gui
