#pragma once
// An ISO 9660 session (Joliet when a supplementary descriptor is present) read back into a
// tree of imported nodes.

#include <cstdint>

#include "Engine/Sessions/BlockSource.h"
#include "Engine/Sessions/ImportedNodes.h"

namespace engine::sessions {

// 0 with *tree, -1361 without usable descriptors, or the walk's failure (no tree then).
int16_t ImportIsoSession(BlockSource& source, uint32_t firstBlock, TreePtr* tree);
// The same, refusing (-1361) a file whose extent passes `endBlock`, the session's end.
int16_t ImportIsoSession(BlockSource& source, uint32_t firstBlock, uint32_t endBlock,
                         TreePtr* tree);

}  // namespace engine::sessions
