#pragma once
// The names the items of a tree get in the Joliet tree of a Joliet disc (format 512), made by
// the generator's own naming, so that a text that refers to a file on the disc (a play list)
// never differs from the disc.

#include <string>
#include <unordered_map>

class FS_Node;
class FS_Tree;

// The data discs the burn engine writes carry the ";1" version on file names.
inline constexpr bool kDataDiscVersionSuffix = true;

using JolietNameMap = std::unordered_map<const FS_Node*, std::string>;

// Fills `names` with the UTF-8 name of every file and folder below the root as readers list
// it, without the version; an item the generator leaves out (no free name) is absent. 0,
// -1001 (null argument) or -1002 (no memory).
int ISO9660_JolietNames(FS_Tree* tree, JolietNameMap* names);
