/*
 * Turns the renames a burn plan reports into alert text: each change becomes a left-out entry, and
 * the shared left-out helpers join the entries into the message and its details.
 */
#include "GUI/LeftOut/RenamedOnDisc.h"

#include "Engine/Burn/RuntimeSharedData.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Core/Resources/Format.h"

namespace gui {

LeftOutFile renamedOnDisc(const BP_NameChange& change) {
    return {platform::kit::pathText(change.path.c_str()), LeftOutReason::kOther,
            platform::kit::format(GuiString(GuiKey("Name On Disc")),
                                  QString::fromStdString(change.fileSystem),
                                  QString::fromStdString(change.onDisc))};
}

RenamedOnDiscText renamedOnDiscText(const std::vector<BP_NameChange>& named, uint64_t total) {
    if (named.empty())
        return {};
    LeftOutFiles files;
    files.reserve(named.size());
    for (const BP_NameChange& change : named)
        files.push_back(renamedOnDisc(change));
    // The count handed on is `total`, which need not equal the number of entries in `named`.
    return {withLeftOutLines(GuiString(GuiKey("Names Changed Message")), files,
                             static_cast<size_t>(total)),
            allLeftOutLines(files)};
}

}  // namespace gui
