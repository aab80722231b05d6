#pragma once
// imagetool image: streams a folder as a data-disc image through the engine's generators.
// The pieces here serve the other subcommands that write images too.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

#include "tests/tools/imagetool/TreeFromFolder.h"

class FS_Tree;
class DPM_Base;
class OutputFile;

struct ImageSettings {
    uint32_t format = 0;  // DataDiscFormat: 256, 512; UDF 16, 32, 64
    uint32_t start = 0;
    uint16_t block = 2048;
    bool xa = false;
    bool apple = false;
};

int RunImageCommand(std::span<char*> args);

// Writes `tree` as an image into `output` (replaced only once the image is whole): 0 with the
// blocks written, or 1 after a message.
int WriteTreeImage(FS_Tree* tree, const ImageSettings& settings, const std::string& output,
                   uint32_t* blocks);
// The layout of a source folder titled `title` (its own name when none); null after a
// message. Items left out are reported on stderr and counted in `read`.
FS_TreePtr LayoutFromFolder(const std::string& source, const std::optional<std::string>& title,
                            const FolderReadOptions& options = {},
                            FolderReadResult* read = nullptr);
// Streams every block of a prepared producer into `out`; 0 or an engine code.
int Stream(DPM_Base& producer, uint32_t total, OutputFile& out);
bool ParseNumber(const char* text, uint32_t* out);
// Prints the failure with its engine code and the code's title; 1.
int Fail(int code, const char* what);
