#include "Engine/DPMs/ISO9660/JolietNames.h"

#include <cstdint>
#include <new>

#include "Base/EngineErrors.h"
#include "Engine/DPMs/ISO9660/DirQueue.h"
#include "Engine/FileTree/FS_Tree.h"
#include "Platform/Text/Utf8Names.h"

namespace {

// An on-disc identifier (big-endian UCS-2) as UTF-8, without its version.
std::string ReaderName(std::string_view identifier) {
    std::u16string units;
    for (size_t i = 0; i + 1 < identifier.size(); i += 2)
        units.push_back(static_cast<char16_t>((static_cast<uint8_t>(identifier[i]) << 8) |
                                              static_cast<uint8_t>(identifier[i + 1])));
    if (units.ends_with(u";1"))
        units.resize(units.size() - 2);
    return platform::text::Utf8OfUnits(units);
}

}  // namespace

int ISO9660_JolietNames(FS_Tree* tree, JolietNameMap* names) {
    if (tree == nullptr || names == nullptr)
        return engine_error::kBadArgument;
    iso9660::DirQueue queue;
    if (const int result =
            iso9660::BuildJolietQueue(tree->GetRootNode(), kDataDiscVersionSuffix, queue))
        return result;
    try {
        names->clear();
        for (const auto& dir : queue.dirs)
            for (const auto& child : dir.Children())
                (*names)[child.node] = ReaderName(child.identifier);
    } catch (const std::bad_alloc&) {
        return engine_error::kNoMemory;
    }
    return 0;
}
