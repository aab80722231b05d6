/*
 * Clears file nodes out of an MP3 layout's encode map, queue and play list, testing each entry
 * against one set built up front.
 */
#include "GUI/ProjectWindow/Core/LayoutModels.h"

#include "Engine/FileTree/FS_NodeIndex.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"

namespace gui {

void Mp3LayoutModel::forgetFiles(const std::vector<FS_Node*>& files) {
    const FS_NodeSet gone(files);
    auto& outputs = encodeNodeDict();
    for (auto output = outputs.begin(); output != outputs.end();) {
        if (!gone.Contains(output->first)) {
            ++output;
            continue;
        }
        // Only our own temporary files: a crafted path elsewhere is left alone.
        if (!output->second.isEmpty() && tmpFolderMgr != nullptr)
            tmpFolderMgr->removeTempFile(output->second);
        // An entry with no output path leaves the map too; erase returns the next entry, since the
        // erased iterator is invalid.
        output = outputs.erase(output);
    }
    EraseNodesIn(nodesToEncodeArray(), gone);
    if (listRef() != nullptr)
        FSL_DeleteNodes(listRef(), gone);
}

}  // namespace gui
