#pragma once
// Play lists as a music library exports them, naming files a test chose: the tab-separated
// text export and the XML property-list export, each entry titled with its file's stem.

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

enum class PlayListExport { kText, kXml };

// The bytes of an export of `format` listing `files` in order.
std::string PlayListExportOf(const std::vector<std::filesystem::path>& files,
                             PlayListExport format);

// The name a play list of `format` is read by ("list.txt" or "list.xml").
const char* PlayListFileName(PlayListExport format);

}  // namespace testsupport
