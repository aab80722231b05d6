#include "GUI/ProjectWindow/Core/LayoutModels.h"

#include <algorithm>
#include <functional>

#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"

namespace gui {

void Mp3LayoutModel::forgetFiles(std::vector<FS_Node*> files) {
    const std::less<FS_Node*> before;
    std::sort(files.begin(), files.end(), before);
    files.erase(std::unique(files.begin(), files.end()), files.end());
    // The map is ordered as the files are: one walk along both.
    auto& outputs = encodeNodeDict();
    auto output = outputs.begin();
    for (auto file = files.begin(); file != files.end() && output != outputs.end();) {
        if (before(output->first, *file)) {
            ++output;
        } else if (before(*file, output->first)) {
            ++file;
        } else {
            // Only our own temporary files: a crafted path elsewhere is left alone.
            if (!output->second.isEmpty() && tmpFolderMgr != nullptr)
                tmpFolderMgr->removeTempFile(output->second);
            output = outputs.erase(output);
            ++file;
        }
    }
    std::erase_if(nodesToEncodeArray(), [&files, &before](FS_Node* node) {
        return std::binary_search(files.begin(), files.end(), node, before);
    });
    if (listRef() != nullptr)
        FSL_DeleteNodes(listRef(), files);
}

}  // namespace gui
